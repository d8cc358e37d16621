#include "views/viewer_render.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>

#include "common/rounding.h"

ViewerTables viewerTables;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Fixed-point scale of the rotation: ray components stay below 2^20, so that
// a component shifted left by 12 bits still fits in 32 unsigned bits.
constexpr double kRayScale = 131072;
constexpr double kNarrowestScaledFov = 0.3;

// The magnitude of the angle of (|a|, |b|) from the table; a zero vector
// reads the last entry, a quarter turn.
inline int32_t tableAngle(const ViewerTables& tables, uint32_t ua, uint32_t ub)
{
    const uint32_t sum = ua + ub;
    const uint32_t empty = sum == 0;
    return tables.atanTable[((ub << 12) | (empty << 12)) / (sum | empty)];
}

inline int32_t signedAngle(const ViewerTables& tables, int32_t a, int32_t b)
{
    const uint32_t ua = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
    const uint32_t ub = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
    const int32_t angle = tableAngle(tables, ua, ub);
    const bool ahead = a >= 0;
    const int32_t base = ahead ? angle : angle - tables.halfTurn;
    const bool flip = ahead ? b <= 0 : b >= 0;
    return flip ? -base : base;
}

// Blue, green and red spread into 21-bit lanes of one 64-bit word, so that
// one multiply weighs all three channels and no lane carries into the next.
constexpr uint64_t kLaneMask12 = 0xFFFull | 0xFFFull << 21 | 0xFFFull << 42;
inline uint64_t spread(uint32_t p)
{
    return (p & 0xFFull) | (static_cast<uint64_t>(p & 0xFF00u) << 13) | (static_cast<uint64_t>(p & 0xFF0000u) << 26);
}

// The bilinear blend: weights fx and 255 - fx along the row (a sum shifted
// right by 4), then fy and 255 - fy across the rows (times 16, shifted right
// by 16, that is shifted right by 12).
inline uint32_t blend(uint32_t l, uint32_t r, uint32_t l2, uint32_t r2, uint32_t fx, uint32_t fy)
{
    const uint64_t top = ((fx * spread(r) + (255 - fx) * spread(l)) >> 4) & kLaneMask12;
    const uint64_t upper = ((fx * spread(r2) + (255 - fx) * spread(l2)) >> 4) & kLaneMask12;
    const uint64_t value = (fy * upper + (255 - fy) * top) >> 12;
    return static_cast<uint32_t>((value & 0xFF) | ((value >> 13) & 0xFF00) | ((value >> 26) & 0xFF0000));
}

} // namespace

void buildViewerTables(ViewerTables& tables, int32_t panoramaWidth)
{
    const double k = panoramaWidth / (2 * kPi);
    for (int i = 0; i <= kViewerTableSteps; ++i) {
        const double t = static_cast<double>(i) / kViewerTableSteps;
        tables.radiusTable[i] = roundHalfEven(kViewerTableSteps * std::sqrt(1 + t * t));
    }
    for (int i = 0; i < kViewerTableSteps; ++i) {
        const double t = static_cast<double>(i) / kViewerTableSteps;
        tables.atanTable[i] = roundHalfEven(256 * k * std::atan(t / (1 - t)) + 0.5);
    }
    tables.atanTable[kViewerTableSteps] = roundHalfEven(256 * k * kPi / 2 + 0.5);
    tables.quarterTurn = 64 * panoramaWidth;
    tables.halfTurn = 128 * panoramaWidth;
    tables.panoramaWidth = panoramaWidth;
}

int32_t fixedAtan2(const ViewerTables& tables, int32_t a, int32_t b)
{
    return signedAngle(tables, a, b);
}

ViewerRotation buildViewerRotation(float yawDegrees, float pitchDegrees, float fovDegrees, int32_t imageWidth)
{
    const double fov = fovDegrees * 2 * kPi / 360;
    const double f = imageWidth / (2 * std::tan(fov / 2));
    const double p = pitchDegrees * kPi / 180, y = yawDegrees * kPi / 180;
    const double cy = std::cos(y), sy = std::sin(y), cp = std::cos(p), sp = std::sin(p);
    const double r[9] = {
        cy / f,  sy * sp / f, sy * cp,
        0,       cp / f,      -sp,
        -sy / f, cy * sp / f, cy * cp,
    };
    const double s = kRayScale / (fov > kNarrowestScaledFov ? fov : kNarrowestScaledFov);
    ViewerRotation rotation;
    for (int i = 0; i < 9; ++i)
        rotation.m[i] = roundHalfEven(r[i] * s + 0.5);
    return rotation;
}

bool viewerRaysFit(float fovDegrees, int32_t imageWidth, int32_t imageHeight)
{
    // The radius product (at most 5793 x the largest component) must fit in 32 unsigned bits.
    constexpr double kLargestComponent = 700000;
    const double fov = fovDegrees * 2 * kPi / 360;
    if (imageWidth <= 0 || imageHeight <= 0 || !(fov > 0) || !(fov < kPi))
        return false;
    const double halfX = std::tan(fov / 2);
    const double halfY = halfX * imageHeight / imageWidth;
    const double s = kRayScale / (fov > kNarrowestScaledFov ? fov : kNarrowestScaledFov);
    return s * std::sqrt(1 + halfX * halfX + halfY * halfY) + 16 < kLargestComponent;
}

namespace {

// What every pixel of a frame reads.
struct FrameContext {
    const ViewerTables* tables;
    const uint32_t* source;
    int32_t width;        // panorama width, the row stride
    uint32_t lastColumn;
    uint32_t lastRow;
    int32_t halfWidth, halfHeight;
};

// Pixels x0 .. x1 - 1 of one image row whose first ray is (rayX, rayY, rayZ).
void drawRowPlain(const FrameContext& frame, const ViewerRotation& rotation, uint32_t* line, int32_t x0, int32_t x1,
                  int32_t rayX, int32_t rayY, int32_t rayZ)
{
    const ViewerTables& tables = *frame.tables;
    const int32_t stepX = rotation.m[0], stepZ = rotation.m[6];
    const uint32_t absY = rayY < 0 ? 0u - static_cast<uint32_t>(rayY) : static_cast<uint32_t>(rayY);
    for (int32_t x = x0; x < x1; ++x, rayX += stepX, rayZ += stepZ) {
        const int32_t lon = signedAngle(tables, rayZ, rayX);

        const uint32_t a = rayZ < 0 ? 0u - static_cast<uint32_t>(rayZ) : static_cast<uint32_t>(rayZ);
        const uint32_t b = rayX < 0 ? 0u - static_cast<uint32_t>(rayX) : static_cast<uint32_t>(rayX);
        const uint32_t high = a > b ? a : b, low = a > b ? b : a;
        const uint32_t radius =
            (static_cast<uint32_t>(tables.radiusTable[(low << 12) / (high | (high == 0))]) * high) >> 12;

        const int32_t angle = tableAngle(tables, radius, absY);
        const int32_t lat = rayY > 0 ? angle : -angle;

        const uint32_t col = static_cast<uint32_t>((lon >> 8) + frame.halfWidth);
        const uint32_t row = static_cast<uint32_t>((lat >> 8) + frame.halfHeight);
        if (col > frame.lastColumn || row > frame.lastRow)
            continue;
        const uint32_t* below = frame.source + static_cast<size_t>(row) * frame.width + col;
        const uint32_t* above = below + frame.width;
        line[x] = blend(below[0], below[1], above[0], above[1], static_cast<uint32_t>(lon & 255),
                        static_cast<uint32_t>(lat & 255));
    }
}

// Eight table entries by scalar loads, which beat the gather instruction on
// the processors measured.
__attribute__((target("avx2"))) inline __m256i lookUp(const int32_t* table, __m256i index)
{
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    return _mm256_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]], table[at[4]], table[at[5]],
                             table[at[6]], table[at[7]]);
}

// Pixel at and the next one in memory, for eight pixels: the even lanes of
// the result pair (first, second) hold pixels 0-3 and 4-7 with their right
// neighbours in the odd lanes.
__attribute__((target("avx2"))) inline void loadPairs(const uint32_t* source, __m256i index, __m256i& first,
                                                      __m256i& second)
{
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    uint64_t pair[8];
    for (int i = 0; i < 8; ++i)
        std::memcpy(&pair[i], source + at[i], sizeof pair[i]);
    first = _mm256_setr_epi64x(static_cast<long long>(pair[0]), static_cast<long long>(pair[1]),
                               static_cast<long long>(pair[2]), static_cast<long long>(pair[3]));
    second = _mm256_setr_epi64x(static_cast<long long>(pair[4]), static_cast<long long>(pair[5]),
                                static_cast<long long>(pair[6]), static_cast<long long>(pair[7]));
}

// Splits pairs into the left pixels and the right pixels, in pixel order.
__attribute__((target("avx2"))) inline void splitPairs(__m256i first, __m256i second, __m256i& left, __m256i& right)
{
    const __m256 a = _mm256_castsi256_ps(first), b = _mm256_castsi256_ps(second);
    // Within each 128-bit half: a0 a2 b0 b2 and a1 a3 b1 b3; then restore the order of the halves.
    const __m256i evens = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
    const __m256i odds = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xDD));
    left = _mm256_permute4x64_epi64(evens, 0xD8);
    right = _mm256_permute4x64_epi64(odds, 0xD8);
}

// The exact quotient floor(n / d) of unsigned n below 2^32 and d from 1 to
// 2^24, for quotients up to 4096: a single-precision estimate, off by at most
// one, corrected with integer arithmetic.
__attribute__((target("avx2"))) inline __m256i exactQuotient(__m256i n, __m256i d)
{
    const __m256 estimate = _mm256_div_ps(
        _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(n, 1)), _mm256_set1_ps(2.0f)), _mm256_cvtepi32_ps(d));
    __m256i q = _mm256_cvttps_epi32(estimate);
    __m256i rest = _mm256_sub_epi32(n, _mm256_mullo_epi32(q, d));
    const __m256i under = _mm256_srai_epi32(rest, 31);
    q = _mm256_add_epi32(q, under);
    rest = _mm256_add_epi32(rest, _mm256_and_si256(under, d));
    const __m256i over = _mm256_cmpgt_epi32(rest, _mm256_sub_epi32(d, _mm256_set1_epi32(1)));
    return _mm256_sub_epi32(q, over);
}

// The table angle of (|a|, |b|): a zero vector reads the quarter turn.
__attribute__((target("avx2"))) inline __m256i tableAngleWide(const int32_t* atan, __m256i ua, __m256i ub)
{
    const __m256i sum = _mm256_add_epi32(ua, ub);
    const __m256i empty = _mm256_and_si256(_mm256_cmpeq_epi32(sum, _mm256_setzero_si256()), _mm256_set1_epi32(1));
    const __m256i n = _mm256_or_si256(_mm256_slli_epi32(ub, 12), _mm256_slli_epi32(empty, 12));
    return lookUp(atan, exactQuotient(n, _mm256_or_si256(sum, empty)));
}

__attribute__((target("avx2"))) inline __m256i channel(__m256i p, int shift)
{
    return _mm256_and_si256(_mm256_srli_epi32(p, shift), _mm256_set1_epi32(0xFF));
}

// One channel of the bilinear blend, as in blend().
__attribute__((target("avx2"))) inline __m256i blendChannel(__m256i l, __m256i r, __m256i l2, __m256i r2,
                                                            __m256i fx, __m256i gx, __m256i fy, __m256i gy)
{
    const __m256i top = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fx, r), _mm256_mullo_epi32(gx, l)), 4);
    const __m256i upper =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fx, r2), _mm256_mullo_epi32(gx, l2)), 4);
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fy, upper), _mm256_mullo_epi32(gy, top)), 12);
}

// Eight pixels at a time, with the same integer results as drawRowPlain.
// Returns the first pixel it left to the plain loop.
__attribute__((target("avx2"))) int32_t drawRowWide(const FrameContext& frame, const ViewerRotation& rotation,
                                                    uint32_t* line, int32_t count, int32_t& rayX, int32_t rayY,
                                                    int32_t& rayZ)
{
    const ViewerTables& tables = *frame.tables;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(rayX), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(rotation.m[0])));
    __m256i vz = _mm256_add_epi32(_mm256_set1_epi32(rayZ), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(rotation.m[6])));
    const __m256i stepX = _mm256_set1_epi32(8 * rotation.m[0]);
    const __m256i stepZ = _mm256_set1_epi32(8 * rotation.m[6]);
    const __m256i absY = _mm256_set1_epi32(rayY < 0 ? -rayY : rayY);
    const bool upward = rayY > 0;
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1), full = _mm256_set1_epi32(255);
    const __m256i halfTurn = _mm256_set1_epi32(tables.halfTurn);
    const __m256i halfWidth = _mm256_set1_epi32(frame.halfWidth), halfHeight = _mm256_set1_epi32(frame.halfHeight);
    const __m256i lastColumn = _mm256_set1_epi32(static_cast<int32_t>(frame.lastColumn));
    const __m256i lastRow = _mm256_set1_epi32(static_cast<int32_t>(frame.lastRow));
    const __m256i stride = _mm256_set1_epi32(frame.width);

    int32_t x = 0;
    for (; x + 8 <= count; x += 8, vx = _mm256_add_epi32(vx, stepX), vz = _mm256_add_epi32(vz, stepZ)) {
        const __m256i ua = _mm256_abs_epi32(vz), ub = _mm256_abs_epi32(vx);

        // Longitude: fixedAtan2(Z, X).
        const __m256i angle = tableAngleWide(tables.atanTable.data(), ua, ub);
        const __m256i ahead = _mm256_cmpgt_epi32(vz, _mm256_set1_epi32(-1)); // Z >= 0
        const __m256i base = _mm256_sub_epi32(angle, _mm256_andnot_si256(ahead, halfTurn));
        const __m256i xPositive = _mm256_cmpgt_epi32(vx, zero), xNegative = _mm256_cmpgt_epi32(zero, vx);
        const __m256i flip = _mm256_blendv_epi8(_mm256_xor_si256(xNegative, _mm256_set1_epi32(-1)),
                                                _mm256_xor_si256(xPositive, _mm256_set1_epi32(-1)), ahead);
        const __m256i lon = _mm256_sub_epi32(_mm256_xor_si256(base, flip), flip);

        // Horizontal radius.
        const __m256i high = _mm256_max_epu32(ua, ub), low = _mm256_min_epu32(ua, ub);
        const __m256i highOrOne = _mm256_or_si256(high, _mm256_and_si256(_mm256_cmpeq_epi32(high, zero), one));
        const __m256i scale =
            lookUp(tables.radiusTable.data(), exactQuotient(_mm256_slli_epi32(low, 12), highOrOne));
        const __m256i radius = _mm256_srli_epi32(_mm256_mullo_epi32(scale, high), 12);

        // Latitude: fixedAtan2(r, Y), r never negative.
        const __m256i latAngle = tableAngleWide(tables.atanTable.data(), radius, absY);
        const __m256i lat = upward ? latAngle : _mm256_sub_epi32(zero, latAngle);

        const __m256i col = _mm256_add_epi32(_mm256_srai_epi32(lon, 8), halfWidth);
        const __m256i row = _mm256_add_epi32(_mm256_srai_epi32(lat, 8), halfHeight);
        const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(col, lastColumn), col),
                                                _mm256_cmpeq_epi32(_mm256_min_epu32(row, lastRow), row));
        const int insideMask = _mm256_movemask_ps(_mm256_castsi256_ps(inside));
        if (insideMask == 0)
            continue;
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(row, inside), stride),
                                            _mm256_and_si256(col, inside));
        __m256i first, second, l, r, l2, r2;
        loadPairs(frame.source, at, first, second);
        splitPairs(first, second, l, r);
        loadPairs(frame.source, _mm256_add_epi32(at, stride), first, second);
        splitPairs(first, second, l2, r2);

        const __m256i fx = _mm256_and_si256(lon, full), gx = _mm256_sub_epi32(full, fx);
        const __m256i fy = _mm256_and_si256(lat, full), gy = _mm256_sub_epi32(full, fy);
        __m256i pixel = blendChannel(channel(l, 0), channel(r, 0), channel(l2, 0), channel(r2, 0), fx, gx, fy, gy);
        pixel = _mm256_or_si256(pixel, _mm256_slli_epi32(blendChannel(channel(l, 8), channel(r, 8), channel(l2, 8),
                                                                      channel(r2, 8), fx, gx, fy, gy), 8));
        pixel = _mm256_or_si256(pixel, _mm256_slli_epi32(blendChannel(channel(l, 16), channel(r, 16), channel(l2, 16),
                                                                      channel(r2, 16), fx, gx, fy, gy), 16));
        auto* target = reinterpret_cast<__m256i*>(line + x);
        _mm256_storeu_si256(target, _mm256_blendv_epi8(_mm256_loadu_si256(target), pixel, inside));
    }
    rayX += x * rotation.m[0];
    rayZ += x * rotation.m[6];
    return x;
}

} // namespace

bool viewerWideVectors = true;

void drawViewerPixels(const ViewerRotation& rotation, ViewerImage& image, const ViewerTables& tables,
                      const PixelBuffer& panorama)
{
    const int32_t pw = panorama.width, ph = panorama.height;
    if (pw <= 0 || ph <= 0 || tables.panoramaWidth != pw)
        return;
    if (image.pixels.size() < static_cast<size_t>(image.pixelCount) || panorama.spareRows < kViewerSpareRows)
        return;
    FrameContext frame;
    frame.tables = &tables;
    frame.source = panorama.data();
    frame.width = pw;
    frame.lastColumn = static_cast<uint32_t>(pw - 1);
    frame.lastRow = static_cast<uint32_t>(ph - 1);
    frame.halfWidth = pw / 2;
    frame.halfHeight = ph / 2;
    // The vector loop addresses pixels with 32-bit signed indexes.
    const bool wide = viewerWideVectors && __builtin_cpu_supports("avx2") &&
                      static_cast<uint64_t>(pw) * (static_cast<uint64_t>(ph) + 1) < (uint64_t(1) << 31);
    const auto& m = rotation.m;

    for (int32_t y = image.ymin; y <= image.ymax; ++y) {
        int32_t rayX = m[0] * image.xmin + m[1] * y + m[2];
        int32_t rayZ = m[6] * image.xmin + m[7] * y + m[8];
        const int32_t rayY = m[4] * y + m[5];
        uint32_t* line = image.pixels.data() + static_cast<size_t>(y - image.ymin) * image.width;
        const int32_t done = wide ? drawRowWide(frame, rotation, line, image.width, rayX, rayY, rayZ) : 0;
        drawRowPlain(frame, rotation, line, done, image.width, rayX, rayY, rayZ);
    }
}

bool renderViewer(ViewerState& state, ViewerImage& image, const ViewerTables& tables, const PixelBuffer& panorama)
{
    const bool zoomChanged = advanceViewerMotion(state);
    drawViewerPixels(buildViewerRotation(state.yawDegrees, state.pitchDegrees, state.fovDegrees, image.width),
                     image, tables, panorama);
    return zoomChanged;
}
