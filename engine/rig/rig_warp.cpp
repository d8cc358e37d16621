#include "engine/rig/rig_warp.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "common/thread_pool.h"
#include "engine/cubic_stencil.h"
#include "engine/rig/rig_rim.h"

namespace {

constexpr double kDegree = kRigPi / 180.0;
// Panorama rows per piece of work.
constexpr int64_t kRowsPerPiece = 4;
// Pixels between the circle's rim and the furthest sample.
constexpr double kRimInset = 3.0;
// What the coverage of a panorama pixel records for the fill of the caps.
constexpr uint8_t kUnseen = 0;
constexpr uint8_t kSeenByRimOnly = 1; // only within the rim bands: dark edges, fringes
constexpr uint8_t kSeen = 2;
// Smallest picture the 4 x 4 stencil fits in.
constexpr int32_t kSmallestPicture = 4;

// The cubic interpolation over the 4 x 4 stencil whose bottom-left pixel is
// `stencil`, fractions (fx, fy) in lanes 0 and 1; blue, green, red and the
// fourth byte in the lanes of the result, unrounded.
inline __m128 cubicSample(const uint32_t* stencil, ptrdiff_t stride, __m128 fraction)
{
    const CubicWeights w = cubicWeights(fraction);
    const __m128 x0 = broadcast<0>(w.w0), x1 = broadcast<0>(w.w1), x2 = broadcast<0>(w.w2), x3 = broadcast<0>(w.w3);
    const __m128 t0 = _mm_mul_ps(broadcast<1>(w.w0), weightedRow(stencil, x0, x1, x2, x3));
    const __m128 t1 = _mm_mul_ps(broadcast<1>(w.w1), weightedRow(stencil + stride, x0, x1, x2, x3));
    const __m128 t2 = _mm_mul_ps(broadcast<1>(w.w2), weightedRow(stencil + 2 * stride, x0, x1, x2, x3));
    const __m128 t3 = _mm_mul_ps(broadcast<1>(w.w3), weightedRow(stencil + 3 * stride, x0, x1, x2, x3));
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(t0, t1), t2), t3);
}

// Everything a shot's pixels need, fixed before the first row.
struct ShotPlan {
    const uint32_t* pixels = nullptr; // bottom row first
    ptrdiff_t stride = 0;
    int32_t width = 0, height = 0;
    RigRotation worldToCamera;
    LensModel lens;
    ShotCircle circle;
    double rimAngle = 0;        // radians from the axis to the rim
    double weightedRim = 0;     // radians from the axis to the inner edge of the rim band
    double cosRim = 0;          // directions with a smaller axis cosine lie beyond the rim
    double rimIdealRadius = 0;  // the projection's radius of the rim
    double insetRadius = 0;     // pixels; the sample never lies further out
    double radiansPerPixel = 0; // near the rim, to turn a distance to the picture's edge into an angle
    bool cutByEdge = false;     // part of the circle lies off the picture
    // 1 / (exposure x white balance) for blue, green, red; 0 for the fourth byte.
    std::array<float, 4> gain{};
};

bool idealRadius(LensProjection projection, double theta, double& r)
{
    switch (projection) {
    case LensProjection::equidistant: r = theta; return true;
    case LensProjection::equisolid: r = 2 * std::sin(theta / 2); return theta <= kRigPi;
    case LensProjection::stereographic: r = 2 * std::tan(theta / 2); return theta < kRigPi * 0.999;
    case LensProjection::orthographic: r = std::sin(theta); return theta <= kRigPi / 2;
    }
    return false;
}

// The projection's radius of a unit camera direction whose distance from the
// axis is `side`, without the trigonometry where the projection allows.
inline double idealRadiusOf(LensProjection projection, double side, double z)
{
    switch (projection) {
    case LensProjection::equidistant: return std::atan2(side, z);
    case LensProjection::equisolid: return side * std::sqrt(2 / (1 + z)); // 2 sin(theta / 2)
    case LensProjection::stereographic: return 2 * side / (1 + z);      // 2 tan(theta / 2)
    case LensProjection::orthographic: return side;                     // sin(theta)
    }
    return 0;
}

// atan2(y, x) for y >= 0 to within 1e-5 radians: enough to rank the shots
// and weigh the cross-fade, and far cheaper than the library's.
inline double roughAngle(double y, double x)
{
    const double ax = std::fabs(x);
    const bool steep = y > ax;
    const double q = steep ? ax / y : (ax > 0 ? y / ax : 0);
    const double q2 = q * q;
    double a = q * (0.9998660 + q2 * (-0.3302995 + q2 * (0.1801410 + q2 * (-0.0851330 + q2 * 0.0208351))));
    if (steep)
        a = kRigPi / 2 - a;
    return x < 0 ? kRigPi - a : a;
}

// Nearest integer, halves to even, under the default rounding mode; exact
// for the picture positions, which are far below 2^51.
inline double nearestInteger(double value)
{
    constexpr double kShift = 6755399441055744.0; // 1.5 x 2^52
    return (value + kShift) - kShift;
}

// What a shot contributes to one panorama pixel: how far inside its usable
// circle the direction lies, and where its picture is sampled.
struct ShotSample {
    int32_t shot = -1;
    double margin = 0; // radians; above 0 inside
    RigVector camera;  // the direction in the shot's camera frame
    double side = 0;   // its distance from the axis
    bool located = false;
    int32_t column = 0, row = 0; // nearest pixel, 0-based, rows from the bottom
    __m128 fraction = _mm_setzero_ps();
    float falloff = 1; // the lens's vignetting at the sample
};

// Where the shot's picture shows its direction; false when that lies off
// the picture.
inline bool locate(const ShotPlan& plan, ShotSample& sample)
{
    const LensModel& lens = plan.lens;
    const RigVector& v = sample.camera;
    const double r = idealRadiusOf(lens.projection, sample.side, v.z) / plan.rimIdealRadius;
    const double radius = r * (((lens.a * r + lens.b) * r + lens.c) * r + (1 - lens.a - lens.b - lens.c));
    // Within kRimInset of the rim the stencil would reach the black outside
    // the circle; there the sample is taken that far inside instead.
    const double reach = std::min(plan.circle.radius * radius, plan.insetRadius);
    const double scale = sample.side > 0 ? reach / sample.side : 0;
    // Picture position (pixel centres at k + 0.5, y down) to 0-based column
    // and bottom-up row.
    const double column = plan.circle.centreX + v.x * scale - 0.5;
    const double row = plan.height - 0.5 - (plan.circle.centreY - v.y * scale);
    const double c = nearestInteger(column), rr = nearestInteger(row);
    if (!(c >= 0 && c <= plan.width - 1 && rr >= 0 && rr <= plan.height - 1))
        return false;
    if (plan.cutByEdge) {
        // A circle cut by the picture's edge fades out towards that edge too.
        const double edge = std::min(std::min(column + 0.5, plan.width - 0.5 - column),
                                     std::min(row + 0.5, plan.height - 0.5 - row));
        sample.margin = std::min(sample.margin, edge * plan.radiansPerPixel);
    }
    sample.column = static_cast<int32_t>(c);
    sample.row = static_cast<int32_t>(rr);
    sample.fraction = _mm_setr_ps(static_cast<float>(column - c), static_cast<float>(row - rr), 0, 0);
    sample.falloff = static_cast<float>(lensVignetting(lens, radius));
    sample.located = true;
    return true;
}

// False when the shot does not see the direction. Pictures whose circle is
// whole are only located once the shot is chosen.
inline bool seeInShot(const ShotPlan& plan, const RigVector& direction, ShotSample& sample)
{
    sample.camera = plan.worldToCamera.apply(direction);
    const RigVector& v = sample.camera;
    if (v.z < plan.cosRim)
        return false;
    sample.side = std::sqrt(v.x * v.x + v.y * v.y);
    sample.margin = plan.weightedRim - roughAngle(sample.side, v.z);
    sample.located = false;
    return !plan.cutByEdge || locate(plan, sample);
}

struct WarpPlan {
    std::vector<ShotPlan> shots;
    int32_t width = 0, height = 0;
    std::vector<double> sinHeading, cosHeading; // per panorama column
    double seamSize = 0, seamSlope = 0;
};

// Weight of the second-best shot in the cross-fade: t runs from 0 where only
// the best shot is inside its circle to 0.5 where both lie equally deep.
inline float secondWeight(const WarpPlan& plan, double best, double second)
{
    if (second <= 0)
        return 0;
    const double t = second / (best + second);
    return static_cast<float>(std::clamp(plan.seamSlope * (t - plan.seamSize), 0.0, 1.0));
}

// The cubic sample of a shot with its light divided out. Next to the
// picture's edge the stencil repeats the edge pixels.
inline __m128 correctedSample(const ShotPlan& shot, const ShotSample& sample)
{
    __m128 value;
    if (sample.column >= 1 && sample.column <= shot.width - 3 && sample.row >= 1 && sample.row <= shot.height - 3) {
        value = cubicSample(shot.pixels + (sample.row - 1) * shot.stride + (sample.column - 1), shot.stride,
                            sample.fraction);
    } else {
        uint32_t stencil[16];
        for (int j = 0; j < 4; ++j) {
            const ptrdiff_t r = std::clamp(sample.row - 1 + j, 0, static_cast<int32_t>(shot.height) - 1);
            for (int i = 0; i < 4; ++i) {
                const ptrdiff_t c = std::clamp(sample.column - 1 + i, 0, static_cast<int32_t>(shot.width) - 1);
                stencil[j * 4 + i] = shot.pixels[r * shot.stride + c];
            }
        }
        value = cubicSample(stencil, 4, sample.fraction);
    }
    return _mm_mul_ps(value, _mm_div_ps(_mm_loadu_ps(shot.gain.data()), _mm_set1_ps(sample.falloff)));
}

inline uint32_t toPixel(__m128 sum)
{
    const __m128i rounded = _mm_cvtps_epi32(sum); // nearest, halves to even
    const __m128i words = _mm_packs_epi32(rounded, rounded);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))) & 0x00FFFFFFu;
}

// One panorama row, y counted from the top; depends on nothing but the plan.
void warpRow(const WarpPlan& plan, int32_t y, uint32_t* out, uint8_t* seen)
{
    const double elevation = kRigPi / 2 - kRigPi * (y + 0.5) / plan.height;
    const double cosE = std::cos(elevation), sinE = std::sin(elevation);
    const size_t shots = plan.shots.size();
    for (int32_t x = 0; x < plan.width; ++x) {
        const RigVector direction{plan.sinHeading[x] * cosE, sinE, plan.cosHeading[x] * cosE};
        // The two shots that see the direction deepest inside their circles.
        ShotSample best, second, candidate;
        for (size_t s = 0; s < shots; ++s) {
            if (!seeInShot(plan.shots[s], direction, candidate))
                continue;
            candidate.shot = static_cast<int32_t>(s);
            if (best.shot < 0 || candidate.margin > best.margin) {
                second = best;
                best = candidate;
            } else if (second.shot < 0 || candidate.margin > second.margin) {
                second = candidate;
            }
        }
        if (best.shot >= 0 && !best.located && !locate(plan.shots[best.shot], best)) {
            best = second; // off its picture: only a circle larger than the picture
            second.shot = -1;
            if (best.shot >= 0 && !best.located && !locate(plan.shots[best.shot], best))
                best.shot = -1;
        }
        seen[x] = best.shot < 0 ? kUnseen : best.margin > 0 ? kSeen : kSeenByRimOnly;
        if (best.shot < 0) {
            out[x] = 0;
            continue;
        }
        __m128 sum = correctedSample(plan.shots[best.shot], best);
        float w = second.shot < 0 ? 0.0f : secondWeight(plan, std::max(best.margin, 0.0), second.margin);
        if (w > 0 && !second.located && !locate(plan.shots[second.shot], second))
            w = 0;
        if (w > 0) {
            const __m128 other = correctedSample(plan.shots[second.shot], second);
            sum = _mm_add_ps(_mm_mul_ps(sum, _mm_set1_ps(1 - w)), _mm_mul_ps(other, _mm_set1_ps(w)));
        }
        out[x] = toPixel(sum);
    }
}

bool planShot(const PixelBuffer& picture, const LensModel& lens, const RigShot& shot, ShotPlan& plan,
              std::string& reason)
{
    if (picture.width != shot.width || picture.height != shot.height || picture.width < kSmallestPicture ||
        picture.height < kSmallestPicture ||
        picture.pixels.size() < static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) {
        reason = "a picture does not have the size its shot gives";
        return false;
    }
    const double rim = lens.fieldOfView * kDegree / 2;
    double rimIdeal = 0;
    if (!(shot.circle.radius > 0) || !(rim > 0 && rim <= kRigPi) || !idealRadius(lens.projection, rim, rimIdeal) ||
        !(rimIdeal > 0)) {
        reason = "the lens or a shot's image circle cannot be used";
        return false;
    }
    const ShotPhotometry& light = shot.photometry;
    plan.pixels = picture.data();
    plan.stride = picture.width;
    plan.width = picture.width;
    plan.height = picture.height;
    plan.worldToCamera = cameraToWorld(shot.pose).transposed();
    plan.lens = lens;
    plan.circle = shot.circle;
    plan.rimAngle = rim;
    plan.cosRim = std::cos(rim) - 1e-12;
    plan.rimIdealRadius = rimIdeal;
    plan.radiansPerPixel = rim / shot.circle.radius;
    // Inside the rim band measured on the picture the weight has fallen to
    // zero wherever another shot sees the place.
    plan.weightedRim = rim - measureRimBand(picture, shot.circle) * plan.radiansPerPixel;
    plan.insetRadius = std::max(0.0, shot.circle.radius - kRimInset);
    const ShotCircle& circle = shot.circle;
    plan.cutByEdge = circle.centreX - circle.radius < 0 || circle.centreX + circle.radius > shot.width ||
                     circle.centreY - circle.radius < 0 || circle.centreY + circle.radius > shot.height;
    for (int channel = 0; channel < 3; ++channel) {
        // Lanes are blue, green, red; the white balance is red, green, blue.
        const double g = light.exposure * light.whiteBalance[2 - channel];
        if (!(g > 0) || !std::isfinite(g)) {
            reason = "a shot's exposure or white balance is not a positive number";
            return false;
        }
        plan.gain[channel] = static_cast<float>(1 / g);
    }
    return true;
}

} // namespace

int32_t rigPanoramaHeight(const RigGeometry& geometry)
{
    int32_t n = 0;
    for (const RigShot& shot : geometry.shots)
        n = std::max(n, shot.height);
    return n;
}

bool warpRig(const std::vector<const PixelBuffer*>& pictures, const RigGeometry& geometry,
             const RigWarpOptions& options, PixelBuffer& panorama, std::string& reason)
{
    if (pictures.size() != geometry.shots.size() || pictures.empty() || pictures.size() > kRigMostShots) {
        reason = "the set needs one picture per shot, 1 to 10 shots";
        return false;
    }
    if (panorama.height < 1 || panorama.width != 2 * panorama.height ||
        panorama.pixels.size() < static_cast<size_t>(panorama.width) * static_cast<size_t>(panorama.height)) {
        reason = "the panorama is not 2N x N";
        return false;
    }
    if (!(options.seamSize >= 0 && options.seamSize < 0.5)) {
        reason = "the seam size lies outside 0 to 0.5";
        return false;
    }
    WarpPlan plan;
    plan.shots.resize(pictures.size());
    for (size_t s = 0; s < pictures.size(); ++s)
        if (!pictures[s] || !planShot(*pictures[s], geometry.lens, geometry.shots[s], plan.shots[s], reason))
            return false;
    plan.width = panorama.width;
    plan.height = panorama.height;
    plan.seamSize = options.seamSize;
    plan.seamSlope = 1 / (1 - 2 * options.seamSize);
    plan.sinHeading.resize(plan.width);
    plan.cosHeading.resize(plan.width);
    for (int32_t x = 0; x < plan.width; ++x) {
        const double heading = 2 * kRigPi * (x + 0.5) / plan.width;
        plan.sinHeading[x] = std::sin(heading);
        plan.cosHeading[x] = std::cos(heading);
    }
    uint32_t* pixels = panorama.data();
    const int32_t height = plan.height;
    std::vector<uint8_t> seen(static_cast<size_t>(plan.width) * static_cast<size_t>(height), 0);
    parallelFor(height, kRowsPerPiece, [&](int64_t begin, int64_t end) {
        for (int64_t y = begin; y < end; ++y)
            warpRow(plan, static_cast<int32_t>(y), pixels + (height - 1 - y) * static_cast<ptrdiff_t>(plan.width),
                    seen.data() + y * static_cast<ptrdiff_t>(plan.width));
    });
    const RigCapFill filled = fillUnseenCaps(panorama, seen);
    if (options.capFill)
        *options.capFill = filled;
    return true;
}
