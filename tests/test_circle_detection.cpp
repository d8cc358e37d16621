#include <cmath>
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

#include "acquisition/circle_detection.h"
#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "common/settings_record.h"
#include "tests/fisheye_drawing.h"
#include "tests/test_support.h"

namespace {

// The crossing search as a plain double loop over both walks.
bool crossingByDoubleLoop(const std::vector<WalkPoint>& q1, const std::vector<WalkPoint>& q2, WalkPoint& crossing)
{
    for (size_t p = 1; p < q2.size(); ++p)
        for (size_t q = 1; q < q1.size(); ++q)
            if (q2[p].x == q1[q].x && q1[q].x >= 1 && q1[q].y >= 1 && q2[p].y >= 1 &&
                std::abs(q1[q].y - q2[p].y) <= 5) {
                crossing = q1[q];
                return true;
            }
    return false;
}

// A bisector walk as the detection stores it: from (g, u), x stepping by
// direction, y by slope per step, stopping after `length` points.
std::vector<WalkPoint> straightWalk(size_t size, int g, int u, int direction, double slope, size_t length)
{
    std::vector<WalkPoint> walk(size);
    for (size_t t = 0; t < std::min(size, length); ++t)
        walk[t] = {g + direction * int(t), int(std::nearbyint(u + slope * double(t)))};
    return walk;
}

// The edge points lie up to the 20-column window outside the disc, so the
// detected diameter is larger than the drawn one by up to about 40 pixels.
constexpr int kCentreTolerance = 3;
constexpr int kDiameterExcess = 40;

std::array<PixelBuffer, 3> drawSet(const DrawnCircle& circle)
{
    return {drawFisheye(circle, 1), drawFisheye(circle, 2), drawFisheye(circle, 3)};
}

} // namespace

TEST(CircleDetection, FindsSyntheticDiscs)
{
    const DrawnCircle cases[] = {
        {2048, 1536, 1024, 768, 1450},
        {2048, 1536, 1000, 740, 1500},
        {1920, 1280, 948, 645, 1254},
        {1600, 1200, 780, 610, 1180},
        {1280, 960, 660, 470, 960},
        {800, 600, 400, 300, 560},
    };
    for (const DrawnCircle& circle : cases) {
        SCOPED_TRACE(::testing::Message() << circle.width << "x" << circle.height << " centre " << circle.centreX
                                          << "," << circle.centreY << " diameter " << circle.diameter);
        const auto set = drawSet(circle);
        const CircleDetection landscape = findFisheyeCircle(set[0], set[1], set[2], 2);
        EXPECT_GE(landscape.acceptedTrials, 5);
        EXPECT_NEAR(landscape.centreX, circle.centreX, kCentreTolerance);
        EXPECT_NEAR(landscape.centreY, circle.centreY, kCentreTolerance);
        EXPECT_GE(landscape.diameter, circle.diameter);
        EXPECT_LE(landscape.diameter, circle.diameter + kDiameterExcess);
        EXPECT_EQ(landscape.circleCentreX, landscape.centreX);
        EXPECT_EQ(landscape.circleCentreY, landscape.centreY);
        EXPECT_FLOAT_EQ(landscape.detectedFocus, focusFromDiameter(landscape.diameter, circle.height));

        // Portrait: the same detection, the centre given in the turned picture.
        const CircleDetection portrait = findFisheyeCircle(set[0], set[1], set[2], 1);
        EXPECT_EQ(portrait.circleCentreX, circle.height - 1 - landscape.centreY);
        EXPECT_EQ(portrait.circleCentreY, landscape.centreX);
        EXPECT_EQ(portrait.detectedFocus, landscape.detectedFocus);
    }
}

TEST(CircleDetection, PicturesOfOtherSizesTakePartFromTheBottomLeftCorner)
{
    const DrawnCircle circle{1280, 960, 660, 470, 960};
    const auto set = drawSet(circle);
    // Picture 2 extended by black columns and rows is the same picture to the detection.
    PixelBuffer wider;
    wider.allocate(1500, 1100);
    for (int r = 1; r <= 960; ++r)
        for (int c = 1; c <= 1280; ++c)
            wider.at(c, r) = set[1].at(c, r);
    const CircleDetection reference = findFisheyeCircle(set[0], set[1], set[2], 2);
    const CircleDetection withWider = findFisheyeCircle(set[0], wider, set[2], 2);
    EXPECT_EQ(withWider.centreX, reference.centreX);
    EXPECT_EQ(withWider.centreY, reference.centreY);
    EXPECT_EQ(withWider.diameter, reference.diameter);

    // Smaller pictures and an empty one read nothing outside their pixels.
    PixelBuffer smaller;
    smaller.allocate(300, 200);
    const PixelBuffer empty;
    findFisheyeCircle(set[0], smaller, empty, 2);
    const CircleDetection nothing = findFisheyeCircle(empty, set[1], set[2], 2);
    EXPECT_EQ(nothing.acceptedTrials, 0);
    EXPECT_EQ(nothing.detectedFocus, 1.0f);
}

TEST(CircleDetection, CrossingSearchMatchesTheDoubleLoop)
{
    std::mt19937 random(20261220);
    int found = 0;
    for (int round = 0; round < 600; ++round) {
        const size_t size = 1 + random() % 400;
        std::vector<WalkPoint> q1, q2;
        if (round % 2 == 0) {
            // Walks shaped as the detection makes them: x one per step, y along a slope.
            auto slope = [&] { return std::uniform_real_distribution<double>(-15, 15)(random); };
            q1 = straightWalk(size, 100 + int(random() % 200), 100 + int(random() % 200), random() % 2 ? 1 : -1,
                              slope(), random() % (size + 1));
            q2 = straightWalk(size, 100 + int(random() % 200), 100 + int(random() % 200), random() % 2 ? 1 : -1,
                              slope(), random() % (size + 1));
        } else {
            // Arbitrary points: repeated columns, unset and negative entries.
            auto point = [&] {
                return random() % 5 == 0 ? WalkPoint{} : WalkPoint{int(random() % 30) - 3, int(random() % 40) - 3};
            };
            q1.resize(size);
            q2.resize(size);
            for (size_t i = 0; i < size; ++i) {
                q1[i] = point();
                q2[i] = point();
            }
        }
        WalkPoint fast{-7, -7}, plain{-7, -7};
        const bool fastFound = findWalkCrossing(q1, q2, fast);
        ASSERT_EQ(fastFound, crossingByDoubleLoop(q1, q2, plain)) << "round " << round;
        if (fastFound) {
            ++found;
            ASSERT_EQ(fast.x, plain.x) << "round " << round;
            ASSERT_EQ(fast.y, plain.y) << "round " << round;
        }
    }
    EXPECT_GT(found, 150); // both outcomes are well represented
    EXPECT_LT(found, 500);
}

TEST(CircleDetection, CrossingIgnoresIndexZero)
{
    // The two walks meet only at their starting points.
    const std::vector<WalkPoint> q1 = {{100, 100}, {101, 150}, {102, 200}};
    const std::vector<WalkPoint> q2 = {{100, 100}, {99, 60}, {98, 20}};
    WalkPoint crossing;
    EXPECT_FALSE(findWalkCrossing(q1, q2, crossing));
}

TEST(CircleDetection, FocusFromDiameter)
{
    struct Case {
        int32_t diameter, height;
        float focus;
    };
    const Case cases[] = {
        {1404, 1536, 0.915f}, // floor(914.0625 + 1) / 1000
        {3100, 1536, 1.0f},   // 2.019 is above 2.0
        {1536, 1536, 1.001f}, // an exact step still goes up by one
        {199, 1000, 0.2f},    // the lowest kept value
        {198, 1000, 1.0f},    // 0.199
        {1999, 1000, 2.0f},   // the highest kept value
        {2000, 1000, 1.0f},   // 2.001
    };
    for (const Case& c : cases)
        EXPECT_EQ(focusFromDiameter(c.diameter, c.height), c.focus) << c.diameter << " / " << c.height;
}

TEST(CircleDetection, ConsensusAndFallbacks)
{
    auto all = [](CircleTrial t) {
        std::array<CircleTrial, 8> trials;
        trials.fill(t);
        return trials;
    };
    struct Case {
        const char* name;
        std::array<CircleTrial, 8> trials;
        int32_t orientation;
        int32_t x, y, diameter, accepted;
        float focus;
    };
    // Trials 100 apart: each disagrees with the seven others.
    std::array<CircleTrial, 8> scattered;
    for (int k = 0; k < 8; ++k)
        scattered[k] = {300 + 100 * k, 300 + 100 * k, 700};
    // Five trials agree; three outliers, which each disagree with at least five.
    std::array<CircleTrial, 8> mostly = all({1000, 760, 700});
    mostly[1] = {1010, 770, 702};
    mostly[2] = {990, 755, 698};
    mostly[5] = {400, 300, 100};
    mostly[6] = {1600, 1200, 900};
    mostly[7] = {1000, 1400, 50};
    // Three trials against five, 15 pixels apart (they agree: all eight count)
    // or 16 (the three disagree with five each and drop out).
    auto apart = [&](int32_t dx, int32_t dy) {
        std::array<CircleTrial, 8> trials = all({1000, 700, 700});
        for (int k = 3; k < 8; ++k)
            trials[k] = {1000 + dx, 700 + dy, 700};
        return trials;
    };
    const Case cases[] = {
        {"15 apart in x", apart(15, 0), 2, 1009, 700, 1404, 8, 0.915f},
        {"16 apart in x", apart(16, 0), 2, 1016, 700, 1404, 5, 0.915f},
        {"15 apart in y", apart(0, -15), 2, 1000, 691, 1404, 8, 0.915f},
        {"16 apart in y", apart(0, -16), 2, 1000, 684, 1404, 5, 0.915f},
        {"all agree", all({1000, 700, 700}), 2, 1000, 700, 1404, 8, 0.915f},
        {"no trial accepted", scattered, 2, 1024, 768, 0, 0, 1.0f},
        {"outliers left out", mostly, 2, 1000, 761, 1404, 5, 0.915f},
        {"centre x below 200", all({150, 700, 700}), 2, 1024, 700, 1404, 8, 0.915f},
        {"centre y below 200", all({1000, 199, 700}), 2, 1000, 768, 1404, 8, 0.915f},
        {"centre beyond the picture", all({2049, 1537, 700}), 2, 1024, 768, 1404, 8, 0.915f},
        {"focus above 2", all({1000, 700, 1546}), 2, 1000, 700, 3100, 8, 1.0f},
        {"portrait", all({1000, 700, 700}), 1, 1536 - 1 - 700, 1000, 1404, 8, 0.915f},
        {"portrait without consensus", scattered, 1, 1536 - 1 - 768, 1024, 0, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CircleDetection result = combineCircleTrials(c.trials, 2048, 1536, c.orientation);
        EXPECT_EQ(result.circleCentreX, c.x);
        EXPECT_EQ(result.circleCentreY, c.y);
        EXPECT_EQ(result.diameter, c.diameter);
        EXPECT_EQ(result.acceptedTrials, c.accepted);
        EXPECT_EQ(result.detectedFocus, c.focus);
    }
}

TEST(CircleDetection, DetectsTheSetOfFisheyePaths)
{
    ScratchFolder folder;
    const DrawnCircle circle{1280, 960, 660, 470, 960};
    const auto set = drawSet(circle);
    for (int k = 0; k < 3; ++k)
        writeJpeg(folder.file("pano000" + std::to_string(k + 1) + ".jpg"), set[k]);
    SettingsRecord settings;
    settings.orientation = 1;

    SetPictures setPictures;
    PixelBuffer currentPicture;
    FisheyePositioning positioning;
    std::array<std::string, 3> fisheyePaths = {folder.file("pano0001.jpg"), folder.file("pano0002.jpg"),
                                               folder.file("pano0003.jpg")};
    EXPECT_EQ(detectFisheyeCircle(settings, fisheyePaths, setPictures, currentPicture, positioning), 0);
    EXPECT_NEAR(positioning.circleCentreX, circle.height - 1 - circle.centreY, kCentreTolerance);
    EXPECT_NEAR(positioning.circleCentreY, circle.centreX, kCentreTolerance);
    EXPECT_GT(positioning.detectedFocus, 1.0f);
    EXPECT_LE(positioning.detectedFocus, 1.0f + 0.001f * (kDiameterExcess + 1));

    // Picture 2 does not decode: it takes part as the picture left in the slot, picture 1.
    writeBytes(folder.file("bad.jpg"), {0xFF, 0xD8, 0x00, 0x01});
    fisheyePaths[1] = folder.file("bad.jpg");
    EXPECT_EQ(detectFisheyeCircle(settings, fisheyePaths, setPictures, currentPicture, positioning), 2);
    loadPictureFile(currentPicture, folder.file("pano0001.jpg"));
    const PixelBuffer first = currentPicture;
    loadPictureFile(currentPicture, folder.file("pano0003.jpg"));
    const CircleDetection expected = findFisheyeCircle(first, first, currentPicture, 1);
    EXPECT_EQ(positioning.circleCentreX, expected.circleCentreX);
    EXPECT_EQ(positioning.circleCentreY, expected.circleCentreY);
    EXPECT_EQ(positioning.detectedFocus, expected.detectedFocus);
    settings = SettingsRecord{};
}
