/*
 * Tests the brightness steps on three square parts, each held as a source and a working image. A
 * level adds 128 minus itself to each byte, clamped to 0..255: applying it rebuilds one image from
 * its source, while fixing writes the offsets of all three parts into the sources. Normalisation
 * instead multiplies each colour by a gain measured in a sample window of the parts. Its preview
 * works on the images; its fix works on the sources and leaves the images equal to them.
 */
#include <array>
#include <utility>
#include <vector>

#include "engine/brightness.h"
#include "tests/engine_fixture.h"

namespace {

class BrightnessTest : public EngineFixture {
protected:
    void fillSource(int part, const std::function<uint32_t(int c, int r)>& value)
    {
        const int n = project.partWidth;
        for (int r = 1; r <= n; ++r)
            for (int c = 1; c <= n; ++c)
                project.partSource[part].at(c, r) = value(c, r);
    }
    bool allPixels(const PixelBuffer& buffer, uint32_t value)
    {
        const int n = project.partWidth;
        for (int r = 1; r <= n; ++r)
            for (int c = 1; c <= n; ++c)
                if (buffer.at(c, r) != value)
                    return false;
        return true;
    }
    // The sample window: rows N - 200 .. N, columns 200 .. N - 200.
    bool inWindow(int c, int r)
    {
        // For N = 420 this gives rows 220 to 420 and columns 200 to 220; below N = 400 no column
        // is left.
        const int n = project.partWidth;
        return r >= n - 200 && c >= 200 && c <= n - 200;
    }
};

} // namespace

TEST_F(BrightnessTest, LevelOffsetsAllFourBytesOfOnePart)
{
    struct Case { int level; uint32_t expected, shown; }; // shown: red, green, blue in the panorama
    const uint32_t source = 0x05FE6480u;
    // The shown colours are one higher, stopping at 255, because assembling adds the colour offset
    // on top: 0x65 in the image becomes 0x66 in the panorama.
    const Case cases[] = {
        {127, 0x06FF6581u, 0xFF6682u}, // +1, 254 + 1 = 255
        {255, 0x007F0001u, 0x800102u}, // -127, clamped at 0
        {0, 0x85FFE4FFu, 0xFFE5FFu},   // +128, clamped at 255
    };
    prepare(24);
    std::vector<std::array<int32_t, 3>> reported;
    uiHooks.brightnessLevelsChanged = [&](const std::array<int32_t, 3>& levels) { reported.push_back(levels); };
    for (const Case& c : cases) {
        for (int part = 0; part < 3; ++part) {
            fillSource(part, [=](int, int) { return source; });
            // The image starts out different from the source, so the expected result can only come
            // from the source.
            fillPart(part, 0x11111111u);
        }
        project.partBrightness = {127, c.level, 127};
        // Cleared so that the list compared below proves exactly one report per call.
        reported.clear();
        applyPartBrightness(stitcher, 2);
        EXPECT_TRUE(allPixels(project.partImage[1], c.expected)) << c.level;
        EXPECT_TRUE(allPixels(project.partSource[1], source)) << c.level;
        EXPECT_TRUE(allPixels(project.partImage[0], 0x11111111u)) << c.level;
        EXPECT_TRUE(allPixels(project.partImage[2], 0x11111111u)) << c.level;
        EXPECT_EQ(reported, (std::vector<std::array<int32_t, 3>>{{127, c.level, 127}})) << c.level;
        // Reassembled: a column of part 2 alone, with the neutral colour offsets.
        EXPECT_EQ(project.panorama.at(32, 10) & 0xFFFFFFu, c.shown) << c.level;
    }
    // No part 0 or 4: nothing happens.
    reported.clear();
    applyPartBrightness(stitcher, 4);
    applyPartBrightness(stitcher, 0);
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(allPixels(project.partImage[0], 0x11111111u));
}

TEST_F(BrightnessTest, FixCommitsAllThreeOffsetsIntoTheSources)
{
    prepare(24);
    for (int part = 0; part < 3; ++part) {
        fillSource(part, [](int, int) { return 0x00808080u; });
        fillPart(part, 0x22222222u);
    }
    // Offsets +1, +128 and -127: 0x80 becomes 0x81, 0xFF (256 clamped) and 0x01. The fourth byte
    // moves too, from 0 to 1, 0x80 and 0 (clamped).
    project.partBrightness = {127, 0, 255};
    fixBrightness(stitcher);
    EXPECT_TRUE(allPixels(project.partSource[0], 0x01818181u));
    EXPECT_TRUE(allPixels(project.partSource[1], 0x80FFFFFFu));
    EXPECT_TRUE(allPixels(project.partSource[2], 0x00010101u));
    // The images keep their old content here; the sources alone take the offsets.
    for (int part = 0; part < 3; ++part)
        EXPECT_TRUE(allPixels(project.partImage[part], 0x22222222u)) << part;
}

TEST_F(BrightnessTest, NormalisationGainsFromTheSampleWindow)
{
    prepare(420);
    // Red: part 1's window is twice as bright as the others' (gains 0.74, 1.48,
    // 1.48). Green: equal everywhere (gain 1.11). Blue: part 3's window is black
    // (its gain stays 1; the others get 0.37 x 200 / 100).
    const uint32_t window[3] = {packPixel(100, 80, 100), packPixel(50, 80, 100), packPixel(50, 80, 0)};
    // These values differ from the window's, so samples taken outside it would shift the gains.
    // Part 1's fourth byte, 0x7F, must come through unchanged.
    const uint32_t outside[3] = {0x7F000000u | packPixel(200, 80, 100), packPixel(150, 80, 100),
                                 packPixel(10, 240, 60)};
    // A gain is 0.37 times the sum of the three window values, divided by the part's own: red of
    // part 2 gets 0.37 x 200 / 50 = 1.48, so 150 outside becomes 222. Results round to the nearest
    // number (80 x 1.11 = 88.8 gives 89) and stop at 255 (240 x 1.11).
    const uint32_t expectedWindow[3] = {packPixel(74, 89, 74), packPixel(74, 89, 74), packPixel(74, 89, 0)};
    const uint32_t expectedOutside[3] = {0x7F000000u | packPixel(148, 89, 74), packPixel(222, 89, 74),
                                         packPixel(15, 255, 60)};
    for (int part = 0; part < 3; ++part)
        fillPart(part, [&](int c, int r) { return inWindow(c, r) ? window[part] : outside[part]; });
    normaliseBrightness(stitcher, 0);
    for (int part = 0; part < 3; ++part) {
        EXPECT_EQ(project.partImage[part].at(210, 300), expectedWindow[part]) << part;
        // Column 199 here and row 219 below lie one step outside the window, yet take the same
        // gains: the window decides the gain, not which pixels change.
        EXPECT_EQ(project.partImage[part].at(199, 300), expectedOutside[part]) << part;
        EXPECT_EQ(project.partImage[part].at(210, 219), expectedOutside[part]) << part;
        EXPECT_EQ(project.partImage[part].at(1, 1), expectedOutside[part]) << part;
        EXPECT_EQ(project.partImage[part].at(420, 420), expectedOutside[part]) << part;
    }
}

TEST_F(BrightnessTest, PreviewWorksOnTheImagesAndFixOnTheSources)
{
    prepare(400); // the smallest part with a sample window: column 200 only
    for (int part = 0; part < 3; ++part) {
        fillSource(part, [](int, int) { return packPixel(100, 200, 240); });
        fillPart(part, packPixel(100, 200, 240));
    }
    // Three equal parts: 1.11 times their values, clamped at 255.
    normaliseBrightness(stitcher, 0);
    EXPECT_TRUE(allPixels(project.partImage[1], packPixel(111, 222, 255)));
    EXPECT_TRUE(allPixels(project.partSource[1], packPixel(100, 200, 240)));
    // A second preview brightens the already normalised images again.
    normaliseBrightness(stitcher, 0);
    // 111 x 1.11 = 123.2 and 222 x 1.11 = 246.4: previews add up, because each starts from the
    // images the last one left.
    EXPECT_TRUE(allPixels(project.partImage[1], packPixel(123, 246, 255)));
    // The fix starts from the sources and leaves the images equal to them.
    normaliseBrightness(stitcher, 1);
    for (int part = 0; part < 3; ++part) {
        // The source's 100 gives 111 again; starting from the twice brightened image, 123 would
        // have given 137.
        EXPECT_TRUE(allPixels(project.partSource[part], packPixel(111, 222, 255))) << part;
        EXPECT_EQ(project.partImage[part].pixels, project.partSource[part].pixels) << part;
    }
}

TEST_F(BrightnessTest, PartsNarrowerThan400PixelsKeepTheirValues)
{
    prepare(60); // no sample window: every gain stays 1
    for (int part = 0; part < 3; ++part) {
        fillSource(part, [part](int c, int r) { return packPixel(c, r, 10 * part); });
        fillPart(part, 0x00332211u);
    }
    normaliseBrightness(stitcher, 0);
    for (int part = 0; part < 3; ++part)
        EXPECT_TRUE(allPixels(project.partImage[part], 0x00332211u)) << part;
    // Even with gains of 1 the fix copies the sources over the images, so the 0x00332211 filling
    // disappears.
    normaliseBrightness(stitcher, 1);
    for (int part = 0; part < 3; ++part) {
        EXPECT_EQ(project.partSource[part].at(7, 9), packPixel(7, 9, 10 * part));
        EXPECT_EQ(project.partImage[part].pixels, project.partSource[part].pixels) << part;
    }
}
