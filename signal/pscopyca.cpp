// Vector zero, fill and copy: checked entries.
#include <string.h>

#include "kzr_build.h"

extern "C" {

KZRAPI KzrStatusCode KZR_FN(kzrsZero_8u)(uint8_t* pDst, int len) {
    if (pDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    memset(pDst, 0, (size_t)len);
    return kzrStsNoErr;
}

KZRAPI KzrStatusCode KZR_FN(kzrsZero_32f)(float* pDst, int len) {
    if (pDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    memset(pDst, 0, (size_t)len * 4);
    return kzrStsNoErr;
}

#if !KZR_IS_J4
KZRAPI KzrStatusCode KZR_FN(kzrsSet_32f)(float val, float* pDst, int len) {
    if (pDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    for (int i = 0; i < len; ++i) pDst[i] = val;
    return kzrStsNoErr;
}
#endif

KZRAPI KzrStatusCode KZR_FN(kzrsCopy_8u)(const uint8_t* pSrc, uint8_t* pDst, int len) {
    if (pSrc == nullptr || pDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    memmove(pDst, pSrc, (size_t)len);
    return kzrStsNoErr;
}

KZRAPI KzrStatusCode KZR_FN(kzrsCopy_32f)(const float* pSrc, float* pDst, int len) {
    if (pSrc == nullptr || pDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    memmove(pDst, pSrc, (size_t)len * 4);
    return kzrStsNoErr;
}

}  // extern "C"
