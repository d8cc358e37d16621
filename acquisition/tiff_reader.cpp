// Reader for one narrow kind of TIFF: uncompressed, chunky, three 8-bit
// samples per pixel, the rows in one contiguous block.

#include <cstring>

#include "acquisition/current_picture.h"
#include "acquisition/decode_picture.h"

namespace {

enum TiffTag : uint16_t {
    kSubfileType = 255,
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffsets = 273,
    kPlanarConfiguration = 284,
};
constexpr uint16_t kTypeLong = 4;

// Bounds-checked access to the file's bytes in the file's byte order.
class TiffBytes {
public:
    TiffBytes(const std::vector<uint8_t>& bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    bool has(uint64_t offset, uint64_t count) const
    {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    uint16_t u16(uint64_t at) const
    {
        const uint8_t* p = &bytes_[at];
        return bigEndian_ ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
    }
    uint32_t u32(uint64_t at) const
    {
        const uint8_t* p = &bytes_[at];
        return bigEndian_ ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                          : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    const uint8_t* at(uint64_t offset) const { return &bytes_[offset]; }

private:
    const std::vector<uint8_t>& bytes_;
    bool bigEndian_;
};

} // namespace

int readTiffPicture(const std::string& path)
{
    std::vector<uint8_t> file;
    if (!readFileBytes(path.c_str(), file) || file.size() < 8)
        return 0;
    bool bigEndian;
    if (file[0] == 'I' && file[1] == 'I')
        bigEndian = false;
    else if (file[0] == 'M' && file[1] == 'M')
        bigEndian = true;
    else
        return 0;
    const TiffBytes tiff(file, bigEndian);
    if (tiff.u16(2) != 42)
        return 0;

    const uint64_t directory = tiff.u32(4);
    if (!tiff.has(directory, 2))
        return 0;
    const uint16_t entries = tiff.u16(directory);
    if (!tiff.has(directory + 2, uint64_t(entries) * 12))
        return 0;

    uint64_t width = 0, height = 0, stripStart = 0;
    bool readablePixels = true;
    for (uint16_t e = 0; e < entries; ++e) {
        const uint64_t entry = directory + 2 + uint64_t(e) * 12;
        const uint16_t tag = tiff.u16(entry);
        const uint16_t type = tiff.u16(entry + 2);
        const uint32_t count = tiff.u32(entry + 4);
        const uint32_t value = type == kTypeLong ? tiff.u32(entry + 8) : tiff.u16(entry + 8);
        switch (tag) {
        case kSubfileType:
            if (value != 1)
                return 0;
            break;
        case kImageWidth:
            width = value;
            break;
        case kImageLength:
            height = value;
            break;
        case kBitsPerSample:
            if (count != 3)
                return 0;
            break;
        case kCompression:
            if (value != 1)
                return 0;
            break;
        case kPhotometric:
            if (value < 1 || value > 3)
                readablePixels = false;
            break;
        case kStripOffsets:
            stripStart = value;
            break;
        case kPlanarConfiguration:
            if (value != 1)
                return 0;
            break;
        default:
            break;
        }
    }
    // A size beyond any real picture is a corrupt directory, not an allocation to try.
    if (width == 0 || height == 0 || width * height > kMaxPicturePixels)
        return 0;

    currentPicture.allocate(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (!readablePixels)
        return 1;
    const uint64_t rowBytes = 3 * width;
    for (uint64_t r = 0; r < height; ++r) {
        const uint64_t offset = stripStart + r * rowBytes;
        if (!tiff.has(offset, rowBytes))
            return 0;
        const uint8_t* triple = tiff.at(offset);
        uint32_t* out = currentPicture.data() + (height - 1 - r) * width;
        for (uint64_t k = 0; k < width; ++k, triple += 3)
            out[k] = packPixel(triple[0], triple[1], triple[2]);
    }
    return 1;
}
