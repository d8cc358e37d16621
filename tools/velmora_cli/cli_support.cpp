/*
 * Prepares a Stitcher for the commands that work on a fisheye set: the settings first, then the
 * three member paths, then a comparison of the sizes their headers declare, and after that one
 * load per picture. The set helpers report by string, where empty means go on and other text is
 * the reason the caller prints. The verbose switch is the only state kept here between calls;
 * everything else lives in the Stitcher that is passed in.
 */
#include "tools/velmora_cli/cli_support.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

#include <sys/stat.h>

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
    // A name shorter than four characters comes back whole. The dot is not looked for: "a.JPG"
    // gives ".jpg", but "a.jpeg" gives "jpeg" and so matches no ending of the form ".jpg".
    std::string ending = name.size() >= 4 ? name.substr(name.size() - 4) : name;
    // The character goes through unsigned char because tolower is undefined for the negative
    // values a plain char can hold in a non-ASCII name.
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
    // "12px" leaves end on the p and is refused. The bounds make the cast to int lossless and also
    // catch an overflow, since strtol then returns the largest or smallest long.
    if (*end != 0 || parsed < -1000000 || parsed > 1000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

namespace {

bool verboseRun = false;

// Why path is no picture file to read, or "" when it is a regular file.
std::string notAFileReason(const std::string& path)
{
    struct stat status {};
    // stat follows links, so a link to a regular file counts as a file, and a dangling link gives
    // the error text of its missing target.
    if (stat(path.c_str(), &status) != 0)
        return std::strerror(errno);
    if (S_ISDIR(status.st_mode))
        return "a folder, not a file";
    return S_ISREG(status.st_mode) ? std::string() : "not a regular file";
}

} // namespace

void setVerbose(bool verbose)
{
    verboseRun = verbose;
}

void tellVerbose(const std::string& message)
{
    // One write, so that lines of sets stitched side by side do not interleave.
    if (verboseRun)
        std::cerr << "velmora-cli: " + message + "\n";
}

std::string loadCliSettings(Stitcher& stitcher, const std::string& settingsFile)
{
    // The defaults are filled in first and copied, so that the stitcher has a complete record when
    // there is no settings file at all.
    initDefaultSettings(stitcher.defaultSettings);
    stitcher.settings = stitcher.defaultSettings;
    stitcher.settingsFolder = settingsFolderToUse();
    if (!settingsFile.empty()) {
        // A file the user named must be readable or the command stops. The usual file in the other
        // branch is only optional: when it is damaged, a warning goes to stderr and the run
        // continues.
        std::string reason;
        if (!readSettingsRecord(settingsFile, stitcher.settings, &reason))
            return "cannot read the settings file " + settingsFile + ": " + reason;
        tellVerbose("settings from " + settingsFile);
    } else {
        const std::string path = settingsFilePath(stitcher.settingsFolder);
        std::string reason;
        std::error_code error;
        if (!std::filesystem::exists(path, error))
            tellVerbose("no settings file at " + path + "; the defaults apply");
        else if (!readSettingsRecord(path, stitcher.settings, &reason))
            std::cerr << "velmora-cli: " << path << " is ignored, the defaults apply: " << reason << "\n";
        else
            tellVerbose("settings from " + path);
    }
    // This has to follow the reading above, because it takes the record that was finally chosen.
    updateFisheyeFolder(stitcher.settings, stitcher.fisheyeFolder);
    return std::string();
}

std::string setFisheyePaths(Stitcher& stitcher, const std::string& firstFile)
{
    std::array<std::string, 3>& fisheyePaths = stitcher.fisheyePaths;
    fisheyePaths = {firstFile, setMemberPath(firstFile, 1), setMemberPath(firstFile, 2)};
    for (const std::string& path : fisheyePaths) {
        const std::string reason = notAFileReason(path);
        if (!reason.empty())
            return path + ": " + reason;
    }
    return std::string();
}

std::string setSizesRefusal(const Stitcher& stitcher)
{
    const std::array<std::string, 3>& fisheyePaths = stitcher.fisheyePaths;
    int32_t width[3] = {}, height[3] = {};
    for (size_t k = 0; k < 3; ++k)
        if (!readDeclaredSize(fisheyePaths[k], width[k], height[k]))
            return std::string(); // the load says why
    // The second and third picture are each compared with the first, width and height apart: 3000
    // x 4000 beside 4000 x 3000 is refused although the pixel counts are equal.
    for (size_t k = 1; k < 3; ++k)
        if (width[k] != width[0] || height[k] != height[0])
            return "the pictures of a set must be of one size: " + fisheyePaths[k] + " is " +
                   std::to_string(width[k]) + " x " + std::to_string(height[k]) + " pixels, " + fisheyePaths[0] +
                   " " + std::to_string(width[0]) + " x " + std::to_string(height[0]);
    return std::string();
}

std::string sameFileAmong(const std::string& output, const std::vector<std::string>& inputs)
{
    struct stat target {};
    // An output that does not exist yet cannot be one of the inputs, so there is nothing to
    // compare.
    if (stat(output.c_str(), &target) != 0)
        return std::string();
    for (const std::string& input : inputs) {
        struct stat status {};
        // Inode numbers are unique only within one device, so both must match. Empty inputs stand
        // for options that were not given and are passed over.
        if (!input.empty() && stat(input.c_str(), &status) == 0 && status.st_dev == target.st_dev &&
            status.st_ino == target.st_ino)
            return input;
    }
    return std::string();
}

std::string openCliSet(Stitcher& stitcher, const std::string& firstFile, const std::string& settingsFile)
{
    // The settings come first because the steps after them work on the same stitcher; the sizes
    // come last because they are read through the paths set just before.
    const std::string settingsError = loadCliSettings(stitcher, settingsFile);
    if (!settingsError.empty())
        return settingsError;
    const std::string missing = setFisheyePaths(stitcher, firstFile);
    if (!missing.empty())
        return "cannot read the set member " + missing;
    return setSizesRefusal(stitcher);
}

std::string loadSetPicture(Stitcher& stitcher, int k)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    std::string refusal;
    uiHooks.setRefused = [&refusal](const SetRefusal& refused) { refusal = setRefusalText(refused); };
    // Pictures count from 1 here and paths from 0, so k = 3 loads fisheyePaths[2]. k must be 1 to
    // 3.
    const bool loaded = loadFisheyeIntoPart(stitcher, stitcher.fisheyePaths[static_cast<size_t>(k - 1)], k);
    uiHooks.setRefused = nullptr;
    if (loaded)
        return std::string();
    // One failed picture gives up the whole set, including the members loaded before it. If the
    // hook left no text, the load ended without a refusal, which is reported as abandoned.
    releaseSetPictures(stitcher.setPictures);
    return refusal.empty() ? "the set was abandoned in the positioning step" : refusal;
}
