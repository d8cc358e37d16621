// The photometric model: exposure, white balance and the lens's fall-off
// fitted from the overlaps, first from pairs made from a known model, then on
// small synthetic sets (N = 384) whose pictures carry known impairments and
// whose true panorama is known.

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "common/settings_record.h"
#include "engine/align_set.h"
#include "engine/panorama_project.h"
#include "engine/rig/rig_photometry.h"
#include "engine/ui_hooks.h"
#include "tests/fresh_state.h"
#include "tests/test_support.h"
#include "tools/synth/synth_photometry.h"
#include "tools/synth/synth_trial.h"

namespace {

// The gains of the shots with their logarithms centred over the shots, as
// the fit reports them.
std::vector<ShotGains> centred(std::vector<ShotGains> gains)
{
    double means[3] = {0, 0, 0};
    for (const ShotGains& g : gains) {
        means[0] += std::log(g.exposure) / gains.size();
        means[1] += std::log(g.whiteBalance[0]) / gains.size();
        means[2] += std::log(g.whiteBalance[2]) / gains.size();
    }
    for (ShotGains& g : gains) {
        g.exposure /= std::exp(means[0]);
        g.whiteBalance[0] /= std::exp(means[1]);
        g.whiteBalance[2] /= std::exp(means[2]);
    }
    return gains;
}

void expectModelNear(const PhotometricModel& fitted, const std::vector<ShotGains>& truth, const Vignetting& fallOff,
                     double tolerance)
{
    const std::vector<ShotGains> expected = centred(truth);
    ASSERT_EQ(fitted.shots.size(), expected.size());
    for (size_t s = 0; s < expected.size(); ++s) {
        EXPECT_NEAR(fitted.shots[s].exposure / expected[s].exposure, 1.0, tolerance) << "shot " << s;
        EXPECT_NEAR(fitted.shots[s].whiteBalance[0] / expected[s].whiteBalance[0], 1.0, tolerance) << "shot " << s;
        EXPECT_DOUBLE_EQ(fitted.shots[s].whiteBalance[1], 1.0);
        EXPECT_NEAR(fitted.shots[s].whiteBalance[2] / expected[s].whiteBalance[2], 1.0, tolerance) << "shot " << s;
    }
    for (double r : {0.3, 0.5, 0.7, 0.9})
        EXPECT_NEAR(fitted.vignetting.at(r) / fallOff.at(r), 1.0, tolerance) << "radius " << r;
}

struct PairCase {
    const char* name;
    double vignetting;
    double outliers; // share of pairs whose second view shows something else
    double noise;    // levels
};

} // namespace

class PhotometryFitTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(PhotometryFitTest, FindsTheModelThePairsWereMadeWith)
{
    // Four shots around a ring: each pair sees one place from two shots at
    // radii that add up to about 1.3 on the horizon and vary above it.
    const PairCase c = GetParam();
    const std::vector<ShotGains> truth = {
        {0.82, {1.06, 1, 0.93}}, {1.0, {1, 1, 1}}, {1.19, {0.95, 1, 1.05}}, {0.91, {1.02, 1, 0.98}}};
    const Vignetting fallOff = synthVignetting(c.vignetting);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::normal_distribution<double> gauss(0, 1);
    auto seen = [&](const ShotGains& g, int ch, double scene, double r) {
        const double value = scene * g.exposure * g.whiteBalance[static_cast<size_t>(ch)] * fallOff.at(r);
        return std::min(255.0, value + c.noise * gauss(random));
    };
    std::vector<PhotometricPair> pairs;
    for (int i = 0; i < 20000; ++i) {
        PhotometricPair p;
        p.a.shot = i % 4;
        p.b.shot = (i + 1) % 4;
        p.a.radius = 0.3 + 0.66 * uniform(random);
        p.b.radius = std::clamp(1.3 - p.a.radius + 0.3 * (uniform(random) - 0.5), 0.3, 0.96);
        const bool outlier = uniform(random) < c.outliers;
        for (int ch = 0; ch < 3; ++ch) {
            // Some places are bright enough to clip in the brighter shots.
            const double scene = 20 + 250 * uniform(random);
            p.a.rgb[static_cast<size_t>(ch)] = seen(truth[static_cast<size_t>(p.a.shot)], ch, scene, p.a.radius);
            p.b.rgb[static_cast<size_t>(ch)] =
                seen(truth[static_cast<size_t>(p.b.shot)], ch, outlier ? 20 + 200 * uniform(random) : scene,
                     p.b.radius);
        }
        pairs.push_back(p);
    }
    const PhotometricModel fitted = fitPhotometry(pairs, 4);
    EXPECT_GT(fitted.pairsUsed, 15000);
    expectModelNear(fitted, truth, fallOff, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Cases, PhotometryFitTest,
                         ::testing::Values(PairCase{"gainsOnly", 0.0, 0.0, 0.0},
                                           PairCase{"vignetting", 0.35, 0.0, 1.0},
                                           PairCase{"movedThings", 0.35, 0.2, 1.0}),
                         [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

TEST(PhotometryFit, ShotsNoPairReachesKeepGainOne)
{
    PhotometricPair p;
    p.a = {0, 0.5, {100, 100, 100}};
    p.b = {1, 0.5, {120, 120, 120}};
    const PhotometricModel fitted = fitPhotometry(std::vector<PhotometricPair>(50, p), 3);
    ASSERT_EQ(fitted.shots.size(), 3u);
    EXPECT_NEAR(fitted.shots[1].exposure / fitted.shots[0].exposure, 1.2, 1e-6);
    EXPECT_DOUBLE_EQ(fitted.shots[2].exposure, 1.0);
    EXPECT_EQ(fitted.pairsUsed, 50);
    // No pairs at all: everything stays at 1.
    const PhotometricModel none = fitPhotometry({}, 2);
    EXPECT_EQ(none.pairsUsed, 0);
    EXPECT_DOUBLE_EQ(none.shots[0].exposure, 1.0);
    EXPECT_DOUBLE_EQ(none.vignetting.at(1), 1.0);
}

namespace {

constexpr int32_t kN = 384;

class AlignPhotometryTest : public FreshStateTest {
protected:
    // The circle where the default settings cut the frame, scaled to N.
    SynthTrialSet render(const ScratchFolder& folder, const SynthPhotometry& photometry, int32_t n = kN)
    {
        SynthTrialSetup setup;
        setup.camera.width = n * 4 / 3;
        setup.camera.height = n;
        setup.camera.centreX = 244.0 * n / kN;
        setup.camera.centreY = 198.0 * n / kN;
        setup.camera.diameter = 0.967 * n;
        setup.photometry = photometry;
        setup.noise = 1.0;
        setup.seed = 5;
        SynthTrialSet set;
        EXPECT_EQ(renderSynthTrial(setup, folder.path().string(), set), "");
        return set;
    }
    PanoramaScore alignAndScore(const SynthTrialSet& set, SetAlignment& alignment)
    {
        initDefaultSettings(defaultSettings);
        settings = defaultSettings;
        settings.autoLock = 1;
        uiHooks = UiHooks{};
        EXPECT_TRUE(stitchSynthTrial(stitcher, set));
        EXPECT_TRUE(alignSet(stitcher, &alignment));
        return scorePanorama(project, set.truth);
    }
};

// The darkest channel value in the top and bottom rows of the panorama.
int darkestPoleValue(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    int darkest = 255;
    for (int32_t y : {1, project.panoramaHeight})
        for (int32_t x = 1; x <= project.panoramaWidth; ++x) {
            const uint32_t p = project.panorama.at(x, y);
            darkest = std::min({darkest, int(pixelRed(p)), int(pixelGreen(p)), int(pixelBlue(p))});
        }
    return darkest;
}

} // namespace

TEST_F(AlignPhotometryTest, UndoesExposureWhiteBalanceAndVignetting)
{
    SynthPhotometry impaired;
    impaired.gain = {0.85, 1.0, 1.18};
    impaired.whiteBalance = {{1.05, 0.95}, {1.0, 1.0}, {0.96, 1.04}};
    impaired.vignetting = 0.35;
    ScratchFolder cleanFolder, impairedFolder;
    SetAlignment clean, fitted;
    const PanoramaScore cleanScore = alignAndScore(render(cleanFolder, {}), clean);
    const int cleanDarkest = darkestPoleValue(stitcher);
    const PanoramaScore score = alignAndScore(render(impairedFolder, impaired), fitted);
    std::printf("aligned: clean %.2f dB, impaired %.2f dB (seams %.2f, middles %.2f dB); "
                "steps %.2f, %.2f, %.2f %%; darkest pole value %d (clean %d)\n",
                cleanScore.wholePsnr, score.wholePsnr, score.seamPsnr, score.middlePsnr, 100 * score.seamStep[0],
                100 * score.seamStep[1], 100 * score.seamStep[2], darkestPoleValue(stitcher), cleanDarkest);

    ASSERT_TRUE(fitted.photometryFitted);
    std::vector<ShotGains> truth;
    for (int k = 0; k < 3; ++k)
        truth.push_back(synthShotGains(impaired, k));
    expectModelNear(fitted.photometry, truth, synthVignetting(impaired.vignetting), 0.03);
    EXPECT_GT(score.wholePsnr, cleanScore.wholePsnr - 1.0);
    EXPECT_GT(score.seamPsnr, score.middlePsnr - 0.5);
    for (int seam = 0; seam < 3; ++seam)
        EXPECT_LT(score.seamStep[static_cast<size_t>(seam)], 0.01) << seam;
    // Nothing near black at the zenith or the nadir of this scene.
    EXPECT_GT(cleanDarkest, 20);
    EXPECT_GT(darkestPoleValue(stitcher), 20);
    // The correction leaves nothing for the levels: offsets 0 on the sliders.
    for (int32_t level : fitted.partBrightness)
        EXPECT_NEAR(level, 128, 1);
    EXPECT_EQ(project.partBrightness, fitted.partBrightness);
}

namespace {

// Mean channel value of the panorama over rows 10 % to 90 %.
double panoramaMean(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    const int32_t n = project.partWidth;
    double sum = 0;
    size_t count = 0;
    for (int32_t y = n / 10 + 1; y <= n - n / 10; ++y)
        for (int32_t x = 1; x <= project.panoramaWidth; ++x) {
            const uint32_t p = project.panorama.at(x, y);
            sum += pixelRed(p) + pixelGreen(p) + pixelBlue(p);
            count += 3;
        }
    return sum / static_cast<double>(count);
}

} // namespace

TEST_F(AlignPhotometryTest, KeepsTheBrightnessOfThePlainStitchWithAndWithoutNormalising)
{
    // Parts of 480 pixels: the normalisation's window needs more than 400.
    ScratchFolder folder;
    const SynthTrialSet set = render(folder, {}, 480);
    for (int normalise : {0, 1}) {
        initDefaultSettings(defaultSettings);
        settings = defaultSettings;
        settings.autoLock = 1;
        settings.autoNormaliseOn = normalise;
        uiHooks = UiHooks{};
        ASSERT_TRUE(stitchSynthTrial(stitcher, set));
        const double plain = panoramaMean(stitcher);
        ASSERT_TRUE(alignSet(stitcher));
        const double aligned = panoramaMean(stitcher);
        std::printf("normalise %d: plain stitch %.2f, aligned %.2f\n", normalise, plain, aligned);
        // The normalisation evens out top windows that differ a little
        // between the two; what must hold is its brightening by about 11 %.
        EXPECT_NEAR(aligned, plain, normalise ? 0.02 * plain : 0.5) << "normalise " << normalise;
    }
}
