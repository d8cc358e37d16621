// The [360] viewer without windows: its tables, the fixed-point angle, frames
// against values worked out by hand, the vector loop against the plain one,
// and the motion and zoom rules.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/panorama_project.h"
#include "output/bmp_writer.h"
#include "tests/test_support.h"
#include "views/viewer_pixels.h"
#include "views/viewer_render.h"

namespace {

// At 800 pixels and 256 angle units per pixel a full turn is 204800 units and a quarter turn
// 51200.
constexpr int kWidth = 800, kHeight = 400;
// Fills a frame before drawing, so a pixel that still holds it was skipped by the renderer.
constexpr uint32_t kMarker = 0xABCDEF;

PixelBuffer blankPanorama(int32_t spare = kSpareRows)
{
    PixelBuffer panorama;
    panorama.allocate(kWidth, kHeight, spare);
    return panorama;
}

// A viewer image with the tables it needs. The tables are built for kWidth, so a panorama of
// another width needs its own. Drawing does not refill the pixels, so skipped ones keep what the
// previous draw left.
struct Frame {
    ViewerTables tables;
    ViewerImage image;
    Frame(int32_t w = 400, int32_t h = 300)
    {
        buildViewerTables(tables, kWidth);
        setViewerImageSize(image, w, h);
        image.pixels.assign(static_cast<size_t>(image.pixelCount), kMarker);
    }
    void draw(const PixelBuffer& panorama, float yaw, float pitch, float fov = 65.0f)
    {
        drawViewerPixels(buildViewerRotation(yaw, pitch, fov, image.width), image, tables, panorama);
    }
    uint32_t centre() const
    {
        // The image coordinates run from xmin and ymin, so this is the pixel at 0, 0. For 400 x
        // 300 it is row 150, column 199, index 60199.
        return image.pixels[static_cast<size_t>(-image.ymin) * image.width - image.xmin];
    }
};

// The vector loops the tests compare with the plain one; where the processor
// lacks 512-bit vectors the second falls back to the first.
struct VectorLoop {
    const char* name;
    bool widest;
};
constexpr VectorLoop kVectorLoops[] = {{"256-bit", false}, {"512-bit", true}};

// Draws with the plain loop when loop is null.
void drawWith(const VectorLoop* loop, const ViewerRotation& rotation, ViewerImage& image, const ViewerTables& tables,
              const PixelBuffer& panorama)
{
    // The switches are globals. Both are set to true after the draw, so tests that draw through
    // Frame get the vector loops again whichever loop was chosen here.
    viewerWideVectors = loop != nullptr;
    viewerWidestVectors = loop != nullptr && loop->widest;
    drawViewerPixels(rotation, image, tables, panorama);
    viewerWideVectors = viewerWidestVectors = true;
}

} // namespace

TEST(ViewerTables, EndsAndQuarterTurn)
{
    ViewerTables tables;
    buildViewerTables(tables, kWidth);
    EXPECT_EQ(tables.radiusTable[0], 4096);
    // 4096 times the square root of 2 is 5792.6, rounded up.
    EXPECT_EQ(tables.radiusTable[kViewerTableSteps], 5793);
    EXPECT_EQ(tables.atanTable[0], 0);
    // Half way the tangent is 1: an eighth of the panorama width, in 1/256 pixel.
    EXPECT_EQ(tables.atanTable[2048], 32 * kWidth);
    EXPECT_EQ(tables.atanTable[kViewerTableSteps], 64 * kWidth);
    EXPECT_EQ(tables.quarterTurn, 64 * kWidth);
    EXPECT_EQ(tables.halfTurn, 128 * kWidth);
}

TEST(ViewerTables, FixedAtan2CoversEveryQuadrant)
{
    ViewerTables tables;
    buildViewerTables(tables, kWidth);
    // For this width q is 51200, h is 102400 and eighth is 25600, so the case -5, 5 expects 76800.
    // A negative a with b = 0 gives plus half a turn, and 0, 0 gives minus a quarter turn rather
    // than zero.
    const int32_t q = tables.quarterTurn, h = tables.halfTurn, eighth = tables.atanTable[2048];
    const struct {
        int32_t a, b, angle;
    } cases[] = {
        {5, 0, 0},       {5, 5, eighth},   {5, -5, -eighth}, {0, 7, q},          {0, -7, -q},
        {0, 0, -q},      {-5, 0, h},       {-5, 5, h - eighth}, {-5, -5, eighth - h},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixedAtan2(tables, c.a, c.b), c.angle) << c.a << ", " << c.b;
}

TEST(ViewerFrame, CentreRayAtYawZeroSamplesThePanoramaCentre)
{
    PixelBuffer panorama = blankPanorama();
    // The centre ray has the fractions 0 and 0: weight 255 twice, so 200 gives 198.
    panorama.pixels[static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2] = packPixel(200, 100, 50);
    Frame frame;
    frame.draw(panorama, 0.0f, 0.0f);
    // The two weights multiply to 65025/65536, so 100 becomes 99.2 and 50 becomes 49.6, with the
    // fractions dropped. Dropping them after each weight instead would turn 50 into 48.
    EXPECT_EQ(frame.centre(), packPixel(198, 99, 49));
}

TEST(ViewerFrame, StartYawLooksAtTheFirstQuarterAndWhiteComesOutAs253)
{
    PixelBuffer panorama = blankPanorama();
    // Yaw 0 looks at column 400, and 90 degrees to the left is 200 columns, which is kWidth / 4.
    // The stripe is two columns wide because a sample can also blend in the next column. White
    // gives 255 * 65025 / 65536, or 253.
    for (int row = 0; row < kHeight; ++row)
        for (int col = kWidth / 4; col <= kWidth / 4 + 1; ++col)
            panorama.pixels[static_cast<size_t>(row) * kWidth + col] = 0xFFFFFF;
    Frame frame;
    frame.draw(panorama, -90.0f, 0.0f);
    EXPECT_EQ(frame.centre(), packPixel(253, 253, 253));
    // A few pixels to the side the rays leave the stripe.
    EXPECT_EQ(frame.image.pixels[static_cast<size_t>(-frame.image.ymin) * frame.image.width + 10], 0u);
}

TEST(ViewerFrame, StraightUpLeavesTheZenithPixelAndStaysInsideTheBuffer)
{
    // Exactly the spare rows the renderer needs: any read past them leaves the allocation.
    PixelBuffer panorama = blankPanorama(kViewerSpareRows);
    // Only the picture rows are filled; the spare rows above them stay zero, which the blend near
    // the zenith relies on.
    for (uint32_t i = 0; i < static_cast<uint32_t>(kWidth) * kHeight; ++i)
        panorama.pixels[i] = 0x808080;
    Frame frame(640, 480);
    frame.draw(panorama, -90.0f, -90.0f);
    EXPECT_EQ(frame.centre(), kMarker) << "the zenith ray lands on row PH and keeps the pixel";
    // Rays just below the zenith blend the last row with the zero spare row above it.
    const uint32_t beside = frame.image.pixels[static_cast<size_t>(-frame.image.ymin + 20) * 640 - frame.image.xmin];
    EXPECT_NE(beside, kMarker);
    EXPECT_LE(pixelRed(beside), 0x80);
    // These draws have no expectations of their own. They sweep the top of the panorama at wide
    // and narrow fields, and a stray read shows as a crash or in a memory checker.
    for (float yaw : {-180.0f, -90.0f, 0.0f, 45.0f, 179.9f}) {
        frame.draw(panorama, yaw, -90.0f, 100.0f);
        frame.draw(panorama, yaw, -89.5f, 25.0f);
    }
}

TEST(ViewerFrame, StraightDownSamplesTheBottomRows)
{
    PixelBuffer panorama = blankPanorama(kViewerSpareRows);
    // Row 0 is the bottom of the panorama, so this whitens the two lowest rows, the pair that a
    // downward ray blends. Positive pitch looks down.
    for (uint32_t i = 0; i < 2u * kWidth; ++i)
        panorama.pixels[i] = 0xFFFFFF;
    Frame frame;
    frame.draw(panorama, -90.0f, 90.0f);
    EXPECT_EQ(frame.centre(), packPixel(253, 253, 253));
}

TEST(ViewerFrame, RaysOutsideThePanoramaKeepThePreviousFrame)
{
    // With no row above the picture to blend with, the renderer must leave the frame alone instead
    // of reading past the pixels.
    PixelBuffer panorama = blankPanorama(0);
    Frame frame;
    frame.draw(panorama, 0.0f, 0.0f);
    for (uint32_t pixel : frame.image.pixels)
        ASSERT_EQ(pixel, kMarker) << "a panorama without spare rows draws nothing";
}

TEST(ViewerFrame, VectorLoopGivesThePlainLoopsPixels)
{
    // Noise in all four bytes: byte 3 must not leak into the colours.
    PixelBuffer panorama = blankPanorama();
    // The fixed start value makes the noise the same on every run, so a failing pose can be
    // repeated.
    uint32_t state = 99;
    for (uint32_t& p : panorama.pixels) {
        state = state * 1664525u + 1013904223u;
        p = state ^ state >> 15;
    }
    // Sizes with and without a tail of plain columns and partial tiles; the
    // poses cover every quadrant, the seam at the back, zenith and nadir.
    const struct {
        float yaw, pitch, fov;
        int32_t w, h;
    } poses[] = {
        {-90, 0, 65, 400, 300},  {0, 0, 65, 300, 224},     {179.9f, 10, 100, 640, 480}, {-180, -90, 65, 320, 240},
        {33, 90, 25, 360, 270},  {-45, -60, 80, 480, 360}, {120, 45, 101, 303, 17},     {90, 0, 65, 640, 480},
        {-135, 89.5f, 65, 640, 480}, {10, -45, 40, 8, 9},  {60, 30, 65, 7, 5},          {-179.9f, -30, 65, 72, 1},
    };
    for (const auto& pose : poses) {
        // One rotation serves all the loops, so a difference can only come from the loop itself.
        const ViewerRotation rotation = buildViewerRotation(pose.yaw, pose.pitch, pose.fov, pose.w);
        Frame plain(pose.w, pose.h);
        drawWith(nullptr, rotation, plain.image, plain.tables, panorama);
        for (const VectorLoop& loop : kVectorLoops) {
            // A new frame starts full of the marker, so a pixel that one loop skips and the other
            // draws counts as a difference too.
            Frame wide(pose.w, pose.h);
            drawWith(&loop, rotation, wide.image, wide.tables, panorama);
            EXPECT_EQ(plain.image.pixels, wide.image.pixels)
                << loop.name << ": " << pose.yaw << " " << pose.pitch << " " << pose.fov;
        }
    }
}

TEST(ViewerFrame, RaysOnAnAxisGiveExactlyAQuarterTurnAtEveryPanoramaWidth)
{
    // For these widths the table's last entry rounds to 64 PW + 1 (heights
    // 1620, 1792 and 3648 among them); a ray with no component along the
    // first axis must still give the quarter turn itself, in both loops.
    for (int32_t width : {14, 3240, 3584, 7296}) {
        SCOPED_TRACE(width);
        PixelBuffer panorama;
        panorama.allocate(width, width / 2, kViewerSpareRows);
        uint32_t state = 7;
        for (uint32_t& p : panorama.pixels) {
            state = state * 1664525u + 1013904223u;
            p = state >> 8;
        }
        ViewerTables tables;
        // Frame cannot be used here, because its tables are always built for kWidth.
        buildViewerTables(tables, width);
        EXPECT_EQ(fixedAtan2(tables, 0, 1000), tables.quarterTurn);
        EXPECT_EQ(fixedAtan2(tables, 0, -1000), -tables.quarterTurn);
        for (const float pitch : {-90.0f, 0.0f, 90.0f}) {
            const ViewerRotation rotation = buildViewerRotation(180.0f, pitch, 65.0f, 640);
            // The null entry selects the plain loop, whose frame is the reference for the other
            // two.
            const VectorLoop* loops[] = {nullptr, &kVectorLoops[0], &kVectorLoops[1]};
            std::vector<uint32_t> frames[3];
            for (int i = 0; i < 3; ++i) {
                ViewerImage image;
                setViewerImageSize(image, 640, 480);
                image.pixels.assign(static_cast<size_t>(image.pixelCount), kMarker);
                drawWith(loops[i], rotation, image, tables, panorama);
                frames[i] = image.pixels;
            }
            EXPECT_EQ(frames[0], frames[1]) << "256-bit " << pitch;
            EXPECT_EQ(frames[0], frames[2]) << "512-bit " << pitch;
        }
    }
}

TEST(ViewerFrame, VectorQuotientIsExactNextToEveryStep)
{
    if (!viewerHasWideVectors())
        GTEST_SKIP() << "no 256-bit vectors here";
    // The quotient can only go wrong just below a step of floor(4096 u / d):
    // for each d take the u at every step and either side of it.
    std::vector<int32_t> divisors;
    for (int32_t d = 1; d <= 300; ++d)
        divisors.push_back(d);
    // Larger divisors, several of them right beside a power of two, up to the last value below
    // 2^24.
    for (int32_t d : {4095, 4096, 4097, 65535, 1 << 20, (1 << 20) + 1, 3000017, (1 << 22) - 1, (1 << 24) - 1})
        divisors.push_back(d);
    std::vector<int32_t> u, d;
    for (int32_t divisor : divisors)
        for (int64_t k = 0; k <= kViewerTableSteps; ++k)
            for (int64_t offset = -1; offset <= 1; ++offset) {
                // The division rounds down, so the step may lie one above it. For a divisor of 300
                // and k = 14 it gives 1, and the offsets try 0, 1 and 2; the quotient is 13 at 1
                // and 27 at 2, so the step is caught between them.
                const int64_t value = k * divisor / kViewerTableSteps + offset;
                // Values of u outside 0 to d are left out, which keeps the quotient between 0 and
                // 4096.
                if (value < 0 || value > divisor)
                    continue;
                u.push_back(static_cast<int32_t>(value));
                d.push_back(divisor);
            }
    // Pads the arrays to whole groups of sixteen, the number of 32-bit values in a 512-bit vector.
    // The padding 0 / 1 has the quotient 0 and is checked like the rest.
    while (u.size() % 16 != 0) {
        u.push_back(0);
        d.push_back(1);
    }
    std::vector<decltype(&viewerScaledQuotients)> loops = {viewerScaledQuotients};
    if (viewerHasWidestVectors())
        loops.push_back(viewerScaledQuotientsWidest);
    for (const auto quotientsOf : loops) {
        std::vector<int32_t> quotients(u.size());
        quotientsOf(u.data(), d.data(), quotients.data(), static_cast<int32_t>(u.size()));
        int failures = 0;
        // Stops after ten failures for each loop, since a wrong quotient would probably repeat
        // thousands of times.
        for (size_t i = 0; i < u.size() && failures < 10; ++i) {
            // Widened to 64 bits before the shift, because a value near 2^24 times 4096 needs
            // about 36 bits.
            const int64_t exact = (static_cast<int64_t>(u[i]) << 12) / d[i];
            if (quotients[i] != exact) {
                ++failures;
                ADD_FAILURE() << u[i] << " / " << d[i] << ": " << quotients[i] << " instead of " << exact;
            }
        }
    }
}

TEST(ViewerMotion, DragTurnsByOneTwentiethDegreePerPixelAndFrame)
{
    ViewerState state;
    viewerButtonDown(state, {100, 100});
    advanceViewerMotion(state);
    EXPECT_FLOAT_EQ(state.yawDegrees, -90.0f) << "the cursor on the press point does not turn";
    // 20 pixels from the press point make one degree per advance, from the starting yaw of -90 to
    // -89.
    viewerMouseMove(state, {120, 100}, true);
    EXPECT_EQ(state.autoCommand, kAutoDrag);
    advanceViewerMotion(state);
    EXPECT_FLOAT_EQ(state.yawDegrees, -89.0f);
    viewerButtonUp(state);
    advanceViewerMotion(state);
    EXPECT_FLOAT_EQ(state.yawDegrees, -89.0f);
    EXPECT_EQ(state.dragState, kDragReleased);
}

TEST(ViewerMotion, YawWrapsAndPitchStops)
{
    ViewerState state;
    state.yawDegrees = 179.5f;
    state.pitchDegrees = 89.5f;
    viewerButtonDown(state, {0, 0});
    // Each advance adds one degree to both angles: 180.5 wraps to -179.5, while 90.5 is held at
    // 90.
    viewerMouseMove(state, {20, 20}, true);
    advanceViewerMotion(state);
    EXPECT_FLOAT_EQ(state.yawDegrees, -179.5f);
    EXPECT_FLOAT_EQ(state.pitchDegrees, 90.0f);
    // The offset from the press point now gives -1 degree of yaw and -2 of pitch per advance. Over
    // 200 advances the pitch would fall by 400 degrees without its stop, and the yaw crosses the
    // seam on the first one.
    viewerMouseMove(state, {-20, -40}, true);
    for (int i = 0; i < 200; ++i)
        advanceViewerMotion(state);
    EXPECT_FLOAT_EQ(state.pitchDegrees, -90.0f);
    EXPECT_GE(state.yawDegrees, -180.0f);
    EXPECT_LE(state.yawDegrees, 180.0f);
}

TEST(ViewerMotion, ZoomStopsAtItsLimitsAndShowsTheField)
{
    ViewerState state;
    viewerKeyDown(state, kKeyShift);
    EXPECT_TRUE(advanceViewerMotion(state));
    EXPECT_EQ(viewerZoomText(state.fovDegrees), "0.91");
    // The loop ends only because the motion clears its own flag once the field reaches the limit;
    // the key is never released here.
    while (state.zoomingIn)
        advanceViewerMotion(state);
    EXPECT_LE(state.fovDegrees, 25.0f);
    // The step that crosses the limit is kept, not pulled back to it, so the field ends between 25
    // / 1.02 = 24.51 and 25. Zooming out likewise ends between 100 and 102. The 1e-4 allows for
    // float rounding.
    EXPECT_GT(state.fovDegrees, 25.0f / 1.02f - 1e-4f);
    viewerKeyDown(state, kKeyCtrl);
    while (state.zoomingOut)
        advanceViewerMotion(state);
    EXPECT_GE(state.fovDegrees, 100.0f);
    EXPECT_LT(state.fovDegrees, 102.0f + 1e-4f);
}

TEST(ViewerMotion, WheelZoomsByNotchesWithinTheLimits)
{
    ViewerState state;
    EXPECT_TRUE(viewerWheelZoom(state, 1));
    // One notch is five zoom steps of 1.02, which takes the field from 65 to about 58.87 degrees.
    EXPECT_NEAR(state.fovDegrees, 65 / std::pow(1.02, 5), 1e-3);
    EXPECT_TRUE(viewerWheelZoom(state, -1));
    EXPECT_NEAR(state.fovDegrees, 65, 1e-3);
    EXPECT_FALSE(viewerWheelZoom(state, 0));
    // Many notches stop at the limits, as the zoom motion does.
    viewerWheelZoom(state, 100);
    EXPECT_LE(state.fovDegrees, 25.0f);
    EXPECT_GT(state.fovDegrees, 25.0f / 1.02f);
    // False means the field did not change, here because it is already at its limit.
    EXPECT_FALSE(viewerWheelZoom(state, 1));
    viewerWheelZoom(state, -100);
    EXPECT_GE(state.fovDegrees, 100.0f);
    EXPECT_FALSE(viewerWheelZoom(state, -1));
    // The wheel changes the field at once and leaves no motion running.
    EXPECT_EQ(state.isMoving, 0);
}

TEST(ViewerMotion, ButtonMotionStopsAfter165TicksButKeepsItsFlag)
{
    ViewerState state;
    repeatViewerCommand(state, kKeyRight);
    int ticks = 0;
    // The tick is asked first, so the call that ends the command is not followed by an advance or
    // counted. The bound of 1000 keeps the loop finite if the command never ends.
    while (viewerTimerTick(state) && ticks < 1000) {
        advanceViewerMotion(state);
        ++ticks;
    }
    EXPECT_EQ(ticks, 165) << "the 166th tick ends the command";
    EXPECT_EQ(state.autoCommand, kAutoNone);
    EXPECT_EQ(state.isMoving, 1) << "only the repeated command ends";
    const float yaw = state.yawDegrees;
    advanceViewerMotion(state);
    // The flag that is still set moves the view another 0.75 degrees. The expectation wraps in the
    // same way as the yaw does past 180.
    EXPECT_FLOAT_EQ(state.yawDegrees, yaw + 0.75f > 180 ? yaw + 0.75f - 360 : yaw + 0.75f);
    stopEveryViewerMotion(state);
    EXPECT_EQ(state.isMoving, 0);
}

TEST(ViewerMotion, ArrowKeysMoveWhileHeld)
{
    const struct {
        int key;
        float yaw, pitch;
    } cases[] = {{kKeyLeft, -90.75f, 0}, {kKeyRight, -89.25f, 0}, {kKeyUp, -90, -0.75f}, {kKeyDown, -90, 0.75f}};
    for (const auto& c : cases) {
        ViewerState state;
        EXPECT_TRUE(viewerKeyDown(state, c.key));
        advanceViewerMotion(state);
        EXPECT_FLOAT_EQ(state.yawDegrees, c.yaw) << c.key;
        EXPECT_FLOAT_EQ(state.pitchDegrees, c.pitch) << c.key;
        viewerKeyUp(state, c.key);
        // An advance after the key is released must leave the yaw where it was.
        advanceViewerMotion(state);
        EXPECT_FLOAT_EQ(state.yawDegrees, c.yaw) << c.key;
    }
    ViewerState state;
    // A key code the viewer does not handle is reported as unused.
    EXPECT_FALSE(viewerKeyDown(state, 65));
}

TEST(ViewerSizes, MenuIndexesAndExtents)
{
    int32_t w = 0, h = 0;
    EXPECT_FALSE(viewerSizeOfIndex(0, w, h));
    EXPECT_FALSE(viewerSizeOfIndex(7, w, h));
    ASSERT_TRUE(viewerSizeOfIndex(1, w, h));
    // Packs both sides into one number, 300 * 1000 + 224, so one comparison checks the pair.
    EXPECT_EQ(w * 1000 + h, 300224);
    ASSERT_TRUE(viewerSizeOfIndex(6, w, h));
    EXPECT_EQ(w * 1000 + h, 640480);
    ViewerImage image;
    setViewerImageSize(image, 400, 300);
    // An even size has no middle pixel, so the columns -199 to 200 have one more on the positive
    // side and the rows -150 to 149 one more on the negative side.
    EXPECT_EQ(image.xmin, -199);
    EXPECT_EQ(image.xmax, 200);
    EXPECT_EQ(image.ymin, -150);
    EXPECT_EQ(image.ymax, 149);
    EXPECT_EQ(image.header.height, 300);
    // 102 and 24 degrees lie just outside the range the zoom can reach, so a field reached by
    // zooming fits these sizes.
    EXPECT_TRUE(viewerRaysFit(102.0f, 640, 480));
    EXPECT_TRUE(viewerRaysFit(24.0f, 300, 224));
    EXPECT_FALSE(viewerRaysFit(179.0f, 640, 480));
}

TEST(CliView, RendersOneFrameFromABmpPanorama)
{
    ScratchFolder folder;
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0x204060);
    ASSERT_TRUE(writeBmpFile(folder.file("pano.bmp"), pixels.data(), kWidth, kHeight));
    // runCli changes into the scratch folder first, so the plain file names refer to files there.
    const CommandResult made = runCli(folder.path(), "view pano.bmp -o view.png --yaw 10 --pitch -20 --size 320x240");
    ASSERT_EQ(made.status, 0) << made.errors;
    const std::vector<uint8_t> png = readBytes(folder.file("view.png"));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png[1], 'P');
    // A PNG starts with 8 signature bytes and the 8-byte head of its first chunk; the width
    // follows at byte 16 and the height at byte 20, high byte first. 320 is stored as 0, 0, 1, 64.
    EXPECT_EQ((png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19]), 320);
    EXPECT_EQ((png[20] << 24 | png[21] << 16 | png[22] << 8 | png[23]), 240);

    // Arguments the command refuses end with 2, while a panorama it cannot read ends with 1.
    constexpr int kUsage = 2, kFailed = 1;
    const struct {
        const char* arguments;
        const char* error;
        int status;
    } refusals[] = {
        {"view pano.bmp -o view.gif", "must end in", kUsage},
        {"view pano.bmp -o v.png --pitch 91", "--pitch", kUsage},
        {"view pano.bmp -o v.png --fov 179", "too wide", kUsage},
        {"view pano.bmp -o v.png --size 0x10", "WxH", kUsage},
        {"view missing.bmp -o v.png", "cannot read", kFailed},
    };
    for (const auto& refusal : refusals) {
        const CommandResult result = runCli(folder.path(), refusal.arguments);
        EXPECT_EQ(result.status, refusal.status) << refusal.arguments;
        // Looks for only a piece of the message, so its other wording can change without breaking
        // the test.
        EXPECT_NE(result.errors.find(refusal.error), std::string::npos) << result.errors;
    }
}
