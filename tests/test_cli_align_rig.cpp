// velmora-cli align --shots K: a general set rendered by synth is aligned, its
// lens, poses and matches printed as the geometry file that stitch --geometry
// reads, and written there with -o.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/test_support.h"

namespace {

double number(const std::string& json, const std::string& key, size_t from = 0)
{
    const size_t at = json.find("\"" + key + "\": ", from);
    return at == std::string::npos ? -1e9 : std::atof(json.c_str() + at + key.size() + 4);
}

class CliAlignRigTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new ScratchFolder;
        const CommandResult made =
            runCli(folder->path(), "synth --shots 4 --projection equisolid --fov 186 --yaw 0,92,181,268 "
                                   "--pitch 1,0,-1,0 --roll 0,1,0,-1 --sizes 900x600,960x640,900x600,900x600 "
                                   "--supersampling 2 --no-truth --name room0001.jpg");
        ASSERT_EQ(made.status, 0) << made.errors;
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    static ScratchFolder* folder;
};
ScratchFolder* CliAlignRigTest::folder = nullptr;

TEST_F(CliAlignRigTest, PrintsLensPosesAndMatches)
{
    const CommandResult r = runCli(folder->path(), "align room0001.jpg --shots 4");
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string& json = r.output;
    EXPECT_NE(json.find("\"method\": \"features\""), std::string::npos) << json;
    EXPECT_EQ(number(json, "projection"), 1) << json; // equisolid
    EXPECT_NEAR(number(json, "fieldOfView"), 186, 0.5) << json;
    EXPECT_LT(number(json, "residualPixels"), 1.0) << json;
    // Shots in order, each with its picture's size and a heading near the truth's.
    const double yaws[4] = {0, 92, 181, 268};
    size_t at = 0;
    for (int k = 0; k < 4; ++k) {
        at = json.find("{\"width\": ", at + 1);
        ASSERT_NE(at, std::string::npos) << k << json;
        EXPECT_EQ(number(json, "width", at), k == 1 ? 960 : 900);
        EXPECT_NEAR(number(json, "yaw", at), yaws[k], 0.5) << k;
    }
    // Each shot overlaps its neighbours, the last the first.
    for (const char* pair : {"\"first\": 0, \"second\": 1", "\"first\": 1, \"second\": 2",
                             "\"first\": 2, \"second\": 3", "\"first\": 0, \"second\": 3"}) {
        const size_t p = json.find(pair);
        ASSERT_NE(p, std::string::npos) << pair << json;
        EXPECT_GE(number(json, "matches", p), 30) << pair;
    }
}

// A set aligned once is stitched again from its geometry file without a
// search, to the bytes a stitch that aligns it gives.
TEST_F(CliAlignRigTest, GeometryFileStitchesAsTheAlignmentDoes)
{
    const CommandResult aligned = runCli(folder->path(), "align room0001.jpg --shots 4 -o room.json");
    ASSERT_EQ(aligned.status, 0) << aligned.errors;
    const std::vector<uint8_t> file = readBytes(folder->file("room.json"));
    EXPECT_EQ(std::string(file.begin(), file.end()), aligned.output);
    const CommandResult fromFile =
        runCli(folder->path(), "stitch room0001.jpg --shots 4 --geometry room.json -o from_file.bmp");
    ASSERT_EQ(fromFile.status, 0) << fromFile.errors;
    const CommandResult withSearch = runCli(folder->path(), "stitch room0001.jpg --shots 4 --align -o searched.bmp");
    ASSERT_EQ(withSearch.status, 0) << withSearch.errors;
    EXPECT_TRUE(readBytes(folder->file("from_file.bmp")) == readBytes(folder->file("searched.bmp")));
}

TEST_F(CliAlignRigTest, RefusesWhatItCannotDo)
{
    struct Refusal {
        const char* arguments;
        int status;
        const char* says;
    };
    const Refusal cases[] = {
        {"align room0001.jpg --shots 9", 2, "--shots"},
        {"align room0001.jpg --shots 1", 2, "--shots"},
        {"align room0001.jpg --shots 3 -o aligned.ini", 2, ".json"},
        {"align room0002.jpg --shots 4", 1, "room0005.jpg"}, // the fourth member is missing
        {"align room0001.jpg --shots 4 -o missing/room.json", 1, "missing/room.json"},
    };
    for (const Refusal& c : cases) {
        const CommandResult r = runCli(folder->path(), c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments;
        EXPECT_EQ(r.output, "") << c.arguments;
        EXPECT_NE(r.errors.find(c.says), std::string::npos) << c.arguments << ": " << r.errors;
    }
}

} // namespace
