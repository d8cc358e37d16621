// Damaged and unusual input from the command line: every refusal says why,
// nothing is written, and settings values that their uses cannot take give
// the fields' defaults.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/settings_record.h"
#include "common/settings_values.h"
#include "engine/set_limits.h"
#include "engine/stitcher.h"
#include "imaging/atomic_file.h"
#include "imaging/jpeg_encoder.h"
#include "tests/synth_fixture.h"
#include "tests/test_support.h"
#include "tests/tiff_writing.h"
#include "views/viewer_render.h"

namespace fs = std::filesystem;

namespace {

// A flat JPEG of w x h pixels.
std::vector<uint8_t> flatJpeg(int w, int h)
{
    return compressRgbJpeg(std::vector<uint8_t>(size_t(w) * h * 3, 120), w, h, 75);
}

void writeSet(const fs::path& folder, const std::string& stem, const std::string& extension,
              const std::vector<uint8_t>& bytes)
{
    for (int k = 1; k <= 3; ++k)
        writeBytes((folder / (stem + "000" + std::to_string(k) + extension)).string(), bytes);
}

class HostileInputTest : public ::testing::Test {
protected:
    ScratchFolder folder;

    // Runs velmora-cli and checks the refusal: exit 1, one line naming why,
    // and no new file in the folder.
    void expectRefusal(const std::string& arguments, const std::string& why, const std::string& launcher = "")
    {
        const size_t before = std::distance(fs::directory_iterator(folder.path()), {});
        const CommandResult result = runCli(folder.path(), arguments, launcher);
        EXPECT_EQ(result.status, 1) << arguments;
        EXPECT_NE(result.errors.find(why), std::string::npos) << arguments << ": " << result.errors;
        EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
        EXPECT_EQ(size_t(std::distance(fs::directory_iterator(folder.path()), {})), before) << arguments;
    }
};

} // namespace

TEST_F(HostileInputTest, SetsWhosePanoramaCannotBeMadeAreRefusedBeforeTheBuffers)
{
    writeBytes(folder.file("cut0001.tif"),
               readBytes(std::string(VELMORA_SOURCE_DIR) +
                         "/tests/fuzz/regression/fuzz_tiff_reader/rows_missing_65560.tif"));
    writeBytes(folder.file("cut0002.tif"), readBytes(folder.file("cut0001.tif")));
    writeBytes(folder.file("cut0003.tif"), readBytes(folder.file("cut0001.tif")));
    expectRefusal("stitch cut0001.tif -o out.jpg",
                  "cannot take the picture cut0001.tif: a picture of 12 x 65560 pixels is too large");

    writeSet(folder.path(), "tall", ".jpg", flatJpeg(1, 60000));
    expectRefusal("stitch tall0001.jpg -o out.jpg",
                  "a picture of 1 x 60000 pixels is too large: its panorama of 120000 x 60000 pixels would need "
                  "216.2 GB of memory (pictures up to 16384 pixels high are taken)");

    writeSet(folder.path(), "thin", ".jpg", flatJpeg(1, 8000));
    expectRefusal("stitch thin0001.jpg -o out.bmp", "no fisheye frame: it is more than 4 times as high as wide");

    writeSet(folder.path(), "dot", ".jpg", flatJpeg(1, 1));
    expectRefusal("stitch dot0001.jpg -o out.jpg",
                  "a picture of 1 x 1 pixels is too small to hold an image circle");

    writeBytes(folder.file("text0001.jpg"), {'n', 'o', 't', 'e', 's', '\n'});
    writeBytes(folder.file("text0002.jpg"), {'n', 'o', 't', 'e', 's', '\n'});
    writeBytes(folder.file("text0003.jpg"), {'n', 'o', 't', 'e', 's', '\n'});
    expectRefusal("stitch text0001.jpg -o out.jpg", ": not a JPEG picture");
}

// A picture whose data break off after a sound header ends the set with the
// same refusal whether the panorama's buffers are prepared beside the decodes
// (threads to spare) or after them (one thread).
TEST_F(HostileInputTest, APictureThatBreaksOffEndsTheSetWithOrWithoutThreadsToSpare)
{
    std::vector<uint8_t> rgb(size_t(320) * 240 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 2654435761u >> 24);
    const std::vector<uint8_t> whole = compressRgbJpeg(rgb, 320, 240, 90);
    const std::vector<uint8_t> broken(whole.begin(), whole.begin() + whole.size() / 2);
    for (int damaged = 1; damaged <= 3; ++damaged) {
        const std::string stem = "damaged" + std::to_string(damaged) + "_";
        for (int k = 1; k <= 3; ++k)
            writeBytes(folder.file(stem + "000" + std::to_string(k) + ".jpg"), k == damaged ? broken : whole);
        for (const char* threads : {"1", "4"})
            expectRefusal("stitch " + stem + "0001.jpg -o out.jpg --threads " + threads,
                          "cannot read the picture " + stem + "000" + std::to_string(damaged) +
                              ".jpg: truncated or damaged JPEG");
    }
}

TEST(SetLimits, MemoryAndShape)
{
    EXPECT_EQ(panoramaBufferBytes(1000), 4u * (10u * 1000 * 1100 + 1000 * 1000));
    EXPECT_EQ(panoramaSaveBytes(1000), 8u * 2 * 1000 * 1000);
    const uint64_t setBytes = panoramaBufferBytes(1536) + panoramaSaveBytes(1536);
    EXPECT_EQ(setSizeRefusal(2048, 1536, setBytes), "");
    EXPECT_EQ(setSizeRefusal(2048, 1536, setBytes - 1),
              "a picture of 2048 x 1536 pixels is too large for this machine: its panorama of 3072 x 1536 pixels "
              "would need 148 MB of memory, and 148 MB can be had");
    // The shape limits, each on both sides of its boundary.
    const struct {
        int32_t width, height;
        const char* why; // what the refusal says; "" when the set is taken
    } shapes[] = {
        {400, 100, ""},
        {401, 100, "more than 4 times as wide as high"},
        {100, 400, ""},
        {100, 401, "more than 4 times as high as wide"},
        {16, 16, ""},
        {16, 15, "too small to hold an image circle"},
        {kMaxPartWidth, kMaxPartWidth + 1, "is too large"},
    };
    for (const auto& shape : shapes) {
        const std::string refusal = setSizeRefusal(shape.width, shape.height, ~0ull);
        if (*shape.why == '\0')
            EXPECT_EQ(refusal, "") << shape.width << " x " << shape.height;
        else
            EXPECT_NE(refusal.find(shape.why), std::string::npos) << shape.width << " x " << shape.height << ": "
                                                                  << refusal;
    }
    // The machine this runs on gives a small set what it needs.
    Stitcher stitcher;
    EXPECT_GT(memoryAvailableForSet(stitcher), panoramaBufferBytes(512));
}

TEST_F(HostileInputTest, ConvertAndLogoSayWhy)
{
    // 65535 pixels wide: more than JPEG readers take, so nothing is written.
    LibraryTiff wide;
    wide.width = 65535;
    wide.height = 2;
    ASSERT_TRUE(writeLibraryTiff(folder.file("wide.tif"), wide));
    expectRefusal("convert wide.tif wide.jpg",
                  "cannot write wide.jpg: a picture of 65535 x 2 pixels is too large for JPEG readers");

    writeBytes(folder.file("notes.jpg"), {'n', 'o', 't', 'e', 's', '\n'});
    expectRefusal("logo notes.jpg strip.jpg", "cannot read the picture notes.jpg: not a JPEG picture");
    expectRefusal("convert notes.jpg out.bmp", "cannot read the picture notes.jpg: not a JPEG picture");

    writeBytes(folder.file("small.jpg"), flatJpeg(8, 8));
    fs::create_directory(folder.path() / "taken.bmp");
    expectRefusal("convert small.jpg taken.bmp", "cannot write taken.bmp: Is a directory");
    expectRefusal("convert small.jpg nowhere/out.jpg", "cannot write nowhere/out.jpg: No such file or directory");
}

// Each value is made safe where it is used; the record keeps its bytes.
TEST(SettingsValues, ValuesTheirUsesCannotTakeGiveTheDefaults)
{
    const SettingsRecord defaults;
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case { int32_t stored; int32_t (*use)(const SettingsRecord&); int32_t SettingsRecord::*field; int32_t expected; };
    const Case integers[] = {
        {kMin, usableJpegQualityIndex, &SettingsRecord::jpegQualityIndex, 7},
        {kMax, usableJpegQualityIndex, &SettingsRecord::jpegQualityIndex, 7},
        {9, usableJpegQualityIndex, &SettingsRecord::jpegQualityIndex, 7},
        {-2, usableJpegQualityIndex, &SettingsRecord::jpegQualityIndex, -2},
        {8, usableJpegQualityIndex, &SettingsRecord::jpegQualityIndex, 8},
        {-3, usableJpegQualityIndex, &SettingsRecord::jpegQualityIndex, 7},
        {kMax, usablePart3Offset, &SettingsRecord::part3Offset, 0},
        {-150, usablePart3Offset, &SettingsRecord::part3Offset, -150},
        {kMin, usablePart2Offset, &SettingsRecord::part2Offset, 0},
        {kMin, usableSavedOffsetX, &SettingsRecord::savedOffsetX, 207},
        {kMax, usableSavedOffsetY, &SettingsRecord::savedOffsetY, 6},
        {-40, usableSavedOffsetY, &SettingsRecord::savedOffsetY, -40},
        {4, usableSeamIndex, &SettingsRecord::seamIndex, 1},
        {3, usableSeamIndex, &SettingsRecord::seamIndex, 3},
        {0, usableSeamIndex, &SettingsRecord::seamIndex, 0},
        {-1, usableSeamIndex, &SettingsRecord::seamIndex, 1},
    };
    for (const Case& c : integers) {
        SettingsRecord r;
        r.*c.field = c.stored;
        EXPECT_EQ(c.use(r), c.expected) << c.stored;
        EXPECT_EQ(r.*c.field, c.stored);
    }
    struct RealCase { float stored; float (*use)(const SettingsRecord&); float SettingsRecord::*field; };
    const RealCase reals[] = {
        {nan, usableStoredRotation, &SettingsRecord::storedRotation},
        {-inf, usableStoredHorizontalDistance, &SettingsRecord::storedHorizontalDistance},
        {inf, usableStoredVerticalDistance, &SettingsRecord::storedVerticalDistance},
        {nan, usableSavedFocus, &SettingsRecord::savedFocus},
    };
    for (const RealCase& c : reals) {
        SettingsRecord r;
        r.*c.field = c.stored;
        EXPECT_EQ(c.use(r), defaults.*c.field);
        r.*c.field = 1.25f;
        EXPECT_EQ(c.use(r), 1.25f);
    }
}

// A stitch with values no use can take gives the panorama of their defaults
// (under the sanitizers, without overflow).
TEST_F(HostileInputTest, StitchWithHostileSettingsUsesTheDefaults)
{
    ASSERT_FALSE(renderDefaultCutSet(folder.path().string(), 256, 192, 1, 90, nullptr)[0].empty());
    SettingsRecord hostile;
    hostile.autoRotateOn = 1;
    hostile.storedRotation = std::numeric_limits<float>::quiet_NaN();
    hostile.jpegQualityIndex = std::numeric_limits<int32_t>::min();
    hostile.part3Offset = std::numeric_limits<int32_t>::max();
    hostile.storedHorizontalDistance = std::numeric_limits<float>::infinity();
    SettingsRecord plain;
    plain.autoRotateOn = 1;
    for (const auto& [name, record] : {std::pair<const char*, SettingsRecord>{"hostile.ini", hostile},
                                       std::pair<const char*, SettingsRecord>{"plain.ini", plain}}) {
        const auto bytes = encodeSettings(record);
        writeBytes(folder.file(name), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    const CommandResult a = runCli(folder.path(), "stitch set0001.jpg -o a.jpg --settings hostile.ini");
    const CommandResult b = runCli(folder.path(), "stitch set0001.jpg -o b.jpg --settings plain.ini");
    ASSERT_EQ(a.status, 0) << a.errors;
    ASSERT_EQ(b.status, 0) << b.errors;
    EXPECT_EQ(readBytes(folder.file("a.jpg")), readBytes(folder.file("b.jpg")));
    const auto stored = encodeSettings(hostile);
    EXPECT_EQ(readBytes(folder.file("hostile.ini")), std::vector<uint8_t>(stored.begin(), stored.end()));
}

// A killed save leaves "TARGET.unfinished-PID-XXXXXX"; the next save to that
// target removes those whose writer is gone, and nothing else.
TEST(AtomicFile, NextSaveRemovesStaleTemporariesOfItsTarget)
{
    ScratchFolder folder;
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0); // a pid no process has now
    const std::string dead = std::to_string(child), alive = std::to_string(getppid());
    const std::vector<std::string> stale = {"out.jpg.unfinished-" + dead + "-a1B2c3",
                                            "out.jpg.unfinished-" + std::to_string(getpid()) + "-zzzzzz"};
    const std::vector<std::string> kept = {
        "out.jpg.unfinished-" + alive + "-a1B2c3", // its writer may still be at work
        "other.jpg.unfinished-" + dead + "-a1B2c3",  // another target's
        "out.jpg.unfinished-" + dead + "-a1B2",      // not of the form
        "out.jpg.unfinished-" + dead + "-a1B2c3.keep",
        "out.jpg.unfinished-x" + dead + "-a1B2c3",
    };
    for (const auto& name : stale)
        writeBytes(folder.file(name), {1});
    for (const auto& name : kept)
        writeBytes(folder.file(name), {2});
    fs::create_directory(folder.path() / ("out.jpg.unfinished-" + dead + "-folder"));

    const uint8_t bytes[] = {7, 8, 9};
    ASSERT_TRUE(writeFileAtomically(folder.file("out.jpg"), bytes, sizeof bytes));
    EXPECT_EQ(readBytes(folder.file("out.jpg")), std::vector<uint8_t>(bytes, bytes + 3));
    for (const auto& name : stale)
        EXPECT_FALSE(fs::exists(folder.file(name))) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(fs::exists(folder.file(name))) << name;
    EXPECT_TRUE(fs::is_directory(folder.path() / ("out.jpg.unfinished-" + dead + "-folder")));
}

// Inputs that are no regular files are refused at once with the reason; a
// FIFO never blocks a command (each run is bounded by a timeout).
TEST_F(HostileInputTest, InputsThatAreNoFilesAreRefusedWithoutBlocking)
{
    for (const char* name : {"fifo.jpg", "fifo.bmp", "fifo.ini", "pipe0001.jpg"})
        ASSERT_EQ(mkfifo(folder.file(name).c_str(), 0600), 0) << name;
    writeBytes(folder.file("pipe0002.jpg"), flatJpeg(64, 48));
    writeBytes(folder.file("pipe0003.jpg"), flatJpeg(64, 48));
    writeSet(folder.path(), "dir", ".jpg", flatJpeg(64, 48));
    fs::remove(folder.path() / "dir0002.jpg");
    fs::create_directory(folder.path() / "dir0002.jpg");
    writeSet(folder.path(), "loop", ".jpg", flatJpeg(64, 48));
    fs::remove(folder.path() / "loop0003.jpg");
    fs::create_symlink("loop0003.jpg", folder.path() / "loop0003.jpg");
    writeSet(folder.path(), "gone", ".jpg", flatJpeg(64, 48));
    fs::remove(folder.path() / "gone0002.jpg");
    struct Case { const char* arguments; const char* message; };
    const Case cases[] = {
        {"convert fifo.jpg out.bmp", "cannot read the picture fifo.jpg: not a regular file"},
        {"view fifo.bmp -o view.png", "cannot read the panorama fifo.bmp: not a regular file"},
        {"logo fifo.jpg strip.jpg", "cannot read fifo.jpg: not a regular file"},
        {"stitch gone0001.jpg -o out.jpg --settings fifo.ini",
         "cannot read the settings file fifo.ini: not a regular file"},
        {"stitch pipe0001.jpg -o out.jpg", "cannot read the set member pipe0001.jpg: not a regular file"},
        {"stitch dir0001.jpg -o out.jpg", "cannot read the set member dir0002.jpg: a folder, not a file"},
        {"stitch loop0001.jpg -o out.jpg", "cannot read the set member loop0003.jpg: Too many levels of symbolic links"},
        {"stitch gone0001.jpg -o out.jpg", "cannot read the set member gone0002.jpg: No such file or directory"},
    };
    for (const Case& c : cases)
        expectRefusal(c.arguments, c.message, "timeout 20");
}

// Every refusal says why.
TEST_F(HostileInputTest, RefusalsNameTheirReason)
{
    writeBytes(folder.file("short.ini"), std::vector<uint8_t>(100, 0));
    writeBytes(folder.file("pano.jpg"), flatJpeg(64, 32));
    writeBytes(folder.file("notes.jpg"), {'n', 'o', 't', 'e', 's', '\n'});
    writeBytes(folder.file("odd0001.jpg"), flatJpeg(64, 48));
    writeBytes(folder.file("odd0002.jpg"), flatJpeg(64, 48));
    writeBytes(folder.file("odd0003.jpg"), flatJpeg(48, 64));
    writeSet(folder.path(), "flat", ".jpg", flatJpeg(64, 48));
    struct Case { const char* arguments; const char* message; };
    const Case cases[] = {
        {"view nothing.jpg -o view.png", "cannot read the panorama nothing.jpg: No such file or directory"},
        {"view notes.jpg -o view.png", "cannot read the panorama notes.jpg: not a JPEG picture"},
        {"view pano.jpg -o nowhere/view.png", "cannot write nowhere/view.png: No such file or directory"},
        {"stitch flat0001.jpg -o out.jpg --settings nothing.ini",
         "cannot read the settings file nothing.ini: No such file or directory"},
        {"stitch flat0001.jpg -o out.jpg --settings short.ini",
         "cannot read the settings file short.ini: not a settings file (100 bytes, 608 expected)"},
        {"stitch flat0001.jpg -o out.jpg --logo nothing.jpg",
         "cannot read the logo strip nothing.jpg: No such file or directory"},
        {"stitch flat0001.jpg -o out.jpg --logo notes.jpg", "cannot read the logo strip notes.jpg: not a JPEG picture"},
        {"stitch odd0001.jpg -o out.jpg",
         "the pictures of a set must be of one size: odd0003.jpg is 48 x 64 pixels, odd0001.jpg 64 x 48"},
        {"align odd0001.jpg", "the pictures of a set must be of one size"},
        {"align flat0001.jpg -o nowhere/aligned.ini", "cannot write nowhere/aligned.ini: No such file or directory"},
        {"align flat0001.jpg -o flat0002.jpg", "refusing to write flat0002.jpg over the input flat0002.jpg"},
        {"synth --size 64x48 --out notes.jpg", "cannot create folder notes.jpg: a file of that name is in the way"},
    };
    for (const Case& c : cases)
        expectRefusal(c.arguments, c.message);

    // A Velmora.INI of the wrong size is not taken, and the user is told.
    writeBytes(folder.file("Velmora.INI"), std::vector<uint8_t>(7, 0));
    const CommandResult converted = runCli(folder.path(), "stitch flat0001.jpg -o out.jpg --logo notes.jpg");
    EXPECT_NE(converted.errors.find("Velmora.INI is ignored, the defaults apply: not a settings file "
                                    "(7 bytes, 608 expected)\n"),
              std::string::npos)
        << converted.errors;
}

// A panorama wider than the viewer's angles take is refused before its
// buffer is made (it was a signed overflow in the viewer's tables).
TEST_F(HostileInputTest, ViewOfAPanoramaTooWideIsRefused)
{
    const uint32_t width = uint32_t(kWidestViewerPanorama) + 1;
    const uint32_t rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> bmp(54 + size_t(rowBytes), 0);
    const auto put32 = [&bmp](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    put32(2, uint32_t(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, 1);
    bmp[26] = 1, bmp[28] = 24;
    writeBytes(folder.file("wide.bmp"), bmp);
    expectRefusal("view wide.bmp -o view.png",
                  "cannot read the panorama wide.bmp: a panorama 8388608 pixels wide is wider than the viewer "
                  "takes (8388607 pixels)");
}
