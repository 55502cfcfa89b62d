// Stand-in declarations: SSSE3-tier 2-D kernels for 32f images.
#ifndef STANDIN_FIR2D32FJ4Z4_H
#define STANDIN_FIR2D32FJ4Z4_H
#include "kzr_build.h"
#if KZR_IS_J4 || KZR_IS_J5 || KZR_IS_J6
extern "C" {
// Declares the float 2-D kernels of the J4, J5 and J6 builds. The bodies add 3 to pKernel to reach
// the last tap, so a pointer to the last tap itself must not be passed.
#define STANDIN_FIR2D32FJ4Z4(name)                                                               \
    void KZR_FN(name)(const float* pSrc, int srcStep, int width, int height, const float* pKernel, \
                      int kstep, int kW, int kH, float* pDst, int dstStep);
STANDIN_FIR2D32FJ4Z4(ownFilter_32f_C1R_j4z4)
STANDIN_FIR2D32FJ4Z4(ownFilter_32f_C3R_j4z4)
STANDIN_FIR2D32FJ4Z4(ownFilter_32f_C4R_j4z4)
#undef STANDIN_FIR2D32FJ4Z4
}
#endif
#endif
