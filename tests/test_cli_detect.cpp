#include <cstdio>
#include <cstdlib>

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
    // The circle is drawn 470 rows above the bottom: row 489 from the top.
    const CommandResult landscape = runCli(folder->path(), "detect room0001.jpg");
    ASSERT_EQ(landscape.status, 0) << landscape.errors;
    int x = 0, y = 0, diameter = 0, width = 0, height = 0;
    float focus = 0;
    const char* const format = "{\"circleCentreX\": %d, \"circleCentreY\": %d, \"circleDiameter\": %d, "
                               "\"detectedFocus\": %f, \"pictureWidth\": %d, \"pictureHeight\": %d}";
    ASSERT_EQ(std::sscanf(landscape.output.c_str(), format, &x, &y, &diameter, &focus, &width, &height), 6)
        << landscape.output;
    EXPECT_NEAR(x, 660, 3);
    EXPECT_NEAR(y, 959 - 470, 3);
    EXPECT_NEAR(diameter, 960, 30);
    EXPECT_NEAR(diameter / 960.0, focus, 0.002); // the focus is the diameter over the height
    EXPECT_GT(focus, 1.0f);
    EXPECT_LT(focus, 1.05f);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 960);
    EXPECT_EQ(landscape.output.back(), '\n');
    EXPECT_EQ(landscape.output.find('\n'), landscape.output.size() - 1);

    // The orientation comes from --settings, else from Velmora.INI in the current
    // folder. Turned a quarter to the left, the picture's top row becomes its
    // left column and its left column its bottom row.
    writeSettingsWithOrientation(folder->file("portrait.ini"), 1);
    const CommandResult portrait = runCli(folder->path(), "detect room0001.jpg --settings portrait.ini");
    ASSERT_EQ(portrait.status, 0) << portrait.errors;
    int turnedX = 0, turnedY = 0;
    ASSERT_EQ(std::sscanf(portrait.output.c_str(), format, &turnedX, &turnedY, &diameter, &focus, &width, &height), 6)
        << portrait.output;
    EXPECT_EQ(turnedX, y); // counted from the bottom row: 959 - (959 - y)
    EXPECT_EQ(turnedY, 1279 - x);
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 1280);
    writeSettingsWithOrientation(folder->file(kSettingsFileName), 1);
    EXPECT_EQ(runCli(folder->path(), "detect room0001.jpg").output, portrait.output);
    std::filesystem::remove(folder->file(kSettingsFileName));
}

// One flat object, the circle counted from the top-left corner as detect counts it.
TEST_F(CliDetectTest, AlignPrintsTheCircleWhereDetectDoes)
{
    const CommandResult detect = runCli(folder->path(), "detect room0001.jpg");
    const CommandResult align = runCli(folder->path(), "align room0001.jpg");
    ASSERT_EQ(detect.status, 0) << detect.errors;
    ASSERT_EQ(align.status, 0) << align.errors;
    EXPECT_EQ(align.output.find('['), std::string::npos) << align.output;
    const auto number = [](const std::string& json, const std::string& key) {
        const size_t at = json.find("\"" + key + "\": ");
        return at == std::string::npos ? -1e9 : std::atof(json.c_str() + at + key.size() + 4);
    };
    for (const char* key : {"circleCentreX", "circleCentreY"})
        EXPECT_NEAR(number(align.output, key), number(detect.output, key), 3.0) << key << "\n"
                                                                                 << align.output << detect.output;
    for (const char* key : {"part1Rotation", "part3Brightness", "circleDiameter", "pictureHeight"})
        EXPECT_NE(number(align.output, key), -1e9) << key;
    EXPECT_EQ(number(align.output, "pictureHeight"), 960);
}

TEST_F(CliDetectTest, AnAllBlackSetHasNoCircle)
{
    PixelBuffer black;
    black.allocate(640, 480);
    for (int k = 1; k <= 3; ++k)
        writeJpeg(folder->file("night000" + std::to_string(k) + ".jpg"), black);
    const CommandResult result = runCli(folder->path(), "detect night0001.jpg");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_NE(result.errors.find("no image circle"), std::string::npos) << result.errors;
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
