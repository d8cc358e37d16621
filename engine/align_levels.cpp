#include "engine/align_levels.h"

#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "engine/panorama_project.h"
#include "engine/stitcher.h"

namespace {

// Mean channel level of a part over the panorama columns first .. last of
// rows 10 % to 90 %; the part's column for X is X - shift.
double partMean(const PanoramaProject& project, int part, int64_t first, int64_t last, int64_t shift, int64_t rowOffset)
{
    const int64_t n = project.partWidth;
    double sum = 0;
    int64_t count = 0;
    for (int64_t y = n / 10 + 1; y <= n - n / 10; ++y) {
        const int64_t row = y - rowOffset;
        if (row < 1 || row > n)
            continue;
        const uint32_t* pixels = project.partImage[static_cast<size_t>(part)].data() + (row - 1) * n;
        for (int64_t x = first; x <= last; ++x) {
            const int64_t c = x - shift;
            if (c < 1 || c > n)
                continue;
            const uint32_t p = pixels[c - 1];
            sum += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
            count += 3;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

} // namespace

std::array<int32_t, 3> overlapMatchingLevels(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    const int64_t n = project.partWidth;
    const int64_t leftEnd = project.part1LeftEnd, rightStart = project.part1RightStart;
    const int64_t p2 = project.part2X, p3 = project.part3X;
    // The middle half of each overlap, where the cross-fade lies.
    struct Overlap {
        int partA, partB;
        int64_t first, last;
        int64_t shiftA, shiftB, rowA, rowB;
    };
    auto middle = [](int64_t first, int64_t last, int64_t& from, int64_t& to) {
        const int64_t quarter = (last - first) / 4;
        from = first + quarter;
        to = last - quarter;
    };
    Overlap overlaps[3] = {
        {0, 2, p3, leftEnd, -leftEnd, p3 - 1, 0, project.part3Y},
        {2, 1, p2, p3 + n - 1, p3 - 1, p2 - 1, project.part3Y, project.part2Y},
        {1, 0, rightStart + 1, p2 + n - 1, p2 - 1, rightStart, project.part2Y, 0},
    };
    // Equations offset[A] - offset[B] = mean[B] - mean[A], one per overlap,
    // and the offsets' sum kept at 0: least squares on the 3 x 3 normal system.
    double a[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, b[3] = {0, 0, 0};
    for (Overlap& o : overlaps) {
        int64_t from = 0, to = -1;
        middle(o.first, o.last, from, to);
        if (to < from)
            continue;
        const double difference = partMean(project, o.partB, from, to, o.shiftB, o.rowB) -
                                  partMean(project, o.partA, from, to, o.shiftA, o.rowA);
        const int i = o.partA, j = o.partB;
        a[i][i] += 1, a[j][j] += 1, a[i][j] -= 1, a[j][i] -= 1;
        b[i] += difference, b[j] -= difference;
    }
    // Cramer's rule; the sum row keeps the system regular.
    auto det = [](double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(a);
    std::array<int32_t, 3> levels{128, 128, 128};
    if (std::fabs(d) < 1e-12)
        return levels;
    for (int k = 0; k < 3; ++k) {
        double m[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[r][c] = c == k ? b[r] : a[r][c];
        const double offset = det(m) / d;
        levels[static_cast<size_t>(k)] = std::clamp(128 - roundHalfEven(offset), 0, 255);
    }
    return levels;
}
