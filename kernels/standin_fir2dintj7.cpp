// Stand-in: AVX 2-D kernels for one- and three-channel integer images. Each
// output row is summed in the caller's float row (products added from +0 in
// footprint order; the kernels' own groupings are not modelled) and
// converted by the type's AVX finaliser, halves away from zero. The callers
// pass the kernel width as the kernel step. The one-channel kernels return
// 0, the three-channel ones nothing.
#include "standin_fir2dintj7.h"

#include "standin_intcommon.h"

#if KZR_IS_J7
#define STANDIN_FIR2DINTJ7_FORM(S, D, tag, form, ch, fin, Ret, ret)                                          \
    Ret KZR_FN(ownFilter32f_##tag##_##form##_j7z7)(const S* pSrc, int srcStep, int width, int height,        \
                                                   const float* pKLast, int, int kW, int kH, D* pDst,        \
                                                   int dstStep, float* pAcc) {                               \
        kzr::KZR_BUILD::standin::Gather<ch>(pSrc, srcStep, width, height, pKLast, kW, kH, pDst, dstStep, pAcc, \
                                            KZR_FN(fin));                                                    \
        ret;                                                                                                 \
    }
#define STANDIN_FIR2DINTJ7(S, D, tag, fin)                \
    STANDIN_FIR2DINTJ7_FORM(S, D, tag, C1R, 1, fin, int, return 0) \
    STANDIN_FIR2DINTJ7_FORM(S, D, tag, C3R, 3, fin, void, return)

extern "C" {
STANDIN_FIR2DINTJ7(uint8_t, uint8_t, 8u, ownkzrsCnvrtFin_32f8u_AVX)
STANDIN_FIR2DINTJ7(uint8_t, int16_t, 8u16s, ownkzrsCnvrtFin_32f16s_AVX)
STANDIN_FIR2DINTJ7(int8_t, int16_t, 8s16s, ownkzrsCnvrtFin_32f16s_AVX)
STANDIN_FIR2DINTJ7(int8_t, int8_t, 8s, ownkzrsCnvrtFin_32f8s_AVX)
STANDIN_FIR2DINTJ7(uint16_t, uint16_t, 16u, ownkzrsCnvrtFin_32f16u_AVX)
STANDIN_FIR2DINTJ7(int16_t, int16_t, 16s, ownkzrsCnvrtFin_32f16s_AVX)
}
#undef STANDIN_FIR2DINTJ7
#undef STANDIN_FIR2DINTJ7_FORM
#endif
