#include "acquisition/frame_cutting.h"

#include <algorithm>

#include "acquisition/fisheye_positioning.h"
#include "common/settings_record.h"
#include "common/thread_pool.h"

namespace {

constexpr int64_t kRowsPerPiece = 32;

} // namespace

PixelBuffer turnQuarterLeft(const PixelBuffer& picture)
{
    const int32_t w = picture.width, h = picture.height;
    PixelBuffer turned;
    if (w <= 0 || h <= 0)
        return turned;
    turned.allocate(h, w);
    // Tiles keep both the rows read and the rows written in the cache.
    constexpr int32_t kTile = 64;
    const uint32_t* source = picture.data();
    uint32_t* target = turned.data();
    for (int32_t y0 = 0; y0 < h; y0 += kTile)
        for (int32_t x0 = 0; x0 < w; x0 += kTile) {
            const int32_t y1 = std::min(y0 + kTile, h), x1 = std::min(x0 + kTile, w);
            for (int32_t x = x0; x < x1; ++x) {
                uint32_t* out = target + static_cast<size_t>(x) * h + (h - 1);
                for (int32_t y = y0; y < y1; ++y)
                    *(out - y) = source[static_cast<size_t>(y) * w + x];
            }
        }
    return turned;
}

void cutFisheyeFrame(const SettingsRecord& settings, const FisheyePositioning& positioning, PixelBuffer& frame,
                     int32_t partWidth)
{
    const PixelBuffer& shown = positioning.shownPicture;
    const int32_t n = std::max(partWidth, 0);
    if (frame.width != n || frame.height != n || frame.pixels.size() < static_cast<size_t>(n) * n)
        frame.allocate(n, n);

    const int64_t ws = shown.width, hs = shown.height;
    // Source row of frame row j is j + rowShift; source column of i is i + columnShift.
    const int64_t rowShift = (settings.orientation == 1 ? hs - n : 0) - int64_t(positioning.frameOffsetY);
    const int64_t columnShift = positioning.frameOffsetX;
    // Frame columns whose source column lies in 1..Ws.
    const int64_t firstColumn = std::clamp<int64_t>(1 - columnShift, 1, int64_t(n) + 1);
    const int64_t lastColumn = std::clamp<int64_t>(ws - columnShift, 0, n);

    // Each row is written by the thread that cuts it, fresh pages included.
    parallelFor(n, kRowsPerPiece, [&](int64_t begin, int64_t end) {
        for (int64_t j = begin + 1; j <= end; ++j) {
            uint32_t* out = frame.data() + (j - 1) * n;
            const int64_t sy = j + rowShift;
            if (sy < 1 || sy > hs || firstColumn > lastColumn) {
                std::fill(out, out + n, 0u);
                continue;
            }
            const uint32_t* in = shown.data() + (sy - 1) * ws + (columnShift + firstColumn - 1);
            std::fill(out, out + (firstColumn - 1), 0u);
            std::copy_n(in, lastColumn - firstColumn + 1, out + (firstColumn - 1));
            std::fill(out + lastColumn, out + n, 0u);
        }
    });
}
