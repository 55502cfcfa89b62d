// Stand-in: instruction-level integer filter modules.
//  - Row modules: every output its taps added in tap order, converted in the
//    current rounding mode and saturated (the four-channel forms' few other
//    orders are not modelled); 16-bit one- and three-channel forms decline
//    at a row that starts on an odd address.
//  - Two-row steps: the common form exactly (tap groups, the orders of the
//    passes, the tail summed from +0 and then added).
//  - Three-row column steps: exactly their contracts.
#include "standin_firintmod.h"

#include <immintrin.h>

#include "standin_intcommon.h"

KZR_BEGIN
namespace standin {

// Current-mode conversion with the modules' saturation (NaN to the lower
// bound of the 8u and 16-bit types).
inline int32_t Cvt(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }
inline void PutCurrent(uint8_t* d, float v) {
    const int32_t i = v >= 255.0f ? 255 : Cvt(v);
    *d = (uint8_t)(i < 0 ? 0 : i > 255 ? 255 : i);
}
inline void PutCurrent(int16_t* d, float v) {
    const int32_t i = v >= 32767.0f ? 32767 : Cvt(v);
    *d = (int16_t)(i < -32768 ? -32768 : i > 32767 ? 32767 : i);
}
inline void PutCurrent(uint16_t* d, float v) {
    const int32_t i = v >= 65535.0f ? 65535 : Cvt(v);
    *d = (uint16_t)(i < 0 ? 0 : i > 65535 ? 65535 : i);
}

template <class T, int Ch, bool Alpha>
int RowModule(const T* pSrc, int srcStep, T* pDst, int dstStep, int width, int height, const float* pKLast, int K,
              float* pBuf) {
    if (K < 3) return 0;
    if (height <= 0) return 1;
    filt::BroadcastKernel<T>(pBuf, pKLast, K);
    const int n = width * Ch;
    float sums[64];
    for (int r = 0; r < height; ++r) {
        const T* s = reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(pSrc) + (ptrdiff_t)r * srcStep);
        T* d = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(pDst) + (ptrdiff_t)r * dstStep);
        if (sizeof(T) == 2 && Ch != 4 && (reinterpret_cast<uintptr_t>(s) & 1) != 0) return 0;
        for (int e0 = 0; e0 < n; e0 += 64) {
            const int m = n - e0 < 64 ? n - e0 : 64;
            SumRow<Ch>(s + e0, 0, sums, m, pKLast, K, 1);
            for (int i = 0; i < m; ++i)
                if (!Alpha || ((e0 + i) & 3) != 3) PutCurrent(d + e0 + i, sums[i]);
        }
    }
    return 1;
}

// A sample as the row steps see it: 16s in the upper half of a 32-bit lane.
inline float Widened(uint8_t v) { return (float)v; }
inline float Widened(uint16_t v) { return (float)v; }
inline float Widened(int16_t v) { return (float)((int32_t)v * 65536); }

// Tap groups of a pass: 3 and 5 alone; otherwise fours, the rest 2, 3 or 5.
inline int TapGroups(int kW, int* g) {
    int n = 0;
    if (kW == 3 || kW == 5) {
        g[n++] = kW;
        return n;
    }
    for (int r = kW; r > 0;) {
        if (r == 2 || r == 3 || r == 5) {
            g[n++] = r;
            break;
        }
        g[n++] = 4;
        r -= 4;
    }
    return n;
}

template <class T, int Ch>
struct Products {
    const T* src;
    const float* k;
    float operator()(int e, int t) const { return Widened(src[e + Ch * t]) * k[4 * t]; }
};

// One group of n products from tap t0: ((a + p0) + p1) + ... when adding
// (`a` not null), ((p0 + p1) + ...) when storing; a group of five with
// `late` set takes the old value after its third product.
template <class P>
inline float Pass(const P& p, int e, int t0, int n, const float* a, bool late) {
    if (a != nullptr && late && n == 5)
        return ((((p(e, t0) + p(e, t0 + 1)) + p(e, t0 + 2)) + *a) + p(e, t0 + 3)) + p(e, t0 + 4);
    float v = a != nullptr ? *a + p(e, t0) : p(e, t0);
    for (int t = t0 + 1; t < t0 + n; ++t) v = v + p(e, t);
    return v;
}
template <class P>
inline float Whole(const P& p, int e, int kW) {
    float s = 0.0f;
    for (int t = 0; t < kW; ++t) s = s + p(e, t);
    return s;
}

template <class T, int Ch>
void ARow(const T* pSrc, float* pAcc, int len, const float* pKRow, int kW, int flag) {
    const Products<T, Ch> p = {pSrc, pKRow};
    int g[16];
    const int ng = TapGroups(kW, g);
    const int m = len & ~3;
    for (int e = 0; e < m; ++e)
        for (int q = 0, t0 = 0; q < ng; t0 += g[q++])
            pAcc[e] = Pass(p, e, t0, g[q], q == 0 && flag == 0 ? nullptr : &pAcc[e], false);
    for (int e = m; e < len; ++e) {
        const float s = Whole(p, e, kW);
        pAcc[e] = flag == 0 ? s : s + pAcc[e];
    }
}

template <class T, int Ch>
void BRow(const T* pSrc, float* pAcc1, float* pAcc2, int len, const float* pKRowA, const float* pKRowB, int kW,
          int k) {
    const Products<T, Ch> pa = {pSrc, pKRowA}, pb = {pSrc, pKRowB};
    int g[16];
    const int ng = TapGroups(kW, g);
    const int m = len & ~3;
    for (int e = 0; e < m; ++e)
        for (int q = 0, t0 = 0; q < ng; t0 += g[q++]) {
            pAcc1[e] = Pass(pa, e, t0, g[q], &pAcc1[e], true);
            pAcc2[e] = Pass(pb, e, t0, g[q], q == 0 && k == 1 ? nullptr : &pAcc2[e], true);
        }
    for (int e = m; e < len; ++e) {
        pAcc1[e] = Whole(pa, e, kW) + pAcc1[e];
        const float s = Whole(pb, e, kW);
        pAcc2[e] = k == 1 ? s : s + pAcc2[e];
    }
}

}  // namespace standin
KZR_END

using namespace kzr::KZR_BUILD::standin;

#define STANDIN_ROWMOD(T, tag, form, ch, alpha)                                                              \
    int KZR_FN(ownFilterRow32f_##tag##_##form)(const T* pSrc, int srcStep, T* pDst, int dstStep, int width,   \
                                               int height, const float* pKLast, int K, float* pBuf) {        \
        return RowModule<T, ch, alpha>(pSrc, srcStep, pDst, dstStep, width, height, pKLast, K, pBuf);         \
    }
#define STANDIN_TWOROW(T, tag, form, ch)                                                                      \
    void KZR_FN(ownAFilterRow32f_##tag##_##form)(const T* pSrc, float* pAcc, int len, const float* pKRow,     \
                                                 int kW, int flag) {                                          \
        ARow<T, ch>(pSrc, pAcc, len, pKRow, kW, flag);                                                        \
    }                                                                                                         \
    void KZR_FN(ownBFilterRow32f_##tag##_##form)(const T* pSrc, float* pAcc1, float* pAcc2, int len,          \
                                                 const float* pKRowA, const float* pKRowB, int kW, int k) {   \
        BRow<T, ch>(pSrc, pAcc1, pAcc2, len, pKRowA, pKRowB, kW, k);                                          \
    }
#define STANDIN_INTMOD(T, tag) \
    STANDIN_TWOROW(T, tag, C1R, 1) STANDIN_TWOROW(T, tag, C3R, 3) STANDIN_TWOROW(T, tag, C4R, 4)
#define STANDIN_ROWMODS(T, tag)                                                                               \
    STANDIN_ROWMOD(T, tag, C1R, 1, false) STANDIN_ROWMOD(T, tag, C3R, 3, false)                              \
    STANDIN_ROWMOD(T, tag, C4R, 4, false) STANDIN_ROWMOD(T, tag, AC4R, 4, true)

extern "C" {
STANDIN_INTMOD(uint8_t, 8u)
STANDIN_INTMOD(uint16_t, 16u)
STANDIN_INTMOD(int16_t, 16s)
#if !KZR_IS_J7
STANDIN_ROWMODS(uint8_t, 8u)
STANDIN_ROWMODS(uint16_t, 16u)
STANDIN_ROWMODS(int16_t, 16s)

void KZR_FN(ownFirstFiltCol32f_8u)(const uint8_t* pSrc, int srcStep, float* pAcc0, float* pAcc1, int n,
                                   const float* pTaps) {
    const uint8_t* b = pSrc + srcStep;
    for (int x = 0; x < n; ++x) {
        pAcc0[x] = (float)pSrc[x] * pTaps[0] + (float)b[x] * pTaps[4];
        pAcc1[x] = (float)b[x] * pTaps[0];
    }
}

void KZR_FN(ownBFilterColumn32f_8u_C1R)(const uint8_t* pSrc, float* pAccA, float* pAccB, float* pAccC, int n,
                                        const float* pTaps, int flag) {
    for (int x = 0; x < n; ++x) {
        const float s = (float)pSrc[x];
        pAccA[x] = s * pTaps[8] + pAccA[x];
        pAccB[x] = s * pTaps[4] + pAccB[x];
        pAccC[x] = flag == 2 ? s * pTaps[0] : s * pTaps[0] + pAccC[x];
    }
}

void KZR_FN(ownLastFiltCol32f_8u)(const uint8_t* pSrc, int srcStep, float* pAcc0, float* pAcc1, int n,
                                  const float* pTaps) {
    const uint8_t* b = pSrc + srcStep;
    for (int x = 0; x < n; ++x) {
        pAcc0[x] = (float)pSrc[x] * pTaps[4] + pAcc0[x];
        pAcc1[x] = ((float)pSrc[x] * pTaps[0] + pAcc1[x]) + (float)b[x] * pTaps[4];
    }
}

void KZR_FN(ownOneFiltCol32f_8u)(const uint8_t* pSrc, float* pAcc, int n, const float* pTaps, int flag) {
    for (int x = 0; x < n; ++x) pAcc[x] = flag == 0 ? (float)pSrc[x] * pTaps[0] : (float)pSrc[x] * pTaps[0] + pAcc[x];
}
#endif
}
#undef STANDIN_ROWMODS
#undef STANDIN_INTMOD
#undef STANDIN_TWOROW
#undef STANDIN_ROWMOD
