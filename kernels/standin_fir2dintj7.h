// Stand-in declarations: AVX 2-D kernels for one- and three-channel integer
// images.
#ifndef STANDIN_FIR2DINTJ7_H
#define STANDIN_FIR2DINTJ7_H
#include "kzr_build.h"
#if KZR_IS_J7
extern "C" {
// Sums each output row in pAcc and converts it to D before the next row reuses the buffer, so pAcc
// needs width floats for C1R and 3 * width for C3R. The return types differ: C1R gives an int that
// is 0, C3R gives nothing to test.
#define STANDIN_FIR2DINTJ7(S, D, tag)                                                                         \
    int KZR_FN(ownFilter32f_##tag##_C1R_j7z7)(const S* pSrc, int srcStep, int width, int height,              \
                                              const float* pKLast, int kstep, int kW, int kH, D* pDst,        \
                                              int dstStep, float* pAcc);                                      \
    void KZR_FN(ownFilter32f_##tag##_C3R_j7z7)(const S* pSrc, int srcStep, int width, int height,              \
                                              const float* pKLast, int kstep, int kW, int kH, D* pDst,        \
                                              int dstStep, float* pAcc);
// Steps are bytes on both sides: in 8u16s a step of 64 spans 64 source samples but 32 destination
// samples.
STANDIN_FIR2DINTJ7(uint8_t, uint8_t, 8u)
STANDIN_FIR2DINTJ7(uint8_t, int16_t, 8u16s)
STANDIN_FIR2DINTJ7(int8_t, int16_t, 8s16s)
STANDIN_FIR2DINTJ7(int8_t, int8_t, 8s)
STANDIN_FIR2DINTJ7(uint16_t, uint16_t, 16u)
STANDIN_FIR2DINTJ7(int16_t, int16_t, 16s)
#undef STANDIN_FIR2DINTJ7
}
#endif
#endif
