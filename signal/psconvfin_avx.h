// The AVX finalisers' conversion of eight floats to 8- or 16-bit results,
// rounded half away from zero and saturated (see psconvfinj7.cpp): shared by
// the finalisers and by the AVX filter kernels that convert their sums while
// they are still in registers, so both give the same bits.
#ifndef KZR_PSCONVFIN_AVX_H
#define KZR_PSCONVFIN_AVX_H

#include "kzr_build.h"

#if KZR_IS_J7

#include <immintrin.h>
#include <stdint.h>

#include <limits>

#include "psconvfin_impl.h"

KZR_BEGIN

// Per destination type: the clamp before rounding (minimum with the type's
// maximum, or maximum with 0 for 16u, which also adds +0.5 to every value).
template <class T>
struct AvxClamp {
    static constexpr bool kLower = sizeof(T) == 2 && !std::numeric_limits<T>::is_signed;
    static constexpr float kBound = kLower ? 0.0f : static_cast<float>(std::numeric_limits<T>::max());
};

// Clamp, +-0.5 (an ordered comparison: -0.5 only where 0 > t), truncation.
// A NaN source meets the clamp as first operand and becomes the bound.
template <class T>
inline __m256i Round8(__m256 x) {
    using C = AvxClamp<T>;
    const __m256 half = _mm256_set1_ps(0.5f);
    if (C::kLower) {
        const __m256 t = _mm256_max_ps(x, _mm256_setzero_ps());
        return _mm256_cvttps_epi32(_mm256_add_ps(t, half));
    }
    const __m256 t = _mm256_min_ps(x, _mm256_set1_ps(C::kBound));
    const __m256 neg = _mm256_cmp_ps(t, _mm256_setzero_ps(), _CMP_LT_OS);
    const __m256 a = _mm256_or_ps(half, _mm256_and_ps(neg, _mm256_set1_ps(-0.0f)));
    return _mm256_cvttps_epi32(_mm256_add_ps(t, a));
}

// The eight values of x as results at d (KeepAlpha: element 3 of every four
// keeps its old value).
template <class T, bool KeepAlpha = false>
inline void Fin8(__m256 x, T* d) {
    const __m256i n = Round8<T>(x);
    const __m128i v = Narrow<T>::Pack(_mm256_castsi256_si128(n), _mm256_extractf128_si256(n, 1));
    StoreResults<T, KeepAlpha>(d, v, 8);
}

KZR_END

#endif  // KZR_IS_J7
#endif  // KZR_PSCONVFIN_AVX_H
