#pragma once
// One set stitched and saved, as velmora-cli stitch and batch do it.

#include <string>

#include "tools/velmora_cli/camera_flags.h"

// The seam sizes of the settings' seam index 0 to 3.
inline constexpr float kSeamSizes[] = {0.30f, 0.40f, 0.45f, 0.48f};

struct StitchRequest {
    std::string firstFile;
    std::string output; // .jpg or .bmp
    std::string settingsFile;
    std::string logoFile;
    CameraFlags camera;
    bool sharpen = false;
    int shots = 3;      // pictures of the set, 2 to 8
    bool align = false; // the automatic alignment of the general path
    std::string geometryFile;     // a general set's geometry, used as it is
    std::string saveGeometryFile; // where the general path writes the geometry it used
    bool timings = false;
    bool stepLines = true; // a line per step on a terminal
};

// Reads the settings (with the camera flags over them), loads, stitches and
// saves the set; returns "" or what went wrong. Three shots without --align or
// a geometry go the three-part way; every other set goes the general way:
// every picture warped straight into the panorama with a geometry of its own.
std::string stitchSet(const StitchRequest& request);
