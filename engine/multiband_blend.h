#pragma once
// The multi-band blend of two pictures of one region: a seam line where the
// two agree best, found by dynamic programming over their difference, and a
// Laplacian-pyramid blend across it, so that fine detail changes sides
// sharply at the line while broad brightness changes over a wide band.
// Something that moved between the two shots shows from one side only.

#include <cstdint>
#include <vector>

struct SeamBlendInput {
    int32_t width = 0;
    int32_t height = 0;
    const uint32_t* a = nullptr; // width x height pixels each, row after row
    const uint32_t* b = nullptr;
    // Columns the seam line may take: left of the line shows a, from it on b.
    int32_t firstSeamColumn = 0;
    int32_t lastSeamColumn = 0;
    int32_t levels = 1; // pyramid levels below the full size, 1 or more
};

// Per row, the first column that shows b: a path through the columns
// firstSeamColumn .. lastSeamColumn that moves at most one column from row
// to row and crosses the least difference between a and b.
std::vector<int32_t> seamOfLeastDifference(const SeamBlendInput& input);

// Blends a and b across the seam line into out (width x height pixels): the
// blue, green and red bytes rounded to the nearest integer and held in
// 0 .. 255, the fourth byte a's. Far from the line (more than a few times
// 2^levels columns) the result is a or b exactly. Rows are computed on the
// worker threads; the bytes are the same for every number of threads.
void multiBandBlend(const SeamBlendInput& input, const std::vector<int32_t>& seam, uint32_t* out);

// Pyramid levels for a band of this many columns: the coarsest level still
// resolves the band.
int32_t multiBandLevels(int32_t bandColumns);
