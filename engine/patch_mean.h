#pragma once
// The mean colour of a small square of picture pixels, which the photometric
// fits compare between shots instead of single, noisy pixels.

#include <array>
#include <cstdint>

#include "common/pixel_buffer.h"

// Mean red, green and blue of the (2 reach + 1)^2 pixels around the 0-based
// column and row (rows as the buffer stores them); false when the square
// does not lie wholly inside the picture.
bool patchMean(const PixelBuffer& picture, int32_t column, int32_t row, int32_t reach, std::array<double, 3>& rgb);
