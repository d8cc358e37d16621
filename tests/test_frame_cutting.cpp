#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/frame_cutting.h"
#include "common/settings_record.h"
#include "engine/panorama_project.h"
#include "engine/position_fisheye.h"
#include "engine/ui_hooks.h"
#include "tests/fisheye_drawing.h"
#include "tests/fresh_state.h"
#include "tests/test_support.h"

namespace {

// Pixel (c, r) of a picture holds c * 1000 + r, so any pixel tells where it came from.
PixelBuffer numberedPicture(int32_t width, int32_t height)
{
    PixelBuffer picture;
    picture.allocate(width, height);
    for (int r = 1; r <= height; ++r)
        for (int c = 1; c <= width; ++c)
            picture.at(c, r) = static_cast<uint32_t>(c * 1000 + r);
    return picture;
}

class PositioningTest : public FreshStateTest {};

} // namespace

TEST(FrameCutting, TurnQuarterLeft)
{
    // 3 x 2: column x, row y (from the bottom) goes to column H - 1 - y, row x.
    const PixelBuffer picture = numberedPicture(3, 2);
    const PixelBuffer turned = turnQuarterLeft(picture);
    ASSERT_EQ(turned.width, 2);
    ASSERT_EQ(turned.height, 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(turned.at(2 - 1 - y + 1, x + 1), picture.at(x + 1, y + 1)) << x << "," << y;
    // The source's top-left corner ends at the result's bottom-left corner.
    EXPECT_EQ(turned.at(1, 1), picture.at(1, 2));

    // Larger than one tile of the turn, with ragged edges.
    const PixelBuffer big = numberedPicture(131, 70);
    const PixelBuffer bigTurned = turnQuarterLeft(big);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 131; ++x)
            ASSERT_EQ(bigTurned.at(70 - 1 - y + 1, x + 1), big.at(x + 1, y + 1)) << x << "," << y;
    EXPECT_EQ(turnQuarterLeft(PixelBuffer{}).width, 0);
}

TEST_F(PositioningTest, CutFisheyeFrame)
{
    struct Case {
        const char* name;
        int32_t orientation, offsetX, offsetY;
        // Expected frame pixel at (1, 1), (N, 1), (1, N), (N, N); 0 is black.
        uint32_t bottomLeft, bottomRight, topLeft, topRight;
    };
    // Shown picture 6 x 4 (landscape, N = 4) or 4 x 6 (portrait, N = 4).
    const Case cases[] = {
        {"landscape, leftmost square", 2, 0, 0, 1001, 4001, 1004, 4004},
        {"landscape, moved right and down", 2, 2, 1, 0, 0, 3003, 6003},
        {"landscape, beyond the right edge", 2, 4, 0, 5001, 0, 5004, 0},
        {"landscape, moved up and left", 2, -1, -1, 0, 3002, 0, 0},
        {"portrait, top square", 1, 0, 0, 1003, 4003, 1006, 4006},
        {"portrait, moved down", 1, 0, 2, 1001, 4001, 1004, 4004},
        {"portrait, far off", 1, 100, -100, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.orientation = c.orientation;
        positioning.shownPicture = c.orientation == 1 ? numberedPicture(4, 6) : numberedPicture(6, 4);
        project.partWidth = 4;
        project.fisheyeFrame.allocate(4, 4);
        positioning.frameOffsetX = c.offsetX;
        positioning.frameOffsetY = c.offsetY;
        cutFisheyeFrame(settings, positioning, project.fisheyeFrame, project.partWidth);
        const PixelBuffer& frame = project.fisheyeFrame;
        EXPECT_EQ(frame.at(1, 1), c.bottomLeft);
        EXPECT_EQ(frame.at(4, 1), c.bottomRight);
        EXPECT_EQ(frame.at(1, 4), c.topLeft);
        EXPECT_EQ(frame.at(4, 4), c.topRight);
    }
    // Offsets far beyond any picture, as a settings file may hold them.
    settings.orientation = 2;
    positioning.frameOffsetX = INT32_MAX;
    positioning.frameOffsetY = INT32_MIN;
    cutFisheyeFrame(settings, positioning, project.fisheyeFrame, project.partWidth);
    for (uint32_t pixel : project.fisheyeFrame.pixels)
        EXPECT_EQ(pixel, 0u);
}

TEST_F(PositioningTest, AutoLockCentresTheSquareOnTheCircle)
{
    // Centre (1024, 768) of a 2048 x 1536 picture: 3.2 picture pixels per
    // screen pixel, the square 80 screen pixels right of the picture's edge.
    settings.orientation = 2;
    positioning.shownPicture.allocate(2048, 1536);
    positioning.circleCentreX = 1024;
    positioning.circleCentreY = 768;
    EXPECT_FLOAT_EQ(positioningDisplayScale(settings, positioning), 3.2f);
    lockFrameOnCircle(settings, positioning);
    EXPECT_EQ(positioning.frameOffsetX, 256);
    EXPECT_EQ(positioning.frameOffsetY, 0);

    // Portrait: the scale comes from the shown width (1536 / 480).
    settings.orientation = 1;
    positioning.shownPicture.allocate(1536, 2048);
    positioning.circleCentreX = 835;
    positioning.circleCentreY = 1000;
    lockFrameOnCircle(settings, positioning);
    // dx = round(835 / 3.2 - 240) = 21. The scale is the single-precision
    // 3.2, a little above 3.2, so 1048 / 3.2 - 240 = 87.49999... and dy = 87.
    EXPECT_EQ(positioning.frameOffsetX, 67);  // round(3.2 x 21)
    EXPECT_EQ(positioning.frameOffsetY, 278); // round(3.2 x 87)

    // Nothing shown: the offsets stay.
    positioning.shownPicture.release();
    lockFrameOnCircle(settings, positioning);
    EXPECT_EQ(positioning.frameOffsetX, 67);
}

TEST_F(PositioningTest, HeadlessPositioningTakesTheDialogsDefaults)
{
    ScratchFolder folder;
    const DrawnCircle circle{800, 600, 410, 290, 560};
    for (int k = 0; k < 3; ++k)
        writeJpeg(folder.file("fish000" + std::to_string(k + 1) + ".jpg"), drawFisheye(circle, k + 1));
    fisheyePaths = {folder.file("fish0001.jpg"), folder.file("fish0002.jpg"), folder.file("fish0003.jpg")};

    for (const int32_t orientation : {2, 1})
        for (const int32_t autoLock : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "orientation " << orientation << ", autoLock " << autoLock);
            stitcher = Stitcher{};
            fisheyePaths = {folder.file("fish0001.jpg"), folder.file("fish0002.jpg"), folder.file("fish0003.jpg")};
            settings.orientation = orientation;
            settings.autoLock = autoLock;
            settings.savedOffsetX = 120;
            settings.savedOffsetY = -7;
            settings.savedFocus = 0.931f;

            ASSERT_TRUE(positionFisheye(stitcher, " " + fisheyePaths[0] + " ", 1));
            EXPECT_EQ(positioning.positioningDone, 1);
            EXPECT_EQ(project.partWidth, 600);
            const int32_t shownWidth = orientation == 1 ? 600 : 800;
            const int32_t shownHeight = orientation == 1 ? 800 : 600;
            EXPECT_EQ(positioning.displayHeader.width, shownWidth);
            EXPECT_EQ(positioning.displayHeader.height, shownHeight);
            if (autoLock == 0) {
                EXPECT_EQ(positioning.frameOffsetX, 120);
                EXPECT_EQ(positioning.frameOffsetY, -7);
                EXPECT_EQ(positioning.workingFocus, 0.931f);
                EXPECT_EQ(settings.savedFocus, 0.931f);
            } else {
                // The square's centre sits on the detected circle, to within a
                // screen pixel of the dialog (1.25 picture pixels here).
                EXPECT_NEAR(positioning.frameOffsetX + 300, positioning.circleCentreX, 2);
                EXPECT_NEAR(shownHeight - positioning.frameOffsetY - 300, positioning.circleCentreY, 2);
                EXPECT_EQ(positioning.workingFocus, positioning.detectedFocus);
                EXPECT_EQ(settings.savedFocus, positioning.detectedFocus);
            }
            // The detected circle is in the shown orientation; the slot keeps the decoded picture.
            const double shownX = orientation == 1 ? circle.height - circle.centreY : circle.centreX;
            const double shownY = orientation == 1 ? circle.centreX : circle.centreY;
            EXPECT_NEAR(positioning.circleCentreX, shownX, 4);
            EXPECT_NEAR(positioning.circleCentreY, shownY, 4);
            EXPECT_EQ(currentPicture.width, 800);
            EXPECT_EQ(currentPicture.height, 600);
            EXPECT_EQ(positioning.shownPicture.pixels.size(), 0u);
        }
}

TEST_F(PositioningTest, PicturesOfOtherSizesAndUndecodablePictures)
{
    ScratchFolder folder;
    const PixelBuffer first = drawFisheye({400, 300, 200, 150, 260}, 1);
    const PixelBuffer second = drawFisheye({320, 200, 160, 100, 180}, 2);
    writeJpeg(folder.file("odd0001.jpg"), first);
    writeJpeg(folder.file("odd0002.jpg"), second);
    writeBytes(folder.file("odd0003.jpg"), {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'});
    fisheyePaths = {folder.file("odd0001.jpg"), folder.file("odd0002.jpg"), folder.file("odd0003.jpg")};
    settings.savedOffsetX = 50;
    settings.savedOffsetY = 20;

    // Each picture is cut from the picture in the slot:
    // frame (i, j) = source (50 + i, j - 20), black outside the source.
    auto expectCutOf = [this](const PixelBuffer& source) {
        const PixelBuffer& frame = project.fisheyeFrame;
        ASSERT_EQ(frame.width, 300);
        ASSERT_EQ(frame.height, 300);
        for (int j = 1; j <= 300; ++j)
            for (int i = 1; i <= 300; ++i) {
                const int sx = 50 + i, sy = j - 20;
                const bool inside = sx >= 1 && sx <= source.width && sy >= 1 && sy <= source.height;
                ASSERT_EQ(frame.at(i, j), inside ? source.at(sx, sy) : 0u) << i << "," << j;
            }
    };
    // The size is told once per set, from its first picture.
    std::vector<std::pair<int32_t, int32_t>> sizesTold;
    uiHooks.pictureSizeKnown = [&sizesTold](int32_t width, int32_t height) { sizesTold.push_back({width, height}); };
    ASSERT_TRUE(positionFisheye(stitcher, fisheyePaths[0], 1));
    loadPictureFile(currentPicture, fisheyePaths[0]);
    const PixelBuffer decodedFirst = currentPicture;
    loadPictureFile(currentPicture, fisheyePaths[1]);
    const PixelBuffer decodedSecond = currentPicture;
    expectCutOf(decodedFirst);

    ASSERT_TRUE(positionFisheye(stitcher, fisheyePaths[1], 2));
    expectCutOf(decodedSecond);
    EXPECT_EQ(sizesTold, (std::vector<std::pair<int32_t, int32_t>>{{400, 300}}));
    // Picture 3 does not decode: the set is refused with the reason, and
    // nothing is cut from the picture the slot still holds.
    SetRefusal refusal;
    uiHooks.setRefused = [&refusal](const SetRefusal& refused) { refusal = refused; };
    project.fisheyeFrame.clear();
    EXPECT_FALSE(positionFisheye(stitcher, fisheyePaths[2], 3));
    uiHooks.setRefused = nullptr;
    EXPECT_EQ(refusal.picture, fisheyePaths[2]);
    EXPECT_EQ(refusal.cause, SetRefusalCause::unreadable);
    EXPECT_EQ(refusal.reason, "not a JPEG picture");
    EXPECT_EQ(project.fisheyeFrame.pixels, PixelStore(300 * 300, 0u));
}

// A member gone since it was chosen (deleted between the set dialog's
// preview and Open) refuses the set with the reason and cuts nothing.
TEST_F(PositioningTest, MissingPictureIsRefusedWithTheReason)
{
    project.partWidth = 2;
    project.fisheyeFrame.allocate(2, 2);
    project.fisheyeFrame.pixels = {1, 2, 3, 4};
    SetRefusal refusal;
    uiHooks.setRefused = [&refusal](const SetRefusal& refused) { refusal = refused; };
    for (const int done : {0, 1}) {
        positioning.positioningDone = done;
        refusal = SetRefusal{};
        EXPECT_FALSE(positionFisheye(stitcher, " /nonexistent/fish0001.jpg ", 1 + 2 * done));
        EXPECT_EQ(refusal.picture, "/nonexistent/fish0001.jpg");
        EXPECT_EQ(refusal.cause, SetRefusalCause::unreadable);
        EXPECT_EQ(refusal.reason, "No such file or directory");
        EXPECT_EQ(project.fisheyeFrame.pixels, (PixelStore{1, 2, 3, 4}));
    }
    uiHooks.setRefused = nullptr;
}

TEST_F(PositioningTest, DialogHookShowsThePictureAndCanCancel)
{
    ScratchFolder folder;
    writeJpeg(folder.file("hook0001.jpg"), drawFisheye({400, 300, 200, 150, 260}, 1));
    fisheyePaths = {folder.file("hook0001.jpg"), folder.file("hook0001.jpg"), folder.file("hook0001.jpg")};
    settings.orientation = 1;
    int calls = 0;
    uiHooks.runPositioningDialog = [&] {
        ++calls;
        EXPECT_EQ(positioning.shownPicture.width, 300);
        EXPECT_EQ(positioning.shownPicture.height, 400);
        positioning.frameOffsetX = 3;
        positioning.frameOffsetY = 4;
        return -1;
    };
    EXPECT_FALSE(positionFisheye(stitcher, fisheyePaths[0], 1));
    EXPECT_EQ(positioning.positioningDone, 1);
    EXPECT_EQ(positioning.frameOffsetX, 3);
    // Later pictures of the set skip the dialog.
    EXPECT_TRUE(positionFisheye(stitcher, fisheyePaths[0], 2));
    EXPECT_EQ(calls, 1);
}
