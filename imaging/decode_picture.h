#pragma once
// Decoding of JPEG pictures from bytes in memory into 32-bit pixels (blue,
// green, red, 0), rows without padding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/zeroed_pages.h"

enum class RowOrder { bottomUp, topDown };

// Largest picture any reader accepts; beyond it a size field is taken as corrupt.
constexpr uint64_t kMaxPicturePixels = uint64_t(1) << 28;

// Decodes into out (resized to width x height pixels). CMYK pictures (as
// Adobe's programs write them, inverted) come out as RGB. Returns false, with
// out, width and height untouched and the reason when one is asked for, when
// the bytes cannot be decoded or hold more than maxPixels pixels.
bool decodePictureBytes(const uint8_t* bytes, size_t count, RowOrder order,
                        PixelStore& out, int32_t& width, int32_t& height,
                        std::string* reason = nullptr, uint64_t maxPixels = kMaxPicturePixels);

// The logo converter's form: top-down rows written to the start of a store of
// capacity pixels. Returns false, writing nothing, when the picture cannot be
// decoded, does not fit, or has more than maxRows rows; the reason when one is
// asked for.
bool decodePicture(const std::vector<uint8_t>& bytes, uint32_t* destination, size_t capacity,
                   int32_t& width, int32_t& height, int32_t maxRows = INT32_MAX,
                   std::string* reason = nullptr);

// Reads a whole file; false when it cannot be opened or read (the system's
// reason when one is asked for).
bool readFileBytes(const char* path, std::vector<uint8_t>& bytes, std::string* reason = nullptr);
