// Stand-in declarations: AVX row kernels for 32f images.
#ifndef STANDIN_FILTERROW32FJ7_H
#define STANDIN_FILTERROW32FJ7_H
#include "kzr_build.h"
#if KZR_IS_J7
extern "C" {
// Declares the float row kernels, which share one signature and return 0 whatever the input. Width
// counts pixels and steps are in bytes, while pKLast points at the last of the K taps.
#define STANDIN_FILTERROW32FJ7(name)                                                              \
    int KZR_FN(name)(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height, \
                     const float* pKLast, int K);
STANDIN_FILTERROW32FJ7(piFilterRow_32f_C1R_j7z7)
STANDIN_FILTERROW32FJ7(piFilterRow_32f_C3R_j7z7)
STANDIN_FILTERROW32FJ7(piFilterRow_32f_C4R_j7z7)
STANDIN_FILTERROW32FJ7(piFilterRow_32f_AC4R_j7z7)
#undef STANDIN_FILTERROW32FJ7
}
#endif
#endif
