// The general stitch: shots of a smooth scene through each lens come back as
// the scene, with the shot's light divided out; the caps are filled even by a
// 180-degree lens; the bytes do not depend on the thread count; inputs that
// do not fit are refused without touching the panorama.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "common/thread_pool.h"
#include "engine/rig/rig_warp.h"
#include "tests/rig_drawing.h"

namespace {

struct RigSet {
    RigGeometry geometry;
    std::vector<PixelBuffer> pictures;
    std::vector<const PixelBuffer*> pointers() const
    {
        std::vector<const PixelBuffer*> p;
        for (const PixelBuffer& picture : pictures)
            p.push_back(&picture);
        return p;
    }
};

RigSet drawSet(const RigGeometry& geometry)
{
    RigSet set{geometry, {}};
    for (size_t k = 0; k < geometry.shots.size(); ++k)
        set.pictures.push_back(drawRigShot(geometry, k));
    return set;
}

PixelBuffer stitch(const RigSet& set, int32_t n)
{
    PixelBuffer panorama;
    panorama.allocate(2 * n, n);
    std::string reason;
    EXPECT_TRUE(warpRig(set.pointers(), set.geometry, RigWarpOptions{}, panorama, reason)) << reason;
    return panorama;
}

struct SceneError {
    double mean = 0;
    int worst = 0;
    int darkest = 255; // smallest share, in percent, of the scene's brightness
};

// Compares the panorama with the scene on the rows between the elevations
// +-limit degrees.
SceneError compareWithScene(const PixelBuffer& panorama, double limit)
{
    SceneError error;
    int64_t total = 0, count = 0;
    for (int32_t y = 0; y < panorama.height; ++y) {
        const double elevation = 90 - 180.0 * (y + 0.5) / panorama.height;
        if (std::fabs(elevation) > limit)
            continue;
        for (int32_t x = 0; x < panorama.width; ++x) {
            const std::array<double, 3> scene =
                rigSceneColour(panoramaDirection(x, y, panorama.width, panorama.height));
            const uint32_t p = panorama.at(x + 1, panorama.height - y);
            const int got[3] = {pixelRed(p), pixelGreen(p), pixelBlue(p)};
            int brightness = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(got[c] - static_cast<int>(std::nearbyint(scene[c])));
                total += d;
                error.worst = std::max(error.worst, d);
                brightness += got[c];
            }
            error.darkest = std::min(error.darkest, static_cast<int>(100 * brightness /
                                                                     (scene[0] + scene[1] + scene[2])));
            count += 3;
        }
    }
    error.mean = count ? static_cast<double>(total) / count : 0;
    return error;
}

struct LensCase {
    const char* name;
    LensProjection projection;
    double fieldOfView;
    int32_t shots;
    double limit; // elevation up to which the scene is compared
};

class RigWarpLens : public ::testing::TestWithParam<LensCase> {};

// Tilted, rolled shots with their own exposure and white balance, a lens
// with distortion and vignetting: the panorama shows the scene again.
TEST_P(RigWarpLens, GivesTheSceneBack)
{
    const LensCase& lensCase = GetParam();
    LensModel lens;
    lens.projection = lensCase.projection;
    lens.fieldOfView = lensCase.fieldOfView;
    lens.a = 0.01;
    lens.b = -0.03;
    lens.c = 0.02;
    lens.vignetteK1 = -0.25;
    lens.vignetteK2 = 0.05;
    RigGeometry geometry = evenRig(lens, lensCase.shots, 190, 150, 72.5);
    for (size_t k = 0; k < geometry.shots.size(); ++k) {
        RigShot& shot = geometry.shots[k];
        shot.pose.pitch = 1.5 - k;
        shot.pose.roll = 2.0 * k - 1;
        shot.pose.yaw += 3 * k;
        shot.circle.centreX += 0.37 * k;
        shot.photometry.exposure = 0.9 - 0.05 * k;
        shot.photometry.whiteBalance = {0.95, 1.0, 0.9 + 0.03 * k};
    }
    const PixelBuffer panorama = stitch(drawSet(geometry), 150);
    const SceneError error = compareWithScene(panorama, lensCase.limit);
    EXPECT_LT(error.mean, 1.0);
    EXPECT_LE(error.worst, 8);
}

INSTANTIATE_TEST_SUITE_P(Lenses, RigWarpLens,
                         ::testing::Values(LensCase{"equidistant3", LensProjection::equidistant, 195, 3, 70},
                                           LensCase{"equisolid4", LensProjection::equisolid, 185, 4, 70},
                                           LensCase{"stereographic3", LensProjection::stereographic, 190, 3, 70},
                                           // squeezed at the rim: the caps come from a few pixels only
                                           LensCase{"orthographic6", LensProjection::orthographic, 180, 6, 55}),
                         [](const auto& info) { return std::string(info.param.name); });

// Horizontal shots through 180-degree lenses reach the poles only at their
// rims; every pixel of the caps still shows the scene, not black.
TEST(RigWarp, FillsTheCapsWithA180DegreeLens)
{
    for (LensProjection projection : {LensProjection::equidistant, LensProjection::equisolid}) {
        LensModel lens;
        lens.projection = projection;
        lens.fieldOfView = 180;
        const PixelBuffer panorama = stitch(drawSet(evenRig(lens, 3, 130, 100, 49.5)), 100);
        const SceneError whole = compareWithScene(panorama, 90);
        EXPECT_GE(whole.darkest, 40) << static_cast<int>(projection);
        const SceneError middle = compareWithScene(panorama, 60);
        EXPECT_LT(middle.mean, 1.5) << static_cast<int>(projection);
    }
}

TEST(RigWarp, SameBytesForEveryThreadCount)
{
    LensModel lens;
    lens.fieldOfView = 190;
    RigGeometry geometry = evenRig(lens, 4, 150, 110, 52.25);
    geometry.shots[1].pose.pitch = 2;
    const RigSet set = drawSet(geometry);
    const int before = workerThreadCount();
    setWorkerThreadCount(1);
    const PixelBuffer one = stitch(set, 110);
    setWorkerThreadCount(7);
    const PixelBuffer seven = stitch(set, 110);
    setWorkerThreadCount(before);
    EXPECT_TRUE(one.pixels == seven.pixels);
}

// Seam size 0 fades across the whole overlap, a larger one narrows the fade:
// half-way between two shots both give the same mix, and a quarter of the way
// in only the wide fade takes the far shot in. Shot 2 was taken darker than
// the geometry says, so its share shows.
TEST(RigWarp, SeamSizeSetsTheWidthOfTheFade)
{
    LensModel lens;
    lens.fieldOfView = 200;
    const RigGeometry geometry = evenRig(lens, 3, 130, 100, 49.5);
    RigGeometry taken = geometry;
    taken.shots[1].photometry.exposure = 0.5;
    const RigSet set = drawSet(taken);
    auto greenAt = [&](double seamSize, int heading) {
        PixelBuffer panorama;
        panorama.allocate(360, 180);
        std::string reason;
        RigWarpOptions options;
        options.seamSize = seamSize;
        EXPECT_TRUE(warpRig(set.pointers(), geometry, options, panorama, reason));
        return pixelGreen(panorama.at(heading + 1, 90)); // on the horizon
    };
    // Shots 1 and 2 overlap from heading 20 to 100, the middle is 60.
    const int alone = greenAt(0.3, 25), dark = greenAt(0.3, 95);
    EXPECT_NEAR(dark, alone / 2, 2);
    EXPECT_NEAR(greenAt(0.0, 60), (alone + dark) / 2, 2);
    EXPECT_NEAR(greenAt(0.3, 60), (alone + dark) / 2, 2);
    EXPECT_NEAR(greenAt(0.3, 40), alone, 1);
    // The fade runs between the inner edges of the rims' bands (4 pixels of
    // this small circle, 8.08 degrees): at heading 40 the far shot lies 20
    // degrees inside its rim and the near one 60.
    const double band = 4 * 100 / 49.5;
    const double share = (20 - band) / ((60 - band) + (20 - band));
    EXPECT_NEAR(greenAt(0.0, 40), alone - (alone - dark) * share, 2);
}

TEST(RigWarp, RefusesInputsThatDoNotFit)
{
    LensModel lens;
    const RigGeometry geometry = evenRig(lens, 3, 40, 30, 14.5);
    const RigSet set = drawSet(geometry);
    struct Case {
        const char* what;
        RigGeometry geometry;
        int32_t panoramaWidth;
        double seamSize;
    };
    RigGeometry wrongSize = geometry, noCircle = geometry, darkShot = geometry, wideOrtho = geometry;
    wrongSize.shots[2].width = 41;
    noCircle.shots[1].circle.radius = 0;
    darkShot.shots[0].photometry.whiteBalance[1] = 0;
    wideOrtho.lens.projection = LensProjection::orthographic;
    wideOrtho.lens.fieldOfView = 190;
    RigGeometry missingShot = geometry;
    missingShot.shots.pop_back();
    const Case cases[] = {{"picture size", wrongSize, 60, 0.3},   {"circle", noCircle, 60, 0.3},
                          {"white balance", darkShot, 60, 0.3},   {"orthographic", wideOrtho, 60, 0.3},
                          {"shot count", missingShot, 60, 0.3},   {"panorama shape", geometry, 61, 0.3},
                          {"seam size", geometry, 60, 0.5}};
    for (const Case& c : cases) {
        PixelBuffer panorama;
        panorama.allocate(c.panoramaWidth, 30);
        panorama.pixels[0] = 7;
        RigWarpOptions options;
        options.seamSize = c.seamSize;
        std::string reason;
        EXPECT_FALSE(warpRig(set.pointers(), c.geometry, options, panorama, reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
        EXPECT_EQ(panorama.pixels[0], 7u) << c.what;
    }
}

} // namespace
