#include "engine/rig/rig_cap_fill.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Columns on each side of the running mean that evens out the ring: a
// sixty-fourth of the panorama's width.
constexpr int32_t kRingSmoothingShare = 64;
constexpr uint8_t kSeenWell = 2;
// Columns on each side of the mean that evens out a cap's row next to the
// pole, an eighth of the width; less towards the ring.
constexpr int32_t kCapSmoothingShare = 8;

using Colour = std::array<double, 3>; // blue, green, red

Colour colourOf(uint32_t p) { return {double(p & 0xFF), double((p >> 8) & 0xFF), double((p >> 16) & 0xFF)}; }

uint32_t pixelOf(const Colour& c)
{
    uint32_t p = 0;
    for (int k = 0; k < 3; ++k)
        p |= static_cast<uint32_t>(std::clamp(std::nearbyint(c[k]), 0.0, 255.0)) << (8 * k);
    return p;
}

// One cap: `fromTop` for the zenith. Rows are counted from the pole.
void fillCap(PixelBuffer& panorama, const std::vector<uint8_t>& seen, bool fromTop, RigCapFill& report)
{
    const int32_t w = panorama.width, h = panorama.height;
    // The buffer's rows run from the bottom; seen's from the top.
    auto bufferRow = [&](int32_t fromPole) { return fromTop ? h - 1 - fromPole : fromPole; };
    auto seenRow = [&](int32_t fromPole) { return fromTop ? fromPole : h - 1 - fromPole; };
    auto at = [&](int32_t x, int32_t fromPole) -> uint32_t& {
        return panorama.pixels[size_t(bufferRow(fromPole)) * w + x];
    };

    // The depth of the unseen run of each column, and its ring pixel.
    std::vector<int32_t> depth(static_cast<size_t>(w), 0);
    bool any = false;
    for (int32_t x = 0; x < w; ++x) {
        // The first pixel seen well; in a column that only rims see, the
        // first one seen at all.
        int32_t d = 0;
        while (d < h && seen[size_t(seenRow(d)) * w + x] < kSeenWell)
            ++d;
        if (d == h)
            for (d = 0; d < h && seen[size_t(seenRow(d)) * w + x] == 0;)
                ++d;
        depth[static_cast<size_t>(x)] = d;
        any = any || (d > 0 && d < h);
    }
    if (!any)
        return;
    std::vector<Colour> ring(static_cast<size_t>(w));
    std::vector<bool> hasRing(static_cast<size_t>(w), false);
    Colour pole{0, 0, 0};
    int32_t rings = 0;
    int32_t deepest = 0;
    for (int32_t x = 0; x < w; ++x) {
        const int32_t d = depth[static_cast<size_t>(x)];
        if (d >= h)
            continue;
        ring[static_cast<size_t>(x)] = colourOf(at(x, d));
        hasRing[static_cast<size_t>(x)] = true;
        for (int k = 0; k < 3; ++k)
            pole[k] += ring[static_cast<size_t>(x)][k];
        ++rings;
        deepest = std::max(deepest, d);
    }
    for (double& c : pole)
        c /= rings;

    // The ring evened out along the panorama's width, which wraps around.
    const int32_t reach = std::max(1, w / kRingSmoothingShare);
    std::vector<Colour> even(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x) {
        Colour sum{0, 0, 0};
        int32_t count = 0;
        for (int32_t d = -reach; d <= reach; ++d) {
            const int32_t c = ((x + d) % w + w) % w;
            if (!hasRing[static_cast<size_t>(c)])
                continue;
            for (int k = 0; k < 3; ++k)
                sum[k] += ring[static_cast<size_t>(c)][k];
            ++count;
        }
        for (int k = 0; k < 3; ++k)
            even[static_cast<size_t>(x)][k] = count ? sum[k] / count : pole[k];
    }

    // From the ring (t = 0) to the pole's edge (t = 1) a quadratic curve
    // through the ring pixel, its evened value and the pole's value: it meets
    // the ring without a step and the pole with one value for all columns.
    for (int32_t x = 0; x < w; ++x) {
        const int32_t d = depth[static_cast<size_t>(x)];
        if (d == 0 || d >= h)
            continue;
        const Colour& r = ring[static_cast<size_t>(x)];
        const Colour& e = even[static_cast<size_t>(x)];
        for (int32_t i = 0; i < d; ++i) {
            const double t = (d - i) / (d + 0.5); // pixel centre i + 0.5 between the pole (0) and the ring (d + 0.5)
            Colour c;
            for (int k = 0; k < 3; ++k)
                c[k] = (1 - t) * (1 - t) * r[k] + 2 * t * (1 - t) * e[k] + t * t * pole[k];
            uint32_t& pixel = at(x, i);
            pixel = (pixel & 0xFF000000u) | pixelOf(c);
            ++report.filledPixels;
        }
    }
    // Rows of the cap evened out along the row, the more the nearer the pole:
    // columns whose rings differ would otherwise leave streaks to the pole.
    // Columns that no shot sees at all take no part in the means.
    std::vector<Colour> sums(static_cast<size_t>(w) + 1);
    std::vector<int32_t> counts(static_cast<size_t>(w) + 1, 0);
    for (int32_t i = 0; i < deepest; ++i) {
        const double t = (deepest - i) / (deepest + 0.5);
        const int32_t radius = static_cast<int32_t>(std::lround(t * w / kCapSmoothingShare));
        if (radius < 1)
            continue;
        for (int32_t x = 0; x < w; ++x) {
            const bool counted = depth[static_cast<size_t>(x)] < h;
            const Colour c = counted ? colourOf(at(x, i)) : Colour{0, 0, 0};
            for (int k = 0; k < 3; ++k)
                sums[static_cast<size_t>(x) + 1][k] = sums[static_cast<size_t>(x)][k] + c[k];
            counts[static_cast<size_t>(x) + 1] = counts[static_cast<size_t>(x)] + (counted ? 1 : 0);
        }
        // Means over the wrapped columns of a window of `span` centred on x.
        const int32_t span = std::min(2 * radius + 1, w);
        std::vector<Colour> evened(static_cast<size_t>(w));
        for (int32_t x = 0; x < w; ++x) {
            if (i >= depth[static_cast<size_t>(x)] || depth[static_cast<size_t>(x)] >= h)
                continue; // seen well, or a column without ring
            const int32_t first = ((x - span / 2) % w + w) % w, end = first + span;
            const int32_t count = end <= w ? counts[static_cast<size_t>(end)] - counts[static_cast<size_t>(first)]
                                           : counts[static_cast<size_t>(w)] - counts[static_cast<size_t>(first)] +
                                                 counts[static_cast<size_t>(end - w)];
            Colour c;
            for (int k = 0; k < 3; ++k) {
                const double total = end <= w ? sums[static_cast<size_t>(end)][k] - sums[static_cast<size_t>(first)][k]
                                              : sums[static_cast<size_t>(w)][k] - sums[static_cast<size_t>(first)][k] +
                                                    sums[static_cast<size_t>(end - w)][k];
                c[k] = total / std::max(count, 1);
            }
            evened[static_cast<size_t>(x)] = c;
        }
        for (int32_t x = 0; x < w; ++x) {
            if (i >= depth[static_cast<size_t>(x)] || depth[static_cast<size_t>(x)] >= h)
                continue;
            uint32_t& pixel = at(x, i);
            pixel = (pixel & 0xFF000000u) | pixelOf(evened[static_cast<size_t>(x)]);
        }
    }
    const double degrees = 180.0 * deepest / h;
    (fromTop ? report.zenithGapDegrees : report.nadirGapDegrees) = degrees;
}

} // namespace

RigCapFill fillUnseenCaps(PixelBuffer& panorama, const std::vector<uint8_t>& seen)
{
    RigCapFill report;
    const size_t area = size_t(std::max(panorama.width, 0)) * size_t(std::max(panorama.height, 0));
    if (area == 0 || seen.size() < area || panorama.pixels.size() < area)
        return report;
    report.unseenPixels = static_cast<int64_t>(std::count(seen.begin(), seen.begin() + static_cast<ptrdiff_t>(area), 0));
    if (report.unseenPixels == 0)
        return report;
    fillCap(panorama, seen, true, report);
    fillCap(panorama, seen, false, report);
    return report;
}
