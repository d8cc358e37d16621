#pragma once
// Baseline JFIF encoder: three full-resolution components, one interleaved
// scan, Huffman tables computed from each picture's own statistics.

#include <cstdint>

// Writes pixels (bottom row first, 32 bits per pixel: blue, green, red, unused)
// as a JPEG file. 24 bits per pixel (blue, green, red, each row padded to a
// whole number of 4-byte words) is accepted too; other depths are not. A
// quality outside 50 to 100 is taken as 75. Returns 0 when the file was
// written, non-zero when it could not be; an existing file of that name is
// then left as it was.
int JPEGMAIN(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height,
             int32_t bitsPerPixel, int32_t quality);

// What the file says about the picture beyond JFIF: nothing, or that it is a
// whole-sphere equirectangular panorama (an XMP segment right after APP0).
enum class JpegMetadata { none, photoSphere };

// JPEGMAIN with the metadata chosen. On failure errno tells why.
int writeJpegFile(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height,
                  int32_t bitsPerPixel, int32_t quality, JpegMetadata metadata);
