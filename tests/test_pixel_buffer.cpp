/*
 * Checks that a PixelBuffer reads zero after every allocate and loses no written pixel when its
 * pages are touched or copied. The tests fill a buffer with fillPattern, which leaves no zero
 * pixel, then let allocate or touchPages act on it and look at the result with allZero or against
 * a saved copy. The last test hands touchPages another buffer's store and compares start addresses
 * to see which of the two stores was kept. The fixture runs them all with four worker threads.
 */
#include <algorithm>
#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "common/pixel_buffer.h"
#include "common/thread_pool.h"

namespace {

class PixelBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the count is changed, so that TearDown can put it back and later tests do
        // not inherit the 4 threads.
        previous_ = workerThreadCount();
        setWorkerThreadCount(4);
    }
    void TearDown() override { setWorkerThreadCount(previous_); }

private:
    int previous_ = 1;
};

void fillPattern(PixelBuffer& buffer)
{
    // The low bit is forced on: pixel 0, whose product is 0, becomes 1, so no leftover pixel can
    // pass for a cleared one.
    for (size_t i = 0; i < buffer.pixels.size(); ++i)
        buffer.pixels[i] = static_cast<uint32_t>(i * 2654435761u) | 1u;
}

bool allZero(const PixelBuffer& buffer)
{
    return std::all_of(buffer.pixels.begin(), buffer.pixels.end(), [](uint32_t p) { return p == 0; });
}

struct Shape {
    // Spare rows count towards the store: 700 x 500 + 3 takes 700 * 503 = 352100 pixels.
    int32_t width, height, spare;
};

// Below and above the size from which stores are mapped pages.
constexpr Shape kShapes[] = {{7, 5, 0}, {300, 200, 3}, {700, 500, 3}, {1025, 1025, 0}};

} // namespace

TEST_F(PixelBufferTest, AllocateGivesZeroWhetherTheStoreIsFreshKeptOrReplaced)
{
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height << " + " << s.spare);
        PixelBuffer buffer;
        buffer.allocate(s.width, s.height, s.spare);
        ASSERT_EQ(buffer.pixels.size(), size_t(s.width) * size_t(s.height + s.spare));
        EXPECT_TRUE(allZero(buffer)) << "fresh";

        fillPattern(buffer);
        buffer.allocate(s.width, s.height, s.spare);
        EXPECT_TRUE(allZero(buffer)) << "kept";

        // A smaller store, then the first size again: grown storage holds no old pixels.
        fillPattern(buffer);
        // For 300 x 200 + 3 this goes from 60900 pixels down to 151 * 200 = 30200.
        buffer.allocate(s.width / 2 + 1, s.height, 0);
        EXPECT_TRUE(allZero(buffer)) << "smaller";
        fillPattern(buffer);
        buffer.allocate(s.width, s.height, s.spare);
        EXPECT_TRUE(allZero(buffer)) << "larger again";
    }
}

TEST_F(PixelBufferTest, TouchingPagesAndCopyingKeepEveryPixel)
{
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height << " + " << s.spare);
        PixelBuffer buffer;
        buffer.allocate(s.width, s.height, s.spare);
        buffer.touchPages();
        EXPECT_TRUE(allZero(buffer));
        fillPattern(buffer);
        const PixelStore expected = buffer.pixels;
        buffer.touchPages();
        EXPECT_EQ(buffer.pixels, expected);

        // The target starts once with 9 pixels, once with the source's own shape, so the copy has
        // to work into a store of the wrong size as well as a fitting one.
        for (const Shape& other : {Shape{3, 3, 0}, s}) {
            PixelBuffer copy;
            copy.allocate(other.width, other.height, other.spare);
            fillPattern(copy);
            copyPixelBuffer(copy, buffer);
            EXPECT_EQ(copy.width, s.width);
            EXPECT_EQ(copy.height, s.height);
            EXPECT_EQ(copy.spareRows, s.spare);
            EXPECT_EQ(copy.pixels, expected);
        }
    }
}

// A buffer about to be written takes a dead store's pages when its own are
// still fresh and the dead store holds its pixels; it reads zero afterwards
// whichever store it ends with, and a real store of its own is kept.
TEST_F(PixelBufferTest, TouchingPagesTakesADeadStoreOnlyInPlaceOfFreshOnes)
{
    constexpr Shape kMapped{700, 500, 3};
    const size_t count = size_t(kMapped.width) * size_t(kMapped.height + kMapped.spare);
    {
        PixelBuffer probe;
        probe.allocate(kMapped.width, kMapped.height, kMapped.spare);
        // Asked before anything writes to the probe, since a written page no longer counts as
        // fresh.
        if (!zeroedBytesFresh(probe.data(), count * sizeof(uint32_t)))
            GTEST_SKIP() << "stores come from calloc in this build";
    }
    struct Case {
        const char* name;
        // Held against count = 352100: the larger store has 469466 pixels, and one with 352099
        // must already be turned down.
        size_t deadPixels;
        bool ownReal; // the buffer's own pages were written before
        bool taken;
    };
    const Case cases[] = {
        {"larger dead store", count + count / 3, false, true},
        {"dead store of the same size", count, false, true},
        {"dead store a pixel short", count - 1, false, false},
        {"own pages real already", count * 2, true, false},
        {"no dead store", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer buffer;
        buffer.allocate(kMapped.width, kMapped.height, kMapped.spare);
        if (c.ownReal)
            buffer.touchPages();
        PixelBuffer dead;
        dead.allocate(int32_t(c.deadPixels), 1);
        fillPattern(dead);
        // Both addresses are noted before the move, as dead no longer tells afterwards where its
        // store began.
        const uint32_t* deadStart = dead.data();
        const uint32_t* ownStart = buffer.data();
        buffer.touchPages(std::move(dead.pixels));
        EXPECT_EQ(buffer.data() == deadStart && c.deadPixels > 0, c.taken);
        EXPECT_EQ(buffer.data() == ownStart, !c.taken);
        ASSERT_EQ(buffer.pixels.size(), count);
        EXPECT_TRUE(allZero(buffer));
        // Holds in every case: a kept store has been touched by now, and a taken one was written
        // by fillPattern.
        EXPECT_FALSE(zeroedBytesFresh(buffer.data(), count * sizeof(uint32_t)));
    }
}
