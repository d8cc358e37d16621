#pragma once
// The search of the automatic alignment: the geometry of the three parts that
// makes their overlaps in the panorama agree best, on reduced grey copies of
// the pictures. It models the engine's own chain for a part pixel (rotation of
// the stitched part, the stitch projection over 2 pi with the two distances,
// the load scale of the focus, the cut at the frame offsets), so that what it
// finds is what the engine then lays.

#include <array>
#include <cstdint>

#include "common/pixel_buffer.h"

// Everything the engine's chain needs to place the parts, as the Tools and the
// settings record hold it.
struct PartGeometry {
    int32_t n = 0;            // part side, the pictures' height
    int32_t frameOffsetX = 0; // where the square frame is cut (positioning)
    int32_t frameOffsetY = 0;
    float focus = 1.0f; // circle diameter over the picture height
    float horizontalDistance = 1.0f;
    float verticalDistance = 1.0f;
    std::array<float, 3> partRotation{}; // degrees, parts 1, 2, 3
    int32_t part2X = 0;
    int32_t part3X = 0;
};

struct AlignSearchInput {
    // Pictures 1, 2, 3 of the set as shown and cut (turned when portrait),
    // all of one size.
    std::array<const PixelBuffer*, 3> pictures{};
    // Where the image circle is, in the pixel convention of CircleRim (edge
    // at the integers, rows from the bottom); only used to keep samples off
    // the dark rim.
    double circleCentreX = 0, circleCentreY = 0, circleDiameter = 0;
    PartGeometry start; // frame offsets and focus stay as given
};

struct AlignSearchResult {
    PartGeometry geometry;
    double startRms = 0; // rms grey difference of the overlaps before and after
    double endRms = 0;
};

// Chooses the distances, the rotations of the three parts and the columns of
// parts 2 and 3 in the panorama. Runs on the thread pool; the result is the
// same for every number of threads.
AlignSearchResult searchPartGeometry(const AlignSearchInput& input);
