#include "common/pixel_buffer.h"

#include <cstring>

#include "common/thread_pool.h"

namespace {

constexpr int64_t kPixelsPerPiece = int64_t(1) << 18;

} // namespace

void PixelBuffer::allocate(int32_t w, int32_t h, int32_t spare)
{
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h + spare);
    width = w;
    height = h;
    spareRows = spare;
    if (pixels.size() == count) {
        clear();
        return;
    }
    std::vector<uint32_t>().swap(pixels);
    pixels.assign(count, 0u);
}

void PixelBuffer::clear()
{
    uint32_t* p = pixels.data();
    parallelFor(int64_t(pixels.size()), kPixelsPerPiece, [&](int64_t begin, int64_t end) {
        std::memset(p + begin, 0, size_t(end - begin) * sizeof(uint32_t));
    });
}

void copyPixelBuffer(PixelBuffer& to, const PixelBuffer& from)
{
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
