// The viewer's pixel loop with 256-bit vectors, eight pixels at a time, with
// the same integers as the plain loop. The image is drawn in small tiles so
// that the panorama lines a tile reads stay in the cache, and the samples of
// the next tile are located (and their lines fetched) while the current one
// is blended. Each tile is located in three passes, one per table read, so
// that the long chain of a pixel (quotient, table, quotient, table) overlaps
// with the other pixels of the tile instead of stalling on itself.

#include <algorithm>
#include <cstring>
#include <immintrin.h>

#include "views/viewer_pixels.h"

#define VIEWER_WIDE __attribute__((target("avx2")))

namespace {

constexpr int32_t kTileWidth = 64; // a multiple of 8
constexpr int32_t kTileHeight = 8;
constexpr int32_t kTileGroups = kTileWidth / 8 * kTileHeight;
constexpr int kAllInside = 0xFF;
// Pixels in a cache line.
constexpr int32_t kLinePixels = 64 / sizeof(uint32_t);

// Columns x0 .. x0 + width - 1 counted from the left, rows row0 .. row0 +
// height - 1 counted from the bottom; width is a multiple of 8.
struct Tile {
    int32_t x0, width, row0, height;
    int32_t groups() const { return width / 8 * height; }
};

// Where each pixel of a tile samples the panorama.
struct TileSamples {
    // Index of the lower left pixel, 0 when outside; unsigned, so that it
    // addresses memory without a sign extension.
    alignas(32) uint32_t at[kTileGroups * 8];
    alignas(32) int32_t fractions[kTileGroups * 8]; // fx | fy << 16
    int32_t inside[kTileGroups];                    // a bit per pixel of a group: the ray hits the panorama
};

// What one pass of locating hands to the next.
struct TileScratch {
    __m256i longitude[kTileGroups]; // first the quotient, then the angle
    __m256i radius[kTileGroups];    // first the quotient, then the latitude quotient
    __m256i high[kTileGroups];      // the larger of |X| and |Z|
    int32_t rayY[kTileHeight];
};

// Eight table entries by scalar loads, which beat the gather instruction on
// the processors measured.
VIEWER_WIDE inline __m256i lookUp(const int32_t* table, __m256i index)
{
    alignas(32) uint32_t at[8]; // indexes are never negative: no sign extension
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    return _mm256_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]], table[at[4]], table[at[5]],
                             table[at[6]], table[at[7]]);
}

// floor(4096 u / d) for 0 <= u <= d < 2^24. u and d convert to floats
// exactly, so the quotient rounded to nearest and scaled by 4096 lies within
// 2^-12 of the exact one and never below it (rounding keeps the order with
// the integer beneath): truncated, it is the exact quotient or one more,
// which the remainder's sign tells. The remainder is small, so its 32-bit
// wrap-around stays exact.
VIEWER_WIDE inline __m256i scaledQuotient(__m256i u, __m256i d)
{
    const __m256 estimate =
        _mm256_mul_ps(_mm256_div_ps(_mm256_cvtepi32_ps(u), _mm256_cvtepi32_ps(d)), _mm256_set1_ps(4096.0f));
    const __m256i q = _mm256_cvttps_epi32(estimate);
    const __m256i rest = _mm256_sub_epi32(_mm256_slli_epi32(u, 12), _mm256_mullo_epi32(q, d));
    return _mm256_add_epi32(q, _mm256_srai_epi32(rest, 31));
}

// The table index of the angle of (|a|, |b|) with b = u and a + b = sum: a
// zero vector reads the last entry.
VIEWER_WIDE inline __m256i angleQuotient(__m256i u, __m256i sum)
{
    const __m256i empty = _mm256_and_si256(_mm256_cmpeq_epi32(sum, _mm256_setzero_si256()), _mm256_set1_epi32(1));
    return scaledQuotient(_mm256_or_si256(u, empty), _mm256_or_si256(sum, empty));
}

// The angle at the table indexes: the last index, which only a = 0 reaches,
// is exactly a quarter turn, as in tableAngle.
VIEWER_WIDE inline __m256i angleAt(const ViewerTables& tables, __m256i index)
{
    const __m256i last = _mm256_cmpeq_epi32(index, _mm256_set1_epi32(kViewerTableSteps));
    return _mm256_blendv_epi8(lookUp(tables.atanTable.data(), index), _mm256_set1_epi32(tables.quarterTurn), last);
}

// The rays of the first eight pixels of a tile row.
struct RowRays {
    __m256i x, z;
    int32_t y;
};

VIEWER_WIDE inline RowRays firstRays(const ViewerRotation& rotation, const ViewerImage& image, const Tile& tile,
                                     int32_t r)
{
    const auto& m = rotation.m;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const int32_t y = image.ymin + tile.row0 + r, x = image.xmin + tile.x0;
    RowRays rays;
    rays.x = _mm256_add_epi32(_mm256_set1_epi32(m[0] * x + m[1] * y + m[2]),
                              _mm256_mullo_epi32(lanes, _mm256_set1_epi32(m[0])));
    rays.z = _mm256_add_epi32(_mm256_set1_epi32(m[6] * x + m[7] * y + m[8]),
                              _mm256_mullo_epi32(lanes, _mm256_set1_epi32(m[6])));
    rays.y = m[4] * y + m[5];
    return rays;
}

// Pass 1: the quotients of the longitude and of the horizontal radius.
VIEWER_WIDE void locateQuotients(const ViewerRotation& rotation, const ViewerImage& image, const Tile& tile,
                                 TileScratch& scratch)
{
    const __m256i stepX = _mm256_set1_epi32(8 * rotation.m[0]), stepZ = _mm256_set1_epi32(8 * rotation.m[6]);
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    int32_t group = 0;
    for (int32_t r = 0; r < tile.height; ++r) {
        RowRays rays = firstRays(rotation, image, tile, r);
        scratch.rayY[r] = rays.y;
        for (int32_t c = 0; c < tile.width; c += 8, ++group) {
            const __m256i ua = _mm256_abs_epi32(rays.z), ub = _mm256_abs_epi32(rays.x);
            scratch.longitude[group] = angleQuotient(ub, _mm256_add_epi32(ua, ub));
            const __m256i high = _mm256_max_epu32(ua, ub), low = _mm256_min_epu32(ua, ub);
            const __m256i highOrOne = _mm256_or_si256(high, _mm256_and_si256(_mm256_cmpeq_epi32(high, zero), one));
            scratch.radius[group] = scaledQuotient(low, highOrOne);
            scratch.high[group] = high;
            rays.x = _mm256_add_epi32(rays.x, stepX);
            rays.z = _mm256_add_epi32(rays.z, stepZ);
        }
    }
}

// Pass 2: the longitude with its quadrant, the radius and the quotient of
// the latitude.
VIEWER_WIDE void locateLongitudes(const ViewerTables& tables, const ViewerRotation& rotation,
                                  const ViewerImage& image, const Tile& tile, TileScratch& scratch)
{
    const __m256i stepX = _mm256_set1_epi32(8 * rotation.m[0]), stepZ = _mm256_set1_epi32(8 * rotation.m[6]);
    const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi32(-1);
    const __m256i halfTurn = _mm256_set1_epi32(tables.halfTurn);
    int32_t group = 0;
    for (int32_t r = 0; r < tile.height; ++r) {
        RowRays rays = firstRays(rotation, image, tile, r);
        const __m256i absY = _mm256_set1_epi32(rays.y < 0 ? -rays.y : rays.y);
        for (int32_t c = 0; c < tile.width; c += 8, ++group) {
            // fixedAtan2(Z, X): behind the viewer the angle counts from the half turn.
            const __m256i angle = angleAt(tables, scratch.longitude[group]);
            const __m256i ahead = _mm256_cmpgt_epi32(rays.z, ones); // Z >= 0
            const __m256i base = _mm256_sub_epi32(angle, _mm256_andnot_si256(ahead, halfTurn));
            const __m256i xPositive = _mm256_cmpgt_epi32(rays.x, zero), xNegative = _mm256_cmpgt_epi32(zero, rays.x);
            const __m256i flip =
                _mm256_blendv_epi8(_mm256_xor_si256(xNegative, ones), _mm256_xor_si256(xPositive, ones), ahead);
            scratch.longitude[group] = _mm256_sub_epi32(_mm256_xor_si256(base, flip), flip);

            const __m256i scale = lookUp(tables.radiusTable.data(), scratch.radius[group]);
            const __m256i radius = _mm256_srli_epi32(_mm256_mullo_epi32(scale, scratch.high[group]), 12);
            scratch.radius[group] = angleQuotient(absY, _mm256_add_epi32(radius, absY));
            rays.x = _mm256_add_epi32(rays.x, stepX);
            rays.z = _mm256_add_epi32(rays.z, stepZ);
        }
    }
}

// Pass 3: the latitude, and from both angles the sample.
VIEWER_WIDE void locateSamples(const ViewerFrame& frame, const Tile& tile, const TileScratch& scratch,
                               TileSamples& samples)
{
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi32(255);
    const __m256i halfWidth = _mm256_set1_epi32(frame.halfWidth), halfHeight = _mm256_set1_epi32(frame.halfHeight);
    const __m256i lastColumn = _mm256_set1_epi32(static_cast<int32_t>(frame.lastColumn));
    const __m256i lastRow = _mm256_set1_epi32(static_cast<int32_t>(frame.lastRow));
    const __m256i stride = _mm256_set1_epi32(frame.width);
    int32_t group = 0;
    for (int32_t r = 0; r < tile.height; ++r) {
        const bool upward = scratch.rayY[r] > 0;
        for (int32_t c = 0; c < tile.width; c += 8, ++group) {
            const __m256i angle = angleAt(*frame.tables, scratch.radius[group]);
            const __m256i lat = upward ? angle : _mm256_sub_epi32(zero, angle);
            const __m256i lon = scratch.longitude[group];
            const __m256i col = _mm256_add_epi32(_mm256_srai_epi32(lon, 8), halfWidth);
            const __m256i row = _mm256_add_epi32(_mm256_srai_epi32(lat, 8), halfHeight);
            const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(col, lastColumn), col),
                                                    _mm256_cmpeq_epi32(_mm256_min_epu32(row, lastRow), row));
            const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(row, inside), stride),
                                                _mm256_and_si256(col, inside));
            _mm256_store_si256(reinterpret_cast<__m256i*>(samples.at + group * 8), at);
            _mm256_store_si256(reinterpret_cast<__m256i*>(samples.fractions + group * 8),
                               _mm256_or_si256(_mm256_and_si256(lon, full),
                                               _mm256_slli_epi32(_mm256_and_si256(lat, full), 16)));
            samples.inside[group] = _mm256_movemask_ps(_mm256_castsi256_ps(inside));
        }
    }
}

VIEWER_WIDE void locateTile(const ViewerFrame& frame, const ViewerRotation& rotation, const ViewerImage& image,
                            const Tile& tile, TileScratch& scratch, TileSamples& samples)
{
    locateQuotients(rotation, image, tile, scratch);
    locateLongitudes(*frame.tables, rotation, image, tile, scratch);
    locateSamples(frame, tile, scratch, samples);
}

// The pixel at each of eight indexes and the next one in memory: the even
// lanes of (first, second) hold pixels 0-3 and 4-7, their right neighbours
// the odd lanes.
VIEWER_WIDE inline void loadPairs(const uint32_t* source, const uint32_t* at, __m256i& first, __m256i& second)
{
    uint64_t pair[8];
    for (int i = 0; i < 8; ++i)
        std::memcpy(&pair[i], source + at[i], sizeof pair[i]);
    first = _mm256_setr_epi64x(static_cast<long long>(pair[0]), static_cast<long long>(pair[1]),
                               static_cast<long long>(pair[2]), static_cast<long long>(pair[3]));
    second = _mm256_setr_epi64x(static_cast<long long>(pair[4]), static_cast<long long>(pair[5]),
                                static_cast<long long>(pair[6]), static_cast<long long>(pair[7]));
}

// Splits pairs into the left pixels and the right pixels, in pixel order.
VIEWER_WIDE inline void splitPairs(__m256i first, __m256i second, __m256i& left, __m256i& right)
{
    const __m256 a = _mm256_castsi256_ps(first), b = _mm256_castsi256_ps(second);
    // Within each 128-bit half: a0 a2 b0 b2 and a1 a3 b1 b3; then restore the order of the halves.
    const __m256i evens = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
    const __m256i odds = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xDD));
    left = _mm256_permute4x64_epi64(evens, 0xD8);
    right = _mm256_permute4x64_epi64(odds, 0xD8);
}

// Along the row, two channels at once in 16-bit lanes: fx x right + (255 -
// fx) x left is at most 255 x 255 and fits, shifted right by 4.
VIEWER_WIDE inline __m256i blendAlong(__m256i fx, __m256i gx, __m256i left, __m256i right)
{
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(fx, right), _mm256_mullo_epi16(gx, left)), 4);
}

// Across the rows, one channel per 32-bit lane: the lane holds (top, upper)
// and the weights (255 - fy, fy); shifted right by 12, as (x 16) >> 16.
VIEWER_WIDE inline __m256i blendAcross(__m256i pair, __m256i weights)
{
    return _mm256_srli_epi32(_mm256_madd_epi16(pair, weights), 12);
}

// The bilinear blend of eight pixels; byte 3 of the panorama pixels plays no part.
VIEWER_WIDE inline __m256i blendPixels(__m256i l, __m256i r, __m256i l2, __m256i r2, __m256i fractions)
{
    const __m256i low = _mm256_set1_epi32(0xFF), bytes = _mm256_set1_epi32(0x00FF00FF);
    const __m256i fx = _mm256_and_si256(fractions, low), fy = _mm256_srli_epi32(fractions, 16);
    const __m256i fx2 = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
    const __m256i gx2 = _mm256_sub_epi16(bytes, fx2);
    const __m256i weights = _mm256_or_si256(_mm256_sub_epi32(low, fy), _mm256_slli_epi32(fy, 16));
    // Blue and red in one register, green (with byte 3 in the upper lane) in another.
    const __m256i topBlueRed = blendAlong(fx2, gx2, _mm256_and_si256(l, bytes), _mm256_and_si256(r, bytes));
    const __m256i upperBlueRed = blendAlong(fx2, gx2, _mm256_and_si256(l2, bytes), _mm256_and_si256(r2, bytes));
    const __m256i topGreen = blendAlong(fx2, gx2, _mm256_and_si256(_mm256_srli_epi32(l, 8), bytes),
                                        _mm256_and_si256(_mm256_srli_epi32(r, 8), bytes));
    const __m256i upperGreen = blendAlong(fx2, gx2, _mm256_and_si256(_mm256_srli_epi32(l2, 8), bytes),
                                          _mm256_and_si256(_mm256_srli_epi32(r2, 8), bytes));
    const __m256i blue = blendAcross(_mm256_blend_epi16(topBlueRed, _mm256_slli_epi32(upperBlueRed, 16), 0xAA), weights);
    const __m256i red = blendAcross(_mm256_blend_epi16(_mm256_srli_epi32(topBlueRed, 16), upperBlueRed, 0xAA), weights);
    const __m256i green = blendAcross(_mm256_blend_epi16(topGreen, _mm256_slli_epi32(upperGreen, 16), 0xAA), weights);
    return _mm256_or_si256(_mm256_or_si256(blue, _mm256_slli_epi32(green, 8)), _mm256_slli_epi32(red, 16));
}

// Blends a located tile into the image; meanwhile fetches the panorama lines
// of the next tile, group by group, so that they arrive before it is blended.
VIEWER_WIDE void blendTile(const ViewerFrame& frame, ViewerImage& image, const Tile& tile,
                           const TileSamples& samples, const TileSamples* next, int32_t nextGroups)
{
    const uint32_t* above = frame.source + frame.width;
    const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    int32_t group = 0;
    for (int32_t r = 0; r < tile.height; ++r) {
        uint32_t* line = image.pixels.data() + static_cast<size_t>(tile.row0 + r) * image.width + tile.x0;
        for (int32_t c = 0; c < tile.width; c += 8, ++group) {
            if (group < nextGroups) {
                // Where a group's ends lie within a cache line's span of
                // pixels (ahead and at moderate pitches) the lines of its
                // ends cover the others; near the poles the samples spread
                // along the row and each needs its own.
                const uint32_t* nextAt = next->at + group * 8;
                const int32_t span = static_cast<int32_t>(nextAt[7] - nextAt[0]);
                if (span > -kLinePixels && span < kLinePixels) {
                    _mm_prefetch(reinterpret_cast<const char*>(frame.source + nextAt[0]), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(above + nextAt[0]), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(frame.source + nextAt[7] + 1), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(above + nextAt[7] + 1), _MM_HINT_T0);
                } else {
                    for (int i = 0; i < 8; ++i) {
                        _mm_prefetch(reinterpret_cast<const char*>(frame.source + nextAt[i]), _MM_HINT_T0);
                        _mm_prefetch(reinterpret_cast<const char*>(above + nextAt[i]), _MM_HINT_T0);
                    }
                }
            }
            const int mask = samples.inside[group];
            if (mask == 0)
                continue;
            const uint32_t* at = samples.at + group * 8;
            __m256i first, second, l, rr, l2, r2;
            loadPairs(frame.source, at, first, second);
            splitPairs(first, second, l, rr);
            loadPairs(above, at, first, second);
            splitPairs(first, second, l2, r2);
            const __m256i pixel = blendPixels(
                l, rr, l2, r2, _mm256_load_si256(reinterpret_cast<const __m256i*>(samples.fractions + group * 8)));
            auto* target = reinterpret_cast<__m256i*>(line + c);
            // Most groups hit the panorama with every ray: they need not read the image.
            if (mask == kAllInside) {
                _mm256_storeu_si256(target, pixel);
                continue;
            }
            const __m256i inside =
                _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(mask), bits), bits);
            _mm256_storeu_si256(target, _mm256_blendv_epi8(_mm256_loadu_si256(target), pixel, inside));
        }
    }
}

} // namespace

bool viewerHasWideVectors()
{
    return __builtin_cpu_supports("avx2");
}

VIEWER_WIDE int32_t drawViewerTilesWide(const ViewerFrame& frame, const ViewerRotation& rotation,
                                        ViewerImage& image)
{
    const int32_t columns = image.width / 8 * 8;
    if (columns == 0)
        return 0;
    TileScratch scratch;
    TileSamples samples[2];
    Tile located{};
    int32_t current = 0;
    bool first = true;
    for (int32_t row0 = 0; row0 < image.height; row0 += kTileHeight) {
        for (int32_t x0 = 0; x0 < columns; x0 += kTileWidth) {
            const Tile tile{x0, std::min(kTileWidth, columns - x0), row0, std::min(kTileHeight, image.height - row0)};
            locateTile(frame, rotation, image, tile, scratch, samples[current ^ 1]);
            if (!first)
                blendTile(frame, image, located, samples[current], &samples[current ^ 1], tile.groups());
            located = tile;
            current ^= 1;
            first = false;
        }
    }
    blendTile(frame, image, located, samples[current], nullptr, 0);
    return columns;
}

VIEWER_WIDE void viewerScaledQuotients(const int32_t* u, const int32_t* d, int32_t* quotients, int32_t count)
{
    for (int32_t i = 0; i + 8 <= count; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(quotients + i),
                            scaledQuotient(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i))));
}
