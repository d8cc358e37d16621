/*
 * Checks how parallelFor cuts and shares out work, how it treats nested loops, exceptions and
 * simultaneous callers, and how the worker count is set and parsed. The loop tests set the count
 * they need first and then observe the pieces through atomics or a mutex, because pieces may run
 * on several threads.
 */
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/thread_pool.h"
#include "tests/test_support.h"

namespace {

// The worker count outlives a test, so it is saved before each one and put back afterwards;
// otherwise later tests would run with whatever count was set last.
class ThreadPoolTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = workerThreadCount(); }
    void TearDown() override { setWorkerThreadCount(previous_); }

private:
    int previous_ = 1;
};

} // namespace

TEST_F(ThreadPoolTest, EveryItemRunsOnceInPiecesOfTheGrain)
{
    struct Case {
        int threads;
        int64_t count;
        int64_t grain;
    };
    // 1001 items by 64 make 15 whole pieces and a last one of 41. With 5 items by 100 the only
    // piece is shorter than the grain, and the last case has no items at all.
    for (const Case& c : {Case{1, 10, 3}, Case{4, 1, 1}, Case{4, 1000, 1}, Case{7, 1001, 64}, Case{3, 5, 100},
                          Case{16, 64, 64}, Case{2, 0, 1}}) {
        setWorkerThreadCount(c.threads);
        std::vector<std::atomic<int>> runs(static_cast<size_t>(c.count));
        std::atomic<int> badPieces{0};
        parallelFor(c.count, c.grain, [&](int64_t begin, int64_t end) {
            // Pieces start at multiples of the grain and are whole but for the last.
            if (begin % c.grain != 0 || (end - begin != c.grain && end != c.count))
                ++badPieces;
            for (int64_t i = begin; i < end; ++i)
                ++runs[static_cast<size_t>(i)];
        });
        EXPECT_EQ(badPieces, 0) << c.threads << " threads, " << c.count << " by " << c.grain;
        for (size_t i = 0; i < runs.size(); ++i)
            ASSERT_EQ(runs[i], 1) << "item " << i << ", " << c.threads << " threads, " << c.count << " by " << c.grain;
    }
}

TEST_F(ThreadPoolTest, UsesSeveralThreadsAndRunsNestedLoopsInline)
{
    setWorkerThreadCount(4);
    std::atomic<int> inside{0}, most{0}, nestedOnOtherThread{0};
    parallelFor(64, 1, [&](int64_t, int64_t) {
        const int now = ++inside;
        // Raises the maximum without a lock. A failed exchange reloads seen, so if another thread
        // has already stored 3, a piece with now = 3 stops trying.
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        const std::thread::id self = std::this_thread::get_id();
        parallelFor(8, 1, [&](int64_t, int64_t) {
            if (std::this_thread::get_id() != self)
                ++nestedOnOtherThread;
        });
        // Keeps the piece counted in inside long enough for others to overlap it; with instant
        // pieces one thread could finish them all and most would stay 1.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --inside;
    });
    EXPECT_GT(most, 1);
    EXPECT_EQ(nestedOnOtherThread, 0);
}

TEST_F(ThreadPoolTest, AnExceptionReachesTheCallerAfterTheOtherPieces)
{
    setWorkerThreadCount(3);
    std::atomic<int> ran{0};
    EXPECT_THROW(parallelFor(100, 1,
                             [&](int64_t begin, int64_t) {
                                 // Counted before the throw, so the total of 100 includes piece 17
                                 // itself.
                                 ++ran;
                                 if (begin == 17)
                                     throw std::runtime_error("piece 17");
                             }),
                 std::runtime_error);
    EXPECT_EQ(ran, 100);
    // The pool goes on working.
    std::atomic<int> after{0};
    parallelFor(10, 1, [&](int64_t, int64_t) { ++after; });
    EXPECT_EQ(after, 10);
}

TEST_F(ThreadPoolTest, LoopsOfSeveralCallersRunAtTheSameTime)
{
    // Each caller's loop waits inside a piece until the other caller's loop
    // has started a piece too: a pool that runs one loop at a time times out.
    setWorkerThreadCount(4);
    std::mutex lock;
    std::condition_variable changed;
    int started[2] = {0, 0};
    bool met[2] = {false, false};
    std::vector<int64_t> sums(2, 0);
    auto caller = [&](int self) {
        std::vector<int64_t> items(500, 0);
        parallelFor(500, 10, [&](int64_t begin, int64_t end) {
            {
                // The lock guards started and met. wait_for releases it while waiting, which lets
                // the other caller enter and announce its own piece.
                std::unique_lock<std::mutex> guard(lock);
                ++started[self];
                changed.notify_all();
                // One wait per caller: the first piece decides.
                if (started[self] == 1)
                    met[self] = changed.wait_for(guard, std::chrono::seconds(5), [&] { return started[1 - self] > 0; });
            }
            for (int64_t i = begin; i < end; ++i)
                items[static_cast<size_t>(i)] = i;
        });
        // parallelFor has returned, so the items are complete, and each caller writes only its own
        // sum, which needs no lock.
        for (int64_t item : items)
            sums[static_cast<size_t>(self)] += item;
    };
    std::thread first(caller, 0), second(caller, 1);
    first.join();
    second.join();
    EXPECT_TRUE(met[0]);
    EXPECT_TRUE(met[1]);
    EXPECT_EQ(sums[0], 499 * 500 / 2);
    EXPECT_EQ(sums[1], 499 * 500 / 2);
}

TEST_F(ThreadPoolTest, EveryCoreMeansTheCoresOfTheAffinityMask)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    if (CPU_COUNT(&saved) < 2)
        GTEST_SKIP() << "needs two cores";
    // The first two cores this thread may use, as `taskset -c 0,1` would give.
    const cpu_set_t two = firstCores(saved, 2);
    // Process id 0 means the calling thread. Both counts must be read while the mask is narrowed,
    // and the saved mask goes back before the expectations so that a failed one leaves it
    // restored.
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    setWorkerThreadCount(0);
    const int cores = usableCores(), threads = workerThreadCount();
    sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_EQ(cores, 2);
    EXPECT_EQ(threads, 2);
}

TEST(ThreadCount, ParsesWholeNumbersInRange)
{
    struct Case {
        const char* text;
        int count;
    };
    // 1024 is the largest count accepted. Signs, spaces, trailing letters, null and a number too
    // big for 64 bits all give 0, the same answer as for zero itself.
    for (const Case& c : {Case{"1", 1}, Case{"15", 15}, Case{"1024", 1024}, Case{"1025", 0}, Case{"0", 0},
                          Case{"-2", 0}, Case{"+2", 0}, Case{" 2", 0}, Case{"2x", 0}, Case{"", 0}, Case{nullptr, 0},
                          Case{"99999999999999999999", 0}})
        EXPECT_EQ(parseThreadCount(c.text), c.count) << (c.text ? c.text : "(none)");
}
