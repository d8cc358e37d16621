// The alignment of general sets against the truth of synthetic sets: lenses
// of every projection from 180 to 195 degrees, tripods that lean, headings
// turned by hand, three and four shots, pictures of different sizes. The
// alignment starts where a set without camera data starts: an equidistant
// lens of the default field of view, even headings, level shots.

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <string>
#include <vector>

#include "common/thread_pool.h"
#include "engine/rig/rig_align.h"
#include "engine/rig/rig_warp.h"
#include "tools/synth/synth_rig.h"

namespace {

// One synthetic set. The length of yaw sets the number of shots, and truthOf reads pitch, roll and
// sizes at the same indices, so these must be at least as long.
struct AlignCase {
    const char* name;
    LensProjection projection;
    double fieldOfView;
    double b; // radial correction
    std::vector<double> yaw, pitch, roll;
    std::vector<std::pair<int32_t, int32_t>> sizes; // one per shot
};

// Angle in degrees of the rotation that takes one to the other.
double angleBetween(const RigRotation& p, const RigRotation& q)
{
    // Summing the products entry by entry gives the trace of p transposed times q, which is 1 + 2
    // cos(angle) for a rotation. A quarter turn has trace 1, so acos(0) = 90 degrees. The clamp
    // keeps rounding from pushing the cosine past 1, where acos would return NaN for two equal
    // rotations.
    double trace = 0;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            trace += p.m[size_t(k * 3 + i)] * q.m[size_t(k * 3 + i)];
    return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0)) * 180 / kRigPi;
}

// The product a * b with entries stored row by row: applied to a vector, b acts first.
RigRotation multiply(const RigRotation& a, const RigRotation& b)
{
    RigRotation r;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += a.m[size_t(x * 3 + k)] * b.m[size_t(k * 3 + y)];
            r.m[size_t(x * 3 + y)] = s;
        }
    return r;
}

// Shot j's orientation as seen from shot i. A turn G of the whole rig cancels, since (G Ri)
// transposed times (G Rj) is Ri transposed times Rj, so poses can be compared even when two
// geometries lean differently.
RigRotation relative(const RigGeometry& g, size_t i, size_t j)
{
    return multiply(cameraToWorld(g.shots[i].pose).transposed(), cameraToWorld(g.shots[j].pose));
}

RigGeometry truthOf(const AlignCase& c)
{
    const int32_t shots = static_cast<int32_t>(c.yaw.size());
    LensModel lens;
    lens.projection = c.projection;
    lens.fieldOfView = c.fieldOfView;
    lens.b = c.b;
    // The zero sizes are only placeholders: the loop gives each shot its own size, circle and
    // pose.
    RigGeometry g = evenSynthRig(lens, shots, 0, 0, 0);
    for (size_t k = 0; k < size_t(shots); ++k) {
        // A 900 x 600 picture gets its circle's centre at 453.25, 298.5 and a radius of 0.485 *
        // 600 = 291, which leaves the circle wholly inside the picture.
        RigShot& s = g.shots[k];
        s.width = c.sizes[k].first;
        s.height = c.sizes[k].second;
        // A circle a little inside the shorter side, a little off the middle.
        s.circle = {s.width / 2.0 + 3.25, s.height / 2.0 - 1.5, 0.485 * std::min(s.width, s.height)};
        s.pose = {c.yaw[k], c.pitch[k], c.roll[k]};
    }
    return g;
}

// Sizes and circles stay those of the truth; lens and poses are thrown away. Three shots start at
// 0, 120 and 240 degrees, four at 0, 90, 180 and 270, whatever the true headings are.
RigGeometry startOf(const RigGeometry& truth)
{
    RigGeometry g = truth;
    g.lens = LensModel{};
    g.lens.fieldOfView = 185;
    for (size_t k = 0; k < g.shots.size(); ++k)
        g.shots[k].pose = {360.0 * k / g.shots.size(), 0, 0};
    return g;
}

// GoogleTest finds this by argument type, so it has to stay in the namespace of AlignCase;
// failures then show the case's name instead of its raw bytes.
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

// Pictures keep the order of the shots, which alignRig and warpRig are later given by index. The
// scene is a default SynthScene, the same that sceneTruth renders, or the PSNR would compare two
// different worlds.
std::vector<PixelBuffer> renderTruth(const RigGeometry& truth)
{
    const SynthScene scene;
    SynthQuality quality;
    quality.supersampling = 2;
    std::vector<PixelBuffer> pictures(truth.shots.size());
    for (size_t k = 0; k < pictures.size(); ++k)
        renderRigPicture(scene, truth, int32_t(k), 0, quality, pictures[k]);
    return pictures;
}

// The pointers reach into the given vector, so it must outlive them and must not be resized while
// they are in use.
std::vector<const PixelBuffer*> pointersTo(const std::vector<PixelBuffer>& pictures)
{
    std::vector<const PixelBuffer*> views;
    for (const PixelBuffer& p : pictures)
        views.push_back(&p);
    return views;
}

// Peak signal to noise ratio in dB over the three colour channels; the top byte is left out. Both
// pictures need the same size. A mean squared error of 65 gives about 30 dB, and the floor of 1e-9
// turns identical pictures into about 138 dB instead of a division by zero.
double psnrAgainst(const PixelBuffer& truth, const PixelBuffer& panorama)
{
    double sum = 0;
    size_t count = 0;
    // Rows 5 % to 95 %: the poles' rows squeeze whole circles of headings.
    for (int32_t r = truth.height / 20; r < truth.height - truth.height / 20; ++r)
        for (int32_t c = 0; c < truth.width; ++c) {
            const uint32_t a = truth.pixels[size_t(r) * truth.width + c];
            const uint32_t b = panorama.pixels[size_t(r) * panorama.width + c];
            for (int shift : {0, 8, 16}) {
                const double d = double((a >> shift) & 255) - double((b >> shift) & 255);
                sum += d * d;
            }
            count += 3;
        }
    return 10 * std::log10(255.0 * 255.0 / std::max(1e-9, sum / count));
}

// PSNR against the scene's truth of the set stitched with a geometry.
double stitchPsnr(const std::vector<PixelBuffer>& pictures, const RigGeometry& geometry, const PixelBuffer& scene)
{
    // Given the scene's size so that psnrAgainst can compare pixel with pixel. A failed warp is
    // reported with EXPECT because ASSERT cannot be used in a function that returns a value.
    PixelBuffer panorama;
    panorama.allocate(scene.width, scene.height);
    std::string reason;
    EXPECT_TRUE(warpRig(pointersTo(pictures), geometry, RigWarpOptions{}, panorama, reason)) << reason;
    return psnrAgainst(scene, panorama);
}

PixelBuffer sceneTruth(const RigGeometry& truth)
{
    SynthQuality quality;
    quality.supersampling = 2;
    PixelBuffer scene;
    renderSynthTruth(SynthScene{}, rigPanoramaHeight(truth), quality, scene);
    return scene;
}

// The found geometry turned as a whole to lie closest to the truth's shots:
// how the rig leaned is beyond what the pictures tell.
RigGeometry leantLikeTruth(const RigGeometry& found, const RigGeometry& truth)
{
    // Least squares over all shots: the one rotation G that brings every G * found closest to its
    // true pose comes from the sum of truth * found transposed.
    Eigen::Matrix3d sum = Eigen::Matrix3d::Zero();
    for (size_t k = 0; k < truth.shots.size(); ++k) {
        const RigRotation t = cameraToWorld(truth.shots[k].pose), f = cameraToWorld(found.shots[k].pose);
        // The rotations are stored row by row while Eigen defaults to columns; without RowMajor
        // each matrix would be read as its transpose, which is the opposite rotation.
        sum += Eigen::Matrix<double, 3, 3, Eigen::RowMajor>(t.m.data()) *
               Eigen::Matrix<double, 3, 3, Eigen::RowMajor>(f.m.data()).transpose();
    }
    // For shots that agree, the sum is close to their number times a single rotation. Leaving out
    // the singular values removes that scale and the small stretch from pose errors, so U * V
    // transposed is the rotation itself.
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(sum, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const Eigen::Matrix3d nearest = svd.matrixU() * svd.matrixV().transpose();
    RigRotation g;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            g.m[size_t(i * 3 + j)] = nearest(i, j);
    RigGeometry turned = found;
    for (RigShot& s : turned.shots) {
        const RigRotation r = multiply(g, cameraToWorld(s.pose));
        // Angles are read back from the matrix, so these entries must follow the layout of
        // cameraToWorld: m[5] is the sine of the pitch, and in the other two pairs the cosine of
        // the pitch is a common factor that atan2 cancels while the pitch stays within 90 degrees.
        // An m[5] of 0.5 means a pitch of 30 degrees. The clamp keeps rounding from giving asin a
        // value beyond 1.
        s.pose.pitch = std::asin(std::clamp(r.m[5], -1.0, 1.0)) * 180 / kRigPi;
        s.pose.yaw = std::atan2(r.m[2], r.m[8]) * 180 / kRigPi;
        s.pose.roll = std::atan2(r.m[3], r.m[4]) * 180 / kRigPi;
    }
    return turned;
}

class RigAlignAgainstTruth : public ::testing::TestWithParam<AlignCase> {};

// Renders a set from a known geometry, aligns it from the blind start and compares lens, relative
// poses and finally the stitched picture with the truth.
TEST_P(RigAlignAgainstTruth, FindsLensAndPoses)
{
    const AlignCase& c = GetParam();
    const RigGeometry truth = truthOf(c);
    const std::vector<PixelBuffer> pictures = renderTruth(truth);
    const std::vector<const PixelBuffer*> views = pointersTo(pictures);

    RigAlignResult result;
    std::string reason;
    ASSERT_TRUE(alignRig(views, startOf(truth), result, reason)) << reason;
    EXPECT_EQ(result.method, RigAlignMethod::features);
    EXPECT_EQ(result.geometry.lens.projection, c.projection);
    EXPECT_NEAR(result.geometry.lens.fieldOfView, c.fieldOfView, 0.3);
    EXPECT_LT(result.residualPixels, 1.0);
    for (const RigOverlapMatches& o : result.overlaps) {
        // Only shots next to each other in the list have to share 30 matches; a pair such as 0-2
        // may have fewer.
        if (o.second == o.first + 1) {
            EXPECT_GE(o.matches, 30) << o.first << "-" << o.second;
        }
    }
    // The matches fix the shots relative to each other; the first shot's
    // heading is where the set starts.
    for (size_t i = 0; i < truth.shots.size(); ++i)
        for (size_t j = i + 1; j < truth.shots.size(); ++j)
            EXPECT_LT(angleBetween(relative(result.geometry, i, j), relative(truth, i, j)), 0.1) << i << "-" << j;
    // Both startOf and the true sets put shot 0 at heading 0, so the alignment must leave that
    // heading where it was.
    EXPECT_NEAR(result.geometry.shots[0].pose.yaw, 0, 1e-9);

    const PixelBuffer scene = sceneTruth(truth);
    const double truePsnr = stitchPsnr(pictures, truth, scene);
    // The lean is taken out first, as a tilted panorama would score badly against the scene even
    // with perfect relative poses. The 1 dB allowed below the true geometry's own stitch is about
    // a quarter more squared error.
    const double alignedPsnr = stitchPsnr(pictures, leantLikeTruth(result.geometry, truth), scene);
    EXPECT_GT(alignedPsnr, truePsnr - 1) << "true geometry " << truePsnr << " dB";
}

const std::pair<int32_t, int32_t> k900x600{900, 600}, k960x640{960, 640}, k720x700{720, 700};

// The headings lie up to 5 degrees from the even ones the search starts with, such as 115 against
// 120. The last argument makes the case names part of the test names, so they must be unique and
// hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Sets, RigAlignAgainstTruth,
    ::testing::Values(
        AlignCase{"equidistant190", LensProjection::equidistant, 190, 0, {0, 122, 237}, {0.5, -1, 1.5}, {1, -0.5, 0},
                  {k900x600, k900x600, k900x600}},
        AlignCase{"equisolid185Sizes", LensProjection::equisolid, 185, 0, {0, 115, 244}, {-2, 1, 0.5}, {0, 2, -1},
                  {k900x600, k960x640, k720x700}},
        AlignCase{"equidistant183Corrected", LensProjection::equidistant, 183, -0.04, {0, 125, 235}, {2, -2, 0},
                  {0.5, 1, -2}, {k960x640, k900x600, k960x640}},
        AlignCase{"stereographic195", LensProjection::stereographic, 195, 0, {0, 124, 238}, {1, 2, -1}, {-1.5, 0, 1},
                  {k900x600, k900x600, k960x640}},
        AlignCase{"equisolid180FourShots", LensProjection::equisolid, 180, 0, {0, 93, 176, 272}, {1, 0, -1, 0.5},
                  {0, 1, 0, -1}, {k900x600, k960x640, k900x600, k960x640}},
        AlignCase{"orthographic180FourShots", LensProjection::orthographic, 180, 0, {0, 87, 184, 266},
                  {-0.5, 1.5, 0, 2}, {2, 0, -1, 0}, {k960x640, k960x640, k960x640, k960x640}}),
    [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

// The pictures are rendered once before the loop, so the thread count can influence nothing but
// the alignment.
TEST(RigAlign, SameGeometryForEveryThreadCount)
{
    const AlignCase c{"threads", LensProjection::equisolid, 188, 0, {0, 118, 243}, {1, -1, 0}, {0, 1, -1},
                      {k900x600, k900x600, k900x600}};
    const RigGeometry truth = truthOf(c);
    const std::vector<PixelBuffer> pictures = renderTruth(truth);
    std::vector<RigAlignResult> results(2);
    const int threadCounts[2] = {1, 3};
    for (int n = 0; n < 2; ++n) {
        setWorkerThreadCount(threadCounts[n]);
        std::string reason;
        ASSERT_TRUE(alignRig(pointersTo(pictures), startOf(truth), results[size_t(n)], reason)) << reason;
    }
    setWorkerThreadCount(0);
    // Compared with EXPECT_EQ, bit for bit, not within a tolerance. Sums of doubles depend on
    // their order, so this holds only while the split of work among threads does not change the
    // order in which results are combined.
    const RigGeometry& a = results[0].geometry;
    const RigGeometry& b = results[1].geometry;
    EXPECT_EQ(a.lens.fieldOfView, b.lens.fieldOfView);
    EXPECT_EQ(a.lens.b, b.lens.b);
    for (size_t k = 0; k < a.shots.size(); ++k) {
        EXPECT_EQ(a.shots[k].pose.yaw, b.shots[k].pose.yaw);
        EXPECT_EQ(a.shots[k].pose.pitch, b.shots[k].pose.pitch);
        EXPECT_EQ(a.shots[k].pose.roll, b.shots[k].pose.roll);
        EXPECT_EQ(a.shots[k].circle.centreX, b.shots[k].circle.centreX);
    }
    EXPECT_EQ(results[0].residualPixels, results[1].residualPixels);
}

// The matches cannot tell how the whole rig leaned; a camera that looks a
// little up and to one side on a level turn is what they fix, so the set
// is stitched as the truth's geometry stitches it.
TEST(RigAlign, AlignedStitchIsAsGoodAsTheTruesStitch)
{
    // All shots share one pitch and one roll, so the rig as a whole stands level, unlike the sets
    // above with a different lean for each shot.
    const AlignCase c{"stitch", LensProjection::equisolid, 186, 0, {0, 123, 236}, {1.5, 1.5, 1.5}, {-1, -1, -1},
                      {k900x600, k960x640, k900x600}};
    const RigGeometry truth = truthOf(c);
    const std::vector<PixelBuffer> pictures = renderTruth(truth);
    RigAlignResult result;
    std::string reason;
    ASSERT_TRUE(alignRig(pointersTo(pictures), startOf(truth), result, reason)) << reason;

    const PixelBuffer scene = sceneTruth(truth);
    const double truePsnr = stitchPsnr(pictures, truth, scene);
    // The found geometry is used as it came, without leantLikeTruth: here the alignment must also
    // get the level right by itself.
    const double alignedPsnr = stitchPsnr(pictures, result.geometry, scene);
    // A floor for the reference, about 206 in mean squared error; without it two equally poor
    // stitches would pass the comparison below.
    EXPECT_GT(truePsnr, 25);
    EXPECT_GT(alignedPsnr, truePsnr - 1) << "true geometry " << truePsnr << " dB";
}

// Every refusal has to return false and also give a reason. Most cases start from a geometry of
// three shots and spoil one thing in it.
TEST(RigAlign, RefusesSetsItCannotAlign)
{
    PixelBuffer picture;
    picture.allocate(300, 200);
    const RigGeometry good = evenSynthRig(LensModel{}, 3, 300, 200, 190);
    struct Refusal {
        const char* what;
        RigGeometry start;
        size_t pictures;
    };
    std::vector<Refusal> cases;
    // Here and with nine shots the number of pictures fits the geometry, so it is the number of
    // shots that has to be refused.
    cases.push_back({"one shot", evenSynthRig(LensModel{}, 1, 300, 200, 190), 1});
    cases.push_back({"nine shots", evenSynthRig(LensModel{}, 9, 300, 200, 190), 9});
    cases.push_back({"a picture missing", good, 2});
    RigGeometry wrongSize = good;
    wrongSize.shots[1].width = 320;
    cases.push_back({"a picture of another size", wrongSize, 3});
    RigGeometry noCircle = good;
    noCircle.shots[2].circle.radius = 0;
    cases.push_back({"no circle", noCircle, 3});
    for (const Refusal& r : cases) {
        // The same 300 x 200 picture stands in for every shot, which is why a shot 320 wide no
        // longer fits its picture. The count comes from the case, not from the geometry, so that
        // it can fall short.
        const std::vector<const PixelBuffer*> pictures(r.pictures, &picture);
        RigAlignResult result;
        std::string reason;
        EXPECT_FALSE(alignRig(pictures, r.start, result, reason)) << r.what;
        EXPECT_FALSE(reason.empty()) << r.what;
    }
}

// Sky-like scene: broad smooth shading with no corner or blob that a feature
// detector would keep.
SynthScene smoothScene()
{
    PixelBuffer picture;
    picture.allocate(1024, 512);
    for (int32_t r = 0; r < 512; ++r)
        for (int32_t c = 0; c < 1024; ++c) {
            // Heading and elevation at the pixel's centre, from -90 degrees at row 0 upwards.
            const double h = 2 * kRigPi * (c + 0.5) / 1024, e = kRigPi * ((r + 0.5) / 512 - 0.5);
            // The heading enters only as h and 3h, so the shading closes after a full turn and
            // leaves no edge where the last column meets the first. The amplitudes add up to 0.48,
            // which keeps v between 0.02 and 0.98.
            const double v = 0.5 + 0.25 * std::sin(h + 0.7) * std::cos(e) + 0.15 * std::sin(2 * e + 0.3) +
                             0.08 * std::cos(3 * h - 2 * e);
            const int grey = static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
            // A grey of 120 becomes 120, 140 and 215: the channels differ, and the third falls as
            // the others rise.
            picture.pixels[size_t(r) * 1024 + c] = packPixel(grey, std::min(255, grey + 20), 255 - grey / 3);
        }
    SynthScene scene;
    synthSceneFromPicture(picture, scene);
    return scene;
}

TEST(RigAlign, FeaturelessSetFallsBackToThePhotometricSearch)
{
    const AlignCase c{"sky", LensProjection::equidistant, 188.8, 0, {0, 122.37, 236.61}, {0.6, -0.4, 0.3}, {0.2, 0.7, -0.5},
                      {k900x600, k900x600, k900x600}};
    const RigGeometry truth = truthOf(c);
    const SynthScene scene = smoothScene();
    SynthQuality quality;
    quality.supersampling = 2;
    std::vector<PixelBuffer> pictures(truth.shots.size());
    // Done here and not through renderTruth, which would draw the default scene.
    for (size_t k = 0; k < pictures.size(); ++k)
        renderRigPicture(scene, truth, int32_t(k), 0, quality, pictures[k]);
    RigAlignResult result;
    std::string reason;
    ASSERT_TRUE(alignRig(pointersTo(pictures), startOf(truth), result, reason)) << reason;
    // Shows that the fallback really ran; the limits below are wider than those for matched
    // features, 0.5 against 0.3 degrees for the lens and 0.3 against 0.1 for the poses.
    EXPECT_EQ(result.method, RigAlignMethod::photometric);
    EXPECT_NEAR(result.geometry.lens.fieldOfView, c.fieldOfView, 0.5);
    for (size_t i = 0; i < truth.shots.size(); ++i)
        for (size_t j = i + 1; j < truth.shots.size(); ++j)
            EXPECT_LT(angleBetween(relative(result.geometry, i, j), relative(truth, i, j)), 0.3) << i << "-" << j;
    // Overlaps may still be listed after the fallback, but none may claim a match.
    for (const RigOverlapMatches& o : result.overlaps)
        EXPECT_EQ(o.matches, 0);
}

} // namespace
