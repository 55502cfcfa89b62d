// Checked float-to-integer conversions with scale factor and saturation.
//
// Rounding mode 1 (nearest even) and 0 (toward zero) go to the build's
// rounding kernel; every other mode rounds half away from zero through the
// build's finaliser, which is exact only with the rounding control toward
// zero, so the entry switches it there for the call and puts the caller's
// rounding control back afterwards.
#include "kzr_build.h"
#include "psconvert_impl.h"

KZR_BEGIN
namespace {

template <class T>
using RoundingKernel = void (*)(const float*, T*, int, int, int);
template <class T>
using Finaliser = void (*)(const float*, T*, int, int);

template <class T>
inline KzrStatusCode Convert(const float* pSrc, T* pDst, int len, KzrRoundingMode rndMode,
                             int scaleFactor, RoundingKernel<T> round, Finaliser<T> halfAway) {
    if (pSrc == nullptr) return kzrStsNullPtrErr;
    if (pDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    if (rndMode == 1) {
        round(pSrc, pDst, len, 1, scaleFactor);
    } else if (rndMode == 0) {
        round(pSrc, pDst, len, 0, scaleFactor);
    } else {
        const uint32_t saved = kzr_set_rc_xn1(kMxcsrRcZero);
        halfAway(pSrc, pDst, len, scaleFactor);
        // Rounding bits of the saved word back; flags raised since stay.
        if ((saved & kMxcsrRc) != kMxcsrRcZero) kzr_set_rc_xn1(saved);
    }
    return kzrStsNoErr;
}

}  // namespace
KZR_END

extern "C" {

KZRAPI KzrStatusCode KZR_FN(kzrsConvert_32f8u_Sfs)(const float* pSrc, uint8_t* pDst, int len,
                                                   KzrRoundingMode rndMode, int scaleFactor) {
    return kzr::KZR_BUILD::Convert<uint8_t>(pSrc, pDst, len, rndMode, scaleFactor,
                                            KZR_FN(ownkzrsCnvrt_32f8u_Sfs),
                                            KZR_FN(ownkzrsCnvrtFin_32f8u_Sfs));
}

KZRAPI KzrStatusCode KZR_FN(kzrsConvert_32f16u_Sfs)(const float* pSrc, uint16_t* pDst, int len,
                                                    KzrRoundingMode rndMode, int scaleFactor) {
    return kzr::KZR_BUILD::Convert<uint16_t>(pSrc, pDst, len, rndMode, scaleFactor,
                                             KZR_FN(ownkzrsCnvrt_32f16u_Sfs),
                                             KZR_FN(ownkzrsCnvrtFin_32f16u_Sfs));
}

KZRAPI KzrStatusCode KZR_FN(kzrsConvert_32f16s_Sfs)(const float* pSrc, int16_t* pDst, int len,
                                                    KzrRoundingMode rndMode, int scaleFactor) {
    return kzr::KZR_BUILD::Convert<int16_t>(pSrc, pDst, len, rndMode, scaleFactor,
                                            KZR_FN(ownkzrsCnvrt_32f16s_Sfs),
                                            KZR_FN(ownkzrsCnvrtFin_32f16s_Sfs));
}

}  // extern "C"
