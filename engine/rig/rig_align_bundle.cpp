// Bundle adjustment of a general set: every matched feature is a direction
// in the world, seen in two shots; the poses, the shared lens and each
// picture's circle centre move until the features project where they were
// found, under a robust loss that lets the few false matches go.

#include <algorithm>
#include <cmath>
#include <memory>

#include <ceres/ceres.h>
#include <ceres/sphere_manifold.h>

#include "engine/rig/rig_align_steps.h"

namespace {

constexpr double kDegree = kRigPi / 180;
// How firmly each circle centre stays where it was measured (pixels).
constexpr double kCentreSigma = 1.0;
// The matches fix the shots relative to each other only: this tiny pull
// towards a level rig keeps the solver off the directions they leave free
// (the rig is levelled exactly afterwards).
constexpr double kLevelWeight = 0.01; // residual per degree of pitch or roll
// A match whose error is beyond this many robust scales is dropped before
// the second solve.
constexpr double kOutlierScales = 3;
constexpr int kMostIterations = 100;
constexpr double kWidestOrthographic = 180;

// The orthographic radius goes on growing past 90 degrees here (mirrored),
// so that a point that strays there while the solver moves pulls back
// instead of failing the evaluation; the field of view itself stays at 180.
template <typename T>
T idealRadius(LensProjection projection, const T& theta)
{
    switch (projection) {
    case LensProjection::equidistant: return theta;
    case LensProjection::equisolid: return T(2) * sin(theta / T(2));
    case LensProjection::stereographic: return T(2) * tan(theta / T(2));
    case LensProjection::orthographic: return theta <= T(kRigPi / 2) ? sin(theta) : T(2) - sin(theta);
    }
    return theta;
}

// Picture position of a world direction seen by a shot.
struct Projector {
    LensProjection projection;
    double radius;

    template <typename T>
    bool operator()(const T* pose, const T* lens, const T* centre, const T* point, T* position) const
    {
        using std::cos;
        using std::sin;
        const T ch = cos(pose[0]), sh = sin(pose[0]), cp = cos(pose[1]), sp = sin(pose[1]);
        const T cq = cos(pose[2]), sq = sin(pose[2]);
        // World to camera: the transposed yaw, then pitch, then roll.
        const T x1 = ch * point[0] - sh * point[2], y1 = point[1], z1 = sh * point[0] + ch * point[2];
        const T x2 = x1, y2 = cp * y1 - sp * z1, z2 = sp * y1 + cp * z1;
        const T x = cq * x2 + sq * y2, y = -sq * x2 + cq * y2, z = z2;
        const T side = sqrt(x * x + y * y + T(1e-18));
        const T theta = atan2(side, z);
        const T rimAngle = lens[0] * T(kDegree / 2);
        if (projection == LensProjection::stereographic && theta > T(kRigPi * 0.99))
            return false;
        const T r = idealRadius(projection, theta) / idealRadius(projection, rimAngle);
        const T d = T(1) - lens[1] - lens[2] - lens[3];
        const T distorted = r * (((lens[1] * r + lens[2]) * r + lens[3]) * r + d);
        const T scale = T(radius) * distorted / side;
        position[0] = centre[0] + x * scale;
        position[1] = centre[1] - y * scale;
        return true;
    }
};

struct Observation {
    Projector projector;
    double x, y;

    template <typename T>
    bool operator()(const T* pose, const T* lens, const T* centre, const T* point, T* residual) const
    {
        T position[2];
        if (!projector(pose, lens, centre, point, position))
            return false;
        residual[0] = position[0] - T(x);
        residual[1] = position[1] - T(y);
        return true;
    }
};

struct CentrePrior {
    double x, y;
    template <typename T>
    bool operator()(const T* centre, T* residual) const
    {
        residual[0] = (centre[0] - T(x)) / T(kCentreSigma);
        residual[1] = (centre[1] - T(y)) / T(kCentreSigma);
        return true;
    }
};

struct LevelPrior {
    template <typename T>
    bool operator()(const T* pose, T* residual) const
    {
        residual[0] = pose[1] * T(kLevelWeight / kDegree);
        residual[1] = pose[2] * T(kLevelWeight / kDegree);
        return true;
    }
};

struct Parameters {
    std::vector<std::array<double, 3>> poses; // radians
    std::array<double, 4> lens{};             // field of view (degrees), a, b, c
    std::vector<std::array<double, 2>> centres;
};

Parameters parametersOf(const RigGeometry& g)
{
    Parameters p;
    for (const RigShot& s : g.shots) {
        p.poses.push_back({s.pose.yaw * kDegree, s.pose.pitch * kDegree, s.pose.roll * kDegree});
        p.centres.push_back({s.circle.centreX, s.circle.centreY});
    }
    p.lens = {g.lens.fieldOfView, g.lens.a, g.lens.b, g.lens.c};
    return p;
}

RigGeometry geometryOf(const RigGeometry& start, const Parameters& p)
{
    RigGeometry g = start;
    for (size_t k = 0; k < g.shots.size(); ++k) {
        ShotPose& pose = g.shots[k].pose;
        pose.yaw = p.poses[k][0] / kDegree;
        pose.pitch = p.poses[k][1] / kDegree;
        pose.roll = p.poses[k][2] / kDegree;
        g.shots[k].circle.centreX = p.centres[k][0];
        g.shots[k].circle.centreY = p.centres[k][1];
    }
    g.lens.fieldOfView = p.lens[0];
    g.lens.a = p.lens[1];
    g.lens.b = p.lens[2];
    g.lens.c = p.lens[3];
    return g;
}

// A world direction for a match: the mean of what both shots see there.
bool startPoint(const RigGeometry& g, const RigPairMatches& pair, const RigMatch& m, std::array<double, 3>& point)
{
    RigVector d1, d2;
    const RigShot& s1 = g.shots[size_t(pair.first)];
    const RigShot& s2 = g.shots[size_t(pair.second)];
    if (!pictureToWorld(g.lens, s1, cameraToWorld(s1.pose), m.x1, m.y1, d1) ||
        !pictureToWorld(g.lens, s2, cameraToWorld(s2.pose), m.x2, m.y2, d2))
        return false;
    const double x = d1.x + d2.x, y = d1.y + d2.y, z = d1.z + d2.z, n = std::sqrt(x * x + y * y + z * z);
    if (n < 1e-6)
        return false;
    point = {x / n, y / n, z / n};
    return true;
}

// How far from where each shot saw it a match lands at the geometry, through
// the point halfway between the two rays.
bool matchErrors(const RigGeometry& g, const RigPairMatches& pair, const RigMatch& match, double& e1, double& e2)
{
    std::array<double, 3> point{};
    if (!startPoint(g, pair, match, point))
        return false;
    const RigShot& s1 = g.shots[size_t(pair.first)];
    const RigShot& s2 = g.shots[size_t(pair.second)];
    const RigVector d{point[0], point[1], point[2]};
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!worldToPicture(g.lens, s1, cameraToWorld(s1.pose).transposed(), d, x1, y1) ||
        !worldToPicture(g.lens, s2, cameraToWorld(s2.pose).transposed(), d, x2, y2))
        return false;
    e1 = std::hypot(x1 - match.x1, y1 - match.y1);
    e2 = std::hypot(x2 - match.x2, y2 - match.y2);
    return true;
}

struct Solved {
    Parameters parameters;
    double cost = 0;
    bool converged = false;
};

Solved solve(const RigGeometry& start, const std::vector<RigPairMatches>& pairs,
             const std::vector<std::vector<int32_t>>& use, const RigBundleFreedom& freedom, double robustPixels)
{
    Solved s;
    s.parameters = parametersOf(start);
    Parameters& p = s.parameters;
    std::vector<std::array<double, 3>> points;
    struct Seen {
        size_t pair;
        int32_t match;
    };
    std::vector<Seen> seen;
    for (size_t n = 0; n < pairs.size(); ++n)
        for (int32_t m : use[n]) {
            std::array<double, 3> point{};
            if (startPoint(start, pairs[n], pairs[n].matches[size_t(m)], point)) {
                points.push_back(point);
                seen.push_back({n, m});
            }
        }
    if (points.empty())
        return s;

    ceres::Problem::Options problemOptions;
    problemOptions.manifold_ownership = ceres::TAKE_OWNERSHIP;
    ceres::Problem problem(problemOptions);
    ceres::LossFunction* loss = new ceres::HuberLoss(robustPixels);
    ceres::Manifold* sphere = new ceres::SphereManifold<3>();
    for (size_t n = 0; n < points.size(); ++n) {
        const RigPairMatches& pair = pairs[seen[n].pair];
        const RigMatch& m = pair.matches[size_t(seen[n].match)];
        const int32_t shots[2] = {pair.first, pair.second};
        const double xs[2] = {m.x1, m.x2}, ys[2] = {m.y1, m.y2};
        for (int e = 0; e < 2; ++e) {
            const size_t k = size_t(shots[e]);
            const Observation o{{start.lens.projection, start.shots[k].circle.radius}, xs[e], ys[e]};
            problem.AddResidualBlock(new ceres::AutoDiffCostFunction<Observation, 2, 3, 4, 2, 3>(new Observation(o)),
                                     loss, p.poses[k].data(), p.lens.data(), p.centres[k].data(),
                                     points[n].data());
        }
        problem.SetManifold(points[n].data(), sphere);
    }
    for (size_t k = 0; k < p.poses.size(); ++k) {
        if (!problem.HasParameterBlock(p.poses[k].data()))
            continue;
        problem.AddResidualBlock(new ceres::AutoDiffCostFunction<LevelPrior, 2, 3>(new LevelPrior), nullptr,
                                 p.poses[k].data());
        problem.AddResidualBlock(
            new ceres::AutoDiffCostFunction<CentrePrior, 2, 2>(new CentrePrior{p.centres[k][0], p.centres[k][1]}),
            nullptr, p.centres[k].data());
        if (!freedom.circleCentres)
            problem.SetParameterBlockConstant(p.centres[k].data());
    }
    if (problem.HasParameterBlock(p.poses[0].data()))
        problem.SetManifold(p.poses[0].data(), new ceres::SubsetManifold(3, {0}));
    std::vector<int> heldLens;
    if (!freedom.fieldOfView)
        heldLens.push_back(0);
    if (freedom.radial == RigRadialFreedom::held)
        heldLens.insert(heldLens.end(), {1, 2, 3});
    else if (freedom.radial == RigRadialFreedom::bOnly)
        heldLens.insert(heldLens.end(), {1, 3});
    if (heldLens.size() == 4)
        problem.SetParameterBlockConstant(p.lens.data());
    else if (!heldLens.empty())
        problem.SetManifold(p.lens.data(), new ceres::SubsetManifold(4, heldLens));

    if (start.lens.projection == LensProjection::orthographic && freedom.fieldOfView)
        problem.SetParameterUpperBound(p.lens.data(), 0, kWidestOrthographic);

    ceres::Solver::Options options;
    options.linear_solver_type = ceres::DENSE_SCHUR;
    options.max_num_iterations = kMostIterations;
    options.num_threads = 1;
    options.logging_type = ceres::SILENT;
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    s.cost = summary.final_cost;
    s.converged = summary.termination_type == ceres::CONVERGENCE && summary.IsSolutionUsable();
    return s;
}

} // namespace

RigBundleResult adjustRigBundle(const RigGeometry& start, const std::vector<RigPairMatches>& pairs,
                                const std::vector<std::vector<int32_t>>& use, const RigBundleFreedom& freedom,
                                double robustPixels)
{
    RigBundleResult result;
    std::vector<std::vector<int32_t>> kept = use;
    RigGeometry current = start;
    for (int pass = 0; pass < 2; ++pass) {
        const Solved s = solve(current, pairs, kept, freedom, robustPixels);
        current = geometryOf(start, s.parameters);
        result.cost = s.cost;
        result.converged = s.converged;
        // Errors of every match in use at the new geometry; the far ones go.
        double sum = 0;
        size_t count = 0;
        std::vector<std::vector<int32_t>> next(pairs.size());
        for (size_t n = 0; n < pairs.size(); ++n)
            for (int32_t m : use[n]) {
                double e1 = 0, e2 = 0;
                if (!matchErrors(current, pairs[n], pairs[n].matches[size_t(m)], e1, e2) ||
                    std::max(e1, e2) > kOutlierScales * robustPixels)
                    continue;
                next[n].push_back(m);
                sum += e1 * e1 + e2 * e2;
                count += 2;
            }
        kept = next;
        result.rmsPixels = count ? std::sqrt(sum / count) : 0;
    }
    result.geometry = current;
    result.kept = kept;
    return result;
}

int32_t countConsistentMatches(const RigGeometry& geometry, const RigPairMatches& pair, double robustPixels)
{
    int32_t count = 0;
    for (const RigMatch& m : pair.matches) {
        double e1 = 0, e2 = 0;
        if (matchErrors(geometry, pair, m, e1, e2) && std::max(e1, e2) <= kOutlierScales * robustPixels)
            ++count;
    }
    return count;
}
