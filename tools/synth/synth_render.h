#pragma once
// Renderer of synthetic circular-fisheye sets and of their ground truth.
//
// A set is three pictures taken from one point with an equidistant fisheye
// lens whose axis lies in the horizon at headings 0, 120 and 240 degrees,
// zenith up, black outside the image circle. The ground truth is the
// equirectangular panorama of the same scene as the stitcher lays it out:
// 2h x h pixels, columns are heading (the left edge of column 0 is heading 0,
// so the heading-0 picture is centred on the panorama's ends), rows are
// colatitude with the nadir at the bottom.

#include <cstdint>
#include <string>

#include "common/pixel_buffer.h"
#include "tools/synth/synth_math.h"

// What the camera looks at: the built-in interior when the picture is empty,
// otherwise an equirectangular picture (sRGB, bottom row first as the readers
// deliver it, laid out like the ground truth).
struct SynthScene {
    PixelBuffer picture;
};

// Takes a decoded picture as the scene. False when it is smaller than 2 x 2.
bool synthSceneFromPicture(const PixelBuffer& picture, SynthScene& scene);

// Linear radiance seen in a unit direction.
LinearColour sceneRadiance(const SynthScene& scene, Vec3 direction);

// The built-in scene: a furnished room with windows, seen from its middle.
LinearColour interiorRadiance(Vec3 direction);

// Picture size and image circle. Positions are in pixels from the picture's
// top-left corner, pixel k spanning k to k + 1 (its centre is k + 0.5).
struct SynthCamera {
    int32_t width = 0;
    int32_t height = 0;
    double centreX = 0;
    double centreY = 0;
    double diameter = 0;
    double fieldOfView = 0; // degrees across the circle
};

// The camera the default settings expect, scaled to the picture size.
SynthCamera defaultSynthCamera(int32_t width, int32_t height);

// The field of view (degrees) that the stitcher's load step assumes for a
// circle of this diameter in pictures of this height: it widens the circle to
// 20/19 of the part (diameter below the height) or 30/29 (otherwise), and the
// part's width stands for 180 degrees.
double loadStepFieldOfView(double diameter, int32_t height);

struct SynthQuality {
    int32_t supersampling = 3; // samples per pixel along each axis, at least 1
    double noise = 0;          // standard deviation in 8-bit levels
    uint32_t seed = 1;
};

constexpr double kSynthHeadings[3] = {0, 120, 240};

// Picture k (1 to 3) of the set, with its exposure in EV. The result has the
// camera's size, bottom row first, fourth byte 0.
void renderSynthPicture(const SynthScene& scene, const SynthCamera& camera, int k,
                        double exposure, const SynthQuality& quality, PixelBuffer& out);

// The ground truth at 2 height x height, exposure 0 EV, without noise.
void renderSynthTruth(const SynthScene& scene, int32_t height, const SynthQuality& quality,
                      PixelBuffer& out);
