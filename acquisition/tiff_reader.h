#pragma once
// TIFF files: the own reader for uncompressed chunky 24-bit TIFFs in one
// block of rows, and libtiff for the others.

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/decode_picture.h"
#include "common/pixel_buffer.h"

// Reads a whole TIFF file's bytes into picture, bottom row first. Returns
// false with the reason, picture untouched, when the file is refused.
bool readTiffBytes(const std::vector<uint8_t>& file, PixelBuffer& picture, std::string& reason,
                   uint64_t maxPixels = kMaxPicturePixels);
