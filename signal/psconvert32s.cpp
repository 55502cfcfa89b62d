// Rounding conversion kernels to 32-bit integers: float or double vectors,
// each element x*2^-sf rounded toward zero (rndFlag 0) or to nearest with
// ties to even (any other rndFlag) and saturated to the int32 range; a NaN
// source gives 0.
//
// One conversion in every build: the conversion instruction gives the
// out-of-range integer -2^31 for everything beyond the range; floats at or
// above 2^31 are turned into 2^31 - 1 by their bit pattern, doubles are first
// clamped to 2^31 - 1; lanes whose source is a NaN are cleared to 0 in the
// same pass.
//
// MXCSR, reference form (every build but j5): the multiplier is formed
// under the caller's settings; rounding to nearest is set for the call when
// the caller's rounding control differs; when the rounding control or the
// invalid flag changed, the caller's word comes back whole (exception flags
// and denormals-are-zero included), otherwise the flags the conversion
// raised (precision) stay set.
//
// Low-power form (j5): the multiplier comes from the exponent field (float
// 2^-sf for 32-bit sources, double for 64-bit ones); the caller's rounding
// control, invalid flag and denormals-are-zero setting come back, and the
// other flags the conversion raised (precision) stay set. The two MXCSR
// protocols are ReferenceCsr and LowPowerCsr.
#include "psconvert_impl.h"
#include "pselement_impl.h"

KZR_BEGIN
namespace {

using namespace elem;

template <bool Scaled, bool Trunc>
struct Cvt32f : OpShape<float, int32_t, 4, 16> {
    __m128 m;
    void Apply(const V* in, V* out) const {
        const __m128 y = Scaled ? _mm_mul_ps(F(in[0]), m) : F(in[0]);
        const V n = Trunc ? _mm_cvttps_epi32(y) : _mm_cvtps_epi32(y);
        // Positive values from 2^31 up, +infinity and positive NaNs: the
        // out-of-range integer inverted is 2^31 - 1.
        const V over = _mm_cmpgt_epi32(I(y), _mm_set1_epi32(0x4EFFFFFF));
        // NaN sources give 0.
        const V nan = _mm_cmpgt_epi32(_mm_and_si128(in[0], _mm_set1_epi32(0x7FFFFFFF)),
                                      _mm_set1_epi32(0x7F800000));
        out[0] = _mm_andnot_si128(nan, _mm_xor_si128(n, over));
    }
};

template <bool Scaled, bool Trunc>
struct Cvt64f : OpShape<double, int32_t, 4, 8> {
    __m128d m;
    V Two(V x) const {
        __m128d y = Scaled ? _mm_mul_pd(Dbl(x), m) : Dbl(x);
        y = _mm_min_pd(y, _mm_set1_pd(2147483647.0));  // a NaN gives the bound
        const V n = Trunc ? _mm_cvttpd_epi32(y) : _mm_cvtpd_epi32(y);
        // NaN sources give 0 (the two lane masks narrowed to the results).
        const V nan = I(_mm_cmpunord_pd(Dbl(x), Dbl(x)));
        return _mm_andnot_si128(_mm_shuffle_epi32(nan, _MM_SHUFFLE(3, 3, 2, 0)), n);
    }
    void Apply(const V* in, V* out) const { out[0] = _mm_unpacklo_epi64(Two(in[0]), Two(in[1])); }
};

template <template <bool, bool> class Op, class M>
inline void MainPass(const typename Op<false, false>::S* s, int32_t* d, size_t n, int rndFlag,
                     int sf, M m) {
    if (sf == 0) {
        if (rndFlag != 0) Map(Op<false, false>{{}, m}, s, d, n);
        else Map(Op<false, true>{{}, m}, s, d, n);
    } else {
        if (rndFlag != 0) Map(Op<true, false>{{}, m}, s, d, n);
        else Map(Op<true, true>{{}, m}, s, d, n);
    }
}

template <template <bool, bool> class Op>
void ReferenceKernel(const typename Op<false, false>::S* s, int32_t* d, size_t n, int rndFlag, int sf) {
    ReferenceCsr csr;
    // The multiplier comes first, under the caller's rounding and flush.
    const __m128 m = ScaleMultiplier(sf);
    if (rndFlag != 0) csr.ForceRounding(0);
    if constexpr (sizeof(*s) == 4)
        MainPass<Op>(s, d, n, rndFlag, sf, m);
    else
        MainPass<Op>(s, d, n, rndFlag, sf, _mm_cvtps_pd(m));
}

template <template <bool, bool> class Op>
void LowPowerKernel(const typename Op<false, false>::S* s, int32_t* d, size_t n, int rndFlag, int sf) {
    auto m = ExponentFieldMultiplier(sf, typename Op<false, false>::S{});
    PinValue(m);
    const LowPowerCsr csr(rndFlag != 0);
    MainPass<Op>(s, d, n, rndFlag, sf, m);
    csr.Leave();
}

template <template <bool, bool> class Op>
void Kernel(const typename Op<false, false>::S* s, int32_t* d, int len, int rndFlag, int sf) {
    if (len < 1) return;
    if constexpr (KZR_IS_J5)
        LowPowerKernel<Op>(s, d, (size_t)len, rndFlag, sf);
    else
        ReferenceKernel<Op>(s, d, (size_t)len, rndFlag, sf);
}

}  // namespace
KZR_END

extern "C" {

KZRAPI void KZR_FN(ownkzrsCnvrt_32f32s_Sfs)(const float* pSrc, int32_t* pDst, int len, int rndFlag,
                                             int scaleFactor) {
    kzr::KZR_BUILD::Kernel<kzr::KZR_BUILD::Cvt32f>(pSrc, pDst, len, rndFlag, scaleFactor);
}

#if KZR_BUILD_IN(1, 1, 1, 1, 0)
KZRAPI void KZR_FN(ownkzrsCnvrt_64f32s_Sfs)(const double* pSrc, int32_t* pDst, int len, int rndFlag,
                                             int scaleFactor) {
    kzr::KZR_BUILD::Kernel<kzr::KZR_BUILD::Cvt64f>(pSrc, pDst, len, rndFlag, scaleFactor);
}
#endif

}  // extern "C"
