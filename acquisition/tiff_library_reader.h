#pragma once
// TIFFs beyond the own reader's narrow kind, read through libtiff: compressed
// (whatever codecs libtiff was built with), in several strips or in tiles,
// chunky or planar, 8 or 16 bits per sample (16-bit samples by their high
// byte), RGB or grey.

#include <cstdint>
#include <string>
#include <vector>

#include "common/pixel_buffer.h"

// Reads a whole TIFF file's bytes into picture, bottom row first. Returns
// false with the reason, leaving picture untouched, when it cannot (also for
// pictures of more than maxPixels pixels).
bool readTiffWithLibrary(const std::vector<uint8_t>& file, PixelBuffer& picture, std::string& reason,
                         uint64_t maxPixels);

// The picture size a TIFF's first directory declares, read through libtiff
// without its pixels; false when there is none.
bool readTiffSize(const std::vector<uint8_t>& file, int32_t& width, int32_t& height);
