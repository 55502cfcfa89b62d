// Integer 2-D filters with float kernels in every build: 8u (one, three,
// four channels and four with alpha kept), 8u to 16s, 8s to 16s, 8s, 16u and
// 16s (with alpha) and 32s. The frame's entry, and per band the build's path:
// the AVX kernel (j7, from 8 pixels, four-channel 8-bit from 9, 16- and 32-bit
// four-channel always), the narrow-image path (j7, one-channel 8u and 16-bit
// below 8 pixels), the two-row method (8u, 8u to 16s and 16-bit images;
// below AVX for every region, on j7 for the narrow multi-channel ones), and
// the reference loop for everything else and every decline.
#include "pifilter_frame.h"
#include "pifilter_int.h"


KZR_BEGIN
namespace filt {

// Whether this build has the two-row member of a family and layout: every
// build below AVX has all of them; j7 those its narrow multi-channel regions
// use.
constexpr bool TwoRowMember(Family f, Layout l) {
    if (!HasTwoRow(f) || (f == Family::U8S16 && l == Layout::AC4)) return false;
    if (kBuild != 7) return true;
    if (l == Layout::C1) return false;
    return f == Family::U16 || f == Family::S16 ? l == Layout::C3 : true;
}

// Floats per thread of the scratch block (0: none). Below AVX the slice
// holds the two-row method's broadcast kernel and two accumulator rows (8s,
// 8s to 16s and 32s, which have no path using it there, allocate nothing);
// on j7 the AVX kernels use its start as their row of sums (doubles for 32s).
constexpr int64_t Slice2D(Family f, Layout l, int64_t w, int64_t kW, int64_t kH) {
    const int64_t taps = 4 * kW * kH;
    if (f == Family::S32) {
        if (kBuild != 7) return 0;
        const int64_t one = (2 * w + 7) & ~(int64_t)7;
        return l == Layout::C1 ? one : l == Layout::C3 ? 3 * one : (8 * w + 28) & ~(int64_t)31;
    }
    if (kBuild != 7 && (f == Family::S8 || f == Family::S8S16)) return 0;
    if (kBuild == 7 && f == Family::U16 && l == Layout::C1) return (w + 10) & ~(int64_t)3;
    if (l == Layout::C1) return (taps + 2 * w + 10) & ~(int64_t)3;
    if (l == Layout::C3) return (taps + 6 * w + 10) & ~(int64_t)3;
    return taps + 8 * w;
}

// The 8u, 16u and 16s entries fork; the others run on the calling thread.
constexpr bool Forks2D(Family f) { return f == Family::U8 || f == Family::U16 || f == Family::S16; }

#if KZR_IS_J7
// The AVX kernels, with the kernel width as the kernel step.
template <class S, class D, Layout L> struct Fast2D;
#define KZR_FAST2D(S, D, L, name, Acc)                                                                      \
    template <> struct Fast2D<S, D, Layout::L> {                                                            \
        static void Run(const S* s, int ss, int w, int h, const float* k, int kW, int kH, D* d, int ds,     \
                        float* acc) {                                                                       \
            KZR_FN(name)(s, ss, w, h, k, kW, kW, kH, d, ds, reinterpret_cast<Acc*>(acc));                   \
        }                                                                                                   \
    };
#define KZR_FAST2D_FAMILY(S, D, tag)                                       \
    KZR_FAST2D(S, D, C1, ownFilter32f_##tag##_C1R_j7z7, float)             \
    KZR_FAST2D(S, D, C3, ownFilter32f_##tag##_C3R_j7z7, float)             \
    KZR_FAST2D(S, D, C4, ownFilter32f_##tag##_C4R_j7z7, float)
KZR_FAST2D_FAMILY(uint8_t, uint8_t, 8u)
KZR_FAST2D_FAMILY(uint8_t, int16_t, 8u16s)
KZR_FAST2D_FAMILY(int8_t, int16_t, 8s16s)
KZR_FAST2D_FAMILY(int8_t, int8_t, 8s)
KZR_FAST2D_FAMILY(uint16_t, uint16_t, 16u)
KZR_FAST2D_FAMILY(int16_t, int16_t, 16s)
KZR_FAST2D(uint8_t, uint8_t, AC4, ownFilter32f_8u_AC4R_j7z7, float)
KZR_FAST2D(uint16_t, uint16_t, AC4, ownFilter32f_16u_AC4R_j7z7, float)
KZR_FAST2D(int16_t, int16_t, AC4, ownFilter32f_16s_AC4R_j7z7, float)
KZR_FAST2D(int32_t, int32_t, C1, ownFilter32f_32s_C1R_j7z7, double)
KZR_FAST2D(int32_t, int32_t, C3, ownFilter32f_32s_C3R_j7z7, double)
KZR_FAST2D(int32_t, int32_t, C4, ownFilter32f_32s_C4R_j7z7, double)
#undef KZR_FAST2D_FAMILY
#undef KZR_FAST2D

// The narrow-image path of the one-channel 8u, 16u and 16s filters.
inline void NarrowPath(const uint8_t* s, int ss, uint8_t* d, int ds, int w, int h, const float* k, int kW, int kH,
                       KzrAnchor a, float* wk) {
    KZR_FN(ownCFilter32f_8u_C1R)(s, ss, d, ds, w, h, k, kW, kH, a.x, a.y, wk);
}
inline void NarrowPath(const uint16_t* s, int ss, uint16_t* d, int ds, int w, int h, const float* k, int kW, int kH,
                       KzrAnchor a, float* wk) {
    KZR_FN(ownCFilter32f_16u_C1R)(s, ss, d, ds, w, h, k, kW, kH, a.x, a.y, wk);
}
inline void NarrowPath(const int16_t* s, int ss, int16_t* d, int ds, int w, int h, const float* k, int kW, int kH,
                       KzrAnchor a, float* wk) {
    KZR_FN(ownCFilter32f_16s_C1R)(s, ss, d, ds, w, h, k, kW, kH, a.x, a.y, wk);
}
#endif

// One band: footprint origin and last tap, then the first path that applies.
template <class S, class D, Layout L>
void Filter2DIntBand(const Band& b, const float* pKernel, int kW, int kH, KzrAnchor a) {
    constexpr int ch = Floats(L);
    constexpr Family f = FamilyOf<S, D>();
    const int sS = b.srcStep / (int)sizeof(S), dS = b.dstStep / (int)sizeof(D);
    const S* src = reinterpret_cast<const S*>(b.src);
    D* dst = reinterpret_cast<D*>(b.dst);
    const S* origin = src + ((ptrdiff_t)a.y - (kH - 1)) * sS + ((ptrdiff_t)a.x - (kW - 1)) * ch;
    const float* last = pKernel + (ptrdiff_t)kW * kH - 1;
    switch (ChooseInt2D(f, L, b.width, b.slice != nullptr)) {
        case Path2D::Fast:
#if KZR_IS_J7
            Fast2D<S, D, L>::Run(origin, b.srcStep, b.width, b.rows, last, kW, kH, dst, b.dstStep, b.slice);
            return;
#else
            break;
#endif
        case Path2D::Narrow:
#if KZR_IS_J7
            if constexpr (L == Layout::C1 && (f == Family::U8 || f == Family::U16 || f == Family::S16)) {
                NarrowPath(src, b.srcStep, dst, b.dstStep, b.width, b.rows, pKernel, kW, kH, a, b.slice);
                return;
            }
#endif
            break;
        case Path2D::TwoRow:
            if constexpr (TwoRowMember(f, L)) {
                if (TwoRowFilter<S, D, ch, L == Layout::AC4>(src, b.srcStep, dst, b.dstStep, b.width, b.rows, pKernel,
                                                             kW, kH, a.x, a.y, b.slice) >= 0)
                    return;
            }
            break;
        case Path2D::Ref: break;
    }
    if constexpr (f == Family::S32) RefLoop32s<ch>(origin, sS, dst, dS, b.width, b.rows, last, kW, kH);
    else RefLoop<ch, L == Layout::AC4>(origin, sS, dst, dS, b.width, b.rows, last, kW, kH);
}

template <class S, class D, Layout L>
KzrStatusCode Filter2DInt(const S* pSrc, int srcStep, D* pDst, int dstStep, KzrRoiSize roi, const float* pKernel,
                          KzrRoiSize kernelSize, KzrAnchor anchor) {
    constexpr int ch = Floats(L);
    constexpr Family f = FamilyOf<S, D>();
    const EntrySpec spec = {Form::TwoD,          ch * (int)sizeof(S), ch * (int)sizeof(D), (int)sizeof(S),
                            (int)sizeof(D), Forks2D(f),          false};
    const int64_t perThread = Slice2D(f, L, roi.width, kernelSize.width, kernelSize.height);
    return Run(spec, pSrc, srcStep, pDst, dstStep, roi, pKernel, kernelSize.width, kernelSize.height, perThread,
               [&](const Band& b) { Filter2DIntBand<S, D, L>(b, pKernel, kernelSize.width, kernelSize.height, anchor); });
}

// The path choice and slice size of this build, for tests.
int PathOfInt2D(int family, int layout, int w, int slice) {
    return (int)ChooseInt2D((Family)family, (Layout)layout, w, slice != 0);
}
long long SliceOfInt2D(int family, int layout, int w, int kW, int kH) {
    return Slice2D((Family)family, (Layout)layout, w, kW, kH);
}
int TwoRowOf(int family, int layout) { return TwoRowMember((Family)family, (Layout)layout) ? 1 : 0; }

// Runs the two-row member of a family and layout on a band (source at the
// band's first pixel, byte steps), for tests; -1000 where the build has none.
template <class S, class D, Layout L>
int TwoRowCall(const void* s, int ss, void* d, int ds, int w, int h, const float* k, int kW, int kH, int ax, int ay,
               float* buf) {
    if constexpr (TwoRowMember(FamilyOf<S, D>(), L))
        return TwoRowFilter<S, D, Floats(L), L == Layout::AC4>(static_cast<const S*>(s), ss, static_cast<D*>(d), ds, w,
                                                               h, k, kW, kH, ax, ay, buf);
    return -1000;
}
template <class S, class D>
int TwoRowCallLayout(int layout, const void* s, int ss, void* d, int ds, int w, int h, const float* k, int kW,
                     int kH, int ax, int ay, float* buf) {
    switch ((Layout)layout) {
        case Layout::C1: return TwoRowCall<S, D, Layout::C1>(s, ss, d, ds, w, h, k, kW, kH, ax, ay, buf);
        case Layout::C3: return TwoRowCall<S, D, Layout::C3>(s, ss, d, ds, w, h, k, kW, kH, ax, ay, buf);
        case Layout::C4: return TwoRowCall<S, D, Layout::C4>(s, ss, d, ds, w, h, k, kW, kH, ax, ay, buf);
        default: return TwoRowCall<S, D, Layout::AC4>(s, ss, d, ds, w, h, k, kW, kH, ax, ay, buf);
    }
}
int TwoRowRun(int family, int layout, const void* s, int ss, void* d, int ds, int w, int h, const float* k, int kW,
              int kH, int ax, int ay, float* buf) {
    switch ((Family)family) {
        case Family::U8: return TwoRowCallLayout<uint8_t, uint8_t>(layout, s, ss, d, ds, w, h, k, kW, kH, ax, ay, buf);
        case Family::U8S16:
            return TwoRowCallLayout<uint8_t, int16_t>(layout, s, ss, d, ds, w, h, k, kW, kH, ax, ay, buf);
        case Family::U16:
            return TwoRowCallLayout<uint16_t, uint16_t>(layout, s, ss, d, ds, w, h, k, kW, kH, ax, ay, buf);
        case Family::S16: return TwoRowCallLayout<int16_t, int16_t>(layout, s, ss, d, ds, w, h, k, kW, kH, ax, ay, buf);
        default: return -1000;
    }
}

}  // namespace filt
KZR_END

#define FILTER2DINT_ENTRY(tag, form, S, D, layout)                                                            \
    KZRAPI KzrStatusCode KZR_FN(kzriFilter32f_##tag##_##form)(const S* pSrc, int srcStep, D* pDst, int dstStep, \
                                                             KzrRoiSize roiSize, const float* pKernel,          \
                                                             KzrRoiSize kernelSize, KzrAnchor anchor) {         \
        return kzr::KZR_BUILD::filt::Filter2DInt<S, D, kzr::KZR_BUILD::filt::Layout::layout>(                   \
            pSrc, srcStep, pDst, dstStep, roiSize, pKernel, kernelSize, anchor);                                \
    }
#define FILTER2DINT_FAMILY(tag, S, D)           \
    FILTER2DINT_ENTRY(tag, C1R, S, D, C1)       \
    FILTER2DINT_ENTRY(tag, C3R, S, D, C3)       \
    FILTER2DINT_ENTRY(tag, C4R, S, D, C4)

extern "C" {
FILTER2DINT_FAMILY(8u, uint8_t, uint8_t)
FILTER2DINT_ENTRY(8u, AC4R, uint8_t, uint8_t, AC4)
FILTER2DINT_FAMILY(8u16s, uint8_t, int16_t)
FILTER2DINT_FAMILY(8s16s, int8_t, int16_t)
FILTER2DINT_FAMILY(8s, int8_t, int8_t)
FILTER2DINT_FAMILY(16u, uint16_t, uint16_t)
FILTER2DINT_ENTRY(16u, AC4R, uint16_t, uint16_t, AC4)
FILTER2DINT_FAMILY(16s, int16_t, int16_t)
FILTER2DINT_ENTRY(16s, AC4R, int16_t, int16_t, AC4)
FILTER2DINT_FAMILY(32s, int32_t, int32_t)
}
#undef FILTER2DINT_FAMILY
#undef FILTER2DINT_ENTRY
