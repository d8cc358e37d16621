#pragma once
// The rim of the image circle to a fraction of a pixel: where the brightest
// of the three pictures of a set falls to half its level inside the circle,
// along rays from a first guess of the centre, and the circle fitted to those
// edge points.

#include <array>

#include "common/pixel_buffer.h"

struct CircleRim {
    // Centre in picture pixels, pixel k spanning k .. k + 1 and rows counted
    // from the bottom: the centre of column 0 is at 0.5.
    double centreX = 0;
    double centreY = 0;
    double diameter = 0;
    int edgePoints = 0; // edge points the fit kept
};

// Starts from a centre and diameter (same units) that are off by a few pixels
// at most. False when too few rays found an edge (a circle hidden by the
// picture's borders or a dark surround); the result is then not usable.
bool fitCircleRim(const std::array<const PixelBuffer*, 3>& pictures, double centreX, double centreY,
                  double diameter, CircleRim& rim);
