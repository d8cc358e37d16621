#pragma once
// The settings a user tunes per camera, as plain flags of stitch and batch;
// each overrides its field of the settings record.

#include <functional>
#include <string>
#include <vector>

#include "common/settings_record.h"

namespace CLI {
class App;
}

struct CameraFlags {
    std::vector<std::function<void(SettingsRecord&)>> overrides;
    int quality = 0; // 0: the settings' quality
    // The arguments that set them, to hand on to another velmora-cli.
    std::vector<std::string> arguments;

    void applyTo(SettingsRecord& record) const
    {
        for (const auto& override : overrides)
            override(record);
    }
};

// Adds the flags to a command; they fill flags while the arguments are parsed
// and refuse a value out of its range there.
void addCameraFlags(CLI::App& command, CameraFlags& flags);
