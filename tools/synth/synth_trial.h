#pragma once
// Trials of the stitcher on synthetic sets against their ground truth: a set
// rendered with a given circle and lens, stitched as velmora-cli stitch does
// it, and the panorama scored against the truth.

#include <array>
#include <cstdint>
#include <string>

#include "common/pixel_buffer.h"
#include "common/settings_record.h"
#include "tools/synth/synth_photometry.h"
#include "tools/synth/synth_render.h"

struct PanoramaProject;
struct Stitcher;

struct SynthTrialSetup {
    SynthCamera camera;               // fieldOfView 0: what the load step assumes
    std::array<double, 3> exposure{}; // EV per picture
    SynthPhotometry photometry;
    double noise = 0;
    uint32_t seed = 1;
    int32_t supersampling = 2;
};

struct SynthTrialSet {
    std::array<std::string, 3> pictures;
    SynthCamera camera;
    PixelBuffer truth; // 2N x N, bottom row first
};

// Renders the set into the folder ("trial0001.jpg" ...; JPEG quality 95, 4:4:4)
// and its truth. Returns "" or the reason of the failure.
std::string renderSynthTrial(const SynthTrialSetup& setup, const std::string& folder, SynthTrialSet& set);

// The settings record that places the set's true circle: frame offsets and
// focus of the rendered circle, the distances that match its field of view
// and parts 2 and 3 at their true headings. Only exact for a centre on whole
// pixels and N divisible by 6.
void placeTrueCircle(const SynthCamera& camera, SettingsRecord& record);

// Loads the set with the stitcher's settings and runs the set-loaded sequence,
// without dialogs. False when a picture could not be loaded.
bool stitchSynthTrial(Stitcher& stitcher, const SynthTrialSet& set);

struct PanoramaScore {
    double wholePsnr = 0;  // rows 10 % to 90 %, every column
    double seamPsnr = 0;   // the cross-fade bands of the three seams
    double middlePsnr = 0; // the middle third of each part
    // Seams 1-3, 3-2, 2-1: how much the ratio of the mean brightness just left
    // and just right of the cross-fade band differs from the truth's.
    std::array<double, 3> seamStep{};
};

// project.panorama against the truth, the neutral colour offset (+1) taken
// into account.
PanoramaScore scorePanorama(const PanoramaProject& project, const PixelBuffer& truth);
