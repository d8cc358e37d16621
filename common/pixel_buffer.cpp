#include "common/pixel_buffer.h"

#include <cstring>

#include "common/thread_pool.h"

namespace {

constexpr int64_t kPixelsPerPiece = int64_t(1) << 18;
// A huge page, and the pixels of a small page.
constexpr int64_t kPixelsPerTouchPiece = (int64_t(2) << 20) / sizeof(uint32_t);
constexpr int64_t kPixelsPerPage = 4096 / sizeof(uint32_t);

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
    PixelStore().swap(pixels);
    pixels.resize(count);
}

void PixelBuffer::clear()
{
    uint32_t* p = pixels.data();
    parallelFor(int64_t(pixels.size()), kPixelsPerPiece, [&](int64_t begin, int64_t end) {
        std::memset(p + begin, 0, size_t(end - begin) * sizeof(uint32_t));
    });
}

void PixelBuffer::touchPages()
{
    // An atomic or with 0 writes without changing the pixel, so the first
    // touch is a write: one fault that makes the page real.
    uint32_t* p = pixels.data();
    parallelFor(int64_t(pixels.size()), kPixelsPerTouchPiece, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; i += kPixelsPerPage)
            __atomic_fetch_or(p + i, 0u, __ATOMIC_RELAXED);
    });
}

void PixelBuffer::touchPages(PixelStore dead)
{
    const size_t count = pixels.size();
    if (count == 0 || dead.capacity() < count || !zeroedBytesFresh(pixels.data(), count * sizeof(uint32_t))) {
        touchPages();
        return;
    }
    // Within its capacity: the store stays where it is, and the pages past
    // the buffer's pixels go back.
    dead.resize(count);
    releaseZeroedTail(dead.data(), count * sizeof(uint32_t), dead.capacity() * sizeof(uint32_t));
    pixels.swap(dead);
    clear();
}

void copyPixelBuffer(PixelBuffer& to, const PixelBuffer& from)
{
    to.width = from.width;
    to.height = from.height;
    to.spareRows = from.spareRows;
    if (to.pixels.size() != from.pixels.size()) {
        PixelStore().swap(to.pixels);
        to.pixels.resize(from.pixels.size());
    }
    uint32_t* out = to.pixels.data();
    const uint32_t* in = from.pixels.data();
    parallelFor(int64_t(from.pixels.size()), kPixelsPerPiece, [&](int64_t begin, int64_t end) {
        std::memcpy(out + begin, in + begin, size_t(end - begin) * sizeof(uint32_t));
    });
}
