// Sums of double, complex double and 16-bit integer vectors (the SSE builds'
// family of sum kernels; the AVX build has none).
//
// The double sums keep two-lane vectors whose grouping follows the address
// of the data. The 16-bit sums are exact: 32-bit integer lanes per block of
// 65536 elements, block totals in 64-bit integers, so the grouping cannot
// change a result; their scaling partners round the exact sum to int32.
#include "psstat_impl.h"

#if !KZR_IS_J7

KZR_BEGIN
namespace stat {

// The sum's vector W of two lanes, then the last elements: a group of four
// as two pairs, a pair, and a single element into lane 0.
template <bool Al>
inline __m128d Sum64fBody(const double* x, size_t n, __m128d seed) {
    const __m128d z = Zero(F64x2());
    __m128d V[4] = {seed, z, z, z};
    size_t i = Groups4<AddOp, F64x2, Al>(x, 0, n, V);
    __m128d W = Add(Add(V[0], V[1]), Add(V[2], V[3]));
    for (; i + 2 <= n; i += 2) W = Add(W, LoadAs<Al>(F64x2(), x + i));
    if (i < n) W = _mm_add_sd(W, LoadN<1>(F64x2(), x + i));
    return W;
}

// A first element at an address with its 8 bit set seeds lane 0 of the
// first vector; the rest follows in groups of eight (element 2v and 2v + 1
// into vector v). The result is lane 1 + lane 0.
double Sum64f(const double* x, size_t n) {
    const uintptr_t a = Addr(x);
    __m128d seed = Zero(F64x2());
    if ((a & 8) != 0) {
        seed = LoadN<1>(F64x2(), x);
        ++x;
        --n;
    }
    const __m128d W = (a & 7) == 0 ? Sum64fBody<true>(x, n, seed) : Sum64fBody<false>(x, n, seed);
    return LaneD(W, 1) + LaneD(W, 0);
}

// Two-lane elements from p (a multiple of 16 bytes when Al): four vectors
// take groups of four (element v into vector v), merged as
// (V0 + V2) + (V1 + V3), then the last one to three elements in order.
// Unaligned data goes element by element into one sum.
template <bool Al>
inline __m128d Sum2Lanes(const double* p, size_t n, __m128d seed) {
    size_t i = 0;  // doubles
    if (Al) {
        const __m128d z = Zero(F64x2());
        __m128d V[4] = {seed, z, z, z};
        i = Groups4<AddOp, F64x2, true>(p, 0, 2 * n, V);
        seed = Add(Add(V[0], V[2]), Add(V[1], V[3]));
    }
    for (; i < 2 * n; i += 2) seed = Add(seed, LoadAs<Al>(F64x2(), p + i));
    return seed;
}

// At an address with its 8 bit set the data is read one double further on:
// the real part of element 0 seeds lane 1, each step takes (im[k],
// re[k + 1]), so lane 0 sums the imaginary parts; the last imaginary part
// is added at the end and the lanes are exchanged back.
void Sum64fc(const double* x, size_t n, KzrComplex64f* out) {
    const uintptr_t a = Addr(x);
    const bool shifted = (a & 8) != 0;
    const __m128d seed = shifted ? _mm_set_pd(Get(x), 0.0) : Zero(F64x2());
    const double* p = shifted ? x + 1 : x;
    const size_t m = shifted ? n - 1 : n;
    __m128d W = (a & 7) == 0 ? Sum2Lanes<true>(p, m, seed) : Sum2Lanes<false>(p, m, seed);
    if (shifted) {
        W = _mm_add_sd(W, LoadN<1>(F64x2(), x + 2 * n - 1));
        W = _mm_shuffle_pd(W, W, 1);
    }
    out->re = LaneD(W, 0);
    out->im = LaneD(W, 1);
}

// ---- exact 16-bit sums ------------------------------------------------------

constexpr size_t kBlock16 = 65536;  // elements per block of 32-bit lanes

inline int64_t Total(__m128i v) {
    int32_t a[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a), v);
    return (int64_t)a[0] + a[1] + a[2] + a[3];
}

// Exact sums of n int16 values taken with stride 1 (Parts = 1) or of the
// real and imaginary parts of n interleaved pairs (Parts = 2).
template <int Parts>
inline void Sum16s(const int16_t* x, size_t n, int64_t (&sum)[Parts]) {
    const size_t count = n * Parts;  // int16 values
    const __m128i ones = _mm_set1_epi16(1);
    for (int k = 0; k < Parts; ++k) sum[k] = 0;
    size_t i = 0;
    while (count - i >= 16) {
        const size_t end = i + (count - i < kBlock16 * Parts ? count - i : kBlock16 * Parts) / 16 * 16;
        __m128i a0 = _mm_setzero_si128(), a1 = a0, b0 = a0, b1 = a0;
        for (; i < end; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i + 8));
            if (Parts == 1) {
                a0 = _mm_add_epi32(a0, _mm_madd_epi16(v, ones));
                a1 = _mm_add_epi32(a1, _mm_madd_epi16(w, ones));
            } else {
                // Even int16 values (real parts) and odd ones (imaginary), sign-extended.
                a0 = _mm_add_epi32(a0, _mm_srai_epi32(_mm_slli_epi32(v, 16), 16));
                a1 = _mm_add_epi32(a1, _mm_srai_epi32(_mm_slli_epi32(w, 16), 16));
                b0 = _mm_add_epi32(b0, _mm_srai_epi32(v, 16));
                b1 = _mm_add_epi32(b1, _mm_srai_epi32(w, 16));
            }
        }
        sum[0] += Total(_mm_add_epi32(a0, a1));
        if (Parts == 2) sum[Parts - 1] += Total(_mm_add_epi32(b0, b1));
    }
    for (; i < count; ++i) sum[i % Parts] += Get(x + i);
}

// sum * 2^-scaleFactor (exact halvings or doublings), rounded to int32 with
// the current SSE rounding mode and saturated. Halving stops once the value
// no longer changes and doubling once it is far past the int32 range: the
// rounded result is settled then.
inline int32_t Scale(double v, int scaleFactor) {
    if (scaleFactor > 0) {
        for (int k = 0; k < scaleFactor; ++k) {
            const double h = v * 0.5;
            if (h == v) break;
            v = h;
        }
    } else {
        for (int k = 0; k > scaleFactor && v != 0.0 && v < 0x1p33 && v > -0x1p33; --k) v = v * 2.0;
    }
    if (v > 2147483647.0) v = 2147483647.0;
    if (v < -2147483648.0) v = -2147483648.0;
    return _mm_cvtsd_si32(_mm_set_sd(v));
}

}  // namespace stat
KZR_END

using namespace kzr::KZR_BUILD;

extern "C" {

KZRAPI double KZR_FN(ownkzrsSum_64f)(const double* pSrc, int len) {
    return len > 0 ? stat::Sum64f(pSrc, (size_t)len) : 0.0;
}

KZRAPI void KZR_FN(ownkzrsSum_64fc)(const KzrComplex64f* pSrc, int len, KzrComplex64f* pSum) {
    if (len > 0) stat::Sum64fc(reinterpret_cast<const double*>(pSrc), (size_t)len, pSum);
}

// The exact sum of a 16-bit vector, for ownkzrsSum_16s32s_ASM.
KZRAPI double KZR_FN(ownkzrsSum_16s64f)(const int16_t* pSrc, int len) {
    int64_t s[1] = {0};
    if (len > 0) stat::Sum16s<1>(pSrc, (size_t)len, s);
    return (double)s[0];
}

KZRAPI int32_t KZR_FN(ownkzrsSum_16s32s_ASM)(double sum, int scaleFactor) {
    return stat::Scale(sum, scaleFactor);
}

// The exact sums of the real and imaginary parts, for ownkzrsSum_16sc32sc_ASM.
KZRAPI void KZR_FN(ownkzrsSum_16sc64fc)(const KzrComplex16s* pSrc, int len, KzrComplex64f* pSum) {
    int64_t s[2] = {0, 0};
    if (len > 0) stat::Sum16s<2>(reinterpret_cast<const int16_t*>(pSrc), (size_t)len, s);
    pSum->re = (double)s[0];
    pSum->im = (double)s[1];
}

KZRAPI void KZR_FN(ownkzrsSum_16sc32sc_ASM)(double re, double im, KzrComplex32s* pDst, int scaleFactor) {
    pDst->re = stat::Scale(re, scaleFactor);
    pDst->im = stat::Scale(im, scaleFactor);
}

}  // extern "C"

#endif  // !KZR_IS_J7
