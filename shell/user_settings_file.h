#pragma once
// User settings files: any number of named copies of the 608-byte settings
// record, byte for byte and without a header (one per camera, for instance).

#include <cstdint>
#include <string>

struct Stitcher;

// Takes the current part places into the record, then writes its 608 bytes at
// the start of the file: a new file is created, a longer one keeps its tail.
// False when the file could not be written, with the reason when one is asked for.
bool saveUserSettingsFile(Stitcher& stitcher, const std::string& path, std::string* reason = nullptr);

enum class UserSettingsRead { loaded, wrongLength, unreadable };
struct UserSettingsLoad {
    UserSettingsRead outcome = UserSettingsRead::unreadable;
    uintmax_t length = 0; // of the file, when it could be measured
    std::string reason;   // why an unreadable file could not be read
};

// Reads a file of exactly 608 bytes into the stitcher's settings and recomputes
// its fisheye folder; any other file changes nothing.
UserSettingsLoad loadUserSettingsFile(Stitcher& stitcher, const std::string& path);
