#pragma once
// One set stitched and saved, as velmora-cli stitch and batch do it.

#include <string>

#include "tools/velmora_cli/camera_flags.h"

struct Stitcher;

// The seam sizes of the settings' seam index 0 to 3.
inline constexpr float kSeamSizes[] = {0.30f, 0.40f, 0.45f, 0.48f};

struct StitchRequest {
    std::string firstFile;
    std::string output; // .jpg or .bmp
    std::string settingsFile;
    std::string logoFile;
    CameraFlags camera;
    bool sharpen = false;
    bool align = false; // the automatic alignment after the stitch
    bool timings = false;
    bool stepLines = true; // a line per step on a terminal
};

// Reads the settings (with the camera flags over them), loads, stitches and
// saves the set; returns "" or what went wrong.
std::string stitchSet(Stitcher& stitcher, const StitchRequest& request);
