// Column filters with float kernels for 32f, 16s and 16u images, in every
// build: the frame's column entries (C1R and AC4R; C3R and C4R are the C1R
// entry on a row of three or four times as many samples), and per band the
// build's kernel choice with the reference loop as the last resort.
#include <stdint.h>

#include "pifilter_frame.h"
#include "pifilter_paths.h"
#include "pifilter_ref.h"

KZR_BEGIN
namespace filt {

template <class T> struct ColumnKernels;

// Float: AVX kernel (j7, no scratch) and the module with a kernel copy of
// its own (4 floats per tap, 16 for the four-channel module).
template <> struct ColumnKernels<float> {
    typedef void (*FastFn)(const float*, int, int, int, const float*, int, float*, int);
    typedef int (*ModuleFn)(const float*, int, float*, int, int, int, const float*, int, float*);
    static constexpr float kMax = 0.0f;
#if KZR_IS_J7
    static constexpr FastFn kFastC1 = KZR_FN(ownFilterColumn_32f_C1R_j7z7);
    static constexpr FastFn kFastAC4 = KZR_FN(ownFilterColumn_32f_AC4R_j7z7);
    static constexpr ModuleFn kModuleC1 = nullptr;
#else
    static constexpr FastFn kFastC1 = nullptr;
    static constexpr FastFn kFastAC4 = nullptr;
    static constexpr ModuleFn kModuleC1 = KZR_FN(ownFilterColumn_32f_C1R);
#endif
    static constexpr ModuleFn kModuleAC4 = KZR_FN(ownFilterColumn_32f_AC4R);
};

// 16-bit: AVX kernel (j7, accumulating in the slice) and the module (other
// builds, its broadcast kernel in the slice), both with the whole slice.
template <class T> struct ColumnKernels16 {
    typedef void (*FastFn)(const T*, int, int, int, const float*, int, T*, int, float*);
    typedef int (*ModuleFn)(const T*, int, T*, int, int, int, const float*, int, float*);
};
#if KZR_IS_J7
#define COLUMN16_KERNELS(T, tag)                                                                    \
    template <> struct ColumnKernels<T> : ColumnKernels16<T> {                                      \
        static constexpr FastFn kFastC1 = KZR_FN(ownFilterColumn32f_##tag##_C1R_j7z7);              \
        static constexpr FastFn kFastAC4 = KZR_FN(ownFilterColumn32f_##tag##_AC4R_j7z7);            \
        static constexpr ModuleFn kModuleC1 = nullptr, kModuleAC4 = nullptr;                        \
    };
#else
#define COLUMN16_KERNELS(T, tag)                                                                    \
    template <> struct ColumnKernels<T> : ColumnKernels16<T> {                                      \
        static constexpr FastFn kFastC1 = nullptr, kFastAC4 = nullptr;                              \
        static constexpr ModuleFn kModuleC1 = KZR_FN(ownFilterColumn32f_##tag##_C1R);               \
        static constexpr ModuleFn kModuleAC4 = KZR_FN(ownFilterColumn32f_##tag##_AC4R);             \
    };
#endif
COLUMN16_KERNELS(int16_t, 16s)
COLUMN16_KERNELS(uint16_t, 16u)
#undef COLUMN16_KERNELS

// Largest magnitude a 16-bit module result may reach: the modules are used
// only when the absolute taps, summed in index order from +0, stay within it
// (a NaN sum passes).
template <class T> constexpr float kTapBound = 32767.0f;
template <> constexpr float kTapBound<uint16_t> = 65535.0f;
template <class T>
bool WithinBound(const float* k, int len) {
    float s = 0.0f;
    for (int i = 0; i < len; ++i) s = s + (k[i] < 0.0f ? -k[i] : k[i]);
    return !(s > kTapBound<T>);
}

// One band of a column filter. w: samples for C1, pixels for AC4.
template <class T, Layout L>
void FilterColumnBand(const Band& b, const float* pKernel, int len, int ya) {
    typedef ColumnKernels<T> K;
    constexpr bool kAlpha = L == Layout::AC4;
    const int sS = b.srcStep / (int)sizeof(T), dS = b.dstStep / (int)sizeof(T);
    // Window: the top source row of the band's first output row.
    const T* win = reinterpret_cast<const T*>(b.src) + ((ptrdiff_t)ya - (len - 1)) * sS;
    const float* last = pKernel + len - 1;
    T* dst = reinterpret_cast<T*>(b.dst);
    const int samples = kAlpha ? 4 * b.width : b.width;
    if constexpr (std::is_same<T, float>::value) {
        switch (ChooseColumn32f(L, b.width, len, true)) {
            case Path::Fast:
                (kAlpha ? K::kFastAC4 : K::kFastC1)(win, b.srcStep, b.width, b.rows, last, len, dst, b.dstStep);
                return;
            case Path::Module: {
                bool done = false;
                {
                    ModuleScratch scratch((kAlpha ? 16 : 4) * (int64_t)len);
                    if (scratch.data() != nullptr)
                        done = (kAlpha ? K::kModuleAC4 : K::kModuleC1)(win, b.srcStep, dst, b.dstStep, b.width,
                                                                      b.rows, last, len, scratch.data()) != 0;
                }
                if (done) return;
                break;
            }
            case Path::Ref: break;
        }
    } else {
        const bool bound = KZR_IS_J7 || WithinBound<T>(pKernel, len);
        switch (ChooseColumn16(L, b.width, len, b.slice != nullptr, bound)) {
            case Path::Fast:
                (kAlpha ? K::kFastAC4 : K::kFastC1)(win, b.srcStep, samples, b.rows, last, len, dst, b.dstStep,
                                                    b.slice);
                return;
            case Path::Module:
                if ((kAlpha ? K::kModuleAC4 : K::kModuleC1)(win, b.srcStep, dst, b.dstStep, samples, b.rows, last,
                                                           len, b.slice) != 0)
                    return;
                break;
            case Path::Ref: break;
        }
    }
    RefLoop<kAlpha ? 4 : 1, kAlpha>(win, sS, dst, dS, b.width, b.rows, last, 1, len);
}

template <class T, Layout L>
KzrStatusCode FilterColumn(const T* pSrc, int srcStep, T* pDst, int dstStep, KzrRoiSize roi, const float* pKernel,
                           int len, int ya) {
    constexpr int pix = (L == Layout::AC4 ? 4 : 1) * (int)sizeof(T);
    const EntrySpec spec = {Form::Column, pix, pix, (int)sizeof(T), (int)sizeof(T), true, false};
    // 16-bit: one slice per thread for the module's broadcast kernel and the
    // AVX kernel's accumulator row. Float: no block.
    int64_t perThread = 0;
    if (!std::is_same<T, float>::value)
        perThread = L == Layout::AC4 ? 4 * (int64_t)len + 4 * (int64_t)roi.width
                                     : ((int64_t)roi.width + 4 * (int64_t)len + 3) & ~(int64_t)3;
    return Run(spec, pSrc, srcStep, pDst, dstStep, roi, pKernel, len, 1, perThread,
               [&](const Band& b) { FilterColumnBand<T, L>(b, pKernel, len, ya); });
}

// C3R and C4R: the C1R entry on rows of three or four times the width (a
// width that cannot be counted in samples can have no valid step).
template <class T, int Ch>
KzrStatusCode FilterColumnWide(const T* pSrc, int srcStep, T* pDst, int dstStep, KzrRoiSize roi,
                               const float* pKernel, int len, int ya) {
    if (roi.width < 1) return kzrStsSizeErr;
    const int64_t w = (int64_t)roi.width * Ch;
    roi.width = w > INT32_MAX ? INT32_MAX : (int)w;
    return FilterColumn<T, Layout::C1>(pSrc, srcStep, pDst, dstStep, roi, pKernel, len, ya);
}

int PathOfColumn32f(int layout, int w, int len, int scratch) {
    return (int)ChooseColumn32f((Layout)layout, w, len, scratch != 0);
}
int PathOfColumn16(int layout, int w, int len, int slice, int bound) {
    return (int)ChooseColumn16((Layout)layout, w, len, slice != 0, bound != 0);
}

}  // namespace filt
KZR_END

#define FILTERCOL_ENTRY(name, T, form)                                                                     \
    KZRAPI KzrStatusCode KZR_FN(name)(const T* pSrc, int srcStep, T* pDst, int dstStep, KzrRoiSize roiSize, \
                                      const float* pKernel, int kernelSize, int yAnchor) {                 \
        return kzr::KZR_BUILD::filt::form(pSrc, srcStep, pDst, dstStep, roiSize, pKernel, kernelSize, yAnchor); \
    }
#define FILTERCOL_FAMILY(tag, T)                                                                                 \
    FILTERCOL_ENTRY(kzriFilterColumn##tag##_C1R, T, FilterColumn<T COMMA kzr::KZR_BUILD::filt::Layout::C1>)      \
    FILTERCOL_ENTRY(kzriFilterColumn##tag##_AC4R, T, FilterColumn<T COMMA kzr::KZR_BUILD::filt::Layout::AC4>)    \
    FILTERCOL_ENTRY(kzriFilterColumn##tag##_C3R, T, FilterColumnWide<T COMMA 3>)                                 \
    FILTERCOL_ENTRY(kzriFilterColumn##tag##_C4R, T, FilterColumnWide<T COMMA 4>)
#define COMMA ,

extern "C" {
FILTERCOL_FAMILY(_32f, float)
FILTERCOL_FAMILY(32f_16s, int16_t)
FILTERCOL_FAMILY(32f_16u, uint16_t)
}
