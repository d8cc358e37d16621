#pragma once
// Baseline JFIF encoder: three full-resolution components, one interleaved
// scan, Huffman tables computed from each picture's own statistics.

#include <cstdint>
#include <string>
#include <vector>

// Sides beyond this are refused: the format holds up to 65535, but common
// decoders (libjpeg among them) read no picture wider or higher than 65500.
constexpr int32_t kMaxJpegSide = 65500;

// Writes pixels (bottom row first, 32 bits per pixel: blue, green, red, unused)
// as a JPEG file. 24 bits per pixel (blue, green, red, each row padded to a
// whole number of 4-byte words) is accepted too; other depths are not. A
// quality outside 50 to 100 is taken as 75. Returns 0 when the file was
// written, non-zero when it could not be; an existing file of that name is
// then left as it was.
int JPEGMAIN(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height,
             int32_t bitsPerPixel, int32_t quality);

// JPEGMAIN that returns whether the file was written and gives the reason of
// a failure: a picture size or depth it does not write, or the system's reason
// the file could not be written.
bool writeJpegFile(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height,
                   int32_t bitsPerPixel, int32_t quality, std::string* reason);

// What the file says about the picture beyond JFIF: nothing, or that it is a
// whole-sphere equirectangular panorama (an XMP segment right after APP0).
enum class JpegMetadata { none, photoSphere };
bool writeJpegFile(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height,
                   int32_t bitsPerPixel, int32_t quality, std::string* reason, JpegMetadata metadata);

// Camera data a picture carries on from the photograph it was made from.
struct CarriedMetadata {
    // Whole segments, marker and length included: the Exif APP1 segment right
    // after APP0, the others (ICC profile, IPTC) after the XMP segment.
    std::vector<uint8_t> exifSegment;
    std::vector<uint8_t> otherSegments;
    // rdf:Description elements of the XMP packet (rights); they follow the
    // photo-sphere description, or make a packet of their own without it.
    std::string xmpDescriptions;

    bool empty() const { return exifSegment.empty() && otherSegments.empty() && xmpDescriptions.empty(); }
};

// Memory a caller lends the encoder for its coefficients, so that a save
// need not make a hundred megabytes of fresh pages real: a store the caller
// does not read again, left in any state. One that holds a whole component
// (two bytes a pixel of the picture padded to whole blocks) is used for one
// component; a smaller one is not used.
struct LentMemory {
    void* bytes = nullptr;
    size_t size = 0;
};

bool writeJpegFile(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height,
                   int32_t bitsPerPixel, int32_t quality, std::string* reason, JpegMetadata metadata,
                   const CarriedMetadata& carried, const std::vector<LentMemory>& lent = {});
