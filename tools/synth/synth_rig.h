#pragma once
// Synthetic sets of a general fisheye rig: K shots (2 to 8) through any lens
// of the rig geometry (projection, field of view, radial correction), each
// with its own pose, picture size and image circle. The true geometry is
// written beside the pictures so that an alignment can be scored against it.

#include <cstdint>
#include <string>
#include <vector>

#include "common/pixel_buffer.h"
#include "engine/rig/rig_geometry.h"
#include "tools/synth/synth_photometry.h"
#include "tools/synth/synth_render.h"

constexpr int32_t kMinSynthRigShots = 2;
constexpr int32_t kMaxSynthRigShots = 8;

struct SynthRigOptions {
    RigGeometry geometry;         // the truth: lens, and per shot size, circle and pose
    std::vector<double> exposure; // EV per shot; shots beyond the list get 0
    SynthPhotometry photometry;   // gains, white balance and fall-off on the code values
    SynthQuality quality;
    std::string folder = ".";
    std::string firstName = "synth0001.jpg";
    bool writeTruth = true;
    std::string truthName;   // empty: the first name's stem followed by "_truth.jpg"
    int32_t truthHeight = 0; // 0: the first picture's height
    int32_t jpegQuality = 90;
    bool chroma420 = true;
    std::string sceneName; // for the parameter file; empty: the built-in interior
};

struct SynthRigFiles {
    std::vector<std::string> pictures; // paths, shot 1 first
    std::string truth;                 // empty when none was written
    std::string parameters;
};

// The geometry of K shots at even headings from 0, level, through the given
// lens, each picture width x height with the circle of the given diameter in
// its middle.
RigGeometry evenSynthRig(const LensModel& lens, int32_t shots, int32_t width, int32_t height, double diameter);

// Picture of shot k (0-based) of the rig, with its exposure in EV: the shot's
// size, bottom row first, fourth byte 0, black outside the image circle.
void renderRigPicture(const SynthScene& scene, const RigGeometry& geometry, int32_t k, double exposure,
                      const SynthQuality& quality, PixelBuffer& out);

// Empty when the options can be rendered, else what is wrong with them.
std::string checkSynthRigOptions(const SynthRigOptions& options);

// Renders and writes the set into options.folder (created when missing): the
// pictures named by the running-number rule, the truth panorama and the
// parameter file that records the true geometry. Returns "" or the reason of
// the failure.
std::string writeSynthRig(const SynthScene& scene, const SynthRigOptions& options, SynthRigFiles* files = nullptr);
