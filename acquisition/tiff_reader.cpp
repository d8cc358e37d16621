// The own reader for one narrow kind of TIFF: uncompressed, chunky, three
// 8-bit samples per pixel, the rows in one contiguous block. Every other TIFF
// goes to libtiff.

#include "acquisition/tiff_reader.h"

#include "acquisition/current_picture.h"
#include "acquisition/tiff_library_reader.h"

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
    kTileWidth = 322,
    kTileOffsets = 324,
};
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kClassicVersion = 42;
constexpr uint16_t kBigTiffVersion = 43;

// Bounds-checked access to the file's bytes in the file's byte order.
class TiffBytes {
public:
    TiffBytes(const std::vector<uint8_t>& bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    // The second comparison subtracts instead of adding offset and count, so a huge count cannot
    // wrap round to a small sum. The first must stay ahead of it, because it keeps that
    // subtraction from going below zero.
    bool has(uint64_t offset, uint64_t count) const
    {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    // The reading methods do not check their position themselves: the caller must have asked has()
    // for the bytes, or rely on the 8-byte minimum that readOwnTiff tests first.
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
    // Held by reference, so the file's vector must outlive this object.
    const std::vector<uint8_t>& bytes_;
    bool bigEndian_;
};

// forLibrary is not a refusal: readTiffBytes then hands the same bytes to readTiffWithLibrary,
// which sets its own reason.
enum class OwnTiff { read, refused, forLibrary };

// True when the three sample depths, stored at the entry's offset, are all 8.
bool eightBitSamples(const TiffBytes& tiff, uint16_t type, uint32_t offset)
{
    // Three values of 2 or 4 bytes exceed the entry's 4-byte value field, which is why they lie
    // elsewhere and need their own bounds check.
    const uint64_t size = type == kTypeShort ? 2 : 4;
    if ((type != kTypeShort && type != kTypeLong) || !tiff.has(offset, 3 * size))
        return false;
    for (uint64_t i = 0; i < 3; ++i) {
        const uint64_t at = offset + i * size;
        if ((size == 2 ? tiff.u16(at) : tiff.u32(at)) != 8)
            return false;
    }
    return true;
}

OwnTiff readOwnTiff(const std::vector<uint8_t>& file, PixelBuffer& picture, std::string& reason, uint64_t maxPixels)
{
    reason = file.empty() ? "empty file" : "not a TIFF file";
    // Eight bytes cover the byte order mark, the version and the directory offset, so the fixed
    // reads at 2 and 4 below stay inside the file.
    if (file.size() < 8)
        return OwnTiff::refused;
    bool bigEndian;
    if (file[0] == 'I' && file[1] == 'I')
        bigEndian = false;
    else if (file[0] == 'M' && file[1] == 'M')
        bigEndian = true;
    else
        return OwnTiff::refused;
    const TiffBytes tiff(file, bigEndian);
    if (tiff.u16(2) == kBigTiffVersion)
        return OwnTiff::forLibrary;
    if (tiff.u16(2) != kClassicVersion)
        return OwnTiff::refused;

    reason = "truncated or damaged TIFF: its directory lies past the end of the file";
    const uint64_t directory = tiff.u32(4);
    if (!tiff.has(directory, 2))
        return OwnTiff::refused;
    const uint16_t entries = tiff.u16(directory);
    // An entry takes 12 bytes: tag at 0, type at 2, count at 4, value or offset at 8. A directory
    // at 8 with 10 entries needs bytes 10 to 129. The loop below reads entries without further
    // checks because of this test.
    if (!tiff.has(directory + 2, uint64_t(entries) * 12))
        return OwnTiff::refused;

    uint64_t width = 0, height = 0, stripStart = 0;
    bool ownKind = true;
    // Starts at 1 so that a directory without this tag passes the test after the loop.
    uint32_t subfileType = 1;
    for (uint16_t e = 0; e < entries; ++e) {
        const uint64_t entry = directory + 2 + uint64_t(e) * 12;
        const uint16_t tag = tiff.u16(entry);
        const uint16_t type = tiff.u16(entry + 2);
        const uint32_t count = tiff.u32(entry + 4);
        // A short value fills the first two bytes of the 4-byte field. Read as 32 bits in a
        // big-endian file, a width of 640 would come out as 0x02800000.
        const uint32_t value = type == kTypeLong ? tiff.u32(entry + 8) : tiff.u16(entry + 8);
        switch (tag) {
        case kSubfileType:
            subfileType = value;
            break;
        case kImageWidth:
            width = value;
            break;
        case kImageLength:
            height = value;
            break;
        case kBitsPerSample:
            // The field is read again as 32 bits because it holds an offset here; for short
            // samples, value has just two of its bytes.
            ownKind = ownKind && count == 3 && eightBitSamples(tiff, type, tiff.u32(entry + 8));
            break;
        case kCompression:
        case kPlanarConfiguration:
            ownKind = ownKind && value == 1;
            break;
        case kPhotometric:
            // Interpretations 1 to 3 are read as RGB triples here; other
            // colour spaces are libtiff's to convert or to refuse.
            ownKind = ownKind && value >= 1 && value <= 3;
            break;
        case kStripOffsets:
            // Several strips: the value is the offset of their table.
            ownKind = ownKind && count == 1;
            stripStart = value;
            break;
        case kTileWidth:
        case kTileOffsets:
            ownKind = false;
            break;
        default:
            break;
        }
    }
    if (subfileType != 1) {
        reason = "the TIFF's picture is a reduced or partial image (SubfileType " + std::to_string(subfileType) + ")";
        return OwnTiff::refused;
    }
    if (!ownKind)
        return OwnTiff::forLibrary;
    if (width == 0 || height == 0) {
        reason = "the TIFF gives no picture size";
        return OwnTiff::refused;
    }
    // A size beyond any real picture is a corrupt directory, not an allocation to try.
    if (width * height > maxPixels) {
        reason = "picture too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return OwnTiff::refused;
    }
    // The pixel limit has to be tested before this, as it keeps rowBytes * height within three
    // times maxPixels.
    const uint64_t rowBytes = 3 * width;
    if (!tiff.has(stripStart, rowBytes * height)) {
        reason = "truncated TIFF: its pixel rows run past the end of the file";
        return OwnTiff::refused;
    }

    reason.clear();
    // The first change to picture; a refusal above leaves it as it was.
    picture.allocate(static_cast<int32_t>(width), static_cast<int32_t>(height));
    for (uint64_t r = 0; r < height; ++r) {
        const uint8_t* triple = tiff.at(stripStart + r * rowBytes);
        // The file's first row goes last: with a height of 3, row 0 is written at 2 * width and
        // row 2 at 0.
        uint32_t* out = picture.data() + (height - 1 - r) * width;
        for (uint64_t k = 0; k < width; ++k, triple += 3)
            out[k] = packPixel(triple[0], triple[1], triple[2]);
    }
    return OwnTiff::read;
}

} // namespace

bool readTiffBytes(const std::vector<uint8_t>& file, PixelBuffer& picture, std::string& reason, uint64_t maxPixels)
{
    switch (readOwnTiff(file, picture, reason, maxPixels)) {
    case OwnTiff::read:
        return true;
    case OwnTiff::forLibrary:
        return readTiffWithLibrary(file, picture, reason, maxPixels);
    default:
        return false;
    }
}
