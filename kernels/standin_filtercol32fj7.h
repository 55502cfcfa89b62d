// Stand-in declarations: AVX column kernels for 32f images.
#ifndef STANDIN_FILTERCOL32FJ7_H
#define STANDIN_FILTERCOL32FJ7_H
#include "kzr_build.h"
#if KZR_IS_J7
extern "C" {
// Declares the float column kernels of the J7 build, which need no scratch row. Width counts
// pixels in both forms, steps are in bytes, and output row y reads source rows y to y + K - 1.
void KZR_FN(ownFilterColumn_32f_C1R_j7z7)(const float* pSrc, int srcStep, int width, int height,
                                          const float* pKLast, int K, float* pDst, int dstStep);
void KZR_FN(ownFilterColumn_32f_AC4R_j7z7)(const float* pSrc, int srcStep, int width, int height,
                                           const float* pKLast, int K, float* pDst, int dstStep);
}
#endif
#endif
