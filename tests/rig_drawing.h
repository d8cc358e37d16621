#pragma once
// Fisheye pictures of a smooth test scene through any lens and pose, for the
// tests of the general stitch path.

#include <array>
#include <cstdint>

#include "common/pixel_buffer.h"
#include "engine/rig/rig_geometry.h"

// The scene's colour (red, green, blue, 0 to 255) in a world direction: each
// channel a linear function of one coordinate, so it is smooth everywhere on
// the sphere and every wrong turn of a shot shows.
std::array<double, 3> rigSceneColour(const RigVector& direction);

// The picture of shot `shot` of the geometry (bottom row first): the scene
// inside the image circle, dimmed by the shot's exposure and white balance
// and the lens's vignetting, black outside.
PixelBuffer drawRigShot(const RigGeometry& geometry, size_t shot);

// Shots of one lens, pictures width x height with the circle of the given
// radius at their centre, yaws 360 / count apart from 0.
RigGeometry evenRig(const LensModel& lens, int32_t count, int32_t width, int32_t height, double radius);
