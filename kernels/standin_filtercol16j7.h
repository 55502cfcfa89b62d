// Stand-in declarations: AVX column kernels for 16u and 16s images.
#ifndef STANDIN_FILTERCOL16J7_H
#define STANDIN_FILTERCOL16J7_H
#include "kzr_build.h"
#if KZR_IS_J7
extern "C" {
// Declares the column kernels that sum each 16-bit output row in pAcc, which needs room for width
// floats, before converting it to T. Width counts samples in the alpha forms too, so 10 pixels are
// passed as 40.
#define STANDIN_FILTERCOL16J7(name, T)                                                           \
    void KZR_FN(name)(const T* pSrc, int srcStep, int width, int height, const float* pKLast, int K, \
                      T* pDst, int dstStep, float* pAcc);
STANDIN_FILTERCOL16J7(ownFilterColumn32f_16s_C1R_j7z7, int16_t)
STANDIN_FILTERCOL16J7(ownFilterColumn32f_16s_AC4R_j7z7, int16_t)
STANDIN_FILTERCOL16J7(ownFilterColumn32f_16u_C1R_j7z7, uint16_t)
STANDIN_FILTERCOL16J7(ownFilterColumn32f_16u_AC4R_j7z7, uint16_t)
#undef STANDIN_FILTERCOL16J7
}
#endif
#endif
