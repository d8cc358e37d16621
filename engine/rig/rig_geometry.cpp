/*
 * Converts between world directions, positions on a fisheye picture and panorama pixels. Towards
 * the picture, a direction is turned into the camera frame, its angle off the axis becomes an
 * ideal radius, and that is divided by the ideal radius of the rim and then distorted. The way
 * back takes the same steps in reverse, with Newton's method undoing the distortion. A function
 * that returns false has no usable output, so callers must test the result first. Nothing is kept
 * between calls.
 */
#include "engine/rig/rig_geometry.h"

#include <cmath>

namespace {

constexpr double kDegree = kRigPi / 180.0;

// The product applies q first and p second, so swapping the arguments gives another rotation.
RigRotation multiply(const RigRotation& p, const RigRotation& q)
{
    RigRotation r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i * 3 + j] = p.m[i * 3] * q.m[j] + p.m[i * 3 + 1] * q.m[3 + j] + p.m[i * 3 + 2] * q.m[6 + j];
    return r;
}

// Unnormalised radius of the ideal projection.
bool idealRadius(LensProjection projection, double theta, double& r)
{
    switch (projection) {
    case LensProjection::equidistant: r = theta; return theta >= 0;
    case LensProjection::equisolid: r = 2 * std::sin(theta / 2); return theta >= 0 && theta <= kRigPi;
    // The tangent grows without bound towards 180 degrees, so the range stops just short of it.
    case LensProjection::stereographic: r = 2 * std::tan(theta / 2); return theta >= 0 && theta < kRigPi * 0.999;
    // Past 90 degrees the sine falls again and two angles would share one radius.
    case LensProjection::orthographic: r = std::sin(theta); return theta >= 0 && theta <= kRigPi / 2;
    }
    return false;
}

bool idealAngle(LensProjection projection, double r, double& theta)
{
    if (r < 0)
        return false;
    switch (projection) {
    case LensProjection::equidistant: theta = r; return true;
    case LensProjection::equisolid:
        // No angle has a larger radius, and asin of more than 1 would give NaN.
        if (r > 2) return false;
        theta = 2 * std::asin(r / 2);
        return true;
    case LensProjection::stereographic: theta = 2 * std::atan(r / 2); return true;
    case LensProjection::orthographic:
        if (r > 1) return false;
        theta = std::asin(r);
        return true;
    }
    return false;
}

double rimAngle(const LensModel& lens) { return lens.fieldOfView * kDegree / 2; }

double distortion(const LensModel& lens, double r)
{
    const double d = 1 - lens.a - lens.b - lens.c;
    return r * (((lens.a * r + lens.b) * r + lens.c) * r + d);
}

} // namespace

RigRotation cameraToWorld(const ShotPose& pose)
{
    const double h = pose.yaw * kDegree, p = pose.pitch * kDegree, q = pose.roll * kDegree;
    const RigRotation yaw{{std::cos(h), 0, std::sin(h), 0, 1, 0, -std::sin(h), 0, std::cos(h)}};
    const RigRotation pitch{{1, 0, 0, 0, std::cos(p), std::sin(p), 0, -std::sin(p), std::cos(p)}};
    const RigRotation roll{{std::cos(q), -std::sin(q), 0, std::sin(q), std::cos(q), 0, 0, 0, 1}};
    return multiply(yaw, multiply(pitch, roll));
}

bool lensRadiusOfAngle(const LensModel& lens, double theta, double& radius)
{
    double r = 0, rim = 0;
    // The rim's radius is the divisor below; a field of view that the projection cannot show, such
    // as 200 degrees on an orthographic lens, ends here.
    if (!idealRadius(lens.projection, theta, r) || !idealRadius(lens.projection, rimAngle(lens), rim) || rim <= 0)
        return false;
    // An equisolid lens of 180 degrees puts a ray at 45 degrees at 0.765 / 1.414 = 0.541 before
    // distortion.
    radius = distortion(lens, r / rim);
    return true;
}

bool lensAngleOfRadius(const LensModel& lens, double radius, double& theta)
{
    double rim = 0;
    if (radius < 0 || !idealRadius(lens.projection, rimAngle(lens), rim) || rim <= 0)
        return false;
    // Newton on the distortion polynomial, from the undistorted radius.
    double r = radius;
    // Without correction terms the slope is 1 and the first step 0, so the loop ends at once.
    for (int i = 0; i < 20; ++i) {
        const double d = 1 - lens.a - lens.b - lens.c;
        const double f = distortion(lens, r) - radius;
        const double slope = ((4 * lens.a * r + 3 * lens.b) * r + 2 * lens.c) * r + d;
        // Where the polynomial is flat, the division would throw the next radius far off.
        if (std::fabs(slope) < 1e-12)
            return false;
        const double step = f / slope;
        r -= step;
        if (std::fabs(step) < 1e-13)
            break;
    }
    // Newton can end on a radius that is negative or too large for the projection; idealAngle
    // turns those down.
    return idealAngle(lens.projection, r * rim, theta);
}

bool worldToPicture(const LensModel& lens, const RigShot& shot, const RigRotation& worldToCamera,
                    RigVector direction, double& px, double& py)
{
    const RigVector v = worldToCamera.apply(direction);
    const double side = std::sqrt(v.x * v.x + v.y * v.y);
    const double theta = std::atan2(side, v.z);
    double radius = 0;
    if (!lensRadiusOfAngle(lens, theta, radius))
        return false;
    // Stretches the sideways part of v to the picture radius in pixels. On the axis that part is
    // 0, and the scale of 0 avoids dividing by it.
    const double scale = side > 0 ? shot.circle.radius * radius / side : 0;
    px = shot.circle.centreX + v.x * scale;
    py = shot.circle.centreY - v.y * scale;
    return true;
}

bool pictureToWorld(const LensModel& lens, const RigShot& shot, const RigRotation& cameraToWorldRotation,
                    double px, double py, RigVector& direction)
{
    if (shot.circle.radius <= 0)
        return false;
    const double dx = (px - shot.circle.centreX) / shot.circle.radius;
    const double dy = (shot.circle.centreY - py) / shot.circle.radius;
    const double radius = std::sqrt(dx * dx + dy * dy);
    double theta = 0;
    if (!lensAngleOfRadius(lens, radius, theta))
        return false;
    // (dx, dy) has length radius, so this brings it to sin(theta), which together with cos(theta)
    // along the axis makes a unit vector.
    const double s = radius > 0 ? std::sin(theta) / radius : 0;
    direction = cameraToWorldRotation.apply({dx * s, dy * s, std::cos(theta)});
    return true;
}

RigVector panoramaDirection(double x, double y, int32_t width, int32_t height)
{
    // On a panorama 8 wide and 4 high, column 1 looks at heading 360 * 1.5 / 8 = 67.5 degrees and
    // row 0 at elevation 90 - 180 * 0.5 / 4 = 67.5 degrees.
    const double heading = 2 * kRigPi * (x + 0.5) / width;
    const double elevation = kRigPi / 2 - kRigPi * (y + 0.5) / height;
    const double c = std::cos(elevation);
    return {std::sin(heading) * c, std::sin(elevation), std::cos(heading) * c};
}

void panoramaPosition(RigVector direction, int32_t width, int32_t height, double& x, double& y)
{
    double heading = std::atan2(direction.x, direction.z);
    // atan2 gives negative headings for the left half; -90 degrees becomes 270, which on a width
    // of 8 is x = 5.5.
    if (heading < 0)
        heading += 2 * kRigPi;
    const double elevation = std::atan2(direction.y, std::sqrt(direction.x * direction.x + direction.z * direction.z));
    x = heading / (2 * kRigPi) * width - 0.5;
    y = (kRigPi / 2 - elevation) / kRigPi * height - 0.5;
}
