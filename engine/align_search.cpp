#include "engine/align_search.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/rounding.h"
#include "common/thread_pool.h"
#include "engine/projection.h"

namespace {

// Parameters the search moves: the two distances, the three rotations
// (degrees) and the columns of parts 2 and 3 as real shifts from their
// starting places.
enum Parameter { kHorizontal, kVertical, kRotation1, kRotation2, kRotation3, kShift2, kShift3, kParameters };
using Parameters = std::array<double, kParameters>;

constexpr double kAxisColatitude = 1.570796f; // the stitch projection's lens axis
constexpr double kRotationRadians = 0.01745329f;

// A reduced grey copy of one picture: the mean of factor x factor pixels of
// (red + green + blue) / 3.
struct GreyPicture {
    int factor = 1;
    int width = 0, height = 0;
    std::vector<float> level;
};

GreyPicture reduceToGrey(const PixelBuffer& picture, int factor)
{
    GreyPicture grey;
    grey.factor = factor;
    grey.width = picture.width / factor;
    grey.height = picture.height / factor;
    grey.level.assign(static_cast<size_t>(grey.width) * grey.height, 0.0f);
    const float scale = 1.0f / (3.0f * factor * factor);
    std::vector<uint32_t> sums(static_cast<size_t>(grey.width));
    for (int y = 0; y < grey.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int dy = 0; dy < factor; ++dy) {
            const uint32_t* row = picture.data() + static_cast<size_t>(y * factor + dy) * picture.width;
            for (int x = 0; x < grey.width; ++x) {
                uint32_t s = 0;
                for (int dx = 0; dx < factor; ++dx) {
                    const uint32_t p = row[x * factor + dx];
                    s += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
                }
                sums[static_cast<size_t>(x)] += s;
            }
        }
        float* out = grey.level.data() + static_cast<size_t>(y) * grey.width;
        for (int x = 0; x < grey.width; ++x)
            out[x] = static_cast<float>(sums[static_cast<size_t>(x)]) * scale;
    }
    return grey;
}

// Bilinear grey at a picture position (pixel centres at whole numbers, rows
// from the bottom); false outside the copy.
inline bool greyAt(const GreyPicture& grey, double x, double y, float& value)
{
    const double gx = (x + 0.5) / grey.factor - 0.5, gy = (y + 0.5) / grey.factor - 0.5;
    const double fx0 = std::floor(gx), fy0 = std::floor(gy);
    const int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
    if (x0 < 0 || y0 < 0 || x0 + 1 >= grey.width || y0 + 1 >= grey.height)
        return false;
    const float fx = static_cast<float>(gx - fx0), fy = static_cast<float>(gy - fy0);
    const float* p = grey.level.data() + static_cast<size_t>(y0) * grey.width + x0;
    const float top = p[0] + fx * (p[1] - p[0]);
    const float bottom = p[grey.width] + fx * (p[grey.width + 1] - p[grey.width]);
    value = top + fy * (bottom - top);
    return true;
}

// The stitch projection over 2 pi at distances 1, as offsets from the
// fisheye centre per radian-scaled pixel, tabulated over the rotated part
// offsets (rx, ry) so that the search needs no trigonometry per sample. The
// projection is smooth at the scale of the table's cells: bilinear reading
// is within a thousandth of a pixel of the formula.
class StitchTable {
public:
    void build(double n)
    {
        extent_ = 0.7 * n;
        cell_ = 2 * extent_ / (kCells - 1);
        u_.assign(static_cast<size_t>(kCells) * kCells, 0.0f);
        v_.assign(u_.size(), 0.0f);
        const double radiansPerPixel = M_PI / n;
        parallelFor(kCells, kRowsPerPiece, [&](int64_t firstRow, int64_t endRow) {
            for (int j = int(firstRow); j < int(endRow); ++j)
                for (int i = 0; i < kCells; ++i) {
                    const double rx = -extent_ + i * cell_, ry = -extent_ + j * cell_;
                    const double lon = rx * radiansPerPixel, col = kAxisColatitude - ry * radiansPerPixel;
                    const double sc = std::sin(col), cc = std::cos(col);
                    const double a = std::sin(lon) * sc, z = std::cos(lon) * sc;
                    const size_t at = static_cast<size_t>(j) * kCells + i;
                    if (!(z > 0)) {
                        u_[at] = v_[at] = std::nanf("");
                        continue;
                    }
                    const double r = std::sqrt(cc * cc + a * a);
                    const double k = r > 1e-12 ? std::atan(r / z) / r : 1 / z;
                    u_[at] = static_cast<float>(a * k);
                    v_[at] = static_cast<float>(cc * k);
                }
        });
    }

    // False where the projection has no fisheye position (behind the lens)
    // or beyond the table.
    bool at(double rx, double ry, double& u, double& v) const
    {
        const double gx = (rx + extent_) / cell_, gy = (ry + extent_) / cell_;
        if (!(gx >= 0 && gy >= 0 && gx < kCells - 1 && gy < kCells - 1))
            return false;
        const int i = static_cast<int>(gx), j = static_cast<int>(gy);
        const float fx = static_cast<float>(gx - i), fy = static_cast<float>(gy - j);
        const size_t at = static_cast<size_t>(j) * kCells + i;
        auto lerp = [&](const std::vector<float>& t) {
            const float bottom = t[at] + fx * (t[at + 1] - t[at]);
            const float top = t[at + kCells] + fx * (t[at + kCells + 1] - t[at + kCells]);
            return bottom + fy * (top - bottom);
        };
        u = lerp(u_);
        v = lerp(v_);
        return !std::isnan(u) && !std::isnan(v);
    }

private:
    static constexpr int kCells = 640;
    static constexpr int kRowsPerPiece = 16;
    double extent_ = 0, cell_ = 1;
    std::vector<float> u_, v_;
};

// The engine's chain for one part pixel, from the part's 0-based column and
// row to the picture position it shows: the rotation of the stitched part,
// the stitch projection with the two distances, the load scale, the cut.
struct PartChain {
    const StitchTable* table = nullptr;
    double centre = 0;
    double pixelsPerRadian = 0;
    double loadScale = 1;
    double frameX = 0, frameY = 0; // picture position of the frame's centre
    double circleX = 0, circleY = 0, usableRadius2 = 0;
    double pictureWidth = 0, pictureHeight = 0;
};

// The chain with one set of parameters for one part.
struct PartMapping {
    const PartChain* chain;
    double cosine, sine, scaleX, scaleY;

    PartMapping(const PartChain& c, const Parameters& p, int part)
        : chain(&c), cosine(std::cos(p[kRotation1 + part] * kRotationRadians)),
          sine(std::sin(p[kRotation1 + part] * kRotationRadians)),
          scaleX(c.loadScale * c.pixelsPerRadian / p[kHorizontal]),
          scaleY(c.loadScale * c.pixelsPerRadian / p[kVertical])
    {
    }

    bool map(double column, double row, double& x, double& y) const
    {
        const PartChain& c = *chain;
        const double dx = column - c.centre, dy = row - c.centre;
        double u = 0, v = 0;
        if (!c.table->at(dx * cosine - dy * sine, dx * sine + dy * cosine, u, v))
            return false;
        const double fu = u * scaleX, fv = v * scaleY;
        // The frame is N x N: beyond it the cut left black.
        if (std::fabs(fu) > c.centre - 1 || std::fabs(fv) > c.centre - 1)
            return false;
        x = c.frameX + fu;
        y = c.frameY + fv;
        const double ex = x + 0.5 - c.circleX, ey = y + 0.5 - c.circleY;
        return ex * ex + ey * ey < c.usableRadius2 && x >= 0 && y >= 0 && x <= c.pictureWidth - 1 &&
               y <= c.pictureHeight - 1;
    }
};

struct Sample {
    int seam;
    float x, y; // 1-based panorama column and row
};

struct Seam {
    int partA, partB;
};
// Seams 1-3, 3-2 and 2-1; parts as indices 0, 1, 2.
constexpr Seam kSeams[3] = {{0, 2}, {1, 2}, {1, 0}};
// Picture that feeds each part: part 1 picture 1, part 2 picture 3, part 3 picture 2.
constexpr int kPictureOfPart[3] = {0, 2, 1};

class OverlapCost {
public:
    OverlapCost(const AlignSearchInput& input, const PartChain& chain, const std::array<GreyPicture, 3>& greys,
                int stride)
        : chain_(chain), greys_(greys), start_(input.start)
    {
        const int n = input.start.n;
        leftEnd_ = n / 2;
        rightStart_ = 2 * n - leftEnd_;
        const int margin = std::max(1, n / 100);
        const int firstRow = n * 8 / 100, lastRow = n * 92 / 100;
        const int ranges[3][2] = {{start_.part3X, leftEnd_},
                                  {start_.part2X, start_.part3X + n - 1},
                                  {rightStart_ + 1, start_.part2X + n - 1}};
        for (int seam = 0; seam < 3; ++seam)
            for (int y = firstRow; y <= lastRow; y += stride)
                for (int x = ranges[seam][0] + margin; x <= ranges[seam][1] - margin; x += stride)
                    samples_.push_back({seam, static_cast<float>(x), static_cast<float>(y)});
    }

    size_t size() const { return samples_.size(); }

    // Residuals of several parameter sets at once: for each, the grey of part
    // B minus that of part A scaled by the seam's ratio of means (so that a
    // difference of exposure does not pull the geometry); 0 where either part
    // has no picture.
    void residuals(const std::vector<Parameters>& sets, std::vector<std::vector<float>>& out) const
    {
        const size_t count = samples_.size();
        out.assign(sets.size(), std::vector<float>(count * 2));
        // Each piece of samples keeps its own sums, added up in piece order, so
        // that the ratios do not depend on the number of threads.
        const size_t pieces = (count + kSamplesPerPiece - 1) / kSamplesPerPiece;
        std::vector<std::vector<double>> sums(pieces, std::vector<double>(sets.size() * 6, 0.0));
        parallelFor(int64_t(count), int64_t(kSamplesPerPiece), [&](int64_t first, int64_t last) {
            const size_t begin = size_t(first), end = size_t(last);
            std::vector<double>& sum = sums[begin / kSamplesPerPiece];
            for (size_t k = 0; k < sets.size(); ++k) {
                const Parameters& p = sets[k];
                const PartMapping mappings[3] = {{chain_, p, 0}, {chain_, p, 1}, {chain_, p, 2}};
                float* values = out[k].data();
                for (size_t i = begin; i < end; ++i) {
                    const Sample& s = samples_[i];
                    float a = 0, b = 0;
                    const int partA = kSeams[s.seam].partA, partB = kSeams[s.seam].partB;
                    const bool valid = level(mappings[partA], p, partA, s.x, s.y, a) &&
                                       level(mappings[partB], p, partB, s.x, s.y, b);
                    values[2 * i] = valid ? a : -1.0f;
                    values[2 * i + 1] = b;
                    if (valid) {
                        sum[k * 6 + static_cast<size_t>(s.seam) * 2] += a;
                        sum[k * 6 + static_cast<size_t>(s.seam) * 2 + 1] += b;
                    }
                }
            }
        });
        for (size_t k = 0; k < sets.size(); ++k) {
            double ratio[3];
            for (int seam = 0; seam < 3; ++seam) {
                double a = 0, b = 0;
                for (const std::vector<double>& sum : sums)
                    a += sum[k * 6 + static_cast<size_t>(seam) * 2], b += sum[k * 6 + static_cast<size_t>(seam) * 2 + 1];
                ratio[seam] = a > 0 ? b / a : 1.0;
            }
            std::vector<float>& values = out[k];
            for (size_t i = 0; i < count; ++i) {
                const float a = values[2 * i];
                values[i] = a < 0 ? 0.0f : static_cast<float>(ratio[samples_[i].seam] * a) - values[2 * i + 1];
            }
            values.resize(count);
        }
    }

    double meanSquare(const std::vector<float>& r) const
    {
        double s = 0;
        for (float v : r)
            s += static_cast<double>(v) * v;
        return r.empty() ? 0 : s / static_cast<double>(r.size());
    }

private:
    bool level(const PartMapping& mapping, const Parameters& p, int part, double x, double y, float& value) const
    {
        double column;
        if (part == 0)
            column = x > rightStart_ ? x - rightStart_ : x + leftEnd_;
        else if (part == 1)
            column = x - (start_.part2X + p[kShift2]) + 1;
        else
            column = x - (start_.part3X + p[kShift3]) + 1;
        double px = 0, py = 0;
        return mapping.map(column - 1, y - 1, px, py) &&
               greyAt(greys_[static_cast<size_t>(kPictureOfPart[part])], px, py, value);
    }

    const PartChain& chain_;
    static constexpr size_t kSamplesPerPiece = 4096;
    const std::array<GreyPicture, 3>& greys_;
    PartGeometry start_;
    int leftEnd_ = 0, rightStart_ = 0;
    std::vector<Sample> samples_;
};

// Solves the small symmetric system a x = b by Gaussian elimination with
// partial pivoting; false when it is singular.
bool solve(std::vector<double> a, std::vector<double> b, std::vector<double>& x)
{
    const size_t m = b.size();
    for (size_t col = 0; col < m; ++col) {
        size_t pivot = col;
        for (size_t row = col + 1; row < m; ++row)
            if (std::fabs(a[row * m + col]) > std::fabs(a[pivot * m + col]))
                pivot = row;
        if (std::fabs(a[pivot * m + col]) < 1e-300)
            return false;
        for (size_t k = 0; k < m; ++k)
            std::swap(a[col * m + k], a[pivot * m + k]);
        std::swap(b[col], b[pivot]);
        for (size_t row = col + 1; row < m; ++row) {
            const double f = a[row * m + col] / a[col * m + col];
            for (size_t k = col; k < m; ++k)
                a[row * m + k] -= f * a[col * m + k];
            b[row] -= f * b[col];
        }
    }
    x.assign(m, 0.0);
    for (size_t row = m; row-- > 0;) {
        double s = b[row];
        for (size_t k = row + 1; k < m; ++k)
            s -= a[row * m + k] * x[k];
        x[row] = s / a[row * m + row];
    }
    return true;
}

// Levenberg-Marquardt over the active parameters, with forward differences
// of the given steps; returns the mean square residual reached.
double refine(const OverlapCost& cost, Parameters& p, const Parameters& steps, const std::array<bool, kParameters>& active,
              int iterations)
{
    std::vector<int> free;
    for (int k = 0; k < kParameters; ++k)
        if (active[static_cast<size_t>(k)])
            free.push_back(k);
    const size_t m = free.size();
    std::vector<std::vector<float>> r;
    cost.residuals({p}, r);
    double current = cost.meanSquare(r[0]);
    double lambda = 1e-3;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        std::vector<Parameters> sets{p};
        for (int k : free) {
            Parameters q = p;
            q[static_cast<size_t>(k)] += steps[static_cast<size_t>(k)];
            sets.push_back(q);
        }
        std::vector<std::vector<float>> values;
        cost.residuals(sets, values);
        current = cost.meanSquare(values[0]);
        // Normal equations in units of the steps.
        std::vector<double> jtj(m * m, 0.0), jtr(m, 0.0);
        std::vector<float> column(m);
        for (size_t i = 0; i < cost.size(); ++i) {
            const float base = values[0][i];
            for (size_t a = 0; a < m; ++a)
                column[a] = values[a + 1][i] - base;
            for (size_t a = 0; a < m; ++a) {
                jtr[a] += static_cast<double>(column[a]) * base;
                for (size_t b = a; b < m; ++b)
                    jtj[a * m + b] += static_cast<double>(column[a]) * column[b];
            }
        }
        for (size_t a = 0; a < m; ++a)
            for (size_t b = 0; b < a; ++b)
                jtj[a * m + b] = jtj[b * m + a];

        bool improved = false;
        for (int attempt = 0; attempt < 5 && !improved; ++attempt) {
            std::vector<double> damped = jtj, minus(m);
            for (size_t a = 0; a < m; ++a) {
                damped[a * m + a] *= 1 + lambda;
                minus[a] = -jtr[a];
            }
            std::vector<double> delta;
            if (!solve(damped, minus, delta))
                break;
            Parameters q = p;
            double largest = 0;
            for (size_t a = 0; a < m; ++a) {
                // Never more than four steps' worth of pixels at once.
                const double d = std::clamp(delta[a], -4.0, 4.0);
                largest = std::max(largest, std::fabs(d));
                q[static_cast<size_t>(free[a])] += d * steps[static_cast<size_t>(free[a])];
            }
            std::vector<std::vector<float>> trial;
            cost.residuals({q}, trial);
            const double next = cost.meanSquare(trial[0]);
            if (next < current) {
                improved = true;
                const double gain = (current - next) / current;
                p = q;
                current = next;
                lambda = std::max(1e-6, lambda / 3);
                if (gain < 1e-4 || largest < 0.02)
                    return current;
            } else {
                lambda *= 8;
            }
        }
        if (!improved)
            break;
    }
    return current;
}

} // namespace

AlignSearchResult searchPartGeometry(const AlignSearchInput& input)
{
    const PartGeometry& start = input.start;
    const PixelBuffer& first = *input.pictures[0];
    const int n = start.n;
    StitchTable table;
    table.build(n);
    PartChain chain;
    chain.table = &table;
    chain.centre = n / 2.0 - 0.5;
    chain.pixelsPerRadian = n / M_PI;
    chain.loadScale = loadScaleFor(start.focus);
    // The frame's pixel (i, j) is the picture's column frameOffsetX + i and
    // row j - frameOffsetY, counted from 1 (a portrait picture's frame sits
    // at its top).
    const double frameBottom = first.height > n ? first.height - n : 0;
    chain.frameX = start.frameOffsetX + chain.centre;
    chain.frameY = frameBottom - start.frameOffsetY + chain.centre;
    chain.circleX = input.circleCentreX;
    chain.circleY = input.circleCentreY;
    const double usable = std::max(0.0, input.circleDiameter / 2 - 3);
    chain.usableRadius2 = usable * usable;
    chain.pictureWidth = first.width;
    chain.pictureHeight = first.height;

    // Levels: about 190 rows first, then a quarter of that factor with at most
    // about 200 000 samples.
    int coarse = 1;
    while (n / (coarse * 2) >= 160)
        coarse *= 2;
    const int fine = std::max(1, coarse / 4);
    const int fineStride = std::max(fine, static_cast<int>(std::ceil(std::sqrt(0.85 * n * n / 200000.0))));

    std::array<GreyPicture, 3> coarseGreys, fineGreys;
    parallelFor(3, 1, [&](int64_t k, int64_t) {
        coarseGreys[static_cast<size_t>(k)] = reduceToGrey(*input.pictures[static_cast<size_t>(k)], coarse);
        fineGreys[static_cast<size_t>(k)] = reduceToGrey(*input.pictures[static_cast<size_t>(k)], fine);
    });

    Parameters p{start.horizontalDistance, start.verticalDistance, start.partRotation[0], start.partRotation[1],
                 start.partRotation[2], 0.0, 0.0};
    // Steps of about a third of a reduced pixel where the seams lie (about
    // 0.4 N from a part's centre).
    auto stepsFor = [n](int factor) {
        const double pixels = 0.35 * factor;
        const double relative = pixels / (0.4 * n);
        return Parameters{relative, relative, relative * 57.29578, relative * 57.29578, relative * 57.29578, pixels, pixels};
    };
    std::array<bool, kParameters> all;
    all.fill(true);

    AlignSearchResult result;
    OverlapCost coarseCost(input, chain, coarseGreys, coarse);
    OverlapCost fineCost(input, chain, fineGreys, fineStride);
    {
        std::vector<std::vector<float>> r;
        fineCost.residuals({p}, r);
        result.startRms = std::sqrt(fineCost.meanSquare(r[0]));
    }
    refine(coarseCost, p, stepsFor(coarse), all, 12);
    refine(fineCost, p, stepsFor(fine), all, 8);

    // The parts move by whole columns: round their shifts, then settle the
    // rest with them fixed.
    p[kShift2] = std::nearbyint(p[kShift2]);
    p[kShift3] = std::nearbyint(p[kShift3]);
    std::array<bool, kParameters> angular = all;
    angular[kShift2] = angular[kShift3] = false;
    result.endRms = std::sqrt(refine(fineCost, p, stepsFor(fine), angular, 6));

    result.geometry = start;
    result.geometry.horizontalDistance = static_cast<float>(std::clamp(p[kHorizontal], 0.01, 2.0));
    result.geometry.verticalDistance = static_cast<float>(std::clamp(p[kVertical], 0.01, 2.0));
    for (int k = 0; k < 3; ++k)
        result.geometry.partRotation[static_cast<size_t>(k)] = static_cast<float>(p[kRotation1 + k]);
    result.geometry.part2X = start.part2X + static_cast<int32_t>(p[kShift2]);
    result.geometry.part3X = start.part3X + static_cast<int32_t>(p[kShift3]);
    return result;
}
