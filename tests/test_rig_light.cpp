// Light in the general stitch: exposure, white balance and the lens's
// fall-off fitted from the overlaps and divided out, the rims of the circles
// kept out of the overlaps, and caps no shot sees filled from around them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/rig/rig_photometry.h"
#include "engine/rig/rig_warp.h"
#include "tests/rig_drawing.h"
#include "tools/synth/synth_photometry.h"

namespace {

constexpr int32_t kN = 180;

std::vector<PixelBuffer> drawAll(const RigGeometry& geometry)
{
    std::vector<PixelBuffer> pictures;
    for (size_t k = 0; k < geometry.shots.size(); ++k)
        pictures.push_back(drawRigShot(geometry, k));
    return pictures;
}

std::vector<const PixelBuffer*> pointersTo(const std::vector<PixelBuffer>& pictures)
{
    std::vector<const PixelBuffer*> p;
    for (const PixelBuffer& picture : pictures)
        p.push_back(&picture);
    return p;
}

PixelBuffer stitch(const std::vector<PixelBuffer>& pictures, const RigGeometry& geometry, RigCapFill* fill = nullptr,
                   double seamSize = kRigDefaultSeamSize)
{
    PixelBuffer panorama;
    panorama.allocate(2 * kN, kN);
    RigWarpOptions options;
    options.capFill = fill;
    options.seamSize = seamSize;
    std::string reason;
    EXPECT_TRUE(warpRig(pointersTo(pictures), geometry, options, panorama, reason)) << reason;
    return panorama;
}

// The green channel over the scene's at a 0-based column and row from the top.
double greenRatio(const PixelBuffer& panorama, int32_t x, int32_t y)
{
    const RigVector d = panoramaDirection(x + 0.5, y + 0.5, panorama.width, panorama.height);
    return pixelGreen(panorama.at(x + 1, panorama.height - y)) / rigSceneColour(d)[1];
}

// The largest step of brightness (against the scene) across the middles of
// the overlaps of shots at even headings, rows within 45 degrees of the horizon.
double largestSeamStep(const PixelBuffer& panorama, int32_t shots)
{
    double largest = 0;
    for (int32_t k = 0; k < shots; ++k) {
        const int32_t middle = static_cast<int32_t>(std::lround((k + 0.5) * panorama.width / shots));
        double left = 0, right = 0;
        for (int32_t y = kN / 4; y < 3 * kN / 4; ++y)
            for (int32_t d = 1; d <= 4; ++d) {
                left += greenRatio(panorama, (middle - d + panorama.width) % panorama.width, y);
                right += greenRatio(panorama, (middle + d) % panorama.width, y);
            }
        largest = std::max(largest, std::fabs(left / right - 1));
    }
    return largest;
}

} // namespace

TEST(RigLight, FitsExposureWhiteBalanceAndFallOffAndEvensTheSeams)
{
    LensModel lens;
    lens.projection = LensProjection::equisolid;
    lens.fieldOfView = 190;
    const RigGeometry geometry = evenRig(lens, 4, 240, kN, 89);
    RigGeometry taken = geometry;
    const double exposures[4] = {0.85, 1.0, 1.18, 0.93};
    const std::array<double, 3> balances[4] = {{1.05, 1, 0.95}, {1, 1, 1}, {0.96, 1, 1.04}, {1.02, 1, 0.97}};
    for (size_t k = 0; k < 4; ++k) {
        taken.shots[k].photometry.exposure = exposures[k];
        taken.shots[k].photometry.whiteBalance = balances[k];
    }
    const Vignetting fallOff = synthVignetting(0.35);
    taken.lens.vignetteK1 = fallOff.k1;
    taken.lens.vignetteK2 = fallOff.k2;
    const std::vector<PixelBuffer> pictures = drawAll(taken);

    const double stepBefore = largestSeamStep(stitch(pictures, geometry), 4);
    RigGeometry fitted = geometry;
    const PhotometricModel model = fitRigPhotometry(pointersTo(pictures), fitted);
    const double stepAfter = largestSeamStep(stitch(pictures, fitted), 4);
    std::printf("%d pairs; largest seam step %.2f %% before the fit, %.2f %% after\n", model.pairsUsed,
                100 * stepBefore, 100 * stepAfter);

    // The truth with its logarithms centred over the shots, as the fit gives it.
    double means[3] = {0, 0, 0};
    for (size_t k = 0; k < 4; ++k) {
        means[0] += std::log(exposures[k]) / 4;
        means[1] += std::log(balances[k][0]) / 4;
        means[2] += std::log(balances[k][2]) / 4;
    }
    for (size_t k = 0; k < 4; ++k) {
        const ShotPhotometry& light = fitted.shots[k].photometry;
        EXPECT_NEAR(light.exposure / (exposures[k] / std::exp(means[0])), 1, 0.03) << k;
        EXPECT_NEAR(light.whiteBalance[0] / (balances[k][0] / std::exp(means[1])), 1, 0.03) << k;
        EXPECT_NEAR(light.whiteBalance[2] / (balances[k][2] / std::exp(means[2])), 1, 0.03) << k;
    }
    for (double r : {0.3, 0.6, 0.9})
        EXPECT_NEAR(lensVignetting(fitted.lens, r) / fallOff.at(r), 1, 0.03) << r;
    EXPECT_GT(stepBefore, 0.02);
    EXPECT_LT(stepAfter, 0.01);
}

// What the outermost pixels of every circle show, a bright fringe or an
// edge that darkens over more than a few pixels as real lenses give it,
// stays out of the panorama wherever another shot sees the place, which is
// everywhere here, even with the fade across the whole overlap (seam size 0).
TEST(RigLight, TheRimsOfTheCirclesStayOutOfTheOverlaps)
{
    LensModel lens;
    lens.fieldOfView = 195;
    const RigGeometry geometry = evenRig(lens, 3, 400, 300, 150);
    const struct {
        const char* what;
        uint32_t colour;
        double width; // pixels
    } rims[] = {{"bright fringe", packPixel(255, 0, 255), 2}, {"dark edge", packPixel(20, 20, 20), 7}};
    for (const auto& rim : rims) {
        std::vector<PixelBuffer> pictures = drawAll(geometry);
        const PixelBuffer clean = stitch(pictures, geometry, nullptr, 0.0);
        for (PixelBuffer& picture : pictures)
            for (int32_t row = 0; row < picture.height; ++row)
                for (int32_t column = 0; column < picture.width; ++column) {
                    const double r = std::hypot(column + 0.5 - 200, row + 0.5 - 150);
                    if (r <= 150 && r > 150 - rim.width)
                        picture.at(column + 1, row + 1) = rim.colour;
                }
        const PixelBuffer panorama = stitch(pictures, geometry, nullptr, 0.0);
        int touched = 0;
        for (size_t i = 0; i < panorama.pixels.size(); ++i)
            touched += std::abs(int(pixelGreen(panorama.pixels[i])) - int(pixelGreen(clean.pixels[i]))) > 1;
        EXPECT_EQ(touched, 0) << rim.what;
    }
}

// Lenses of 150 degrees on level shots leave both poles unseen: the caps,
// with what only the rims of the circles see around them, are filled from
// the ring of pixels around them, smoothly and never black, and the report
// says how far they reach.
TEST(RigLight, FillsCapsNoShotSeesFromTheRingAroundThem)
{
    LensModel lens;
    lens.fieldOfView = 150;
    const RigGeometry geometry = evenRig(lens, 3, 240, kN, 89);
    RigCapFill fill;
    const PixelBuffer panorama = stitch(drawAll(geometry), geometry, &fill);
    std::printf("unseen %lld, filled %lld; gaps %.1f degrees at the zenith, %.1f at the nadir\n",
                static_cast<long long>(fill.unseenPixels), static_cast<long long>(fill.filledPixels),
                fill.zenithGapDegrees, fill.nadirGapDegrees);
    EXPECT_GT(fill.filledPixels, 0);
    EXPECT_GE(fill.filledPixels, fill.unseenPixels); // and what only the rims see
    EXPECT_GT(fill.zenithGapDegrees, 5);
    EXPECT_LT(fill.zenithGapDegrees, 40);
    EXPECT_NEAR(fill.nadirGapDegrees, fill.zenithGapDegrees, 1);

    for (int32_t row : {1, kN}) {
        int darkest = 255, lightest = 0;
        for (int32_t x = 1; x <= panorama.width; ++x) {
            darkest = std::min(darkest, int(pixelGreen(panorama.at(x, row))));
            lightest = std::max(lightest, int(pixelGreen(panorama.at(x, row))));
        }
        EXPECT_GT(darkest, 20) << row;
        EXPECT_LE(lightest - darkest, 6) << row; // one point of the sphere: one value
    }
    // No step from row to row larger than the scene's own within the caps.
    int largestStep = 0;
    for (int32_t x = 1; x <= panorama.width; x += 3)
        for (int32_t y = 2; y <= kN; ++y)
            if (y <= kN / 6 || y > kN - kN / 6)
                largestStep = std::max(largestStep, std::abs(int(pixelGreen(panorama.at(x, y))) -
                                                             int(pixelGreen(panorama.at(x, y - 1)))));
    EXPECT_LE(largestStep, 4);
}

// Two shots of 150 degrees leave whole columns between them that no shot
// sees: those stay black (they are no cap), and the caps beside them are not
// darkened by them.
TEST(RigLight, ColumnsNoShotSeesStayOutOfTheCaps)
{
    LensModel lens;
    lens.fieldOfView = 150;
    const RigGeometry geometry = evenRig(lens, 2, 240, kN, 89);
    RigCapFill fill;
    const PixelBuffer panorama = stitch(drawAll(geometry), geometry, &fill);
    EXPECT_GT(fill.unseenPixels, fill.filledPixels);
    int blackColumns = 0, darkestCap = 255;
    for (int32_t x = 1; x <= panorama.width; ++x) {
        bool black = true;
        for (int32_t y = 1; y <= kN; ++y)
            black = black && panorama.at(x, y) == 0u;
        blackColumns += black;
        if (!black)
            for (int32_t y : {1, 2, kN - 1, kN})
                darkestCap = std::min(darkestCap, int(pixelGreen(panorama.at(x, y))));
    }
    EXPECT_GT(blackColumns, 0);
    EXPECT_GT(darkestCap, 20);
}
