/*
 * Averages each colour channel over a square of pixels, refusing squares that cross the picture's
 * edge instead of clipping them.
 */
#include "engine/patch_mean.h"

bool patchMean(const PixelBuffer& picture, int32_t column, int32_t row, int32_t reach, std::array<double, 3>& rgb)
{
    // With reach 1 the centre must lie in columns 1 to width - 2, and nine pixels are averaged.
    if (column < reach || row < reach || column + reach >= picture.width || row + reach >= picture.height)
        return false;
    uint32_t sums[3] = {0, 0, 0};
    for (int32_t dy = -reach; dy <= reach; ++dy) {
        const uint32_t* line = picture.data() + static_cast<size_t>(row + dy) * picture.width;
        for (int32_t dx = -reach; dx <= reach; ++dx) {
            const uint32_t p = line[column + dx];
            sums[0] += (p >> 16) & 0xFF;
            sums[1] += (p >> 8) & 0xFF;
            sums[2] += p & 0xFF;
        }
    }
    const double pixels = static_cast<double>((2 * reach + 1) * (2 * reach + 1));
    for (size_t ch = 0; ch < 3; ++ch)
        rgb[ch] = sums[ch] / pixels;
    return true;
}
