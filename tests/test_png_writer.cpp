// The PNG writer: rows filtered and deflated, read back pixel for pixel.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "output/png_writer.h"
#include "tests/test_support.h"

namespace {

// Most significant byte first: 00 00 01 2D gives 256 + 45 = 301. The caller makes sure that four
// bytes follow at.
uint32_t big32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Picks whichever of left, up and upper left lies closest to a + b - c. The order of the
// comparisons settles ties, left before up before upper left, and has to match the writer's or the
// decoded bytes drift. With a = 10, b = 20, c = 15 the estimate is 15, the distances are 5, 5 and
// 0, and c wins.
int paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Reads an 8-bit RGB PNG as the writer writes it (one IDAT) into bottom-up
// pixels; also gives the size of the compressed data.
std::vector<uint32_t> readPng(const std::vector<uint8_t>& file, int32_t& width, int32_t& height, size_t& idatBytes)
{
    // The 8 signature bytes and the first chunk's length and type come before the width, hence
    // offset 16.
    width = int32_t(big32(file, 16));
    height = int32_t(big32(file, 20));
    std::vector<uint8_t> packed;
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum, so each step is the
    // data's length plus 12.
    for (size_t at = 8; at + 8 <= file.size();) {
        const uint32_t length = big32(file, at);
        if (std::string(file.begin() + long(at + 4), file.begin() + long(at + 8)) == "IDAT")
            packed.insert(packed.end(), file.begin() + long(at + 8), file.begin() + long(at + 8 + length));
        at += 12 + length;
    }
    idatBytes = packed.size();
    const size_t rowBytes = 3 * size_t(width);
    // One filter byte leads each row: 301 pixels take 904 bytes, and 200 such rows 180800.
    std::vector<uint8_t> raw((rowBytes + 1) * size_t(height));
    // Goes in as the room available and comes back as the bytes written, so the second check
    // catches a stream that ends early.
    uLongf rawSize = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &rawSize, packed.data(), packed.size()), Z_OK);
    EXPECT_EQ(rawSize, raw.size());
    std::vector<uint8_t> rows(rowBytes * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t filter = raw[size_t(y) * (rowBytes + 1)];
        const uint8_t* in = &raw[size_t(y) * (rowBytes + 1) + 1];
        uint8_t* out = &rows[size_t(y) * rowBytes];
        const uint8_t* up = y > 0 ? out - rowBytes : nullptr;
        for (size_t i = 0; i < rowBytes; ++i) {
            // Predictions come from bytes already decoded, not from the filtered input, so rows
            // and bytes must be handled in order. The left neighbour is 3 bytes back, the same
            // channel of the previous pixel; neighbours outside the picture count as 0.
            const int a = i >= 3 ? out[i - 3] : 0, b = up ? up[i] : 0, c = up && i >= 3 ? up[i - 3] : 0;
            const int predicted = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : paeth(a, b, c);
            EXPECT_LE(filter, 4) << "row " << y;
            // The sum wraps at 256, as filtering does: 250 + 10 gives 4.
            out[i] = uint8_t(in[i] + predicted);
        }
    }
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The file's first row is the top one, so y = 0 takes the last decoded row.
            const uint8_t* p = &rows[size_t(height - 1 - y) * rowBytes + 3 * size_t(x)];
            pixels[size_t(y) * size_t(width) + size_t(x)] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    return pixels;
}

} // namespace

TEST(PngWriter, WritesDeflatedRowsThatReadBackExactly)
{
    // A smooth picture with a sharp-edged disc and some noise: every filter gets its rows.
    const int32_t w = 301, h = 200;
    std::vector<uint32_t> pixels(size_t(w) * h);
    // A fixed seed gives the same noise, and so the same picture, in every run.
    uint32_t seed = 7;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const bool disc = (x - 150) * (x - 150) + (y - 100) * (y - 100) < 60 * 60;
            const uint32_t r = uint32_t(x * 255 / w), g = uint32_t(y * 255 / h), b = disc ? 240 : (seed >> 24) & 15;
            // The top byte is set to show that it does not disturb the colours; the comparison
            // below masks it away.
            pixels[size_t(y) * w + size_t(x)] = r << 16 | g << 8 | b | 0xAB000000u;
        }
    ScratchFolder folder;
    ASSERT_TRUE(writePngFile(folder.file("a.png"), pixels.data(), w, h));
    const std::vector<uint8_t> file = readBytes(folder.file("a.png"));
    int32_t width = 0, height = 0;
    size_t idat = 0;
    const std::vector<uint32_t> back = readPng(file, width, height, idat);
    ASSERT_EQ(width, w);
    ASSERT_EQ(height, h);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(back[i], pixels[i] & 0xFFFFFFu) << "pixel " << i;
    // Stored blocks would need the rows' whole size; deflate needs far less here.
    EXPECT_LT(idat * 3, size_t(h) * (1 + 3 * size_t(w)));
}
