// The rotation model between two shots: the camera rays of a true match
// differ by one rotation, whatever the scene's depth, so a RANSAC over that
// model separates true matches from false ones once the lens is about right.

#include <algorithm>
#include <cmath>
#include <random>

#include <Eigen/Dense>

#include "engine/rig/rig_align_steps.h"

namespace {

constexpr int kRansacRounds = 400;

struct Ray {
    Eigen::Vector3d first, second;
};

// The rotation that takes the second rays closest onto the first (Kabsch).
Eigen::Matrix3d bestRotation(const std::vector<Ray>& rays, const std::vector<int32_t>& which)
{
    Eigen::Matrix3d h = Eigen::Matrix3d::Zero();
    for (int32_t n : which)
        h += rays[size_t(n)].second * rays[size_t(n)].first.transpose();
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(h, Eigen::ComputeFullU | Eigen::ComputeFullV);
    Eigen::Matrix3d d = Eigen::Matrix3d::Identity();
    d(2, 2) = (svd.matrixV() * svd.matrixU().transpose()).determinant() < 0 ? -1 : 1;
    return svd.matrixV() * d * svd.matrixU().transpose();
}

bool explains(const Ray& ray, const Eigen::Matrix3d& r, double cosLimit)
{
    return ray.first.dot(r * ray.second) > cosLimit;
}

std::vector<int32_t> inliersOf(const std::vector<Ray>& rays, const Eigen::Matrix3d& r, double cosLimit)
{
    std::vector<int32_t> in;
    for (size_t n = 0; n < rays.size(); ++n)
        if (explains(rays[n], r, cosLimit))
            in.push_back(static_cast<int32_t>(n));
    return in;
}

// Whether the rotation explains more than `count` rays; it stops looking
// once the rays left could no longer make up the difference.
bool explainsMoreThan(const std::vector<Ray>& rays, const Eigen::Matrix3d& r, double cosLimit, size_t count)
{
    if (rays.size() <= count)
        return false;
    const size_t mostMisses = rays.size() - count - 1;
    size_t misses = 0;
    for (const Ray& ray : rays)
        if (!explains(ray, r, cosLimit) && ++misses > mostMisses)
            return false;
    return true;
}

} // namespace

RigRotation multiplyRotations(const RigRotation& p, const RigRotation& q)
{
    RigRotation r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[size_t(i * 3 + j)] = p.m[size_t(i * 3)] * q.m[size_t(j)] + p.m[size_t(i * 3 + 1)] * q.m[size_t(3 + j)] +
                                     p.m[size_t(i * 3 + 2)] * q.m[size_t(6 + j)];
    return r;
}

ShotPose poseOfRotation(const RigRotation& r)
{
    // The optical axis (third column) gives yaw and pitch; the camera's x and
    // y axes' heights give the roll.
    constexpr double toDegrees = 180 / kRigPi;
    ShotPose pose;
    pose.pitch = std::asin(std::clamp(r.m[5], -1.0, 1.0)) * toDegrees;
    pose.yaw = std::atan2(r.m[2], r.m[8]) * toDegrees;
    pose.roll = std::atan2(r.m[3], r.m[4]) * toDegrees;
    return pose;
}

RigPairRotation fitPairRotation(const RigGeometry& g, const RigPairMatches& pair, double thresholdPixels,
                                uint32_t seed)
{
    RigPairRotation result;
    const RigShot& s1 = g.shots[size_t(pair.first)];
    const RigShot& s2 = g.shots[size_t(pair.second)];
    const RigRotation identity;
    std::vector<Ray> rays;
    std::vector<int32_t> index; // match of each ray
    for (size_t n = 0; n < pair.matches.size(); ++n) {
        const RigMatch& m = pair.matches[n];
        RigVector d1, d2;
        if (pictureToWorld(g.lens, s1, identity, m.x1, m.y1, d1) && pictureToWorld(g.lens, s2, identity, m.x2, m.y2, d2)) {
            rays.push_back({{d1.x, d1.y, d1.z}, {d2.x, d2.y, d2.z}});
            index.push_back(static_cast<int32_t>(n));
        }
    }
    if (rays.size() < 3)
        return result;
    const double pixelsPerRadian = s1.circle.radius / (g.lens.fieldOfView / 360 * kRigPi);
    const double cosLimit = std::cos(thresholdPixels / pixelsPerRadian);

    std::mt19937 random(seed);
    std::vector<int32_t> best;
    for (int round = 0; round < kRansacRounds; ++round) {
        const int32_t a = static_cast<int32_t>(random() % rays.size());
        const int32_t b = static_cast<int32_t>(random() % rays.size());
        if (a == b || rays[size_t(a)].first.cross(rays[size_t(b)].first).norm() < 0.05)
            continue;
        // Only a rotation that explains more rays than the best so far needs
        // its inliers listed.
        const Eigen::Matrix3d rotation = bestRotation(rays, {a, b});
        if (explainsMoreThan(rays, rotation, cosLimit, best.size()))
            best = inliersOf(rays, rotation, cosLimit);
    }
    if (best.size() < 3)
        return result;
    // Refit on all inliers until the set settles.
    Eigen::Matrix3d r = bestRotation(rays, best);
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<int32_t> in = inliersOf(rays, r, cosLimit);
        if (in.size() < 3)
            break;
        best.swap(in);
        r = bestRotation(rays, best);
    }
    double sum = 0;
    for (int32_t n : best)
        sum += std::acos(std::clamp(rays[size_t(n)].first.dot(r * rays[size_t(n)].second), -1.0, 1.0));
    result.meanError = sum / best.size() * pixelsPerRadian;
    for (int32_t n : best)
        result.inliers.push_back(index[size_t(n)]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            result.secondToFirst.m[size_t(i * 3 + j)] = r(i, j);
    return result;
}
