#pragma once
// The settings a user tunes per camera, as plain flags of stitch and batch;
// each overrides its field of the settings record.

#include <functional>
#include <string>
#include <vector>

#include "common/settings_record.h"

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

// Help lines of the flags, for the usage texts.
extern const char* const kCameraFlagsHelp;

enum class FlagResult { notCameraFlag, taken, invalid };

// Takes args[i] (and its value, moving i on) when it is a camera flag; sets
// error for a flag whose value is missing or out of range.
FlagResult takeCameraFlag(const std::vector<std::string>& args, size_t& i, CameraFlags& flags, std::string& error);
