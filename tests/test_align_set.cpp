// The automatic alignment on small synthetic sets (N = 384) whose true
// panorama is known: from the circle Auto Lock finds, it must come as close to
// the truth as the true circle and the parts' true places do, show no seam,
// and even out pictures exposed differently.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "acquisition/fisheye_positioning.h"
#include "common/settings_record.h"
#include "engine/align_set.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "common/thread_pool.h"
#include "tests/fresh_state.h"
#include "tests/test_support.h"
#include "tools/synth/synth_trial.h"

namespace {

constexpr int32_t kN = 384;

class AlignSetTest : public FreshStateTest {
protected:
    void useSettings(bool autoLock)
    {
        initDefaultSettings(defaultSettings);
        settings = defaultSettings;
        settings.autoLock = autoLock ? 1 : 0;
        uiHooks = UiHooks{};
    }
    static SynthTrialSet render(const ScratchFolder& folder, double centreX, double centreY, double diameter,
                                double fieldOfView, std::array<double, 3> exposure)
    {
        SynthTrialSetup setup;
        setup.camera.width = 512;
        setup.camera.height = kN;
        setup.camera.centreX = centreX;
        setup.camera.centreY = centreY;
        setup.camera.diameter = diameter;
        setup.camera.fieldOfView = fieldOfView;
        setup.exposure = exposure;
        setup.noise = 1.0;
        setup.seed = 5;
        SynthTrialSet set;
        EXPECT_EQ(renderSynthTrial(setup, folder.path().string(), set), "");
        return set;
    }
};

} // namespace

TEST_F(AlignSetTest, ComesAsCloseToTheTruthAsTheTrueGeometry)
{
    // A circle smaller than the default and off its place, through a lens
    // wider than the load step assumes.
    ScratchFolder folder;
    const SynthTrialSet set = render(folder, 262, 186, 0.93 * kN, 192, {0, 0, 0});

    useSettings(false);
    placeTrueCircle(set.camera, settings);
    ASSERT_TRUE(stitchSynthTrial(stitcher, set));
    const PanoramaScore truePlaces = scorePanorama(project, set.truth);

    useSettings(true);
    ASSERT_TRUE(stitchSynthTrial(stitcher, set));
    const PanoramaScore autoLock = scorePanorama(project, set.truth);
    SetAlignment alignment;
    ASSERT_TRUE(alignSet(stitcher, &alignment));
    const PanoramaScore aligned = scorePanorama(project, set.truth);
    std::printf("whole panorama: Auto Lock %.2f dB, true places %.2f dB, aligned %.2f dB "
                "(seams %.2f dB, middles %.2f dB)\n",
                autoLock.wholePsnr, truePlaces.wholePsnr, aligned.wholePsnr, aligned.seamPsnr, aligned.middlePsnr);

    // Reached: 30.9 dB aligned against 31.0 dB with the true places (Auto
    // Lock alone 17.5 dB); the seams 1.6 dB above the part middles.
    EXPECT_GT(aligned.wholePsnr, truePlaces.wholePsnr - 1.0);
    EXPECT_GT(aligned.wholePsnr, 30.0);
    EXPECT_GT(aligned.seamPsnr, aligned.middlePsnr - 1.0);

    // The values are where the dialogs and the settings record keep them.
    const PartGeometry& g = alignment.geometry;
    EXPECT_TRUE(alignment.rimMeasured);
    EXPECT_EQ(settings.savedOffsetX, 262 - kN / 2);
    EXPECT_EQ(settings.savedOffsetY, 186 - kN / 2);
    EXPECT_EQ(positioning.frameOffsetX, settings.savedOffsetX);
    EXPECT_FLOAT_EQ(settings.savedFocus, g.focus);
    EXPECT_NEAR(g.focus, 0.93, 0.0015);
    EXPECT_FLOAT_EQ(settings.storedHorizontalDistance, g.horizontalDistance);
    EXPECT_FLOAT_EQ(settings.storedVerticalDistance, g.verticalDistance);
    EXPECT_EQ(project.part3X, g.part3X);
    EXPECT_EQ(project.part2X, g.part2X);
    EXPECT_EQ(project.part3X, kN / 6 + settings.part3Offset);
    EXPECT_EQ(project.part2X, kN - kN / 6 + settings.part2Offset);
    // The wider lens needs larger distances than 1 to fit the load step's scale.
    EXPECT_GT(g.horizontalDistance, 1.005f);
    EXPECT_EQ(project.partBrightness, alignment.partBrightness);
    EXPECT_EQ(project.busyFlag, 0);
}

TEST_F(AlignSetTest, EvensOutPicturesExposedDifferently)
{
    // Gains 1.15, 0.85 and 1.0 (in EV) on the default circle.
    ScratchFolder folder;
    const SynthTrialSet set = render(folder, 244, 198, 0.967 * kN, 0, {0.2016, -0.2345, 0});
    useSettings(true);
    ASSERT_TRUE(stitchSynthTrial(stitcher, set));
    const PanoramaScore before = scorePanorama(project, set.truth);
    SetAlignment alignment;
    ASSERT_TRUE(alignSet(stitcher, &alignment));
    const PanoramaScore after = scorePanorama(project, set.truth);
    std::printf("brightness steps across seams 1-3, 3-2, 2-1: before %.1f, %.1f, %.1f %%; after %.1f, %.1f, %.1f %%\n",
                100 * before.seamStep[0], 100 * before.seamStep[1], 100 * before.seamStep[2],
                100 * after.seamStep[0], 100 * after.seamStep[1], 100 * after.seamStep[2]);
    for (int seam = 0; seam < 3; ++seam)
        EXPECT_LT(after.seamStep[static_cast<size_t>(seam)], 0.015) << seam; // reached 0.2 to 0.9 %
    // Picture 1 is the brightest, picture 2 the darkest; the load step
    // divides that out, so the levels have almost nothing left to do.
    ASSERT_TRUE(alignment.photometryFitted);
    EXPECT_GT(alignment.photometry.shots[0].exposure, alignment.photometry.shots[2].exposure);
    EXPECT_GT(alignment.photometry.shots[2].exposure, alignment.photometry.shots[1].exposure);
    for (int32_t level : alignment.partBrightness)
        EXPECT_NEAR(level, 128, 1);
}

TEST_F(AlignSetTest, FindsTheSameGeometryWithAnyNumberOfThreads)
{
    ScratchFolder folder;
    const SynthTrialSet set = render(folder, 250, 190, 0.95 * kN, 0, {0.1, 0, -0.1});
    const int previous = workerThreadCount();
    std::vector<SetAlignment> found;
    for (int threads : {1, 3, 8}) {
        setWorkerThreadCount(threads);
        useSettings(true);
        ASSERT_TRUE(stitchSynthTrial(stitcher, set));
        SetAlignment alignment;
        ASSERT_TRUE(alignSet(stitcher, &alignment));
        found.push_back(alignment);
    }
    setWorkerThreadCount(previous);
    for (size_t k = 1; k < found.size(); ++k) {
        const PartGeometry &a = found[0].geometry, &b = found[k].geometry;
        EXPECT_EQ(a.horizontalDistance, b.horizontalDistance) << k;
        EXPECT_EQ(a.verticalDistance, b.verticalDistance) << k;
        EXPECT_EQ(a.partRotation, b.partRotation) << k;
        EXPECT_EQ(a.part2X, b.part2X) << k;
        EXPECT_EQ(a.part3X, b.part3X) << k;
        EXPECT_EQ(found[0].endRms, found[k].endRms) << k;
    }
}
