#pragma once
// Uncompressed 32-bit BMP files: 54-byte header, rows bottom-up.

#include <cstdint>
#include <string>

// Writes width x height pixels (bottom row first, bytes blue, green, red and
// a fourth byte of 0). Returns whether the file was written, with the reason
// of a failure when one is asked for.
bool writeBmpFile(const std::string& fileName, const uint32_t* pixels, int32_t width, int32_t height,
                  std::string* reason = nullptr);
