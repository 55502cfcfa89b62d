// Row module kernels for 16s and 16u images (one, three and four channels,
// and four with the destination alpha kept): one SSE2 code in the j2, j4, j5
// and j6 builds. The scheme is in pirow_int_impl.h. The 16s kernels widen
// each sample into the upper half of a 32-bit lane and scale the broadcast
// taps by 2^-16, so every product is that of the sample and the tap.
#include "pirow_int_impl.h"

#if !KZR_IS_J7
#define ROW_MODULE_16(name, T, ch, alpha)                                                                    \
    extern "C" KZRAPI int KZR_FN(name)(const T* pSrc, int srcStep, T* pDst, int dstStep, int width, int height, \
                                       const float* pKLast, int kernelSize, float* pBuffer) {                \
        return kzr::KZR_BUILD::modint::RowModule<T, ch, alpha>::Run(pSrc, srcStep, pDst, dstStep, width, height, \
                                                                    pKLast, kernelSize, pBuffer);          \
    }
ROW_MODULE_16(ownFilterRow32f_16s_C1R, int16_t, 1, false)
ROW_MODULE_16(ownFilterRow32f_16s_C3R, int16_t, 3, false)
ROW_MODULE_16(ownFilterRow32f_16s_C4R, int16_t, 4, false)
ROW_MODULE_16(ownFilterRow32f_16s_AC4R, int16_t, 4, true)
ROW_MODULE_16(ownFilterRow32f_16u_C1R, uint16_t, 1, false)
ROW_MODULE_16(ownFilterRow32f_16u_C3R, uint16_t, 3, false)
ROW_MODULE_16(ownFilterRow32f_16u_C4R, uint16_t, 4, false)
ROW_MODULE_16(ownFilterRow32f_16u_AC4R, uint16_t, 4, true)
#undef ROW_MODULE_16
#endif
