// The AVX finalisers' conversion of eight floats to 8- or 16-bit results,
// rounded half away from zero and saturated (see psconvfinj7.cpp): shared by
// the finalisers and by the AVX filter kernels that convert their sums while
// they are still in registers, so both give the same bits.
#ifndef KZR_PSCONVFIN_AVX_H
#define KZR_PSCONVFIN_AVX_H

#include "kzr_build.h"

#if KZR_IS_J7

#include <stdint.h>

#include <limits>

#include "kzr_lanes.h"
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
    using namespace lanes;
    using C = AvxClamp<T>;
    const __m256 half = Set1(F32x8(), 0.5f);
    if (C::kLower) {
        const __m256 t = Max(x, Zero(F32x8()));
        return TruncateToInt(Add(t, half));
    }
    const __m256 t = Min(x, Set1(F32x8(), C::kBound));
    const __m256 neg = Lt(t, Zero(F32x8()));
    const __m256 a = Or(half, And(neg, Set1(F32x8(), -0.0f)));
    return TruncateToInt(Add(t, a));
}

// The eight values of x as results at d (KeepAlpha: element 3 of every four
// keeps its old value).
template <class T, bool KeepAlpha = false>
inline void Fin8(__m256 x, T* d) {
    const __m256i n = Round8<T>(x);
    const __m128i v = Narrow<T>::Pack(lanes::LowerHalf(n), lanes::UpperHalf(n));
    StoreResults<T, KeepAlpha>(d, v, 8);
}

KZR_END

#endif  // KZR_IS_J7
#endif  // KZR_PSCONVFIN_AVX_H
