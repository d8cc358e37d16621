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

// A folder of the record: its 260-byte field, and the whole text when that is
// longer than the field holds. The whole text is kept in a file beside the
// settings file, so that the record's layout stays as it is.
struct FolderText {
    TextField field{};
    std::string whole; // empty when the field holds the whole text
};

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
    FolderText loadFolder;
    FolderText saveFolder;
    int32_t soundOff = 0;
    int32_t autoLock = 0;
    int32_t autoNormaliseOn = 0;
    float reservedReal = 7.5f;
    std::array<uint8_t, 12> reservedBytes{};
};

// The record in its file form and back.
std::array<uint8_t, kSettingsRecordSize> encodeSettings(const SettingsRecord& record);
SettingsRecord decodeSettings(const uint8_t* bytes);

// Text fields: the text ends at the first zero byte, or after byte 259.
std::string textOf(const TextField& field);
// Stores at most 259 bytes and a terminator; the bytes after it stay as they were.
void storeText(TextField& field, const std::string& text);
// A folder: its whole text when the field still holds the start of it (no one
// else changed the field since), else the field's text.
std::string textOf(const FolderText& folder);
// Stores the text in the field, cut as above, and keeps the whole of a longer one.
void storeText(FolderText& folder, const std::string& text);

// The current directory, ending in exactly one "/".
std::string currentFolder();
// A folder text ending in exactly one "/".
std::string withTrailingSlash(std::string folder);
std::string trimBlanks(const std::string& text);

// The record's defaults, with the current directory as the load and save folders.
void initDefaultSettings(SettingsRecord& defaultSettings);

// Where the settings file is kept: the current directory when it holds
// "Velmora.INI" (a setup stored beside its pictures), else the user's
// settings folder, $XDG_CONFIG_HOME/velmora/ (~/.config/velmora/ without it).
std::string userSettingsFolder();
std::string settingsFolderToUse();
// The settings file of a settings folder.
std::string settingsFilePath(const std::string& settingsFolder);

// Sets defaultSettings, settingsFolder (as above) and the fisheye folder, and
// reads the folder's "Velmora.INI" into settings; a file of any other length
// than 608 bytes is deleted and the defaults apply.
void loadSettingsFile(SettingsRecord& settings, SettingsRecord& defaultSettings, std::string& settingsFolder,
                      std::string& fisheyeFolder);
// The positioning dialog's save truncates the file first; the options dialog
// and "tr_a" overwrite the first 608 bytes and keep any tail. The folder is
// made when it is missing. Returns "" when the file was written, else why not.
enum class SettingsWriteMode { overwrite, truncate };
std::string writeSettingsFile(const SettingsRecord& settings, const std::string& settingsFolder,
                              SettingsWriteMode mode = SettingsWriteMode::overwrite);

// A settings record file and the whole folder texts kept beside it.
// readSettingsRecord is false, and leaves the record, for a file that is not
// exactly 608 bytes or cannot be read (the reason when one is asked for); it
// never blocks on a FIFO. writeSettingsRecord writes the 608
// bytes at the file's start (a longer file keeps its tail unless truncate)
// and returns "" or why it failed.
bool readSettingsRecord(const std::string& path, SettingsRecord& record, std::string* reason = nullptr);
std::string writeSettingsRecord(const std::string& path, const SettingsRecord& record, SettingsWriteMode mode);
// The whole folder texts kept beside a record file, into a record read from it;
// a text whose start the field no longer holds is not used (textOf checks that).
void readWholeFolders(const std::string& recordPath, SettingsRecord& record);
void resetSettingsToDefaults(SettingsRecord& settings, const SettingsRecord& defaultSettings);
// The fisheye folder of the settings' load folder: the current directory when it is blank.
void updateFisheyeFolder(const SettingsRecord& settings, std::string& fisheyeFolder);
