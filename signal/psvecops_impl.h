// Vector operations by element type, shared by the square and threshold
// kernels: Ops<T> on 16-byte registers (float, double, int16, int32) and, in
// the AVX build, Ops256<T> on 32-byte registers (float, double). Loads and
// stores (aligned or not, and of one element at any address, broadcast),
// arithmetic, the threshold comparisons giving lane masks, a lane select
// (one instruction from SSE4.1 on),
// and the split of interleaved complex data into real and imaginary
// registers.
//
// Threshold comparisons: Below(l, x) is true where x is to be replaced as
// lying below level l, Above(l, x) where x lies above it. For floating
// point, Below is not (l <= x) (so a NaN element is below) and Above is
// l < x (a NaN element or level is never above); for integers both are
// signed comparisons.
#ifndef PSVECOPS_IMPL_H
#define PSVECOPS_IMPL_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kzr_build.h"

KZR_BEGIN
namespace vops {

template <class T> struct Ops;

template <> struct Ops<float> {
    typedef float T;
    typedef __m128 V;
    static constexpr size_t kLanes = 4, kBytes = 16;
    static constexpr bool kFloat = true;
    static V Set(float v) { return _mm_set1_ps(v); }
    template <bool A> static V Load(const float* p) { return A ? _mm_load_ps(p) : _mm_loadu_ps(p); }
    template <bool A> static void Store(float* p, V v) {
        if (A) _mm_store_ps(p, v);
        else _mm_storeu_ps(p, v);
    }
    static void StoreOne(float* p, V v) {
        const float x = _mm_cvtss_f32(v);
        memcpy(p, &x, sizeof x);
    }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    // (r0 i0 r1 i1), (r2 i2 r3 i3) -> (r0 r1 r2 r3), (i0 i1 i2 i3), and back.
    static void Split(V a, V b, V& re, V& im) {
        re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    }
    static void Join(V re, V im, V& a, V& b) {
        a = _mm_unpacklo_ps(re, im);
        b = _mm_unpackhi_ps(re, im);
    }
    static V And(V a, V b) { return _mm_and_ps(a, b); }
    static V AndNot(V m, V b) { return _mm_andnot_ps(m, b); }
    static V Or(V a, V b) { return _mm_or_ps(a, b); }
    static V Below(V l, V x) { return _mm_cmpnle_ps(l, x); }
    static V Above(V l, V x) { return _mm_cmplt_ps(l, x); }
    static V Select(V m, V a, V b) {
#if KZR_IS_J6 || KZR_IS_J7
        return _mm_blendv_ps(b, a, m);
#else
        return Or(And(m, a), AndNot(m, b));
#endif
    }
};

template <> struct Ops<double> {
    typedef double T;
    typedef __m128d V;
    static constexpr size_t kLanes = 2, kBytes = 16;
    static constexpr bool kFloat = true;
    static V Set(double v) { return _mm_set1_pd(v); }
    template <bool A> static V Load(const double* p) { return A ? _mm_load_pd(p) : _mm_loadu_pd(p); }
    template <bool A> static void Store(double* p, V v) {
        if (A) _mm_store_pd(p, v);
        else _mm_storeu_pd(p, v);
    }
    static void StoreOne(double* p, V v) {
        const double x = _mm_cvtsd_f64(v);
        memcpy(p, &x, sizeof x);
    }
    static V Add(V a, V b) { return _mm_add_pd(a, b); }
    static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
    static void Split(V a, V b, V& re, V& im) {
        re = _mm_unpacklo_pd(a, b);
        im = _mm_unpackhi_pd(a, b);
    }
    static void Join(V re, V im, V& a, V& b) {
        a = _mm_unpacklo_pd(re, im);
        b = _mm_unpackhi_pd(re, im);
    }
    static V And(V a, V b) { return _mm_and_pd(a, b); }
    static V AndNot(V m, V b) { return _mm_andnot_pd(m, b); }
    static V Or(V a, V b) { return _mm_or_pd(a, b); }
    static V Below(V l, V x) { return _mm_cmpnle_pd(l, x); }
    static V Above(V l, V x) { return _mm_cmplt_pd(l, x); }
    static V Select(V m, V a, V b) {
#if KZR_IS_J6 || KZR_IS_J7
        return _mm_blendv_pd(b, a, m);
#else
        return Or(And(m, a), AndNot(m, b));
#endif
    }
};

// Integer lanes of 16 or 32 bits.
template <class E> struct IntOps {
    typedef E T;
    typedef __m128i V;
    static constexpr size_t kLanes = 16 / sizeof(E), kBytes = 16;
    static constexpr bool kFloat = false;
    static V Set(E v) { return sizeof(E) == 2 ? _mm_set1_epi16((short)v) : _mm_set1_epi32((int)v); }
    template <bool A> static V Load(const E* p) {
        return A ? _mm_load_si128(reinterpret_cast<const __m128i*>(p))
                 : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    template <bool A> static void Store(E* p, V v) {
        if (A) _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
        else _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
    static void StoreOne(E* p, V v) {
        const E x = (E)_mm_cvtsi128_si32(v);
        memcpy(p, &x, sizeof x);
    }
    static V Gt(V a, V b) { return sizeof(E) == 2 ? _mm_cmpgt_epi16(a, b) : _mm_cmpgt_epi32(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V AndNot(V m, V b) { return _mm_andnot_si128(m, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Below(V l, V x) { return Gt(l, x); }
    static V Above(V l, V x) { return Gt(x, l); }
    static V Select(V m, V a, V b) {
#if KZR_IS_J6 || KZR_IS_J7
        return _mm_blendv_epi8(b, a, m);
#else
        return Or(And(m, a), AndNot(m, b));
#endif
    }
    static bool Same(V a, V b) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF; }
};
template <> struct Ops<int16_t> : IntOps<int16_t> {};
template <> struct Ops<int32_t> : IntOps<int32_t> {};

#if KZR_IS_J7
template <class T> struct Ops256;

template <> struct Ops256<float> {
    typedef float T;
    typedef __m256 V;
    static constexpr size_t kLanes = 8, kBytes = 32;
    static constexpr bool kFloat = true;
    static V Set(float v) { return _mm256_set1_ps(v); }
    template <bool A> static V Load(const float* p) { return A ? _mm256_load_ps(p) : _mm256_loadu_ps(p); }
    template <bool A> static void Store(float* p, V v) {
        if (A) _mm256_store_ps(p, v);
        else _mm256_storeu_ps(p, v);
    }
    static void StoreOne(float* p, V v) { Ops<float>::StoreOne(p, _mm256_castps256_ps128(v)); }
    static V Add(V a, V b) { return _mm256_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V And(V a, V b) { return _mm256_and_ps(a, b); }
    static V AndNot(V m, V b) { return _mm256_andnot_ps(m, b); }
    static V Or(V a, V b) { return _mm256_or_ps(a, b); }
    static V Below(V l, V x) { return _mm256_cmp_ps(l, x, _CMP_NLE_US); }
    static V Above(V l, V x) { return _mm256_cmp_ps(l, x, _CMP_LT_OS); }
    // The blend instruction by hand: the compiler rewrites the intrinsic as a
    // compare of the mask, which AVX without 32-byte integer operations can
    // only do lane by lane.
    static V Select(V m, V a, V b) {
        V r;
        __asm__("vblendvps %3, %2, %1, %0" : "=x"(r) : "x"(b), "x"(a), "x"(m));
        return r;
    }
};

template <> struct Ops256<double> {
    typedef double T;
    typedef __m256d V;
    static constexpr size_t kLanes = 4, kBytes = 32;
    static constexpr bool kFloat = true;
    static V Set(double v) { return _mm256_set1_pd(v); }
    template <bool A> static V Load(const double* p) { return A ? _mm256_load_pd(p) : _mm256_loadu_pd(p); }
    template <bool A> static void Store(double* p, V v) {
        if (A) _mm256_store_pd(p, v);
        else _mm256_storeu_pd(p, v);
    }
    static void StoreOne(double* p, V v) { Ops<double>::StoreOne(p, _mm256_castpd256_pd128(v)); }
    static V And(V a, V b) { return _mm256_and_pd(a, b); }
    static V AndNot(V m, V b) { return _mm256_andnot_pd(m, b); }
    static V Or(V a, V b) { return _mm256_or_pd(a, b); }
    static V Below(V l, V x) { return _mm256_cmp_pd(l, x, _CMP_NLE_US); }
    static V Above(V l, V x) { return _mm256_cmp_pd(l, x, _CMP_LT_OS); }
    static V Select(V m, V a, V b) {
        V r;
        __asm__("vblendvpd %3, %2, %1, %0" : "=x"(r) : "x"(b), "x"(a), "x"(m));
        return r;
    }
};
#endif

// The widest registers of the build for an element type: 32 bytes for
// floating point in the AVX build (which has no 32-byte integer operations),
// 16 bytes otherwise.
template <class T> struct Widest { typedef Ops<T> type; };
#if KZR_IS_J7
template <> struct Widest<float> { typedef Ops256<float> type; };
template <> struct Widest<double> { typedef Ops256<double> type; };
#endif

// One element of any address in every lane of a register.
template <class O>
inline typename O::V LoadOne(const typename O::T* p) {
    typename O::T x;
    memcpy(&x, p, sizeof x);
    return O::Set(x);
}


// Stores a result register; with Skip, only when it differs from the source.
template <class O, bool Skip, bool Aligned>
inline void Put(typename O::T* p, typename O::V x, typename O::V y) {
    if constexpr (Skip) {
        if (O::Same(x, y)) return;
    }
    O::template Store<Aligned>(p, y);
}

template <class Rule, bool Skip, bool AlignedSrc>
inline void Blocks(const typename Rule::T* s, typename Rule::T* d, size_t count, const Rule& rule) {
    typedef typename Rule::Ops O;
    typedef typename O::V V;
    constexpr size_t L = O::kLanes;
    size_t i = 0;
    for (; i + 2 * L <= count; i += 2 * L) {
        const V x0 = O::template Load<AlignedSrc>(s + i);
        const V x1 = O::template Load<AlignedSrc>(s + i + L);
        const V y0 = rule(x0), y1 = rule(x1);
        Put<O, Skip, true>(d + i, x0, y0);
        Put<O, Skip, true>(d + i + L, x1, y1);
    }
    if (i < count) {
        const V x = O::template Load<AlignedSrc>(s + i);
        Put<O, Skip, true>(d + i, x, rule(x));
    }
}

// The element-wise driver: y = rule(x) for every element, `rule` mapping a
// register of the operations Rule::Ops to a register of results. Vectors of
// at least one register: the first and the last register's
// worth of elements are loaded and computed before anything is stored, the
// registers between them go with aligned stores, and the first and last
// results are stored at the end, over elements that the middle already
// wrote with the same values (computed from the same sources, so in place
// too). Shorter vectors, and destinations not aligned to their element, go
// element by element.
template <class Rule, bool Skip>
inline void Map(const typename Rule::T* s, typename Rule::T* d, int len, const Rule& rule) {
    typedef typename Rule::T T;
    typedef typename Rule::Ops O;
    typedef typename O::V V;
    if (len < 1) return;
    const size_t n = (size_t)len;
    constexpr size_t L = O::kLanes, kAlign = O::kBytes;
    const uintptr_t da = reinterpret_cast<uintptr_t>(d);
    if (n < L || da % sizeof(T) != 0) {
        for (size_t i = 0; i < n; ++i) O::StoreOne(d + i, rule(vops::LoadOne<O>(s + i)));
        return;
    }
    const V xh = O::template Load<false>(s), xt = O::template Load<false>(s + n - L);
    const V yh = rule(xh), yt = rule(xt);
    const size_t peel = ((kAlign - (da & (kAlign - 1))) & (kAlign - 1)) / sizeof(T);
    const size_t count = (n - peel) / L * L;
    if (count != 0) {
        if ((reinterpret_cast<uintptr_t>(s + peel) & (kAlign - 1)) == 0)
            Blocks<Rule, Skip, true>(s + peel, d + peel, count, rule);
        else
            Blocks<Rule, Skip, false>(s + peel, d + peel, count, rule);
    }
    Put<O, Skip, false>(d, xh, yh);
    Put<O, Skip, false>(d + n - L, xt, yt);
}

}  // namespace vops
KZR_END

#endif  // PSVECOPS_IMPL_H
