#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "acquisition/current_picture.h"
#include "common/settings_record.h"
#include "tests/test_support.h"
#include "tools/synth/synth_set.h"

namespace {

constexpr double kDegree = kPi / 180;

// Pixel of a top-down picture position (x right, y down from the top-left).
uint32_t topDown(const PixelBuffer& p, int32_t x, int32_t y) { return p.at(x + 1, p.height - y); }

bool isBlack(uint32_t p) { return (p & 0xFFFFFF) == 0; }

// A camera whose circle the stitcher cuts exactly at integer frame offsets.
SynthCamera testCamera(int32_t width, int32_t height, int32_t offsetX, int32_t offsetY)
{
    SynthCamera c;
    c.width = width;
    c.height = height;
    c.centreX = offsetX + height / 2.0;
    c.centreY = offsetY + height / 2.0;
    c.diameter = 0.967 * height;
    c.fieldOfView = 180.0 * 20 / 19;
    return c;
}

struct Spot {
    double heading, elevation; // degrees
};

// An equirectangular scene, grey with small red discs (3 degrees radius).
SynthScene spotScene(const std::vector<Spot>& spots)
{
    PixelBuffer picture;
    picture.allocate(1440, 720);
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            const Vec3 d = directionOf((x + 0.5) / picture.width * 2 * kPi, kPi / 2 - (y + 0.5) / picture.height * kPi);
            uint32_t colour = packPixel(110, 110, 110);
            for (const Spot& s : spots)
                if (std::acos(std::min(1.0, dot(d, directionOf(s.heading * kDegree, s.elevation * kDegree)))) <
                    3 * kDegree)
                    colour = packPixel(230, 20, 20);
            picture.at(x + 1, picture.height - y) = colour;
        }
    SynthScene scene;
    EXPECT_TRUE(synthSceneFromPicture(picture, scene));
    return scene;
}

// Centroid (top-down, pixel k spanning k to k + 1) of the red near a point;
// false when there is hardly any.
bool redCentroid(const PixelBuffer& p, double nearX, double nearY, double& x, double& y)
{
    double sum = 0, sx = 0, sy = 0;
    for (int32_t py = int32_t(nearY) - 12; py <= int32_t(nearY) + 12; ++py)
        for (int32_t px = int32_t(nearX) - 12; px <= int32_t(nearX) + 12; ++px) {
            if (px < 0 || py < 0 || px >= p.width || py >= p.height)
                continue;
            const uint32_t v = topDown(p, px, py);
            const double w = std::max(0, pixelRed(v) - pixelGreen(v));
            sum += w;
            sx += w * (px + 0.5);
            sy += w * (py + 0.5);
        }
    if (sum < 1000)
        return false;
    x = sx / sum;
    y = sy / sum;
    return true;
}

// Where an equidistant lens with its axis at the given heading images a
// direction; false when the direction lies outside the image circle.
bool equidistantPosition(const SynthCamera& c, double axisHeading, Spot s, double& x, double& y)
{
    const double d = (s.heading - axisHeading) * kDegree, e = s.elevation * kDegree;
    const double right = std::cos(e) * std::sin(d), up = std::sin(e), ahead = std::cos(e) * std::cos(d);
    const double theta = std::acos(ahead);
    if (theta > c.fieldOfView / 2 * kDegree)
        return false;
    const double r = theta / (c.fieldOfView / 2 * kDegree) * c.diameter / 2;
    x = c.centreX + r * right / std::hypot(right, up);
    y = c.centreY - r * up / std::hypot(right, up);
    return true;
}

// The stitcher's path from a panorama position (X from the left edge, Yb from
// the bottom edge, in pixels) back into picture k of the set: the part's place
// in the panorama, the equidistant stitch projection with a span of 2 pi, the
// load zoom f - f / 20 and the frame cut at the given offsets.
void stitcherSource(const SynthCamera& c, int k, int32_t offsetX, int32_t offsetY, double X, double Yb,
                    double& x, double& y)
{
    const int32_t n = c.height;
    const double half = n / 2.0 - 0.5; // centre of a part, 0-based
    double column, row;                // 1-based part pixel, fractional
    if (k == 1) {
        const int32_t leftEnd = n / 2, rightStart = 2 * n - leftEnd;
        column = X < leftEnd ? X + 0.5 + leftEnd : X + 0.5 - rightStart;
        row = Yb + 0.5;
    } else {
        const int32_t partX = static_cast<int32_t>(std::nearbyint(k == 2 ? n / 6.0 : n - n / 6.0));
        column = X + 1.5 - partX;
        row = Yb - 0.5; // laid one row up
    }
    const double dx = column - 1 - half, dy = row - 1 - half;
    const double radiansPerPixel = kPi / n, scale = n / kPi;
    const double lon = dx * radiansPerPixel, col = 1.570796f - dy * radiansPerPixel;
    const double s = std::sin(col), a = std::sin(lon) * s, r = std::hypot(std::cos(col), a);
    const double theta = std::atan(r / (std::cos(lon) * s));
    const double u = a * scale * theta / r, v = std::cos(col) * scale * theta / r;
    const double f = c.diameter / n, load = f - f / 20;
    const double frameX = half + u * load, frameY = half + v * load; // 0-based, frameY from the bottom
    x = offsetX + frameX + 0.5;
    y = c.height - frameY - 0.5 + offsetY;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

int runSynth(const std::string& arguments)
{
    const std::string command = std::string(quoted(VELMORA_CLI)) + " synth " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t fileCount(const std::filesystem::path& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

} // namespace

TEST(SynthNaming, MembersFollowTheSetNumbering)
{
    struct Case {
        const char *first, *second, *third;
    };
    for (const Case c : {Case{"dscn0041.jpg", "dscn0042.jpg", "dscn0043.jpg"},
                         Case{"img9999.jpg", "img10000.jpg", "img10001.jpg"},
                         Case{"/a/b/set0098.JPG", "/a/b/set0099.JPG", "/a/b/set0100.JPG"},
                         Case{"x0000.tif", "x0001.tif", "x0002.tif"}}) {
        EXPECT_EQ(synthMemberName(c.first, 1), c.first);
        EXPECT_EQ(synthMemberName(c.first, 2), c.second);
        EXPECT_EQ(synthMemberName(c.first, 3), c.third);
    }
}

TEST(SynthCameraDefaults, CircleSitsWhereTheDefaultSettingsCutTheFrame)
{
    const SettingsRecord defaults{};
    const SynthCamera c = defaultSynthCamera(2048, 1536);
    // The frame of side 1536 cut at the stored offsets has the circle in its middle.
    EXPECT_DOUBLE_EQ(c.centreX - 1536 / 2.0, defaults.savedOffsetX);
    EXPECT_DOUBLE_EQ(c.centreY - 1536 / 2.0, defaults.savedOffsetY);
    EXPECT_NEAR(c.diameter / 1536, defaults.savedFocus, 1e-6);
    // Loaded at f - f / 20, the circle spans 20/19 of the part's 180 degrees.
    EXPECT_NEAR(c.fieldOfView, 180.0 * 20 / 19, 1e-9);
    EXPECT_NEAR(loadStepFieldOfView(1600, 1536), 180.0 * 30 / 29, 1e-9);
}

// The image circle is where it was asked for, black outside and lit inside.
TEST(SynthRender, ImageCircleIsCleanAndInPlace)
{
    const SynthScene interior;
    SynthCamera shifted = testCamera(256, 192, 20, 3);
    shifted.centreX += 0.3;
    shifted.diameter = 170.4;
    for (const SynthCamera& c : {defaultSynthCamera(256, 192), shifted})
        for (int k = 1; k <= 3; ++k) {
            PixelBuffer p;
            renderSynthPicture(interior, c, k, 0, SynthQuality{}, p);
            ASSERT_EQ(p.width, 256);
            ASSERT_EQ(p.height, 192);
            double count = 0, sx = 0, sy = 0;
            for (int32_t y = 0; y < p.height; ++y)
                for (int32_t x = 0; x < p.width; ++x) {
                    const double r = std::hypot(x + 0.5 - c.centreX, y + 0.5 - c.centreY);
                    const uint32_t v = topDown(p, x, y);
                    if (r > c.diameter / 2 + 0.75) {
                        ASSERT_TRUE(isBlack(v)) << x << "," << y;
                    }
                    if (r < c.diameter / 2 - 1) {
                        ASSERT_FALSE(isBlack(v)) << x << "," << y;
                    }
                    if (!isBlack(v)) {
                        count += 1;
                        sx += x + 0.5;
                        sy += y + 0.5;
                    }
                }
            EXPECT_NEAR(sx / count, c.centreX, 0.1) << k;
            EXPECT_NEAR(sy / count, c.centreY, 0.1) << k;
            // Pixels touched by the rim count whole, so the area reads a little wide.
            EXPECT_NEAR(2 * std::sqrt(count / kPi), c.diameter, 1.5) << k;
        }
}

// A feature at a known direction lands where the equidistant model puts it in
// every picture that sees it, and where the ground truth's layout puts it; the
// stitcher's path back from where the stitched panorama shows it ends on it.
TEST(SynthRender, FeaturesLandWhereTheGeometrySaysInPicturesAndTruth)
{
    const std::vector<Spot> spots = {{10, 5},   {330, -20}, {60, 10},  {130, 25},
                                     {100, -40}, {250, 50},  {200, 0}, {290, -10}};
    const SynthScene scene = spotScene(spots);
    const int32_t offsetX = 26, offsetY = 1;
    const SynthCamera c = testCamera(256, 192, offsetX, offsetY);
    const int32_t n = c.height;

    PixelBuffer truth;
    renderSynthTruth(scene, n, SynthQuality{}, truth);
    ASSERT_EQ(truth.width, 2 * n);
    ASSERT_EQ(truth.height, n);
    std::array<PixelBuffer, 3> pictures;
    for (int k = 1; k <= 3; ++k)
        renderSynthPicture(scene, c, k, 0, SynthQuality{}, pictures[k - 1]);

    for (const Spot& s : spots) {
        // Truth: columns are heading from the left edge, rows colatitude from the top.
        const double truthX = s.heading / 360 * 2 * n, truthY = (90 - s.elevation) / 180 * n;
        double x = 0, y = 0;
        ASSERT_TRUE(redCentroid(truth, truthX, truthY, x, y)) << s.heading;
        EXPECT_NEAR(x, truthX, 0.2) << s.heading;
        EXPECT_NEAR(y, truthY, 0.2) << s.heading;

        int seenBy = 0;
        for (int k = 1; k <= 3; ++k) {
            double ex = 0, ey = 0;
            const bool visible = equidistantPosition(c, kSynthHeadings[k - 1], s, ex, ey);
            const bool found = redCentroid(pictures[k - 1], ex, ey, x, y);
            ASSERT_EQ(found, visible) << s.heading << " in picture " << k;
            if (!visible)
                continue;
            ++seenBy;
            EXPECT_NEAR(x, ex, 0.2) << s.heading << " in picture " << k;
            EXPECT_NEAR(y, ey, 0.2) << s.heading << " in picture " << k;
            // Picture 1 is part 1, picture 2 part 3, picture 3 part 2. Parts
            // 2 and 3 are laid one column left and one row up of the truth.
            const double delta = std::remainder(s.heading - kSynthHeadings[k - 1], 360);
            if (std::fabs(delta) > 90)
                continue; // outside the part
            const double shift = k == 1 ? 0 : 1;
            double sx = 0, sy = 0;
            stitcherSource(c, k, offsetX, offsetY, std::fmod(truthX - shift + 2 * n, 2 * n), n - truthY + shift,
                           sx, sy);
            EXPECT_NEAR(sx, x, 0.2) << s.heading << " stitched from picture " << k;
            EXPECT_NEAR(sy, y, 0.2) << s.heading << " stitched from picture " << k;
        }
        EXPECT_GE(seenBy, 1) << s.heading;
    }
}

TEST(SynthRender, TruthOfAnEquirectangularSceneIsThatPicture)
{
    PixelBuffer picture;
    picture.allocate(64, 32);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = packPixel(i * 7 % 256, i * 13 % 256, i % 251);
    SynthScene scene;
    ASSERT_TRUE(synthSceneFromPicture(picture, scene));
    SynthQuality single;
    single.supersampling = 1;
    PixelBuffer truth;
    renderSynthTruth(scene, 32, single, truth);
    EXPECT_EQ(truth.pixels, picture.pixels);
}

// Exposure brightens its own picture only; noise has the asked spread and
// follows the seed.
TEST(SynthRender, ExposureAndNoise)
{
    PixelBuffer grey;
    grey.allocate(8, 4);
    std::fill(grey.pixels.begin(), grey.pixels.end(), packPixel(100, 100, 100));
    SynthScene scene;
    ASSERT_TRUE(synthSceneFromPicture(grey, scene));
    const SynthCamera c = testCamera(64, 48, 8, 0);
    auto centre = [&](const PixelBuffer& p) { return pixelGreen(topDown(p, 32, 24)); };

    PixelBuffer dark, normal, bright;
    renderSynthPicture(scene, c, 1, -1, SynthQuality{}, dark);
    renderSynthPicture(scene, c, 2, 0, SynthQuality{}, normal);
    renderSynthPicture(scene, c, 3, 1, SynthQuality{}, bright);
    // sRGB 100 is 0.1274 in linear light; half and twice that are sRGB 71 and 138.
    EXPECT_EQ(centre(normal), 100);
    EXPECT_NEAR(centre(dark), 71, 1);
    EXPECT_NEAR(centre(bright), 138, 1);

    SynthQuality noisy;
    noisy.noise = 4;
    PixelBuffer a, b, other;
    renderSynthPicture(scene, c, 1, 0, noisy, a);
    renderSynthPicture(scene, c, 1, 0, noisy, b);
    noisy.seed = 2;
    renderSynthPicture(scene, c, 1, 0, noisy, other);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_NE(a.pixels, other.pixels);
    double sum = 0, squares = 0, count = 0;
    for (int32_t y = 10; y < 38; ++y)
        for (int32_t x = 18; x < 46; ++x) {
            const double v = pixelRed(topDown(a, x, y)) - 100.0;
            sum += v;
            squares += v * v;
            ++count;
        }
    EXPECT_NEAR(sum / count, 0, 0.6);
    EXPECT_NEAR(std::sqrt(squares / count), 4, 0.6);
}

TEST(SynthCommand, WritesANumberedSetWithTruthAndParameters)
{
    ScratchFolder scratch;
    PixelBuffer picture;
    const std::string folder = scratch.file("out");
    ASSERT_EQ(runSynth("--size 128x96 --supersampling 1 --out " + quoted(folder) + " --name abc9999.jpg"), 0);
    const SynthCamera c = defaultSynthCamera(128, 96);
    for (const char* name : {"abc9999.jpg", "abc10000.jpg", "abc10001.jpg"}) {
        ASSERT_TRUE(loadPictureFile(picture, folder + "/" + name)) << name;
        ASSERT_EQ(picture.width, 128);
        ASSERT_EQ(picture.height, 96);
        // Black outside the circle but for the compression's faint ripples.
        int brightest = 0;
        for (int32_t y = 0; y < 96; ++y)
            for (int32_t x = 0; x < 128; ++x)
                if (std::hypot(x + 0.5 - c.centreX, y + 0.5 - c.centreY) > c.diameter / 2 + 3) {
                    const uint32_t v = topDown(picture, x, y);
                    brightest = std::max({brightest, pixelRed(v), pixelGreen(v), pixelBlue(v)});
                }
        EXPECT_LE(brightest, 24) << name;
        EXPECT_GT(pixelGreen(topDown(picture, 60, 48)), 20) << name;
    }
    ASSERT_TRUE(loadPictureFile(picture, folder + "/abc9999_truth.jpg"));
    EXPECT_EQ(picture.width, 192);
    EXPECT_EQ(picture.height, 96);
    const std::vector<uint8_t> text = readBytes(folder + "/abc9999_params.txt");
    const std::string parameters(text.begin(), text.end());
    EXPECT_NE(parameters.find("picture_size = 128 x 96"), std::string::npos);
    EXPECT_NE(parameters.find("abc10001.jpg"), std::string::npos);
    EXPECT_EQ(fileCount(folder), 5u);
}

TEST(SynthCommand, WritesTheTruthAsBmpOrNotAtAll)
{
    ScratchFolder scratch;
    ASSERT_EQ(runSynth("--size 32x24 --supersampling 1 --out " + quoted(scratch.file("a")) +
                       " --truth t.bmp --truth-height 20"),
              0);
    const std::vector<uint8_t> bmp = readBytes(scratch.file("a/t.bmp"));
    ASSERT_EQ(bmp.size(), 54u + 40 * 20 * 4);
    EXPECT_EQ(bmp[18], 40);
    EXPECT_EQ(bmp[22], 20);
    ASSERT_EQ(runSynth("--size 32x24 --supersampling 1 --no-truth --out " + quoted(scratch.file("b"))), 0);
    EXPECT_EQ(fileCount(scratch.file("b")), 4u);
}

TEST(SynthCommand, WritesAGeneralSetWithItsTrueGeometry)
{
    ScratchFolder scratch;
    PixelBuffer picture;
    const std::string folder = scratch.file("rig");
    ASSERT_EQ(runSynth("--shots 4 --projection stereographic --fov 192 --abc 0,-0.02,0 --yaw 0,91,182,268 "
                       "--pitch 1,0,-1,0 --roll 0,2,0,-2 --sizes 96x64,120x80,96x64,100x90 --supersampling 1 "
                       "--out " + quoted(folder) + " --name rig0009.jpg"),
              0);
    const int32_t sizes[4][2] = {{96, 64}, {120, 80}, {96, 64}, {100, 90}};
    const char* const names[4] = {"rig0009.jpg", "rig0010.jpg", "rig0011.jpg", "rig0012.jpg"};
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(loadPictureFile(picture, folder + "/" + names[k])) << names[k];
        EXPECT_EQ(picture.width, sizes[k][0]);
        EXPECT_EQ(picture.height, sizes[k][1]);
        // The circle sits in the middle of each picture: bright there, black in the corner.
        EXPECT_GT(pixelGreen(topDown(picture, sizes[k][0] / 2, sizes[k][1] / 2)), 20) << names[k];
        EXPECT_LE(pixelGreen(topDown(picture, 1, 1)), 24) << names[k];
    }
    const std::vector<uint8_t> text = readBytes(folder + "/rig0009_params.txt");
    const std::string parameters(text.begin(), text.end());
    for (const char* line : {"lens = stereographic", "field_of_view = 192.0000", "radial_correction = 0.0000 -0.0200 0.0000",
                             "shots = 4", "picture2 = rig0010.jpg   size 120 x 80, circle 60.0000 40.0000 30.9440, "
                             "pose 91.0000 0.0000 2.0000"})
        EXPECT_NE(parameters.find(line), std::string::npos) << line;
    EXPECT_EQ(fileCount(folder), 6u);
}

TEST(SynthCommand, RejectsBadRequestsWithoutWritingAnything)
{
    ScratchFolder scratch;
    const std::string base = "--size 32x24 --supersampling 1 --out " + quoted(scratch.file("x")) + " ";
    // Requests the options refuse are usage errors (2); a scene that cannot be read is a failure (1).
    for (const std::string bad : {"--name pic1.jpg", "--name name0001.png", "--name sub/dir0001.jpg",
                                  "--name my.set0001.jpg", "--name abcd01x1.jpg", "--size 0x0",
                                  "--size 100000x10", "--size 32", "--quality 0", "--diameter -3",
                                  "--fov 0", "--exposure 1,2", "--supersampling 9", "--truth synth0002.jpg",
                                  "--truth t.png", "--frobnicate 1", "--quality", "a.jpg b.jpg", "--shots 9",
                                  "--shots 1", "--projection fisheye", "--shots 3 --yaw 0,120",
                                  "--sizes 32x24,32x24", "--abc 0,0", "--projection orthographic --fov 190",
                                  "--abc 0,-1,0"}) {
        EXPECT_EQ(runSynth(base + bad), 2) << bad;
        EXPECT_FALSE(std::filesystem::exists(scratch.file("x"))) << bad;
    }
    for (const std::string bad : {"missing-scene.jpg"}) {
        EXPECT_EQ(runSynth(base + bad), 1) << bad;
        EXPECT_FALSE(std::filesystem::exists(scratch.file("x"))) << bad;
    }
}
