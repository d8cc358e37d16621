// The viewer's pixel loop with 512-bit vectors, sixteen pixels at a time,
// with the same integers as the plain loop and the same tiles and passes as
// the 256-bit loop (see viewer_tiles_wide.cpp); the wider registers halve
// the vector instructions per pixel. The lanes whose rays miss the panorama
// are left out of the store by its mask.

#include <algorithm>
#include <cstring>

// GCC 12 takes the undefined first operand inside its 512-bit intrinsics
// for an uninitialised variable.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include "views/viewer_pixels.h"

#define VIEWER_WIDEST __attribute__((target("avx512f,avx512bw")))

namespace {

constexpr int32_t kLanes = 16;
constexpr int32_t kTileWidth = 64; // a multiple of kLanes
constexpr int32_t kTileHeight = 8;
constexpr int32_t kTileGroups = kTileWidth / kLanes * kTileHeight;
constexpr __mmask16 kAllInside = 0xFFFF;
// The odd 16-bit lanes of a register.
constexpr __mmask32 kOddWords = 0xAAAAAAAA;

struct Tile {
    int32_t x0, width, row0, height;
    int32_t groups() const { return width / kLanes * height; }
};

struct TileSamples {
    alignas(64) uint32_t at[kTileGroups * kLanes];        // index of the lower left pixel, 0 when outside
    alignas(64) int32_t fractions[kTileGroups * kLanes]; // fx | fy << 16
    __mmask16 inside[kTileGroups];                       // a bit per pixel: the ray hits the panorama
};

struct TileScratch {
    __m512i longitude[kTileGroups]; // first the quotient, then the angle
    __m512i radius[kTileGroups];    // first the quotient, then the latitude quotient
    __m512i high[kTileGroups];      // the larger of |X| and |Z|
    int32_t rayY[kTileHeight];
};

// Sixteen table entries by scalar loads, which beat the gather instruction.
VIEWER_WIDEST inline __m512i lookUp(const int32_t* table, __m512i index)
{
    alignas(64) uint32_t at[kLanes];
    _mm512_store_si512(at, index);
    const __m256i low = _mm256_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]], table[at[4]],
                                          table[at[5]], table[at[6]], table[at[7]]);
    const __m256i high = _mm256_setr_epi32(table[at[8]], table[at[9]], table[at[10]], table[at[11]], table[at[12]],
                                           table[at[13]], table[at[14]], table[at[15]]);
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

// floor(4096 u / d) for 0 <= u <= d < 2^24, as scaledQuotient of the
// 256-bit loop: the rounded float quotient is the exact one or one more.
VIEWER_WIDEST inline __m512i scaledQuotient(__m512i u, __m512i d)
{
    const __m512 estimate =
        _mm512_mul_ps(_mm512_div_ps(_mm512_cvtepi32_ps(u), _mm512_cvtepi32_ps(d)), _mm512_set1_ps(4096.0f));
    const __m512i q = _mm512_cvttps_epi32(estimate);
    const __m512i rest = _mm512_sub_epi32(_mm512_slli_epi32(u, 12), _mm512_mullo_epi32(q, d));
    return _mm512_add_epi32(q, _mm512_srai_epi32(rest, 31));
}

// The table index of the angle of (|a|, |b|) with b = u and a + b = sum: a
// zero vector reads the last entry.
VIEWER_WIDEST inline __m512i angleQuotient(__m512i u, __m512i sum)
{
    const __m512i one = _mm512_set1_epi32(1);
    const __mmask16 empty = _mm512_cmpeq_epi32_mask(sum, _mm512_setzero_si512());
    return scaledQuotient(_mm512_mask_or_epi32(u, empty, u, one), _mm512_mask_or_epi32(sum, empty, sum, one));
}

// The angle at the table indexes; the last index is exactly a quarter turn.
VIEWER_WIDEST inline __m512i angleAt(const ViewerTables& tables, __m512i index)
{
    const __mmask16 last = _mm512_cmpeq_epi32_mask(index, _mm512_set1_epi32(kViewerTableSteps));
    return _mm512_mask_mov_epi32(lookUp(tables.atanTable.data(), index), last, _mm512_set1_epi32(tables.quarterTurn));
}

struct RowRays {
    __m512i x, z;
    int32_t y;
};

VIEWER_WIDEST inline RowRays firstRays(const ViewerRotation& rotation, const ViewerImage& image, const Tile& tile,
                                       int32_t r)
{
    const auto& m = rotation.m;
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const int32_t y = image.ymin + tile.row0 + r, x = image.xmin + tile.x0;
    RowRays rays;
    rays.x = _mm512_add_epi32(_mm512_set1_epi32(m[0] * x + m[1] * y + m[2]),
                              _mm512_mullo_epi32(lanes, _mm512_set1_epi32(m[0])));
    rays.z = _mm512_add_epi32(_mm512_set1_epi32(m[6] * x + m[7] * y + m[8]),
                              _mm512_mullo_epi32(lanes, _mm512_set1_epi32(m[6])));
    rays.y = m[4] * y + m[5];
    return rays;
}

// Pass 1: the quotients of the longitude and of the horizontal radius.
VIEWER_WIDEST void locateQuotients(const ViewerRotation& rotation, const ViewerImage& image, const Tile& tile,
                                   TileScratch& scratch)
{
    const __m512i stepX = _mm512_set1_epi32(kLanes * rotation.m[0]);
    const __m512i stepZ = _mm512_set1_epi32(kLanes * rotation.m[6]);
    const __m512i one = _mm512_set1_epi32(1);
    int32_t group = 0;
    for (int32_t r = 0; r < tile.height; ++r) {
        RowRays rays = firstRays(rotation, image, tile, r);
        scratch.rayY[r] = rays.y;
        for (int32_t c = 0; c < tile.width; c += kLanes, ++group) {
            const __m512i ua = _mm512_abs_epi32(rays.z), ub = _mm512_abs_epi32(rays.x);
            scratch.longitude[group] = angleQuotient(ub, _mm512_add_epi32(ua, ub));
            const __m512i high = _mm512_max_epu32(ua, ub), low = _mm512_min_epu32(ua, ub);
            const __mmask16 none = _mm512_cmpeq_epi32_mask(high, _mm512_setzero_si512());
            scratch.radius[group] = scaledQuotient(low, _mm512_mask_or_epi32(high, none, high, one));
            scratch.high[group] = high;
            rays.x = _mm512_add_epi32(rays.x, stepX);
            rays.z = _mm512_add_epi32(rays.z, stepZ);
        }
    }
}

// Pass 2: the longitude with its quadrant, the radius and the quotient of
// the latitude.
VIEWER_WIDEST void locateLongitudes(const ViewerTables& tables, const ViewerRotation& rotation,
                                    const ViewerImage& image, const Tile& tile, TileScratch& scratch)
{
    const __m512i stepX = _mm512_set1_epi32(kLanes * rotation.m[0]);
    const __m512i stepZ = _mm512_set1_epi32(kLanes * rotation.m[6]);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i halfTurn = _mm512_set1_epi32(tables.halfTurn);
    int32_t group = 0;
    for (int32_t r = 0; r < tile.height; ++r) {
        RowRays rays = firstRays(rotation, image, tile, r);
        const __m512i absY = _mm512_set1_epi32(rays.y < 0 ? -rays.y : rays.y);
        for (int32_t c = 0; c < tile.width; c += kLanes, ++group) {
            // fixedAtan2(Z, X): behind the viewer the angle counts from the half turn.
            const __m512i angle = angleAt(tables, scratch.longitude[group]);
            const __mmask16 ahead = _mm512_cmpge_epi32_mask(rays.z, zero);
            const __m512i base = _mm512_mask_sub_epi32(angle, static_cast<__mmask16>(~ahead), angle, halfTurn);
            const __mmask16 flip = (ahead & _mm512_cmple_epi32_mask(rays.x, zero)) |
                                   (static_cast<__mmask16>(~ahead) & _mm512_cmpge_epi32_mask(rays.x, zero));
            scratch.longitude[group] = _mm512_mask_sub_epi32(base, flip, zero, base);

            const __m512i scale = lookUp(tables.radiusTable.data(), scratch.radius[group]);
            const __m512i radius = _mm512_srli_epi32(_mm512_mullo_epi32(scale, scratch.high[group]), 12);
            scratch.radius[group] = angleQuotient(absY, _mm512_add_epi32(radius, absY));
            rays.x = _mm512_add_epi32(rays.x, stepX);
            rays.z = _mm512_add_epi32(rays.z, stepZ);
        }
    }
}

// Pass 3: the latitude, and from both angles the sample.
VIEWER_WIDEST void locateSamples(const ViewerFrame& frame, const Tile& tile, const TileScratch& scratch,
                                 TileSamples& samples)
{
    const __m512i zero = _mm512_setzero_si512(), full = _mm512_set1_epi32(255);
    const __m512i halfWidth = _mm512_set1_epi32(frame.halfWidth), halfHeight = _mm512_set1_epi32(frame.halfHeight);
    const __m512i lastColumn = _mm512_set1_epi32(static_cast<int32_t>(frame.lastColumn));
    const __m512i lastRow = _mm512_set1_epi32(static_cast<int32_t>(frame.lastRow));
    const __m512i stride = _mm512_set1_epi32(frame.width);
    int32_t group = 0;
    for (int32_t r = 0; r < tile.height; ++r) {
        const bool upward = scratch.rayY[r] > 0;
        for (int32_t c = 0; c < tile.width; c += kLanes, ++group) {
            const __m512i angle = angleAt(*frame.tables, scratch.radius[group]);
            const __m512i lat = upward ? angle : _mm512_sub_epi32(zero, angle);
            const __m512i lon = scratch.longitude[group];
            const __m512i col = _mm512_add_epi32(_mm512_srai_epi32(lon, 8), halfWidth);
            const __m512i row = _mm512_add_epi32(_mm512_srai_epi32(lat, 8), halfHeight);
            const __mmask16 inside =
                _mm512_cmple_epu32_mask(col, lastColumn) & _mm512_cmple_epu32_mask(row, lastRow);
            const __m512i at = _mm512_maskz_add_epi32(inside, _mm512_mullo_epi32(row, stride), col);
            _mm512_store_si512(samples.at + group * kLanes, at);
            _mm512_store_si512(samples.fractions + group * kLanes,
                               _mm512_or_si512(_mm512_and_si512(lon, full),
                                               _mm512_slli_epi32(_mm512_and_si512(lat, full), 16)));
            samples.inside[group] = inside;
        }
    }
}

VIEWER_WIDEST void locateTile(const ViewerFrame& frame, const ViewerRotation& rotation, const ViewerImage& image,
                              const Tile& tile, TileScratch& scratch, TileSamples& samples)
{
    locateQuotients(rotation, image, tile, scratch);
    locateLongitudes(*frame.tables, rotation, image, tile, scratch);
    locateSamples(frame, tile, scratch, samples);
}

// The pixel at each of sixteen indexes (left) and the next one in memory
// (right), by scalar loads, which beat the gather instruction here.
VIEWER_WIDEST inline void loadPairs(const uint32_t* source, const uint32_t* at, __m512i& left, __m512i& right)
{
    uint64_t pair[kLanes];
    for (int i = 0; i < kLanes; ++i)
        std::memcpy(&pair[i], source + at[i], sizeof pair[i]);
    const __m512i first = _mm512_loadu_si512(pair), second = _mm512_loadu_si512(pair + 8);
    const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odds = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    left = _mm512_permutex2var_epi32(first, evens, second);
    right = _mm512_permutex2var_epi32(first, odds, second);
}

// Along the row, two channels at once in 16-bit lanes, as in the 256-bit loop.
VIEWER_WIDEST inline __m512i blendAlong(__m512i fx, __m512i gx, __m512i left, __m512i right)
{
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(fx, right), _mm512_mullo_epi16(gx, left)), 4);
}

// Across the rows, one channel per 32-bit lane: (top, upper) weighed by (255 - fy, fy).
VIEWER_WIDEST inline __m512i blendAcross(__m512i pair, __m512i weights)
{
    return _mm512_srli_epi32(_mm512_madd_epi16(pair, weights), 12);
}

VIEWER_WIDEST inline __m512i blendPixels(__m512i l, __m512i r, __m512i l2, __m512i r2, __m512i fractions)
{
    const __m512i low = _mm512_set1_epi32(0xFF), bytes = _mm512_set1_epi32(0x00FF00FF);
    const __m512i fx = _mm512_and_si512(fractions, low), fy = _mm512_srli_epi32(fractions, 16);
    const __m512i fx2 = _mm512_or_si512(fx, _mm512_slli_epi32(fx, 16));
    const __m512i gx2 = _mm512_sub_epi16(bytes, fx2);
    const __m512i weights = _mm512_or_si512(_mm512_sub_epi32(low, fy), _mm512_slli_epi32(fy, 16));
    const __m512i topBlueRed = blendAlong(fx2, gx2, _mm512_and_si512(l, bytes), _mm512_and_si512(r, bytes));
    const __m512i upperBlueRed = blendAlong(fx2, gx2, _mm512_and_si512(l2, bytes), _mm512_and_si512(r2, bytes));
    const __m512i topGreen = blendAlong(fx2, gx2, _mm512_and_si512(_mm512_srli_epi32(l, 8), bytes),
                                        _mm512_and_si512(_mm512_srli_epi32(r, 8), bytes));
    const __m512i upperGreen = blendAlong(fx2, gx2, _mm512_and_si512(_mm512_srli_epi32(l2, 8), bytes),
                                          _mm512_and_si512(_mm512_srli_epi32(r2, 8), bytes));
    const __m512i blue =
        blendAcross(_mm512_mask_blend_epi16(kOddWords, topBlueRed, _mm512_slli_epi32(upperBlueRed, 16)), weights);
    const __m512i red =
        blendAcross(_mm512_mask_blend_epi16(kOddWords, _mm512_srli_epi32(topBlueRed, 16), upperBlueRed), weights);
    const __m512i green =
        blendAcross(_mm512_mask_blend_epi16(kOddWords, topGreen, _mm512_slli_epi32(upperGreen, 16)), weights);
    return _mm512_or_si512(_mm512_or_si512(blue, _mm512_slli_epi32(green, 8)), _mm512_slli_epi32(red, 16));
}

// Blends a located tile into the image while the panorama lines of the next
// tile are fetched.
VIEWER_WIDEST void blendTile(const ViewerFrame& frame, ViewerImage& image, const Tile& tile,
                             const TileSamples& samples, const TileSamples* next, int32_t nextGroups)
{
    const uint32_t* above = frame.source + frame.width;
    int32_t group = 0;
    for (int32_t r = 0; r < tile.height; ++r) {
        uint32_t* line = image.pixels.data() + static_cast<size_t>(tile.row0 + r) * image.width + tile.x0;
        for (int32_t c = 0; c < tile.width; c += kLanes, ++group) {
            if (group < nextGroups)
                for (int32_t i = 0; i < kLanes; ++i) {
                    const uint32_t at = next->at[group * kLanes + i];
                    _mm_prefetch(reinterpret_cast<const char*>(frame.source + at), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(above + at), _MM_HINT_T0);
                }
            const __mmask16 inside = samples.inside[group];
            if (inside == 0)
                continue;
            const uint32_t* at = samples.at + group * kLanes;
            __m512i l, rr, l2, r2;
            loadPairs(frame.source, at, l, rr);
            loadPairs(above, at, l2, r2);
            const __m512i pixel = blendPixels(l, rr, l2, r2, _mm512_load_si512(samples.fractions + group * kLanes));
            // Rays outside the panorama keep the pixel the image held.
            if (inside == kAllInside)
                _mm512_storeu_si512(line + c, pixel);
            else
                _mm512_mask_storeu_epi32(line + c, inside, pixel);
        }
    }
}

} // namespace

bool viewerHasWidestVectors()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

VIEWER_WIDEST int32_t drawViewerTilesWidest(const ViewerFrame& frame, const ViewerRotation& rotation,
                                            ViewerImage& image)
{
    const int32_t columns = image.width / kLanes * kLanes;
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

VIEWER_WIDEST void viewerScaledQuotientsWidest(const int32_t* u, const int32_t* d, int32_t* quotients,
                                               int32_t count)
{
    for (int32_t i = 0; i + kLanes <= count; i += kLanes)
        _mm512_storeu_si512(quotients + i, scaledQuotient(_mm512_loadu_si512(u + i), _mm512_loadu_si512(d + i)));
}
