#pragma once
// The cubic stencil that both warps sample with: the Lagrange weights of a
// fraction and the weighted sum of four neighbouring pixels, in SSE lanes. The
// order of the float operations fixes the warps' bytes.

#include <immintrin.h>

#include <cstdint>

// Cubic Lagrange weights through the nodes -1, 0, 1, 2 for the fractions in
// each lane, in the order of evaluation that fixes the results (0.16667f is
// 0.16666999, 0.33333f is 0.33333001).
struct CubicWeights {
    __m128 w0, w1, w2, w3;
};

inline CubicWeights cubicWeights(__m128 f)
{
    const __m128 half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f);
    const __m128 sixth = _mm_set1_ps(0.16667f), third = _mm_set1_ps(0.33333f);
    return {_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_sub_ps(half, _mm_mul_ps(sixth, f)), f), third), f),
            _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(half, f), one), f), half), f), one),
            _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, f), f), half), one), f),
            _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(f, f), one), f), sixth)};
}

template <int lane>
inline __m128 broadcast(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(lane, lane, lane, lane));
}

// Weighted sum of four neighbouring pixels, all four bytes at once; each lane
// does the scalar sum ((w0 p0 + w1 p1) + w2 p2) + w3 p3 in float.
inline __m128 weightedRow(const uint32_t* pixels, __m128 w0, __m128 w1, __m128 w2, __m128 w3)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = _mm_unpackhi_epi8(bytes, zero);
    const __m128 p0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero));
    const __m128 p1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero));
    const __m128 p2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero));
    const __m128 p3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero));
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, p0), _mm_mul_ps(w1, p1)), _mm_mul_ps(w2, p2)),
                      _mm_mul_ps(w3, p3));
}
