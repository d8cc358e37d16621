// velmora-cli detect FIRST_FILE [--settings FILE.INI]: the image circle of the
// set that FIRST_FILE starts, as one JSON line.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "acquisition/circle_detection.h"
#include "acquisition/fisheye_positioning.h"
#include "acquisition/set_naming.h"
#include "acquisition/decode_picture.h"
#include "shell/settings_record.h"
#include "tools/velmora_cli/cli_support.h"

namespace {

// The settings record of a 608-byte file; false when it cannot be read.
bool readSettingsRecord(const std::string& path, SettingsRecord& record)
{
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path.c_str(), bytes) || bytes.size() != kSettingsRecordSize)
        return false;
    record = decodeSettings(bytes.data());
    return true;
}

} // namespace

int detectCommand(const Arguments& arguments)
{
    std::string firstFile, settingsFile;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--settings" && i + 1 < arguments.size())
            settingsFile = arguments[++i];
        else if (firstFile.empty() && arguments[i].rfind("--", 0) != 0)
            firstFile = arguments[i];
        else
            return failWith("usage: velmora-cli detect FIRST_FILE [--settings FILE.INI]");
    }
    if (firstFile.empty())
        return failWith("usage: velmora-cli detect FIRST_FILE [--settings FILE.INI]");

    initDefaultSettings();
    settings = defaultSettings;
    std::error_code error;
    if (!settingsFile.empty()) {
        if (!readSettingsRecord(settingsFile, settings))
            return failWith("cannot read the settings file " + settingsFile + " (608 bytes expected)");
    } else if (std::filesystem::is_regular_file(kSettingsFileName, error)) {
        if (!readSettingsRecord(kSettingsFileName, settings))
            settings = defaultSettings; // as the stitcher does with a damaged file, but without deleting it
    }

    fisheyePaths = {firstFile, setMemberPath(firstFile, 1), setMemberPath(firstFile, 2)};
    for (const std::string& path : fisheyePaths)
        if (!std::filesystem::is_regular_file(path, error))
            return failWith("set member missing: " + path);
    if (const int unread = detectFisheyeCircle())
        return failWith("cannot read picture " + fisheyePaths[static_cast<size_t>(unread - 1)]);

    char line[128];
    std::snprintf(line, sizeof line, "{\"circleCentreX\": %d, \"circleCentreY\": %d, \"detectedFocus\": %.3f}",
                  positioning.circleCentreX, positioning.circleCentreY, positioning.detectedFocus);
    std::cout << line << "\n";
    return 0;
}
