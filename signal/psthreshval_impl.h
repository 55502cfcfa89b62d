// Private helpers of the threshold kernels: the four element types' vector
// operations (16-byte registers in every build) and the loop that applies a
// rule to a vector. A rule is a small functor built from the levels and
// values, mapping a register of elements to a register of results.
#ifndef PSTHRESHVAL_IMPL_H
#define PSTHRESHVAL_IMPL_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kzr_build.h"

KZR_BEGIN
namespace thresh {

template <class T> struct Ops;

template <> struct Ops<float> {
    typedef __m128 V;
    static constexpr bool kFloat = true;
    static V Set(float v) { return _mm_set1_ps(v); }
    template <bool A> static V Load(const float* p) { return A ? _mm_load_ps(p) : _mm_loadu_ps(p); }
    template <bool A> static void Store(float* p, V v) {
        if (A) _mm_store_ps(p, v);
        else _mm_storeu_ps(p, v);
    }
    static V LoadOne(const float* p) {
        float x;
        memcpy(&x, p, sizeof x);
        return _mm_set_ss(x);
    }
    static void StoreOne(float* p, V v) {
        const float x = _mm_cvtss_f32(v);
        memcpy(p, &x, sizeof x);
    }
    static V Le(V a, V b) { return _mm_cmple_ps(a, b); }
    static V Lt(V a, V b) { return _mm_cmplt_ps(a, b); }
    static V NotLt(V a, V b) { return _mm_cmpnlt_ps(a, b); }
    static V Gt(V a, V b) { return _mm_cmpgt_ps(a, b); }
    static V And(V a, V b) { return _mm_and_ps(a, b); }
    static V AndNot(V m, V b) { return _mm_andnot_ps(m, b); }
    static V Or(V a, V b) { return _mm_or_ps(a, b); }
    static bool Same(V a, V b) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b))) == 0xFFFF;
    }
};

template <> struct Ops<double> {
    typedef __m128d V;
    static constexpr bool kFloat = true;
    static V Set(double v) { return _mm_set1_pd(v); }
    template <bool A> static V Load(const double* p) { return A ? _mm_load_pd(p) : _mm_loadu_pd(p); }
    template <bool A> static void Store(double* p, V v) {
        if (A) _mm_store_pd(p, v);
        else _mm_storeu_pd(p, v);
    }
    static V LoadOne(const double* p) {
        double x;
        memcpy(&x, p, sizeof x);
        return _mm_set_sd(x);
    }
    static void StoreOne(double* p, V v) {
        const double x = _mm_cvtsd_f64(v);
        memcpy(p, &x, sizeof x);
    }
    static V Le(V a, V b) { return _mm_cmple_pd(a, b); }
    static V Lt(V a, V b) { return _mm_cmplt_pd(a, b); }
    static V NotLt(V a, V b) { return _mm_cmpnlt_pd(a, b); }
    static V Gt(V a, V b) { return _mm_cmpgt_pd(a, b); }
    static V And(V a, V b) { return _mm_and_pd(a, b); }
    static V AndNot(V m, V b) { return _mm_andnot_pd(m, b); }
    static V Or(V a, V b) { return _mm_or_pd(a, b); }
    static bool Same(V a, V b) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castpd_si128(a), _mm_castpd_si128(b))) == 0xFFFF;
    }
};

// Integer lanes of 16 or 32 bits; comparisons are signed.
template <class T> struct IntOps {
    typedef __m128i V;
    static constexpr bool kFloat = false;
    static V Set(T v) { return sizeof(T) == 2 ? _mm_set1_epi16((short)v) : _mm_set1_epi32((int)v); }
    template <bool A> static V Load(const T* p) {
        return A ? _mm_load_si128(reinterpret_cast<const __m128i*>(p))
                 : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    template <bool A> static void Store(T* p, V v) {
        if (A) _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
        else _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
    static V LoadOne(const T* p) {
        T x;
        memcpy(&x, p, sizeof x);
        return _mm_cvtsi32_si128((int)x);
    }
    static void StoreOne(T* p, V v) {
        const T x = (T)_mm_cvtsi128_si32(v);
        memcpy(p, &x, sizeof x);
    }
    static V Gt(V a, V b) { return sizeof(T) == 2 ? _mm_cmpgt_epi16(a, b) : _mm_cmpgt_epi32(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V AndNot(V m, V b) { return _mm_andnot_si128(m, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static bool Same(V a, V b) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF; }
};
template <> struct Ops<int16_t> : IntOps<int16_t> {};
template <> struct Ops<int32_t> : IntOps<int32_t> {};

// The in-place 32s kernels leave blocks in which nothing changes unwritten.
template <class T> constexpr bool kSkipUnchanged = !Ops<T>::kFloat && sizeof(T) == 4;

template <class T>
constexpr size_t kLanes = 16 / sizeof(T);

template <class Rule, class T>
inline void Ones(const T* s, T* d, size_t from, size_t to, const Rule& rule) {
    typedef Ops<T> O;
    for (size_t i = from; i < to; ++i) O::StoreOne(d + i, rule(O::LoadOne(s + i)));
}

template <class Rule, bool Skip, bool AlignedSrc, class T>
inline void Blocks(const T* s, T* d, size_t count, const Rule& rule) {
    typedef Ops<T> O;
    constexpr size_t L = kLanes<T>;
    for (size_t i = 0; i < count; i += 2 * L) {
        const typename O::V x0 = O::template Load<AlignedSrc>(s + i);
        const typename O::V x1 = O::template Load<AlignedSrc>(s + i + L);
        const typename O::V y0 = rule(x0), y1 = rule(x1);
        if (!Skip || !O::Same(x0, y0)) O::template Store<true>(d + i, y0);
        if (!Skip || !O::Same(x1, y1)) O::template Store<true>(d + i + L, y1);
    }
}

// Single elements up to a 16-byte-aligned destination, blocks of two
// registers with aligned stores (aligned loads when the source is aligned
// too), then the rest singly. A destination not aligned to its element goes
// element by element.
template <class Rule, bool Skip, class T>
inline void Run(const T* s, T* d, int len, const Rule& rule) {
    if (len < 1) return;
    const size_t n = (size_t)len;
    constexpr size_t L = kLanes<T>;
    const uintptr_t da = reinterpret_cast<uintptr_t>(d);
    size_t peel = da % sizeof(T) != 0 ? n : ((16 - (da & 15)) & 15) / sizeof(T);
    if (peel > n) peel = n;
    Ones(s, d, 0, peel, rule);
    const size_t count = (n - peel) / (2 * L) * (2 * L);
    if (count != 0) {
        if ((reinterpret_cast<uintptr_t>(s + peel) & 15) == 0)
            Blocks<Rule, Skip, true>(s + peel, d + peel, count, rule);
        else
            Blocks<Rule, Skip, false>(s + peel, d + peel, count, rule);
    }
    Ones(s, d, peel + count, n, rule);
}

}  // namespace thresh
KZR_END

#endif  // PSTHRESHVAL_IMPL_H
