#pragma once

struct Stitcher;
// The stored part offsets of the settings and the part places they give: part 3
// starts at N / 6 plus its offset, part 2 at N - N / 6 plus its offset (real
// division, halves to even).

// Takes the current places of parts 2 and 3 into the live settings as offsets.
void storePartOffsetsInSettings(Stitcher& stitcher);
