#pragma once
// Seam recomposition: where two parts overlap, the panorama pixel is rebuilt
// from both parts (cross-fade, morphing, the "Gaussian" softening) and pulled
// towards one part by the pen strokes of the imposition mask (Clear Logic).

// Recomposes seams 1-3, 2-1 and 3-2, then refreshes the views.
void blendSeams();

void blendSeam13();
void blendSeam21();
void blendSeam32();

// Recomposes the one seam a pen stamp at panorama column px touches.
void blendSeamAtColumn(int px);
