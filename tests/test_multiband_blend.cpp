// The multi-band blend: the seam line, the pyramid blend across it, and the
// panorama's seams recomposed with it.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "common/thread_pool.h"
#include "engine/assembly.h"
#include "engine/multiband_blend.h"
#include "tests/engine_fixture.h"

namespace {

struct Region {
    int32_t width, height;
    std::vector<uint32_t> a, b;
    SeamBlendInput input() const
    {
        SeamBlendInput in;
        in.width = width;
        in.height = height;
        in.a = a.data();
        in.b = b.data();
        in.firstSeamColumn = width / 4;
        in.lastSeamColumn = 3 * width / 4;
        in.levels = multiBandLevels(width / 2);
        return in;
    }
};

int textured(int x, int y) { return 110 + int(std::lround(40 * std::sin(x / 5.0) * std::cos(y / 7.0))); }

// Both sides show the same texture, b also a bright square at the middle.
Region regionWithObject(int32_t width, int32_t height, int x0, int y0, int side)
{
    Region r{width, height, {}, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = textured(x, y);
            r.a.push_back(packPixel(v, v, v));
            const bool object = x >= x0 && x < x0 + side && y >= y0 && y < y0 + side;
            r.b.push_back(object ? packPixel(250, 240, 230) : packPixel(v, v, v));
        }
    return r;
}

} // namespace

TEST(MultiBandBlend, TurnsAStepOfBrightnessIntoARampAndKeepsBothSidesExact)
{
    Region r{192, 40, std::vector<uint32_t>(192 * 40, packPixel(60, 60, 60)),
             std::vector<uint32_t>(192 * 40, packPixel(180, 180, 180))};
    const SeamBlendInput input = r.input();
    const std::vector<int32_t> seam = seamOfLeastDifference(input);
    // Two flat sides differ the same everywhere: the line stays in the middle.
    for (int32_t x : seam)
        EXPECT_EQ(x, seam[0]);
    EXPECT_NEAR(seam[0], 96, 1);
    std::vector<uint32_t> out(r.a.size());
    multiBandBlend(input, seam, out.data());
    const int row = 20 * 192;
    EXPECT_EQ(out[row], packPixel(60, 60, 60));
    EXPECT_EQ(out[row + 191], packPixel(180, 180, 180));
    int largestStep = 0;
    for (int x = 1; x < 192; ++x) {
        const int step = int(pixelGreen(out[row + x])) - int(pixelGreen(out[row + x - 1]));
        EXPECT_GE(step, 0) << x;
        largestStep = std::max(largestStep, step);
    }
    EXPECT_LT(largestStep, 20); // a hard cut would step by 120
}

TEST(MultiBandBlend, TheLineGoesAroundWhatOnlyOneSideShows)
{
    const Region r = regionWithObject(128, 96, 60, 40, 12);
    const SeamBlendInput input = r.input();
    const std::vector<int32_t> seam = seamOfLeastDifference(input);
    std::vector<uint32_t> out(r.a.size());
    multiBandBlend(input, seam, out.data());
    for (int y = 40; y < 52; ++y)
        EXPECT_TRUE(seam[static_cast<size_t>(y)] <= 60 || seam[static_cast<size_t>(y)] >= 72) << y;
    // The square shows whole or not at all: never half of it, never faded.
    int shown = 0, hidden = 0;
    for (int y = 40; y < 52; ++y)
        for (int x = 60; x < 72; ++x) {
            const int green = pixelGreen(out[size_t(y) * 128 + x]);
            if (std::abs(green - 240) <= 6)
                ++shown;
            else if (std::abs(green - textured(x, y)) <= 6)
                ++hidden;
        }
    EXPECT_TRUE(shown == 144 || hidden == 144) << shown << " shown, " << hidden << " hidden";
}

TEST(MultiBandBlend, SameBytesForEveryThreadCount)
{
    const Region r = regionWithObject(200, 150, 90, 60, 20);
    const SeamBlendInput input = r.input();
    const int previous = workerThreadCount();
    std::vector<std::vector<uint32_t>> outs;
    for (int threads : {1, 3, 8}) {
        setWorkerThreadCount(threads);
        outs.emplace_back(r.a.size());
        multiBandBlend(input, seamOfLeastDifference(input), outs.back().data());
    }
    setWorkerThreadCount(previous);
    EXPECT_EQ(outs[0], outs[1]);
    EXPECT_EQ(outs[0], outs[2]);
}

namespace {

// N = 240: seam 1-3 covers panorama columns 40 to 120.
class MultiBandSeamTest : public EngineFixture {
protected:
    void SetUp() override
    {
        prepare(240);
        zeroColourOffsets();
        project.seamSize = 0.30f;
        const int leftEnd = project.part1LeftEnd, part3X = project.part3X;
        // Parts 1 and 3 show the same texture where they overlap, part 3
        // also a square at panorama columns 76 to 87, rows 100 to 111.
        fillPart(0, [&](int c, int r) {
            const int v = textured(c > leftEnd ? c - leftEnd : c + project.part1RightStart, r);
            return packPixel(v, v, v);
        });
        fillPart(1, grey(90));
        fillPart(2, [&](int c, int r) {
            const int x = c + part3X - 1;
            if (x >= 76 && x < 88 && r >= 100 && r < 112)
                return packPixel(250, 240, 230);
            const int v = textured(x, r);
            return packPixel(v, v, v);
        });
    }

    // How many pixels of the square show it, show the texture, or neither.
    std::array<int, 3> squareLooks()
    {
        std::array<int, 3> looks{0, 0, 0};
        for (int y = 100; y < 112; ++y)
            for (int x = 76; x < 88; ++x) {
                const int green = pixelGreen(project.panorama.at(x, y));
                looks[std::abs(green - 240) <= 6 ? 0 : std::abs(green - textured(x, y)) <= 6 ? 1 : 2]++;
            }
        return looks;
    }
};

} // namespace

TEST_F(MultiBandSeamTest, AnObjectInOneShotOnlyShowsOnceAndWhole)
{
    project.blendMode = kBlendCrossFade;
    assemblePanorama(stitcher);
    const std::array<int, 3> faded = squareLooks();
    const PixelBuffer crossFade = project.panorama;
    EXPECT_EQ(faded[2], 144); // the cross-fade shows a ghost of the square

    project.blendMode = kBlendMultiBand;
    assemblePanorama(stitcher);
    const std::array<int, 3> looks = squareLooks();
    EXPECT_EQ(looks[2], 0);
    EXPECT_TRUE(looks[0] == 144 || looks[1] == 144) << looks[0] << " shown, " << looks[1] << " hidden";
    // Beyond the band and its margin the seam is what the cross-fade makes:
    // part 1 alone at its start, part 3 alone at its end.
    for (int y = 1; y <= 240; y += 7)
        for (int x : {40, 44, 118, 120})
            EXPECT_EQ(project.panorama.at(x, y), crossFade.at(x, y)) << x << ", " << y;
}
