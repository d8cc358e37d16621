/*
 * Follows a logo from JPEG bytes to a saved strip: loading into a LogoSource, unwrapping around
 * the centre, and writing the result. Loading answers with an empty text on success and with a
 * status text on refusal. The unwrapping test skips the loader and fills the source itself, so
 * positions can be compared exactly, before any JPEG loss. The last two tests load a good logo
 * first, to see what a refused one leaves of it.
 */
#include <gtest/gtest.h>

#include "imaging/decode_picture.h"
#include "common/pixel_buffer.h"
#include "logo_converter/logo_strip.h"
#include "tests/test_support.h"

namespace {

// Every source pixel carries its own position, so a strip pixel tells where it came from.
void fillLogoWithPositions(LogoSource& logoSource)
{
    // The buffer takes its full kLogoSide x kLogoSourceRows size; the rows after the 500 filled
    // below stay 0.
    logoSource.pixels.assign(kLogoSide * kLogoSourceRows, 0u);
    for (uint32_t y = 0; y < 500; ++y)
        for (uint32_t x = 0; x < 500; ++x)
            logoSource.pixels[y * 500 + x] = y * 500 + x;
    logoSource.width = logoSource.height = 500;
}

// The value fillLogoWithPositions stores at x, y, both counted from 0: source(249, 498) is 498 *
// 500 + 249 = 249249.
uint32_t source(uint32_t x, uint32_t y) { return y * 500 + x; }

std::vector<uint8_t> flatJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
    return compressRgbJpeg(rgb, w, h, 100);
}

} // namespace

TEST(LogoStrip, UnwrapsAroundTheCentreMirrored)
{
    LogoSource logoSource;
    fillLogoWithPositions(logoSource);
    const LogoStrip strip = buildLogoStrip(logoSource);
    ASSERT_EQ(strip.width, 3143);
    ASSERT_EQ(strip.height, 250);
    auto at = [&](int c, int r) { return strip.pixels[static_cast<size_t>(r) * 3143 + c]; };

    struct Case { int c, r; uint32_t expected; const char* what; };
    // Directions run backwards over the columns, hence the mirroring: column 3143 - k lies k steps
    // from direction 0. A quarter turn is 3143 / 4, about 786 steps, and half a turn about 1571.
    const Case cases[] = {
        {0, 0, source(249, 249), "column 0 keeps distance 0: the centre"},
        {0, 249, source(249, 498), "column 0, direction 0 points down the picture"},
        {3142, 0, source(249, 250), "last column is direction 1 at distance 1"},
        {3143 - 786, 249, source(499, 249), "direction pi/2 points right, rim clamped to 500"},
        {3143 - 1571, 249, source(249, 0), "direction pi points up, clamped to row 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.c, c.r), c.expected) << c.what;
}

TEST(LogoStrip, SizeCheckAndFlatLogo)
{
    LogoSource logoSource;
    EXPECT_EQ(loadLogoPicture(logoSource, flatJpeg(640, 480, 0, 0, 0)), " Inadmissible size of the image: 640x480");
    // The side is set to 480 by the refusal, not read from the picture: the 501x500 case in the
    // last test ends with 480 too. convertLogo then returns false.
    EXPECT_EQ(logoSource.width, 480);
    EXPECT_EQ(logoSource.height, 480);
    ScratchFolder folder;
    EXPECT_FALSE(convertLogo(logoSource, folder.file("refused.jpg")));

    // The same source is used again, so an earlier refusal must not stop a good logo from loading.
    EXPECT_EQ(loadLogoPicture(logoSource, flatJpeg(500, 500, 200, 40, 90)), "");
    const std::string out = folder.file("strip.jpg");
    ASSERT_TRUE(convertLogo(logoSource, out));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readFileBytes(out.c_str(), bytes));
    PixelStore pixels;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(decodePictureBytes(bytes.data(), bytes.size(), RowOrder::topDown, pixels, w, h));
    EXPECT_EQ(w, 3143);
    EXPECT_EQ(h, 250);
    // Away from the last block row and column, where the encoder's black
    // padding rings, the strip keeps the logo's colour.
    for (int y = 8; y < 240; y += 7)
        for (int x = 0; x < 3136; x += 13) {
            const uint32_t p = pixels[static_cast<size_t>(y) * 3143 + x];
            // The colour has been through JPEG twice, in the logo and in the saved strip, so it is
            // compared within 3 steps, not exactly.
            ASSERT_NEAR(pixelRed(p), 200, 3);
            ASSERT_NEAR(pixelGreen(p), 40, 3);
            ASSERT_NEAR(pixelBlue(p), 90, 3);
        }

}

TEST(LogoStrip, RefusedPictureKeepsThePreviousOne)
{
    LogoSource logoSource;
    ASSERT_EQ(loadLogoPicture(logoSource, flatJpeg(500, 500, 10, 20, 30)), "");
    const std::vector<uint32_t> before = logoSource.pixels;
    // Bytes that cannot be read leave even the width and height alone, unlike a wrong size, which
    // sets them to 480.
    EXPECT_EQ(loadLogoPicture(logoSource, {1, 2, 3}), " Cannot read the image");
    EXPECT_EQ(logoSource.width, 500);
    EXPECT_EQ(logoSource.height, 500);
    EXPECT_TRUE(logoSource.pixels == before);
}

// A logo larger than 500 x 500 either way is refused from its header, so the
// size it declares costs nothing: 8 x 20001 overruns the buffer's rows, the
// 16384 x 16384 header (83 bytes) would take 1 GB decoded.
TEST(LogoStrip, LargerLogosAreRefusedFromTheirHeader)
{
    LogoSource logoSource;
    ASSERT_EQ(loadLogoPicture(logoSource, flatJpeg(500, 500, 10, 20, 30)), "");
    const std::vector<uint32_t> before = logoSource.pixels;
    std::vector<uint8_t> huge = flatJpeg(16, 16, 0, 0, 0);
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) { // the frame header: height, then width
            // Counted from the marker, two length bytes and one precision byte come first, so
            // height is at 5 and 6 and width at 7 and 8, high byte first: 0x4000 is 16384.
            huge[i + 5] = huge[i + 7] = 0x40;
            huge[i + 6] = huge[i + 8] = 0x00;
            break;
        }
    struct Case { std::vector<uint8_t> bytes; const char* status; };
    const Case cases[] = {
        {flatJpeg(8, static_cast<int>(kLogoSourceRows) + 1, 0, 0, 0), " Inadmissible size of the image: 8x20001"},
        {huge, " Inadmissible size of the image: 16384x16384"},
        {flatJpeg(501, 500, 0, 0, 0), " Inadmissible size of the image: 501x500"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loadLogoPicture(logoSource, c.bytes), c.status);
        EXPECT_EQ(logoSource.width, 480) << c.status;       // nothing to convert
        EXPECT_EQ(logoSource.pictureWidth, 0) << c.status; // nothing to show
        EXPECT_TRUE(logoSource.pixels == before) << c.status;
    }
}
