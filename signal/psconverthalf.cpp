// Half-float (IEEE binary16) conversions: int16 to half, half to int16 with
// a scale factor, half to float and float to half. Integer arithmetic on
// the bit patterns does the rounding, so results do not depend on MXCSR
// except where the float arithmetic they rest on does: denormals-are-zero
// for subnormal halves in the half-to-float kernel, rounding control and
// flush-to-zero for results below the smallest normal half in the
// float-to-half kernel, and the rounding control of the half-to-int16
// conversion to nearest.
//
// Plain SSE2 in every build that has them (j2, j4, j6, j7); all give the same
// bits.
#include "psconvert_impl.h"
#include "pselement_impl.h"

KZR_BEGIN
namespace {

using namespace elem;

// Round the 13 bits below a half's fraction to nearest, ties to even: the
// pattern plus 0xFFF plus its bit 13.
inline V RoundBit13(V p) {
    const V odd = _mm_and_si128(_mm_srli_epi32(p, 13), _mm_set1_epi32(1));
    return _mm_add_epi32(_mm_add_epi32(p, _mm_set1_epi32(0xFFF)), odd);
}

inline V AbsBits(V x) { return _mm_and_si128(x, _mm_set1_epi32(0x7FFFFFFF)); }

// Eight int16 lanes sign-extended to two vectors of four int32.
inline V Lo16s(V x) { return _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16); }
inline V Hi16s(V x) { return _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16); }

constexpr bool kJ2 = KZR_IS_J2;

// int16 to half: the exact float's pattern, rounded at bit 13, rebiased by
// subtracting 112 from the exponent (the upper 16 bits, saturating at 0, so
// that zero stays zero) and shifted into place; the sign is the source's.
template <bool Nearest>
struct Int16ToHalf : OpShape<int16_t, uint16_t, 8, 16, kJ2> {
    static V Magnitude(V lanes) {
        V p = AbsBits(I(_mm_cvtepi32_ps(lanes)));
        if (Nearest) p = RoundBit13(p);
        p = _mm_subs_epu16(p, _mm_set1_epi32(0x38000000));
        return _mm_srli_epi32(p, 13);
    }
    void Apply(const V* in, V* out) const {
        const V mag = _mm_packs_epi32(Magnitude(Lo16s(in[0])), Magnitude(Hi16s(in[0])));
        out[0] = _mm_or_si128(mag, _mm_and_si128(in[0], _mm_set1_epi16((short)0x8000)));
    }
};

// Half to float, exact. Normal halves need no arithmetic: bits 14..0 moved
// to 27..13 and the exponent rebiased by 112. Subnormal halves (and zeros)
// are their 10-bit fraction times 2^-24, formed from the integer without
// passing through a float subnormal; under denormals-are-zero they give zeros
// of their sign, as a subnormal operand would. Blocks holding an infinity or
// NaN take the general form: bits 14..0 at 27..13 with the sign in bit 31
// make the value times 2^-112, exponent field 31 gets the float's all-ones
// exponent, and one multiplication by 2^112 gives the value (a NaN quietened,
// its payload kept, a signalling one raising the invalid flag).
struct HalfToFloat : OpShape<uint16_t, float, 8, 16> {
    V subnormalKeep;  // all ones, or zero under denormals-are-zero
    // t: the half in the upper 16 bits of each lane.
    static V General(V t) {
        const V a = _mm_and_si128(t, _mm_set1_epi32(0x7FFF0000));
        V p = _mm_or_si128(_mm_srli_epi32(a, 3), _mm_xor_si128(t, a));
        const V special = _mm_cmpgt_epi32(a, _mm_set1_epi32(0x7BFFFFFF));
        p = _mm_or_si128(p, _mm_and_si128(special, _mm_set1_epi32(0x7F800000)));
        return I(_mm_mul_ps(F(p), F(_mm_set1_epi32(0x77800000))));
    }
    template <bool Subnormals>
    V Finite(V t) const {
        const V a = _mm_and_si128(t, _mm_set1_epi32(0x7FFF0000));
        V r = _mm_add_epi32(_mm_srli_epi32(a, 3), _mm_set1_epi32(0x38000000));
        if (Subnormals) {
            const __m128 sub = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(a, 16)), _mm_set1_ps(0x1p-24f));
            const V isSub = _mm_cmplt_epi32(a, _mm_set1_epi32(0x04000000));
            r = Select(isSub, _mm_and_si128(I(sub), subnormalKeep), r);
        }
        return _mm_or_si128(r, _mm_xor_si128(t, a));
    }
    void Apply(const V* in, V* out) const {
        const V zero = _mm_setzero_si128();
        const V lo = _mm_unpacklo_epi16(zero, in[0]), hi = _mm_unpackhi_epi16(zero, in[0]);
        const V e = _mm_and_si128(in[0], _mm_set1_epi16(0x7C00));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(e, _mm_set1_epi16(0x7C00))) != 0) {
            out[0] = General(lo);
            out[1] = General(hi);
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi16(e, zero)) != 0) {
            out[0] = Finite<true>(lo);
            out[1] = Finite<true>(hi);
        } else {
            out[0] = Finite<false>(lo);
            out[1] = Finite<false>(hi);
        }
    }
};

// Float to half. The magnitude is clamped (to nearest: to 65536, which
// rounds to infinity; toward zero: finite values below 65536, infinities to
// 65536; a NaN passes as the second operand of the minimum), scaled by
// 2^-112 in the current rounding mode (subnormal results round there), then
// rounded at bit 13 and saturated to 0x7FFF, or truncated; the sign bit is
// the source's.
template <bool Nearest>
struct FloatToHalf : OpShape<float, uint16_t, 8, 16, Nearest || kJ2> {
    static V Magnitude(V x) {
        const V a = AbsBits(x);
        __m128 m;
        if (Nearest) {
            m = _mm_min_ps(_mm_set1_ps(65536.0f), F(a));
        } else {
            const V inf = _mm_cmpeq_epi32(a, _mm_set1_epi32(0x7F800000));
            m = F(Select(inf, _mm_set1_epi32(0x47800000), I(_mm_min_ps(F(_mm_set1_epi32(0x477FFFFF)), F(a)))));
        }
        const V q = I(_mm_mul_ps(m, F(_mm_set1_epi32(0x07800000))));
        if (Nearest) return _mm_srli_epi32(RoundBit13(q), 13);  // packs saturates it
        return _mm_and_si128(_mm_srli_epi32(q, 13), _mm_set1_epi32(0x7FFF));
    }
    void Apply(const V* in, V* out) const {
        const V mag = _mm_packs_epi32(Magnitude(in[0]), Magnitude(in[1]));
        const V sign = _mm_packs_epi32(_mm_srai_epi32(in[0], 16), _mm_srai_epi32(in[1], 16));
        out[0] = _mm_or_si128(mag, _mm_and_si128(sign, _mm_set1_epi16((short)0x8000)));
    }
};

// Half to int16 with scale factor. A finite half is M * 2^(E - 25) with the
// 11-bit integer M and E the exponent field (1 for subnormals); times
// 2^-sf it is formed exactly in single precision as M times a power of two
// (scale factors below -60 act as -60: every non-zero value saturates
// either way), clamped to the int16 range and converted in the current
// rounding mode or truncated. Infinities saturate by sign at every scale
// factor; NaNs give 0. Above 16 every finite half is below one half in
// magnitude after scaling and gives 0 with no conversion at all.
template <bool Trunc, bool AllBelowHalf>
struct HalfToInt16 : OpShape<uint16_t, int16_t, 8, 16> {
    V bias;  // per 16-bit lane: 127 - 25 - sf, the float exponent of 2^(E - 25 - sf) less E

    static __m128 Value(V mant, V exp, V sign) {
        const __m128 pow = F(_mm_slli_epi32(exp, 23));
        return _mm_or_ps(_mm_mul_ps(_mm_cvtepi32_ps(mant), pow), F(sign));
    }
    static V Convert(__m128 v) {
        v = _mm_max_ps(_mm_min_ps(v, _mm_set1_ps(32767.0f)), _mm_set1_ps(-32768.0f));
        return Trunc ? _mm_cvttps_epi32(v) : _mm_cvtps_epi32(v);
    }
    void Apply(const V* in, V* out) const {
        const V h = in[0];
        const V a = _mm_and_si128(h, _mm_set1_epi16(0x7FFF));
        const V maxHalf = _mm_set1_epi16(0x7C00);
        const V isInf = _mm_cmpeq_epi16(a, maxHalf);
        const V isNaN = _mm_cmpgt_epi16(a, maxHalf);
        const V signMask = _mm_srai_epi16(h, 15);
        const V saturated = _mm_xor_si128(_mm_set1_epi16(0x7FFF), signMask);
        V r = _mm_setzero_si128();
        if (!AllBelowHalf) {
            const V e = _mm_srli_epi16(a, 10);
            const V isSub = _mm_cmpeq_epi16(e, _mm_setzero_si128());
            const V mant = _mm_or_si128(_mm_and_si128(a, _mm_set1_epi16(0x3FF)),
                                        _mm_andnot_si128(isSub, _mm_set1_epi16(0x400)));
            const V exp = _mm_add_epi16(_mm_max_epi16(e, _mm_set1_epi16(1)), bias);
            const V sign = _mm_and_si128(h, _mm_set1_epi16((short)0x8000));
            const V zero = _mm_setzero_si128();
            const V lo = Convert(Value(_mm_unpacklo_epi16(mant, zero), _mm_unpacklo_epi16(exp, zero),
                                       _mm_unpacklo_epi16(zero, sign)));
            const V hi = Convert(Value(_mm_unpackhi_epi16(mant, zero), _mm_unpackhi_epi16(exp, zero),
                                       _mm_unpackhi_epi16(zero, sign)));
            r = _mm_andnot_si128(isNaN, _mm_packs_epi32(lo, hi));
        }
        out[0] = Select(isInf, saturated, r);
    }
};

template <template <bool> class Op, class S, class D>
inline void ByRounding(const S* s, D* d, int len, int rndFlag) {
    if (len < 1) return;
    if (rndFlag != 0) Map(Op<true>{}, s, d, (size_t)len);
    else Map(Op<false>{}, s, d, (size_t)len);
}

inline void HalfToFloatKernel(const uint16_t* s, float* d, int len) {
    if (len < 1) return;
    const bool daz = (_mm_getcsr() & kMxcsrDaz) != 0;
    Map(HalfToFloat{{}, daz ? _mm_setzero_si128() : _mm_set1_epi32(-1)}, s, d, (size_t)len);
}

inline void HalfToInt16Kernel(const uint16_t* s, int16_t* d, int len, int rndFlag, int sf) {
    if (len < 1) return;
    const size_t n = (size_t)len;
    if (sf > 16) {
        Map(HalfToInt16<true, true>{{}, _mm_setzero_si128()}, s, d, n);
        return;
    }
    const int clamped = sf < -60 ? -60 : sf;
    const V bias = _mm_set1_epi16((short)(127 - 25 - clamped));
    if (rndFlag != 0) Map(HalfToInt16<false, false>{{}, bias}, s, d, n);
    else Map(HalfToInt16<true, false>{{}, bias}, s, d, n);
}

}  // namespace
KZR_END

#if KZR_BUILD_IN(1, 1, 0, 1, 1)
extern "C" {

KZRAPI void KZR_FN(ownkzrsCnvrt_16s16f)(const int16_t* pSrc, uint16_t* pDst, int len, int rndFlag) {
    kzr::KZR_BUILD::ByRounding<kzr::KZR_BUILD::Int16ToHalf>(pSrc, pDst, len, rndFlag);
}

KZRAPI void KZR_FN(ownkzrsCnvrt_16f16s_Asm)(const uint16_t* pSrc, int16_t* pDst, int len, int rndFlag,
                                             int scaleFactor) {
    kzr::KZR_BUILD::HalfToInt16Kernel(pSrc, pDst, len, rndFlag, scaleFactor);
}

KZRAPI void KZR_FN(ownkzrsCnvrt_16f32f)(const uint16_t* pSrc, float* pDst, int len) {
    kzr::KZR_BUILD::HalfToFloatKernel(pSrc, pDst, len);
}

KZRAPI void KZR_FN(ownkzrsCnvrt_32f16f_Asm)(const float* pSrc, uint16_t* pDst, int len, int rndFlag) {
    kzr::KZR_BUILD::ByRounding<kzr::KZR_BUILD::FloatToHalf>(pSrc, pDst, len, rndFlag);
}

}  // extern "C"
#endif
