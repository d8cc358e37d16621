// The alignment of general sets against the truth of synthetic sets: lenses
// of every projection from 180 to 195 degrees, tripods that lean, headings
// turned by hand, three and four shots, pictures of different sizes. The
// alignment starts where a set without camera data starts: an equidistant
// lens of the default field of view, even headings, level shots.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/thread_pool.h"
#include "engine/rig/rig_align.h"
#include "tools/synth/synth_rig.h"

namespace {

struct AlignCase {
    const char* name;
    LensProjection projection;
    double fieldOfView;
    double b; // radial correction
    std::vector<double> yaw, pitch, roll;
    std::vector<std::pair<int32_t, int32_t>> sizes; // one per shot
    // Orthographic lenses squeeze the overlaps near the rim, where features
    // give the angles less sharply.
    double poseTolerance = 0.1;
};

// Angle in degrees of the rotation that takes one to the other.
double angleBetween(const RigRotation& p, const RigRotation& q)
{
    double trace = 0;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            trace += p.m[size_t(k * 3 + i)] * q.m[size_t(k * 3 + i)];
    return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0)) * 180 / kRigPi;
}

RigRotation relative(const RigGeometry& g, size_t i, size_t j)
{
    const RigRotation a = cameraToWorld(g.shots[i].pose).transposed(), b = cameraToWorld(g.shots[j].pose);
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

RigGeometry truthOf(const AlignCase& c)
{
    const int32_t shots = static_cast<int32_t>(c.yaw.size());
    LensModel lens;
    lens.projection = c.projection;
    lens.fieldOfView = c.fieldOfView;
    lens.b = c.b;
    RigGeometry g = evenSynthRig(lens, shots, 0, 0, 0);
    for (size_t k = 0; k < size_t(shots); ++k) {
        RigShot& s = g.shots[k];
        s.width = c.sizes[k].first;
        s.height = c.sizes[k].second;
        // A circle a little inside the shorter side, a little off the middle.
        s.circle = {s.width / 2.0 + 3.25, s.height / 2.0 - 1.5, 0.485 * std::min(s.width, s.height)};
        s.pose = {c.yaw[k], c.pitch[k], c.roll[k]};
    }
    return g;
}

RigGeometry startOf(const RigGeometry& truth)
{
    RigGeometry g = truth;
    g.lens = LensModel{};
    g.lens.fieldOfView = 185;
    for (size_t k = 0; k < g.shots.size(); ++k)
        g.shots[k].pose = {360.0 * k / g.shots.size(), 0, 0};
    return g;
}

void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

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

std::vector<const PixelBuffer*> pointersTo(const std::vector<PixelBuffer>& pictures)
{
    std::vector<const PixelBuffer*> views;
    for (const PixelBuffer& p : pictures)
        views.push_back(&p);
    return views;
}

class RigAlignAgainstTruth : public ::testing::TestWithParam<AlignCase> {};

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
        if (o.second == o.first + 1) {
            EXPECT_GE(o.matches, 30) << o.first << "-" << o.second;
        }
    }
    // The matches fix the shots relative to each other; the first shot's
    // heading is where the set starts.
    for (size_t i = 0; i < truth.shots.size(); ++i)
        for (size_t j = i + 1; j < truth.shots.size(); ++j)
            EXPECT_LT(angleBetween(relative(result.geometry, i, j), relative(truth, i, j)), c.poseTolerance) << i << "-" << j;
    EXPECT_NEAR(result.geometry.shots[0].pose.yaw, 0, 1e-9);
}

const std::pair<int32_t, int32_t> k900x600{900, 600}, k960x640{960, 640}, k720x700{720, 700};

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
                  {-0.5, 1.5, 0, 2}, {2, 0, -1, 0}, {k960x640, k960x640, k960x640, k960x640}, 0.25}),
    [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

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
        const std::vector<const PixelBuffer*> pictures(r.pictures, &picture);
        RigAlignResult result;
        std::string reason;
        EXPECT_FALSE(alignRig(pictures, r.start, result, reason)) << r.what;
        EXPECT_FALSE(reason.empty()) << r.what;
    }
}

} // namespace
