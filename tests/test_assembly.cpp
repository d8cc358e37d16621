#include <string>
#include <vector>

#include "engine/assembly.h"
#include "tests/engine_fixture.h"

namespace {

class AssemblyTest : public EngineFixture {};

constexpr uint32_t kSentinel = 0xA5123456u;

} // namespace

TEST_F(AssemblyTest, ColourOffsetsClampEachChannelAndKeepTheFourthByte)
{
    struct Case {
        int red, green, blue;       // levels
        uint32_t source, expected;  // fourth byte, red, green, blue
    };
    const Case cases[] = {
        {127, 127, 127, 0x5A00FEFFu, 0x5A01FFFFu},  // +1 each, 255 stays 255
        {0, 128, 128, 0x00640000u, 0x00E40000u},    // red +128: 100 -> 228
        {0, 128, 128, 0x00C80000u, 0x00FF0000u},    // 200 + 128 clamps at 255
        {255, 128, 128, 0x00640000u, 0x00000000u},  // red -127: 100 clamps at 0
        {255, 128, 128, 0x00C80000u, 0x00490000u},  // 200 - 127 = 73
        {0, 255, 127, 0x77C86432u, 0x77FF0033u},    // each channel its own offset
    };
    prepare(24);
    for (const Case& c : cases) {
        project.colourLevels = {c.red, c.green, c.blue};
        fillPart(0, c.source);
        layPart1(stitcher);
        // Columns at both ends of the panorama, including a 4-pixel tail.
        for (int x : {1, 5, 12, 37, 48})
            EXPECT_EQ(project.panorama.at(x, 7), c.expected) << std::hex << c.source << " x " << x;
    }
}

TEST_F(AssemblyTest, Part1StraddlesBothEndsOfThePanorama)
{
    prepare(25); // odd: part1LeftEnd 12, part1RightStart 38
    zeroColourOffsets();
    fillPart(0, [](int c, int r) { return packPixel(1, c, r); });
    layPart1(stitcher);
    for (int j = 1; j <= 25; ++j) {
        for (int i = 1; i <= 25; ++i) {
            const int x = i > 12 ? i - 12 : i + 38;
            ASSERT_EQ(project.panorama.at(x, j), packPixel(1, i, j)) << i << "," << j;
        }
    }
}

TEST_F(AssemblyTest, Parts2And3AreClippedToColumnsFrom2AndToThePanorama)
{
    struct Case {
        int part; // 1 or 2 (parts 2 and 3)
        int x, y;
    };
    const Case cases[] = {
        {1, 20, 0},  // starting place: all rows drawn
        {1, 20, 6},  // the top six rows are not drawn, rows 1-6 keep their content
        {2, -2, 0},  // part 3 left of column 2: its first four columns are clipped
        {1, 43, -3}, // past the right edge and below row 1
        {2, 60, 0},  // entirely right of the panorama
    };
    prepare(24);
    zeroColourOffsets();
    fillPart(1, [](int c, int r) { return packPixel(2, c, r); });
    fillPart(2, [](int c, int r) { return packPixel(3, c, r); });
    for (const Case& k : cases) {
        fillPanorama(kSentinel);
        (k.part == 1 ? project.part2X : project.part3X) = k.x;
        (k.part == 1 ? project.part2Y : project.part3Y) = k.y;
        k.part == 1 ? layPart2(stitcher) : layPart3(stitcher);
        const std::string where = std::to_string(k.part + 1) + " at " + std::to_string(k.x) + "," +
                                  std::to_string(k.y);
        for (int y = 1; y <= 24; ++y) {
            for (int x = 1; x <= 48; ++x) {
                const int c = x - k.x + 1, j = y - k.y;
                const bool drawn = x >= 2 && y >= 1 && c >= 1 && c <= 24 && j >= 1 && j <= 24;
                const uint32_t expected = drawn ? packPixel(k.part + 1, c, j) : kSentinel;
                ASSERT_EQ(project.panorama.at(x, y), expected) << where << ": " << x << "," << y;
            }
        }
        // Nothing spills into the spare rows, in any column.
        for (int y = 25; y <= 24 + kSpareRows; ++y)
            for (int x = 1; x <= 48; ++x)
                ASSERT_EQ(project.panorama.at(x, y), kSentinel) << where << ": spare " << x << "," << y;
    }
}

TEST_F(AssemblyTest, AssemblyLaysPart2OverPart3AndEndsWithTheHooks)
{
    prepare(24); // part3X 4, part2X 20
    zeroColourOffsets();
    fillPart(0, grey(10));
    fillPart(1, grey(20));
    fillPart(2, grey(30));
    std::vector<std::string> calls;
    uiHooks.refreshViews = [&] { calls.push_back("refresh"); };
    uiHooks.partValuesChanged = [&] { calls.push_back("values"); };
    fillPanorama(kSentinel);
    assemblePanorama(stitcher);
    // Column part2X starts seam 3-2, on part 3's side, and its last column
    // shows part 2, on every row from 1 to N.
    for (int y : {1, 10, 24}) {
        EXPECT_EQ(project.panorama.at(20, y), grey(30)) << y;
        EXPECT_EQ(project.panorama.at(27, y), grey(20)) << y;
    }
    // Part 3 alone, and part 1 alone.
    EXPECT_EQ(project.panorama.at(16, 10), grey(30));
    EXPECT_EQ(project.panorama.at(46, 10), grey(10));
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "values"}));
}
