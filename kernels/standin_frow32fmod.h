// Stand-in declarations: instruction-level float row module kernels.
#ifndef STANDIN_FROW32FMOD_H
#define STANDIN_FROW32FMOD_H
#include "kzr_build.h"
#if !KZR_IS_J7
extern "C" {
// Returns 0 for K below 3 or a source row off a 4-byte boundary, otherwise 1, even when height is
// zero. pBuf must be 16-byte aligned with room for 4 * K floats.
#define STANDIN_FROW32FMOD(name)                                                                  \
    int KZR_FN(name)(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height, \
                     const float* pKLast, int K, float* pBuf);
STANDIN_FROW32FMOD(ownFilterRow_32f_C1R)
STANDIN_FROW32FMOD(ownFilterRow_32f_C3R)
STANDIN_FROW32FMOD(ownFilterRow_32f_C4R)
STANDIN_FROW32FMOD(ownFilterRow_32f_AC4R)
#undef STANDIN_FROW32FMOD
}
#endif
#endif
