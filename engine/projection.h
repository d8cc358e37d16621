#pragma once

struct Stitcher;

// Recomputes the derived projection values from angleSpan and the distances.
void updateProjection(Stitcher& stitcher);

// The load step's sampling scale for a saved focus value f (the image
// circle's diameter over the picture height): f - f / 20 below 1, else
// f - f / 30, so the circle comes out slightly wider than the part.
float loadScaleFor(float focus);

// Reports the horizontal and vertical distances to the windows.
void reportDistances(Stitcher& stitcher);
