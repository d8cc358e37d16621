#include "engine/multiband_blend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/thread_pool.h"

namespace {

constexpr int64_t kRowsPerPiece = 16;
// Each step of the seam line to a neighbouring column costs this much
// difference, so that the line stays straight where nothing decides.
constexpr int64_t kSideStepCost = 6;
constexpr int32_t kMostLevels = 7;
constexpr int kColours = 3; // blue, green, red

// A plane of `lanes` floats per pixel: 3 for the difference of the colour
// channels, 1 for the mask.
struct Plane {
    int32_t width = 0, height = 0, lanes = 1;
    std::vector<float> values;
    Plane() = default;
    Plane(int32_t w, int32_t h, int32_t l) : width(w), height(h), lanes(l), values(size_t(w) * h * l, 0.0f) {}
    float* row(int32_t y) { return values.data() + size_t(y) * width * lanes; }
    const float* row(int32_t y) const { return values.data() + size_t(y) * width * lanes; }
};

template <typename Body>
void forRows(int32_t rows, const Body& body)
{
    parallelFor(rows, kRowsPerPiece, [&](int64_t begin, int64_t end) {
        for (int64_t y = begin; y < end; ++y)
            body(static_cast<int32_t>(y));
    });
}

// Half size with the binomial kernel 1 4 6 4 1 / 16 along both axes; edges
// repeat the last pixel.
template <int L>
Plane reduce(const Plane& in)
{
    const int32_t w = (in.width + 1) / 2, h = (in.height + 1) / 2;
    Plane across(w, in.height, L);
    forRows(in.height, [&](int32_t y) {
        const float* s = in.row(y);
        float* d = across.row(y);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t c = 2 * x;
            const float* t0 = s + std::max(c - 2, 0) * L;
            const float* t1 = s + std::max(c - 1, 0) * L;
            const float* t2 = s + c * L;
            const float* t3 = s + std::min(c + 1, in.width - 1) * L;
            const float* t4 = s + std::min(c + 2, in.width - 1) * L;
            for (int k = 0; k < L; ++k)
                d[x * L + k] = (t0[k] + t4[k] + 4 * (t1[k] + t3[k]) + 6 * t2[k]) * (1.0f / 16);
        }
    });
    Plane out(w, h, L);
    forRows(h, [&](int32_t y) {
        const int32_t c = 2 * y;
        const float* r0 = across.row(std::max(c - 2, 0));
        const float* r1 = across.row(std::max(c - 1, 0));
        const float* r2 = across.row(c);
        const float* r3 = across.row(std::min(c + 1, in.height - 1));
        const float* r4 = across.row(std::min(c + 2, in.height - 1));
        float* d = out.row(y);
        for (int32_t i = 0; i < w * L; ++i)
            d[i] = (r0[i] + r4[i] + 4 * (r1[i] + r3[i]) + 6 * r2[i]) * (1.0f / 16);
    });
    return out;
}

// Twice the size (to width x height) with the same kernel: an even position
// takes 1 6 1 / 8 of its pixel and the two beside it, an odd one the mean
// of the two it lies between. With `add`, the result is added to `into`
// (of that size) instead of being returned in a new plane; with `subtract`
// it is taken from it.
enum class Into { none, add, subtract };

template <int L, Into mode>
Plane expand(const Plane& in, int32_t width, int32_t height, Plane* into = nullptr)
{
    Plane across(width, in.height, L);
    forRows(in.height, [&](int32_t y) {
        const float* s = in.row(y);
        float* d = across.row(y);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t i = x / 2;
            const float* here = s + i * L;
            const float* next = s + std::min(i + 1, in.width - 1) * L;
            if (x % 2 == 0) {
                const float* previous = s + std::max(i - 1, 0) * L;
                for (int k = 0; k < L; ++k)
                    d[x * L + k] = (previous[k] + next[k] + 6 * here[k]) * (1.0f / 8);
            } else {
                for (int k = 0; k < L; ++k)
                    d[x * L + k] = (here[k] + next[k]) * 0.5f;
            }
        }
    });
    Plane out;
    if constexpr (mode == Into::none)
        out = Plane(width, height, L);
    Plane& target = mode == Into::none ? out : *into;
    forRows(height, [&](int32_t y) {
        const int32_t i = y / 2;
        const float* here = across.row(i);
        const float* next = across.row(std::min(i + 1, in.height - 1));
        const float* previous = across.row(std::max(i - 1, 0));
        const bool even = y % 2 == 0;
        float* d = target.row(y);
        for (int32_t k = 0; k < width * L; ++k) {
            const float value = even ? (previous[k] + next[k] + 6 * here[k]) * (1.0f / 8) : (here[k] + next[k]) * 0.5f;
            if constexpr (mode == Into::add)
                d[k] += value;
            else if constexpr (mode == Into::subtract)
                d[k] -= value;
            else
                d[k] = value;
        }
    });
    return out;
}

inline int32_t channelDifference(uint32_t p, uint32_t q)
{
    return std::abs(int32_t(p & 0xFF) - int32_t(q & 0xFF)) +
           std::abs(int32_t((p >> 8) & 0xFF) - int32_t((q >> 8) & 0xFF)) +
           std::abs(int32_t((p >> 16) & 0xFF) - int32_t((q >> 16) & 0xFF));
}

} // namespace

int32_t multiBandLevels(int32_t bandColumns)
{
    int32_t levels = 1;
    while (levels < kMostLevels && (int64_t(8) << levels) <= bandColumns)
        ++levels;
    return levels;
}

std::vector<int32_t> seamOfLeastDifference(const SeamBlendInput& input)
{
    const int32_t w = input.width, h = input.height;
    std::vector<int32_t> seam(static_cast<size_t>(std::max(h, 0)), 0);
    if (w <= 0 || h <= 0)
        return seam;
    const int32_t first = std::clamp(input.firstSeamColumn, 0, w);
    const int32_t last = std::clamp(input.lastSeamColumn, first, w);
    const int32_t span = last - first + 1;
    // The difference around each pixel, over a box as wide as the coarse
    // levels reach: a line through low difference that passes close by a
    // large one would carry that one's broad part across.
    const int32_t reach = int32_t(1) << (std::clamp(input.levels, 1, kMostLevels) - 1);
    std::vector<int64_t> sums(size_t(w + 1) * (h + 1), 0); // summed-area table
    for (int32_t y = 0; y < h; ++y) {
        int64_t rowSum = 0;
        for (int32_t x = 0; x < w; ++x) {
            const size_t at = size_t(y) * w + x;
            rowSum += channelDifference(input.a[at], input.b[at]);
            sums[size_t(y + 1) * (w + 1) + x + 1] = sums[size_t(y) * (w + 1) + x + 1] + rowSum;
        }
    }
    auto boxSum = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) { // inclusive, clamped
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w - 1), y1 = std::min(y1, h - 1);
        return sums[size_t(y1 + 1) * (w + 1) + x1 + 1] - sums[size_t(y0) * (w + 1) + x1 + 1] -
               sums[size_t(y1 + 1) * (w + 1) + x0] + sums[size_t(y0) * (w + 1) + x0];
    };
    // A seam at column x passes between x - 1 (a) and x (b): the larger of
    // the differences at those two, plus the box around them.
    auto cost = [&](int32_t x, int32_t y) -> int64_t {
        const int32_t left = std::max(x - 1, 0), right = std::min(x, w - 1);
        return boxSum(left, y, right, y) + boxSum(x - reach, y - reach, x + reach - 1, y + reach) / (2 * reach);
    };
    // Accumulated costs row by row, and for each cell the step it came by.
    std::vector<int64_t> total(static_cast<size_t>(span)), next(static_cast<size_t>(span));
    std::vector<int8_t> from(size_t(span) * h, 0);
    for (int32_t i = 0; i < span; ++i)
        total[i] = cost(first + i, 0);
    for (int32_t y = 1; y < h; ++y) {
        int8_t* steps = from.data() + size_t(y) * span;
        for (int32_t i = 0; i < span; ++i) {
            int64_t best = total[i];
            int8_t step = 0;
            if (i > 0 && total[i - 1] + kSideStepCost < best)
                best = total[i - 1] + kSideStepCost, step = -1;
            if (i + 1 < span && total[i + 1] + kSideStepCost < best)
                best = total[i + 1] + kSideStepCost, step = 1;
            next[i] = best + cost(first + i, y);
            steps[i] = step;
        }
        total.swap(next);
    }
    // The cheapest end, nearest the middle of the allowed columns among equals.
    int32_t end = 0;
    for (int32_t i = 1; i < span; ++i)
        if (total[i] < total[end] ||
            (total[i] == total[end] && std::abs(2 * i - (span - 1)) < std::abs(2 * end - (span - 1))))
            end = i;
    for (int32_t y = h - 1; y >= 0; --y) {
        seam[static_cast<size_t>(y)] = first + end;
        end += from[size_t(y) * span + end];
    }
    return seam;
}

void multiBandBlend(const SeamBlendInput& input, const std::vector<int32_t>& seam, uint32_t* out)
{
    const int32_t w = input.width, h = input.height;
    if (w <= 0 || h <= 0 || seam.size() < static_cast<size_t>(h))
        return;
    // The difference a - b (blue, green, red) and the weight of a (1 left of the line).
    Plane difference(w, h, kColours), weight(w, h, 1);
    forRows(h, [&](int32_t y) {
        float* d = difference.row(y);
        float* m = weight.row(y);
        const size_t row = size_t(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = input.a[row + x], q = input.b[row + x];
            for (int k = 0; k < kColours; ++k)
                d[x * kColours + k] = float(int32_t((p >> (8 * k)) & 0xFF) - int32_t((q >> (8 * k)) & 0xFF));
            m[x] = x < seam[static_cast<size_t>(y)] ? 1.0f : 0.0f;
        }
    });

    // Gaussian pyramids of both; the difference's levels become Laplacian
    // ones (each minus the expanded next).
    const int32_t levels = std::clamp(input.levels, 1, kMostLevels);
    std::vector<Plane> detail{std::move(difference)}, weights{std::move(weight)};
    for (int32_t k = 0; k < levels && detail.back().width > 1 && detail.back().height > 1; ++k) {
        detail.push_back(reduce<kColours>(detail.back()));
        weights.push_back(reduce<1>(weights.back()));
    }
    for (size_t k = 0; k + 1 < detail.size(); ++k)
        expand<kColours, Into::subtract>(detail[k + 1], detail[k].width, detail[k].height, &detail[k]);

    // Each level of the difference weighted by its level of the mask, summed
    // from the coarsest up: a's share of a - b, so that the result is b plus it.
    auto weighted = [&](size_t k) {
        Plane& level = detail[k];
        const Plane& m = weights[k];
        forRows(level.height, [&](int32_t y) {
            float* d = level.row(y);
            const float* mw = m.row(y);
            for (int32_t x = 0; x < level.width; ++x)
                for (int c = 0; c < kColours; ++c)
                    d[x * kColours + c] *= mw[x];
        });
    };
    size_t k = detail.size() - 1;
    weighted(k);
    while (k-- > 0) {
        weighted(k);
        expand<kColours, Into::add>(detail[k + 1], detail[k].width, detail[k].height, &detail[k]);
    }
    const Plane& sum = detail[0];

    forRows(h, [&](int32_t y) {
        const float* s = sum.row(y);
        const size_t row = size_t(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = input.a[row + x], q = input.b[row + x];
            uint32_t pixel = p & 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const float value = float((q >> (8 * c)) & 0xFF) + s[x * kColours + c];
                pixel |= static_cast<uint32_t>(std::clamp(std::nearbyint(value), 0.0f, 255.0f)) << (8 * c);
            }
            out[row + x] = pixel;
        }
    });
}
