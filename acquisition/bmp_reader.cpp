/*
 * Turns a BMP file into a bottom-row-first pixel buffer. The path version loads the whole file and
 * hands the bytes to the in-memory version, which does all the decoding. There the header is read
 * and checked first, and the pixel loops index the file without further bounds checks, so they
 * rely on every earlier refusal. Pixels are unpacked either by fixed byte position or through one
 * mask per colour channel.
 */
#include "acquisition/bmp_reader.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "imaging/decode_picture.h"

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kMinInfoBytes = 40;
constexpr uint32_t kUncompressed = 0;
// 32-bit pixels whose channels lie where three masks say (what ImageMagick
// writes with alpha); the masks follow a 40-byte header, or lie within a
// larger one at the same place.
constexpr uint32_t kBitFields = 3;
constexpr size_t kMasksAt = kFileHeaderBytes + kMinInfoBytes;
constexpr size_t kMaskBytes = 12;

// Where a channel lies in a 32-bit pixel, and how it is brought to 8 bits.
struct ChannelMask {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t largest = 0; // the channel's largest value

    // A zero mask must return before the loop, which ends only on a set bit. For 0x00FF0000 the
    // shift becomes 16 and the largest value 255.
    explicit ChannelMask(uint32_t bits) : mask(bits)
    {
        if (mask == 0)
            return;
        while (!(mask >> shift & 1))
            ++shift;
        largest = mask >> shift;
    }
    // Contiguous bits, at most 8 and at least 1 of them.
    bool usable() const { return mask != 0 && (largest & (largest + 1)) == 0 && largest <= 255; }
    uint8_t of(uint32_t pixel) const
    {
        const uint32_t value = (pixel & mask) >> shift;
        // Scales to 0..255, rounding to nearest by adding half the divisor. A 5-bit value of 16
        // gives (16 * 255 + 15) / 31 = 132, and 31 gives 255.
        return static_cast<uint8_t>(largest == 255 ? value : (value * 255 + largest / 2) / largest);
    }
};

uint32_t get32(const uint8_t* at)
{
    // Each byte is widened before shifting, since a top byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
uint16_t get16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

} // namespace

bool readBmpFile(const std::string& path, PixelBuffer& picture, std::string* reason)
{
    std::vector<uint8_t> file;
    return readFileBytes(path.c_str(), file, reason) && readBmpBytes(file, picture, reason);
}

bool readBmpBytes(const std::vector<uint8_t>& file, PixelBuffer& picture, std::string* reason)
{
    const auto refuse = [&](const std::string& text) {
        if (reason)
            *reason = text;
        return false;
    };
    const uint8_t* h = file.data();
    if (file.size() < kFileHeaderBytes + kMinInfoBytes || h[0] != 'B' || h[1] != 'M')
        return refuse("not a BMP picture");
    const uint32_t offset = get32(h + 10);
    const uint32_t infoBytes = get32(h + 14);
    const int32_t width = static_cast<int32_t>(get32(h + 18));
    const int32_t rawHeight = static_cast<int32_t>(get32(h + 22));
    const uint16_t bits = get16(h + 28);
    const uint32_t compression = get32(h + 30);
    if (infoBytes < kMinInfoBytes)
        return refuse("damaged BMP: its header is " + std::to_string(infoBytes) + " bytes, 40 at least expected");
    if (bits != 24 && bits != 32)
        return refuse("unsupported BMP: " + std::to_string(bits) + " bits per pixel (24 and 32 are read)");
    const bool bitFields = compression == kBitFields && bits == 32;
    if (compression != kUncompressed && !bitFields)
        return refuse(compression == kBitFields ? "unsupported BMP: bit fields of 24-bit pixels"
                                                : "unsupported BMP: compression " + std::to_string(compression) +
                                                      " (only uncompressed pictures and 32-bit bit fields are read)");
    // Masks after a 40-byte header take room before the pixels.
    const size_t masksBytes = bitFields && infoBytes == kMinInfoBytes ? kMaskBytes : 0;
    // The first size check covers only 54 bytes; the masks end at byte 66.
    if (bitFields && file.size() < kMasksAt + kMaskBytes)
        return refuse("truncated BMP: its bit-field masks are missing");
    // Without bit fields these constants only satisfy the check below; the copy loop then picks
    // bytes directly.
    const ChannelMask red(bitFields ? get32(h + kMasksAt) : 0x00FF0000u);
    const ChannelMask green(bitFields ? get32(h + kMasksAt + 4) : 0x0000FF00u);
    const ChannelMask blue(bitFields ? get32(h + kMasksAt + 8) : 0x000000FFu);
    if (!red.usable() || !green.usable() || !blue.usable())
        return refuse("unsupported BMP: bit-field masks other than up to 8 contiguous bits per channel");
    // INT32_MIN has no positive int32_t counterpart, so it must be refused before the height is
    // negated.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        return refuse("damaged BMP: no picture size");
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    if (uint64_t(width) * uint64_t(height) > kMaxPicturePixels)
        return refuse("picture too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
    const uint64_t stride = (uint64_t(width) * bits / 8 + 3) / 4 * 4;
    // The offset is compared with the file size before the subtraction, which would otherwise
    // wrap. Dividing by the stride counts the whole rows present, padding of the last one
    // included.
    if (offset < kFileHeaderBytes + infoBytes + masksBytes || offset > file.size() || (file.size() - offset) / stride < uint64_t(height))
        return refuse("truncated BMP: its pixel rows run past the end of the file");

    // Decoded into a local buffer and moved out at the end, so the caller's picture changes only
    // on success.
    PixelBuffer read;
    read.allocate(width, height);
    const size_t bytesPerPixel = bits / 8;
    for (int32_t row = 0; row < height; ++row) {
        // A negative height means the top row comes first in the file, so with 3 rows, target row
        // 0 comes from file row 2.
        const int32_t fileRow = topDown ? height - 1 - row : row;
        const uint8_t* line = h + offset + static_cast<size_t>(fileRow) * stride;
        uint32_t* target = read.data() + static_cast<size_t>(row) * width;
        if (bitFields) {
            for (int32_t x = 0; x < width; ++x, line += bytesPerPixel) {
                const uint32_t pixel = get32(line);
                target[x] = packPixel(red.of(pixel), green.of(pixel), blue.of(pixel));
            }
        } else {
            // Bytes lie in the order blue, green, red; with 32 bits the fourth is stepped over.
            for (int32_t x = 0; x < width; ++x, line += bytesPerPixel)
                target[x] = packPixel(line[2], line[1], line[0]);
        }
    }
    picture = std::move(read);
    return true;
}
