// Float row filters, one, three and four channels and four with alpha kept,
// in every build: the frame's row entry, and per band the AVX row kernel
// (j7) or the instruction-level row module with its own kernel copy (other
// builds), with the reference loop as the last resort.
#include "pifilter_frame.h"
#include "pifilter_paths.h"
#include "pifilter_ref.h"

KZR_BEGIN
namespace filt {

typedef int (*RowFastFn)(const float*, int, float*, int, int, int, const float*, int);
typedef int (*RowModuleFn)(const float*, int, float*, int, int, int, const float*, int, float*);

template <Layout L>
void FilterRowBand(const Band& b, const float* pKernel, int len, int xa) {
    constexpr int ch = Floats(L);
    const float* origin = reinterpret_cast<const float*>(b.src) + ch * ((ptrdiff_t)xa - (len - 1));
    const float* last = pKernel + len - 1;
    float* dst = reinterpret_cast<float*>(b.dst);
#if KZR_IS_J7
    constexpr RowFastFn fast = L == Layout::C1   ? KZR_FN(piFilterRow_32f_C1R_j7z7)
                               : L == Layout::C3 ? KZR_FN(piFilterRow_32f_C3R_j7z7)
                               : L == Layout::C4 ? KZR_FN(piFilterRow_32f_C4R_j7z7)
                                                 : KZR_FN(piFilterRow_32f_AC4R_j7z7);
    if (ChooseRow(L, b.width, len, true) == Path::Fast) {
        fast(origin, b.srcStep, dst, b.dstStep, b.width, b.rows, last, len);
        return;
    }
#else
    constexpr RowModuleFn module = L == Layout::C1   ? KZR_FN(ownFilterRow_32f_C1R)
                                   : L == Layout::C3 ? KZR_FN(ownFilterRow_32f_C3R)
                                   : L == Layout::C4 ? KZR_FN(ownFilterRow_32f_C4R)
                                                     : KZR_FN(ownFilterRow_32f_AC4R);
    if (ChooseRow(L, b.width, len, true) == Path::Module) {
        // The module writes its broadcast kernel (4 floats per tap) into a
        // copy of its own; without one the reference loop runs.
        bool done = false;
        {
            ModuleScratch scratch(4 * (int64_t)len);
            if (scratch.data() != nullptr)
                done = module(origin, b.srcStep, dst, b.dstStep, b.width, b.rows, last, len, scratch.data()) != 0;
        }
        if (done) return;
    }
#endif
    RefLoop<ch, L == Layout::AC4>(origin, b.srcStep / 4, dst, b.dstStep / 4, b.width, b.rows, last, len, 1);
}

template <Layout L>
KzrStatusCode FilterRow(const float* pSrc, int srcStep, float* pDst, int dstStep, KzrRoiSize roi,
                        const float* pKernel, int len, int xa) {
    constexpr int pix = 4 * Floats(L);
    // The one-channel entries reject steps below 1 before the minimums.
    const EntrySpec spec = {Form::Row, pix, pix, 4, 4, true, L == Layout::C1};
    return Run(spec, pSrc, srcStep, pDst, dstStep, roi, pKernel, len, 1, 0,
               [&](const Band& b) { FilterRowBand<L>(b, pKernel, len, xa); });
}

int PathOfRow(int layout, int w, int len, int scratch) { return (int)ChooseRow((Layout)layout, w, len, scratch != 0); }

}  // namespace filt
KZR_END

#define FILTERROW_ENTRY(name, layout)                                                                       \
    KZRAPI KzrStatusCode KZR_FN(name)(const float* pSrc, int srcStep, float* pDst, int dstStep,              \
                                      KzrRoiSize roiSize, const float* pKernel, int kernelSize, int xAnchor) { \
        return kzr::KZR_BUILD::filt::FilterRow<kzr::KZR_BUILD::filt::Layout::layout>(                        \
            pSrc, srcStep, pDst, dstStep, roiSize, pKernel, kernelSize, xAnchor);                            \
    }

extern "C" {
FILTERROW_ENTRY(kzriFilterRow_32f_C1R, C1)
FILTERROW_ENTRY(kzriFilterRow_32f_C3R, C3)
FILTERROW_ENTRY(kzriFilterRow_32f_C4R, C4)
FILTERROW_ENTRY(kzriFilterRow_32f_AC4R, AC4)
}
