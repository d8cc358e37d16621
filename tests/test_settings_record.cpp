/*
 * Checks the settings record first as 608 encoded bytes, then as a file that is loaded, changed
 * and saved in scratch folders. The byte tests encode a record and read fixed offsets back through
 * small little-endian readers, so the layout is checked without the decoder. The file tests share
 * the fixture's settings, defaults and stitcher state: a load fills the record and also settles
 * the folder that the next save writes to. Tests that save without loading therefore write to the
 * scratch folder chosen in the set-up.
 */
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "common/settings_record.h"
#include "tests/fresh_state.h"
#include "tests/test_support.h"

namespace {

// The top byte is widened before its shift because a plain int would overflow once that byte
// reaches 0x80. The bytes 5C 8F 82 3F give 0x3F828F5C.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
float leFloat(const uint8_t* p)
{
    const uint32_t bits = le32(p);
    // Copying the bits keeps the exact float pattern and avoids reading an integer through a float
    // pointer, which the language does not allow.
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Members are built in the order they are declared, so each folder has to stand before the paths
// made from it. The scratch folder doubles as the current directory and as the first settings
// folder.
class SettingsFileTest : public FreshStateTest {
protected:
    ScratchFolder folder;
    CurrentDirectory inFolder{folder.path()};
    std::string iniPath = folder.file(kSettingsFileName);
    // The user's settings folder of these tests, never the real one.
    ScratchFolder config;
    // The velmora folder below config does not exist at the start; a test either creates it or
    // leaves that to the first save.
    std::string userIniPath = config.file("velmora/Velmora.INI");

    void SetUp() override
    {
        stitcher.settingsFolder = folder.path().string();
        // The variable has to be set before a load or save looks up the user's settings folder, or
        // the test would reach the real one.
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    }
    // The environment belongs to the whole process, so the variable would otherwise still name
    // this test's scratch folder in later tests.
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    // A load can change the settings folder it is given: with no file in the current directory it
    // ends up at the user's folder, and the next save goes there.
    void load() { loadSettingsFile(settings, defaultSettings, stitcher.settingsFolder, stitcher.fisheyeFolder); }
    // Returns an empty string on success, otherwise the reason for the failure. The mode matters
    // when the file is already longer than a record.
    std::string save(SettingsWriteMode mode = SettingsWriteMode::overwrite)
    {
        return writeSettingsFile(settings, stitcher.settingsFolder, mode);
    }
};

// Plants a record without going through the save under test, so a test can put a file in either
// place whatever the current settings folder is.
void writeRecord(const std::string& path, const SettingsRecord& record)
{
    const auto bytes = encodeSettings(record);
    writeBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace

TEST(SettingsRecord, DefaultsByteForByte)
{
    SettingsRecord record;
    storeText(record.loadFolder, "/photos/");
    storeText(record.saveFolder, "/out/");
    const auto bytes = encodeSettings(record);
    ASSERT_EQ(bytes.size(), 608u);

    // The gaps between the offsets are the real fields and the two texts. Each text takes 260
    // bytes: 0x03C + 260 = 0x140, and 0x140 + 260 = 0x244, where the integers resume.
    struct IntField { size_t offset; int32_t value; };
    for (const IntField f : {IntField{0x000, 0}, {0x004, 0}, {0x014, 1}, {0x018, 1}, {0x01C, 2}, {0x020, 4},
                             {0x024, 1}, {0x028, 0}, {0x02C, 7}, {0x030, 207}, {0x034, 6}, {0x244, 0},
                             {0x248, 0}, {0x24C, 0}})
        EXPECT_EQ(static_cast<int32_t>(le32(&bytes[f.offset])), f.value) << "offset " << f.offset;
    struct RealField { size_t offset; float value; };
    for (const RealField f : {RealField{0x008, 0.0f}, {0x00C, 1.0f}, {0x010, 1.02f}, {0x038, 0.967f}, {0x250, 7.5f}})
        EXPECT_EQ(leFloat(&bytes[f.offset]), f.value) << "offset " << f.offset;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[0x03C])), "/photos/");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[0x140])), "/out/");
    // The last real field ends at 0x250 + 4 = 0x254, which leaves 12 reserved bytes up to 608.
    for (size_t i = 0x254; i < 608; ++i)
        EXPECT_EQ(bytes[i], 0) << "reserved byte " << i;
    // 1.02 and 0.967 as their exact single-precision patterns.
    EXPECT_EQ(le32(&bytes[0x010]), 0x3F828F5Cu);
    EXPECT_EQ(le32(&bytes[0x038]), 0x3F778D50u);
}

TEST(SettingsRecord, EveryFieldRoundTrips)
{
    SettingsRecord r;
    r.part3Offset = -100;
    r.part2Offset = 100;
    r.storedRotation = -1.75f;
    r.storedHorizontalDistance = 0.8f;
    r.storedVerticalDistance = 1.2f;
    r.seamIndex = 3;
    r.compileMode = 2;
    r.orientation = 1;
    r.viewerSizeIndex = 6;
    r.autoStitchOn = 0;
    r.autoRotateOn = 1;
    r.jpegQualityIndex = 8;
    r.savedOffsetX = -5;
    r.savedOffsetY = 1234;
    r.savedFocus = 1.125f;
    storeText(r.loadFolder, "/home/user/fisheyes/");
    storeText(r.saveFolder, "/home/user/panoramas/");
    r.soundOff = 1;
    r.autoLock = 1;
    r.autoNormaliseOn = 1;
    r.reservedReal = -3.0f;
    r.reservedBytes[11] = 0xAB;

    const auto bytes = encodeSettings(r);
    const SettingsRecord back = decodeSettings(bytes.data());
    // Comparing the encoded forms covers the whole record at once, but a field skipped by both
    // directions would still agree with itself. The named checks below catch that for some of
    // them.
    EXPECT_EQ(encodeSettings(back), bytes);
    EXPECT_EQ(back.savedOffsetY, 1234);
    EXPECT_EQ(back.savedFocus, 1.125f);
    EXPECT_EQ(textOf(back.saveFolder), "/home/user/panoramas/");
    EXPECT_EQ(back.reservedBytes[11], 0xAB);
}

TEST(SettingsRecord, TextFieldLimits)
{
    TextField field;
    // The filler shows which bytes a store touches: "ab" may change bytes 0 to 2 and no others.
    field.fill('x');
    storeText(field, "ab");
    EXPECT_EQ(textOf(field), "ab");
    EXPECT_EQ(field[2], 0);
    EXPECT_EQ(field[3], 'x') << "bytes after the terminator stay as they were";

    // 259 characters are the longest text that fits, with the terminator in byte 259. The 300
    // characters stored next are cut to the same length.
    storeText(field, std::string(259, 'a'));
    EXPECT_EQ(field[259], 0);
    storeText(field, std::string(300, 'b'));
    EXPECT_EQ(textOf(field), std::string(259, 'b'));

    // A field without any zero byte ends at byte 259.
    field.fill('c');
    EXPECT_EQ(textOf(field), std::string(259, 'c'));
}

TEST_F(SettingsFileTest, WrongLengthFileIsDeletedAndDefaultsApply)
{
    // One byte short, one byte long and empty: only exactly 608 bytes count as a record.
    for (size_t length : {607u, 609u, 0u}) {
        writeBytes(iniPath, std::vector<uint8_t>(length, 0x11));
        // A value that is not the default, so a load that left the old settings in place would
        // fail the comparison.
        settings.jpegQualityIndex = 99;
        load();
        EXPECT_FALSE(std::filesystem::exists(iniPath)) << length;
        EXPECT_EQ(encodeSettings(settings), encodeSettings(defaultSettings)) << length;
    }
    // The deleted file does not send the save elsewhere: it creates a full record at the same
    // path.
    save();
    EXPECT_EQ(std::filesystem::file_size(iniPath), 608u);
}

TEST_F(SettingsFileTest, NoFileMeansDefaultsAndNoFileCreated)
{
    load();
    EXPECT_FALSE(std::filesystem::exists(iniPath));
    EXPECT_FALSE(std::filesystem::exists(userIniPath));
    // With nothing stored, the folder to load from falls back to the current directory, in the
    // record and in the stitcher alike.
    EXPECT_EQ(textOf(settings.loadFolder), currentFolder());
    EXPECT_EQ(stitcher.fisheyeFolder, currentFolder());
}

TEST_F(SettingsFileTest, ExactLengthFileIsReadAsItIs)
{
    SettingsRecord stored;
    stored.compileMode = 2;
    stored.jpegQualityIndex = 1234; // out of range, used as it is
    storeText(stored.loadFolder, "  /pictures  ");
    const auto bytes = encodeSettings(stored);
    writeBytes(iniPath, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    load();
    EXPECT_EQ(settings.compileMode, 2);
    EXPECT_EQ(settings.jpegQualityIndex, 1234);
    // The stitcher gets a tidied folder: outer blanks are dropped and a closing slash is added, so
    // "  /pictures  " becomes "/pictures/".
    EXPECT_EQ(stitcher.fisheyeFolder, "/pictures/");
}

TEST_F(SettingsFileTest, WriteModesTruncateOrKeepTheTail)
{
    // No load runs in this test, so the defaults have to be filled in by hand before they are
    // copied.
    initDefaultSettings(defaultSettings);
    settings = defaultSettings;
    settings.seamIndex = 2;
    // 92 bytes longer than a record, so byte 650 lies in the tail and shows whether a save cut the
    // file.
    std::vector<uint8_t> longer(700, 0x55);
    writeBytes(iniPath, longer);

    save(SettingsWriteMode::overwrite);
    auto bytes = readBytes(iniPath);
    ASSERT_EQ(bytes.size(), 700u);
    EXPECT_EQ(le32(&bytes[0x014]), 2u);
    EXPECT_EQ(bytes[650], 0x55) << "the options dialog's save keeps the tail";

    save(SettingsWriteMode::truncate);
    bytes = readBytes(iniPath);
    ASSERT_EQ(bytes.size(), 608u);
    EXPECT_EQ(le32(&bytes[0x014]), 2u);
}

TEST_F(SettingsFileTest, SettingsGoToTheSettingsFolderWhateverTheCurrentDirectory)
{
    ScratchFolder elsewhere;
    // Declared after its folder so that it is destroyed first, while that folder still exists.
    CurrentDirectory moved(elsewhere.path());
    save();
    EXPECT_TRUE(std::filesystem::exists(iniPath));
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file(kSettingsFileName)));
}

// ./Velmora.INI when there is one (a setup kept beside its pictures), else the
// user's settings folder; a save goes back where the settings came from.
TEST_F(SettingsFileTest, TheCurrentFoldersFileElseTheUsersSettingsFolder)
{
    SettingsRecord user;
    user.seamIndex = 3;
    std::filesystem::create_directories(config.file("velmora"));
    writeRecord(userIniPath, user);
    // The current directory has no settings file yet, so this load takes the user's record and
    // moves the settings folder there.
    load();
    EXPECT_EQ(settings.seamIndex, 3);
    EXPECT_EQ(settingsFilePath(stitcher.settingsFolder), userIniPath);
    settings.seamIndex = 0;
    EXPECT_EQ(save(), "");
    EXPECT_EQ(le32(&readBytes(userIniPath)[0x014]), 0u);
    EXPECT_FALSE(std::filesystem::exists(iniPath));

    // Now both files exist with different seam values, 2 here and 0 in the user's file, so the
    // value loaded tells which one was read.
    SettingsRecord local;
    local.seamIndex = 2;
    writeRecord(iniPath, local);
    load();
    EXPECT_EQ(settings.seamIndex, 2);
    settings.seamIndex = 1;
    EXPECT_EQ(save(), "");
    EXPECT_EQ(le32(&readBytes(iniPath)[0x014]), 1u);
    // Still the 0 of the earlier save: saving the local settings leaves the user's file alone.
    EXPECT_EQ(le32(&readBytes(userIniPath)[0x014]), 0u);
}

TEST_F(SettingsFileTest, UsersSettingsFolderFollowsXdgConfigHome)
{
    EXPECT_EQ(userSettingsFolder(), config.path().string() + "/velmora/");
    // The folder is made by the first save.
    load();
    EXPECT_EQ(save(), "");
    EXPECT_EQ(std::filesystem::file_size(userIniPath), 608u);

    // Kept as a string of its own, because the pointer from getenv may no longer be valid after
    // setenv changes HOME.
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    // An empty or relative XDG_CONFIG_HOME does not count, and the folder falls back to .config
    // below HOME.
    for (const char* ignored : {"", "relative/config"}) {
        setenv("XDG_CONFIG_HOME", ignored, 1);
        setenv("HOME", "/home/someone", 1);
        EXPECT_EQ(userSettingsFolder(), "/home/someone/.config/velmora/") << ignored;
    }
    setenv("HOME", home.c_str(), 1);
}

TEST_F(SettingsFileTest, AFailedSaveSaysWhy)
{
    // A plain file stands where a folder is needed, so the settings folder below it cannot be
    // created and the save must fail.
    writeBytes(folder.file("plain-file"), {1});
    stitcher.settingsFolder = folder.file("plain-file/velmora");
    const std::string reason = save();
    EXPECT_NE(reason, "");
    EXPECT_NE(reason.find("directory"), std::string::npos) << reason;
}

// Folders longer than the record's 259-byte fields keep their whole text in a
// file beside the record; the record itself stays 608 bytes, cut as before.
TEST_F(SettingsFileTest, LongFoldersSurviveASaveAndALoad)
{
    // 553 characters here and 272 in the next one, so both texts exceed the 259 that a field
    // holds.
    const std::string deep = "/" + std::string(300, 'd') + "/" + std::string(250, 'e') + "/";
    const std::string shorter = "/" + std::string(270, 's') + "/";
    initDefaultSettings(defaultSettings);
    settings = defaultSettings;
    storeText(settings.loadFolder, deep);
    storeText(settings.saveFolder, shorter);
    ASSERT_EQ(save(SettingsWriteMode::truncate), "");
    const auto bytes = readBytes(iniPath);
    ASSERT_EQ(bytes.size(), 608u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[0x03C])), deep.substr(0, 259));

    load();
    EXPECT_EQ(textOf(settings.loadFolder), deep);
    EXPECT_EQ(textOf(settings.saveFolder), shorter);
    EXPECT_EQ(stitcher.fisheyeFolder, deep);

    // A program that rewrote the record's field without the whole text: the field holds.
    SettingsRecord changed = settings;
    // Only the fixed-size field changes, and the file beside the record is not rewritten, so it
    // still holds the old long load folder. The save folder's field is untouched, so its long text
    // must still be found.
    storeText(changed.loadFolder.field, "/other/");
    const auto changedBytes = encodeSettings(changed);
    writeBytes(iniPath, std::vector<uint8_t>(changedBytes.begin(), changedBytes.end()));
    load();
    EXPECT_EQ(textOf(settings.loadFolder), "/other/");
    EXPECT_EQ(textOf(settings.saveFolder), shorter);

    // Short folders again: the file beside the record goes.
    storeText(settings.loadFolder, "/a/");
    storeText(settings.saveFolder, "/b/");
    // Both texts fit their fields again. This save uses the overwrite mode, so removing the extra
    // file does not depend on truncating the record.
    ASSERT_EQ(save(), "");
    EXPECT_FALSE(std::filesystem::exists(iniPath + ".folders"));
}

TEST(SettingsRecord, ResetCopiesTheDefaults)
{
    SettingsRecord settings, defaultSettings;
    initDefaultSettings(defaultSettings);
    // Gives the reset something to undo; two equal records would pass even if nothing were copied.
    settings.autoLock = 1;
    resetSettingsToDefaults(settings, defaultSettings);
    EXPECT_EQ(encodeSettings(settings), encodeSettings(defaultSettings));
}
