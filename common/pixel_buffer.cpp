#include "common/pixel_buffer.h"

#include <cstring>

#include "common/thread_pool.h"

void copyPixelBuffer(PixelBuffer& to, const PixelBuffer& from)
{
    constexpr int64_t kPixelsPerPiece = int64_t(1) << 18;
    to.width = from.width;
    to.height = from.height;
    to.spareRows = from.spareRows;
    to.pixels.resize(from.pixels.size());
    uint32_t* out = to.pixels.data();
    const uint32_t* in = from.pixels.data();
    parallelFor(int64_t(from.pixels.size()), kPixelsPerPiece, [&](int64_t begin, int64_t end) {
        std::memcpy(out + begin, in + begin, size_t(end - begin) * sizeof(uint32_t));
    });
}
