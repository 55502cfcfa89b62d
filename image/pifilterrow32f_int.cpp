// Row filters with float kernels for 8u, 16u and 16s images (one, three and
// four channels, and four with alpha kept) in every build: the frame's row
// entry, and per band the AVX row kernel (j7, from 8 pixels, summing in the
// thread's slice) or the instruction-level row module (other builds, from 3
// taps and 16 pixels, its broadcast kernel in the slice; 16-bit kernels only
// within the type's tap bound), with the reference loop as the last resort.
#include "pifilter_frame.h"
#include "pifilter_int.h"


KZR_BEGIN
namespace filt {

// The build's row kernels of a sample type and layout: the AVX kernel (j7)
// or the module (other builds).
template <class T, Layout L> struct RowKernels;
#if KZR_IS_J7
#define KZR_ROWKERNEL(T, tag, L, form)                                                                          \
    template <> struct RowKernels<T, Layout::L> {                                                               \
        static bool Run(const T* s, int ss, T* d, int ds, int w, int h, const float* k, int len, float* slice) {  \
            KZR_FN(ownFilterRow32f_##tag##_##form##_j7z7)(s, ss, w, h, k, len, d, ds, slice);                   \
            return true;                                                                                        \
        }                                                                                                       \
    };
#else
#define KZR_ROWKERNEL(T, tag, L, form)                                                                          \
    template <> struct RowKernels<T, Layout::L> {                                                               \
        static bool Run(const T* s, int ss, T* d, int ds, int w, int h, const float* k, int len, float* slice) {  \
            return KZR_FN(ownFilterRow32f_##tag##_##form)(s, ss, d, ds, w, h, k, len, slice) != 0;              \
        }                                                                                                       \
    };
#endif
#define KZR_ROWKERNELS(T, tag)                                                                                  \
    KZR_ROWKERNEL(T, tag, C1, C1R) KZR_ROWKERNEL(T, tag, C3, C3R) KZR_ROWKERNEL(T, tag, C4, C4R)                \
    KZR_ROWKERNEL(T, tag, AC4, AC4R)
KZR_ROWKERNELS(uint8_t, 8u)
KZR_ROWKERNELS(uint16_t, 16u)
KZR_ROWKERNELS(int16_t, 16s)
#undef KZR_ROWKERNELS
#undef KZR_ROWKERNEL

template <class T, Layout L>
void FilterRowIntBand(const Band& b, const float* pKernel, int len, int xa) {
    constexpr int ch = Floats(L);
    const int sS = b.srcStep / (int)sizeof(T), dS = b.dstStep / (int)sizeof(T);
    const T* origin = reinterpret_cast<const T*>(b.src) + ch * ((ptrdiff_t)xa - (len - 1));
    const float* last = pKernel + len - 1;
    T* dst = reinterpret_cast<T*>(b.dst);
    // The tap test of the 16-bit modules runs only once the cheap tests pass.
    const bool taps = sizeof(T) == 1 || KZR_IS_J7 || len < 3 || b.width < 16 || TapsFit<T>(pKernel, len);
    if (ChooseRowInt(b.width, len, b.slice != nullptr, taps) != Path::Ref &&
        RowKernels<T, L>::Run(origin, b.srcStep, dst, b.dstStep, b.width, b.rows, last, len, b.slice))
        return;
    RefLoop<ch, L == Layout::AC4>(origin, sS, dst, dS, b.width, b.rows, last, len, 1);
}

// Floats per thread: the AVX kernel's row of sums (j7: four times the
// samples of a row for 8u, twice for 16-bit), or the module's broadcast
// kernel.
template <class T, Layout L>
constexpr int64_t SliceRow(int64_t w, int64_t len) {
    if (kBuild == 7) return (sizeof(T) == 1 ? 4 : 2) * w * Floats(L);
    if (std::is_same<T, uint16_t>::value && L == Layout::C4) return (w + 4 * len + 3) & ~(int64_t)3;
    return 4 * len;
}

template <class T, Layout L>
KzrStatusCode FilterRowInt(const T* pSrc, int srcStep, T* pDst, int dstStep, KzrRoiSize roi, const float* pKernel,
                           int len, int xa) {
    constexpr int pix = Floats(L) * (int)sizeof(T);
    // The 16-bit three-channel and alpha forms run on the calling thread.
    constexpr bool forks = sizeof(T) == 1 || L == Layout::C1 || L == Layout::C4;
    const EntrySpec spec = {Form::Row, pix, pix, (int)sizeof(T), (int)sizeof(T), forks, false};
    return Run(spec, pSrc, srcStep, pDst, dstStep, roi, pKernel, len, 1, SliceRow<T, L>(roi.width, len),
               [&](const Band& b) { FilterRowIntBand<T, L>(b, pKernel, len, xa); });
}

int PathOfRowInt(int w, int len, int slice, int taps) { return (int)ChooseRowInt(w, len, slice != 0, taps != 0); }
int TapsFit16(int sign, const float* k, int len) {
    return sign ? TapsFit<int16_t>(k, len) : TapsFit<uint16_t>(k, len);
}

}  // namespace filt
KZR_END

#define FILTERROWINT_ENTRY(tag, form, T, layout)                                                               \
    KZRAPI KzrStatusCode KZR_FN(kzriFilterRow32f_##tag##_##form)(const T* pSrc, int srcStep, T* pDst, int dstStep, \
                                                                KzrRoiSize roiSize, const float* pKernel,       \
                                                                int kernelSize, int xAnchor) {                  \
        return kzr::KZR_BUILD::filt::FilterRowInt<T, kzr::KZR_BUILD::filt::Layout::layout>(                     \
            pSrc, srcStep, pDst, dstStep, roiSize, pKernel, kernelSize, xAnchor);                               \
    }
#define FILTERROWINT_FAMILY(tag, T)                                                                            \
    FILTERROWINT_ENTRY(tag, C1R, T, C1)                                                                        \
    FILTERROWINT_ENTRY(tag, C3R, T, C3) FILTERROWINT_ENTRY(tag, C4R, T, C4) FILTERROWINT_ENTRY(tag, AC4R, T, AC4)

extern "C" {
FILTERROWINT_FAMILY(8u, uint8_t)
FILTERROWINT_FAMILY(16u, uint16_t)
FILTERROWINT_FAMILY(16s, int16_t)
}
#undef FILTERROWINT_FAMILY
#undef FILTERROWINT_ENTRY
