// Shared helpers of the reductions (sums, extremes, dot products).
//
// The reductions keep several lanes of partial results whose grouping fixes
// the last bits (sums, dot products) or the NaN and signed-zero outcome
// (extremes). The helpers here are the few lane operations they share:
// loads that accept any address, and the tail steps that update lanes 0
// and 1, or lane 0 alone, and leave the other lanes exactly as they were.
#ifndef PSSTAT_IMPL_H
#define PSSTAT_IMPL_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kzr_build.h"

KZR_BEGIN
namespace stat {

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

// Four floats; Al when the address is a multiple of 16.
template <bool Al>
inline __m128 Load4(const float* p) {
    return Al ? _mm_load_ps(p) : _mm_loadu_ps(p);
}
// Two floats in lanes 0 and 1, zero above.
inline __m128 Load2(const float* p) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
// One float in lane 0, zero above.
inline __m128 Load1(const float* p) { return _mm_set_ss(Get(p)); }

template <bool Al>
inline __m128d Load2d(const double* p) {
    return Al ? _mm_load_pd(p) : _mm_loadu_pd(p);
}
inline __m128d Load1d(const double* p) { return _mm_set_sd(Get(p)); }

// Vector traits: element type, register, lanes, loads.
struct F4 {
    typedef float T;
    typedef __m128 V;
    static constexpr size_t kLanes = 4;
    static V Zero() { return _mm_setzero_ps(); }
    static V Set1(T v) { return _mm_set1_ps(v); }
    template <bool Al>
    static V Load(const T* p) { return Load4<Al>(p); }
    static V Load1(const T* p) { return stat::Load1(p); }
    static V Or(V a, V b) { return _mm_or_ps(a, b); }
    static V Equal(V a, V b) { return _mm_cmpeq_ps(a, b); }
    // Lanes where a or b is a NaN.
    static V Unordered(V a, V b) { return _mm_cmpunord_ps(a, b); }
    static bool Any(V m) { return _mm_movemask_ps(m) != 0; }
};
struct D2 {
    typedef double T;
    typedef __m128d V;
    static constexpr size_t kLanes = 2;
    static V Zero() { return _mm_setzero_pd(); }
    static V Set1(T v) { return _mm_set1_pd(v); }
    template <bool Al>
    static V Load(const T* p) { return Load2d<Al>(p); }
    static V Load1(const T* p) { return Load1d(p); }
    static V Or(V a, V b) { return _mm_or_pd(a, b); }
    static V Unordered(V a, V b) { return _mm_cmpunord_pd(a, b); }
    static bool Any(V m) { return _mm_movemask_pd(m) != 0; }
};
#if KZR_IS_J7
struct F8 {
    typedef float T;
    typedef __m256 V;
    static constexpr size_t kLanes = 8;
    static V Zero() { return _mm256_setzero_ps(); }
    template <bool Al>
    static V Load(const T* p) { return Al ? _mm256_load_ps(p) : _mm256_loadu_ps(p); }
    static V Set1(T v) { return _mm256_set1_ps(v); }
    static V Or(V a, V b) { return _mm256_or_ps(a, b); }
    static V Equal(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
    static V Unordered(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_UNORD_Q); }
    static bool Any(V m) { return _mm256_movemask_ps(m) != 0; }
};
#endif

// Lane operations. F(q, v) combines running lanes q with candidates v, the
// running value first (the order decides NaN and signed-zero results of the
// extremes); F1 does so in lane 0 only.
struct AddOp {
#if KZR_IS_J7
    static __m256 F(__m256 q, __m256 v) { return _mm256_add_ps(q, v); }
#endif
    static __m128 F(__m128 q, __m128 v) { return _mm_add_ps(q, v); }
    static __m128 F1(__m128 q, __m128 v) { return _mm_add_ss(q, v); }
    static __m128d F(__m128d q, __m128d v) { return _mm_add_pd(q, v); }
    static __m128d F1(__m128d q, __m128d v) { return _mm_add_sd(q, v); }
};
// M(a, b): a when a > b, else b (equal values and NaNs give b).
struct MaxOp {
#if KZR_IS_J7
    static __m256 F(__m256 q, __m256 v) { return _mm256_max_ps(q, v); }
#endif
    static __m128 F(__m128 q, __m128 v) { return _mm_max_ps(q, v); }
    static __m128 F1(__m128 q, __m128 v) { return _mm_max_ss(q, v); }
    static __m128d F(__m128d q, __m128d v) { return _mm_max_pd(q, v); }
    static __m128d F1(__m128d q, __m128d v) { return _mm_max_sd(q, v); }
};
// m(a, b): a when a < b, else b.
struct MinOp {
#if KZR_IS_J7
    static __m256 F(__m256 q, __m256 v) { return _mm256_min_ps(q, v); }
#endif
    static __m128 F(__m128 q, __m128 v) { return _mm_min_ps(q, v); }
    static __m128 F1(__m128 q, __m128 v) { return _mm_min_ss(q, v); }
    static __m128d F(__m128d q, __m128d v) { return _mm_min_pd(q, v); }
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
        S[0] = Op::F(S[0], W::template Load<Al>(p + i));
        S[1] = Op::F(S[1], W::template Load<Al>(p + i + L));
        S[2] = Op::F(S[2], W::template Load<Al>(p + i + 2 * L));
        S[3] = Op::F(S[3], W::template Load<Al>(p + i + 3 * L));
    }
    return i;
}

// Lane i of a vector.
STAT_INLINE float LaneF(__m128 v, int i) {
    float a[4];
    _mm_storeu_ps(a, v);
    return a[i];
}
STAT_INLINE double LaneD(__m128d v, int i) {
    double a[2];
    _mm_storeu_pd(a, v);
    return a[i];
}

}  // namespace stat
KZR_END

#endif  // PSSTAT_IMPL_H
