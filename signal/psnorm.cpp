// Normalisation (x - vSub) * (1 / vDiv): the checked float entry and the
// family of kernels (float, complex float, 16-bit and complex 16-bit
// integers with a scale multiplier and saturation).
//
// The division is done once, as a reciprocal; every element costs a
// subtraction and a multiplication. The float kernel takes eight elements per
// step (two 16-byte registers, or one 32-byte register in the AVX build) and
// computes the last len mod 8 on the x87 unit in extended precision (one
// rounding to float), which spares a partial vector.
// The other kernels use the same single-precision arithmetic for every
// element. The 16-bit kernels are one scheme over a stream of 16-bit parts
// whose subtrahend repeats with period 1 (real) or 2 (complex).
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kzr_lanes.h"

#if !KZR_IS_J5

KZR_BEGIN
namespace norm {

using namespace lanes;

// Clamps of the 16-bit kernels before the conversion to int32: the largest
// float below 2^31 above, and -2^31 (the SSE2 build: -2147483520) below;
// saturation to 16 bits makes the two lower clamps equivalent.
constexpr float kUpperClamp = 2147483520.0f;
constexpr float kLowerClamp = KZR_IS_J2 ? -2147483520.0f : -2147483648.0f;
constexpr size_t kStep = 8;

typedef float UFloat __attribute__((aligned(1), may_alias));

// ---- float -------------------------------------------------------------

// `count` floats (a multiple of 8) as (x - sub) * r in single precision, in
// the widest float registers of the build.
template <class D, bool Aligned>
inline void FloatBlocks(const float* s, float* d, size_t count, float vSub, float r) {
    typedef Vec<D> V;
    constexpr size_t L = D::kLanes;
    const V vs = Set1(D(), vSub), vr = Set1(D(), r);
    for (size_t i = 0; i < count; i += kStep) {
        V x[kStep / L];
        for (size_t k = 0; k < kStep / L; ++k) x[k] = LoadAs<Aligned>(D(), s + i + k * L);
        for (size_t k = 0; k < kStep / L; ++k) StoreAs<Aligned>(d + i + k * L, Mul(Sub(x[k], vs), vr));
    }
}

inline void Float(float vSub, float vDiv, const float* s, float* d, size_t len) {
    typedef Wide<float> D;
    const size_t count = len / kStep * kStep;
    if (count != 0) {
        const float r = 1.0f / vDiv;
        if (((reinterpret_cast<uintptr_t>(s) | reinterpret_cast<uintptr_t>(d)) & (sizeof(Vec<D>) - 1)) == 0)
            FloatBlocks<D, true>(s, d, count, vSub, r);
        else
            FloatBlocks<D, false>(s, d, count, vSub, r);
    }
    if (count == len) return;
    // The tail on the x87 unit, in its current precision: the reciprocal and
    // the difference unrounded to float, the product rounded once.
    const long double r = 1.0L / (long double)vDiv;
    const UFloat* us = reinterpret_cast<const UFloat*>(s);
    UFloat* ud = reinterpret_cast<UFloat*>(d);
    for (size_t i = count; i < len; ++i) ud[i] = (float)(((long double)us[i] - (long double)vSub) * r);
}

// ---- complex float -------------------------------------------------------

// Interleaved (re, im) floats: 16 per step (eight elements), then one
// element at a time with the same single-precision operations.
inline void Complex(KzrComplex32f vSub, float vDiv, const KzrComplex32f* src, KzrComplex32f* dst,
                    size_t len) {
    const float* s = reinterpret_cast<const float*>(src);
    float* d = reinterpret_cast<float*>(dst);
    const __m128 r = _mm_div_ps(_mm_set1_ps(1.0f), _mm_set1_ps(vDiv));
    const __m128 sub = _mm_setr_ps(vSub.re, vSub.im, vSub.re, vSub.im);
    const size_t floats = 2 * len, count = floats / 16 * 16;
    for (size_t i = 0; i < count; i += 16) {
        const __m128 x0 = _mm_loadu_ps(s + i), x1 = _mm_loadu_ps(s + i + 4);
        const __m128 x2 = _mm_loadu_ps(s + i + 8), x3 = _mm_loadu_ps(s + i + 12);
        _mm_storeu_ps(d + i, _mm_mul_ps(_mm_sub_ps(x0, sub), r));
        _mm_storeu_ps(d + i + 4, _mm_mul_ps(_mm_sub_ps(x1, sub), r));
        _mm_storeu_ps(d + i + 8, _mm_mul_ps(_mm_sub_ps(x2, sub), r));
        _mm_storeu_ps(d + i + 12, _mm_mul_ps(_mm_sub_ps(x3, sub), r));
    }
    for (size_t i = count; i < floats; i += 2) {
        // The element in both halves, so the unused lanes raise no other flag.
        __m128 x = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(s + i)));
        x = _mm_movelh_ps(x, x);
        _mm_store_sd(reinterpret_cast<double*>(d + i), _mm_castps_pd(_mm_mul_ps(_mm_sub_ps(x, sub), r)));
    }
}

// ---- 16-bit parts ------------------------------------------------------

// Four int32 lanes (x - sub, wrapping) to four saturated 16-bit results:
// to float, times r, times scale, clamped (a NaN to the upper clamp), to
// int32 in the current rounding mode.
struct IntOps {
    __m128 r, scale, hi, lo;
    __m128i Lanes(__m128i v) const {
        __m128 f = _mm_mul_ps(_mm_mul_ps(_mm_cvtepi32_ps(v), r), scale);
        f = _mm_max_ps(_mm_min_ps(f, hi), lo);
        return _mm_cvtps_epi32(f);
    }
};

inline IntOps MakeIntOps(int vDiv, float scale) {
    const __m128 div = _mm_cvtsi32_ss(_mm_setzero_ps(), vDiv);
    const __m128 r = _mm_div_ss(_mm_set_ss(1.0f), div);
    return {_mm_shuffle_ps(r, r, 0), _mm_set1_ps(scale), _mm_set1_ps(kUpperClamp),
            _mm_set1_ps(kLowerClamp)};
}

// `parts` 16-bit values; sub0 applies to even parts and sub1 to odd ones.
inline void Int16(const int16_t* s, int16_t* d, size_t parts, int32_t sub0, int32_t sub1,
                  const IntOps& ops) {
    const __m128i sub = _mm_setr_epi32(sub0, sub1, sub0, sub1);
    const size_t count = parts / kStep * kStep;
    for (size_t i = 0; i < count; i += kStep) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
        const __m128i a = ops.Lanes(_mm_sub_epi32(lo, sub));
        const __m128i b = ops.Lanes(_mm_sub_epi32(hi, sub));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packs_epi32(a, b));
    }
    for (size_t i = count; i < parts; ++i) {
        int16_t x;
        memcpy(&x, s + i, 2);
        const uint32_t v = (uint32_t)(int32_t)x - (uint32_t)((i & 1) ? sub1 : sub0);
        const int32_t w = _mm_cvtsi128_si32(ops.Lanes(_mm_set1_epi32((int32_t)v)));
        const int16_t y = (int16_t)(w > 32767 ? 32767 : w < -32768 ? -32768 : w);
        memcpy(d + i, &y, 2);
    }
}

}  // namespace norm
KZR_END

// The kernels of this build: _ZRB in j2, _J3 in j4, j6 and j7.
#if KZR_IS_J2
#define NRMLZ(name) KZR_FN(name##_ZRB)
#else
#define NRMLZ(name) KZR_FN(name##_J3)
#endif

extern "C" {

KZRAPI void NRMLZ(kzrsNrmlz_32f)(float vSub, float vDiv, const float* pSrc, float* pDst, int len) {
    if (len > 0) kzr::KZR_BUILD::norm::Float(vSub, vDiv, pSrc, pDst, (size_t)len);
}

KZRAPI void NRMLZ(kzrsNrmlz_32fc)(KzrComplex32f vSub, float vDiv, const KzrComplex32f* pSrc,
                                  KzrComplex32f* pDst, int len) {
    if (len > 0) kzr::KZR_BUILD::norm::Complex(vSub, vDiv, pSrc, pDst, (size_t)len);
}

KZRAPI void NRMLZ(kzrsNrmlz_16s)(int vSub, int vDiv, const int16_t* pSrc, int16_t* pDst, int len,
                                 float scale) {
    namespace n = kzr::KZR_BUILD::norm;
    if (len > 0) n::Int16(pSrc, pDst, (size_t)len, vSub, vSub, n::MakeIntOps(vDiv, scale));
}

KZRAPI void NRMLZ(kzrsNrmlz_16sc)(int vSubRe, int vSubIm, int vDiv, const KzrComplex16s* pSrc,
                                  KzrComplex16s* pDst, int len, float scale) {
    namespace n = kzr::KZR_BUILD::norm;
    if (len > 0)
        n::Int16(reinterpret_cast<const int16_t*>(pSrc), reinterpret_cast<int16_t*>(pDst),
                 2 * (size_t)len, vSubRe, vSubIm, n::MakeIntOps(vDiv, scale));
}

// Divisors below the smallest normal float in magnitude (zeros and
// denormals) are refused; a NaN passes the ordered test.
KZRAPI KzrStatusCode KZR_FN(kzrsNormalize_32f)(const float* pSrc, float* pDst, int len, float vSub,
                                               float vDiv) {
    if (pSrc == nullptr || pDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    uint32_t bits;
    memcpy(&bits, &vDiv, 4);
    if ((bits & 0x7FFFFFFFu) < 0x00800000u) return kzrStsDivByZeroErr;
    NRMLZ(kzrsNrmlz_32f)(vSub, vDiv, pSrc, pDst, len);
    return kzrStsNoErr;
}

}  // extern "C"

#undef NRMLZ

#endif  // !KZR_IS_J5
