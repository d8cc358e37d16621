#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/assembly.h"
#include "engine/seams.h"
#include "tests/engine_fixture.h"

namespace {

constexpr uint32_t kSentinel = 0xA5123456u;

class SeamsTest : public EngineFixture {
protected:
    // N = 60: part1LeftEnd 30, part3X 10, part2X 50, part1RightStart 90, PW 120;
    // every seam is 20 columns wide.
    void SetUp() override
    {
        prepare(60);
        zeroColourOffsets();
    }

    void paintMask(uint32_t entry)
    {
        std::fill(project.impositionMask.pixels.begin(), project.impositionMask.pixels.end(), entry);
    }
};

// Seam 1-3 runs from A (part 1) at its left to B (part 3); seams 2-1 and 3-2
// run from B at their left to A. Position p counts the seam's columns from
// t = 0 towards B, so t = p / 20 for every seam here: seam 1-3 has p = 0 .. 20,
// seam 2-1 p = 1 .. 19 (the columns both parts reach), seam 3-2 p = 0 .. 19.
struct SeamView {
    const char* name;
    void (*blend)(Stitcher&);
    int partA, partB, other; // 0-based
    int numberA, numberB, numberOther;
    int xAtA;                // panorama column of p = 0
    int step;                // +1 or -1 from the A end towards B
    int firstP, lastP;
};
const SeamView kSeams[] = {
    {"1-3", blendSeam13, 0, 2, 1, 1, 3, 2, 10, +1, 0, 20},
    {"2-1", blendSeam21, 0, 1, 2, 1, 2, 3, 110, -1, 1, 19},
    {"3-2", blendSeam32, 1, 2, 0, 2, 3, 1, 69, -1, 0, 19},
};

int greenAt(Stitcher& stitcher, int x, int y)
{
    PanoramaProject& project = stitcher.project;
    return pixelGreen(project.panorama.at(x, y));
}

// ---- the seams computed pixel by pixel from their geometry, for comparison ----

uint32_t partPixel(Stitcher& stitcher, int part, long c, long r)
{
    PanoramaProject& project = stitcher.project;
    const long n = project.partWidth;
    return project.partImage[part].at(static_cast<int>(std::clamp(c, 1L, n)), static_cast<int>(r));
}

uint32_t blockMeanOf(Stitcher& stitcher, int part, long c, long r)
{
    PanoramaProject& project = stitcher.project;
    const long n = project.partWidth;
    long sums[3] = {0, 0, 0};
    for (long dr = 0; dr < 16; ++dr)
        for (long dc = 0; dc < 16; ++dc) {
            const uint32_t p = project.partImage[part].at(static_cast<int>(std::min(c + dc, n)),
                                                          static_cast<int>(std::min(r + dr, n)));
            sums[0] += pixelBlue(p), sums[1] += pixelGreen(p), sums[2] += pixelRed(p);
        }
    return packPixel(static_cast<int>(sums[2] / 256), static_cast<int>(sums[1] / 256),
                     static_cast<int>(sums[0] / 256));
}

double slopeFor(float s, double previous)
{
    return s == 0.30f ? 2.5 : s == 0.40f ? 5 : s == 0.45f ? 10 : s == 0.48f ? 25 : previous;
}

uint32_t mixChannels(uint32_t x, uint32_t y, double weightOfY, uint32_t fourth)
{
    uint32_t out = fourth & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const double vx = (x >> shift) & 0xFF, vy = (y >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::nearbyint(vx + weightOfY * (vy - vx))) << shift;
    }
    return out;
}

uint32_t mixClearLogic(uint32_t o, uint32_t p, double a)
{
    uint32_t out = o & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const double vo = (o >> shift) & 0xFF, vp = (p >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::nearbyint((1 - a) * vo + a * vp)) << shift;
    }
    return out;
}

uint32_t withLevels(Stitcher& stitcher, uint32_t o)
{
    PanoramaProject& project = stitcher.project;
    const int r = std::clamp(pixelRed(o) + 128 - project.colourLevels[0], 0, 255);
    const int g = std::clamp(pixelGreen(o) + 128 - project.colourLevels[1], 0, 255);
    const int b = std::clamp(pixelBlue(o) + 128 - project.colourLevels[2], 0, 255);
    return (o & 0xFF000000u) | packPixel(r, g, b);
}

void referencePixel(Stitcher& stitcher, long x, long y, double t, int partA, long colA, long rowA, int partB, long colB, long rowB,
                    int numberA, int numberB, double k)
{
    PanoramaProject& project = stitcher.project;
    if (x < 1 || x > project.panoramaWidth)
        return;
    const long n = project.partWidth;
    const double s = project.seamSize;
    const uint32_t a = partPixel(stitcher, partA, colA, rowA), b = partPixel(stitcher, partB, colB, rowB);
    uint32_t o;
    if (project.morphOn == 1) {
        o = 0;
        for (int shift = 0; shift < 32; shift += 8)
            o |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    } else {
        if (t <= s) {
            o = a;
        } else if (t >= 1 - s) {
            o = b;
        } else {
            uint32_t fa = a, fb = b;
            if (project.gaussianOn == 1) {
                if (t <= 0.5) {
                    if (colB >= 9 && colB <= n - 9 && rowB >= 9 && rowB <= n - 9)
                        fb = blockMeanOf(stitcher, partB, colB, rowB);
                } else if (colA >= 9 && colA <= n - 9 && rowA >= 9 && rowA <= n - 9) {
                    fa = blockMeanOf(stitcher, partA, colA, rowA);
                }
            }
            o = mixChannels(fa, fb, k * (t - s), a);
        }
        const uint32_t entry = project.impositionMask.at(static_cast<int>(x), static_cast<int>(y));
        const uint32_t m = entry & 0xFFFF, kind = entry >> 16;
        if (project.clearLogicOn == 1 && m > 0) {
            const double strength = m * 0.0039215679;
            if (kind == 0)
                o = mixClearLogic(o, t <= 0.5 ? a : b, strength);
            else if (kind == static_cast<uint32_t>(numberA))
                o = mixClearLogic(o, a, strength);
            else if (kind == static_cast<uint32_t>(numberB))
                o = mixClearLogic(o, b, strength);
        }
    }
    project.panorama.at(static_cast<int>(x), static_cast<int>(y)) = withLevels(stitcher, o);
}

void referenceSeams(Stitcher& stitcher, double k)
{
    PanoramaProject& project = stitcher.project;
    const long n = project.partWidth, leftEnd = project.part1LeftEnd, rightStart = project.part1RightStart;
    const long p2x = project.part2X, p2y = project.part2Y, p3x = project.part3X, p3y = project.part3Y;
    for (long y = 1; y <= n; ++y) { // 1-3
        if (y - p3y < 1 || y - p3y > n)
            continue;
        const long l = leftEnd - p3x;
        for (long x = p3x; x <= leftEnd; ++x)
            referencePixel(stitcher, x, y, l == 0 ? 0.0 : double(x - p3x) / l, 0, x + leftEnd, y, 2, x - p3x + 1, y - p3y,
                           1, 3, k);
    }
    for (long y = 1; y <= n; ++y) { // 2-1: part 1 from column 1, part 2 to column N
        if (y - p2y < 1 || y - p2y > n)
            continue;
        const long l = p2x + n - rightStart;
        for (long x = rightStart + 1; x <= p2x + n - 1; ++x) {
            const long c = x - rightStart;
            referencePixel(stitcher, x, y, 1 - double(c) / l, 0, c, y, 1, x - p2x + 1, y - p2y, 1, 2, k);
        }
    }
    for (long y = 1; y <= n; ++y) { // 3-2
        if (y - p2y < 1 || y - p2y > n || y - p3y < 1 || y - p3y > n)
            continue;
        const long l = p3x + n - p2x;
        for (long c = 1; c <= l; ++c)
            referencePixel(stitcher, p2x + c - 1, y, 1 - double(c) / l, 1, c, y - p2y, 2, n - l + c, y - p3y, 2, 3, k);
    }
}

} // namespace

TEST_F(SeamsTest, CrossFadeBandsForSeamSizes30And48)
{
    // Expected green along each seam with A = 0 and B = 200.
    const auto at30 = [](int p) { return p <= 6 ? 0 : p >= 14 ? 200 : 25 * (p - 6); }; // w = 2.5 (t - 0.3)
    const auto at48 = [](int p) { return p <= 9 ? 0 : p >= 11 ? 200 : 100; }; // only t = 0.5 in the band
    using Profile = int (*)(int);
    for (const SeamView& seam : kSeams) {
        for (const auto& [size, expected] : {std::pair<float, Profile>{0.30f, at30}, {0.48f, at48}}) {
            project.seamSize = size;
            fillPart(seam.partA, grey(0));
            fillPart(seam.partB, grey(200));
            fillPart(seam.other, grey(77));
            fillPanorama(kSentinel);
            seam.blend(stitcher);
            for (int p = seam.firstP; p <= seam.lastP; ++p)
                for (int y : {3, 30, 60})
                    ASSERT_EQ(project.panorama.at(seam.xAtA + seam.step * p, y), grey(expected(p)))
                        << seam.name << " s " << size << " p " << p << " y " << y;
        }
    }
}

TEST_F(SeamsTest, FourHundredColumnOverlap)
{
    prepare(1200); // seam 1-3 from column 200 to 600
    zeroColourOffsets();
    fillPart(0, grey(0));
    fillPart(2, grey(200));
    struct Case { float size; int lastA, firstB; };
    for (const Case c : {Case{0.30f, 120, 280}, Case{0.48f, 192, 208}}) {
        project.seamSize = c.size;
        blendSeam13(stitcher);
        int previous = 0;
        for (int p = 0; p <= 400; ++p) {
            const int g = greenAt(stitcher, 200 + p, 600);
            if (p <= c.lastA)
                ASSERT_EQ(g, 0) << c.size << " " << p;
            else if (p >= c.firstB)
                ASSERT_EQ(g, 200) << c.size << " " << p;
            else
                ASSERT_TRUE(g > 0 && g < 200 && g >= previous) << c.size << " " << p << " " << g;
            previous = g;
        }
    }
}

TEST_F(SeamsTest, SeamSlopeByExactComparison)
{
    struct Case { float size; float slope; };
    for (const Case c : {Case{0.30f, 2.5f}, Case{0.40f, 5.0f}, Case{0.45f, 10.0f}, Case{0.48f, 25.0f},
                         Case{0.35f, 25.0f}, Case{0.30f, 2.5f}, Case{0.4000001f, 2.5f}}) {
        project.seamSize = c.size;
        blendSeam32(stitcher);
        EXPECT_EQ(project.seamSlope, c.slope) << c.size;
    }
    // Before the first of the four sizes the slope is 0: the band shows part A.
    project.seamSlope = 0.0f;
    project.seamSize = 0.35f;
    fillPart(0, grey(0));
    fillPart(2, grey(200));
    blendSeam13(stitcher);
    EXPECT_EQ(greenAt(stitcher, 20, 30), 0); // t = 0.5
}

TEST_F(SeamsTest, SeamsReadThePartPixelsOfTheTable)
{
    project.seamSize = 0.30f;
    for (int part = 0; part < 3; ++part)
        fillPart(part, [part](int c, int r) { return packPixel(part + 1, c, r); });
    blendSeams(stitcher);
    const int y = 20;
    // Every seam reads its parts where the plain copies lay them, on the
    // same rows. Seam 1-3: A = part 1 (X + 30, Y), B = part 3 (X - 9, Y).
    EXPECT_EQ(project.panorama.at(10, y), packPixel(1, 40, y));
    EXPECT_EQ(project.panorama.at(30, y), packPixel(3, 21, y));
    // Seam 2-1: A = part 1 (X - 90, Y), B = part 2 (X - 49, Y).
    EXPECT_EQ(project.panorama.at(109, y), packPixel(1, 19, y));
    EXPECT_EQ(project.panorama.at(91, y), packPixel(2, 42, y));
    // Seam 3-2: A = part 2 (X - 49, Y), B = part 3 (40 + X - 49, Y).
    EXPECT_EQ(project.panorama.at(69, y), packPixel(2, 20, y));
    EXPECT_EQ(project.panorama.at(50, y), packPixel(3, 41, y));

    // A seam reaching past a part's last column reads that column again,
    // never the next row's first pixel: with part 3 moved 45 columns left,
    // seam 1-3 names part 3's column 66 at X = 30.
    project.part3X = -35;
    project.morphOn = 1;
    blendSeam13(stitcher);
    const uint32_t a = packPixel(1, 60, y), b = packPixel(3, 60, y);
    EXPECT_EQ(project.panorama.at(30, y), (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu));
}

TEST_F(SeamsTest, EachSeamWritesItsColumnsAndRows)
{
    struct Case {
        int part2Y, part3Y;
        int seam; // index into kSeams
        int firstX, lastX, firstY, lastY;
    };
    const Case cases[] = {
        {0, 0, 0, 10, 30, 1, 60},  {0, 0, 1, 91, 109, 1, 60},  {0, 0, 2, 50, 69, 1, 60},
        {6, -4, 0, 10, 30, 1, 56}, {6, -4, 1, 91, 109, 7, 60}, {6, -4, 2, 50, 69, 7, 56},
    };
    for (const Case& c : cases) {
        project.part2Y = c.part2Y;
        project.part3Y = c.part3Y;
        fillPanorama(kSentinel);
        kSeams[c.seam].blend(stitcher);
        for (int y = 1; y <= 60 + 100; ++y)
            for (int x = 1; x <= 120; ++x) {
                const bool inside = x >= c.firstX && x <= c.lastX && y >= c.firstY && y <= c.lastY;
                ASSERT_EQ(project.panorama.at(x, y) != kSentinel, inside)
                    << kSeams[c.seam].name << " " << c.part2Y << "," << c.part3Y << ": " << x << "," << y;
            }
    }
}

TEST_F(SeamsTest, MorphAveragesAllFourBytesAndIgnoresTheMask)
{
    project.morphOn = 1;
    project.clearLogicOn = 1;
    paintMask(1u << 16 | 255); // a full-strength pen-1 stroke everywhere
    fillPart(0, 0x10FF2041u);
    fillPart(1, 0x3300FF02u);
    fillPart(2, 0x11FE2140u);
    blendSeams(stitcher);
    EXPECT_EQ(project.panorama.at(20, 30), 0x10FE2040u); // parts 1 and 3, rounded down
    EXPECT_EQ(project.panorama.at(100, 30), 0x217F8F21u); // parts 1 and 2
    EXPECT_EQ(project.panorama.at(60, 30), 0x227F9021u);  // parts 2 and 3
}

TEST_F(SeamsTest, PensPullTheSeamTowardsTheirPart)
{
    project.seamSize = 0.30f;
    project.clearLogicOn = 1;
    const auto plain = [](int p) { return p <= 6 ? 0 : p >= 14 ? 200 : 25 * (p - 6); };
    for (const SeamView& seam : kSeams) {
        fillPart(seam.partA, grey(0));
        fillPart(seam.partB, grey(200));
        fillPart(seam.other, grey(77));
        struct Case {
            const char* pen;
            uint32_t entry;
            std::function<int(int p)> expected;
        };
        const Case cases[] = {
            {"standard", 255, [](int p) { return p <= 10 ? 0 : 200; }},
            {"pen of A", uint32_t(seam.numberA) << 16 | 255, [](int) { return 0; }},
            {"pen of B", uint32_t(seam.numberB) << 16 | 255, [](int) { return 200; }},
            {"other part's pen", uint32_t(seam.numberOther) << 16 | 255, [&](int p) { return plain(p); }},
            {"eraser", 0, [&](int p) { return plain(p); }},
            // m = 128: 0.50196 of the way towards part A.
            {"half pen of A", uint32_t(seam.numberA) << 16 | 128,
             [&](int p) { return int(std::nearbyint(plain(p) * (1 - 128 * 0.0039215679))); }},
        };
        for (const Case& c : cases) {
            paintMask(c.entry);
            seam.blend(stitcher);
            for (int p = seam.firstP; p <= seam.lastP; ++p)
                ASSERT_EQ(greenAt(stitcher, seam.xAtA + seam.step * p, 30), c.expected(p))
                    << seam.name << " " << c.pen << " p " << p;
        }
        // Turning Clear Logic off ignores the painted strokes.
        paintMask(uint32_t(seam.numberA) << 16 | 255);
        project.clearLogicOn = 0;
        seam.blend(stitcher);
        EXPECT_EQ(greenAt(stitcher, seam.xAtA + seam.step * 18, 30), 200) << seam.name;
        project.clearLogicOn = 1;
    }
    // Half strength on a B-only column: 200 x (1 - 0.50196) = 99.6.
    paintMask(1u << 16 | 128);
    fillPart(0, grey(0));
    fillPart(2, grey(200));
    blendSeam13(stitcher);
    EXPECT_EQ(greenAt(stitcher, 30, 30), 100);
}

TEST_F(SeamsTest, SofteningUsesBlocksOnlyInsideTheirBounds)
{
    // Green stripes by part column parity; blue 255 from part row 55 up.
    project.seamSize = 0.30f;
    for (int part = 0; part < 3; ++part)
        fillPart(part, [](int c, int r) { return packPixel(0, c % 2 ? 0 : 255, r >= 55 ? 255 : 0); });
    blendSeam13(stitcher);
    const PixelStore unsoftened = project.panorama.pixels;
    project.gaussianOn = 1;
    blendSeam13(stitcher);
    // Seam 1-3 at X = 10 + p: the band is p = 7 .. 13. For t <= 0.5 (p <= 10)
    // part 3's pixel (p + 1, Y) is softened when 9 <= p + 1 <= 51 and
    // 9 <= Y <= 51; beyond, part 1's pixel (40 + p, Y) when 40 + p <= 51.
    for (int y = 1; y <= 60; ++y)
        for (int p = 0; p <= 20; ++p) {
            const bool softenB = p >= 8 && p <= 10 && y >= 9 && y <= 51;
            const bool softenA = p == 11 && y >= 9 && y <= 51;
            const size_t i = static_cast<size_t>(y - 1) * 120 + (10 + p - 1);
            ASSERT_EQ(project.panorama.pixels[i] != unsoftened[i], softenB || softenA) << p << "," << y;
        }
    // p = 9, Y = 20: the block of part 3 at (10, 20) has green mean 127;
    // part 1's pixel (49, 20) is 0; w = 2.5 (0.45 - 0.3) -> 47.6 -> 48.
    EXPECT_EQ(greenAt(stitcher, 19, 20), 48);
    // p = 11, Y = 51: part 1's block at (51, 51) reaches past column 60 and
    // row 60; those read as column 60 and row 60: green 11 of 16 columns lit
    // (175), blue 12 of 16 rows lit (191). Part 3's pixel (12, 51) is green
    // 255, blue 0. w = 0.625: green 175 + 0.625 x 80 = 225, blue 191 x 0.375 -> 72.
    const uint32_t softened = project.panorama.at(21, 51);
    EXPECT_EQ(pixelGreen(softened), 225);
    EXPECT_EQ(pixelBlue(softened), 72);
}

TEST_F(SeamsTest, SeamOfNegativeWidthWritesNothing)
{
    struct Case { const char* seam; void (*blend)(Stitcher&); int part3X, part2X; };
    const Case cases[] = {
        {"1-3", blendSeam13, 35, 50}, // L = 30 - 35
        {"2-1", blendSeam21, 10, 20}, // L = 20 + 60 - 90
        {"3-2", blendSeam32, 10, 75}, // L = 10 + 60 - 75
        {"3-2 zero", blendSeam32, 10, 70},
    };
    for (const Case& c : cases) {
        project.part3X = c.part3X;
        project.part2X = c.part2X;
        fillPanorama(kSentinel);
        c.blend(stitcher);
        EXPECT_TRUE(std::all_of(project.panorama.pixels.begin(), project.panorama.pixels.end(),
                                [](uint32_t p) { return p == kSentinel; }))
            << c.seam;
    }
    // Width 0 in seam 1-3 leaves its one column to part 1.
    project.part3X = 30;
    project.part2X = 50;
    fillPart(0, grey(10));
    fillPart(2, grey(30));
    fillPanorama(kSentinel);
    blendSeam13(stitcher);
    EXPECT_EQ(project.panorama.at(30, 20), grey(10));
    EXPECT_EQ(project.panorama.at(29, 20), kSentinel);
    EXPECT_EQ(project.panorama.at(31, 20), kSentinel);
}

TEST_F(SeamsTest, PenStampRecomposesTheSeamOfItsColumn)
{
    struct Case { int px; int seam; };
    for (const Case c : {Case{0, 0}, Case{44, 0}, Case{45, 2}, Case{75, 2}, Case{76, 1}, Case{119, 1}}) {
        fillPanorama(kSentinel);
        blendSeamAtColumn(stitcher, c.px);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(project.panorama.at(kSeams[s].xAtA + kSeams[s].step * 5, 30) != kSentinel, s == c.seam)
                << c.px << " seam " << kSeams[s].name;
    }
}

TEST_F(SeamsTest, MatchesAPixelByPixelReadingOfTheTable)
{
    struct Geometry { int part3X, part3Y, part2X, part2Y; };
    const Geometry geometries[] = {
        {10, 0, 50, 0},  // starting place
        {7, 3, 52, 6},   // moved
        {-5, -2, 45, 1}, // seam 1-3 wider than part 3 and cut at the left edge
        {12, 1, 65, 2},  // seam 2-1 past the right edge
    };
    std::mt19937 random(7);
    for (int part = 0; part < 3; ++part)
        for (uint32_t& p : project.partImage[part].pixels)
            p = random();
    for (uint32_t& e : project.impositionMask.pixels)
        e = random() % 3 == 0 ? (random() % 5) << 16 | random() % 256 : 0;
    project.colourLevels = {100, 127, 200};
    double slope = 0;
    for (float size : {0.30f, 0.40f, 0.45f, 0.48f})
        for (int flags = 0; flags < 8; ++flags)
            for (const Geometry& g : geometries) {
                project.seamSize = size;
                project.morphOn = flags & 1;
                project.gaussianOn = (flags >> 1) & 1;
                project.clearLogicOn = (flags >> 2) & 1;
                project.part3X = g.part3X, project.part3Y = g.part3Y;
                project.part2X = g.part2X, project.part2Y = g.part2Y;
                for (uint32_t& p : project.panorama.pixels)
                    p = random();
                const PixelStore before = project.panorama.pixels;
                slope = slopeFor(size, slope);
                referenceSeams(stitcher, slope);
                const PixelStore expected = project.panorama.pixels;
                project.panorama.pixels = before;
                blendSeams(stitcher);
                ASSERT_EQ(project.panorama.pixels, expected)
                    << "s " << size << " flags " << flags << " part3X " << g.part3X << " part2X " << g.part2X;
            }
}

TEST_F(SeamsTest, NoPartsRimShowsInTheAssembledPanorama)
{
    // The warp leaves the first and last columns of a stitched part as they
    // were, so they carry no picture; every seam covers them.
    for (const int n : {60, 61, 96}) {
        prepare(n);
        for (int part = 0; part < 3; ++part)
            fillPart(part, [n](int c, int) { return c == 1 || c == n ? 0u : grey(100); });
        fillPanorama(grey(100));
        assemblePanorama(stitcher);
        for (int y = 3; y <= n - 2; ++y)
            for (int x = 1; x <= 2 * n; ++x)
                ASSERT_GT(greenAt(stitcher, x, y), 50) << "N " << n << " at " << x << "," << y;
    }
}

TEST_F(SeamsTest, GridPartsStayInStepAcrossEverySeam)
{
    // Part 1 red, part 2 green, part 3 blue, each with a black one-pixel grid
    // on its columns and rows divisible by 5. Wherever a part is laid, its
    // channel must be black on its own grid lines and, off them, the same in
    // every row of a panorama column where the same parts are laid (the
    // seam's weight for that column): a
    // seam that reads a part one column or one row away from where the plain
    // copy laid it shows up as a lit grid pixel or an unlit one beside it.
    struct Case { int n, part2Shift, part2Y, part3Shift, part3Y; };
    const Case cases[] = {{60, 0, 0, 0, 0}, {61, 0, 0, 0, 0}, {96, 0, 0, 0, 0}, {60, 3, 2, -4, -3}};
    for (const Case& k : cases) {
        prepare(k.n);
        zeroColourOffsets();
        project.part2X += k.part2Shift, project.part2Y = k.part2Y;
        project.part3X += k.part3Shift, project.part3Y = k.part3Y;
        const int n = k.n, pw = 2 * n;
        const int channelOf[3] = {16, 8, 0}; // bit position of red, green, blue
        for (int part = 0; part < 3; ++part)
            fillPart(part, [&](int c, int r) { return c % 5 && r % 5 ? 200u << channelOf[part] : 0u; });
        fillPanorama(kSentinel);
        assemblePanorama(stitcher);

        // The part pixel (column, row) the plain copy lays at (X, Y), if any.
        auto laid = [&](int part, int x, int y, int& c, int& r) {
            if (part == 0) {
                c = x > project.part1RightStart ? x - project.part1RightStart : x + project.part1LeftEnd;
                r = y;
                return x <= n - project.part1LeftEnd || x > project.part1RightStart;
            }
            const int px = part == 1 ? project.part2X : project.part3X;
            const int py = part == 1 ? project.part2Y : project.part3Y;
            c = x - px + 1, r = y - py;
            return x >= 2 && c >= 1 && c <= n && r >= 1 && r <= n;
        };
        const std::string where = "N " + std::to_string(n) + " case " + std::to_string(&k - cases);
        for (int part = 0; part < 3; ++part)
            for (int x = 1; x <= pw; ++x) {
                int columnValue[8] = {-1, -1, -1, -1, -1, -1, -1, -1}; // by the parts laid there
                for (int y = 1; y <= n; ++y) {
                    const uint32_t p = project.panorama.at(x, y);
                    const int v = (p >> channelOf[part]) & 0xFF;
                    int c = 0, r = 0, partsLaid = 0;
                    for (int other = 0; other < 3; ++other)
                        partsLaid |= laid(other, x, y, c, r) << other;
                    if (partsLaid == 0)
                        continue; // keeps what was there before
                    if (!laid(part, x, y, c, r) || c % 5 == 0 || r % 5 == 0) {
                        ASSERT_EQ(v, 0) << where << " part " << part + 1 << " at " << x << "," << y;
                        continue;
                    }
                    int& expected = columnValue[partsLaid];
                    if (expected < 0)
                        expected = v;
                    ASSERT_EQ(v, expected) << where << " part " << part + 1 << " at " << x << "," << y;
                }
            }
        // Every row, row 1 included, is covered wherever the parts reach.
        if (k.part2Y != 0 || k.part3Y != 0)
            continue;
        for (int y = 1; y <= n; ++y)
            for (int x = 1; x <= pw; ++x)
                ASSERT_NE(project.panorama.at(x, y), kSentinel) << where << " at " << x << "," << y;
    }
}
