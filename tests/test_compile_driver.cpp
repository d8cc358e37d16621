/*
 * Drives the engine's corrections the way the dialogs do: set a stage, call stageSwitch, change a
 * value, run the preview. A preview changes partImage only, a fix commits the result to partSource
 * and puts the value back to neutral, and an undo returns partImage to the committed pixels. The
 * tests follow this cycle for rotation, distances and brightness, in manual and automatic compile
 * and in the sequence run after a set is loaded. Each test calls load() first, which fills the
 * parts and installs hooks that record cues and reported values.
 */
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/sound_cues.h"
#include "engine/assembly.h"
#include "engine/brightness.h"
#include "engine/compile_driver.h"
#include "engine/warp.h"
#include "tests/engine_fixture.h"

namespace {

struct Cue {
    std::string type, name;
    SoundMode mode;
    bool operator==(const Cue& o) const { return type == o.type && name == o.name && mode == o.mode; }
};

// The loaded parts hold a texture of their own, so that a turn, a stretch or
// a brightness change of one part shows in its pixels.
uint32_t texture(int part, int c, int r, int base)
{
    // The remainders keep each channel within 50 levels of the base. With base 100 the highest
    // value is 149, so the brightness steps used in the tests neither clip a channel nor carry
    // into the next one.
    const int red = base + (c * 5 + r * 3 + part * 17) % 40;
    const int green = base + (c * r + part * 7) % 50;
    const int blue = base + ((c ^ r) * 9) % 30;
    return packPixel(red, green, blue);
}

class CompileDriverTest : public EngineFixture {
protected:
    // A panorama of N x N parts whose sources and images hold the texture,
    // each part with its own base level; reported values and cues recorded.
    void load(int n, std::array<int, 3> base = {100, 100, 100})
    {
        // Some tests call load() several times, so the recordings are cleared here and each run is
        // judged on its own cues and reports. Sound has to be on, or an empty cue list would prove
        // nothing.
        prepare(n);
        settings.soundOff = 0;
        cues.clear();
        reported = Reported{};
        soundOutput.play = [this](const std::string& type, const std::string& name, SoundMode mode) {
            cues.push_back({type, name, mode});
        };
        uiHooks.rotationChanged = [this](float degrees) { reported.rotation = degrees; };
        uiHooks.distancesChanged = [this](float horizontal, float vertical) {
            reported.horizontal = horizontal;
            reported.vertical = vertical;
        };
        uiHooks.stitchPendingChanged = [this](bool pending) { reported.stitchPending = pending; };
        uiHooks.brightnessLevelsChanged = [this](const std::array<int32_t, 3>& levels) {
            reported.brightness.push_back(levels);
        };
        // With no previous stage, the first stageSwitch of a test finds no correction waiting to
        // be fixed.
        project.previousStage = kStageNone;
        project.stageCode = kStageNone;
        for (int part = 0; part < 3; ++part) {
            for (int r = 1; r <= n; ++r)
                for (int c = 1; c <= n; ++c)
                    project.partSource[part].at(c, r) = texture(part, c, r, base[part]);
            // Equal image and source is the state without a preview. The copy in loaded stays
            // untouched and serves as the reference for later comparisons.
            project.partImage[part] = project.partSource[part];
            loaded[part] = project.partSource[part];
        }
        assemblePanorama(stitcher);
    }

    bool sameArea(const PixelBuffer& a, const PixelBuffer& b)
    {
        // Only the first partWidth x partWidth pixels count; anything a buffer holds beyond them
        // is ignored. Both buffers must have at least that many pixels.
        const size_t area = static_cast<size_t>(project.partWidth) * project.partWidth;
        return std::equal(a.pixels.begin(), a.pixels.begin() + area, b.pixels.begin());
    }

    // A Tools command as the dialogs run it: the stage, the switch, then the value.
    void rotatePart(int part, float degrees)
    {
        // Parts count from 1 here and in the engine calls, but from 0 in the project arrays. The
        // work areas and the rotation stages of the three parts are consecutive numbers, so part -
        // 1 selects both.
        project.workArea = kWorkAreaPart1 + part - 1;
        project.stageCode = kStageRotatePart1 + part - 1;
        // The switch has to come before the new angle is added. If it fixes an earlier correction
        // it sets the angles back to 0, and an angle added beforehand would be lost or fixed along
        // with it.
        stageSwitch(stitcher);
        project.partRotation[part - 1] += degrees;
        rotationPreview(stitcher, project.workArea, project.multiMode);
    }
    void moveBrightnessSlider(int part, int level)
    {
        project.stageCode = kStageBrightness;
        stageSwitch(stitcher);
        // The slider sets an absolute level, while the rotation and distance helpers add a step to
        // the current value.
        project.partBrightness[part - 1] = level;
        applyPartBrightness(stitcher, part);
    }
    void addHorizontalDistance(float step)
    {
        project.stageCode = kStageStitch;
        stageSwitch(stitcher);
        project.horizontalDistance += step;
        restitch(stitcher);
    }

    std::array<PixelBuffer, 3> loaded;
    std::vector<Cue> cues;
    // What the engine last reported to the windows (nothing: no value).
    struct Reported {
        // An optional tells a value reported as 0 from one that was not reported at all, which a
        // plain float could not do.
        std::optional<float> rotation, horizontal, vertical;
        std::optional<bool> stitchPending;
        std::vector<std::array<int32_t, 3>> brightness;
    } reported;
};

// The cue of a fix made by a stage switch. The set-loaded sequence plays the same sound
// synchronously, so the mode tells the two apart.
const Cue kAutoCue{"sound3", "auto", SoundMode::asynchronous};

} // namespace

TEST_F(CompileDriverTest, ManualCompileKeepsTheRotationAsAPreviewUntilUndo)
{
    load(64);
    // In mode 2 a switch to another kind of correction commits nothing. The turn of part 2 and the
    // brightness of part 1 then stand side by side as previews, and a single undo removes both.
    settings.compileMode = 2;
    rotatePart(2, 10.0f);
    const PixelBuffer rotated = project.partImage[1];
    EXPECT_FALSE(sameArea(rotated, loaded[1]));
    EXPECT_TRUE(sameArea(project.partSource[1], loaded[1]));

    moveBrightnessSlider(1, 100);
    EXPECT_TRUE(cues.empty());
    EXPECT_EQ(project.previousStage, kStageNone);
    EXPECT_EQ(project.partRotation[1], 10.0f);
    EXPECT_TRUE(sameArea(project.partImage[1], rotated));
    EXPECT_TRUE(sameArea(project.partSource[1], loaded[1]));
    // One 32-bit addition serves all bytes because none overflows: the texture here is red 106,
    // green 135, blue 118, which 0x1C (28) raises to 134, 163 and 146.
    EXPECT_EQ(project.partImage[0].at(5, 7), texture(0, 5, 7, 100) + 0x1C1C1C1Cu); // 128 - 100 on all four bytes
    EXPECT_TRUE(sameArea(project.partSource[0], loaded[0]));

    undoPreview(stitcher);
    for (int part = 0; part < 3; ++part) {
        EXPECT_TRUE(sameArea(project.partImage[part], loaded[part])) << part;
        EXPECT_TRUE(sameArea(project.partSource[part], loaded[part])) << part;
    }
}

TEST_F(CompileDriverTest, AutomaticCompileFixesTheRotationWhenTheBrightnessStarts)
{
    load(64);
    rotatePart(2, 10.0f);
    EXPECT_TRUE(cues.empty()); // nothing was pending
    EXPECT_EQ(project.previousStage, kStageRotatePart2);

    // The fix: the full-quality turn of the committed part 2 over its preview.
    PixelBuffer expected = project.partImage[1];
    // The expected picture must be worked out before the switch, while partImage still holds the
    // preview. The warp writes over a copy of that preview and reads the loaded pixels, so the
    // turn is not applied twice.
    WarpJob job = wholeBufferJob(expected, loaded[1]);
    job.mode = kWarpRotation;
    job.rotationDegrees = 10.0f;
    warpImage(stitcher, job);

    project.workArea = kWorkAreaPart1; // the brightness slider of another part's dialog
    project.stageCode = kStageBrightness;
    stageSwitch(stitcher);
    EXPECT_EQ(cues, std::vector<Cue>{kAutoCue});
    EXPECT_TRUE(sameArea(project.partSource[1], expected));
    EXPECT_TRUE(sameArea(project.partImage[1], expected));
    EXPECT_TRUE(sameArea(project.partSource[0], loaded[0]));
    EXPECT_TRUE(sameArea(project.partSource[2], loaded[2]));
    // The turn now lives in the pixels, so the angle must return to 0, in the project and in the
    // window; otherwise the next preview would turn the part again.
    EXPECT_EQ(project.partRotation, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(reported.rotation, 0.0f);
    EXPECT_EQ(reported.stitchPending, false);
    EXPECT_EQ(project.previousStage, kStageBrightness);
    EXPECT_EQ(project.stageCode, kStageNone);
    EXPECT_EQ(project.workArea, kWorkAreaPart1);

    // Then the brightness preview starts from the committed turn.
    project.partBrightness[1] = 150;
    // Called without a stage switch, since the switch above has already made brightness the
    // current kind.
    applyPartBrightness(stitcher, 2);
    // Level 150 darkens by 22, which is 0x16 in each colour byte. The fourth byte is left out of
    // the subtraction.
    EXPECT_EQ(project.partImage[1].at(20, 30), expected.at(20, 30) - 0x161616u); // 128 - 150
    // More of the same kind fixes nothing; undo drops the brightness, not the turn.
    moveBrightnessSlider(2, 140);
    EXPECT_EQ(cues.size(), 1u);
    undoPreview(stitcher);
    EXPECT_TRUE(sameArea(project.partImage[1], expected));
}

TEST_F(CompileDriverTest, TwoDistanceClicksRightAfterTheSetWasLoaded)
{
    load(64);
    runSetLoadedSequence(stitcher);
    // The sequence has changed the sources, so these copies and not the loaded parts are the
    // baseline. Any cue it played is dropped before the clicks are watched.
    const std::array<PixelBuffer, 3> stitched = project.partSource;
    cues.clear();

    addHorizontalDistance(0.05f);
    EXPECT_TRUE(cues.empty());
    EXPECT_EQ(project.previousStage, kStageStitch);
    EXPECT_NEAR(reported.horizontal.value_or(0), 1.05, 1e-6);
    EXPECT_EQ(reported.stitchPending, true);
    const PixelBuffer first = project.partImage[0];
    EXPECT_FALSE(sameArea(first, stitched[0]));

    // The second click is of the same kind, so nothing is fixed in between. The steps add up in
    // the value, 1.0 to 1.05 to 1.1, and each preview starts again from the unchanged source.
    addHorizontalDistance(0.05f);
    EXPECT_TRUE(cues.empty());
    EXPECT_EQ(project.previousStage, kStageStitch);
    EXPECT_NEAR(reported.horizontal.value_or(0), 1.1, 1e-6);
    EXPECT_FALSE(sameArea(project.partImage[0], first));
    for (int part = 0; part < 3; ++part)
        EXPECT_TRUE(sameArea(project.partSource[part], stitched[part])) << part;

    // A correction of another kind fixes the distances.
    rotatePart(1, 5.0f);
    EXPECT_EQ(cues, std::vector<Cue>{kAutoCue});
    EXPECT_FALSE(sameArea(project.partSource[0], stitched[0]));
    // Once the stretch is in the source pixels the distance reads 1 again, so a later restitch
    // does not apply it a second time.
    EXPECT_EQ(project.horizontalDistance, 1.0f);
    EXPECT_EQ(reported.horizontal, 1.0f);
}

TEST_F(CompileDriverTest, RestitchHoldsTheValuesInRange)
{
    // The first three fields are set before restitch, the last three are what it must leave in the
    // project.
    struct Case {
        float horizontal, vertical;
        double span;
        float usedHorizontal, usedVertical;
        double usedSpan;
    };
    const double twoPi = 2 * std::acos(-1.0);
    // Distances are held between 0.01 and 2, the span between 1 and a full turn. Thus 0.001
    // becomes 0.01, a span of 7.0 becomes about 6.283, and the last case keeps its distances while
    // its span rises from 0.5 to 1.
    const Case cases[] = {
        {2.004f, 1.0f, 1.0, 2.0f, 1.0f, 1.0},
        {0.001f, 5.0f, 7.0, 0.01f, 2.0f, twoPi},
        {1.25f, 0.5f, 0.5, 1.25f, 0.5f, 1.0},
    };
    load(64);
    for (const Case& c : cases) {
        project.horizontalDistance = c.horizontal;
        project.verticalDistance = c.vertical;
        project.angleSpan = c.span;
        restitch(stitcher);
        EXPECT_EQ(project.horizontalDistance, c.usedHorizontal) << c.horizontal;
        EXPECT_EQ(project.verticalDistance, c.usedVertical) << c.vertical;
        EXPECT_NEAR(project.angleSpan, c.usedSpan, 1e-12) << c.span;
        // The scale must come from the held distance: in the second case it divides by 0.01 and
        // not by the 0.001 that was set.
        EXPECT_EQ(project.fisheyeScaleX, project.pixelsPerRadian / c.usedHorizontal) << c.horizontal;
        EXPECT_EQ(reported.horizontal, c.usedHorizontal);
        EXPECT_EQ(reported.vertical, c.usedVertical);
        EXPECT_EQ(reported.stitchPending, true);
    }
}

// The preview takes each pixel from the source pixel nearest to the stitch
// position of the warp (mapStitch), for every part alike.
TEST_F(CompileDriverTest, StitchPreviewTakesTheNearestSourcePixelOfTheStitch)
{
    const int n = 64, centre = 32;
    load(n);
    for (int part = 0; part < 3; ++part) {
        // Each pixel carries its part, row and column in its channels. No two pixels are alike, so
        // a match proves that exactly the right source pixel was taken.
        for (int r = 1; r <= n; ++r)
            for (int c = 1; c <= n; ++c)
                project.partSource[part].at(c, r) = packPixel(10 + 60 * part, r, c);
        project.partImage[part] = project.partSource[part];
    }
    project.horizontalDistance = 1.1f;
    project.verticalDistance = 0.93f;
    project.angleSpan = 2 * std::acos(-1.0);
    restitch(stitcher);

    int checked = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // mapStitch works in offsets from the centre, and at() counts from 1. An offset u of
            // 2.3 rounds to 2, gives sx = 34 and so reads source column 35.
            const SourceOffset o = mapStitch(stitcher, x - centre, y - centre);
            const int sx = roundHalfEven(o.u) + centre, sy = roundHalfEven(o.v) + centre;
            if (sx < 1 || sx > n - 1 || sy < 1 || sy > n - 1)
                continue; // clamped to the part's edge
            ++checked;
            for (int part = 0; part < 3; ++part)
                ASSERT_EQ(project.partImage[part].at(x + 1, y + 1), project.partSource[part].at(sx + 1, sy + 1))
                    << "part " << part + 1 << " at " << x << ", " << y;
        }
    }
    // Guards against a mapping that sends most pixels to the edge, where the loop would skip them
    // and pass without comparing much.
    EXPECT_GT(checked, n * n / 2);
}

TEST_F(CompileDriverTest, UndoRightAfterAFixChangesNothing)
{
    // The steps are stored as functions because they must run after load() has filled the parts
    // afresh for their case.
    struct Case {
        const char* fix;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"rotation", [this] {
             // The fix is called directly here instead of through stageSwitch, so the test covers
             // the fixing step on its own.
             project.partRotation[1] = 12.0f;
             rotationPreview(stitcher, kWorkAreaPart2, false);
             transformStep(stitcher, kWorkAreaPart2, false);
         }},
        {"distances", [this] {
             project.horizontalDistance = 1.2f;
             restitch(stitcher);
             stitchFix(stitcher);
         }},
        {"brightness", [this] {
             project.partBrightness = {90, 127, 200};
             for (int k = 1; k <= 3; ++k)
                 applyPartBrightness(stitcher, k);
             fixBrightness(stitcher);
         }},
    };
    for (const Case& c : cases) {
        load(64, {60, 110, 160});
        c.run();
        // These copies are taken after the fix. The undo must find image and source already equal
        // and the values neutral, or it would alter pixels that were just committed.
        const std::array<PixelBuffer, 3> images = project.partImage;
        const std::array<PixelBuffer, 3> sources = project.partSource;
        undoPreview(stitcher);
        for (int part = 0; part < 3; ++part) {
            EXPECT_TRUE(sameArea(project.partImage[part], images[part])) << c.fix << " part " << part;
            EXPECT_TRUE(sameArea(project.partSource[part], sources[part])) << c.fix << " part " << part;
        }
    }
}

TEST_F(CompileDriverTest, UndoDropsThePreviewValuesSoNothingUndoneIsFixedLater)
{
    // Each preview, undone, then the two ways a pending correction gets
    // fixed: a correction of another kind (automatic compile) and a save.
    struct Case {
        const char* preview;
        std::function<void()> run;
        int otherStage;
    };
    // The steps add up to a turn of 2.5 degrees and a distance of 1.05. Each otherStage is of a
    // different kind from its preview, since a switch within the same kind would not fix anything.
    const Case cases[] = {
        {"rotation", [this] { for (int i = 0; i < 5; ++i) rotatePart(2, 0.5f); }, kStageBrightness},
        {"distance", [this] { for (int i = 0; i < 2; ++i) addHorizontalDistance(0.025f); }, kStageRotatePart2},
        {"brightness", [this] { moveBrightnessSlider(2, 150); }, kStageRotatePart2},
    };
    for (const Case& c : cases) {
        for (const int nextStage : {c.otherStage, int(kStageNone)}) {
            load(64, {60, 110, 160});
            c.run();
            undoPreview(stitcher);
            EXPECT_EQ(project.partRotation, (std::array<float, 3>{0, 0, 0})) << c.preview;
            EXPECT_EQ(project.horizontalDistance, 1.0f) << c.preview;
            EXPECT_EQ(project.partBrightness, (std::array<int32_t, 3>{127, 127, 127})) << c.preview;
            EXPECT_EQ(reported.rotation, 0.0f) << c.preview;
            EXPECT_EQ(reported.horizontal, 1.0f) << c.preview;
            // back() on an empty vector is undefined, so the test has to stop here if no levels
            // were reported.
            ASSERT_FALSE(reported.brightness.empty()) << c.preview;
            EXPECT_EQ(reported.brightness.back(), (std::array<int32_t, 3>{127, 127, 127})) << c.preview;

            // If undo had cleared only the pixels and kept the value, this switch would commit it:
            // a cue would sound and the source would differ from the loaded part.
            project.stageCode = nextStage;
            stageSwitch(stitcher);
            EXPECT_TRUE(cues.empty()) << c.preview << " then stage " << nextStage;
            for (int part = 0; part < 3; ++part)
                EXPECT_TRUE(sameArea(project.partSource[part], loaded[part]))
                    << c.preview << " then stage " << nextStage << ", part " << part + 1;
        }
    }
}

TEST_F(CompileDriverTest, UndoBeforeTheFirstStitchKeepsTheLoadedSetsDistances)
{
    load(64);
    // With the automatic stitch off, the stored distances wait in the project without being
    // committed. Undo must therefore go back from 1.125 to 1.1 and not to the neutral 1.0.
    settings.autoStitchOn = 0;
    settings.storedHorizontalDistance = 1.1f;
    settings.storedVerticalDistance = 0.9f;
    runSetLoadedSequence(stitcher);
    addHorizontalDistance(0.025f);
    undoPreview(stitcher);
    EXPECT_EQ(project.horizontalDistance, 1.1f);
    EXPECT_EQ(project.verticalDistance, 0.9f);
    EXPECT_NEAR(project.angleSpan, 2 * std::acos(-1.0), 1e-12);
    EXPECT_EQ(reported.horizontal, 1.1f);
    for (int part = 0; part < 3; ++part)
        EXPECT_TRUE(sameArea(project.partImage[part], loaded[part])) << part;
}

TEST_F(CompileDriverTest, SetLoadedSequenceFollowsTheSettings)
{
    // N above 400, so that the normalisation has a sample window.
    constexpr int n = 402;
    const double twoPi = 2 * std::acos(-1.0);
    int fits = 0, enables = 0;
    // Loads a new set, applies the three switches and runs the sequence. The checks inside hold
    // for each combination: both hooks are called once, no stage or busy flag remains, and no
    // preview is left over the sources.
    auto run = [&](int autoStitch, int autoRotate, int autoNormalise) {
        load(n, {60, 110, 160});
        settings.storedHorizontalDistance = 1.0f;
        settings.storedVerticalDistance = 1.02f;
        settings.autoStitchOn = autoStitch;
        settings.autoRotateOn = autoRotate;
        settings.storedRotation = 90.0f;
        settings.autoNormaliseOn = autoNormalise;
        uiHooks.fitZentraZoom = [&] { ++fits; };
        uiHooks.enablePanoramaCommands = [&] { ++enables; };
        fits = enables = 0;
        runSetLoadedSequence(stitcher);
        EXPECT_EQ(fits, 1);
        EXPECT_EQ(enables, 1);
        EXPECT_EQ(project.stageCode, kStageNone);
        EXPECT_EQ(project.previousStage, kStageNone);
        EXPECT_FALSE(project.busyFlag);
        EXPECT_FALSE(project.multiMode);
        for (int part = 0; part < 3; ++part)
            EXPECT_TRUE(sameArea(project.partImage[part], project.partSource[part])) << part;
    };
    const Cue waitedCue{"sound3", "auto", SoundMode::synchronous};

    // Without the automatic stitch the parts stay as loaded until the user stitches.
    run(0, 0, 0);
    EXPECT_TRUE(cues.empty());
    for (int part = 0; part < 3; ++part)
        EXPECT_TRUE(sameArea(project.partSource[part], loaded[part])) << part;
    // The full span and the stored vertical distance are still waiting for the user's first
    // stitch. After an automatic stitch they read 1, as the next run checks.
    EXPECT_NEAR(project.angleSpan, twoPi, 1e-12);
    EXPECT_EQ(project.verticalDistance, 1.02f);

    run(1, 0, 0);
    EXPECT_EQ(cues, std::vector<Cue>{waitedCue});
    EXPECT_EQ(project.angleSpan, 1.0);
    EXPECT_EQ(project.verticalDistance, 1.0f);
    EXPECT_EQ(reported.stitchPending, false);
    // Kept as the unturned reference for the rotation run below, which stitches with the same
    // distances.
    const std::array<PixelBuffer, 3> stitched = project.partSource;
    for (int part = 0; part < 3; ++part)
        EXPECT_FALSE(sameArea(stitched[part], loaded[part])) << part;

    // The stored rotation turns all three parts clockwise: pixel (x, y) of
    // the turned part comes from (N - 1 - y, x) of the unturned one.
    run(1, 1, 0);
    EXPECT_EQ(project.partRotation, (std::array<float, 3>{0, 0, 0}));
    for (int part = 0; part < 3; ++part) {
        int far = 0;
        // Three pixels along each border are left out, and a channel may differ by one level for
        // rounding. As an example, turned pixel (10, 3) is compared with column 398, row 10 of the
        // unturned part.
        for (int y = 3; y < n - 3; ++y)
            for (int x = 3; x < n - 3; ++x) {
                const uint32_t turned = project.partSource[part].pixels[size_t(y) * n + x];
                const uint32_t plain = stitched[part].pixels[size_t(x) * n + (n - 1 - y)];
                for (int shift : {0, 8, 16})
                    far += std::abs(int((turned >> shift) & 255) - int((plain >> shift) & 255)) > 1;
            }
        EXPECT_EQ(far, 0) << part;
    }

    // The normalisation evens the three parts out in the sample window.
    auto windowMean = [&](int part) {
        // With N = 402 the window covers rows 202 to 402 and columns 200 to 202, which is 603
        // samples of green. A part narrower than 400 would give no samples and a division by zero.
        double sum = 0;
        int count = 0;
        for (int r = n - 200; r <= n; ++r)
            for (int c = 200; c <= n - 200; ++c, ++count)
                sum += pixelGreen(project.partSource[part].at(c, r));
        return sum / count;
    };
    run(1, 0, 0);
    // The base levels 60 and 160 leave a clear gap without normalisation, which shows that the
    // last run has something to even out.
    EXPECT_GT(windowMean(2) - windowMean(0), 80);
    run(1, 0, 1);
    const double target = windowMean(1);
    EXPECT_GT(target, 130);
    EXPECT_NEAR(windowMean(0), target, 1.0);
    EXPECT_NEAR(windowMean(2), target, 1.0);
}

TEST_F(CompileDriverTest, RotationPreviewOutsideTheWorkAreasCopiesIntoPart3)
{
    load(64);
    project.partRotation = {30.0f, 0.0f, 0.0f};
    rotationPreview(stitcher, kWorkAreaPart1, false);
    const PixelBuffer part1 = project.partImage[0];
    // Work area 1 keeps the angle of the last preview and turns part 3 with it.
    for (int part = 0; part < 3; ++part)
        project.partSource[part] = project.partImage[part] = loaded[0];
    // Parts 1 to 3 now hold the same pixels, so part 3 can equal the earlier preview of part 1
    // only if it was turned by the same 30 degrees. The other two must stay as they were.
    rotationPreview(stitcher, kWorkAreaPart1 - 1, false);
    EXPECT_TRUE(sameArea(project.partImage[2], part1));
    EXPECT_TRUE(sameArea(project.partImage[0], loaded[0]));
    EXPECT_TRUE(sameArea(project.partImage[1], loaded[0]));
}

// Without windows the set-loaded stitch skips its preview; the fix then
// writes the pixels the preview would have left where the warp's stencil
// leaves a part, so every byte matches the run with windows. A fourth byte
// that is not zero, which the preview would copy, keeps the preview running.
TEST_F(CompileDriverTest, SetLoadedStitchWithoutViewsLeavesWhatThePreviewLeft)
{
    struct Case {
        float horizontal, vertical;
        bool fourthByte;
    };
    const Case cases[] = {{1.0f, 1.0f, false}, {0.5f, 0.5f, false}, {2.0f, 0.3f, false}, {0.5f, 0.5f, true}};
    for (const Case& c : cases) {
        std::array<PixelBuffer, 3> sources;
        PixelBuffer panorama;
        // The run with views comes first because its sources and panorama are the reference for
        // the second. load() is repeated since the sequence rewrites the sources.
        for (const bool views : {true, false}) {
            load(64);
            // The extra byte goes into part 2 only, in column 5 of every seventh row, and must be
            // set after load(), which refills the pixels.
            if (c.fourthByte)
                for (int r = 1; r <= 64; r += 7)
                    project.partSource[1].at(5, r) |= 0x7F000000u;
            settings.autoStitchOn = 1;
            settings.autoRotateOn = 0;
            settings.autoNormaliseOn = 0;
            settings.storedHorizontalDistance = c.horizontal;
            settings.storedVerticalDistance = c.vertical;
            uiHooks.viewsCreated = views;
            runSetLoadedSequence(stitcher);
            if (views) {
                for (int part = 0; part < 3; ++part)
                    sources[part] = project.partSource[part];
                panorama = project.panorama;
                continue;
            }
            // Whole buffers are compared here, fourth byte included, where sameArea would stop at
            // the part's area.
            for (int part = 0; part < 3; ++part)
                EXPECT_TRUE(project.partSource[part].pixels == sources[part].pixels)
                    << c.horizontal << ", " << c.vertical << ", part " << part + 1;
            EXPECT_TRUE(project.panorama.pixels == panorama.pixels) << c.horizontal << ", " << c.vertical;
        }
    }
}
