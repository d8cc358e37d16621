// velmora-cli stitch on the general path: a four-shot set named by a short
// running number comes out near its truth, its geometry file stitches it
// again to the same bytes on any number of threads, and geometry files or
// options that do not fit the set are refused with their reason.

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/decode_picture.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

uint32_t little32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

class CliRigTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new ScratchFolder;
        // Four shots of the built-in interior 90 degrees apart, through the
        // equidistant lens the start geometry assumes.
        const CommandResult synth =
            runCli(folder->path(), "synth --size 480x360 --shots 4 --supersampling 1 --name quad0001.jpg");
        ASSERT_EQ(synth.status, 0) << synth.errors;
        for (int k = 1; k <= 4; ++k)
            fs::copy_file(folder->path() / ("quad000" + std::to_string(k) + ".jpg"),
                          folder->path() / ("room_" + std::to_string(k) + ".jpg"));
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    static ScratchFolder* folder;
};
ScratchFolder* CliRigTest::folder = nullptr;

// PSNR of a 32-bit BMP panorama against a JPEG of the same size.
double psnrAgainst(const std::string& bmpPath, const std::string& jpegPath)
{
    const std::vector<uint8_t> bmp = readBytes(bmpPath);
    const std::vector<uint8_t> jpeg = readBytes(jpegPath);
    PixelStore truth;
    int32_t width = 0, height = 0;
    if (bmp.size() < 54 || !decodePictureBytes(jpeg.data(), jpeg.size(), RowOrder::bottomUp, truth, width, height))
        return 0;
    const int32_t bmpWidth = static_cast<int32_t>(little32(bmp, 18)), bmpHeight = static_cast<int32_t>(little32(bmp, 22));
    const size_t offset = little32(bmp, 10);
    if (bmpWidth != width || bmpHeight != height || bmp.size() < offset + size_t(width) * height * 4)
        return 0;
    double squares = 0;
    for (size_t i = 0; i < size_t(width) * height; ++i)
        for (int c = 0; c < 3; ++c) {
            const double d = double(bmp[offset + 4 * i + c]) - double((truth[i] >> (8 * c)) & 0xFF);
            squares += d * d;
        }
    return 10 * std::log10(255.0 * 255.0 * 3 * width * height / squares);
}

TEST_F(CliRigTest, StitchesAFourShotSetNamedByAShortRunningNumber)
{
    const CommandResult run = runCli(folder->path(), "stitch room_1.jpg --shots 4 -o room.bmp");
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::vector<uint8_t> bmp = readBytes(folder->file("room.bmp"));
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(little32(bmp, 18), 720u); // 2N x N, N the pictures' height
    EXPECT_EQ(little32(bmp, 22), 360u);
    // The three-part path cannot stitch four shots; this one comes near the truth.
    EXPECT_GT(psnrAgainst(folder->file("room.bmp"), folder->file("quad0001_truth.jpg")), 24.0);
}

TEST_F(CliRigTest, GeometryFileStitchesTheSameBytesAgain)
{
    const CommandResult first =
        runCli(folder->path(), "stitch quad0001.jpg --shots 4 -o first.bmp --save-geometry used.json --threads 1");
    ASSERT_EQ(first.status, 0) << first.errors;
    const CommandResult again = runCli(
        folder->path(), "stitch quad0001.jpg --shots 4 --geometry used.json -o again.bmp --save-geometry again.json "
                        "--threads 7");
    ASSERT_EQ(again.status, 0) << again.errors;
    EXPECT_TRUE(readBytes(folder->file("first.bmp")) == readBytes(folder->file("again.bmp")));
    EXPECT_TRUE(readBytes(folder->file("used.json")) == readBytes(folder->file("again.json")));

    // A geometry turned by hand shows in the panorama.
    std::vector<uint8_t> json = readBytes(folder->file("used.json"));
    std::string text(json.begin(), json.end());
    const size_t yaw = text.find("\"yaw\": 90");
    ASSERT_NE(yaw, std::string::npos) << text;
    text.replace(yaw, 9, "\"yaw\": 95");
    writeBytes(folder->file("turned.json"), std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_EQ(runCli(folder->path(), "stitch quad0001.jpg --shots 4 --geometry turned.json -o turned.bmp").status, 0);
    EXPECT_FALSE(readBytes(folder->file("first.bmp")) == readBytes(folder->file("turned.bmp")));
}

// batch finds the sets of K shots, both namings, and stitches them as stitch does.
TEST_F(CliRigTest, BatchStitchesSetsOfKShots)
{
    const fs::path sets = folder->path() / "sets";
    fs::create_directory(sets);
    for (int k = 1; k <= 4; ++k)
        for (const std::string name : {"quad000", "room_"})
            fs::copy_file(folder->path() / (name + std::to_string(k) + ".jpg"),
                          sets / (name + std::to_string(k) + ".jpg"));
    const CommandResult batch = runCli(folder->path(), "batch sets -o out --format bmp --shots 4");
    ASSERT_EQ(batch.status, 0) << batch.errors;
    EXPECT_NE(batch.output.find("batch: 2 stitched, 0 failed"), std::string::npos) << batch.output;
    ASSERT_EQ(runCli(folder->path(), "stitch quad0001.jpg --shots 4 -o single.bmp").status, 0);
    EXPECT_TRUE(readBytes(folder->file("single.bmp")) == readBytes(folder->file("out/quad0001.bmp")));
    EXPECT_TRUE(fs::exists(folder->path() / "out" / "room_1.bmp"));
    // Three at a time: quad0001 to quad0003 make a set; room_1 has none by the
    // four-digit rule of three-shot sets.
    const CommandResult threes = runCli(folder->path(), "batch sets -o out3 --format bmp");
    EXPECT_NE(threes.output.find("batch: 1 stitched"), std::string::npos) << threes.output;
}

TEST_F(CliRigTest, RefusesWhatDoesNotFitTheSet)
{
    ASSERT_EQ(runCli(folder->path(), "stitch quad0001.jpg --shots 4 -o x.bmp --save-geometry four.json").status, 0);
    writeBytes(folder->file("broken.json"), {'{', '"', 'l'});
    struct Case {
        const char* arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"stitch quad0001.jpg --shots 3 --geometry four.json -o x.bmp", 1, "the geometry is for 4 shots, the set has 3"},
        {"stitch quad0001.jpg --shots 4 --geometry broken.json -o x.bmp", 1, "not JSON"},
        {"stitch quad0001.jpg --shots 4 --geometry absent.json -o x.bmp", 1, "cannot read the geometry file"},
        {"stitch quad0001.jpg --shots 5 -o x.bmp", 1, "set member missing: quad0005.jpg"},
        {"stitch quad0001.jpg --shots 9 -o x.bmp", 2, "--shots"},
        {"stitch quad0001.jpg --shots 4 --align --geometry four.json -o x.bmp", 2, "excludes"},
    };
    for (const Case& c : cases) {
        const CommandResult run = runCli(folder->path(), c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.arguments << "\n" << run.errors;
    }
}

} // namespace
