// Stand-in declarations: instruction-level float 2-D module kernels.
#ifndef STANDIN_FIR32FMOD_H
#define STANDIN_FIR32FMOD_H
#include "kzr_build.h"
extern "C" {
// Returns 1 when done and 0 to decline: kW below 3, or a C1R or C3R source off a 4-byte boundary.
// pBuf must be 16-byte aligned and hold 4 * kW * kH floats.
#define STANDIN_FIR32FMOD(name)                                                                   \
    int KZR_FN(name)(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height, \
                     const float* pKLast, int kW, int kH, float* pBuf);
STANDIN_FIR32FMOD(ownFilter_32f_C1R)
STANDIN_FIR32FMOD(ownFilter_32f_C3R)
STANDIN_FIR32FMOD(ownFilter_32f_C4R)
STANDIN_FIR32FMOD(ownFilter_32f_AC4R)
#undef STANDIN_FIR32FMOD
}
#endif
