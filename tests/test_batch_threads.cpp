// The batch's set threads: every job runs once, no more at once than asked,
// and a job's failure, returned or thrown, is that job's alone.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tools/velmora_cli/batch_threads.h"

TEST(BatchThreads, EachJobOnceWithItsOwnErrorAndNoMoreAtOnceThanAsked)
{
    constexpr size_t kJobs = 12;
    constexpr int kAtOnce = 3;
    std::atomic<int> running{0}, most{0}, reporting{0};
    std::map<size_t, std::string> errors;
    int overlappingReports = 0;
    const auto run = [&](size_t job, size_t slot) -> std::string {
        EXPECT_LT(slot, size_t(kAtOnce));
        const int now = ++running;
        // Raises most to now unless another thread has already recorded as much; a failed exchange
        // reloads seen, so the loop retries against the newest value.
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Makes jobs overlap; without the pause each could end before the next starts, and the
        // check for at least 2 at once could fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Counted down before the switch, so that the throwing jobs leave the count too.
        --running;
        switch (job) {
        case 4: return "the set was refused";
        case 5: throw std::runtime_error("a broken step");
        case 6: throw std::bad_alloc();
        default: return std::string();
        }
    };
    const auto done = [&](size_t job, const std::string& error) {
        // A count above 1 means another report is still under way. Reports must come one at a
        // time, since errors and overlappingReports are plain, unlocked variables.
        overlappingReports += ++reporting > 1 ? 1 : 0;
        EXPECT_EQ(errors.count(job), 0u) << job;
        errors[job] = error;
        --reporting;
    };
    runOnThreads(kJobs, kAtOnce, run, done);

    ASSERT_EQ(errors.size(), kJobs);
    EXPECT_EQ(errors[4], "the set was refused");
    EXPECT_EQ(errors[5], "stopped: a broken step");
    // rfind from position 0 matches at the start only; more text may follow.
    EXPECT_EQ(errors[6].rfind("out of memory while starting the set", 0), 0u) << errors[6];
    for (const auto& [job, error] : errors) {
        if (job < 4 || job > 6) {
            EXPECT_EQ(error, "") << job;
        }
    }
    EXPECT_LE(most.load(), kAtOnce);
    EXPECT_GE(most.load(), 2); // side by side, not one after another
    EXPECT_EQ(overlappingReports, 0);
}
