// Stand-in declarations: instruction-level integer filter modules (8u and
// 16-bit row modules, the row steps of the two-row method, the 8u steps of
// the three-row column method).
#ifndef STANDIN_FIRINTMOD_H
#define STANDIN_FIRINTMOD_H
#include "kzr_build.h"
extern "C" {
// Returns 1 when done and 0 to decline, as for K below 3. The odd-address test of the 16-bit C1R
// and C3R forms runs per row, so with an odd srcStep a 0 can come after earlier rows were written.
#define STANDIN_ROWMOD(T, tag, form)                                                                       \
    int KZR_FN(ownFilterRow32f_##tag##_##form)(const T* pSrc, int srcStep, T* pDst, int dstStep, int width, \
                                               int height, const float* pKLast, int K, float* pBuf);
// len counts samples, not pixels, and tap t is read at index 4 * t. The A step stores into pAcc
// when flag is 0 and adds otherwise. The B step feeds one source row to two sums: pAcc1 is added
// to and must already be started, while k == 1 starts pAcc2 afresh.
#define STANDIN_TWOROW(T, tag, form)                                                                            \
    void KZR_FN(ownAFilterRow32f_##tag##_##form)(const T* pSrc, float* pAcc, int len, const float* pKRow,       \
                                                 int kW, int flag);                                             \
    void KZR_FN(ownBFilterRow32f_##tag##_##form)(const T* pSrc, float* pAcc1, float* pAcc2, int len,            \
                                                 const float* pKRowA, const float* pKRowB, int kW, int k);
#define STANDIN_INTMOD(T, tag)                                                                             \
    STANDIN_TWOROW(T, tag, C1R) STANDIN_TWOROW(T, tag, C3R) STANDIN_TWOROW(T, tag, C4R)
// In these row steps int16_t samples enter multiplied by 65536, so 2 counts as 131072; unscaled
// sums need taps divided by the same factor.
STANDIN_INTMOD(uint8_t, 8u)
STANDIN_INTMOD(uint16_t, 16u)
STANDIN_INTMOD(int16_t, 16s)
#undef STANDIN_INTMOD
// The AVX build has no row module and calls no three-row step.
#if !KZR_IS_J7
#define STANDIN_ROWMODS(T, tag)                                                                            \
    STANDIN_ROWMOD(T, tag, C1R) STANDIN_ROWMOD(T, tag, C3R) STANDIN_ROWMOD(T, tag, C4R)                     \
    STANDIN_ROWMOD(T, tag, AC4R)
STANDIN_ROWMODS(uint8_t, 8u)
STANDIN_ROWMODS(uint16_t, 16u)
STANDIN_ROWMODS(int16_t, 16s)
#undef STANDIN_ROWMODS
void KZR_FN(ownFirstFiltCol32f_8u)(const uint8_t* pSrc, int srcStep, float* pAcc0, float* pAcc1, int n,
                                   const float* pTaps);
// One source row serves three output rows, with taps 8, 4 and 0 for A, B and C. A and B must hold
// earlier sums; flag == 2 overwrites C.
void KZR_FN(ownBFilterColumn32f_8u_C1R)(const uint8_t* pSrc, float* pAccA, float* pAccB, float* pAccC, int n,
                                        const float* pTaps, int flag);
// Adds the last two source rows: pAcc0 takes one more product, pAcc1 takes two.
void KZR_FN(ownLastFiltCol32f_8u)(const uint8_t* pSrc, int srcStep, float* pAcc0, float* pAcc1, int n,
                                  const float* pTaps);
// Flag 0 overwrites pAcc, so stale contents do no harm; other values add to it.
void KZR_FN(ownOneFiltCol32f_8u)(const uint8_t* pSrc, float* pAcc, int n, const float* pTaps, int flag);
#endif
#undef STANDIN_TWOROW
#undef STANDIN_ROWMOD
}
#endif
