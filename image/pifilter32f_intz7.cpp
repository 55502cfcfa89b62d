// Narrow-image AVX path of the one-channel 8u, 16u and 16s 2-D filters (j7):
// the row loops j7_ownCFilter32f_{8u,16u,16s}_C1R and their step kernels.
//
// Every destination row is cut into an 8-pixel step (width rounded down to a
// multiple of 8, partial sums kept in the caller's float work row), a
// 4-pixel step (when bit 2 of the width is set) and a last-pixels step (the
// 1 to 3 pixels left). Each step has kernels specialised for kernel widths 3
// and 5 (the 8u 8-pixel step also 7) and a general kernel.
//
// Sum of one output: 0, then the footprint rows from the top; the products
// q0..q(m-1) of a row (sample times tap, the kernel read backwards) join the
// running sum as
//   - paired (one block of 3, 5, 7 or 8): + q0, + (q1 + q2), + (q3 + q4),
//     + (q5 + q6), + q7, as far as the block reaches;
//   - chained (the 1 to 7 products after the blocks of 8): + q0, + q1, + q2,
//     then + (q3 + q4) or + q3, then + (q5 + q6) or + q5.
// General kernels add blocks of 8 paired and the rest chained; specialised
// kernels add the whole row as one paired block, except the 3-tap
// last-pixels kernels, which chain.
//
// Conversion: clamp (min with the type's maximum, or max with 0 for 16u),
// round with the current rounding mode, saturate. Which operand order the
// clamp takes fixes what a NaN sum gives: it passes through to the integer
// conversion in the 8-pixel step (and the 8u last pixels), and becomes the
// bound elsewhere.
//
// Kernels read only the samples of the footprints of the pixels they compute
// and write only those pixels; no operand needs more than element alignment.
// A byte step that is not a whole number of samples acts as the next smaller
// one.
#include "kzr_build.h"

#if KZR_IS_J7

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kzr_lanes.h"
#include "pifilter_ref.h"

KZR_BEGIN
namespace narrow {

using namespace lanes;

template <class T> inline int Elems(int step) { return sizeof(T) == 1 ? step : step >> 1; }

// ---------------------------------------------------------------------------
// Sample loads, widened exactly to float; the UpTo forms read only n samples
// (none for n <= 0) and zero the other lanes.

// Eight samples: one load of 8 x sizeof(T) bytes, each half widened.
template <class T>
inline __m256 Load8(const T* p) {
    typedef Wide<T> D;
    const __m128i x = LoadN<8>(D(), p);
    return ConvertTo(F32x8(),
                     Join(PromoteTo(I32x4(), D(), x), PromoteTo(I32x4(), D(), ShiftRightBytes<4 * sizeof(T)>(x))));
}
// The partial loads widen in memory and load whole vectors.
template <class T>
inline __m256 LoadUpTo8(const T* p, int n) {
    if (n >= 8) return Load8(p);
    alignas(32) int32_t t[8] = {};
    for (int i = 0; i < n; ++i) t[i] = p[i];
    return ConvertTo(F32x8(), Load(I32x8(), t));
}
template <class T>
inline __m128 LoadUpTo4(const T* p, int n) {
    if (n >= 4) return LoadWiden(F32x4(), p);
    alignas(16) int32_t t[4] = {};
    for (int i = 0; i < n; ++i) t[i] = p[i];
    return ConvertTo(F32x4(), Load(I32x4(), t));
}

// Windows 0..7 of eight pixels (window j: samples j..j+7) from samples 0..7
// (c) and 8..15 (n): window 4 swaps in the 128-bit halves, the others blend
// with it and rotate each half.
inline void Windows8(__m256 c, __m256 n, __m256* w) {
    const __m256 h = _mm256_permute2f128_ps(c, n, 0x21);
    w[0] = c;
    w[1] = _mm256_permute_ps(_mm256_blend_ps(c, h, 0x11), _MM_SHUFFLE(0, 3, 2, 1));
    w[2] = _mm256_permute_ps(_mm256_blend_ps(c, h, 0x33), _MM_SHUFFLE(1, 0, 3, 2));
    w[3] = _mm256_permute_ps(_mm256_blend_ps(c, h, 0x77), _MM_SHUFFLE(2, 1, 0, 3));
    w[4] = h;
    w[5] = _mm256_permute_ps(_mm256_blend_ps(h, n, 0x11), _MM_SHUFFLE(0, 3, 2, 1));
    w[6] = _mm256_permute_ps(_mm256_blend_ps(h, n, 0x33), _MM_SHUFFLE(1, 0, 3, 2));
    w[7] = _mm256_permute_ps(_mm256_blend_ps(h, n, 0x77), _MM_SHUFFLE(2, 1, 0, 3));
}
// Windows 0..7 of four pixels from samples 0..3 (a), 4..7 (b), 8..11 (c).
inline void Windows4(__m128 a, __m128 b, __m128 c, __m128* w) {
    w[0] = a;
    w[1] = Extract<1>(a, b);
    w[2] = Extract<2>(a, b);
    w[3] = Extract<3>(a, b);
    w[4] = b;
    w[5] = Extract<1>(b, c);
    w[6] = Extract<2>(b, c);
    w[7] = Extract<3>(b, c);
}

// ---------------------------------------------------------------------------
// The order of additions, once for one pixel (float), four (__m128) and
// eight (__m256).

// Lanes L: 1 (a float), 4 (__m128) or 8 (__m256).
template <int L> using FL = Simd<float, L>;

template <class V>
inline V Paired(V acc, const V* q, int m) {
    acc = Add(acc, q[0]);
    if (m >= 3) acc = Add(acc, Add(q[1], q[2]));
    if (m >= 5) acc = Add(acc, Add(q[3], q[4]));
    if (m >= 7) acc = Add(acc, Add(q[5], q[6]));
    if (m == 8) acc = Add(acc, q[7]);
    return acc;
}
template <class V>
inline V Chained(V acc, const V* q, int r) {
    for (int j = 0; j < r && j < 3; ++j) acc = Add(acc, q[j]);
    if (r >= 5) acc = Add(acc, Add(q[3], q[4]));
    else if (r == 4) acc = Add(acc, q[3]);
    if (r == 7) acc = Add(acc, Add(q[5], q[6]));
    else if (r == 6) acc = Add(acc, q[5]);
    return acc;
}

// Adds one footprint row onto acc. `win(c0, n, w)` gives the sample vectors
// of window columns c0..c0+n-1; column j meets the tap t[-j]. KW: 3, 5 or 7
// for a specialised kernel (one paired block), 0 for the general order.
template <int KW, int L, class Win, class V = Vec<FL<L>>>
inline V AddRow(V acc, const Win& win, const float* t, int kW) {
    typedef FL<L> D;
    V w[8], q[8];
    if (KW != 0) {
        win(0, KW, w);
        for (int j = 0; j < KW; ++j) q[j] = Mul(w[j], Set1(D(), t[-j]));
        return Paired(acc, q, KW);
    }
    int c = 0;
    for (; c + 8 <= kW; c += 8) {
        win(c, 8, w);
        for (int j = 0; j < 8; ++j) q[j] = Mul(w[j], Set1(D(), t[-(c + j)]));
        acc = Paired(acc, q, 8);
    }
    if (c < kW) {
        const int r = kW - c;
        win(c, r, w);
        for (int j = 0; j < r; ++j) q[j] = Mul(w[j], Set1(D(), t[-(c + j)]));
        acc = Chained(acc, q, r);
    }
    return acc;
}

// ---------------------------------------------------------------------------
// Conversion and stores.

// Saturating narrowing of 32-bit results to T, in the low lanes.
template <class T>
inline __m128i Narrow(__m128i lo, __m128i hi) {
    if (sizeof(T) == 1) return DemoteTo(U8x16(), DemoteTo(I16x8(), lo, hi), Zero(I16x8()));
    if (std::is_same<T, int16_t>::value) return DemoteTo(I16x8(), lo, hi);
    return DemoteTo(U16x8(), lo, hi);
}
// Clamp, current-mode conversion, narrowing. PassNaN: the clamp lets a NaN
// through (it converts to the most negative integer); otherwise a NaN
// becomes the bound.
template <class T> constexpr float kBound = sizeof(T) == 1 ? 255.0f : std::is_same<T, int16_t>::value ? 32767.0f : 0.0f;
template <class T, bool PassNaN, int L, class V = Vec<FL<L>>>
inline V Clamp(V v) {
    const V b = Set1(FL<L>(), kBound<T>);
    if (std::is_same<T, uint16_t>::value) return PassNaN ? Max(b, v) : Max(v, b);
    return PassNaN ? Min(b, v) : Min(v, b);
}
template <class T, bool PassNaN>
inline __m128i Convert8(__m256 v) {
    const __m256i i = RoundToInt(Clamp<T, PassNaN, 8>(v));
    return Narrow<T>(LowerHalf(i), UpperHalf(i));
}
template <class T, bool PassNaN>
inline __m128i Convert4(__m128 v) {
    const __m128i i = RoundToInt(Clamp<T, PassNaN, 4>(v));
    return Narrow<T>(i, i);
}
// Stores the first n results (1, 4 or 8).
template <class T>
inline void StoreFirst(T* d, __m128i v, int n) {
    alignas(16) T t[16];
    Store(t, v);
    memcpy(d, t, (size_t)n * sizeof(T));
}

// ---------------------------------------------------------------------------
// The three steps. pSrc: footprint origin of the step's first pixel;
// pKLast: the last tap; rows of the kernel lie kW taps apart.

// 8-pixel step: count pixels (a multiple of 8) in groups of 8; the footprint
// rows go in the outer loop, the partial sums through pWork.
template <int KW, class T>
void Deploy8(int srcStep, T* pDst, const float* pKLast, int kW, int kH, const T* pSrc, float* pWork, int count) {
    const int sS = Elems<T>(srcStep);
    const int foot = count + kW - 1;  // samples of a footprint row
    for (int i = 0; i < kH; ++i) {
        const T* row = pSrc + (ptrdiff_t)i * sS;
        const float* t = pKLast - (ptrdiff_t)i * kW;
        for (int x = 0; x < count; x += 8) {
            auto win = [&](int c0, int, __m256* w) {
                const int lim = foot - x - c0;
                Windows8(LoadUpTo8(row + x + c0, lim), LoadUpTo8(row + x + c0 + 8, lim - 8), w);
            };
            const __m256 acc = i == 0 ? Zero(F32x8()) : LoadU(F32x8(), pWork + x);
            StoreU(pWork + x, AddRow<KW, 8>(acc, win, t, kW));
        }
    }
    for (int x = 0; x < count; x += 8) StoreFirst(pDst + x, Convert8<T, true>(LoadU(F32x8(), pWork + x)), 8);
}

// 4-pixel step: four sums in the lanes of one vector, over every row.
template <int KW, class T>
void Deploy4(int srcStep, T* pDst, const float* pKLast, int kW, int kH, const T* pSrc) {
    const int sS = Elems<T>(srcStep);
    const int foot = 4 + kW - 1;
    __m128 acc = Zero(F32x4());
    for (int i = 0; i < kH; ++i) {
        const T* row = pSrc + (ptrdiff_t)i * sS;
        auto win = [&](int c0, int, __m128* w) {
            const int lim = foot - c0;
            Windows4(LoadUpTo4(row + c0, lim), LoadUpTo4(row + c0 + 4, lim - 4), LoadUpTo4(row + c0 + 8, lim - 8), w);
        };
        acc = AddRow<KW, 4>(acc, win, pKLast - (ptrdiff_t)i * kW, kW);
    }
    StoreFirst(pDst, Convert4<T, false>(acc), 4);
}

// Last-pixels step: n pixels one at a time.
template <int KW, class T>
void Last(int srcStep, T* pDst, const float* pKLast, int kW, int kH, const T* pSrc, int n) {
    const int sS = Elems<T>(srcStep);
    for (int p = 0; p < n; ++p) {
        float acc = 0.0f;
        for (int i = 0; i < kH; ++i) {
            const T* s = pSrc + (ptrdiff_t)i * sS + p;
            auto win = [&](int c0, int m, float* w) {
                for (int j = 0; j < m; ++j) w[j] = (float)s[c0 + j];
            };
            acc = AddRow<KW, 1>(acc, win, pKLast - (ptrdiff_t)i * kW, kW);
        }
        StoreFirst(pDst + p, Convert4<T, sizeof(T) == 1>(SetLane0(F32x4(), acc)), 1);
    }
}

}  // namespace narrow
KZR_END

using namespace kzr::KZR_BUILD::narrow;

// The exported step kernels of one pixel type.
#define NARROW_DEPLOY8(kw, tag, T)                                                                              \
    KZRAPI void KZR_FN(ownDeploy8_##kw##xX_##tag##_C1R)(int srcStep, T* pDst, const float* pKLast, int kH,       \
                                                        const T* pSrc, float* pWork, int count) {              \
        Deploy8<kw>(srcStep, pDst, pKLast, kw, kH, pSrc, pWork, count);                                         \
    }
#define NARROW_STEPS(tag, T)                                                                                    \
    NARROW_DEPLOY8(3, tag, T)                                                                                   \
    NARROW_DEPLOY8(5, tag, T)                                                                                   \
    KZRAPI void KZR_FN(ownDeploy4_3xX_##tag##_C1R)(int srcStep, T* pDst, const float* pKLast, int kH,            \
                                                   const T* pSrc) {                                             \
        Deploy4<3>(srcStep, pDst, pKLast, 3, kH, pSrc);                                                         \
    }                                                                                                           \
    KZRAPI void KZR_FN(ownDeploy4_5xX_##tag##_C1R)(int srcStep, T* pDst, const float* pKLast, int kH,            \
                                                   const T* pSrc) {                                             \
        Deploy4<5>(srcStep, pDst, pKLast, 5, kH, pSrc);                                                         \
    }                                                                                                           \
    KZRAPI void KZR_FN(ownLast3xX_##tag##_C1R)(int srcStep, T* pDst, const float* pKLast, int kH, const T* pSrc, \
                                               int n) {                                                         \
        Last<0>(srcStep, pDst, pKLast, 3, kH, pSrc, n);                                                         \
    }                                                                                                           \
    KZRAPI void KZR_FN(ownLast5xX_##tag##_C1R)(int srcStep, T* pDst, const float* pKLast, int kH, const T* pSrc, \
                                               int n) {                                                         \
        Last<5>(srcStep, pDst, pKLast, 5, kH, pSrc, n);                                                         \
    }                                                                                                           \
    KZRAPI void KZR_FN(ownLast_##tag##_C1R)(int srcStep, T* pDst, const float* pKLast, int kW, int kH,           \
                                            const T* pSrc, int n) {                                             \
        Last<0>(srcStep, pDst, pKLast, kW, kH, pSrc, n);                                                        \
    }

extern "C" {
NARROW_STEPS(8u, uint8_t)
NARROW_STEPS(16u, uint16_t)
NARROW_STEPS(16s, int16_t)
NARROW_DEPLOY8(7, 8u, uint8_t)
}
#undef NARROW_STEPS
#undef NARROW_DEPLOY8

KZR_BEGIN
namespace narrow {

// The row loop: each row's 8-, 4- and last-pixels steps, each with the
// kernel of the member table.
template <class T> struct Members;
#define NARROW_MEMBERS(tag, T, seven)                                                                           \
    template <> struct Members<T> {                                                                             \
        static void Deploy8(int ss, T* d, const float* k, int kW, int kH, const T* s, float* wk, int count) {    \
            if (kW == 3) KZR_FN(ownDeploy8_3xX_##tag##_C1R)(ss, d, k, kH, s, wk, count);                          \
            else if (kW == 5) KZR_FN(ownDeploy8_5xX_##tag##_C1R)(ss, d, k, kH, s, wk, count);                     \
            else if (kW == 7 && seven) narrow::Deploy8<7>(ss, d, k, 7, kH, s, wk, count);                       \
            else narrow::Deploy8<0>(ss, d, k, kW, kH, s, wk, count);                                            \
        }                                                                                                       \
        static void Deploy4(int ss, T* d, const float* k, int kW, int kH, const T* s) {                          \
            if (kW == 3) KZR_FN(ownDeploy4_3xX_##tag##_C1R)(ss, d, k, kH, s);                                     \
            else if (kW == 5) KZR_FN(ownDeploy4_5xX_##tag##_C1R)(ss, d, k, kH, s);                                \
            else narrow::Deploy4<0>(ss, d, k, kW, kH, s);                                                       \
        }                                                                                                       \
        static void Last(int ss, T* d, const float* k, int kW, int kH, const T* s, int n) {                      \
            if (kW == 3) KZR_FN(ownLast3xX_##tag##_C1R)(ss, d, k, kH, s, n);                                      \
            else if (kW == 5) KZR_FN(ownLast5xX_##tag##_C1R)(ss, d, k, kH, s, n);                                 \
            else KZR_FN(ownLast_##tag##_C1R)(ss, d, k, kW, kH, s, n);                                             \
        }                                                                                                       \
    };
NARROW_MEMBERS(8u, uint8_t, true)
NARROW_MEMBERS(16u, uint16_t, false)
NARROW_MEMBERS(16s, int16_t, false)
#undef NARROW_MEMBERS

// Without a work row the 8-pixel step has nowhere to keep its sums: such a
// band (an outside call at width 8 or more) goes to the reference loop.
template <class T>
KzrStatusCode CFilter(const T* pSrc, int srcStep, T* pDst, int dstStep, int width, int height, const float* pKernel,
                      int kW, int kH, int ax, int ay, float* pWork) {
    if (height <= 0 || width <= 0) return kzrStsNoErr;
    typedef Members<T> M;
    const int sS = Elems<T>(srcStep), dS = Elems<T>(dstStep);
    const int ss = sS * (int)sizeof(T);
    const T* origin = pSrc + ((ptrdiff_t)ay - (kH - 1)) * sS + ((ptrdiff_t)ax - (kW - 1));
    const float* last = pKernel + (ptrdiff_t)kW * kH - 1;
    if (width >= 8 && pWork == nullptr) {
        filt::RefLoop<1, false>(origin, sS, pDst, dS, width, height, last, kW, kH);
        return kzrStsNoErr;
    }
    const int eight = width & ~7;
    for (int y = 0; y < height; ++y) {
        const T* s = origin + (ptrdiff_t)y * sS;
        T* d = pDst + (ptrdiff_t)y * dS;
        if (eight > 0) M::Deploy8(ss, d, last, kW, kH, s, pWork, eight);
        int i = eight;
        if (width & 4) {
            M::Deploy4(ss, d + i, last, kW, kH, s + i);
            i += 4;
        }
        if (i < width) M::Last(ss, d + i, last, kW, kH, s + i, width - i);
    }
    return kzrStsNoErr;
}

}  // namespace narrow
KZR_END

#define NARROW_ROWLOOP(tag, T)                                                                                    \
    KZRAPI KzrStatusCode KZR_FN(ownCFilter32f_##tag##_C1R)(const T* pSrc, int srcStep, T* pDst, int dstStep,       \
                                                           int width, int height, const float* pKernel, int kW,    \
                                                           int kH, int anchorX, int anchorY, float* pWork) {       \
        return kzr::KZR_BUILD::narrow::CFilter(pSrc, srcStep, pDst, dstStep, width, height, pKernel, kW, kH,       \
                                               anchorX, anchorY, pWork);                                           \
    }
extern "C" {
NARROW_ROWLOOP(8u, uint8_t)
NARROW_ROWLOOP(16u, uint16_t)
NARROW_ROWLOOP(16s, int16_t)
}
#undef NARROW_ROWLOOP

#endif  // KZR_IS_J7
