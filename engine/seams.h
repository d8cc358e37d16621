#pragma once

struct Stitcher;
// Seam recomposition: where two parts overlap, the panorama pixel is rebuilt
// from both parts (cross-fade, morphing, the "Gaussian" softening) and pulled
// towards one part by the pen strokes of the imposition mask (Clear Logic).

// Recomposes seams 1-3, 2-1 and 3-2, then refreshes the views.
void blendSeams(Stitcher& stitcher);

void blendSeam13(Stitcher& stitcher);
void blendSeam21(Stitcher& stitcher);
void blendSeam32(Stitcher& stitcher);

// Recomposes the one seam a pen stamp at panorama column px touches.
void blendSeamAtColumn(Stitcher& stitcher, int px);
