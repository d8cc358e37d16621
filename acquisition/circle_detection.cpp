#include "acquisition/circle_detection.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "acquisition/current_picture.h"
#include "acquisition/fisheye_positioning.h"
#include "common/settings_record.h"

namespace {

// Reals are worked in extended precision and rounded half to even.
using Real = long double;

int32_t roundReal(Real value)
{
    return static_cast<int32_t>(std::nearbyint(value));
}

struct TrialLayout {
    float a, b, c;                 // rows in twelfths of the height
    bool rightA, rightB, rightC;   // edge of each point: left or right
    int walkAB, walkAC;            // +1 or -1
};

constexpr TrialLayout kTrials[8] = {
    {2.0f, 11.0f, 3.0f, false, false, true, +1, -1},
    {2.0f, 11.0f, 3.0f, true, true, false, -1, +1},
    {9.0f, 10.4f, 1.0f, false, true, false, +1, +1},
    {9.0f, 10.4f, 1.0f, true, false, true, -1, -1},
    {1.4f, 10.0f, 3.5f, false, false, true, +1, -1},
    {1.4f, 10.0f, 3.5f, true, true, false, -1, +1},
    {8.5f, 9.4f, 1.7f, false, true, false, +1, +1},
    {8.5f, 9.4f, 1.7f, true, false, true, -1, -1},
};

constexpr int kEdgeWindow = 20;  // columns summed beside an edge candidate
constexpr int kEdgeMargin = 150; // columns at either side that hold no edge
constexpr int kWalkMargin = 50;  // a bisector walk stops this far from the border
constexpr int kCrossingRows = 5; // rows two walks may differ by and still meet
constexpr int kAgreement = 15;   // pixels two trial centres may differ by and agree
// A trial is accepted when at most this many of the eight trials (itself never
// among them) disagree with it: a centre most trials confirm.
constexpr int kMostDisagreeing = 4;
// The diameter is the mean trial radius times 2.005, a quarter per cent more
// than twice it. The focus derived from it is what the positioning dialog
// starts from and what the settings store, so the factor stays exactly as it
// is, single-precision rounding included.
constexpr Real kDiameterPerRadius = Real(2.005f);
// A fisheye circle fills most of the picture's height, so its centre cannot
// lie within 200 pixels of the left or top border: such a consensus comes from
// trials that met something else than the rim, and the picture's middle is the
// better guess.
constexpr int32_t kNearestCentreToBorder = 200;

int32_t trialRow(int32_t height, float twelfths)
{
    return roundReal(Real(height) / 12 * twelfths);
}

// The distinct rows the trials read, ascending.
std::vector<int32_t> trialRows(int32_t height)
{
    std::vector<int32_t> rows;
    for (const TrialLayout& layout : kTrials)
        for (const float twelfths : {layout.a, layout.b, layout.c})
            rows.push_back(trialRow(height, twelfths));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Copies the given rows of a picture into rows of `width` pixels. Pixels the
// picture does not have (another size, or a row outside it) are black.
void copyRows(const PixelBuffer& picture, const std::vector<int32_t>& rows, int32_t width,
              std::vector<uint32_t>& out)
{
    out.assign(rows.size() * static_cast<size_t>(width), 0u);
    const size_t columns = static_cast<size_t>(std::clamp(picture.width, 0, width));
    for (size_t k = 0; k < rows.size(); ++k) {
        const int32_t y = rows[k];
        if (y < 0 || y >= picture.height)
            continue;
        const size_t start = static_cast<size_t>(y) * static_cast<size_t>(std::max(picture.width, 0));
        if (start + columns > picture.pixels.size())
            continue;
        std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(start), columns,
                    out.begin() + static_cast<std::ptrdiff_t>(k * static_cast<size_t>(width)));
    }
}

struct RowEdges {
    int32_t left = 0;
    int32_t right = 0;
};

// Left and right edge of one row of the product picture, from the same row of
// the three working pictures.
RowEdges findRowEdges(const uint32_t* row1, const uint32_t* row2, const uint32_t* row3, int32_t width,
                      std::vector<int32_t>& grey)
{
    // Product picture: each colour byte is the product of the three pictures'
    // bytes over 1024, at most 255; the fourth byte is 0.
    const int32_t firstColumn = std::max(roundReal(Real(width) / 8), 0);
    const int32_t lastColumn = std::min(roundReal(width - Real(width) / 8), width - 1);
    grey.resize(static_cast<size_t>(width));
    int64_t rowSum = 0;
    for (int32_t x = 0; x < width; ++x) {
        int32_t channels = 0;
        for (const int shift : {0, 8, 16}) {
            const uint32_t p = ((row1[x] >> shift) & 0xFF) * ((row2[x] >> shift) & 0xFF) * ((row3[x] >> shift) & 0xFF);
            channels += static_cast<int32_t>(std::min<uint32_t>(p >> 10, 255));
        }
        if (x >= firstColumn && x <= lastColumn)
            rowSum += channels;
        grey[static_cast<size_t>(x)] = channels >> 2;
    }

    // Threshold: the mean colour byte over the middle three quarters of the row, over 2.5.
    const int32_t samples = roundReal(3 * (width - Real(width) / 4));
    const int32_t threshold = roundReal(Real(rowSum) / samples / 2.5L);

    RowEdges edges;
    const int32_t middle = roundReal(Real(width) / 2);
    // Left edge: the leftmost column from 150 to the middle whose next 20
    // grey values, summed and shifted right by 4, exceed the threshold.
    if (middle >= kEdgeMargin) {
        int32_t window = 0;
        for (int32_t i = 1; i <= kEdgeWindow; ++i)
            window += grey[static_cast<size_t>(kEdgeMargin + i)];
        for (int32_t x = kEdgeMargin; x <= middle; ++x) {
            if (threshold < (window >> 4)) {
                edges.left = x;
                break;
            }
            window += grey[static_cast<size_t>(x + 1 + kEdgeWindow)] - grey[static_cast<size_t>(x + 1)];
        }
    }
    // Right edge: the rightmost column from the middle to W - 150 whose 20
    // grey values before it exceed the threshold.
    const int32_t rightmost = width - kEdgeMargin;
    if (rightmost >= middle) {
        int32_t window = 0;
        for (int32_t i = 1; i <= kEdgeWindow; ++i)
            window += grey[static_cast<size_t>(rightmost - i)];
        for (int32_t x = rightmost; x >= middle; --x) {
            if (threshold < (window >> 4)) {
                edges.right = x;
                break;
            }
            window += grey[static_cast<size_t>(x - 1 - kEdgeWindow)] - grey[static_cast<size_t>(x - 1)];
        }
    }
    return edges;
}

// Walks from (g, U) along x in the given direction, the row changing by
// rowSign x t / m per step, and stores the points until the first one within
// 50 pixels of the border. A row that is not a finite number stops the walk.
void walkBisector(int32_t g, int32_t u, float m, int direction, int rowSign, int32_t width, int32_t height,
                  std::vector<WalkPoint>& points)
{
    std::fill(points.begin(), points.end(), WalkPoint{});
    for (int32_t t = 0; t <= height; ++t) {
        const Real row = u + rowSign * (Real(t) / m);
        if (!(std::fabs(row) < Real(1e9)))
            return;
        const WalkPoint point{g + direction * t, roundReal(row)};
        if (point.y > height - kWalkMargin || point.y < kWalkMargin || point.x > width - kWalkMargin ||
            point.x < kWalkMargin)
            return;
        points[static_cast<size_t>(t)] = point;
    }
}

Real distance(const WalkPoint& a, const WalkPoint& b)
{
    const Real dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

CircleTrial runTrial(const TrialLayout& layout, const WalkPoint& a, const WalkPoint& b, const WalkPoint& c,
                     int32_t width, int32_t height, std::vector<WalkPoint>& q1, std::vector<WalkPoint>& q2)
{
    // Perpendicular bisector of AB, then of AC, from the chord midpoints.
    const float mAB = static_cast<float>(Real(b.y - a.y) / Real(a.x - b.x));
    walkBisector(roundReal(Real(a.x + b.x) / 2), roundReal(Real(a.y + b.y) / 2), mAB, layout.walkAB, layout.walkAB,
                 width, height, q1);
    const float mAC = static_cast<float>(Real(c.y - a.y) / Real(c.x - a.x));
    walkBisector(roundReal(Real(a.x + c.x) / 2), roundReal(Real(a.y + c.y) / 2), mAC, layout.walkAC, -layout.walkAC,
                 width, height, q2);

    WalkPoint centre;
    if (!findWalkCrossing(q1, q2, centre))
        centre = {roundReal(Real(a.x + c.x) / 2), roundReal(Real(a.y + c.y) / 2)};
    const Real radius = (distance(centre, b) + distance(centre, a) + distance(centre, c)) / 3;
    return {centre.x, centre.y, roundReal(radius)};
}

// The rows of the three working pictures that the trials read. Only these
// rows of the product picture are worked out; the edges of every other row
// would go unused.
struct TrialRowSet {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<int32_t> rows;
    std::array<std::vector<uint32_t>, 3> pictures;
};

TrialRowSet startTrialRowSet(const PixelBuffer& first)
{
    TrialRowSet set;
    set.width = std::max(first.width, 0);
    set.height = std::max(first.height, 0);
    if (set.width > 0 && set.height > 0)
        set.rows = trialRows(set.height);
    return set;
}

CircleDetection circleFromTrialRows(const TrialRowSet& set, int32_t orientation)
{
    const int32_t width = set.width, height = set.height;
    if (set.rows.empty())
        return combineCircleTrials({}, width, height, orientation);

    // Rows 1 to H - 1 are examined (both loops start at the middle row);
    // the edges of any other row stay 0.
    const int32_t middleRow = roundReal(Real(height) / 2);
    std::vector<RowEdges> edges(set.rows.size());
    std::vector<int32_t> grey;
    for (size_t k = 0; k < set.rows.size(); ++k) {
        const int32_t y = set.rows[k];
        const bool examined = (y >= 1 && y <= middleRow) || (y >= middleRow && y <= height - 1);
        if (!examined)
            continue;
        const size_t start = k * static_cast<size_t>(width);
        edges[k] = findRowEdges(&set.pictures[0][start], &set.pictures[1][start], &set.pictures[2][start], width,
                                grey);
    }
    auto edgePoint = [&](float twelfths, bool right) {
        const int32_t y = trialRow(height, twelfths);
        const auto k = static_cast<size_t>(std::lower_bound(set.rows.begin(), set.rows.end(), y) - set.rows.begin());
        return WalkPoint{right ? edges[k].right : edges[k].left, y};
    };

    std::array<CircleTrial, 8> trials;
    std::vector<WalkPoint> q1(static_cast<size_t>(height) + 1), q2(static_cast<size_t>(height) + 1);
    int32_t edgesFound = 0;
    for (size_t t = 0; t < trials.size(); ++t) {
        const TrialLayout& layout = kTrials[t];
        const WalkPoint a = edgePoint(layout.a, layout.rightA), b = edgePoint(layout.b, layout.rightB),
                        c = edgePoint(layout.c, layout.rightC);
        // An edge that was not found stays at column 0.
        edgesFound += (a.x != 0) + (b.x != 0) + (c.x != 0);
        trials[t] = runTrial(layout, a, b, c, width, height, q1, q2);
    }
    CircleDetection result = combineCircleTrials(trials, width, height, orientation);
    result.edgesFound = edgesFound;
    return result;
}

} // namespace

bool findWalkCrossing(const std::vector<WalkPoint>& q1, const std::vector<WalkPoint>& q2, WalkPoint& crossing)
{
    // The stored points of q1 by column, and by index within a column, so
    // that each p of the double loop only looks at the q of its own column.
    std::vector<std::pair<int32_t, size_t>> byColumn;
    for (size_t q = 1; q < q1.size(); ++q)
        if (q1[q].x >= 1 && q1[q].y >= 1)
            byColumn.emplace_back(q1[q].x, q);
    std::sort(byColumn.begin(), byColumn.end());

    for (size_t p = 1; p < q2.size(); ++p) {
        const WalkPoint& point = q2[p];
        if (point.y < 1)
            continue;
        auto entry = std::lower_bound(byColumn.begin(), byColumn.end(), std::make_pair(point.x, size_t(0)));
        for (; entry != byColumn.end() && entry->first == point.x; ++entry) {
            const WalkPoint& candidate = q1[entry->second];
            if (std::abs(int64_t(candidate.y) - point.y) <= kCrossingRows) {
                crossing = candidate;
                return true;
            }
        }
    }
    return false;
}

float focusFromDiameter(int32_t diameter, int32_t height)
{
    const float focus = static_cast<float>(std::floor(Real(diameter) * 1000 / height + 1) / 1000);
    return focus < 0.2 || focus > 2.0 ? 1.0f : focus;
}

CircleDetection combineCircleTrials(const std::array<CircleTrial, 8>& trials, int32_t width, int32_t height,
                                    int32_t orientation)
{
    int64_t sumX = 0, sumY = 0, sumRadius = 0;
    int32_t accepted = 0;
    // An empty picture (nothing decoded) gives no trial to accept.
    const bool empty = width <= 0 || height <= 0;
    for (const CircleTrial& trial : trials) {
        if (empty)
            break;
        int32_t disagreeing = 0;
        for (const CircleTrial& other : trials)
            if (std::abs(int64_t(other.x) - trial.x) > kAgreement || std::abs(int64_t(other.y) - trial.y) > kAgreement)
                ++disagreeing;
        if (disagreeing <= kMostDisagreeing) {
            ++accepted;
            sumX += trial.x;
            sumY += trial.y;
            sumRadius += trial.radius;
        }
    }

    CircleDetection result;
    result.acceptedTrials = accepted;
    result.width = width;
    result.height = height;
    const int32_t middleX = roundReal(Real(width) / 2);
    const int32_t middleY = roundReal(Real(height) / 2);
    if (accepted == 0) {
        result.centreX = middleX;
        result.centreY = middleY;
    } else {
        result.centreX = roundReal(Real(sumX) / accepted);
        result.centreY = roundReal(Real(sumY) / accepted);
        result.diameter = roundReal(kDiameterPerRadius * (Real(sumRadius) / accepted));
        result.detectedFocus = focusFromDiameter(result.diameter, height);
        if (result.centreX < kNearestCentreToBorder || result.centreX > width)
            result.centreX = middleX;
        if (result.centreY < kNearestCentreToBorder || result.centreY > height)
            result.centreY = middleY;
    }

    // The centre as it lies after a quarter turn to the left.
    if (orientation == kPortrait) {
        result.circleCentreX = height - 1 - result.centreY;
        result.circleCentreY = result.centreX;
    } else {
        result.circleCentreX = result.centreX;
        result.circleCentreY = result.centreY;
    }
    return result;
}

CircleDetection findFisheyeCircle(const PixelBuffer& p1, const PixelBuffer& p2, const PixelBuffer& p3,
                                  int32_t orientation)
{
    TrialRowSet set = startTrialRowSet(p1);
    copyRows(p1, set.rows, set.width, set.pictures[0]);
    copyRows(p2, set.rows, set.width, set.pictures[1]);
    copyRows(p3, set.rows, set.width, set.pictures[2]);
    return circleFromTrialRows(set, orientation);
}

int detectFisheyeCircle(const SettingsRecord& settings, const std::array<std::string, 3>& fisheyePaths,
                        SetPictures& setPictures, PixelBuffer& currentPicture, FisheyePositioning& positioning,
                        uint64_t memoryForPictures, CircleDetection* found)
{
    const bool setDecoded = decodeSetPictures(setPictures, fisheyePaths, memoryForPictures);
    return detectFisheyeCircleAfterDecode(settings, fisheyePaths, setPictures, currentPicture, positioning, setDecoded,
                                          found);
}

int detectFisheyeCircleAfterDecode(const SettingsRecord& settings, const std::array<std::string, 3>& fisheyePaths,
                                   SetPictures& setPictures, PixelBuffer& currentPicture,
                                   FisheyePositioning& positioning, bool setDecoded, CircleDetection* found)
{
    // The first picture fixes the size. A picture that does not decode takes
    // part as the slot would then hold it, read one picture after the other:
    // as the last picture that did decode, or as the slot's picture.
    int unread = 0;
    TrialRowSet set;
    if (setDecoded) {
        const PixelBuffer* held = &currentPicture;
        for (size_t k = 0; k < 3; ++k) {
            if (setPictures[k].decoded)
                held = &setPictures[k].picture;
            else if (unread == 0)
                unread = static_cast<int>(k) + 1;
            if (k == 0)
                set = startTrialRowSet(*held);
            copyRows(*held, set.rows, set.width, set.pictures[k]);
        }
        // Picture 1 that does not decode is cut from what the slot holds.
        if (!setPictures[0].decoded && held != &currentPicture)
            currentPicture = *held;
    } else {
        for (size_t k = 0; k < 3; ++k) {
            if (!loadPictureFile(currentPicture, fisheyePaths[k]) && unread == 0)
                unread = static_cast<int>(k) + 1;
            if (k == 0)
                set = startTrialRowSet(currentPicture);
            copyRows(currentPicture, set.rows, set.width, set.pictures[k]);
        }
    }
    const CircleDetection result = circleFromTrialRows(set, settings.orientation);
    positioning.circleCentreX = result.circleCentreX;
    positioning.circleCentreY = result.circleCentreY;
    positioning.detectedFocus = result.detectedFocus;
    if (found)
        *found = result;
    return unread;
}
