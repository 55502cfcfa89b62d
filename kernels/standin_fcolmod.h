// Stand-in declarations: instruction-level column module kernels for 16-bit
// and float images.
#ifndef STANDIN_FCOLMOD_H
#define STANDIN_FCOLMOD_H
#include "kzr_build.h"
extern "C" {
// Declares the 16-bit and float column kernels through one macro, so every form shares a
// signature. The taps are read backwards from pKLast, and pBuf must be 16-byte aligned with room
// for 4 * K floats.
#define STANDIN_FCOLMOD(name, T)                                                                   \
    int KZR_FN(name)(const T* pSrc, int srcStep, T* pDst, int dstStep, int width, int height,        \
                     const float* pKLast, int K, float* pBuf);
// Width counts pixels here but single elements in the 16-bit AC4 forms, so a 10-pixel row is 10
// here and 40 there.
STANDIN_FCOLMOD(ownFilterColumn_32f_AC4R, float)
#if !KZR_IS_J7
STANDIN_FCOLMOD(ownFilterColumn_32f_C1R, float)
STANDIN_FCOLMOD(ownFilterColumn32f_16s_C1R, int16_t)
STANDIN_FCOLMOD(ownFilterColumn32f_16s_AC4R, int16_t)
STANDIN_FCOLMOD(ownFilterColumn32f_16u_C1R, uint16_t)
STANDIN_FCOLMOD(ownFilterColumn32f_16u_AC4R, uint16_t)
#endif
#undef STANDIN_FCOLMOD
}
#endif
