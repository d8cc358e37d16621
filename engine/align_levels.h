#pragma once
// Brightness levels that even out the parts where they overlap.

#include <array>
#include <cstdint>

struct Stitcher;

// The levels (127 neutral, Part slider scale) that bring the mean of every
// overlap to the same value on both sides, computed from the part images as
// they lie in the panorama; their offsets average to the neutral +1, so the
// panorama as a whole keeps its brightness.
std::array<int32_t, 3> overlapMatchingLevels(Stitcher& stitcher);
