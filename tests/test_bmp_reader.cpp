// The BMP reader: uncompressed 24/32-bit and 32-bit bit-field files, and the
// reason it gives for every file it refuses.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acquisition/bmp_reader.h"

namespace {

// Stores the low 16 bits of v, lowest byte first, as BMP fields are kept; the buffer must already
// reach that far.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

struct Masks {
    uint32_t red, green, blue, alpha;
};

// A 2 x 2 bit-field BMP (rows bottom up) whose pixels hold the given 32-bit values.
std::vector<uint8_t> bitFieldBmp(uint32_t infoBytes, const Masks& m, const std::vector<uint32_t>& pixels,
                                 uint16_t bits = 32, uint32_t compression = 3)
{
    // A 40-byte header has no room for masks, so 12 bytes for three of them follow it. The pixels
    // then start at 14 + 40 + 12 = 66; with a 124-byte header they start at 138.
    const size_t masksAfter = infoBytes == 40 ? 12 : 0;
    const size_t offset = 14 + infoBytes + masksAfter;
    std::vector<uint8_t> b(offset + 4 * pixels.size());
    b[0] = 'B', b[1] = 'M';
    put32(b, 2, uint32_t(b.size()));
    put32(b, 10, uint32_t(offset));
    put32(b, 14, infoBytes);
    put32(b, 18, 2);
    put32(b, 22, 2);
    put16(b, 26, 1);
    put16(b, 28, bits);
    put32(b, 30, compression);
    // The masks sit at offset 54 in either layout: right after a 40-byte header (14 + 40), or
    // inside a longer one.
    put32(b, 54, m.red), put32(b, 58, m.green), put32(b, 62, m.blue);
    // With a 40-byte header, offset 66 is already the first pixel, so the alpha mask is written
    // for longer headers only.
    if (infoBytes > 56)
        put32(b, 66, m.alpha);
    for (size_t i = 0; i < pixels.size(); ++i)
        put32(b, offset + 4 * i, pixels[i]);
    return b;
}

const Masks kImageMagick = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
const std::vector<uint32_t> kArgb = {0xFF102030, 0x80405060, 0x00708090, 0xFFA0B0C0};

} // namespace

TEST(BmpReader, ReadsThirtyTwoBitBitFields)
{
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<uint32_t> expected; // 0x00RRGGBB
    } cases[] = {
        {"V5 header with alpha mask (ImageMagick)", bitFieldBmp(124, kImageMagick, kArgb),
         {0x102030, 0x405060, 0x708090, 0xA0B0C0}},
        {"40-byte header, masks after it", bitFieldBmp(40, kImageMagick, kArgb), {0x102030, 0x405060, 0x708090, 0xA0B0C0}},
        {"channels in another order", bitFieldBmp(108, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, kArgb),
         {0x302010, 0x605040, 0x908070, 0xC0B0A0}},
        // 10 bits for green would be refused; 5-6-5 in a 32-bit pixel is scaled to 8 bits.
        {"5-6-5 fields", bitFieldBmp(40, {0xF800, 0x07E0, 0x001F, 0}, {0xFFFF, 0x0000, 0xF800, 0x07E0}),
         {0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00}},
    };
    for (const auto& c : cases) {
        PixelBuffer picture;
        std::string reason;
        ASSERT_TRUE(readBmpBytes(c.file, picture, &reason)) << c.what << ": " << reason;
        ASSERT_EQ(picture.width, 2);
        ASSERT_EQ(picture.height, 2);
        // The buffer keeps the file's row order, bottom row first, so pixel i matches the i-th
        // value written; the fourth byte is not compared.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(picture.pixels[i] & 0xFFFFFFu, c.expected[i]) << c.what << ", pixel " << i;
    }
}

TEST(BmpReader, SaysWhyItRefusesAFile)
{
    std::vector<uint8_t> rle = bitFieldBmp(40, kImageMagick, kArgb, 32, 1);
    std::vector<uint8_t> tinyHeader = bitFieldBmp(40, kImageMagick, kArgb, 32, 0);
    // Overwrites just the header length; the other bytes stay those of a 40-byte header, so the
    // length has to be what is refused.
    put32(tinyHeader, 14, 12);
    std::vector<uint8_t> shortPixels = bitFieldBmp(124, kImageMagick, kArgb);
    // Leaves 151 of the 154 bytes that the size field still states, so the last pixel has a single
    // byte.
    shortPixels.resize(shortPixels.size() - 3);
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        const char* reason;
    } cases[] = {
        {"text", std::vector<uint8_t>(80, 'x'), "not a BMP"},
        {"16 bits per pixel", bitFieldBmp(40, kImageMagick, kArgb, 16, 0), "16 bits per pixel"},
        {"run-length compression", rle, "compression 1"},
        {"bit fields of 24-bit pixels", bitFieldBmp(40, kImageMagick, kArgb, 24, 3), "bit fields of 24-bit"},
        {"masks with a gap", bitFieldBmp(40, {0x00F0F000, 0x0000000F, 0xF0000000, 0}, kArgb), "masks"},
        {"a mask of 10 bits", bitFieldBmp(40, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}, kArgb), "masks"},
        {"a header of 12 bytes", tinyHeader, "header is 12 bytes"},
        {"pixels cut short", shortPixels, "truncated"},
    };
    for (const auto& c : cases) {
        PixelBuffer picture;
        std::string reason;
        EXPECT_FALSE(readBmpBytes(c.file, picture, &reason)) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
}
