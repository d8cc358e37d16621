#include "engine/rig/rig_start.h"

#include <array>

#include "acquisition/circle_detection.h"
#include "acquisition/circle_rim.h"
#include "engine/rig/rig_lens_lookup.h"

namespace {

// The circle on one picture: the detection's consensus first, refined on the
// rim to a fraction of a pixel. A picture whose rim cannot be fitted shows no
// circle (the detection alone gives one even on a black picture). Positions
// in the geometry's convention (y from the top).
bool measureCircle(const PixelBuffer& picture, ShotCircle& circle)
{
    constexpr int32_t kLandscape = 2; // the picture as stored
    const CircleDetection found = findFisheyeCircle(picture, picture, picture, kLandscape);
    if (found.acceptedTrials == 0 || found.diameter <= 0)
        return false;
    CircleRim rim;
    if (!fitCircleRim({&picture, &picture, &picture}, found.centreX + 0.5, found.centreY + 0.5, found.diameter, rim))
        return false;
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
