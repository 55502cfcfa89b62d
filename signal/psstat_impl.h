// Shared helpers of the reductions (sums, extremes, dot products).
//
// The reductions keep several lanes of partial results whose grouping fixes
// the last bits (sums, dot products) or the NaN and signed-zero outcome
// (extremes). They are written with the lane layer (kzr_lanes.h: vectors
// are its F32x4, F32x8 and F64x2 tags, loaded at any address); the helpers
// here are what they share on top of it: scalar reads, the combining steps,
// and the tail steps that update lanes 0 and 1, or lane 0 alone, and leave
// the other lanes exactly as they were.
#ifndef PSSTAT_IMPL_H
#define PSSTAT_IMPL_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kzr_build.h"
#include "kzr_lanes.h"

KZR_BEGIN
namespace stat {

using namespace lanes;

inline uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Elements at any address, for the scalar loops (callers may pass pointers
// that are not multiples of the element size).
typedef float UFloat __attribute__((aligned(1), may_alias));
typedef double UDouble __attribute__((aligned(1), may_alias));
inline const UFloat* U(const float* p) { return reinterpret_cast<const UFloat*>(p); }
inline const UDouble* U(const double* p) { return reinterpret_cast<const UDouble*>(p); }

// Scalars at any address (callers may pass pointers that are not multiples
// of the element size). Always inlined: on the 32-bit target a float or
// double returned by value passes through the x87 unit, which would quieten
// a signalling NaN that the extremes must return unchanged.
#define STAT_INLINE inline __attribute__((always_inline))
template <class T>
STAT_INLINE T Get(const T* p) {
    T v;
    memcpy(&v, p, sizeof(T));
    return v;
}

// Two floats in lanes 0 and 1, zero above: one 64-bit load.
inline __m128 Load2(const float* p) {
    return BitCast(F32x4(), LoadN<8>(U8x16(), reinterpret_cast<const uint8_t*>(p)));
}

// Lane operations. F(q, v) combines running lanes q with candidates v, the
// running value first (the order decides NaN and signed-zero results of the
// extremes); F1 does so in lane 0 only.
struct AddOp {
    template <class V> static V F(V q, V v) { return Add(q, v); }
    static __m128 F1(__m128 q, __m128 v) { return _mm_add_ss(q, v); }
    static __m128d F1(__m128d q, __m128d v) { return _mm_add_sd(q, v); }
};
// M(a, b): a when a > b, else b (equal values and NaNs give b).
struct MaxOp {
    template <class V> static V F(V q, V v) { return Max(q, v); }
    static __m128 F1(__m128 q, __m128 v) { return _mm_max_ss(q, v); }
    static __m128d F1(__m128d q, __m128d v) { return _mm_max_sd(q, v); }
};
// m(a, b): a when a < b, else b.
struct MinOp {
    template <class V> static V F(V q, V v) { return Min(q, v); }
    static __m128 F1(__m128 q, __m128 v) { return _mm_min_ss(q, v); }
    static __m128d F1(__m128d q, __m128d v) { return _mm_min_sd(q, v); }
};

// Lanes 0 and 1 of q combined with lanes 0 and 1 of v; lanes 2 and 3 of q
// are kept bit for bit (not combined with anything).
template <class Op>
inline __m128 Into2(__m128 q, __m128 v) {
    return _mm_shuffle_ps(Op::F(q, v), q, _MM_SHUFFLE(3, 2, 1, 0));
}

// Whole groups of four vectors from element i on while they fit in n:
// S[k] = F(S[k], vector k of the group). Returns the index after the last
// group. Pf: prefetch 512 bytes ahead (a hint; never faults).
template <class Op, class W, bool Al, bool Pf = false>
inline size_t Groups4(const typename W::T* p, size_t i, size_t n, typename W::V (&S)[4]) {
    constexpr size_t L = W::kLanes;
    for (; i + 4 * L <= n; i += 4 * L) {
        if (Pf) _mm_prefetch(reinterpret_cast<const char*>(p + i) + 512, _MM_HINT_T0);
        S[0] = Op::F(S[0], LoadAs<Al>(W(), p + i));
        S[1] = Op::F(S[1], LoadAs<Al>(W(), p + i + L));
        S[2] = Op::F(S[2], LoadAs<Al>(W(), p + i + 2 * L));
        S[3] = Op::F(S[3], LoadAs<Al>(W(), p + i + 3 * L));
    }
    return i;
}

// Lane i of a vector.
STAT_INLINE float LaneF(__m128 v, int i) {
    float a[4];
    StoreU(a, v);
    return a[i];
}
STAT_INLINE double LaneD(__m128d v, int i) {
    double a[2];
    StoreU(a, v);
    return a[i];
}

}  // namespace stat
KZR_END

#endif  // PSSTAT_IMPL_H
