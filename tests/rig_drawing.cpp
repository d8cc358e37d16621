/*
 * Renders each shot backwards: a picture pixel is turned into a world direction through lens and
 * pose, and the scene's colour there is dimmed by the shot's light. evenRig makes geometries that
 * can be drawn this way.
 */
#include "tests/rig_drawing.h"

#include <algorithm>
#include <cmath>

std::array<double, 3> rigSceneColour(const RigVector& d)
{
    // For a unit direction each channel stays within 38 to 218, clear of both ends.
    return {128 + 90 * d.x, 128 + 90 * d.y, 128 + 90 * d.z};
}

PixelBuffer drawRigShot(const RigGeometry& geometry, size_t index)
{
    const RigShot& shot = geometry.shots[index];
    const RigRotation toWorld = cameraToWorld(shot.pose);
    PixelBuffer picture;
    picture.allocate(shot.width, shot.height);
    const ShotPhotometry& light = shot.photometry;
    for (int32_t row = 0; row < shot.height; ++row) {
        for (int32_t column = 0; column < shot.width; ++column) {
            const double px = column + 0.5, py = row + 0.5;
            const double dx = px - shot.circle.centreX, dy = py - shot.circle.centreY;
            // The distance is a fraction of the circle's radius, 1 at the rim; vignetting takes it
            // in that form.
            const double radius = std::sqrt(dx * dx + dy * dy) / shot.circle.radius;
            RigVector direction;
            if (radius > 1 || !pictureToWorld(geometry.lens, shot, toWorld, px, py, direction))
                continue;
            const std::array<double, 3> scene = rigSceneColour(direction);
            const double dim = light.exposure * lensVignetting(geometry.lens, radius);
            int channel[3];
            // Clamping is needed because exposure or white balance above 1 can push a channel past
            // 255.
            for (int c = 0; c < 3; ++c)
                channel[c] = static_cast<int>(std::clamp(std::nearbyint(scene[c] * dim * light.whiteBalance[c]), 0.0, 255.0));
            // Rows are counted from the top here but stored from the bottom: with height 10, row 0
            // goes to 10.
            picture.at(column + 1, shot.height - row) = packPixel(channel[0], channel[1], channel[2]);
        }
    }
    return picture;
}

RigGeometry evenRig(const LensModel& lens, int32_t count, int32_t width, int32_t height, double radius)
{
    RigGeometry geometry;
    geometry.lens = lens;
    for (int32_t k = 0; k < count; ++k) {
        RigShot shot;
        shot.width = width;
        shot.height = height;
        shot.circle = {width / 2.0, height / 2.0, radius};
        shot.pose.yaw = 360.0 * k / count;
        geometry.shots.push_back(shot);
    }
    return geometry;
}
