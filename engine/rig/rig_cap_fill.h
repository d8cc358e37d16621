#pragma once
// The caps of a general panorama that no shot sees (a gap under the tripod,
// a lens too narrow for the zenith) filled smoothly from the ring of pixels
// around them, so that a viewer never looks straight down into black.

#include <cstdint>
#include <vector>

#include "common/pixel_buffer.h"

struct RigCapFill {
    int64_t unseenPixels = 0; // pixels no shot sees, filled or not
    int64_t filledPixels = 0; // pixels of the caps filled, seen by a rim only or not at all
    double zenithGapDegrees = 0; // how far the filled cap reaches from each pole
    double nadirGapDegrees = 0;
};

// seen holds one entry per panorama pixel, rows from the top: 0 where no shot
// sees it, 1 where shots see it only near their rims (dark edges, fringes),
// 2 where a shot sees it well. In every column, the pixels not seen well that
// reach the top or the bottom row are filled from that column's first pixel
// seen well (in a column only rims see, its first pixel seen at all: the ring)
// towards the pole's value, the mean of the ring, the ring's value evened out
// along the ring on the way. Columns that no shot sees at all, and unseen
// pixels away from the poles, are left as they are.
RigCapFill fillUnseenCaps(PixelBuffer& panorama, const std::vector<uint8_t>& seen);
