#pragma once
// One set stitched and saved, as velmora-cli stitch and batch do it.

#include <map>
#include <string>

#include "engine/engine_codes.h"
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
    int shots = 3;      // pictures of the set, 2 to 8
    bool align = false; // the automatic alignment of the general path
    std::string geometryFile;     // a general set's geometry, used as it is
    std::string saveGeometryFile; // where the general path writes the geometry it used
    BlendMode blend = kBlendCrossFade;
    bool timings = false;
    bool stepLines = true; // a line per step on a terminal
};

// The values of --blend.
inline const std::map<std::string, BlendMode> kBlendNames = {{"crossfade", kBlendCrossFade},
                                                             {"multiband", kBlendMultiBand}};
// The CLI11 validator of --blend: it checks the name and stores its mode.
struct BlendModeOption {
    BlendMode* mode;
    std::string operator()(const std::string& name) const
    {
        const auto found = kBlendNames.find(name);
        if (found == kBlendNames.end())
            return "the blend is crossfade or multiband, not " + name;
        *mode = found->second;
        return std::string();
    }
};

// Reads the settings (with the camera flags over them), loads, stitches and
// saves the set; returns "" or what went wrong. Three shots without --align or
// a geometry go the three-part way; every other set goes the general way:
// every picture warped straight into the panorama with a geometry of its own.
std::string stitchSet(Stitcher& stitcher, const StitchRequest& request);
