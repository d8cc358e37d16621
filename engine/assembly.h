#pragma once
// Panorama assembly: the three part images laid at their places in the order
// 1-3-2-1 with the colour levels applied, then the seams recomposed.

#include "engine/pixel_offsets.h"

struct PanoramaProject;
struct Stitcher;

// Rebuilds the whole panorama from the three part images and refreshes the views.
void assemblePanorama(Stitcher& stitcher);

// The plain copies of one part into the panorama, with the colour offsets.
void layPart1(Stitcher& stitcher);
void layPart2(Stitcher& stitcher);
void layPart3(Stitcher& stitcher);

// The colour offsets of the current levels: 128 - level for red, green and
// blue (+1 at the neutral level 127); the fourth byte is left alone.
PixelOffsets colourOffsets(const PanoramaProject& project);
