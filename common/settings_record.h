#pragma once
// The stitcher's settings: one fixed 608-byte little-endian record, kept in
// "Velmora.INI" in the settings folder and in user settings files.

#include <array>
#include <cstdint>
#include <string>

constexpr size_t kSettingsRecordSize = 608;
constexpr size_t kTextFieldSize = 260; // a text of at most 259 bytes and its zero byte
constexpr const char* kSettingsFileName = "Velmora.INI";

using TextField = std::array<char, kTextFieldSize>;

// Values of SettingsRecord::compileMode: an automatic compile fixes the
// pending correction as soon as a correction of another kind starts.
enum CompileMode : int32_t { kCompileAutomatic = 1, kCompileManual = 2 };
// Values of SettingsRecord::orientation, the way the camera was held.
enum Orientation : int32_t { kPortrait = 1, kLandscape = 2 };

struct SettingsRecord {
    int32_t part3Offset = 0;
    int32_t part2Offset = 0;
    float storedRotation = 0.0f;
    float storedHorizontalDistance = 1.0f;
    float storedVerticalDistance = 1.02f;
    int32_t seamIndex = 1;
    int32_t compileMode = kCompileAutomatic;
    int32_t orientation = kLandscape;
    int32_t viewerSizeIndex = 4;
    int32_t autoStitchOn = 1;
    int32_t autoRotateOn = 0;
    int32_t jpegQualityIndex = 7; // quality = 60 + 5 * index
    int32_t savedOffsetX = 207;
    int32_t savedOffsetY = 6;
    float savedFocus = 0.967f;
    TextField loadFolder{};
    TextField saveFolder{};
    int32_t soundOff = 0;
    int32_t autoLock = 0;
    int32_t autoNormaliseOn = 0;
    float reservedReal = 7.5f;
    std::array<uint8_t, 12> reservedBytes{};
};

extern SettingsRecord settings;
extern SettingsRecord defaultSettings;

// Folders the program works in; not part of the record.
extern std::string fisheyeFolder;
extern std::string settingsFolder;
// Folder of the logo dialog, ending in "/".
extern std::string logoFolder;

// The record in its file form and back.
std::array<uint8_t, kSettingsRecordSize> encodeSettings(const SettingsRecord& record);
SettingsRecord decodeSettings(const uint8_t* bytes);

// Text fields: the text ends at the first zero byte, or after byte 259.
std::string textOf(const TextField& field);
// Stores at most 259 bytes and a terminator; the bytes after it stay as they were.
void storeText(TextField& field, const std::string& text);

// The current directory, ending in exactly one "/".
std::string currentFolder();
// A folder text ending in exactly one "/".
std::string withTrailingSlash(std::string folder);
std::string trimBlanks(const std::string& text);

void initDefaultSettings();
// Reads "Velmora.INI" from the current directory into settings; a file of any
// other length than 608 bytes is deleted and the defaults apply.
void loadSettingsFile();
// The positioning dialog's save truncates the file first; the options dialog
// and "tr_a" overwrite the first 608 bytes and keep any tail.
enum class SettingsWriteMode { overwrite, truncate };
void writeSettingsFile(SettingsWriteMode mode = SettingsWriteMode::overwrite);
void resetSettingsToDefaults();
void updateFisheyeFolder();
