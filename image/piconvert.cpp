// Float-to-integer image conversions: kzriConvert_32f8u_C1R, _32f8u_AC4R,
// _32f16u_AC4R and _32f16s_AC4R.
//
// Modes 0 (toward zero) and 1 (to nearest, ties to even) set that SSE
// rounding control and run rows through a kernel that converts in the
// current mode; every other mode sets toward zero and runs a finaliser that
// rounds half away from zero. The rounding control is touched only when it
// differs from the one needed, and the caller's whole MXCSR (flags
// included) is loaded back only then; otherwise the flags the conversion
// raised stay. Images stored without gaps are converted as one row.
#include <limits.h>

#include "../signal/psconvert_impl.h"
#include "kzr_build.h"

KZR_BEGIN
namespace imgcvt {
namespace {

// Runs `row`(src, dst, count) over count elements in calls whose count fits
// an int, each a whole number of pixels.
template <class T, class Row>
void Linear(const float* s, T* d, size_t count, Row row) {
    constexpr size_t kPiece = (size_t)(INT_MAX / 64) * 64;
    for (; count > kPiece; count -= kPiece, s += kPiece, d += kPiece) row(s, d, (int)kPiece);
    row(s, d, (int)count);
}

// The conversion frame: checks (pointers, sizes, steps), the rounding
// control, the rows (one run when dense). `region`, when set, takes the
// whole region of a current-mode conversion itself.
template <class T, class Cur, class Fin, class Region>
KzrStatusCode ConvertImage(const float* pSrc, int srcStep, T* pDst, int dstStep, KzrRoiSize roi, int mode,
                           int channels, Cur cur, Fin fin, Region region) {
    if (pSrc == nullptr || pDst == nullptr) return kzrStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1) return kzrStsSizeErr;
    if (srcStep < 1 || dstStep < 1) return kzrStsStepErr;
    const size_t len = (size_t)roi.width * (size_t)channels;
    const int64_t rowBytes = (int64_t)len * (int64_t)sizeof(T);
    const bool dense = (int64_t)srcStep == (int64_t)(4 / sizeof(T)) * dstStep && (int64_t)dstStep == rowBytes;
    auto rows = [&](auto fn) {
        if (dense) {
            Linear(pSrc, pDst, len * (size_t)roi.height, fn);
            return;
        }
        const uint8_t* s = (const uint8_t*)pSrc;
        uint8_t* d = (uint8_t*)pDst;
        for (int y = 0; y < roi.height; ++y, s += srcStep, d += dstStep) Linear((const float*)s, (T*)d, len, fn);
    };
    const bool current = mode == 0 || mode == 1;
    const uint32_t want = mode == 1 ? 0 : kMxcsrRcZero;
    const uint32_t caller = kzr_set_rc_xn1(want);
    if (!current) rows(fin);
    else if (!region(pSrc, srcStep, pDst, dstStep, roi)) rows(cur);
    if ((caller & kMxcsrRc) != want) kzr_set_cw_xn1(caller);
    return kzrStsNoErr;
}

// No region kernel: the rows go through the row kernel.
inline bool NoRegion(const float*, int, const void*, int, KzrRoiSize) { return false; }

}  // namespace
}  // namespace imgcvt
KZR_END

using namespace kzr::KZR_BUILD::imgcvt;

extern "C" {

#if !KZR_IS_J7
KZRAPI KzrStatusCode KZR_FN(kzriConvert_32f8u_C1R)(const float* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                                   KzrRoiSize roiSize, KzrRoundingMode roundMode) {
    return ConvertImage(
        pSrc, srcStep, pDst, dstStep, roiSize, roundMode, 1, KZR_FN(owniConvert_32f8u_J2),
        [](const float* s, uint8_t* d, int n) { KZR_FN(ownkzrsCnvrtFin_32f8u_Sfs)(s, d, n, 0); }, NoRegion);
}

KZRAPI KzrStatusCode KZR_FN(kzriConvert_32f16u_AC4R)(const float* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                                     KzrRoiSize roiSize, KzrRoundingMode roundMode) {
    return ConvertImage(pSrc, srcStep, pDst, dstStep, roiSize, roundMode, 4, KZR_FN(owniConvert_32f16u_AC4_J2),
                        KZR_FN(owniConvertFin_32f16u_AC4), NoRegion);
}

KZRAPI KzrStatusCode KZR_FN(kzriConvert_32f16s_AC4R)(const float* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                                     KzrRoiSize roiSize, KzrRoundingMode roundMode) {
    return ConvertImage(pSrc, srcStep, pDst, dstStep, roiSize, roundMode, 4, KZR_FN(owniConvert_32f16s_AC4_J2),
                        KZR_FN(owniConvertFin_32f16s_AC4), NoRegion);
}
#endif

KZRAPI KzrStatusCode KZR_FN(kzriConvert_32f8u_AC4R)(const float* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                                    KzrRoiSize roiSize, KzrRoundingMode roundMode) {
#if KZR_IS_J7
    // The region kernel walks the rows itself.
    return ConvertImage(
        pSrc, srcStep, pDst, dstStep, roiSize, roundMode, 4, KZR_FN(ownkzrsCnvrtFin_32f8uA_AVX),
        KZR_FN(ownkzrsCnvrtFin_32f8uA_AVX), [](const float* s, int ss, uint8_t* d, int ds, KzrRoiSize r) {
            KZR_FN(owniConvert_32f8uA_AVX)(s, ss, d, ds, r.width, r.height, 4);
            return true;
        });
#else
    return ConvertImage(pSrc, srcStep, pDst, dstStep, roiSize, roundMode, 4, KZR_FN(owniConvert_32f8u_AC4_J2),
                        KZR_FN(owniConvertFin_32f8u_AC4), NoRegion);
#endif
}

}  // extern "C"
