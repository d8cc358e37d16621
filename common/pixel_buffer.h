#pragma once
// 32-bit pixel buffers shared by the whole engine.
//
// Pixels are stored row after row without gaps, bottom row first. In memory a
// pixel is blue, green, red and a fourth byte that nothing reads; as a value it
// is red * 65536 + green * 256 + blue. The engine counts columns and rows from
// 1: pixel (c, r) is element (r - 1) * width + (c - 1). Some buffers carry zero
// spare rows after the last row so that loops reading a little past the end
// stay inside the allocation.

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/zeroed_pages.h"

// Device-independent bitmap information header, as the views and savers use it.
struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0; // positive: rows bottom-up
    uint16_t planes = 1;
    uint16_t bitCount = 32;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

struct PixelBuffer {
    int32_t width = 0;
    int32_t height = 0;
    int32_t spareRows = 0;
    PixelStore pixels;

    // All zero. A store of the same size is kept and cleared; another is
    // released first, so that a rebuild never holds two copies, and the new
    // one is fresh pages that nothing has touched yet.
    void allocate(int32_t w, int32_t h, int32_t spare = 0);
    void release()
    {
        PixelStore().swap(pixels);
        width = height = spareRows = 0;
    }
    // Zero, on the worker threads.
    void clear();
    // Makes fresh pages real on the worker threads, each thread its own
    // pages, for a buffer that is about to be written: loops that split rows
    // finely would otherwise all wait on the same page's first touch.
    void touchPages();
    // touchPages for a buffer that reads zero, which takes the pages of a
    // store nothing reads any more instead of fresh ones when its own are
    // still fresh and the other holds its pixels: clearing pages that are
    // real already costs far less than the kernel's making new ones. The
    // buffer reads zero afterwards; a store it does not take is given back.
    void touchPages(PixelStore dead);

    uint32_t* data() { return pixels.data(); }
    const uint32_t* data() const { return pixels.data(); }
    size_t rowBytes() const { return static_cast<size_t>(width) * 4; }

    // 1-based access, as the engine's loops count.
    uint32_t& at(int c, int r) { return pixels[static_cast<size_t>(r - 1) * width + (c - 1)]; }
    uint32_t at(int c, int r) const { return pixels[static_cast<size_t>(r - 1) * width + (c - 1)]; }
};

// to becomes a copy of from; large buffers are copied on the worker threads.
// A to of the same size keeps its store.
void copyPixelBuffer(PixelBuffer& to, const PixelBuffer& from);

inline uint32_t packPixel(int red, int green, int blue)
{
    return static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue);
}
inline int pixelRed(uint32_t p) { return (p >> 16) & 0xFF; }
inline int pixelGreen(uint32_t p) { return (p >> 8) & 0xFF; }
inline int pixelBlue(uint32_t p) { return p & 0xFF; }
