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
// Adobe's programs write them, inverted) come out as RGB; a file that lacks
// only its final end marker decodes. Returns false, with out, width and
// height untouched and the reason when one is asked for, when the bytes
// cannot be decoded or their header declares more than maxPixels pixels.
bool decodePictureBytes(const uint8_t* bytes, size_t count, RowOrder order,
                        PixelStore& out, int32_t& width, int32_t& height,
                        std::string* reason = nullptr, uint64_t maxPixels = kMaxPicturePixels);

// The size a JPEG's header declares, without decoding it; false with the
// reason when there is no readable header.
bool readJpegSize(const uint8_t* bytes, size_t count, int32_t& width, int32_t& height,
                  std::string* reason = nullptr);

// The logo converter's form: top-down rows written to the start of a store of
// capacity pixels. Returns false, writing nothing, when the picture cannot be
// decoded, or when its header declares more than capacity pixels or maxRows
// rows (refused before decoding); the reason when one is asked for.
bool decodePicture(const std::vector<uint8_t>& bytes, uint32_t* destination, size_t capacity,
                   int32_t& width, int32_t& height, int32_t maxRows = INT32_MAX,
                   std::string* reason = nullptr);

// Largest file any reader takes in whole.
constexpr uint64_t kMaxFileBytes = uint64_t(4) << 30;

// Reads a whole regular file; false when it cannot be opened or read, is not
// a regular file or is larger than kMaxFileBytes (the reason when one is
// asked for). Never blocks on a FIFO or a device.
bool readFileBytes(const char* path, std::vector<uint8_t>& bytes, std::string* reason = nullptr);

// The same for at most the first maxBytes of the file.
bool readFileStart(const char* path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string* reason = nullptr);
