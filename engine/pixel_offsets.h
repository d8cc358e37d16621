#pragma once
// Saturating per-byte offsets on whole pixels (colour levels, brightness).
//
// An offset in -255..255 per byte is kept as two byte patterns, the positive
// parts and the negative parts; adding the first and subtracting the second,
// both with unsigned saturation, gives clamp(byte + offset, 0, 255) for every
// byte at once, sixteen bytes per SSE2 step and without branches.

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

struct PixelOffsets {
    uint32_t add = 0;      // per byte: the offset when it is positive
    uint32_t subtract = 0; // per byte: minus the offset when it is negative
};

// Offsets for the blue, green, red and fourth byte; values beyond +-255 act
// like +-255 (the byte saturates either way).
inline PixelOffsets makePixelOffsets(int blue, int green, int red, int fourth)
{
    PixelOffsets offsets;
    const int values[4] = {blue, green, red, fourth};
    for (int i = 0; i < 4; ++i) {
        const int v = std::clamp(values[i], -255, 255);
        offsets.add |= static_cast<uint32_t>(std::max(v, 0)) << (8 * i);
        offsets.subtract |= static_cast<uint32_t>(std::max(-v, 0)) << (8 * i);
    }
    return offsets;
}

inline uint32_t addPixelOffsets(uint32_t pixel, PixelOffsets offsets)
{
    __m128i v = _mm_cvtsi32_si128(static_cast<int>(pixel));
    v = _mm_adds_epu8(v, _mm_cvtsi32_si128(static_cast<int>(offsets.add)));
    v = _mm_subs_epu8(v, _mm_cvtsi32_si128(static_cast<int>(offsets.subtract)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

// dst[i] = src[i] with the offsets, for count pixels; dst may equal src.
inline void addPixelOffsets(uint32_t* dst, const uint32_t* src, size_t count, PixelOffsets offsets)
{
    const __m128i add = _mm_set1_epi32(static_cast<int>(offsets.add));
    const __m128i subtract = _mm_set1_epi32(static_cast<int>(offsets.subtract));
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        v = _mm_subs_epu8(_mm_adds_epu8(v, add), subtract);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    }
    for (; i < count; ++i)
        dst[i] = addPixelOffsets(src[i], offsets);
}
