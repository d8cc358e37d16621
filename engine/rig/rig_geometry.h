#pragma once
// Geometry of a general fisheye set: one lens that every shot shares, the
// image circle as measured on each picture, and a full rotation per shot.
//
// World frame: y points up. A direction of heading h (growing to the right as
// seen from inside, that is clockwise from above) and elevation e is
// (sin h cos e, sin e, cos h cos e): heading 0 looks along +z.
//
// Camera frame: x right, y up, z along the optical axis. A shot's rotation
// takes camera directions to world directions: roll about the optical axis
// first (positive turns the camera's up towards its left, counter-clockwise as
// seen from behind), then pitch (positive lifts the axis above the horizon),
// then yaw (the heading of the axis).
//
// Picture positions are pixels from the top-left corner, pixel k spanning k to
// k + 1 (its centre is k + 0.5), y growing downwards.
//
// Panorama (width W = 2 x height): the left edge of column 0 is heading 0 and
// headings grow to the right; row 0 is at the top, so pixel centre (x, y)
// looks at heading 2 pi (x + 0.5) / W and elevation pi / 2 - pi (y + 0.5) / H.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct RigVector {
    double x = 0, y = 0, z = 0;
};

// Row-major 3 x 3 rotation.
struct RigRotation {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
    RigVector apply(RigVector v) const
    {
        return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                m[6] * v.x + m[7] * v.y + m[8] * v.z};
    }
    RigRotation transposed() const { return {{m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}}; }
};

// How the angle from the optical axis becomes a distance from the circle's
// centre. The numbers are the ones stored in geometry files.
enum class LensProjection : int32_t {
    equidistant = 0,   // r ~ theta
    equisolid = 1,     // r ~ 2 sin(theta / 2)
    stereographic = 2, // r ~ 2 tan(theta / 2)
    orthographic = 3,  // r ~ sin(theta), theta up to 90 degrees
};

struct LensModel {
    LensProjection projection = LensProjection::equidistant;
    double fieldOfView = 180.0; // degrees across the image circle
    // Radial correction as panorama tools write it: with r the ideal radius
    // normalised to the circle's radius, the picture shows the point at
    // r (a r^3 + b r^2 + c r + d), d = 1 - a - b - c, so the rim stays put.
    double a = 0, b = 0, c = 0;
    // Radial fall-off of brightness: with r the picture radius normalised to
    // the circle's radius, the picture shows the scene times
    // 1 + k1 r^2 + k2 r^4 + k3 r^6; the warp divides by it.
    double vignetteK1 = 0, vignetteK2 = 0, vignetteK3 = 0;
};

// Brightness factor of the lens's fall-off at a normalised picture radius.
inline double lensVignetting(const LensModel& lens, double radius)
{
    const double r2 = radius * radius;
    return 1 + r2 * (lens.vignetteK1 + r2 * (lens.vignetteK2 + r2 * lens.vignetteK3));
}

// The image circle on one picture, measured there: pictures of one set may
// differ in size or crop.
struct ShotCircle {
    double centreX = 0;
    double centreY = 0;
    double radius = 0; // pixels; the rim is at fieldOfView / 2 from the axis
};

struct ShotPose {
    double yaw = 0;   // degrees
    double pitch = 0; // degrees
    double roll = 0;  // degrees
};

// How one shot's picture differs in brightness and colour from the scene:
// the picture shows the scene's channel times exposure times that channel's
// white-balance gain; the warp divides by both.
struct ShotPhotometry {
    double exposure = 1.0;
    std::array<double, 3> whiteBalance{1.0, 1.0, 1.0}; // red, green, blue
};

struct RigShot {
    int32_t width = 0; // picture size in pixels
    int32_t height = 0;
    ShotCircle circle;
    ShotPose pose;
    ShotPhotometry photometry;
};

struct RigGeometry {
    LensModel lens;
    std::vector<RigShot> shots;
};

constexpr double kRigPi = 3.14159265358979323846;
// Shots a set may hold: eight around and a zenith and a nadir shot.
constexpr size_t kRigMostShots = 10;

// Camera-to-world rotation of a pose.
RigRotation cameraToWorld(const ShotPose& pose);

// Normalised picture radius (1 on the rim) of a ray theta radians off the
// axis, distortion included; false where the projection has no image of it
// (beyond 90 degrees for orthographic, 180 for stereographic).
bool lensRadiusOfAngle(const LensModel& lens, double theta, double& radius);

// The inverse: the angle off the axis for a normalised picture radius.
bool lensAngleOfRadius(const LensModel& lens, double radius, double& theta);

// Picture position of a world direction (any length) for a shot whose
// world-to-camera rotation is given; false when it is behind the lens's
// field or the projection has no image of it. The position may lie outside
// the circle when the direction is outside fieldOfView / 2.
bool worldToPicture(const LensModel& lens, const RigShot& shot, const RigRotation& worldToCamera,
                    RigVector direction, double& px, double& py);

// Unit world direction seen at a picture position; false where the position
// has no ray (the centre is always fine).
bool pictureToWorld(const LensModel& lens, const RigShot& shot, const RigRotation& cameraToWorldRotation,
                    double px, double py, RigVector& direction);

// Unit direction of a panorama pixel centre (0-based column, 0-based row
// from the top) and back.
RigVector panoramaDirection(double x, double y, int32_t width, int32_t height);
void panoramaPosition(RigVector direction, int32_t width, int32_t height, double& x, double& y);
