#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/thread_pool.h"

namespace {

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
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        const std::thread::id self = std::this_thread::get_id();
        parallelFor(8, 1, [&](int64_t, int64_t) {
            if (std::this_thread::get_id() != self)
                ++nestedOnOtherThread;
        });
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

TEST(ThreadCount, ParsesWholeNumbersInRange)
{
    struct Case {
        const char* text;
        int count;
    };
    for (const Case& c : {Case{"1", 1}, Case{"15", 15}, Case{"1024", 1024}, Case{"1025", 0}, Case{"0", 0},
                          Case{"-2", 0}, Case{"+2", 0}, Case{" 2", 0}, Case{"2x", 0}, Case{"", 0}, Case{nullptr, 0},
                          Case{"99999999999999999999", 0}})
        EXPECT_EQ(parseThreadCount(c.text), c.count) << (c.text ? c.text : "(none)");
}
