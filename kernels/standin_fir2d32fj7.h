// Stand-in declarations: AVX 2-D kernels for 32f images (scatter scheme).
#ifndef STANDIN_FIR2D32FJ7_H
#define STANDIN_FIR2D32FJ7_H
#include "kzr_build.h"
#if KZR_IS_J7
extern "C" {
// Each expansion declares one void prototype per channel form. Without a return value or a pAcc
// row, a caller is not told of a refusal, unlike the module kernels that return 0 to decline.
#define STANDIN_FIR2D32FJ7(name)                                                                \
    void KZR_FN(name)(const float* pSrc, int srcStep, int width, int height, const float* pKLast, \
                      int kstep, int kW, int kH, float* pDst, int dstStep);
STANDIN_FIR2D32FJ7(ownFilter_32f_C1R_j7z7)
STANDIN_FIR2D32FJ7(ownFilter_32f_C3R_j7z7)
STANDIN_FIR2D32FJ7(ownFilter_32f_C4R_j7z7)
STANDIN_FIR2D32FJ7(ownFilter_32f_AC4R_j7z7)
#undef STANDIN_FIR2D32FJ7
}
#endif
#endif
