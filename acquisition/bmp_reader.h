#pragma once
// Uncompressed 24-bit and 32-bit BMP files (such as the saved panoramas) and
// 32-bit bit-field BMP files (as ImageMagick writes them with alpha) into a
// pixel buffer, bottom row first.

#include <cstdint>
#include <string>
#include <vector>

#include "common/pixel_buffer.h"

// Reads the file into picture; false, with picture untouched and the reason
// when one is asked for, when the file is not such a BMP or its header does
// not match its size.
bool readBmpFile(const std::string& path, PixelBuffer& picture, std::string* reason = nullptr);

// The same from a whole file's bytes in memory.
bool readBmpBytes(const std::vector<uint8_t>& file, PixelBuffer& picture, std::string* reason = nullptr);
