// Stand-in declarations: AVX row kernels for 8u, 16u and 16s images and AVX
// column kernels for 8u images.
#ifndef STANDIN_FILTERINTJ7_H
#define STANDIN_FILTERINTJ7_H
#include "kzr_build.h"
#if KZR_IS_J7
extern "C" {
// Declares integer kernels that sum in the caller's float row pAcc and then convert to the sample
// type. The row kernels come from two nested macros, the outer one fixing the sample type and the
// inner one the channel form, while the 8-bit column kernels are written out.
#define STANDIN_ROWJ7(T, tag, form)                                                                           \
    void KZR_FN(ownFilterRow32f_##tag##_##form##_j7z7)(const T* pSrc, int srcStep, int width, int height,     \
                                                       const float* pKLast, int K, T* pDst, int dstStep,      \
                                                       float* pAcc);
#define STANDIN_ROWSJ7(T, tag)                                                                                \
    STANDIN_ROWJ7(T, tag, C1R) STANDIN_ROWJ7(T, tag, C3R) STANDIN_ROWJ7(T, tag, C4R) STANDIN_ROWJ7(T, tag, AC4R)
// The tag is pasted into the name, so it must match T: 8u here gives ownFilterRow32f_8u_C1R_j7z7
// and three more.
STANDIN_ROWSJ7(uint8_t, 8u)
STANDIN_ROWSJ7(uint16_t, 16u)
STANDIN_ROWSJ7(int16_t, 16s)
#undef STANDIN_ROWSJ7
#undef STANDIN_ROWJ7
void KZR_FN(ownFilterColumn32f_8u_C1R_j7z7)(const uint8_t* pSrc, int srcStep, int width, int height,
                                            const float* pKLast, int K, uint8_t* pDst, int dstStep, float* pAcc);
// Width is in samples here, unlike the row forms: 10 pixels are passed as 40.
void KZR_FN(ownFilterColumn32f_8u_AC4R_j7z7)(const uint8_t* pSrc, int srcStep, int width, int height,
                                             const float* pKLast, int K, uint8_t* pDst, int dstStep, float* pAcc);
}
#endif
#endif
