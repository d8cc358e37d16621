#pragma once
// Small helpers shared by the block transform and the scan coder.

#include <cstdint>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Number of bits of magnitude, the size category of T.81 F.1.2.
inline int sizeCategory(int value)
{
    const unsigned magnitude = unsigned(std::abs(value));
    return 31 - __builtin_clz(magnitude << 1 | 1);
}

// Bit k is set when coefficient k of the zigzag-ordered block is not zero.
inline uint64_t nonzeroMask(const int16_t* zz)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    uint64_t zeros = 0;
    for (int i = 0; i < 64; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zz + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zz + i + 8));
        const __m128i packed = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        zeros |= uint64_t(uint32_t(_mm_movemask_epi8(packed))) << i;
    }
    return ~zeros;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        mask |= uint64_t(zz[i] != 0) << i;
    return mask;
#endif
}
