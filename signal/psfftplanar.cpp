// The planar radix-4 cores of the SSE builds: complex data as two float
// arrays (real parts, imaginary parts), forward and inverse, in-cache
// (natural order in and out, the bit reversal folded into the first pass)
// and in-place (bit-reversed order in, natural order out, in the arrays).
//
// They run the engine of psfftcore.h with the build's pass plan, reading the
// planar source in the first pass and writing the planar destination in the
// last stage, so every value goes through the operations of the interleaved
// cores in psfftscore.cpp: the two give the same bits point for point (the
// in-place twin with lastStage 1). The work area is always the caller's
// buffer (N points, 16-byte aligned); the arrays need only float alignment.
// No path of the library calls them; the AVX build has none.
#include "psfftcore.h"

#if !KZR_IS_J7

KZR_BEGIN
namespace fft {
namespace core {
namespace {

// Split layout to planar arrays (pure moves).
template <int B>
void SplitToPlanar(const float* w, const PlanarDst& out, int64_t n) {
    for (int64_t p = 0; p < n; p += B) {
        memcpy(out.re + p, w + 2 * p, B * sizeof(float));
        memcpy(out.im + p, w + 2 * p + B, B * sizeof(float));
    }
}

// After the first pass into the work area: the stages and the last stage
// into the planar destination (or only the move, when the first pass
// already finished the transform).
template <class Pl, class P, Dir D>
void PlanarComplete(const Engine<Pl, P, D>& e, int64_t N, int r, const PlanarDst& out) {
    if (N == r) {
        SplitToPlanar<Pl::B>(e.w, out, N);
        return;
    }
    if (AlignedTo(out.re, 16) && AlignedTo(out.im, 16)) e.template Complete<Pl::kAligned>(N, &out);
    else e.template Complete<false>(N, &out);
}

template <class Pl, class P, Dir D>
void PlanarNormWith(const PlanarSrc& src, const PlanarDst& dst, int64_t N, const float* tw, const int32_t* T,
                    float* work) {
    const Start st = StartOf<Pl>(N);
    const Engine<Pl, P, D> e{work, tw, st.first, st.l0};
    if (st.r == 16) e.template FirstGatherFrom<16>(src, N, T);
    else e.template FirstGatherFrom<8>(src, N, T);
    PlanarComplete(e, N, st.r, dst);
}

// In-cache core (N >= 8). The source is read in full by the first pass, so
// the destination may be the source.
template <class Pl, Dir D>
void PlanarNorm(const PlanarSrc& src, const PlanarDst& dst, int64_t N, const float* tw, const int32_t* T,
                float* buffer) {
    typedef typename Pl::P P;
    if (N == 8) {
        Cv<P1> x[8];
        for (int k = 0; k < 8; ++k) x[k] = {src.re[k], src.im[k]};
        Radix8Twd<P1, D>(x);
        for (int k = 0; k < 8; ++k) dst.re[k] = x[k].re, dst.im[k] = x[k].im;
        return;
    }
    if (N >= (int64_t)StartOf<Pl>(N).r * P::kW) PlanarNormWith<Pl, P, D>(src, dst, N, tw, T, buffer);
    else PlanarNormWith<Pl, P1, D>(src, dst, N, tw, T, buffer);
}

template <class Pl, class P, Dir D>
void PlanarInPlaceWith(float* re, float* im, int64_t N, const float* tw, float* work) {
    const Start st = StartOf<Pl>(N);
    const Engine<Pl, P, D> e{work, tw, st.first, st.l0};
    if (st.r == 16) e.template FirstRunsFrom<16>(PlanarSrc{re, im}, N);
    else e.template FirstRunsFrom<8>(PlanarSrc{re, im}, N);
    PlanarComplete(e, N, st.r, PlanarDst{re, im});
}

// In-place core on bit-reversed data (N >= 32).
template <class Pl, Dir D>
void PlanarInPlace(float* re, float* im, int64_t N, const float* tw, float* buffer) {
    typedef typename Pl::P P;
    if (N >= (int64_t)StartOf<Pl>(N).r * P::kW) PlanarInPlaceWith<Pl, P, D>(re, im, N, tw, buffer);
    else PlanarInPlaceWith<Pl, P1, D>(re, im, N, tw, buffer);
}

}  // namespace
}  // namespace core
}  // namespace fft
KZR_END

namespace fc = kzr::KZR_BUILD::fft::core;
namespace ff = kzr::KZR_BUILD::fft;

extern "C" {

KZRAPI void KZR_FN(kzrs_crRadix4FwdNorm_32f)(const float* pSrcRe, const float* pSrcIm, float* pDstRe, float* pDstIm,
                                              int len, const float* pTwd, const int32_t* pBitRev, float* pBuffer) {
    fc::PlanarNorm<fc::BuildPlan, ff::Dir::Fwd>(fc::PlanarSrc{pSrcRe, pSrcIm}, fc::PlanarDst{pDstRe, pDstIm}, len,
                                                pTwd, pBitRev, pBuffer);
}
KZRAPI void KZR_FN(kzrs_crRadix4InvNorm_32f)(const float* pSrcRe, const float* pSrcIm, float* pDstRe, float* pDstIm,
                                              int len, const float* pTwd, const int32_t* pBitRev, float* pBuffer) {
    fc::PlanarNorm<fc::BuildPlan, ff::Dir::Inv>(fc::PlanarSrc{pSrcRe, pSrcIm}, fc::PlanarDst{pDstRe, pDstIm}, len,
                                                pTwd, pBitRev, pBuffer);
}
KZRAPI void KZR_FN(kzrs_crRadix4Fwd_32f)(float* pRe, float* pIm, int len, const float* pTwd, float* pBuffer) {
    fc::PlanarInPlace<fc::BuildPlan, ff::Dir::Fwd>(pRe, pIm, len, pTwd, pBuffer);
}
KZRAPI void KZR_FN(kzrs_crRadix4Inv_32f)(float* pRe, float* pIm, int len, const float* pTwd, float* pBuffer) {
    fc::PlanarInPlace<fc::BuildPlan, ff::Dir::Inv>(pRe, pIm, len, pTwd, pBuffer);
}

}  // extern "C"

#endif  // !KZR_IS_J7
