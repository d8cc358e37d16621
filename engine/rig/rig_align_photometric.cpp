// The photometric search of a general set, for scenes with too few features
// (sky, sand, a white wall): the poses and field of view under which the
// overlaps look most alike, measured by the normalised correlation of grey
// samples, so that shots of different exposure still agree. A coarse global
// search over headings and field of view comes first, then a descent with
// shrinking steps on finer pictures.

#include <algorithm>
#include <cmath>

#include "common/thread_pool.h"
#include "engine/rig/rig_align_steps.h"

namespace {

constexpr double kDegree = kRigPi / 180;
constexpr double kCoarseRadius = 120;
constexpr double kFineRadius = 300;
constexpr double kSampleStepDegrees = 1.0;
constexpr double kSampleHalfHeightDegrees = 60;
constexpr double kRimMargin = 0.96;
constexpr double kLeastOverlapDegrees = 8;
constexpr int32_t kLeastSamples = 50;
// Coarse search: field of view around the start's, each heading around its
// start.
constexpr double kFieldOfViewReach = 15;
constexpr double kFieldOfViewStep = 3;
constexpr double kHeadingReach = 8;
constexpr double kHeadingStep = 2;
constexpr double kDescentSteps[] = {1.0, 0.5, 0.25, 0.1, 0.05};

RigVector normalise(RigVector v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

RigVector axisOf(const ShotPose& pose) { return cameraToWorld(pose).apply({0, 0, 1}); }

struct PairSamples {
    int32_t first = 0, second = 0;
    std::vector<RigVector> directions;
};

// Sample directions over each overlap at the start geometry, on a grid of
// longitude and latitude about the mid-axis.
std::vector<PairSamples> overlapSamples(const RigGeometry& g)
{
    std::vector<PairSamples> pairs;
    const size_t shots = g.shots.size();
    for (size_t i = 0; i < shots; ++i)
        for (size_t j = i + 1; j < shots; ++j) {
            const RigVector ai = axisOf(g.shots[i].pose), aj = axisOf(g.shots[j].pose);
            const double cosApart = std::clamp(ai.x * aj.x + ai.y * aj.y + ai.z * aj.z, -1.0, 1.0);
            const double apart = std::acos(cosApart) / kDegree;
            if (apart > g.lens.fieldOfView - kLeastOverlapDegrees)
                continue;
            PairSamples p{int32_t(i), int32_t(j), {}};
            const RigVector mid{ai.x + aj.x, ai.y + aj.y, ai.z + aj.z};
            const double midLength = std::sqrt(mid.x * mid.x + mid.y * mid.y + mid.z * mid.z);
            // The overlap lies around the mid-axis in heading (nearly opposite
            // axes: the band around both sides).
            const double midHeading = midLength > 0.3 ? std::atan2(mid.x, mid.z) : std::atan2(ai.x, ai.z) + kRigPi / 2;
            const double half = g.lens.fieldOfView / 2 - apart / 2 + 5;
            for (double lat = -kSampleHalfHeightDegrees; lat <= kSampleHalfHeightDegrees; lat += kSampleStepDegrees)
                for (double lon = -half; lon <= half; lon += kSampleStepDegrees / std::max(0.3, std::cos(lat * kDegree))) {
                    const double h = midHeading + lon * kDegree, e = lat * kDegree;
                    p.directions.push_back(normalise({std::sin(h) * std::cos(e), std::sin(e), std::cos(h) * std::cos(e)}));
                    if (midLength <= 0.3)
                        p.directions.push_back(
                            normalise({-std::sin(h) * std::cos(e), std::sin(e), -std::cos(h) * std::cos(e)}));
                }
            pairs.push_back(p);
        }
    return pairs;
}

bool sampleShot(const RigGreyPicture& grey, const LensModel& lens, const RigShot& shot, const RigRotation& toCamera,
                RigVector d, double& value)
{
    double px = 0, py = 0;
    if (!worldToPicture(lens, shot, toCamera, d, px, py))
        return false;
    const double dx = px - shot.circle.centreX, dy = py - shot.circle.centreY;
    if (dx * dx + dy * dy > std::pow(shot.circle.radius * kRimMargin, 2))
        return false;
    value = grey.sample(px, py);
    return value >= 0;
}

// Sum over the pairs of one minus the correlation of their samples; pairs
// with too few common samples count as uncorrelated.
double disagreement(const std::vector<RigGreyPicture>& greys, const RigGeometry& g,
                    const std::vector<PairSamples>& pairs)
{
    std::vector<RigRotation> toCamera;
    for (const RigShot& s : g.shots)
        toCamera.push_back(cameraToWorld(s.pose).transposed());
    double total = 0;
    for (const PairSamples& p : pairs) {
        const size_t i = size_t(p.first), j = size_t(p.second);
        double n = 0, s1 = 0, s2 = 0, s11 = 0, s22 = 0, s12 = 0;
        for (const RigVector& d : p.directions) {
            double v1 = 0, v2 = 0;
            if (!sampleShot(greys[i], g.lens, g.shots[i], toCamera[i], d, v1) ||
                !sampleShot(greys[j], g.lens, g.shots[j], toCamera[j], d, v2))
                continue;
            n += 1;
            s1 += v1;
            s2 += v2;
            s11 += v1 * v1;
            s22 += v2 * v2;
            s12 += v1 * v2;
        }
        if (n < kLeastSamples) {
            total += 1;
            continue;
        }
        const double c11 = s11 - s1 * s1 / n, c22 = s22 - s2 * s2 / n, c12 = s12 - s1 * s2 / n;
        total += c11 > 0 && c22 > 0 ? 1 - c12 / std::sqrt(c11 * c22) : 1;
    }
    return total;
}

// Headings one shot after the other around their start, for one field of view.
RigGeometry coarseHeadings(const std::vector<RigGreyPicture>& greys, RigGeometry g,
                           const std::vector<PairSamples>& pairs, double& cost)
{
    const RigGeometry start = g;
    for (size_t k = 1; k < g.shots.size(); ++k) {
        double bestCost = 0, bestYaw = start.shots[k].pose.yaw;
        for (double off = -kHeadingReach; off <= kHeadingReach + 1e-9; off += kHeadingStep) {
            g.shots[k].pose.yaw = start.shots[k].pose.yaw + off;
            const double c = disagreement(greys, g, pairs);
            if (off == -kHeadingReach || c < bestCost) {
                bestCost = c;
                bestYaw = g.shots[k].pose.yaw;
            }
        }
        g.shots[k].pose.yaw = bestYaw;
    }
    cost = disagreement(greys, g, pairs);
    return g;
}

// Coordinate descent over the field of view and every pose but the first.
RigGeometry descend(const std::vector<RigGreyPicture>& greys, RigGeometry g, const std::vector<PairSamples>& pairs,
                    double& cost)
{
    cost = disagreement(greys, g, pairs);
    for (double step : kDescentSteps) {
        bool moved = true;
        for (int round = 0; moved && round < 8; ++round) {
            moved = false;
            std::vector<double*> values{&g.lens.fieldOfView};
            for (size_t k = 1; k < g.shots.size(); ++k)
                values.insert(values.end(), {&g.shots[k].pose.yaw, &g.shots[k].pose.pitch, &g.shots[k].pose.roll});
            for (double* v : values)
                for (double sign : {1.0, -1.0}) {
                    const double kept = *v;
                    *v = kept + sign * step;
                    const double c = disagreement(greys, g, pairs);
                    if (c < cost) {
                        cost = c;
                        moved = true;
                        break;
                    }
                    *v = kept;
                }
        }
    }
    return g;
}

} // namespace

RigGeometry searchRigPhotometric(const std::vector<const PixelBuffer*>& pictures, const RigGeometry& start,
                                 double& residual)
{
    const std::vector<RigGreyPicture> coarse = reduceRigPictures(pictures, start, kCoarseRadius);
    const std::vector<RigGreyPicture> fine = reduceRigPictures(pictures, start, kFineRadius);
    const std::vector<PairSamples> pairs = overlapSamples(start);

    const int steps = static_cast<int>(std::lround(kFieldOfViewReach / kFieldOfViewStep));
    std::vector<RigGeometry> found(size_t(2 * steps + 1));
    std::vector<double> costs(found.size());
    parallelFor(static_cast<int64_t>(found.size()), 1, [&](int64_t begin, int64_t end) {
        for (int64_t n = begin; n < end; ++n) {
            RigGeometry g = start;
            g.lens.fieldOfView = start.lens.fieldOfView + (n - steps) * kFieldOfViewStep;
            if (g.lens.projection == LensProjection::orthographic && g.lens.fieldOfView > 180) {
                costs[size_t(n)] = 1e300;
                continue;
            }
            found[size_t(n)] = coarseHeadings(coarse, g, pairs, costs[size_t(n)]);
        }
    });
    const size_t best = size_t(std::min_element(costs.begin(), costs.end()) - costs.begin());
    RigGeometry g = descend(coarse, found[best], pairs, residual);
    g = descend(fine, g, pairs, residual);
    residual /= std::max<size_t>(1, pairs.size());
    return g;
}
