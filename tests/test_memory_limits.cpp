// Memory under limits: the room for a set counts what the process and its
// control groups already use, a picture's declared size is judged before it
// is decoded, and a command that cannot have its memory ends with a message
// and status 1, never an abort.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/memory_room.h"
#include "tests/synth_fixture.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// A baseline JPEG of w x h pixels whose frame header then declares side x side.
std::vector<uint8_t> jpegDeclaring(int side)
{
    std::vector<uint8_t> bytes = compressRgbJpeg(std::vector<uint8_t>(16 * 16 * 3, 90), 16, 16, 75);
    for (size_t i = 0; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = bytes[i + 7] = uint8_t(side >> 8);
            bytes[i + 6] = bytes[i + 8] = uint8_t(side);
            break;
        }
    return bytes;
}

// AddressSanitizer reserves terabytes of address space for its shadow, so a
// sanitized velmora-cli cannot start under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

void writeSet(const fs::path& folder, const std::string& stem, const std::vector<uint8_t>& bytes)
{
    for (int k = 1; k <= 3; ++k)
        writeBytes((folder / (stem + "000" + std::to_string(k) + ".jpg")).string(), bytes);
}

} // namespace

TEST(MemoryRoom, LimitsLessWhatIsUsed)
{
    const uint64_t none = ~uint64_t(0);
    EXPECT_EQ(roomUnder(1000, 400), 600u);
    EXPECT_EQ(roomUnder(1000, 1000), 0u);
    EXPECT_EQ(roomUnder(1000, 5000), 0u);
    EXPECT_EQ(roomUnder(none, 5000), none);
    EXPECT_GT(memoryRoom(), uint64_t(64) << 20);
}

// The group's folder under the mount: the path from /proc/self/cgroup seen
// below the mount's root; the mount point itself when the group is not
// below it (a container's own view) or has no folder there.
TEST(MemoryRoom, ControlGroupFolders)
{
    ScratchFolder folder;
    const std::string mount = folder.path().string();
    fs::create_directories(folder.path() / "user.slice" / "session-1.scope");
    struct Case { const char* root; const char* group; std::string folder; };
    const Case cases[] = {
        {"/", "/user.slice/session-1.scope", mount + "/user.slice/session-1.scope"},
        {"/", "/user.slice/", mount + "/user.slice"},
        {"/", "/", mount},
        {"/machine/box", "/machine/box/user.slice", mount + "/user.slice"},
        {"/machine/box", "/elsewhere", mount},
        {"/", "/process_api/2d036d3f", mount},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controlGroupFolder(mount, c.root, c.group), c.folder) << c.root << " " << c.group;
}

// An 83-byte JPEG declaring 16384 x 16384 is refused from its header: under
// a 2 GB address-space limit the refusal comes before the 1 GB its decoding
// would take. batch reports the set and goes on with the next.
TEST(MemoryLimits, DeclaredSizesAreJudgedBeforeDecoding)
{
    if (kUnderAddressSanitizer)
        GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    ScratchFolder folder;
    writeSet(folder.path(), "huge", jpegDeclaring(16384));
    const CommandResult stitch = runCli(folder.path(), "stitch huge0001.jpg -o out.jpg", "prlimit --as=2000000000");
    EXPECT_EQ(stitch.status, 1);
    EXPECT_EQ(stitch.errors.rfind("velmora-cli: cannot take the picture huge0001.jpg: a picture of 16384 x 16384 "
                                  "pixels is too large for this machine: its panorama of 32768 x 16384 pixels would "
                                  "need 16.2 GB of memory, and ",
                                  0),
              0u)
        << stitch.errors;

    ASSERT_FALSE(renderDefaultCutSet(folder.path().string(), 256, 192, 1, 90, nullptr)[0].empty());
    fs::create_directory(folder.path() / "out");
    const CommandResult batch = runCli(folder.path(), "batch . -o out", "prlimit --as=2000000000");
    EXPECT_EQ(batch.status, 1);
    EXPECT_NE(batch.errors.find("huge0001.jpg: cannot take the picture"), std::string::npos) << batch.errors;
    EXPECT_NE(batch.output.find("1 stitched, 1 failed"), std::string::npos) << batch.output;
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "out" / "set0001.jpg"));
}

// However tight the limit, a stitch either succeeds, or is refused, or says
// it ran out of memory: it never ends on a signal.
TEST(MemoryLimits, TightLimitsEndWithAMessage)
{
    if (kUnderAddressSanitizer)
        GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    ScratchFolder folder;
    ASSERT_FALSE(renderDefaultCutSet(folder.path().string(), 1600, 1200, 1, 90, nullptr)[0].empty());
    for (const int megabytes : {150, 250, 350, 450, 600, 900}) {
        const CommandResult result = runCli(folder.path(), "stitch set0001.jpg -o out.jpg",
                                            "prlimit --as=" + std::to_string(megabytes) + "000000");
        ASSERT_TRUE(result.status == 0 || result.status == 1) << megabytes << " MB: " << result.errors;
        if (result.status == 1) {
            const bool refused = result.errors.find("too large for this machine") != std::string::npos;
            const bool outOfMemory = result.errors.find("out of memory while ") != std::string::npos;
            EXPECT_TRUE(refused || outOfMemory) << megabytes << " MB: " << result.errors;
        }
        fs::remove(folder.path() / "out.jpg");
    }
}
