// velmora-cli batch, the camera flags of stitch and batch, and --threads.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/decode_picture.h"
#include "common/settings_record.h"
#include "tests/fresh_state.h"
#include "tests/synth_fixture.h"
#include "tests/test_support.h"
#include "tools/velmora_cli/batch_progress_line.h"

namespace fs = std::filesystem;

namespace {

// Runs the program's stitch and batch commands on a small rendered set and judges them by exit
// status, printed text and the bytes of the files written. The set is rendered once and shared, so
// tests work in one folder: each writes the files it compares before reading them, and batch
// inputs that must hold particular sets get a subfolder of their own. Most checks compare two
// routes to the same panorama, such as a flag against a settings file, or one job against two. The
// progress line and the thread count are tested without the fixture.
class CliBatchTest : public FreshStateTest {
protected:
    static void SetUpTestSuite()
    {
        folder = new ScratchFolder;
        renderDefaultCutSet(folder->path().string(), 640, 480, 1, 90, nullptr);
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    // Copies the rendered set's member k to target/name.
    static void copyMember(const fs::path& target, int k, const std::string& name)
    {
        // Makes missing parent folders too and accepts one that exists, so callers can copy into a
        // new subfolder without preparing it.
        fs::create_directories(target);
        fs::copy_file(folder->path() / ("set000" + std::to_string(k) + ".jpg"), target / name,
                      fs::copy_options::overwrite_existing);
    }
    static void writeSettings(const fs::path& path, const SettingsRecord& record)
    {
        const auto bytes = encodeSettings(record);
        writeBytes(path.string(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // Points to a folder only between SetUpTestSuite and TearDownTestSuite; static because the
    // tests, each a new object, share it.
    static ScratchFolder* folder;
};
ScratchFolder* CliBatchTest::folder = nullptr;

bool decodesAsPanorama(const fs::path& path)
{
    const std::vector<uint8_t> bytes = readBytes(path.string());
    PixelStore pixels;
    int32_t width = 0, height = 0;
    // The size is compared only after a successful decode. The suite's 640 by 480 pictures give
    // panoramas of 960 by 480, so a change to the rendered size must be matched here.
    return decodePictureBytes(bytes.data(), bytes.size(), RowOrder::bottomUp, pixels, width, height) &&
           width == 960 && height == 480;
}

} // namespace

// A folder with two complete sets, an incomplete one and one whose second
// picture is damaged: the good sets are stitched, the damaged one is named,
// the exit status is 1, and a panorama that exists is kept unless asked.
TEST_F(CliBatchTest, StitchesEverySetAndReportsTheFailedOnes)
{
    const fs::path in = folder->path() / "shoot";
    // Each set numbers its members on from its first name: for set0004 and k = 2, stoi reads 0004
    // as 4, and 4 + 2 - 1 gives set0005.jpg. The fixed 000 holds only for one-digit numbers.
    for (const char* first : {"set0001", "set0004"})
        for (int k = 1; k <= 3; ++k)
            copyMember(in, k, std::string(first).substr(0, 3) + "000" +
                                  std::to_string(std::stoi(std::string(first).substr(3)) + k - 1) + ".jpg");
    copyMember(in, 1, "set0007.jpg"); // incomplete: no set0009.jpg
    copyMember(in, 2, "set0008.jpg");
    copyMember(in, 1, "set0010.jpg"); // damaged second picture
    // The file exists, so set0010 to set0012 still count as a complete set, which fails only when
    // its pictures are read.
    writeBytes((in / "set0011.jpg").string(), {0xFF, 0xD8, 0x12, 0x34});
    copyMember(in, 3, "set0012.jpg");
    const fs::path out = folder->path() / "out";
    fs::create_directories(out);
    // Three bytes that no stitch would write stand in for an earlier panorama, so that overwriting
    // it would show.
    writeBytes((out / "set0004.jpg").string(), {1, 2, 3});

    // Of the three complete sets, set0001 is stitched, set0004 is skipped because its output
    // exists, and set0010 fails. The two leftover pictures are reported on their own line and
    // enter none of the counts.
    const CommandResult first = runCli(folder->path(), "batch shoot -o out");
    EXPECT_EQ(first.status, 1) << first.errors;
    EXPECT_NE(first.output.find("batch: 1 stitched, 1 failed, 1 skipped, "), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("batch: in no complete set, not stitched: set0007.jpg set0008.jpg\n"),
              std::string::npos)
        << first.output;
    EXPECT_NE(first.errors.find("set0010.jpg: cannot read the picture"), std::string::npos) << first.errors;
    EXPECT_NE(first.errors.find("set0011.jpg"), std::string::npos) << first.errors;
    EXPECT_TRUE(decodesAsPanorama(out / "set0001.jpg"));
    EXPECT_EQ(readBytes((out / "set0004.jpg").string()), (std::vector<uint8_t>{1, 2, 3}));
    // Outputs are named after a set's first picture, so neither the leftovers nor the failed set
    // may leave a file here.
    for (const char* none : {"set0007.jpg", "set0008.jpg", "set0010.jpg", "set0011.jpg"})
        EXPECT_FALSE(fs::exists(out / none)) << none;

    // Two at once on set threads: the same files, and the same report.
    const std::vector<uint8_t> oneByOne = readBytes((out / "set0001.jpg").string());
    // With --overwrite the set skipped before is stitched, which moves the counts from 1, 1, 1 to
    // 2, 1, 0.
    const CommandResult again = runCli(folder->path(), "batch shoot -o out --overwrite --jobs 2");
    EXPECT_EQ(again.status, 1) << again.errors;
    EXPECT_NE(again.output.find("batch: 2 stitched, 1 failed, 0 skipped, "), std::string::npos) << again.output;
    EXPECT_NE(again.errors.find("set0010.jpg: cannot read the picture"), std::string::npos) << again.errors;
    EXPECT_EQ(readBytes((out / "set0001.jpg").string()), oneByOne);
    // set0004 was copied from the same three pictures as set0001, so its panorama must have the
    // same bytes.
    EXPECT_EQ(readBytes((out / "set0004.jpg").string()), oneByOne);

    // Without the damaged set all is well; the output folder is made.
    fs::remove(in / "set0011.jpg");
    // With set0011 gone, set0010 and set0012 are leftovers too. Leftovers alone do not raise the
    // exit status, so it is 0.
    const CommandResult clean = runCli(folder->path(), "batch shoot -o made/here --format bmp");
    EXPECT_EQ(clean.status, 0) << clean.errors;
    EXPECT_NE(clean.output.find("batch: 2 stitched, 0 failed, 0 skipped, "), std::string::npos) << clean.output;
    EXPECT_TRUE(fs::exists(folder->path() / "made/here/set0004.bmp"));
}

// Each flag gives the panorama of a settings file with its field changed,
// over the settings file it is given with, and changes the panorama.
TEST_F(CliBatchTest, CameraFlagsOverrideTheSettingsFile)
{
    SettingsRecord base;
    base.seamIndex = 0;
    writeSettings(folder->path() / "base.INI", base);
    ASSERT_EQ(runCli(folder->path(), "stitch set0001.jpg -o plain.bmp --settings base.INI").status, 0);
    const std::vector<uint8_t> plain = readBytes(folder->file("plain.bmp"));

    struct Case {
        const char* flags;
        std::function<void(SettingsRecord&)> change;
    };
    // Each row pairs a flag with the record fields it must equal. --seam takes a listed value, not
    // an index: .48 stands for index 3, while .35 is refused further down. --rotation has to match
    // a record with both the angle and autoRotateOn set.
    const Case cases[] = {
        {"--seam .48", [](SettingsRecord& r) { r.seamIndex = 3; }},
        {"--offset 203,9", [](SettingsRecord& r) { r.savedOffsetX = 203, r.savedOffsetY = 9; }},
        {"--focus 0.95", [](SettingsRecord& r) { r.savedFocus = 0.95f; }},
        {"--auto-lock", [](SettingsRecord& r) { r.autoLock = 1; }},
        {"--distances 1.05,0.97", [](SettingsRecord& r) {
             r.storedHorizontalDistance = 1.05f;
             r.storedVerticalDistance = 0.97f;
         }},
        {"--rotation 2.5", [](SettingsRecord& r) { r.storedRotation = 2.5f, r.autoRotateOn = 1; }},
        {"--normalise", [](SettingsRecord& r) { r.autoNormaliseOn = 1; }},
    };
    for (const Case& c : cases) {
        // Starts from base again for each row, so that changes from earlier rows do not add up.
        SettingsRecord changed = base;
        c.change(changed);
        writeSettings(folder->path() / "changed.INI", changed);
        const CommandResult flagged =
            runCli(folder->path(), std::string("stitch set0001.jpg -o flagged.bmp --settings base.INI ") + c.flags);
        ASSERT_EQ(flagged.status, 0) << c.flags << ": " << flagged.errors;
        ASSERT_EQ(runCli(folder->path(), "stitch set0001.jpg -o expected.bmp --settings changed.INI").status, 0);
        const std::vector<uint8_t> got = readBytes(folder->file("flagged.bmp"));
        EXPECT_TRUE(got == readBytes(folder->file("expected.bmp"))) << c.flags;
        // Without this check, a flag and a field that both had no effect would still agree and
        // pass.
        EXPECT_FALSE(got == plain) << c.flags << " changed nothing";
    }
}

// batch --align aligns each set as stitch --align does, one set at a time and
// several at once.
TEST_F(CliBatchTest, AlignsEachSetAsStitchDoes)
{
    const fs::path in = folder->path() / "to_align";
    for (int k = 1; k <= 3; ++k)
        copyMember(in, k, "set000" + std::to_string(k) + ".jpg");
    ASSERT_EQ(runCli(folder->path(), "stitch to_align/set0001.jpg -o aligned.bmp --align").status, 0);
    ASSERT_EQ(runCli(folder->path(), "stitch to_align/set0001.jpg -o plain.bmp").status, 0);
    const std::vector<uint8_t> aligned = readBytes(folder->file("aligned.bmp"));
    // If alignment left this set unchanged, the comparisons below could not tell an aligned batch
    // from a plain one.
    EXPECT_FALSE(aligned == readBytes(folder->file("plain.bmp")));
    for (const char* jobs : {"1", "2"}) {
        // --overwrite matters in the second round: without it the first round's file would be kept
        // and compared again.
        const CommandResult batch =
            runCli(folder->path(), std::string("batch to_align -o aligned_out --format bmp --overwrite --align --jobs ") + jobs);
        ASSERT_EQ(batch.status, 0) << batch.errors;
        EXPECT_TRUE(readBytes((folder->path() / "aligned_out/set0001.bmp").string()) == aligned) << jobs;
    }
}

// The progress line never reaches the terminal's last column, so it is
// redrawn in place instead of wrapping onto new lines.
TEST(BatchProgressLine, FitsTheTerminalWidth)
{
    // 2 sets in 60 seconds make 2.0 a minute, so the other 2 need 1:00. That text takes 33
    // characters, and brackets and a space 3 more. At 50 columns 49 may be used, which leaves 13
    // cells for the bar, 6 of them filled; at 80 the bar stops at 40. Narrower widths drop the
    // bar, then the rate and time, and at last cut the count itself.
    const struct {
        size_t done, total;
        double seconds;
        size_t columns;
        const char* line;
    } cases[] = {
        {0, 4, 0.0, 80, "[----------------------------------------] 0/4 sets"},
        {2, 4, 60.0, 80, "[####################--------------------] 2/4 sets  2.0 sets/min  1:00 left"},
        {2, 4, 60.0, 50, "[######-------] 2/4 sets  2.0 sets/min  1:00 left"},
        {2, 4, 60.0, 40, "2/4 sets  2.0 sets/min  1:00 left"},
        {2, 4, 60.0, 20, "2/4 sets"},
        {123, 4567, 60.0, 6, "123/4"},
        {0, 0, 0.0, 1, ""},
    };
    for (const auto& c : cases) {
        const std::string line = batchProgressLine(c.done, c.total, c.seconds, c.columns);
        EXPECT_EQ(line, c.line) << c.columns;
        // Strictly less keeps the last column free. The max only matters for a width of 0, which
        // no length could be below.
        EXPECT_LT(line.size(), std::max<size_t>(c.columns, 1)) << c.columns;
    }
}

TEST_F(CliBatchTest, BadFlagValuesStopBeforeAnyWork)
{
    struct Case {
        const char* arguments;
        const char* named;
    };
    // The named inputs exist in the shared folder, so a refusal comes from the flag and not from a
    // missing picture. Quality is tried just outside both ends, at 49 and 101, and also with no
    // value.
    const Case cases[] = {
        {"stitch set0001.jpg -o x.jpg --seam .35", "--seam"},
        {"stitch set0001.jpg -o x.jpg --focus 3", "--focus"},
        {"stitch set0001.jpg -o x.jpg --offset 5", "--offset"},
        {"stitch set0001.jpg -o x.jpg --distances 1,0", "--distances"},
        {"stitch set0001.jpg -o x.jpg --rotation left", "--rotation"},
        {"stitch set0001.jpg -o x.jpg --quality", "--quality"},
        {"stitch set0001.jpg -o x.jpg --quality 101", "--quality"},
        {"stitch set0001.jpg -o x.jpg --quality 49", "--quality"},
        {"stitch set0001.jpg -o x.jpg --offset 70000,0", "--offset"},
        {"stitch set0001.jpg -o x.jpg --threads 0", "--threads"},
        {"batch . -o x --jobs 0", "--jobs"},
        {"batch . -o x --format png", "--format"},
    };
    for (const Case& c : cases) {
        const CommandResult result = runCli(folder->path(), c.arguments);
        // Status 2 sets a usage error apart from the 1 that batch returns when a set fails.
        EXPECT_EQ(result.status, 2) << c.arguments; // a usage error
        EXPECT_NE(result.errors.find(c.named), std::string::npos) << c.arguments << ": " << result.errors;
        EXPECT_FALSE(fs::exists(folder->path() / "x.jpg")) << c.arguments;
        // For the batch rows x would be the output folder, so it must not even be created. No
        // other test may use the names x or x.jpg in the shared folder.
        EXPECT_FALSE(fs::exists(folder->path() / "x")) << c.arguments;
    }
    const CommandResult help = runCli(folder->path(), "batch --help");
    EXPECT_EQ(help.status, 0);
    for (const char* flag : {"--jobs", "--overwrite", "--offset", "--focus", "--auto-lock", "--seam", "--distances",
                             "--rotation", "--normalise", "--quality"})
        EXPECT_NE(help.output.find(flag), std::string::npos) << flag;
}

// The bundled sample gives the same file whatever the number of threads,
// from the flag or from the environment.
TEST(CliThreads, SamplePanoramaIsTheSameForEveryThreadCount)
{
    ScratchFolder folder;
    const std::string sample = VELMORA_SOURCE_DIR "/samples/interior0001.jpg";
    ASSERT_EQ(runCli(folder.path(), "stitch '" + sample + "' -o one.jpg --threads 1").status, 0);
    // Sharpening is compared on its own, two threads against one, so a difference between threads
    // in that step would show as well.
    ASSERT_EQ(runCli(folder.path(), "stitch '" + sample + "' -o two.jpg --threads 2 --sharpen").status, 0);
    ASSERT_EQ(runCli(folder.path(), "stitch '" + sample + "' -o one-sharp.jpg --threads 1 --sharpen").status, 0);
    // The program inherits this variable from the test process. The run below gives no --threads,
    // so the count can only come from here.
    setenv("VELMORA_THREADS", "7", 1);
    const CommandResult seven = runCli(folder.path(), "stitch '" + sample + "' -o seven.jpg");
    // Unset before the assertion, which returns from the test on failure and would leave the
    // variable set for later tests.
    unsetenv("VELMORA_THREADS");
    ASSERT_EQ(seven.status, 0) << seven.errors;
    const std::vector<uint8_t> one = readBytes(folder.file("one.jpg"));
    // Two empty results would compare equal, so the reference must hold data before the
    // comparisons mean anything.
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(readBytes(folder.file("seven.jpg")) == one);
    EXPECT_TRUE(readBytes(folder.file("two.jpg")) == readBytes(folder.file("one-sharp.jpg")));
}
