/*
 * Turns the settings between the struct in memory and the fixed 608-byte record, and handles the
 * folder texts and the default values around it. Loading fills the defaults first, lets a record
 * of the right length replace them, and derives the fisheye folder from the result. Saving makes
 * the folder and hands the record to writeSettingsRecord, which encodes it. A folder too long for
 * its field lives on in FolderText::whole, outside the encoded bytes.
 */
#include "common/settings_record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>


namespace {

// Appends values at a moving pointer with no end check, so the caller's buffer must hold the sum
// of all the writes.
class RecordWriter {
public:
    explicit RecordWriter(uint8_t* out) : out_(out) {}
    void u32(uint32_t v)
    {
        // Shifting fixes the byte order whatever the machine's own: 0x01020304 is stored as 04 03
        // 02 01.
        for (int i = 0; i < 4; ++i)
            *out_++ = static_cast<uint8_t>(v >> (8 * i));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void bytes(const void* data, size_t n)
    {
        std::memcpy(out_, data, n);
        out_ += n;
    }

private:
    uint8_t* out_;
};

class RecordReader {
public:
    explicit RecordReader(const uint8_t* in) : in_(in) {}
    uint32_t u32()
    {
        uint32_t v = 0;
        // The cast comes before the shift because a byte of 0x80 or more, promoted to int and
        // shifted by 24, would run into the sign bit.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(*in_++) << (8 * i);
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32()
    {
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    void bytes(void* data, size_t n)
    {
        std::memcpy(data, in_, n);
        in_ += n;
    }

private:
    const uint8_t* in_;
};

} // namespace

// The order of the calls is the file layout: 15 four-byte values take bytes 0 to 59, the folder
// fields start at 60 and 320, soundOff is at 580, and the 12 reserved bytes end at 608.
// decodeSettings must read in the same order.
std::array<uint8_t, kSettingsRecordSize> encodeSettings(const SettingsRecord& r)
{
    std::array<uint8_t, kSettingsRecordSize> out{};
    RecordWriter w(out.data());
    w.i32(r.part3Offset);
    w.i32(r.part2Offset);
    w.f32(r.storedRotation);
    w.f32(r.storedHorizontalDistance);
    w.f32(r.storedVerticalDistance);
    w.i32(r.seamIndex);
    w.i32(r.compileMode);
    w.i32(r.orientation);
    w.i32(r.viewerSizeIndex);
    w.i32(r.autoStitchOn);
    w.i32(r.autoRotateOn);
    w.i32(r.jpegQualityIndex);
    w.i32(r.savedOffsetX);
    w.i32(r.savedOffsetY);
    w.f32(r.savedFocus);
    w.bytes(r.loadFolder.field.data(), kTextFieldSize);
    w.bytes(r.saveFolder.field.data(), kTextFieldSize);
    w.i32(r.soundOff);
    w.i32(r.autoLock);
    w.i32(r.autoNormaliseOn);
    w.f32(r.reservedReal);
    w.bytes(r.reservedBytes.data(), r.reservedBytes.size());
    return out;
}

// Needs 608 readable bytes. Both whole folder texts come back empty; readSettingsRecord fills them
// afterwards through readWholeFolders.
SettingsRecord decodeSettings(const uint8_t* bytes)
{
    SettingsRecord r;
    RecordReader in(bytes);
    r.part3Offset = in.i32();
    r.part2Offset = in.i32();
    r.storedRotation = in.f32();
    r.storedHorizontalDistance = in.f32();
    r.storedVerticalDistance = in.f32();
    r.seamIndex = in.i32();
    r.compileMode = in.i32();
    r.orientation = in.i32();
    r.viewerSizeIndex = in.i32();
    r.autoStitchOn = in.i32();
    r.autoRotateOn = in.i32();
    r.jpegQualityIndex = in.i32();
    r.savedOffsetX = in.i32();
    r.savedOffsetY = in.i32();
    r.savedFocus = in.f32();
    in.bytes(r.loadFolder.field.data(), kTextFieldSize);
    in.bytes(r.saveFolder.field.data(), kTextFieldSize);
    r.soundOff = in.i32();
    r.autoLock = in.i32();
    r.autoNormaliseOn = in.i32();
    r.reservedReal = in.f32();
    in.bytes(r.reservedBytes.data(), r.reservedBytes.size());
    return r;
}

std::string textOf(const TextField& field)
{
    // The search stops before the last byte, so a field without a terminator still gives at most
    // 259 characters.
    const void* zero = std::memchr(field.data(), 0, kTextFieldSize - 1);
    const size_t length = zero ? static_cast<const char*>(zero) - field.data() : kTextFieldSize - 1;
    return std::string(field.data(), length);
}

void storeText(TextField& field, const std::string& text)
{
    const size_t length = std::min(text.size(), kTextFieldSize - 1);
    std::memcpy(field.data(), text.data(), length);
    field[length] = 0;
}

std::string textOf(const FolderText& folder)
{
    const std::string field = textOf(folder.field);
    // With a 300-byte folder the field holds the first 259 bytes and whole wins; once the field
    // holds another path, the prefix test fails and the field wins.
    return folder.whole.size() > field.size() && folder.whole.compare(0, field.size(), field) == 0 ? folder.whole
                                                                                                   : field;
}

void storeText(FolderText& folder, const std::string& text)
{
    storeText(folder.field, text);
    // At 259 bytes the text fits and whole is emptied, which also drops an earlier long folder;
    // from 260 bytes on, whole keeps it.
    folder.whole = text.size() >= kTextFieldSize ? text : std::string();
}

std::string trimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string withTrailingSlash(std::string folder)
{
    // The root folder "/" is stripped to nothing and gets its slash back, but an empty text also
    // becomes "/", so callers must handle blank folders first.
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder + "/";
}

std::string currentFolder()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    return withTrailingSlash(error ? std::string(".") : path.string());
}

void initDefaultSettings(SettingsRecord& defaultSettings)
{
    defaultSettings = SettingsRecord{};
    storeText(defaultSettings.loadFolder, currentFolder());
    storeText(defaultSettings.saveFolder, currentFolder());
}

std::string settingsFilePath(const std::string& settingsFolder)
{
    return withTrailingSlash(settingsFolder) + kSettingsFileName;
}

void loadSettingsFile(SettingsRecord& settings, SettingsRecord& defaultSettings, std::string& settingsFolder,
                      std::string& fisheyeFolder)
{
    initDefaultSettings(defaultSettings);
    // If the file is missing or cannot be read, these defaults stay in force, since
    // readSettingsRecord leaves the record alone on failure.
    settings = defaultSettings;
    settingsFolder = settingsFolderToUse();
    const std::string path = settingsFilePath(settingsFolder);
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        const auto length = std::filesystem::file_size(path, error);
        if (!error && length == kSettingsRecordSize)
            readSettingsRecord(path, settings);
        else if (!error)
            std::filesystem::remove(path, error);
    }
    // Comes last because the load folder may just have been read from the file.
    updateFisheyeFolder(settings, fisheyeFolder);
}

std::string writeSettingsFile(const SettingsRecord& settings, const std::string& settingsFolder, SettingsWriteMode mode)
{
    std::error_code error;
    // An error here is not reported itself; if the folder is still missing, opening the file fails
    // and that reason is returned.
    std::filesystem::create_directories(settingsFolder, error);
    return writeSettingsRecord(settingsFilePath(settingsFolder), settings, mode);
}

// Changes the record only; the fisheye folder follows when updateFisheyeFolder is called.
void resetSettingsToDefaults(SettingsRecord& settings, const SettingsRecord& defaultSettings)
{
    settings = defaultSettings;
}

void updateFisheyeFolder(const SettingsRecord& settings, std::string& fisheyeFolder)
{
    const std::string folder = trimBlanks(textOf(settings.loadFolder));
    // The blank test precedes withTrailingSlash, which would turn a blank folder into the root.
    fisheyeFolder = folder.empty() ? currentFolder() : withTrailingSlash(folder);
}
