#pragma once
// The rim of an image circle as a picture shows it: real lenses darken the
// last pixels inside the measured circle (the anti-aliased edge, colour
// fringes, flare), often over more than a few pixels. The band measured here
// is where the stitch lets a shot's weight fall to zero.

#include "common/pixel_buffer.h"
#include "engine/rig/rig_geometry.h"

// The band never narrower than this many pixels and this share of the
// radius, never wider than the widest share.
constexpr double kLeastRimBandPixels = 4.0;
constexpr double kLeastRimBandShare = 0.01;
constexpr double kWidestRimBandShare = 0.06;

// Width in pixels of the rim band of a picture (bottom row first) with its
// circle: from the circle's radius in to where the mean brightness around
// the circle has come back to most of what it is a little further in, plus
// two pixels; within the limits above.
double measureRimBand(const PixelBuffer& picture, const ShotCircle& circle);
