/*
 * Saves and loads a stitcher's settings as bare fixed-size records. Saving refreshes the part
 * offsets before writing; loading changes the stitcher only after the byte count has proved exact.
 * Failures come back as values with a reason text.
 */
#include "shell/user_settings_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/settings_record.h"
#include "engine/part_offsets.h"
#include "engine/stitcher.h"

bool saveUserSettingsFile(Stitcher& stitcher, const std::string& path, std::string* reason)
{
    storePartOffsetsInSettings(stitcher);
    const std::string failure = writeSettingsRecord(path, stitcher.settings, SettingsWriteMode::overwrite);
    if (reason)
        *reason = failure;
    return failure.empty();
}

UserSettingsLoad loadUserSettingsFile(Stitcher& stitcher, const std::string& path)
{
    UserSettingsLoad load;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        load.reason = std::strerror(errno);
        return load;
    }
    // One byte more than a record tells a longer file from a record.
    std::array<uint8_t, kSettingsRecordSize + 1> bytes{};
    const size_t count = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    // Taken before fclose, which could change errno.
    if (failed)
        load.reason = std::strerror(errno);
    // Only a full buffer means a longer file, whose end must be sought; a smaller count is already
    // the length.
    if (!failed && count == bytes.size()) {
        std::fseek(file, 0, SEEK_END);
        const long end = std::ftell(file);
        load.length = end > 0 ? static_cast<uintmax_t>(end) : count;
    } else {
        load.length = count;
    }
    std::fclose(file);
    if (failed)
        return load;
    if (count != kSettingsRecordSize) {
        load.outcome = UserSettingsRead::wrongLength;
        return load;
    }
    stitcher.settings = decodeSettings(bytes.data());
    // Works on the decoded settings, and the fisheye folder is computed from the result, so these
    // three steps keep this order.
    readWholeFolders(path, stitcher.settings);
    updateFisheyeFolder(stitcher.settings, stitcher.fisheyeFolder);
    load.outcome = UserSettingsRead::loaded;
    return load;
}
