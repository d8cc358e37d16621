/*
 * Sharpens the panorama in place, splitting its inner rows into pieces that run on worker threads.
 * sharpenPanorama first saves the unfiltered rows bordering each piece, then each worker walks its
 * piece upwards, keeping unfiltered copies of the current row and the one below. sharpenRow
 * filters a row four pixels at a time with sharpenLanes and leaves the ends and the remainder to
 * sharpenPixel. Both forms must give identical bytes, or results would vary with a pixel's column.
 */
#include "engine/sharpen.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/thread_pool.h"
#include "engine/panorama_project.h"
#include "engine/stitcher.h"

namespace {

constexpr int kCentreWeight = 57;  // 4 x 14 + 1: the weights sum to 1
constexpr int kNeighbourWeight = 14;

// One pixel, each of its four bytes on its own.
uint32_t sharpenPixel(uint32_t centre, uint32_t up, uint32_t down, uint32_t left, uint32_t right)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int c = (centre >> shift) & 0xFF;
        const int neighbours = ((up >> shift) & 0xFF) + ((down >> shift) & 0xFF) + ((left >> shift) & 0xFF) +
                               ((right >> shift) & 0xFF);
        // Clamped before mixing, which limits the change. Centre 100 with four neighbours of 90
        // gives 5700 - 5040 = 660, cut to 255, and (255 + 1500) / 16 = 109. A flat area keeps its
        // value.
        const int s = std::clamp(kCentreWeight * c - kNeighbourWeight * neighbours, 0, 255);
        out |= static_cast<uint32_t>((s + 15 * c) / 16) << shift;
    }
    return out;
}

// The same on the 16-bit lanes of two pixels: 57 x 255 and -14 x 4 x 255 fit.
inline __m128i sharpenLanes(__m128i c, __m128i up, __m128i down, __m128i left, __m128i right)
{
    const __m128i neighbours = _mm_add_epi16(_mm_add_epi16(up, down), _mm_add_epi16(left, right));
    __m128i s = _mm_sub_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(kCentreWeight)),
                              _mm_mullo_epi16(neighbours, _mm_set1_epi16(kNeighbourWeight)));
    s = _mm_min_epi16(_mm_max_epi16(s, _mm_setzero_si128()), _mm_set1_epi16(255));
    // The sum is at most 16 x 255 = 4080 and never negative, so the shift equals the division by
    // 16 in sharpenPixel.
    return _mm_srli_epi16(_mm_add_epi16(s, _mm_mullo_epi16(c, _mm_set1_epi16(15))), 4);
}

inline __m128i load4(const uint32_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Filters one row from the unfiltered rows below, at and above it.
void sharpenRow(uint32_t* out, const uint32_t* below, const uint32_t* row, const uint32_t* above, size_t width)
{
    const size_t last = width - 1;
    // In a one-pixel row the pixel is its own left and right neighbour.
    out[0] = sharpenPixel(row[0], above[0], below[0], row[last], row[width > 1 ? 1 : 0]);
    const __m128i zero = _mm_setzero_si128();
    size_t x = 1;
    // The load of the right neighbours reads up to x + 4, so this bound keeps it within the row.
    for (; x + 4 <= last; x += 4) {
        const __m128i c = load4(row + x), u = load4(above + x), d = load4(below + x);
        const __m128i l = load4(row + x - 1), r = load4(row + x + 1);
        const __m128i low = sharpenLanes(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(u, zero),
                                         _mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(l, zero),
                                         _mm_unpacklo_epi8(r, zero));
        const __m128i high = sharpenLanes(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(u, zero),
                                          _mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(l, zero),
                                          _mm_unpackhi_epi8(r, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    for (; x < last; ++x)
        out[x] = sharpenPixel(row[x], above[x], below[x], row[x - 1], row[x + 1]);
    if (last > 0)
        out[last] = sharpenPixel(row[last], above[last], below[last], row[last - 1], row[0]);
}

} // namespace

void sharpenPanorama(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    const size_t width = static_cast<size_t>(std::max(project.panoramaWidth, 0));
    const int64_t height = project.panoramaHeight;
    // Fewer than three rows leave no row with neighbours both below and above.
    if (width == 0 || height < 3)
        return;
    // Rows 2 to height - 1 are filtered in pieces on the workers. Every output
    // row needs the unfiltered rows below, at and above it; within a piece two
    // row copies keep them, and the rows just outside each piece, which the
    // neighbouring pieces overwrite, are copied before any piece starts.
    constexpr int64_t kRowsPerPiece = 32;
    const int64_t rows = height - 2;
    const int64_t pieces = (rows + kRowsPerPiece - 1) / kRowsPerPiece;
    uint32_t* panorama = project.panorama.data();
    // Rows count from 1: row 1 starts at the buffer's first pixel.
    const auto rowAt = [&](int64_t r) { return panorama + (r - 1) * static_cast<int64_t>(width); };
    std::vector<uint32_t> edges(static_cast<size_t>(pieces) * 2 * width);
    for (int64_t p = 0; p < pieces; ++p) {
        // For height 100 the 98 inner rows form four pieces: rows 2-33, 34-65, 66-97 and 98-99.
        const int64_t first = 2 + p * kRowsPerPiece;
        const int64_t last = std::min(first + kRowsPerPiece, height) - 1;
        std::memcpy(edges.data() + static_cast<size_t>(2 * p) * width, rowAt(first - 1), width * 4);
        std::memcpy(edges.data() + static_cast<size_t>(2 * p + 1) * width, rowAt(last + 1), width * 4);
    }
    parallelFor(rows, kRowsPerPiece, [&](int64_t begin, int64_t end) {
        // The piece number selects the saved rows, so each call must cover exactly one piece.
        const int64_t p = begin / kRowsPerPiece;
        // begin counts from 0 and end is exclusive: 0 and 32 mean rows 2 to 33.
        const int64_t first = 2 + begin, last = 1 + end;
        const uint32_t* lastAbove = edges.data() + static_cast<size_t>(2 * p + 1) * width;
        std::vector<uint32_t> below(width), row(width);
        std::memcpy(below.data(), edges.data() + static_cast<size_t>(2 * p) * width, width * 4);
        std::memcpy(row.data(), rowAt(first), width * 4);
        for (int64_t r = first; r <= last; ++r) {
            uint32_t* out = rowAt(r);
            // Inside the piece the next row is still unfiltered; past its end another worker may
            // already have changed it, so the saved copy is used.
            const uint32_t* above = r == last ? lastAbove : out + width;
            sharpenRow(out, below.data(), row.data(), above, width);
            // The unfiltered current row becomes the one below, and the next row is copied before
            // the next pass overwrites it.
            below.swap(row);
            std::memcpy(row.data(), above, width * 4);
        }
    });
}
