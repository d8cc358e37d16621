// A synthetic set rendered in-process goes through what velmora-cli stitch
// does (load, positioning without the dialog, the set-loaded sequence) and is
// compared with the panorama it was rendered from.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "acquisition/fisheye_positioning.h"
#include "common/settings_record.h"
#include "engine/assembly.h"
#include "engine/compile_driver.h"
#include "engine/load_fisheye.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "tests/fresh_state.h"
#include "tests/synth_fixture.h"
#include "tests/test_support.h"

namespace {

constexpr int32_t kN = 384;

// Sums of squared channel differences, as a PSNR in dB.
struct ErrorSum {
    double squares = 0;
    size_t samples = 0;
    void add(uint32_t a, uint32_t b)
    {
        for (int shift : {0, 8, 16}) {
            const double d = double((a >> shift) & 255) - double((b >> shift) & 255);
            squares += d * d;
        }
        samples += 3;
    }
    double psnr() const { return 10 * std::log10(255.0 * 255.0 * samples / squares); }
};

// Neutral colour levels add 1 to every channel.
uint32_t plusOne(uint32_t p)
{
    auto up = [](int v) { return std::min(v + 1, 255); };
    return packPixel(up(pixelRed(p)), up(pixelGreen(p)), up(pixelBlue(p)));
}

// Rows 15 % to 85 % of the height, counted from 1 at the bottom.
constexpr int kFirstRow = kN * 15 / 100;
constexpr int kLastRow = kN * 85 / 100;

class EndToEndTest : public FreshStateTest {
protected:
    static void SetUpTestSuite()
    {
        // Two by two samples per pixel and JPEG quality 100 at 4:4:4, so that
        // the pictures carry little of their own error into the comparison.
        folder = new ScratchFolder;
        truth = new PixelBuffer;
        pictures = renderDefaultCutSet(folder->path().string(), 640, kN, 2, 100, truth);
    }
    static void TearDownTestSuite()
    {
        delete folder;
        delete truth;
        folder = nullptr;
        truth = nullptr;
    }
    // Truth pixel at 0-based column x (taken round the panorama) and row r from 1.
    static uint32_t truthAt(int x, int r)
    {
        const int w = 2 * kN;
        return truth->at((x % w + w) % w + 1, r);
    }

    static ScratchFolder* folder;
    static std::array<std::string, 3> pictures;
    static PixelBuffer* truth;
};
ScratchFolder* EndToEndTest::folder = nullptr;
std::array<std::string, 3> EndToEndTest::pictures;
PixelBuffer* EndToEndTest::truth = nullptr;

} // namespace

TEST_F(EndToEndTest, StitchedSetMatchesItsGroundTruth)
{
    initDefaultSettings(defaultSettings);
    settings = defaultSettings;
    settings.storedHorizontalDistance = 1.0f;
    settings.storedVerticalDistance = 1.0f;
    uiHooks = UiHooks{};
    ASSERT_FALSE(pictures[0].empty());
    fisheyePaths = pictures;
    positioning.positioningDone = 0;
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(loadFisheyeIntoPart(stitcher, fisheyePaths[k - 1], k)) << k;
    ASSERT_EQ(positioning.unreadablePicture, 0);
    ASSERT_EQ(project.partWidth, kN);
    project.seamSize = 0.40f; // seamIndex 1
    runSetLoadedSequence(stitcher);

    // Each part against the truth around its heading: part 1 is picture 1
    // (0 degrees), part 2 picture 3 (240), part 3 picture 2 (120). Column c
    // of a part looks at heading + (c - 0.5 - N / 2) x 180 / N degrees.
    const std::array<int, 3> firstTruthColumn = {-kN / 2, 5 * kN / 6, kN / 6};
    std::array<double, 3> partPsnr{};
    for (int part = 0; part < 3; ++part) {
        ErrorSum error;
        for (int r = kFirstRow; r <= kLastRow; ++r)
            for (int c = 1; c <= kN; ++c)
                error.add(project.partImage[part].at(c, r), truthAt(firstTruthColumn[part] + c - 1, r));
        partPsnr[part] = error.psnr();
    }

    // The panorama where one part shows alone, against the truth where that
    // part has it: part 1 in place; parts 2 and 3 on the same rows, one column
    // left of their headings (N / 6 is whole here, and the parts start at
    // column N / 6 and 5 N / 6, one column before their headings' first).
    ASSERT_EQ(project.part3X, kN / 6);
    ASSERT_EQ(project.part2X, 5 * kN / 6);
    const PixelBuffer panorama = project.panorama;
    auto owner = [&](int X) { // the one part a column shows, 0 in overlaps
        const bool inPart1 = X <= kN - project.part1LeftEnd || X > project.part1RightStart;
        const bool inPart2 = X >= project.part2X && X < project.part2X + kN;
        const bool inPart3 = X >= project.part3X && X < project.part3X + kN;
        if (inPart1 + inPart2 + inPart3 != 1)
            return 0;
        return inPart1 ? 1 : inPart2 ? 2 : 3;
    };
    ErrorSum alone;
    for (int r = kFirstRow; r <= kLastRow; ++r)
        for (int X = 1; X <= 2 * kN; ++X) {
            const int part = owner(X);
            if (part == 1)
                alone.add(panorama.at(X, r), plusOne(truthAt(X - 1, r)));
            else if (part != 0)
                alone.add(panorama.at(X, r), plusOne(truthAt(X, r)));
        }

    // The overlaps against the same cross-fade of the truth: the parts cut
    // from the truth as they lie in the panorama, assembled by the engine.
    for (int part = 0; part < 3; ++part)
        for (int r = 1; r <= kN; ++r)
            for (int c = 1; c <= kN; ++c)
                project.partImage[part].at(c, r) = truthAt(firstTruthColumn[part] + c - 1, r);
    assemblePanorama(stitcher);
    ErrorSum seams;
    for (int r = kFirstRow; r <= kLastRow; ++r)
        for (int X = 1; X <= 2 * kN; ++X)
            if (owner(X) == 0)
                seams.add(panorama.at(X, r), project.panorama.at(X, r));

    std::printf("PSNR of parts 1, 2, 3: %.2f, %.2f, %.2f dB; single-part bands %.2f dB; overlaps %.2f dB\n",
                partPsnr[0], partPsnr[1], partPsnr[2], alone.psnr(), seams.psnr());

    // The pipeline reaches 30.9, 31.2 and 33.2 dB for the parts, 31.0 dB
    // where one part shows and 32.2 dB in the overlaps; one pixel of
    // misplacement costs about 5 dB on this scene.
    for (int part = 0; part < 3; ++part)
        EXPECT_GT(partPsnr[part], 30.5) << part;
    EXPECT_GT(alone.psnr(), 30.5);
    EXPECT_GT(seams.psnr(), 31.5);
    EXPECT_GT(seams.psnr(), alone.psnr() - 1.0); // no seam shows
}

// Two stitchers that load their sets picture by picture in turn end with the
// panoramas each makes alone: the pictures, paths, positioning and settings
// of one set do not leak into the other.
TEST_F(EndToEndTest, StitchersLoadingInTurnKeepTheirOwnSets)
{
    ScratchFolder otherFolder;
    const std::array<std::string, 3> other = renderDefaultCutSet(otherFolder.path().string(), 480, 288, 1, 90, nullptr);
    ASSERT_FALSE(other[0].empty());
    const std::array<std::string, 3>* sets[2] = {&pictures, &other};
    const auto start = [&](Stitcher& s, int which) {
        initDefaultSettings(s.settings);
        s.settings.autoLock = which; // the second set's square is locked on its detected circle
        s.fisheyePaths = *sets[which];
    };
    const auto load = [](Stitcher& s, int k) { return loadFisheyeIntoPart(s, s.fisheyePaths[size_t(k - 1)], k); };
    const auto finish = [](Stitcher& s) {
        s.project.seamSize = 0.40f;
        runSetLoadedSequence(s);
    };

    Stitcher alone[2], inTurn[2];
    for (int which = 0; which < 2; ++which) {
        start(alone[which], which);
        for (int k = 1; k <= 3; ++k)
            ASSERT_TRUE(load(alone[which], k)) << which << " " << k;
        finish(alone[which]);
        start(inTurn[which], which);
    }
    for (int k = 1; k <= 3; ++k)
        for (Stitcher& s : inTurn)
            ASSERT_TRUE(load(s, k)) << k;
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        finish(inTurn[which]);
        EXPECT_EQ(inTurn[which].project.partWidth, which == 0 ? kN : 288);
        EXPECT_EQ(inTurn[which].positioning.frameOffsetX, alone[which].positioning.frameOffsetX);
        EXPECT_EQ(inTurn[which].positioning.frameOffsetY, alone[which].positioning.frameOffsetY);
        EXPECT_EQ(inTurn[which].settings.savedFocus, alone[which].settings.savedFocus);
        EXPECT_TRUE(inTurn[which].project.panorama.pixels == alone[which].project.panorama.pixels);
    }
}
