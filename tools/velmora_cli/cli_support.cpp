#include "tools/velmora_cli/cli_support.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

#include "acquisition/current_picture.h"
#include "imaging/decode_picture.h"
#include "acquisition/set_naming.h"
#include "common/settings_record.h"
#include "engine/load_fisheye.h"
#include "engine/ui_hooks.h"
#include "engine/stitcher.h"

int failWith(const std::string& message)
{
    std::cerr << "velmora-cli: " << message << "\n";
    return 1;
}

std::string fileEnding(const std::string& name)
{
    std::string ending = name.size() >= 4 ? name.substr(name.size() - 4) : name;
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending;
}

bool parseInteger(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != 0 || parsed < -1000000 || parsed > 1000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

namespace {

bool readSettingsRecord(const std::string& path, SettingsRecord& record)
{
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path.c_str(), bytes) || bytes.size() != kSettingsRecordSize)
        return false;
    record = decodeSettings(bytes.data());
    return true;
}

} // namespace

std::string loadCliSettings(const std::string& settingsFile)
{
    initDefaultSettings();
    settings = defaultSettings;
    settingsFolder = currentFolder();
    std::error_code error;
    if (!settingsFile.empty()) {
        if (!readSettingsRecord(settingsFile, settings))
            return "cannot read the settings file " + settingsFile + " (608 bytes expected)";
    } else if (std::filesystem::is_regular_file(kSettingsFileName, error)) {
        if (!readSettingsRecord(kSettingsFileName, settings))
            settings = defaultSettings;
    }
    updateFisheyeFolder();
    return std::string();
}

std::string setFisheyePaths(const std::string& firstFile)
{
    fisheyePaths = {firstFile, setMemberPath(firstFile, 1), setMemberPath(firstFile, 2)};
    std::error_code error;
    for (const std::string& path : fisheyePaths)
        if (!std::filesystem::is_regular_file(path, error))
            return path;
    return std::string();
}

std::string openCliSet(const std::string& firstFile, const std::string& settingsFile)
{
    const std::string settingsError = loadCliSettings(settingsFile);
    if (!settingsError.empty())
        return settingsError;
    const std::string missing = setFisheyePaths(firstFile);
    return missing.empty() ? std::string() : "set member missing: " + missing;
}

std::string loadSetPicture(Stitcher& stitcher, int k)
{
    std::string refusal;
    uiHooks.reportSetRefusal = [&refusal](const std::string& message) { refusal = message; };
    const bool loaded = loadFisheyeIntoPart(stitcher, fisheyePaths[static_cast<size_t>(k - 1)], k);
    uiHooks.reportSetRefusal = nullptr;
    if (loaded)
        return std::string();
    releaseSetPictures();
    return refusal.empty() ? "the set was abandoned in the positioning step" : refusal;
}
