#pragma once
// Brightness levels that even out the parts where they overlap.

#include <array>
#include <cstdint>

struct Stitcher;

// The levels (slider scale, offset 128 - level) that bring the mean of every
// overlap to the same value on both sides, computed from the part images as
// they lie in the panorama; their offsets average to 0, so the panorama as a
// whole keeps its brightness and parts that already agree stay at 128.
std::array<int32_t, 3> overlapMatchingLevels(Stitcher& stitcher);
