/*
 * Checks what preparePanorama derives from a picture's size and the stored offsets, and which
 * project state it puts back to starting values when called again. Each test sets any settings it
 * needs, calls preparePanorama with a width and a height, and then reads the fixture's project.
 * The last test paints single pixels to see when clearAllBuffers wipes them.
 */
#include <gtest/gtest.h>

#include "common/settings_record.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "tests/fresh_state.h"

namespace {

class PanoramaProjectTest : public FreshStateTest {};

} // namespace

TEST_F(PanoramaProjectTest, GeometryFollowsThePictureHeight)
{
    struct Case { int n, leftEnd, rightStart, part3X, part2X; };
    // N is the picture height. For the odd 1201 the halves go different ways: the left end 600.5
    // becomes 600, the right start 1801.5 becomes 1802, so the two still add up to 2N.
    for (const Case c : {Case{1200, 600, 1800, 200, 1000}, Case{1201, 600, 1802, 200, 1001},
                         Case{1536, 768, 2304, 256, 1280}}) {
        preparePanorama(stitcher, c.n * 4 / 3, c.n);
        EXPECT_EQ(project.partWidth, c.n);
        EXPECT_EQ(project.panoramaWidth, 2 * c.n);
        EXPECT_EQ(project.panoramaHeight, c.n);
        EXPECT_EQ(project.part1LeftEnd, c.leftEnd) << c.n;
        EXPECT_EQ(project.part1RightStart, c.rightStart) << c.n;
        EXPECT_EQ(project.part3X, c.part3X) << c.n;
        EXPECT_EQ(project.part2X, c.part2X) << c.n;
        EXPECT_EQ(project.part2Y, 0);
        EXPECT_EQ(project.part3Y, 0);
        EXPECT_EQ(project.panoramaHeader.width, 2 * c.n);
        EXPECT_EQ(project.panoramaHeader.height, c.n);
        EXPECT_EQ(project.panoramaHeader.bitCount, 32);
    }
}

TEST_F(PanoramaProjectTest, StoredOffsetsMoveParts2And3)
{
    // With N = 1200 the unshifted places are 200 and 1000, so the signed offsets give 200 - 7 =
    // 193 and 1000 + 12 = 1012.
    settings.part3Offset = -7;
    settings.part2Offset = 12;
    preparePanorama(stitcher, 1600, 1200);
    EXPECT_EQ(project.part3X, 193);
    EXPECT_EQ(project.part2X, 1012);

    // N / 6 is a real division, rounded halves to even: 1203 / 6 = 200.5.
    settings.part3Offset = 0;
    settings.part2Offset = 0;
    preparePanorama(stitcher, 1600, 1203);
    EXPECT_EQ(project.part3X, 200);
    EXPECT_EQ(project.part2X, 1002); // 1002.5
}

TEST_F(PanoramaProjectTest, BuffersAndStartingValues)
{
    // N is 300 and the width 400. The panorama and mask buffers hold 600 x 400 pixels, more than
    // the 600 x 300 that the panorama's own size needs.
    preparePanorama(stitcher, 400, 300);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(project.partSource[p].pixels.size(), 300u * 400u);
        EXPECT_EQ(project.partImage[p].pixels.size(), 300u * 400u);
    }
    EXPECT_EQ(project.panorama.pixels.size(), 600u * 400u);
    EXPECT_EQ(project.impositionMask.pixels.size(), 600u * 400u);
    EXPECT_EQ(project.fisheyeFrame.pixels.size(), 300u * 300u);
    EXPECT_EQ(project.angleSpan, 1.0);
    EXPECT_FLOAT_EQ(project.pixelsPerRadian, 600.0f);
    EXPECT_FLOAT_EQ(project.fisheyeScaleX, 600.0f);
    EXPECT_EQ(project.workArea, kWorkAreaPart1);
    EXPECT_EQ(project.stageCode, kStageNone);
}

TEST_F(PanoramaProjectTest, NewSetOfAnotherSizeForgetsEverything)
{
    preparePanorama(stitcher, 1600, 1200);
    // Every value set here differs from its starting value, so a field the second call failed to
    // reset would show.
    project.partRotation = {1.0f, 2.0f, 3.0f};
    project.horizontalDistance = 1.1f;
    project.verticalDistance = 0.9f;
    project.colourLevels = {10, 20, 30};
    project.partBrightness = {1, 2, 3};
    project.multiMode = 1;
    project.impositionMask.at(5, 5) = 0x10080;
    project.panorama.at(7, 7) = 0xFFFFFF;

    preparePanorama(stitcher, 800, 600);
    EXPECT_EQ(project.partWidth, 600);
    EXPECT_EQ(project.panorama.width, 1200);
    EXPECT_EQ(project.panorama.height, 600);
    EXPECT_EQ(project.partRotation, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(project.horizontalDistance, 1.0f);
    EXPECT_EQ(project.verticalDistance, 1.0f);
    EXPECT_EQ(project.colourLevels, (std::array<int32_t, 3>{127, 127, 127}));
    EXPECT_EQ(project.partBrightness, (std::array<int32_t, 3>{127, 127, 127}));
    EXPECT_EQ(project.multiMode, 0);
    EXPECT_EQ(project.impositionMask.at(5, 5), 0u);
    EXPECT_EQ(project.panorama.at(7, 7), 0u);
}

TEST_F(PanoramaProjectTest, ClearAllBuffersOnlyOnceTheViewsExist)
{
    preparePanorama(stitcher, 80, 60);
    int cleared = 0;
    // The hook counts its calls, which shows whether the views were cleared along with the
    // buffers.
    uiHooks.clearViews = [&] { ++cleared; };
    auto paint = [this] {
        project.partSource[1].at(3, 3) = 7;
        project.partImage[2].at(4, 4) = 8;
        project.panorama.at(5, 5) = 9;
        project.impositionMask.at(6, 6) = 10;
    };
    paint();
    clearAllBuffers(stitcher);
    EXPECT_EQ(project.panorama.at(5, 5), 9u) << "no views yet: nothing is cleared";
    EXPECT_EQ(cleared, 0);

    uiHooks.viewsCreated = true;
    clearAllBuffers(stitcher);
    // The hook refers to the local counter, so it is removed before the test ends; a later call
    // through it would touch a dead variable.
    uiHooks.viewsCreated = false;
    uiHooks = UiHooks{};
    EXPECT_EQ(project.partSource[1].at(3, 3), 0u);
    EXPECT_EQ(project.partImage[2].at(4, 4), 0u);
    EXPECT_EQ(project.panorama.at(5, 5), 0u);
    EXPECT_EQ(project.impositionMask.at(6, 6), 0u);
    EXPECT_EQ(cleared, 1);
}
