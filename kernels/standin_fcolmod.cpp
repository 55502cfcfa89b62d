// Stand-in: instruction-level column module kernels for 16-bit and float
// images. Each row splits into a head (to the source's 16-byte boundary), a
// vector part of 16-element blocks and a tail; the vector part sums the
// first three products, then groups of taps, before adding the partial sum,
// the head and tail add every product in tap order. 16-bit sums convert in
// the current rounding mode and saturate; alpha elements are kept bit for
// bit.
#include "standin_fcolmod.h"

#include <immintrin.h>
#include <limits.h>

#include "standin_common.h"

KZR_BEGIN
namespace standin {

inline float Sample(float s) { return s; }
inline float Sample(int16_t s) { return (float)s; }
inline float Sample(uint16_t s) { return (float)s; }

// The current rounding mode, then saturation; `many`: the sum is converted
// with three others (a NaN then gives the maximum of 16u).
inline void Convert(float v, float* d, bool) { *d = v; }
inline void Convert(float v, int16_t* d, bool) {
    const int i = _mm_cvtss_si32(_mm_set_ss(v));
    *d = (int16_t)(i == INT_MIN && v == v && v > 0.0f ? 32767 : i < -32768 ? -32768 : i > 32767 ? 32767 : i);
}
inline void Convert(float v, uint16_t* d, bool many) {
    if (v != v) {
        *d = many ? 65535 : 0;
        return;
    }
    if (v >= 65536.0f) *d = 65535;
    else if (v <= -1.0f) *d = 0;
    else {
        const int i = _mm_cvtss_si32(_mm_set_ss(v));
        *d = (uint16_t)(i < 0 ? 0 : i > 65535 ? 65535 : i);
    }
}

// n elements per row; elements whose index is 3 mod 4 are skipped in AC4.
template <class T, bool Alpha>
int ModuleColumn(const T* pSrc, int srcStep, T* pDst, int dstStep, int n, int height, const float* pKLast, int K,
                 float* pBuf) {
    constexpr bool kFloat = sizeof(T) == 4;
    if (K < 3) return 0;
    if (height <= 0) return 1;
    for (int q = 0; q < K; ++q) {
        const float tap = !kFloat && (T)-1 < 0 ? pKLast[-q] * (1.0f / 65536.0f) : pKLast[-q];
        _mm_store_ps(pBuf + 4 * q, _mm_set1_ps(tap));
    }
    const int sS = srcStep / (int)sizeof(T), dS = dstStep / (int)sizeof(T);
    // Products of one element, formed as they are needed.
    auto product = [&](const T* s, int e, int i) { return Sample(s[(ptrdiff_t)i * sS + e]) * pKLast[-i]; };
    for (int y = 0; y < height; ++y) {
        const T* s = pSrc + (ptrdiff_t)y * sS;
        T* d = pDst + (ptrdiff_t)y * dS;
        const int m = (int)(reinterpret_cast<uintptr_t>(s) & 15);
        if (kFloat && (m & 3) != 0) return 0;
        int h = m == 0 ? 0 : kFloat ? (16 - m) / 4 : Alpha ? 16 - m / 2 : 8 - m / 2;
        if (h > n) h = n;
        const int vEnd = h + ((n - h) & ~15);
        for (int e = 0; e < n; ++e) {
            if (Alpha && (e & 3) == 3) continue;
            if (e >= h && e < vEnd) {
                // Vector part: the first three products, then groups of four
                // (16-bit; a last group of two) or pairs (float) summed
                // before they meet the partial sum, then an odd last tap.
                float S = (product(s, e, 0) + product(s, e, 1)) + product(s, e, 2);
                const int groupEnd = 3 + ((K - 3) & ~1);
                for (int i = 3; i < groupEnd;) {
                    const int g = !kFloat && groupEnd - i >= 4 ? 4 : 2;
                    float G = product(s, e, i) + product(s, e, i + 1);
                    if (g == 4) G = (G + product(s, e, i + 2)) + product(s, e, i + 3);
                    S = G + S;
                    i += g;
                }
                if (groupEnd < K) S = product(s, e, K - 1) + S;
                Convert(S, d + e, true);
                continue;
            }
            // Head and tail: one-channel modules take four elements at once
            // while four remain (the sum starts from the first product), the
            // others one at a time from +0.
            const int runStart = e < h ? 0 : vEnd, runEnd = e < h ? h : n;
            const bool four = !Alpha && e - runStart < ((runEnd - runStart) & ~3);
            float acc = four ? product(s, e, 0) : 0.0f + product(s, e, 0);
            for (int i = 1; i < K; ++i) acc = acc + product(s, e, i);
            Convert(acc, d + e, four);
        }
    }
    return 1;
}

}  // namespace standin
KZR_END

#define STANDIN_MODCOL(name, T, alpha, elems)                                                              \
    int KZR_FN(name)(const T* pSrc, int srcStep, T* pDst, int dstStep, int width, int height,               \
                     const float* pKLast, int K, float* pBuf) {                                            \
        return kzr::KZR_BUILD::standin::ModuleColumn<T, alpha>(pSrc, srcStep, pDst, dstStep, (elems) * width, \
                                                              height, pKLast, K, pBuf);                    \
    }
extern "C" {
STANDIN_MODCOL(ownFilterColumn_32f_AC4R, float, true, 4)
#if !KZR_IS_J7
STANDIN_MODCOL(ownFilterColumn_32f_C1R, float, false, 1)
STANDIN_MODCOL(ownFilterColumn32f_16s_C1R, int16_t, false, 1)
STANDIN_MODCOL(ownFilterColumn32f_16s_AC4R, int16_t, true, 1)
STANDIN_MODCOL(ownFilterColumn32f_16u_C1R, uint16_t, false, 1)
STANDIN_MODCOL(ownFilterColumn32f_16u_AC4R, uint16_t, true, 1)
#endif
}
#undef STANDIN_MODCOL
