// Stand-in declarations: AVX 2-D kernels for four-channel integer images
// (with and without alpha) and for 32s images.
#ifndef STANDIN_FIR2DC4J7_H
#define STANDIN_FIR2DC4J7_H
#include "kzr_build.h"
#if KZR_IS_J7
extern "C" {
// Filters four-channel integer images one output row at a time: a row's products are summed in
// pAcc, then converted into pDst. pAcc is overwritten for each row and must hold 4 * width floats,
// alpha sums included, so width 10 needs 40. Steps are in bytes. pKLast points at the last tap and
// is read backwards: a 3 x 3 kernel runs from pKLast[0] to pKLast[-8].
#define STANDIN_FIR2DC4J7(S, D, name)                                                                   \
    int KZR_FN(name)(const S* pSrc, int srcStep, int width, int height, const float* pKLast, int kstep, \
                     int kW, int kH, D* pDst, int dstStep, float* pAcc);
// AC4R sums alpha like the other channels; the conversion leaves it out.
STANDIN_FIR2DC4J7(uint8_t, uint8_t, ownFilter32f_8u_C4R_j7z7)
STANDIN_FIR2DC4J7(uint8_t, uint8_t, ownFilter32f_8u_AC4R_j7z7)
STANDIN_FIR2DC4J7(uint8_t, int16_t, ownFilter32f_8u16s_C4R_j7z7)
STANDIN_FIR2DC4J7(int8_t, int16_t, ownFilter32f_8s16s_C4R_j7z7)
STANDIN_FIR2DC4J7(int8_t, int8_t, ownFilter32f_8s_C4R_j7z7)
STANDIN_FIR2DC4J7(uint16_t, uint16_t, ownFilter32f_16u_C4R_j7z7)
STANDIN_FIR2DC4J7(uint16_t, uint16_t, ownFilter32f_16u_AC4R_j7z7)
STANDIN_FIR2DC4J7(int16_t, int16_t, ownFilter32f_16s_C4R_j7z7)
STANDIN_FIR2DC4J7(int16_t, int16_t, ownFilter32f_16s_AC4R_j7z7)
#undef STANDIN_FIR2DC4J7
#define STANDIN_FIR2D32SJ7(name)                                                                          \
    int KZR_FN(name)(const int32_t* pSrc, int srcStep, int width, int height, const float* pKLast, int kstep, \
                     int kW, int kH, int32_t* pDst, int dstStep, double* pAcc);
STANDIN_FIR2D32SJ7(ownFilter32f_32s_C1R_j7z7)
STANDIN_FIR2D32SJ7(ownFilter32f_32s_C3R_j7z7)
STANDIN_FIR2D32SJ7(ownFilter32f_32s_C4R_j7z7)
#undef STANDIN_FIR2D32SJ7
}
#endif
#endif
