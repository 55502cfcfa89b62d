// Float 2-D filters, one, three and four channels and four with alpha kept,
// in every build: the frame's entry, and per band the build's kernel choice
// with the reference loop as the last resort.
#include "pifilter_frame.h"
#include "pifilter_paths.h"
#include "pifilter_ref.h"

KZR_BEGIN
namespace filt {

typedef void (*FastFn)(const float*, int, int, int, const float*, int, int, int, float*, int);
typedef int (*ModuleFn)(const float*, int, float*, int, int, int, const float*, int, int, float*);

// The build's kernels of one layout (null where the build has none).
struct Kernels2D {
    FastFn fast;
    ModuleFn module;
};

template <Layout L>
constexpr Kernels2D Kernels2DOf() {
#if KZR_IS_J7
    return {L == Layout::C1 ? KZR_FN(ownFilter_32f_C1R_j7z7)
            : L == Layout::C3 ? KZR_FN(ownFilter_32f_C3R_j7z7)
            : L == Layout::C4 ? KZR_FN(ownFilter_32f_C4R_j7z7)
                              : KZR_FN(ownFilter_32f_AC4R_j7z7),
            L == Layout::C1 ? KZR_FN(ownFilter_32f_C1R) : L == Layout::C3 ? KZR_FN(ownFilter_32f_C3R) : nullptr};
#else
#if KZR_IS_J2
    constexpr FastFn fast = nullptr;
#else
    constexpr FastFn fast = L == Layout::C1   ? KZR_FN(ownFilter_32f_C1R_j4z4)
                            : L == Layout::C3 ? KZR_FN(ownFilter_32f_C3R_j4z4)
                            : L == Layout::C4 ? KZR_FN(ownFilter_32f_C4R_j4z4)
                                              : nullptr;
#endif
    return {fast, L == Layout::C1   ? KZR_FN(ownFilter_32f_C1R)
                  : L == Layout::C3 ? KZR_FN(ownFilter_32f_C3R)
                  : L == Layout::C4 ? KZR_FN(ownFilter_32f_C4R)
                                    : KZR_FN(ownFilter_32f_AC4R)};
#endif
}

// One band: footprint origin and last tap, then the first path that applies.
template <Layout L>
void Filter2DBand(const Band& b, const float* pKernel, int kW, int kH, KzrAnchor anchor) {
    constexpr int ch = Floats(L);
    constexpr Kernels2D k = Kernels2DOf<L>();
    const int sF = b.srcStep / 4, dF = b.dstStep / 4;
    const float* src = reinterpret_cast<const float*>(b.src);
    float* dst = reinterpret_cast<float*>(b.dst);
    const float* origin = src + ch * ((ptrdiff_t)anchor.x - (kW - 1)) + ((ptrdiff_t)anchor.y - (kH - 1)) * sF;
    const float* last = pKernel + (ptrdiff_t)kW * kH - 1;
    switch (Choose2D(L, b.width, kW, b.slice != nullptr)) {
        case Path::Fast:
            // The AVX kernels take the last tap, the SSSE3-tier ones the
            // first of the last four taps.
            k.fast(origin, b.srcStep, b.width, b.rows, KZR_IS_J7 ? last : last - 3, kW, kW, kH, dst, b.dstStep);
            return;
        case Path::Module:
            if (k.module(origin, b.srcStep, dst, b.dstStep, b.width, b.rows, last, kW, kH, b.slice) != 0) return;
            break;
        case Path::Ref: break;
    }
    RefLoop<ch, L == Layout::AC4>(origin, sF, dst, dF, b.width, b.rows, last, kW, kH);
}

template <Layout L>
KzrStatusCode Filter2D(const float* pSrc, int srcStep, float* pDst, int dstStep, KzrRoiSize roi,
                       const float* pKernel, KzrRoiSize kernelSize, KzrAnchor anchor) {
    constexpr int pix = 4 * Floats(L);
    const EntrySpec spec = {Form::TwoD, pix, pix, 4, 4, true, false};
    // One broadcast kernel per thread, for the module.
    const int64_t perThread = 4 * (int64_t)kernelSize.width * kernelSize.height;
    return Run(spec, pSrc, srcStep, pDst, dstStep, roi, pKernel, kernelSize.width, kernelSize.height, perThread,
               [&](const Band& b) { Filter2DBand<L>(b, pKernel, kernelSize.width, kernelSize.height, anchor); });
}

// The frame's fork rule and band split, and the path choice of this build,
// for tests.
int ForkOf(int w, int h, int n) {
    const EntrySpec spec = {Form::TwoD, 4, 4, 4, 4, true, false};
    return Forks(spec, w, h, n) ? 1 : 0;
}
int BandOfThread(int h, int threads, int t, int* start) {
    const Split s = BandOf(h, threads, t);
    *start = s.start;
    return s.rows;
}
int PathOf2D(int layout, int w, int kW, int slice) {
    return (int)Choose2D((Layout)layout, w, kW, slice != 0);
}

}  // namespace filt
KZR_END

#define FILTER2D_ENTRY(name, layout)                                                                   \
    KZRAPI KzrStatusCode KZR_FN(name)(const float* pSrc, int srcStep, float* pDst, int dstStep,         \
                                      KzrRoiSize roiSize, const float* pKernel, KzrRoiSize kernelSize,   \
                                      KzrAnchor anchor) {                                              \
        return kzr::KZR_BUILD::filt::Filter2D<kzr::KZR_BUILD::filt::Layout::layout>(                    \
            pSrc, srcStep, pDst, dstStep, roiSize, pKernel, kernelSize, anchor);                        \
    }

extern "C" {
FILTER2D_ENTRY(kzriFilter_32f_C1R, C1)
FILTER2D_ENTRY(kzriFilter_32f_C3R, C3)
FILTER2D_ENTRY(kzriFilter_32f_C4R, C4)
FILTER2D_ENTRY(kzriFilter_32f_AC4R, AC4)
}
