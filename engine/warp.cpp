#include "engine/warp.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/thread_pool.h"
#include "engine/cubic_stencil.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "engine/stitcher.h"


namespace {

// The lens axis lies in the horizon: the 32-bit float 1.570796, slightly below pi / 2.
constexpr double kAxisColatitude = 1.570796f;
constexpr double kRadiansPerDegree = 0.01745329f;

// Rows between two moves of the progress bar.
constexpr int32_t kRowsPerProgressStep = 64;
// Rows of mapStitchRows per piece of work.
constexpr int64_t kStitchRowsPerPiece = 16;

// Nearest integer, halves to even, under the default rounding mode. Exact for
// |value| < 2^51; anything larger is far outside every source anyway.
inline __m128d roundToEven(__m128d value)
{
    const __m128d shift = _mm_set1_pd(6755399441055744.0); // 1.5 x 2^52
    return _mm_sub_pd(_mm_add_pd(value, shift), shift);
}

// The stitch projection split into what depends on the column only, on the
// row only, and on both, so that the warp evaluates each part once.
struct StitchColumn {
    double sinLon;
    double cosLon;
};
struct StitchRow {
    double sinCol;
    double cosColSquared;
    double cosColScaled; // cos(col) x fisheyeScaleY
};

StitchColumn stitchColumn(const PanoramaProject& project, double dx)
{
    const double lon = dx * project.radiansPerPixel;
    return {std::sin(lon), std::cos(lon)};
}

StitchRow stitchRow(const PanoramaProject& project, double dy)
{
    const double col = kAxisColatitude - dy * project.radiansPerPixel;
    const double c = std::cos(col);
    return {std::sin(col), c * c, c * project.fisheyeScaleY};
}

// The axis direction has cos(col) = cos(1.570796) != 0, so r never becomes 0,
// not even at the exact centre of an odd-sized part.
inline SourceOffset stitchOffset(const StitchColumn& column, const StitchRow& row, double scaleX)
{
    const double a = column.sinLon * row.sinCol;
    const double r = std::sqrt(row.cosColSquared + a * a);
    const double theta = std::atan(r / (column.cosLon * row.sinCol));
    const double k = theta / r;
    return {a * scaleX * k, row.cosColScaled * k};
}

// Each channel of the sum rounded to the nearest integer (halves to even) and
// saturated to 0..255 by the conversion and the packs, without branches; the
// fourth byte is taken from `previous`.
inline uint32_t toPixel(__m128 sum, uint32_t previous)
{
    const __m128i rounded = _mm_cvtps_epi32(sum);
    const __m128i words = _mm_packs_epi32(rounded, rounded);
    const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    return (bytes & 0x00FFFFFFu) | (previous & 0xFF000000u);
}

// The two vector widths of the sampler. Each gives the four terms
// wy[k] x (the row of stencil row k weighted by wx) of the cubic sum, for
// k = 0 .. 3, in 128-bit lanes; both compute every lane the same way.
struct NarrowRows {
    static inline void terms(const uint32_t* stencil, ptrdiff_t stride, const CubicWeights& w, __m128 term[4])
    {
        const __m128 x0 = broadcast<0>(w.w0), x1 = broadcast<0>(w.w1);
        const __m128 x2 = broadcast<0>(w.w2), x3 = broadcast<0>(w.w3);
        const __m128 wy[4] = {broadcast<1>(w.w0), broadcast<1>(w.w1), broadcast<1>(w.w2), broadcast<1>(w.w3)};
        for (int k = 0; k < 4; ++k)
            term[k] = _mm_mul_ps(wy[k], weightedRow(stencil + k * stride, x0, x1, x2, x3));
    }
};

// 256-bit vectors hold two stencil rows side by side, one in each half.
template <char i>
__attribute__((target("avx2"))) inline __m256 pixelOfPair(__m256i bytes)
{
    // Byte k of pixel i of each half to lane k as a 32-bit integer.
    constexpr char b = 4 * i;
    const __m256i pick = _mm256_setr_epi8(b, -1, -1, -1, b + 1, -1, -1, -1, b + 2, -1, -1, -1, b + 3, -1, -1, -1, b,
                                          -1, -1, -1, b + 1, -1, -1, -1, b + 2, -1, -1, -1, b + 3, -1, -1, -1);
    return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, pick));
}

__attribute__((target("avx2"))) inline __m256 weightedRowPair(const uint32_t* lower, const uint32_t* upper,
                                                              __m256 w0, __m256 w1, __m256 w2, __m256 w3)
{
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lower))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper)), 1);
    return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w0, pixelOfPair<0>(bytes)),
                                                     _mm256_mul_ps(w1, pixelOfPair<1>(bytes))),
                                       _mm256_mul_ps(w2, pixelOfPair<2>(bytes))),
                         _mm256_mul_ps(w3, pixelOfPair<3>(bytes)));
}

struct WideRows {
    __attribute__((target("avx2"))) static inline void terms(const uint32_t* stencil, ptrdiff_t stride,
                                                             const CubicWeights& w, __m128 term[4])
    {
        const __m256 x0 = _mm256_broadcastss_ps(w.w0), x1 = _mm256_broadcastss_ps(w.w1);
        const __m256 x2 = _mm256_broadcastss_ps(w.w2), x3 = _mm256_broadcastss_ps(w.w3);
        const __m128 wy[4] = {broadcast<1>(w.w0), broadcast<1>(w.w1), broadcast<1>(w.w2), broadcast<1>(w.w3)};
        for (int k = 0; k < 4; k += 2) {
            const __m256 rows = weightedRowPair(stencil + k * stride, stencil + (k + 1) * stride, x0, x1, x2, x3);
            const __m256 pair = _mm256_mul_ps(_mm256_set_m128(wy[k + 1], wy[k]), rows);
            term[k] = _mm256_castps256_ps128(pair);
            term[k + 1] = _mm256_extractf128_ps(pair, 1);
        }
    }
};

// The interpolated pixel over the 4 x 4 stencil whose bottom-left pixel is
// `stencil`, for the fractions (fx, fy) in lanes 0 and 1 of `fraction`.
template <class Rows>
inline __m128 cubicSum(const uint32_t* stencil, ptrdiff_t stride, __m128 fraction)
{
    __m128 term[4];
    Rows::terms(stencil, stride, cubicWeights(fraction), term);
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(term[0], term[1]), term[2]), term[3]);
}

// Everything a row of the warp needs, fixed before the first row. Rows only
// read it, so they can be computed in any order.
struct WarpPlan {
    WarpMode mode = kWarpStitch;
    const PanoramaProject* project = nullptr; // the stitch's projection values
    bool wideVectors = false; // 256-bit sampling
    int32_t width = 0;
    uint32_t* destination = nullptr;
    ptrdiff_t destinationStride = 0;
    size_t destinationCapacity = 0;
    const uint32_t* source = nullptr;
    ptrdiff_t sourceStride = 0;
    double cyd = 0.0, cxs = 0.0, cys = 0.0;
    double lastColumn = 0.0, lastRow = 0.0; // largest C and R whose stencil stays inside
    // Per column: stitch sin/cos of the longitude, rotation dx cos/sin phi,
    // scales dx x scale (columnA only).
    std::vector<double> columnA, columnB;
    // Stitch: from this column on, every column lies right of the centre and
    // its offset is its mirror column's with u negated.
    int32_t mirrorStart = 0;
    double scaleX = 0.0, scaleY = 0.0;
    double cosPhi = 0.0, sinPhi = 0.0;
    const WarpPhotometry* photometry = nullptr;
    int32_t previewCentre = -1; // see WarpJob
    const uint32_t* previewSource = nullptr;
    size_t previewSourceCapacity = 0;
};

// Per-row scratch: the source offsets (u, v) of the row's pixels.
struct RowOffsets {
    std::vector<double> u, v;
    std::vector<double> radius; // stitch only
};

// The stitch offsets of a row: the operations of stitchOffset pixel by
// pixel, in passes over the computed columns so that the square roots and
// divisions run two at a time and the arctangents follow each other without
// waiting. The tables hold an even number of entries, so the pairs may run
// one column past the computed ones; that column is rewritten afterwards.
void mapStitchRow(const WarpPlan& plan, double dy, RowOffsets& offsets)
{
    const StitchRow row = stitchRow(*plan.project, dy);
    double* a = offsets.u.data();      // a, then u
    double* q = offsets.v.data();      // r / (cos(lon) s), then theta, then v
    double* r = offsets.radius.data();
    const int32_t computed = plan.mirrorStart;

    const __m128d sinCol = _mm_set1_pd(row.sinCol);
    const __m128d cosColSquared = _mm_set1_pd(row.cosColSquared);
    for (int32_t x = 0; x < computed; x += 2) {
        const __m128d ax = _mm_mul_pd(_mm_loadu_pd(&plan.columnA[x]), sinCol);
        const __m128d rx = _mm_sqrt_pd(_mm_add_pd(cosColSquared, _mm_mul_pd(ax, ax)));
        _mm_storeu_pd(a + x, ax);
        _mm_storeu_pd(r + x, rx);
        _mm_storeu_pd(q + x, _mm_div_pd(rx, _mm_mul_pd(_mm_loadu_pd(&plan.columnB[x]), sinCol)));
    }
    for (int32_t x = 0; x < computed; ++x)
        q[x] = std::atan(q[x]);
    const __m128d scaleX = _mm_set1_pd(plan.scaleX);
    const __m128d cosColScaled = _mm_set1_pd(row.cosColScaled);
    for (int32_t x = 0; x < computed; x += 2) {
        const __m128d k = _mm_div_pd(_mm_loadu_pd(q + x), _mm_loadu_pd(r + x));
        _mm_storeu_pd(a + x, _mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(a + x), scaleX), k));
        _mm_storeu_pd(q + x, _mm_mul_pd(cosColScaled, k));
    }
    for (int32_t x = computed; x < plan.width; ++x) {
        a[x] = -a[plan.width - 1 - x];
        q[x] = q[plan.width - 1 - x];
    }
}

// mapRotate: (dx cos phi - dy sin phi, dx sin phi + dy cos phi).
void mapRotateRow(const WarpPlan& plan, double dy, RowOffsets& offsets)
{
    const double dySin = dy * plan.sinPhi;
    const double dyCos = dy * plan.cosPhi;
    for (int32_t x = 0; x < plan.width; ++x) {
        offsets.u[x] = plan.columnA[x] - dySin;
        offsets.v[x] = plan.columnB[x] + dyCos;
    }
}

// mapLoadScale and mapScale: (dx x scaleX, dy x scaleY); u is the column table.
void mapScaleRow(const WarpPlan& plan, double dy, RowOffsets& offsets)
{
    std::fill(offsets.v.begin(), offsets.v.end(), dy * plan.scaleY);
}

// Columns of row y that lie inside the destination's capacity.
int32_t writableColumns(const WarpPlan& plan, int32_t y)
{
    const size_t start = static_cast<size_t>(y) * static_cast<size_t>(plan.destinationStride);
    if (start >= plan.destinationCapacity)
        return 0;
    return static_cast<int32_t>(std::min<size_t>(plan.width, plan.destinationCapacity - start));
}

// Where the pixel with source offset (u, v) samples: columns and rows are the
// two lanes of one vector for the position (px, py), its nearest integers
// (C, R), the bounds test and the fractions. False when the stencil would
// leave the source.
inline bool locate(const WarpPlan& plan, double u, double v, const uint32_t*& stencil, __m128& fraction)
{
    const __m128d position = _mm_add_pd(_mm_set_pd(plan.cys, plan.cxs), _mm_set_pd(v, u));
    const __m128d nearest = roundToEven(position);
    const __m128d inside = _mm_and_pd(_mm_cmpge_pd(nearest, _mm_set1_pd(1.0)),
                                      _mm_cmple_pd(nearest, _mm_set_pd(plan.lastRow, plan.lastColumn)));
    if (_mm_movemask_pd(inside) != 3)
        return false;
    const __m128i index = _mm_cvttpd_epi32(nearest);
    const ptrdiff_t c = _mm_cvtsi128_si32(index);
    const ptrdiff_t r = _mm_cvtsi128_si32(_mm_shuffle_epi32(index, _MM_SHUFFLE(1, 1, 1, 1)));
    stencil = plan.source + (r - 1) * plan.sourceStride + (c - 1);
    fraction = _mm_cvtpd_ps(_mm_sub_pd(position, nearest));
    return true;
}

// Channel factors of the photometric correction at the source offset (u, v).
inline __m128 correctionFactors(const WarpPlan& plan, double u, double v)
{
    const WarpPhotometry& p = *plan.photometry;
    const double ex = plan.cxs + u - p.centreX, ey = plan.cys + v - p.centreY;
    const double radius = std::min(1.0, std::sqrt(ex * ex + ey * ey) / p.radius);
    const float f = static_cast<float>(1.0 / std::max(kLeastFallOff, p.vignetting.at(radius)));
    return _mm_set_ps(1.0f, p.gain[2] * f, p.gain[1] * f, p.gain[0] * f);
}

// What stitchPreview writes at pixel (x, y) of a part of plan.width
// columns: the source pixel at the rounded stitch offset from the centre,
// clamped to 1 .. width (row width is the first spare row), with all four
// bytes. The pixel itself where that lies past the source's store.
uint32_t previewPixel(const WarpPlan& plan, int32_t x, int32_t y, uint32_t pixel)
{
    const PanoramaProject& project = *plan.project;
    const int32_t n = plan.width, centre = plan.previewCentre;
    const SourceOffset offset =
        stitchOffset(stitchColumn(project, -centre + double(x)), stitchRow(project, -centre + double(y)),
                     project.fisheyeScaleX);
    const int32_t sx = std::clamp(roundHalfEven(offset.u) + centre, 1, n);
    const int32_t sy = std::clamp(roundHalfEven(offset.v) + centre, 1, n);
    const size_t from = static_cast<size_t>(sy) * static_cast<size_t>(n) + static_cast<size_t>(sx);
    return from < plan.previewSourceCapacity ? plan.previewSource[from] : pixel;
}

template <class Rows, bool corrected>
inline void sampleRowWith(const WarpPlan& plan, int32_t y, const double* u, const double* v, int32_t columns,
                          uint32_t* row)
{
    for (int32_t x = 0; x < columns; ++x) {
        const uint32_t* stencil;
        __m128 fraction;
        if (!locate(plan, u[x], v[x], stencil, fraction)) {
            if (plan.previewCentre >= 0)
                row[x] = previewPixel(plan, x, y, row[x]);
            continue;
        }
        __m128 sum = cubicSum<Rows>(stencil, plan.sourceStride, fraction);
        if constexpr (corrected)
            sum = _mm_mul_ps(sum, correctionFactors(plan, u[x], v[x]));
        row[x] = toPixel(sum, row[x]);
    }
}

void sampleRow(const WarpPlan& plan, int32_t y, const double* u, const double* v, int32_t columns, uint32_t* row)
{
    if (plan.photometry)
        sampleRowWith<NarrowRows, true>(plan, y, u, v, columns, row);
    else
        sampleRowWith<NarrowRows, false>(plan, y, u, v, columns, row);
}

// Everything the wide form calls is compiled into it with 256-bit vectors.
__attribute__((target("avx2"), flatten)) void sampleRowWide(const WarpPlan& plan, int32_t y, const double* u,
                                                            const double* v, int32_t columns, uint32_t* row)
{
    if (plan.photometry)
        sampleRowWith<WideRows, true>(plan, y, u, v, columns, row);
    else
        sampleRowWith<WideRows, false>(plan, y, u, v, columns, row);
}

// One destination row; depends on nothing but the plan and y.
void warpRow(const WarpPlan& plan, int32_t y, RowOffsets& offsets)
{
    const int32_t columns = writableColumns(plan, y);
    if (columns == 0)
        return;
    const double dy = y - plan.cyd;
    const double* u = offsets.u.data();
    switch (plan.mode) {
    case kWarpStitch:
        mapStitchRow(plan, dy, offsets);
        break;
    case kWarpRotation:
        mapRotateRow(plan, dy, offsets);
        break;
    default:
        mapScaleRow(plan, dy, offsets);
        u = plan.columnA.data();
        break;
    }
    uint32_t* row = plan.destination + y * plan.destinationStride;
    if (plan.wideVectors)
        sampleRowWide(plan, y, u, offsets.v.data(), columns, row);
    else
        sampleRow(plan, y, u, offsets.v.data(), columns, row);
}

// Tables with an even number of entries, for the stitch passes that take
// two columns at a time.
size_t pairedLength(int32_t width)
{
    return static_cast<size_t>(width) + (width & 1);
}

void buildColumnTables(const PanoramaProject& project, WarpPlan& plan, double cxd, const WarpJob& job)
{
    plan.columnA.assign(pairedLength(plan.width), 0.0);
    plan.columnB.assign(pairedLength(plan.width), 1.0);
    switch (plan.mode) {
    case kWarpStitch: {
        plan.scaleX = project.fisheyeScaleX;
        for (int32_t x = 0; x < plan.width; ++x) {
            const StitchColumn column = stitchColumn(project, x - cxd);
            plan.columnA[x] = column.sinLon;
            plan.columnB[x] = column.cosLon;
        }
        // dx of column x and of its mirror are exact opposites; where the sine
        // and cosine tables agree with that, the offsets do too.
        auto mirrorsExactly = [&](int32_t x) {
            const int32_t mirror = plan.width - 1 - x;
            return plan.columnA[x] == -plan.columnA[mirror] && plan.columnB[x] == plan.columnB[mirror];
        };
        plan.mirrorStart = plan.width;
        while (2 * (plan.mirrorStart - 1) > plan.width - 1 && mirrorsExactly(plan.mirrorStart - 1))
            --plan.mirrorStart;
        break;
    }
    case kWarpRotation: {
        const double phi = job.rotationDegrees * kRadiansPerDegree;
        plan.cosPhi = std::cos(phi);
        plan.sinPhi = std::sin(phi);
        for (int32_t x = 0; x < plan.width; ++x) {
            plan.columnA[x] = (x - cxd) * plan.cosPhi;
            plan.columnB[x] = (x - cxd) * plan.sinPhi;
        }
        break;
    }
    default:
        plan.scaleX = job.scaleX;
        plan.scaleY = job.scaleY;
        for (int32_t x = 0; x < plan.width; ++x)
            plan.columnA[x] = (x - cxd) * plan.scaleX;
        break;
    }
}

void advanceProgress(PanoramaProject& project, const UiHooks& uiHooks, int32_t y, int32_t height)
{
    if (++project.warpProgressRows < kRowsPerProgressStep)
        return;
    project.warpProgressRows = 0;
    // Row y of a warp of height rows is y of height - 1 done; a one-row warp
    // has nothing to divide by: its only row is the last.
    if (height > 1)
        callHook(uiHooks.progressChanged, int64_t{y}, int64_t{height} - 1);
    else
        callHook(uiHooks.progressChanged, int64_t{1}, int64_t{1});
    callHook(uiHooks.processPendingMessages);
}

bool knownMode(WarpMode mode)
{
    return mode == kWarpStitch || mode == kWarpRotation || mode == kWarpLoadScale ||
           mode == kWarpUniformScale;
}

} // namespace

SourceOffset mapStitch(Stitcher& stitcher, double dx, double dy)
{
    PanoramaProject& project = stitcher.project;
    return stitchOffset(stitchColumn(project, dx), stitchRow(project, dy), project.fisheyeScaleX);
}

void mapStitchRows(Stitcher& stitcher, double firstDx, int32_t columns, double firstDy, int32_t rows,
                   const std::function<void(int32_t y, const double* u, const double* v)>& useRow)
{
    PanoramaProject& project = stitcher.project;
    std::vector<StitchColumn> columnTable(static_cast<size_t>(columns));
    for (int32_t x = 0; x < columns; ++x)
        columnTable[static_cast<size_t>(x)] = stitchColumn(project, firstDx + x);
    parallelFor(rows, kStitchRowsPerPiece, [&](int64_t begin, int64_t end) {
        std::vector<double> u(static_cast<size_t>(columns)), v(static_cast<size_t>(columns));
        for (int64_t y = begin; y < end; ++y) {
            const StitchRow row = stitchRow(project, firstDy + static_cast<double>(y));
            for (int32_t x = 0; x < columns; ++x) {
                const SourceOffset offset =
                    stitchOffset(columnTable[static_cast<size_t>(x)], row, project.fisheyeScaleX);
                u[static_cast<size_t>(x)] = offset.u;
                v[static_cast<size_t>(x)] = offset.v;
            }
            useRow(static_cast<int32_t>(y), u.data(), v.data());
        }
    });
}

WarpJob wholeBufferJob(PixelBuffer& destination, const PixelBuffer& source)
{
    WarpJob job;
    job.destinationWidth = destination.width;
    job.destinationHeight = destination.height;
    job.destinationRowBytes = static_cast<int32_t>(destination.rowBytes());
    job.destinationPixels = destination.data();
    job.destinationCapacity = destination.pixels.size();
    job.sourceWidth = source.width;
    job.sourceHeight = source.height;
    job.sourceRowBytes = static_cast<int32_t>(source.rowBytes());
    job.sourcePixels = source.data();
    job.sourceCapacity = source.pixels.size();
    return job;
}

void warpImage(Stitcher& stitcher, WarpJob& job)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    const int32_t width = job.destinationWidth;
    const int32_t height = job.destinationHeight;
    job.destinationWidth = width - 1;
    job.destinationHeight = height - 1;

    WarpPlan plan;
    plan.mode = job.mode;
    plan.project = &stitcher.project;
    plan.wideVectors = stitcher.warpWideVectors && __builtin_cpu_supports("avx2");
    plan.width = std::max(width, 0);
    plan.destination = job.destinationPixels;
    plan.destinationStride = job.destinationRowBytes / 4;
    plan.destinationCapacity = job.destinationPixels ? job.destinationCapacity : 0;
    plan.sourceStride = job.sourceRowBytes / 4;
    plan.cyd = height / 2.0 - 0.5;
    plan.cxs = job.sourceWidth / 2.0 - 0.5;
    plan.cys = job.sourceHeight / 2.0 - 0.5;
    plan.lastColumn = job.sourceWidth - 3.0;
    plan.lastRow = job.sourceHeight - 3.0;
    plan.photometry = job.photometry;
    const bool squarePart = job.sourceWidth == width && job.sourceHeight == height && width == height &&
                            plan.sourceStride == width && plan.destinationStride == width;
    if (job.mode == kWarpStitch && job.previewCentre >= 0 && squarePart) {
        plan.previewCentre = job.previewCentre;
        plan.previewSource = job.sourcePixels;
        plan.previewSourceCapacity = job.sourcePixels ? job.sourceCapacity : 0;
    }

    // A source under 4 x 4 pixels has no stencil inside it.
    const bool active = knownMode(plan.mode) && plan.width > 0 && job.sourceWidth >= 4 && job.sourceHeight >= 4 &&
                        plan.destinationStride >= 0 && plan.sourceStride >= 0;

    // Stencils reach from pixel (1, 1) to the last pixel of row Hs inside Ws
    // columns; a source that ends before that is read through a zero-padded copy.
    std::vector<uint32_t> paddedSource;
    plan.source = job.sourcePixels;
    if (active) {
        const size_t reach =
            static_cast<size_t>(job.sourceHeight - 1) * static_cast<size_t>(plan.sourceStride) + job.sourceWidth;
        const size_t available = job.sourcePixels ? job.sourceCapacity : 0;
        if (reach > available) {
            paddedSource.assign(reach, 0u);
            std::copy(job.sourcePixels, job.sourcePixels + available, paddedSource.begin());
            plan.source = paddedSource.data();
        }
        buildColumnTables(stitcher.project, plan, width / 2.0 - 0.5, job);
    }

    // The rows are computed on the workers, a band at a time; after each band
    // the calling thread moves the progress bar for its rows and lets pending
    // messages run. A band is one progress step for every eight threads; with
    // no progress to show, all rows are one band, so that no worker waits for
    // a band's last row.
    // Rows longer than the destination's row length run into the next row,
    // and a source in the destination's store changes as rows are written:
    // then the rows go one after the other, in order.
    const bool showsProgress = uiHooks.progressChanged || uiHooks.processPendingMessages;
    const int32_t band =
        showsProgress ? kRowsPerProgressStep * ((workerThreadCount() + 7) / 8) : std::max(height, 1);
    const size_t tableLength = pairedLength(plan.width);
    const uint32_t* destinationEnd = plan.destination + plan.destinationCapacity;
    const uint32_t* sourceEnd = plan.source + (job.sourcePixels ? job.sourceCapacity : 0);
    const bool separateRows = plan.width <= plan.destinationStride &&
                              (sourceEnd <= plan.destination || destinationEnd <= plan.source);
    const int64_t rowsPerPiece = separateRows ? 1 : band;
    for (int32_t first = 0; first < height; first += band) {
        const int32_t end = std::min(height, first + band);
        if (active)
            parallelFor(end - first, rowsPerPiece, [&](int64_t begin, int64_t stop) {
                thread_local RowOffsets offsets;
                offsets.u.resize(tableLength);
                offsets.v.resize(tableLength);
                offsets.radius.resize(plan.mode == kWarpStitch ? tableLength : 0);
                for (int64_t y = first + begin; y < first + stop; ++y)
                    warpRow(plan, static_cast<int32_t>(y), offsets);
            });
        for (int32_t y = first; y < end; ++y)
            advanceProgress(stitcher.project, stitcher.uiHooks, y, height);
    }
    callHook(uiHooks.progressChanged, int64_t{0}, int64_t{1});
}
