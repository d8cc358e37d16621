#include <cstdio>

#include <gtest/gtest.h>

#include "common/settings_record.h"
#include "tests/fisheye_drawing.h"
#include "tests/fresh_state.h"
#include "tests/test_support.h"

namespace {

class CliDetectTest : public FreshStateTest {
protected:
    static void SetUpTestSuite()
    {
        folder = new ScratchFolder;
        const DrawnCircle circle{1280, 960, 660, 470, 960};
        for (int k = 1; k <= 3; ++k)
            writeJpeg(folder->file("room000" + std::to_string(k) + ".jpg"), drawFisheye(circle, k));
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    static ScratchFolder* folder;
};
ScratchFolder* CliDetectTest::folder = nullptr;

void writeSettingsWithOrientation(const std::string& path, int32_t orientation)
{
    SettingsRecord record;
    record.orientation = orientation;
    const auto bytes = encodeSettings(record);
    writeBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace

TEST_F(CliDetectTest, PrintsTheCircleAsOneJsonLine)
{
    const CommandResult landscape = runCli(folder->path(), "detect room0001.jpg");
    ASSERT_EQ(landscape.status, 0) << landscape.errors;
    int x = 0, y = 0;
    float focus = 0;
    ASSERT_EQ(std::sscanf(landscape.output.c_str(), "{\"circleCentreX\": %d, \"circleCentreY\": %d, \"detectedFocus\": %f}",
                          &x, &y, &focus),
              3)
        << landscape.output;
    EXPECT_NEAR(x, 660, 3);
    EXPECT_NEAR(y, 470, 3);
    EXPECT_GT(focus, 1.0f);
    EXPECT_LT(focus, 1.05f);
    EXPECT_EQ(landscape.output.back(), '\n');
    EXPECT_EQ(landscape.output.find('\n'), landscape.output.size() - 1);

    // The orientation comes from --settings, else from Velmora.INI in the current folder.
    writeSettingsWithOrientation(folder->file("portrait.ini"), 1);
    const CommandResult portrait = runCli(folder->path(), "detect room0001.jpg --settings portrait.ini");
    ASSERT_EQ(portrait.status, 0) << portrait.errors;
    const std::string turned = "{\"circleCentreX\": " + std::to_string(959 - y) +
                               ", \"circleCentreY\": " + std::to_string(x) + ",";
    EXPECT_EQ(portrait.output.rfind(turned, 0), 0u) << portrait.output;
    writeSettingsWithOrientation(folder->file(kSettingsFileName), 1);
    EXPECT_EQ(runCli(folder->path(), "detect room0001.jpg").output, portrait.output);
    std::filesystem::remove(folder->file(kSettingsFileName));
}

TEST_F(CliDetectTest, FailsOnOneLine)
{
    writeBytes(folder->file("broken0001.jpg"), {1, 2, 3});
    writeBytes(folder->file("broken0002.jpg"), {1, 2, 3});
    writeBytes(folder->file("short.ini"), {1, 2, 3});
    const char* cases[] = {
        "detect room0002.jpg",                         // member 3 (room0004.jpg) is missing
        "detect broken0001.jpg",                       // member 3 missing
        "detect room0001.jpg --settings short.ini",    // not a settings record
        "detect room0001.jpg --settings missing.ini",
    };
    for (const char* arguments : cases) {
        const CommandResult result = runCli(folder->path(), arguments);
        EXPECT_EQ(result.status, 1) << arguments;
        EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << arguments << ": " << result.errors;
    }
    writeBytes(folder->file("broken0003.jpg"), {1, 2, 3});
    const CommandResult unreadable = runCli(folder->path(), "detect broken0001.jpg");
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_NE(unreadable.errors.find("broken0001.jpg"), std::string::npos) << unreadable.errors;
}
