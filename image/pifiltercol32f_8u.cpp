// Column filters with float kernels for 8u images in every build: the
// frame's column entries (C1R and AC4R; C3R and C4R are the C1R entry on
// rows of three or four times as many samples), and per band the AVX column
// kernel (j7, summing in the thread's slice) or the three-row method (other
// builds, from 3 taps and 16 samples or 4 alpha pixels), with the reference
// loop for the rest, for every decline and for a missing slice.
#include "pifilter_frame.h"
#include "pifilter_int.h"


KZR_BEGIN
namespace filt {

template <Layout L>
void FilterColumn8uBand(const Band& b, const float* pKernel, int len, int ya) {
    constexpr bool kAlpha = L == Layout::AC4;
    // Window: the top source row of the band's first output row.
    const uint8_t* win = b.src + ((ptrdiff_t)ya - (len - 1)) * b.srcStep;
    const float* last = pKernel + len - 1;
    switch (ChooseColumn8u(L, b.width, len, b.slice != nullptr)) {
        case Path::Fast:
#if KZR_IS_J7
            (kAlpha ? KZR_FN(ownFilterColumn32f_8u_AC4R_j7z7) : KZR_FN(ownFilterColumn32f_8u_C1R_j7z7))(
                win, b.srcStep, kAlpha ? 4 * b.width : b.width, b.rows, last, len, b.dst, b.dstStep, b.slice);
            return;
#else
            break;
#endif
        case Path::Module:
#if !KZR_IS_J7
            if (ThreeRowColumn<kAlpha>(b.src, b.srcStep, b.dst, b.dstStep, b.width, b.rows, pKernel, len, ya,
                                       b.slice) >= 0)
                return;
#endif
            break;
        case Path::Ref: break;
    }
    RefLoop<kAlpha ? 4 : 1, kAlpha>(win, b.srcStep, b.dst, b.dstStep, b.width, b.rows, last, 1, len);
}

template <Layout L>
KzrStatusCode FilterColumn8u(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, KzrRoiSize roi,
                             const float* pKernel, int len, int ya) {
    constexpr int pix = L == Layout::AC4 ? 4 : 1;
    const EntrySpec spec = {Form::Column, pix, pix, 1, 1, true, false};
    // The three-row layout: the broadcast kernel in an even number of blocks,
    // then three accumulator rows (one-channel rows rounded up to 4 floats).
    const int64_t kernel = 4 * (((int64_t)len + 1) & ~(int64_t)1);
    const int64_t w = roi.width;
    const int64_t perThread = L == Layout::AC4 ? kernel + 12 * w + 12 : kernel + ((3 * w + 14) & ~(int64_t)3);
    return Run(spec, pSrc, srcStep, pDst, dstStep, roi, pKernel, len, 1, perThread,
               [&](const Band& b) { FilterColumn8uBand<L>(b, pKernel, len, ya); });
}

// C3R and C4R: the C1R entry on rows of three or four times the width. A
// row of more samples than an int counts holds more bytes than any step
// spans: the C1R checks up to the steps, which then fail.
template <int Ch>
KzrStatusCode FilterColumn8uWide(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, KzrRoiSize roi,
                                 const float* pKernel, int len, int ya) {
    if (roi.width < 1) return kzrStsSizeErr;
    const int64_t w = (int64_t)roi.width * Ch;
    if (w > INT32_MAX) {
        if (pSrc == nullptr || pDst == nullptr || pKernel == nullptr) return kzrStsNullPtrErr;
        return roi.height < 1 || len < 1 ? kzrStsSizeErr : kzrStsStepErr;
    }
    roi.width = (int)w;
    return FilterColumn8u<Layout::C1>(pSrc, srcStep, pDst, dstStep, roi, pKernel, len, ya);
}

int PathOfColumn8u(int layout, int w, int len, int slice) {
    return (int)ChooseColumn8u((Layout)layout, w, len, slice != 0);
}

}  // namespace filt
KZR_END

#define FILTERCOL8U_ENTRY(form, how)                                                                        \
    KZRAPI KzrStatusCode KZR_FN(kzriFilterColumn32f_8u_##form)(const uint8_t* pSrc, int srcStep, uint8_t* pDst, \
                                                              int dstStep, KzrRoiSize roiSize,              \
                                                              const float* pKernel, int kernelSize,         \
                                                              int yAnchor) {                                \
        return kzr::KZR_BUILD::filt::how(pSrc, srcStep, pDst, dstStep, roiSize, pKernel, kernelSize, yAnchor); \
    }

extern "C" {
FILTERCOL8U_ENTRY(C1R, FilterColumn8u<kzr::KZR_BUILD::filt::Layout::C1>)
FILTERCOL8U_ENTRY(AC4R, FilterColumn8u<kzr::KZR_BUILD::filt::Layout::AC4>)
FILTERCOL8U_ENTRY(C3R, FilterColumn8uWide<3>)
FILTERCOL8U_ENTRY(C4R, FilterColumn8uWide<4>)
}
#undef FILTERCOL8U_ENTRY
