// Row module kernels for 8u images (one, three and four channels, and four
// with the destination alpha kept) of the SSE2 (j2) and SSSE3 (j4, j5, j6)
// builds; the AVX build has its own row kernels. The scheme is in
// pirow_int_impl.h. The two forms differ in how bytes are widened and in the
// order of the last three taps of the second pixel of a four-channel block.
#include "pirow_int_impl.h"

#if !KZR_IS_J7
#define ROW_MODULE_8U(name, ch, alpha)                                                                        \
    extern "C" KZRAPI int KZR_FN(name)(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, int width, \
                                       int height, const float* pKLast, int kernelSize, float* pBuffer) {     \
        return kzr::KZR_BUILD::modint::RowModule<uint8_t, ch, alpha>::Run(pSrc, srcStep, pDst, dstStep, width,  \
                                                                          height, pKLast, kernelSize, pBuffer); \
    }
ROW_MODULE_8U(ownFilterRow32f_8u_C1R, 1, false)
ROW_MODULE_8U(ownFilterRow32f_8u_C3R, 3, false)
ROW_MODULE_8U(ownFilterRow32f_8u_C4R, 4, false)
ROW_MODULE_8U(ownFilterRow32f_8u_AC4R, 4, true)
#undef ROW_MODULE_8U
#endif
