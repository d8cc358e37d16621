// Nothing of the user's is written over: a command's output that is one of
// its inputs, or a place that cannot take the file, is refused before any
// work, with the reason.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/synth_fixture.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// Each test starts from a freshly rendered picture set in a scratch folder of its own, so the
// commands it runs cannot disturb another test.
class InputsNeverOverwrittenTest : public ::testing::Test {
protected:
    // Keeps the bytes of set0001.jpg to set0003.jpg as rendered, before any command has run. An
    // empty first element of the render result ends the test here, as there would be no pictures
    // to guard.
    void SetUp() override
    {
        ASSERT_FALSE(renderDefaultCutSet(folder.path().string(), 256, 192, 1, 90, nullptr)[0].empty());
        for (int k = 1; k <= 3; ++k)
            pictures.push_back(readBytes(folder.file("set000" + std::to_string(k) + ".jpg")));
    }
    // Rereads the files and compares them byte for byte with the copies SetUp took; picture k sits
    // at index k - 1.
    void expectPicturesKept()
    {
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(readBytes(folder.file("set000" + std::to_string(k) + ".jpg")), pictures[size_t(k - 1)]) << k;
    }

    ScratchFolder folder;
    std::vector<std::vector<uint8_t>> pictures;
};

} // namespace

TEST_F(InputsNeverOverwrittenTest, OutputsThatAreInputsAreRefused)
{
    // The target is relative, so it resolves against the folder that holds the link and leads to
    // set0002.jpg.
    fs::create_symlink("set0002.jpg", folder.path() / "link.jpg");
    // A hard link has no target path to follow: only the identity of the file shows that both
    // names are one file.
    fs::create_hard_link(folder.path() / "set0003.jpg", folder.path() / "hard.jpg");
    // This folder has to exist for out/.. to resolve back to the picture folder.
    fs::create_directory(folder.path() / "out");
    struct Case { const char* arguments; const char* message; };
    // The commands name set0001.jpg alone, yet set0002.jpg and set0003.jpg count as inputs too,
    // since the whole set is read. The message names the picture that would be lost, not the alias
    // given.
    const Case cases[] = {
        {"stitch set0001.jpg -o set0001.jpg",
         "refusing to write set0001.jpg over the input set0001.jpg: the panorama needs a name of its own"},
        {"stitch set0001.jpg -o ./set0001.jpg", "over the input set0001.jpg"},
        {"stitch set0001.jpg -o link.jpg", "refusing to write link.jpg over the input set0002.jpg"},
        {"stitch set0001.jpg -o hard.jpg", "refusing to write hard.jpg over the input set0003.jpg"},
        {"stitch set0001.jpg -o out/../set0002.jpg", "over the input set0002.jpg"},
        {"batch . -o . --overwrite",
         "refusing to write the panorama of set0001.jpg over the input ./set0001.jpg: choose an output folder "
         "other than the picture folder"},
        {"batch . -o .", "over the input ./set0001.jpg"},
        {"batch . -o out/.. --format jpg --overwrite", "over the input ./set0001.jpg"},
    };
    for (const Case& c : cases) {
        const CommandResult result = runCli(folder.path(), c.arguments);
        EXPECT_EQ(result.status, 1) << c.arguments;
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.arguments << ": " << result.errors;
        // Checked after each command, so that a lost picture is reported next to the command that
        // lost it.
        expectPicturesKept();
    }
    // The same folder is fine when the panoramas are named otherwise.
    const CommandResult bmp = runCli(folder.path(), "batch . -o . --format bmp");
    EXPECT_EQ(bmp.status, 0) << bmp.errors;
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "set0001.bmp"));
    expectPicturesKept();
}

// A target that cannot be written is found before the set is stitched: the
// refusal names the target, not what the stitch would have met later.
TEST_F(InputsNeverOverwrittenTest, TargetsAreCheckedBeforeTheWork)
{
    writeBytes(folder.file("notes.txt"), {'x'});
    fs::create_directory(folder.path() / "taken.jpg");
    for (int k = 1; k <= 3; ++k) // a set whose stitch would fail
        writeBytes(folder.file("bad000" + std::to_string(k) + ".jpg"), {'n', 'o'});
    struct Case { const char* arguments; const char* message; };
    // The unreadable pictures would give an error of their own, so finding these messages shows
    // that the target was looked at first. The last entry leaves the system's reason open.
    const Case cases[] = {
        {"stitch bad0001.jpg -o taken.jpg", "cannot write taken.jpg: Is a directory"},
        {"stitch bad0001.jpg -o nowhere/out.jpg", "cannot write nowhere/out.jpg: No such file or directory"},
        {"stitch bad0001.jpg -o notes.txt/out.jpg", "cannot write notes.txt/out.jpg: Not a directory"},
        {"batch . -o notes.txt/out", "cannot make the output folder notes.txt/out: Not a directory"},
        {"batch . -o notes.txt", "cannot make the output folder notes.txt: "},
    };
    for (const Case& c : cases) {
        const CommandResult result = runCli(folder.path(), c.arguments);
        EXPECT_EQ(result.status, 1) << c.arguments;
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.arguments << ": " << result.errors;
    }
    if (geteuid() != 0) { // the superuser writes into read-only folders
        fs::create_directory(folder.path() / "locked");
        // Read and execute let the folder be listed and entered, but no file can be created in it.
        fs::permissions(folder.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        const CommandResult batch = runCli(folder.path(), "batch . -o locked");
        EXPECT_EQ(batch.status, 1);
        EXPECT_NE(batch.errors.find("cannot write into the output folder locked: Permission denied"),
                  std::string::npos)
            << batch.errors;
        EXPECT_EQ(batch.output, "") << "no set is stitched";
        // The checks above are EXPECTs, which do not return, so the permissions are restored even
        // when one fails.
        fs::permissions(folder.path() / "locked", fs::perms::owner_all);
    }
}
