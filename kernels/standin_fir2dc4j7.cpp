// Stand-in: AVX 2-D kernels for four-channel integer images and for 32s
// images. Every output row is summed in the caller's row (float, or double
// for 32s; products added from +0 in footprint order, the kernels' own
// groupings not modelled) and converted by the type's AVX finaliser (the
// alpha forms keep every destination alpha sample; 32s through the double
// finaliser), halves away from zero. The callers pass the kernel width as the
// kernel step.
#include "standin_fir2dc4j7.h"

#include "standin_intcommon.h"

#if KZR_IS_J7
#define STANDIN_FIR2DC4J7(S, D, name, fin)                                                                    \
    int KZR_FN(name)(const S* pSrc, int srcStep, int width, int height, const float* pKLast, int, int kW, int kH, \
                     D* pDst, int dstStep, float* pAcc) {                                                     \
        kzr::KZR_BUILD::standin::Gather<4>(pSrc, srcStep, width, height, pKLast, kW, kH, pDst, dstStep, pAcc,  \
                                           KZR_FN(fin));                                                      \
        return 0;                                                                                             \
    }
#define STANDIN_FIR2D32SJ7(name, ch)                                                                          \
    int KZR_FN(name)(const int32_t* pSrc, int srcStep, int width, int height, const float* pKLast, int, int kW, \
                     int kH, int32_t* pDst, int dstStep, double* pAcc) {                                      \
        for (int y = 0; y < height; ++y) {                                                                    \
            kzr::KZR_BUILD::filt::SumRow64<ch>(pSrc + (ptrdiff_t)y * (srcStep >> 2), srcStep >> 2, pAcc,        \
                                               width * ch, pKLast, kW, kH);                                   \
            KZR_FN(ownkzrsCnvrtFin_64f32s_Sfs)(pAcc, pDst + (ptrdiff_t)y * (dstStep >> 2), width * ch, 0);     \
        }                                                                                                     \
        return 0;                                                                                             \
    }

extern "C" {
STANDIN_FIR2DC4J7(uint8_t, uint8_t, ownFilter32f_8u_C4R_j7z7, ownkzrsCnvrtFin_32f8u_AVX)
STANDIN_FIR2DC4J7(uint8_t, uint8_t, ownFilter32f_8u_AC4R_j7z7, ownkzrsCnvrtFin_32f8uA_AVX)
STANDIN_FIR2DC4J7(uint8_t, int16_t, ownFilter32f_8u16s_C4R_j7z7, ownkzrsCnvrtFin_32f16s_AVX)
STANDIN_FIR2DC4J7(int8_t, int16_t, ownFilter32f_8s16s_C4R_j7z7, ownkzrsCnvrtFin_32f16s_AVX)
STANDIN_FIR2DC4J7(int8_t, int8_t, ownFilter32f_8s_C4R_j7z7, ownkzrsCnvrtFin_32f8s_AVX)
STANDIN_FIR2DC4J7(uint16_t, uint16_t, ownFilter32f_16u_C4R_j7z7, ownkzrsCnvrtFin_32f16u_AVX)
STANDIN_FIR2DC4J7(uint16_t, uint16_t, ownFilter32f_16u_AC4R_j7z7, ownkzrsCnvrtFin_32f16uA_AVX)
STANDIN_FIR2DC4J7(int16_t, int16_t, ownFilter32f_16s_C4R_j7z7, ownkzrsCnvrtFin_32f16s_AVX)
STANDIN_FIR2DC4J7(int16_t, int16_t, ownFilter32f_16s_AC4R_j7z7, ownkzrsCnvrtFin_32f16sA_AVX)
STANDIN_FIR2D32SJ7(ownFilter32f_32s_C1R_j7z7, 1)
STANDIN_FIR2D32SJ7(ownFilter32f_32s_C3R_j7z7, 3)
STANDIN_FIR2D32SJ7(ownFilter32f_32s_C4R_j7z7, 4)
}
#undef STANDIN_FIR2DC4J7
#undef STANDIN_FIR2D32SJ7
#endif
