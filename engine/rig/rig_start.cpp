#include "engine/rig/rig_start.h"

#include <algorithm>
#include <array>

#include "acquisition/circle_detection.h"
#include "acquisition/circle_rim.h"
#include "engine/rig/rig_lens_lookup.h"

namespace {

// A first guess of the circle for pictures the detection cannot handle (a
// small picture, a circle near the sides): the box around the lit pixels,
// its centre and its larger side, which is the diameter when the circle is
// cut at the top and bottom only.
bool litBox(const PixelBuffer& picture, double& cx, double& cy, double& diameter)
{
    constexpr int kLitLevel = 24; // the brightest channel above it is inside
    int32_t left = picture.width, right = -1, bottom = picture.height, top = -1;
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint32_t p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            if (std::max({pixelRed(p), pixelGreen(p), pixelBlue(p)}) > kLitLevel)
                left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y),
                top = std::max(top, y);
        }
    if (right < left || top < bottom)
        return false;
    cx = (left + right + 1) / 2.0;
    cy = (bottom + top + 1) / 2.0;
    diameter = std::max(right - left, top - bottom) + 1;
    return true;
}

// The circle on one picture: the detection's consensus, or the lit box where
// it fails, refined on the rim to a fraction of a pixel. Where the rim cannot
// be fitted (dark scene parts along it mislead the fit on small pictures) the
// lit box itself is the circle, to a pixel; a picture with nothing lit shows
// no circle. Positions in the geometry's convention (y from the top).
bool measureCircle(const PixelBuffer& picture, ShotCircle& circle)
{
    constexpr int32_t kLandscape = 2; // the picture as stored
    const std::array<const PixelBuffer*, 3> pictures{&picture, &picture, &picture};
    CircleRim rim;
    const CircleDetection found = findFisheyeCircle(picture, picture, picture, kLandscape);
    bool fitted = found.acceptedTrials > 0 && found.diameter > 0 &&
                  fitCircleRim(pictures, found.centreX + 0.5, found.centreY + 0.5, found.diameter, rim);
    double cx = 0, cy = 0, diameter = 0;
    if (!fitted) {
        if (!litBox(picture, cx, cy, diameter))
            return false;
        fitted = fitCircleRim(pictures, cx, cy, diameter, rim);
        if (!fitted)
            rim.centreX = cx, rim.centreY = cy, rim.diameter = diameter;
    }
    circle.centreX = rim.centreX;
    circle.centreY = picture.height - rim.centreY;
    circle.radius = rim.diameter / 2;
    return circle.radius > 0;
}

} // namespace

double standardFieldOfView(double diameter, int32_t height)
{
    return 180.0 * (diameter < height ? 20.0 / 19.0 : 30.0 / 29.0);
}

bool startRigGeometry(const std::vector<const PixelBuffer*>& pictures, const std::vector<std::string>& paths,
                      RigGeometry& start, std::string& reason)
{
    RigStartNotes notes;
    return startRigGeometry(pictures, paths, start, notes, reason);
}

bool startRigGeometry(const std::vector<const PixelBuffer*>& pictures, const std::vector<std::string>& paths,
                      RigGeometry& start, RigStartNotes& notes, std::string& reason)
{
    if (pictures.empty()) {
        reason = "the set holds no picture";
        return false;
    }
    RigGeometry geometry;
    const size_t count = pictures.size();
    for (size_t k = 0; k < count; ++k) {
        const PixelBuffer& picture = *pictures[k];
        RigShot shot;
        shot.width = picture.width;
        shot.height = picture.height;
        if (!measureCircle(picture, shot.circle)) {
            reason = "picture " + std::to_string(k + 1) + " shows no image circle";
            return false;
        }
        // Shot 1 looks at heading 0, the others follow evenly to the right.
        shot.pose.yaw = 360.0 * static_cast<double>(k) / static_cast<double>(count);
        geometry.shots.push_back(shot);
    }

    const RigShot& first = geometry.shots.front();
    geometry.lens.projection = LensProjection::equidistant;
    geometry.lens.fieldOfView = standardFieldOfView(2 * first.circle.radius, first.height);
    notes = RigStartNotes{};
    CameraData camera;
    LensRecord record;
    LensModel found;
    if (!paths.empty() && readCameraData(paths.front(), camera) && lookUpLens(camera, record) &&
        lensFromRecord(record, camera, first.circle.radius, first.width, first.height, found)) {
        geometry.lens = found;
        notes.lensSource = RigLensSource::database;
        notes.lensName = record.name;
    }
    start = geometry;
    return true;
}
