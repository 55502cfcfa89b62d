// Stand-in: AVX row kernels for 8u, 16u and 16s images and AVX column
// kernels for 8u images. Every output row is summed in the caller's float
// row (products added from +0 in tap order; the kernels' own groupings are
// not modelled) and converted by the type's AVX finaliser, halves away from
// zero; the alpha forms keep every destination alpha sample. The column
// kernels take the width in samples (four per pixel for alpha images).
#include "standin_filterintj7.h"

#include "standin_intcommon.h"

#if KZR_IS_J7
#define STANDIN_ROWJ7(T, tag, form, ch, fin)                                                                  \
    void KZR_FN(ownFilterRow32f_##tag##_##form##_j7z7)(const T* pSrc, int srcStep, int width, int height,     \
                                                       const float* pKLast, int K, T* pDst, int dstStep,      \
                                                       float* pAcc) {                                         \
        kzr::KZR_BUILD::standin::Gather<ch>(pSrc, srcStep, width, height, pKLast, K, 1, pDst, dstStep, pAcc,   \
                                            KZR_FN(fin));                                                     \
    }
#define STANDIN_ROWSJ7(T, tag)                                                \
    STANDIN_ROWJ7(T, tag, C1R, 1, ownkzrsCnvrtFin_32f##tag##_AVX)             \
    STANDIN_ROWJ7(T, tag, C3R, 3, ownkzrsCnvrtFin_32f##tag##_AVX)             \
    STANDIN_ROWJ7(T, tag, C4R, 4, ownkzrsCnvrtFin_32f##tag##_AVX)             \
    STANDIN_ROWJ7(T, tag, AC4R, 4, ownkzrsCnvrtFin_32f##tag##A_AVX)
#define STANDIN_COLJ7(form, fin)                                                                              \
    void KZR_FN(ownFilterColumn32f_8u_##form##_j7z7)(const uint8_t* pSrc, int srcStep, int width, int height, \
                                                     const float* pKLast, int K, uint8_t* pDst, int dstStep,  \
                                                     float* pAcc) {                                           \
        kzr::KZR_BUILD::standin::Gather<1>(pSrc, srcStep, width, height, pKLast, 1, K, pDst, dstStep, pAcc,    \
                                           KZR_FN(fin));                                                      \
    }

extern "C" {
STANDIN_ROWSJ7(uint8_t, 8u)
STANDIN_ROWSJ7(uint16_t, 16u)
STANDIN_ROWSJ7(int16_t, 16s)
STANDIN_COLJ7(C1R, ownkzrsCnvrtFin_32f8u_AVX)
STANDIN_COLJ7(AC4R, ownkzrsCnvrtFin_32f8uA_AVX)
}
#undef STANDIN_COLJ7
#undef STANDIN_ROWSJ7
#undef STANDIN_ROWJ7
#endif
