// Vector operations by element type (float, double, int16, int32) on
// 16-byte registers, shared by the square and threshold kernels: loads and
// stores (aligned or not, and of one element at any address), arithmetic,
// comparisons giving lane masks, mask logic, and the split of interleaved
// complex data into real and imaginary registers.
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
    static constexpr size_t kLanes = 4;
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
    static constexpr size_t kLanes = 2;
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
    static constexpr size_t kLanes = 16 / sizeof(T);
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

}  // namespace vops
KZR_END

#endif  // PSVECOPS_IMPL_H
