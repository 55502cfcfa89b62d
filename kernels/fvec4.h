// Four-lane float helpers of the SSE-tier filter kernels (the SSSE3-tier 2-D
// kernels and the instruction-level modules): aligned or unaligned whole
// vectors, loads and stores of exactly k floats (so a row's last access ends
// at its last float), shifted windows of two neighbouring vectors, and a
// compile-time loop that hands its body the index as a constant.
//
// Arithmetic on __m128 is written with the compiler's vector operators
// (a + b is one addps, a * b one mulps); contraction is off in every build,
// so every product is rounded before it is added.
#ifndef KERNELS_FVEC4_H
#define KERNELS_FVEC4_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include <type_traits>
#include <utility>

#include "kzr_build.h"

KZR_BEGIN
namespace fv {

typedef __m128 V;

template <bool A>
KZR_FORCE_INLINE V Load(const float* p) {
    if constexpr (A) return _mm_load_ps(p);
    else return _mm_loadu_ps(p);
}
template <bool A>
KZR_FORCE_INLINE void Store(float* p, V v) {
    if constexpr (A) _mm_store_ps(p, v);
    else _mm_storeu_ps(p, v);
}

// The first K floats at p (K = 0..4) in the low lanes, zeros above; reads
// exactly those floats (4-, 8- and 12-byte pieces need no alignment).
template <int K, bool A = false>
KZR_FORCE_INLINE V LoadPart(const float* p) {
    if constexpr (K <= 0) return _mm_setzero_ps();
    else if constexpr (K == 1) return _mm_load_ss(p);
    else if constexpr (K == 2) return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
    else if constexpr (K == 3)
        return _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)), _mm_load_ss(p + 2));
    else return Load<A>(p);
}
// Writes the low K lanes of v to p (K = 1..4), nothing else.
template <int K, bool A = false>
KZR_FORCE_INLINE void StorePart(float* p, V v) {
    if constexpr (K == 1) _mm_store_ss(p, v);
    else if constexpr (K == 2) _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    else if constexpr (K == 3) {
        _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
        _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
    } else Store<A>(p, v);
}

// Floats S..S+3 of the eight floats lo:hi (S = 0..3): lo itself for S = 0,
// else one byte-wise realignment of the pair (SSSE3 builds) or a pair of
// shuffles (SSE2 build).
template <int S>
KZR_FORCE_INLINE V Win(V lo, V hi) {
    if constexpr (S == 0) return lo;
#if KZR_BUILD_ID >= 4
    else return _mm_castsi128_ps(_mm_alignr_epi8(_mm_castps_si128(hi), _mm_castps_si128(lo), 4 * S));
#else
    else if constexpr (S == 2) return _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(1, 0, 3, 2));
    else if constexpr (S == 1) {
        const V m = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(0, 0, 3, 3));  // lo3 lo3 hi0 hi0
        return _mm_shuffle_ps(lo, m, _MM_SHUFFLE(2, 0, 2, 1));
    } else {
        const V m = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(1, 0, 3, 3));  // lo3 lo3 hi0 hi1
        return _mm_shuffle_ps(m, hi, _MM_SHUFFLE(2, 1, 2, 0));
    }
#endif
}

// v, as a register value made at this point of the code. The compiler folds
// a chain of single-use sums (acc = acc + p, term after term) into one
// expression computed where its last term is, which turns a loop nest
// written term by term into one sum after the other with every shared
// window and tap alive meanwhile; and it loads a value used twice from
// memory twice rather than copy it. A kept value is neither: the code keeps
// the written order and its loads.
KZR_FORCE_INLINE V Kept(V v) {
    __asm__("" : "+x"(v));
    return v;
}
// p, as a pointer the compiler knows nothing about: loads through it are
// made again rather than taken from a register that held the same floats
// for a while.
template <class T>
KZR_FORCE_INLINE T* Fresh(T* p) {
    __asm__ __volatile__("" : "+r"(p));
    return p;
}

// Calls f(std::integral_constant<int, I>) for I = 0..N-1 in order.
template <class F, int... I>
KZR_FORCE_INLINE void ForI(F&& f, std::integer_sequence<int, I...>) {
    (f(std::integral_constant<int, I>()), ...);
}
template <int N, class F>
KZR_FORCE_INLINE void For(F&& f) {
    ForI(f, std::make_integer_sequence<int, N>());
}

// Lane masks: Lane(k) has every bit set in lane k only.
KZR_FORCE_INLINE V LaneMask(int k) {
    alignas(16) static const int32_t m[8] = {0, 0, 0, -1, 0, 0, 0, 0};
    return _mm_loadu_ps(reinterpret_cast<const float*>(m + 3 - k));
}
// new in every lane but the one `keep` selects, whose bits come from old.
KZR_FORCE_INLINE V Merge(V nw, V old, V keep) { return _mm_or_ps(_mm_andnot_ps(keep, nw), _mm_and_ps(keep, old)); }

}  // namespace fv
KZR_END

#endif  // KERNELS_FVEC4_H
