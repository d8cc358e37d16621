// velmora-cli batch --jobs: how many sets run at once, that no more do, that
// sets side by side give the bytes of one set after another, and that nothing
// is written after the batch ends, however it ends.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/set_limits.h"
#include "tests/test_support.h"
#include "tools/velmora_cli/batch_jobs.h"
#include "tools/velmora_cli/batch_threads.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

TEST(BatchJobLimit, CoresAndMemoryLowerWhatIsAsked)
{
    constexpr uint64_t kSet = 1000;
    struct Case {
        int requested, cores;
        uint64_t room, setBytes;
        int limit;
    };
    const Case cases[] = {
        {4, 15, 100 * kSet, kSet, 4},  // nothing in the way
        {8, 2, 100 * kSet, kSet, 2},   // two cores
        {8, 15, 3 * kSet + 999, kSet, 3}, // memory for three sets
        {8, 15, kSet / 2, kSet, 1},    // not even one: one still runs, and says why itself
        {1024, 15, 0, 0, 15},          // sizes unknown: the cores alone
        {3, 0, 100 * kSet, kSet, 1},   // no core counted
    };
    for (const Case& c : cases)
        EXPECT_EQ(batchJobLimit(c.requested, c.cores, c.room, c.setBytes), c.limit)
            << c.requested << " asked, " << c.cores << " cores, room " << c.room;
    // A set of 2048 x 1536 pictures: the engine's buffers and its pictures.
    EXPECT_EQ(setStitchBytes(2048, 1536, 3), panoramaBufferBytes(1536) + 3ull * 2048 * 1536 * 4);
    EXPECT_EQ(setStitchBytes(2048, 1536, 8), panoramaBufferBytes(1536) + 8ull * 2048 * 1536 * 4);
}

// Four copies of the sample set, each stitched in about a second on one thread.
class BatchJobsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(in());
        for (const char* prefix : {"a", "b", "c", "d"})
            for (int k = 1; k <= 3; ++k)
                fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "samples" / ("interior000" + std::to_string(k) + ".jpg"),
                              in() / (std::string(prefix) + "room000" + std::to_string(k) + ".jpg"));
    }
    fs::path in() const { return folder_.path() / "in"; }
    fs::path out(const std::string& name) const { return folder_.path() / name; }

    // Starts velmora-cli batch into the folder `name`, its standard output
    // going to name.txt; returns the process id.
    pid_t startBatch(const std::string& name, const std::string& jobs) const
    {
        const std::string output = out(name + ".txt").string();
        std::vector<std::string> args = {VELMORA_CLI, "batch", in().string(), "-o", out(name).string(),
                                         "--jobs", jobs, "--threads", "2"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Ctrl-C and kill reach the batch even where the tests run with them
        // ignored (as a background job), which a program inherits.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t endingSignals;
        sigemptyset(&endingSignals);
        sigaddset(&endingSignals, SIGINT);
        sigaddset(&endingSignals, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &endingSignals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, VELMORA_CLI, &actions, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    std::string outputOf(const std::string& name) const
    {
        const std::vector<uint8_t> bytes = readBytes(out(name + ".txt").string());
        return std::string(bytes.begin(), bytes.end());
    }

    // Set threads of the batch process, by their names (velmora-setN, which
    // the threads they start share); 0 once the process has ended.
    static int setThreadsOf(pid_t batch)
    {
        std::set<std::string> names;
        std::error_code error;
        const fs::path tasks = fs::path("/proc") / std::to_string(batch) / "task";
        for (fs::directory_iterator it(tasks, error), end; !error && it != end; it.increment(error)) {
            // A thread may end while it is read: what could be read counts.
            char name[64] = {};
            if (FILE* file = std::fopen((it->path() / "comm").c_str(), "rb")) {
                name[std::fread(name, 1, sizeof name - 1, file)] = 0;
                std::fclose(file);
            }
            if (std::string(name).rfind(kSetThreadPrefix, 0) == 0)
                names.insert(name);
        }
        return static_cast<int>(names.size());
    }

    // Waits until the batch's set threads number `count`, or the time is up.
    static bool waitForSetThreads(pid_t batch, int count, std::chrono::seconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (setThreadsOf(batch) != count) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    ScratchFolder folder_;
};

} // namespace

// On two cores, --jobs 6 stitches two sets at a time: the batch says so, no
// more than two run at any moment, and the panoramas are those of one set
// after another.
TEST_F(BatchJobsTest, RunsNoMoreSetsAtOnceThanTheCoresTake)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    if (CPU_COUNT(&saved) < 2)
        GTEST_SKIP() << "needs two cores";
    const cpu_set_t two = firstCores(saved, 2);
    // The batch takes this thread's affinity, as under taskset.
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const pid_t batch = startBatch("paired", "6");
    sched_setaffinity(0, sizeof saved, &saved);

    int most = 0, status = 0;
    while (waitpid(batch, &status, WNOHANG) == 0) {
        most = std::max(most, setThreadsOf(batch));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << outputOf("paired");
    EXPECT_NE(outputOf("paired").find("batch: 2 sets at once (--jobs 6: 2 cores"), std::string::npos)
        << outputOf("paired");
    EXPECT_GE(most, 1);
    EXPECT_LE(most, 2);

    const CommandResult oneByOne = runCli(out(""), "batch in -o single --jobs 1");
    ASSERT_EQ(oneByOne.status, 0) << oneByOne.errors;
    for (const char* prefix : {"a", "b", "c", "d"}) {
        const std::string name = std::string(prefix) + "room0001.jpg";
        EXPECT_EQ(readBytes((out("paired") / name).string()), readBytes((out("single") / name).string())) << name;
    }
}

// Distinct sets (two picture sizes, five exposures) with a damaged one in the
// middle, stitched three at a time: each panorama has the bytes the batch
// gives one set at a time, on both ways through the engine, and the damaged
// set fails alone, named in the report.
TEST(BatchSideBySide, GivesTheBytesOfOneSetAtATime)
{
    ScratchFolder folder;
    const char* const sets[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) {
        const std::string command = std::string("synth --size ") + (i % 2 ? "800x600" : "640x480") +
                                    " --supersampling 1 --no-truth --out in --name " + sets[i] +
                                    "0001.jpg --exposure 0." + std::to_string(2 * i);
        ASSERT_EQ(runCli(folder.path(), command).status, 0) << command;
    }
    writeBytes(folder.file("in/c0002.jpg"), {0xFF, 0xD8, 0x12, 0x34});

    for (const std::string way : {"", " --align"}) {
        const CommandResult oneByOne = runCli(folder.path(), "batch in -o one --overwrite --jobs 1" + way);
        const CommandResult sideBySide = runCli(folder.path(), "batch in -o three --overwrite --jobs 3" + way);
        for (const CommandResult* batch : {&oneByOne, &sideBySide}) {
            EXPECT_EQ(batch->status, 1) << way << batch->errors;
            EXPECT_NE(batch->output.find("batch: 4 stitched, 1 failed, 0 skipped, "), std::string::npos)
                << way << batch->output;
            EXPECT_NE(batch->errors.find("velmora-cli: c0001.jpg: "), std::string::npos) << way << batch->errors;
        }
        for (const char* set : {"a", "b", "d", "e"}) {
            const std::string name = std::string(set) + "0001.jpg";
            const std::vector<uint8_t> expected = readBytes(folder.file("one/" + name));
            EXPECT_FALSE(expected.empty()) << way << name;
            EXPECT_TRUE(readBytes(folder.file("three/" + name)) == expected) << way << name;
        }
        EXPECT_FALSE(fs::exists(folder.path() / "three/c0001.jpg")) << way;
    }
}

// However the batch is ended (Ctrl-C, kill, kill -9) while it stitches two
// sets, nothing is written after it: no panorama is left half made.
TEST_F(BatchJobsTest, SetsEndWithTheBatch)
{
    for (const int signalNumber : {SIGINT, SIGTERM, SIGKILL}) {
        const std::string name = "ended" + std::to_string(signalNumber);
        const pid_t batch = startBatch(name, "2");
        ASSERT_TRUE(waitForSetThreads(batch, 2, std::chrono::seconds(20))) << name;
        kill(batch, signalNumber);
        int status = 0;
        waitpid(batch, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << name;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(out(name), error))
            EXPECT_NE(entry.path().extension(), ".jpg") << entry.path();
    }
}
