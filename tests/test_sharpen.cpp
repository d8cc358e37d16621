/*
 * Checks the in-place sharpening of a panorama against hand-worked pixel values and against a
 * direct reference version. The reference reads the untouched panorama and writes to a copy, so it
 * has to run before the real filter changes the pixels. Both treat the columns as a ring and leave
 * the first and last rows as they are.
 */
#include <algorithm>
#include <random>
#include <vector>

#include "engine/sharpen.h"
#include "tests/engine_fixture.h"

namespace {

class SharpenTest : public EngineFixture {
protected:
    void SetUp() override { prepare(24); } // a 48 x 24 panorama
};

// The filter computed directly, into a whole copy of the panorama.
PixelStore referenceSharpen(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    const int w = project.panoramaWidth, h = project.panoramaHeight;
    // Starting from a copy gives rows 1 and h their final values, since the loop below skips them.
    PixelStore out = project.panorama.pixels;
    // Columns count from 1 and wrap round: with w = 48, x = 0 reads column 48 and x = 49 reads
    // column 1.
    const auto at = [&](int x, int y) { return project.panorama.at((x + w - 1) % w + 1, y); };
    for (int y = 2; y <= h - 1; ++y)
        for (int x = 1; x <= w; ++x) {
            uint32_t p = 0;
            // The four bytes of a pixel are filtered separately, the top one included.
            for (int shift = 0; shift < 32; shift += 8) {
                const auto byte = [&](uint32_t v) { return static_cast<int>((v >> shift) & 0xFF); };
                const int c = byte(at(x, y));
                // The weights add up to 57 - 4 x 14 = 1, so a flat area gives s = c and then (c +
                // 15c) / 16 = c.
                const int s = std::clamp(57 * c - 14 * (byte(at(x, y + 1)) + byte(at(x, y - 1)) +
                                                        byte(at(x - 1, y)) + byte(at(x + 1, y))),
                                         0, 255);
                // One part sharpened to fifteen parts original, rounded down. The sum is at most
                // 16 x 255, so the result fits its byte and cannot spill into the next.
                p |= static_cast<uint32_t>((s + 15 * c) / 16) << shift;
            }
            out[static_cast<size_t>(y - 1) * w + (x - 1)] = p;
        }
    return out;
}

} // namespace

TEST_F(SharpenTest, FlatAreaIsUnchanged)
{
    // Four different byte values, with both 0 and 255 among them, so the ends of the range are
    // covered too.
    fillPanorama(0x80FF0037u);
    const PixelStore before = project.panorama.pixels;
    sharpenPanorama(stitcher);
    EXPECT_EQ(project.panorama.pixels, before);
}

TEST_F(SharpenTest, SingleBrightPixelAtEveryColumn)
{
    struct Case {
        uint32_t background, bright;
        uint32_t centre, neighbour; // the kernel's response at the pixel and its four neighbours
    };
    const Case cases[] = {
        // 57 x 51 - 14 x 200 = 107 -> (107 + 765) / 16 = 54; 57 x 50 - 14 x 201 = 36 -> 49.
        {0x32323232u, 0x33333333u, 0x36363636u, 0x31313131u},
        // 255 on black: S clamps at 255 and at 0.
        {0x00000000u, 0x00FFFFFFu, 0x00FFFFFFu, 0x00000000u},
        // Centre 100 on 50: S clamps at 255 -> 109; neighbours S < 0 -> 750 / 16 = 46.
        {0x00323232u, 0x00646464u, 0x006D6D6Du, 0x002E2E2Eu},
    };
    const int w = 48, y = 10;
    for (const Case& k : cases)
        for (int x = 1; x <= w; ++x) {
            // The filter works in place, so the background has to be laid afresh for each
            // position.
            fillPanorama(k.background);
            project.panorama.at(x, y) = k.bright;
            sharpenPanorama(stitcher);
            // At the edges the neighbour is on the far side: a bright pixel in column 1 also
            // changes column 48.
            const int left = x == 1 ? w : x - 1, right = x == w ? 1 : x + 1;
            for (int r = 1; r <= 24; ++r)
                for (int c = 1; c <= w; ++c) {
                    uint32_t expected = k.background;
                    if (c == x && r == y)
                        expected = k.centre;
                    else if ((c == x && (r == y - 1 || r == y + 1)) || (r == y && (c == left || c == right)))
                        expected = k.neighbour;
                    ASSERT_EQ(project.panorama.at(c, r), expected)
                        << std::hex << k.bright << std::dec << " at " << x << ": " << c << "," << r;
                }
        }
}

TEST_F(SharpenTest, TopAndBottomRowsKeepTheirValues)
{
    fillPanorama(0x32323232u);
    project.panorama.at(7, 1) = 0x33333333u;
    // Row 23 is the last filtered row of 24. Its bright pixel would turn row 24 into 0x31 if that
    // row were filtered as well.
    project.panorama.at(9, 23) = 0x33333333u;
    sharpenPanorama(stitcher);
    EXPECT_EQ(project.panorama.at(7, 1), 0x33333333u); // row 1 is not filtered
    EXPECT_EQ(project.panorama.at(7, 2), 0x31313131u); // but its pixel counts for row 2
    EXPECT_EQ(project.panorama.at(9, 23), 0x36363636u);
    EXPECT_EQ(project.panorama.at(9, 24), 0x32323232u); // row PH is not filtered
}

TEST_F(SharpenTest, MatchesTheKernelOnVariedContentAndSharpensAgain)
{
    // A fixed seed gives the same picture on every run, so a failure can be repeated.
    std::mt19937 random(3);
    for (uint32_t& p : project.panorama.pixels)
        p = random();
    // The second pass starts from the first one's output, so anything left over from the first
    // call would show up here.
    for (int pass = 0; pass < 2; ++pass) {
        const PixelStore expected = referenceSharpen(stitcher);
        sharpenPanorama(stitcher);
        ASSERT_EQ(project.panorama.pixels, expected) << pass;
    }
}
