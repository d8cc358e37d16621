// A save over an existing file changes its bytes only: the mode and owner
// stay, a symbolic link stays and the file it names gets the bytes, and a
// name as long as a folder takes can be saved.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/atomic_file.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::vector<uint8_t> kBytes = {7, 8, 9};

bool save(const std::string& path, std::string* reason = nullptr)
{
    return writeFileAtomically(path, kBytes.data(), kBytes.size(), reason);
}

struct stat statusOf(const std::string& path)
{
    struct stat status {};
    stat(path.c_str(), &status);
    return status;
}

} // namespace

TEST(SavingOverFiles, ModeAndOwnerAreKept)
{
    ScratchFolder folder;
    const std::string path = folder.file("private.jpg");
    writeBytes(path, {1});
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const bool superuser = geteuid() == 0;
    if (superuser) {
        ASSERT_EQ(chown(path.c_str(), 4321, 4321), 0);
    }
    ASSERT_TRUE(save(path));
    EXPECT_EQ(readBytes(path), kBytes);
    const struct stat status = statusOf(path);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    if (superuser) {
        EXPECT_EQ(status.st_uid, 4321u);
        EXPECT_EQ(status.st_gid, 4321u);
    }
    // A new file gets the usual permissions.
    const mode_t mask = umask(022);
    ASSERT_TRUE(save(folder.file("new.jpg")));
    umask(mask);
    EXPECT_EQ(statusOf(folder.file("new.jpg")).st_mode & 07777, 0644u);
}

TEST(SavingOverFiles, LinksAreWrittenThrough)
{
    ScratchFolder folder;
    fs::create_directory(folder.path() / "real");
    writeBytes(folder.file("real/pano.jpg"), {1});
    fs::create_symlink("real/pano.jpg", folder.path() / "link.jpg");
    fs::create_symlink("link.jpg", folder.path() / "chain.jpg");
    fs::create_symlink(folder.file("real/later.jpg"), folder.path() / "dangling.jpg");
    for (const char* name : {"link.jpg", "chain.jpg"}) {
        writeBytes(folder.file("real/pano.jpg"), {1});
        ASSERT_TRUE(save(folder.file(name))) << name;
        EXPECT_TRUE(fs::is_symlink(folder.path() / name)) << name;
        EXPECT_EQ(readBytes(folder.file("real/pano.jpg")), kBytes) << name;
    }
    // A link to a file not made yet makes it; no temporary file is left.
    ASSERT_TRUE(save(folder.file("dangling.jpg")));
    EXPECT_TRUE(fs::is_symlink(folder.path() / "dangling.jpg"));
    EXPECT_EQ(readBytes(folder.file("real/later.jpg")), kBytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "real"), {}), 2);

    fs::create_symlink("loop.jpg", folder.path() / "loop.jpg");
    std::string reason;
    EXPECT_FALSE(save(folder.file("loop.jpg"), &reason));
    EXPECT_EQ(reason, "Too many levels of symbolic links");
    EXPECT_EQ(atomicWriteRefusal(folder.file("loop.jpg")), "Too many levels of symbolic links");
}

// The temporary name of a target whose name is as long as a folder takes is
// cut to fit; the next save to it still removes the stale ones.
TEST(SavingOverFiles, LongestNamesCanBeSaved)
{
    ScratchFolder folder;
    for (const size_t length : {size_t(240), size_t(255)}) {
        const std::string name = std::string(length - 4, 'n') + ".jpg";
        ASSERT_TRUE(save(folder.file(name))) << length;
        EXPECT_EQ(readBytes(folder.file(name)), kBytes);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1) << "no temporary file is left";
        fs::remove(folder.path() / name);
    }
}

TEST(SavingOverFiles, RefusalsBeforeTheWorkNameTheirReason)
{
    ScratchFolder folder;
    writeBytes(folder.file("file"), {1});
    fs::create_directory(folder.path() / "folder.jpg");
    struct Case { std::string path; const char* reason; };
    const Case cases[] = {
        {folder.file("ok.jpg"), ""},
        {folder.file("file"), ""},
        {folder.file("folder.jpg"), "Is a directory"},
        {folder.file("missing/out.jpg"), "No such file or directory"},
        {folder.file("file/out.jpg"), "Not a directory"},
        {folder.file("out/"), "Is a directory"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(atomicWriteRefusal(c.path), c.reason) << c.path;
}
