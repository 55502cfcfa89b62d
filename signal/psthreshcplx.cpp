// Magnitude thresholds of complex vectors (16sc, 32fc, 64fc). Every
// decision compares the squared magnitude s = re*re + im*im with the squared
// level t = level*level (exact integers for 16sc; rounded in the element's
// precision for 32fc and 64fc), so no root is taken to decide.
//
// Value thresholds replace an element below (LT: s < t) or above (GT: s > t)
// the level by a complex value; a NaN s counts as above the level.
//
// Level thresholds move an element beyond the level onto the circle of
// radius level, keeping its phase; under the lower threshold an element with
// s = 0 becomes (level, +0.0). Every other element is stored unchanged, bit
// for bit, and so is an element with a NaN or infinite part. The factor is
// sqrt(t/s) (16sc, 64fc) or level/sqrt(s) from the reciprocal square-root
// estimate and one Newton-Raphson step (32fc). Where that arithmetic would
// overflow or lose the value (a squared magnitude beyond the range of the
// element's precision, or a quotient t/s outside it), the element is scaled
// by a careful scalar path instead: level times the unit vector of the
// element, formed after rescaling by a power of two.
#include <float.h>

#include "pselement_impl.h"

KZR_BEGIN
namespace {

using namespace elem;

// Groups of one register (two for 64fc), four groups per main-loop turn.
template <class T, int Group = sizeof(T) == 16 ? 2 : 16 / sizeof(T)>
using CplxOp = OpShape<T, T, Group, 4 * Group, false, true>;

inline V Bits32Of(const KzrComplex16s& c) {
    int32_t b;
    memcpy(&b, &c, 4);
    return _mm_set1_epi32(b);
}

// ---------------------------------------------------------------------------
// Value thresholds
// ---------------------------------------------------------------------------

// 16sc: s from one multiply-add of the 16-bit pairs, which wraps to -2^31
// only for (-32768, -32768); minus 1 that lane becomes 2^31 - 1 and every
// other s - 1, so signed comparisons decide exactly: LT keeps when
// s - 1 > t - 2, GT keeps when t > s - 1.
template <bool GT>
struct Value16sc : CplxOp<KzrComplex16s> {
    V tm, value;
    Value16sc(int16_t level, KzrComplex16s v)
        : tm(_mm_set1_epi32((int32_t)level * level - (GT ? 0 : 2))), value(Bits32Of(v)) {}
    void Apply(const V* in, V* out) const {
        const V s1 = _mm_sub_epi32(_mm_madd_epi16(in[0], in[0]), _mm_set1_epi32(1));
        const V keep = GT ? _mm_cmpgt_epi32(tm, s1) : _mm_cmpgt_epi32(s1, tm);
        out[0] = Select(keep, in[0], value);
    }
};

// 32fc: both lanes of an element hold its s (re*re + im*im and im*im +
// re*re, the same sum).
inline __m128 SquaredMagnitude(__m128 x) {
    const __m128 sq = _mm_mul_ps(x, x);
    return _mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1)));
}
inline __m128d SquaredMagnitude(__m128d x) {
    const __m128d sq = _mm_mul_pd(x, x);
    return _mm_add_pd(sq, _mm_shuffle_pd(sq, sq, 1));
}

template <bool GT>
struct Value32fc : CplxOp<KzrComplex32f> {
    __m128 t;
    V value;
    Value32fc(float level, KzrComplex32f v)
        : t(_mm_set1_ps(level * level)), value(I(_mm_setr_ps(v.re, v.im, v.re, v.im))) {}
    void Apply(const V* in, V* out) const {
        const __m128 s = SquaredMagnitude(F(in[0]));
        const V replace = I(GT ? _mm_cmpnle_ps(s, t) : _mm_cmplt_ps(s, t));
        out[0] = Select(replace, value, in[0]);
    }
};

template <bool GT>
struct Value64fc : CplxOp<KzrComplex64f> {
    __m128d t;
    V value;
    Value64fc(double level, KzrComplex64f v) : t(_mm_set1_pd(level * level)), value(I(_mm_setr_pd(v.re, v.im))) {}
    void Apply(const V* in, V* out) const {
        for (int k = 0; k < 2; ++k) {
            const __m128d s = SquaredMagnitude(Dbl(in[k]));
            const V replace = I(GT ? _mm_cmpnle_pd(s, t) : _mm_cmplt_pd(s, t));
            out[k] = Select(replace, value, in[k]);
        }
    }
};

// ---------------------------------------------------------------------------
// Level thresholds
// ---------------------------------------------------------------------------

// 16sc. The factor f = sqrt(t/s) in double; each component c gives
// r = |c| * f + bias, truncated and saturated to 32767, with the sign of c.
// The bias (about 1.25e-11 upper, just below 1 lower) makes the upper
// threshold round toward zero and the lower one away from zero while exact
// results stay exact.
template <bool Upper>
struct Level16sc : CplxOp<KzrComplex16s> {
    V tm, zeroElement;
    __m128d t, bias;
    explicit Level16sc(int16_t level)
        : tm(_mm_set1_epi32((int32_t)level * level - (Upper ? 0 : 2))),
          zeroElement(_mm_set1_epi32((uint16_t)level)),
          t(_mm_set1_pd((double)((int32_t)level * level))),
          bias(_mm_castsi128_pd(_mm_set1_epi64x(Upper ? 0x3DAB7CDFD9D7BDBBll : 0x3FEFFFFFFFFA4190ll))) {}

    // Two elements (four int32 components) to four scaled magnitudes.
    V Scale2(V c) const { return _mm_unpacklo_epi64(Scale1(_mm_cvtepi32_pd(c)), Scale1(_mm_cvtepi32_pd(_mm_unpackhi_epi64(c, c)))); }
    V Scale1(__m128d c) const {
        __m128d s = SquaredMagnitude(c);  // exact
        // Zero elements are never scaled; keep their division harmless.
        s = _mm_or_pd(s, _mm_and_pd(_mm_cmpeq_pd(s, _mm_setzero_pd()), _mm_set1_pd(1.0)));
        const __m128d f = _mm_sqrt_pd(_mm_div_pd(t, s));
        const __m128d mag = _mm_andnot_pd(_mm_set1_pd(-0.0), c);
        return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(mag, f), bias));
    }
    void Apply(const V* in, V* out) const {
        const V x = in[0];
        const V s1 = _mm_sub_epi32(_mm_madd_epi16(x, x), _mm_set1_epi32(1));
        const V keep = Upper ? _mm_cmpgt_epi32(tm, s1) : _mm_cmpgt_epi32(s1, tm);
        if (_mm_movemask_epi8(keep) == 0xFFFF) {
            out[0] = x;
            return;
        }
        const V lo = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
        const V hi = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
        const V r = _mm_packs_epi32(Scale2(lo), Scale2(hi));  // 0..32767
        const V neg = _mm_srai_epi16(x, 15);
        V scaled = _mm_sub_epi16(_mm_xor_si128(r, neg), neg);
        if (!Upper) scaled = Select(_mm_cmpeq_epi32(x, _mm_setzero_si128()), zeroElement, scaled);
        out[0] = Select(keep, x, scaled);
    }
};

// Lanes of an element with a NaN or infinite part (both lanes of a 32fc
// element; the high dwords of a 64fc element), from the exponent bits.
inline V NonFinite32fc(V x) {
    const V e = _mm_set1_epi32(0x7F800000);
    const V lanes = _mm_cmpeq_epi32(_mm_and_si128(x, e), e);
    return _mm_or_si128(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
}
inline bool NonFinite64fc(V x) {
    const V e = _mm_set1_epi64x(0x7FF0000000000000ll);
    return (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(x, e), e))) & 0xA) != 0;
}

// The careful path for finite elements: level times the unit vector of
// (re, im), formed after rescaling by a power of two so that the squares
// neither overflow nor underflow.
inline bool Finite(double v) { return v - v == 0.0; }
inline double Sqrt(double v) { return _mm_cvtsd_f64(_mm_sqrt_pd(_mm_set1_pd(v))); }

inline void UnitTimesLevel(double& re, double& im, double level) {
    const double are = re < 0 ? -re : re, aim = im < 0 ? -im : im;
    const double m = are > aim ? are : aim;
    if (m == 0.0) return;
    const double k = m > 0x1p500 ? 0x1p-600 : m < 0x1p-500 ? 0x1p600 : 1.0;
    const double r = k * re, i = k * im;
    const double len = Sqrt(r * r + i * i);
    re = r / len * level;
    im = i / len * level;
}

// 64fc: f = sqrt(t/s), the products x*f. Elements whose s is infinite or
// whose factor is not a usable number (t/s beyond the range) take the
// careful path with the level's magnitude, as sqrt(t/s) would give it.
template <bool Upper>
struct Level64fc : CplxOp<KzrComplex64f> {
    __m128d t, zeroElement;
    double level, tScalar;
    explicit Level64fc(double lv)
        : t(_mm_set1_pd(lv * lv)), zeroElement(_mm_setr_pd(lv, 0.0)), level(lv), tScalar(lv * lv) {}
    V One(V in) const {
        const __m128d x = Dbl(in);
        const __m128d s = SquaredMagnitude(x);
        const __m128d replace = Upper ? _mm_cmplt_pd(t, s) : _mm_cmplt_pd(s, t);
        if (_mm_movemask_pd(replace) == 0) return in;
        const double sv = _mm_cvtsd_f64(s);
        if (!Upper && sv == 0.0) return I(zeroElement);
        if (!Finite(sv) && NonFinite64fc(in)) return in;
        const double f = Sqrt(tScalar / sv);
        if (Finite(sv) && Finite(f) && (f > 0.0 || tScalar == 0.0)) return I(_mm_mul_pd(x, _mm_set1_pd(f)));
        double re = _mm_cvtsd_f64(x), im = _mm_cvtsd_f64(_mm_unpackhi_pd(x, x));
        UnitTimesLevel(re, im, level < 0 ? -level : level);
        return I(_mm_setr_pd(re, im));
    }
    void Apply(const V* in, V* out) const {
        out[0] = One(in[0]);
        out[1] = One(in[1]);
    }
};

// 32fc: f = (0.5*level*y) * (3 - (s*y)*y) with y the reciprocal square-root
// estimate of s. Elements whose s is not a normal float (the estimate is
// undefined there) or whose f overflows take the careful path in double
// with the signed level, as the formula would give it.
template <bool Upper>
struct Level32fc : CplxOp<KzrComplex32f> {
    __m128 t, halfLevel, zeroElement;
    float level;
    explicit Level32fc(float lv)
        : t(_mm_set1_ps(lv * lv)),
          halfLevel(_mm_set1_ps(0.5f * lv)),
          zeroElement(_mm_setr_ps(lv, 0.0f, lv, 0.0f)),
          level(lv) {}
    void Apply(const V* in, V* out) const {
        const __m128 x = F(in[0]);
        const __m128 s = SquaredMagnitude(x);
        __m128 replace = Upper ? _mm_cmplt_ps(t, s) : _mm_cmplt_ps(s, t);
        if (_mm_movemask_ps(replace) == 0) {
            out[0] = in[0];
            return;
        }
        replace = _mm_andnot_ps(F(NonFinite32fc(in[0])), replace);
        const __m128 normal = _mm_and_ps(_mm_cmpge_ps(s, _mm_set1_ps(FLT_MIN)), _mm_cmple_ps(s, _mm_set1_ps(FLT_MAX)));
        const __m128 scale = _mm_and_ps(replace, normal);
        // Lanes not scaled take s = 1 and x = 0, so they raise no flag.
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 sv = _mm_or_ps(_mm_and_ps(scale, s), _mm_andnot_ps(scale, one));
        const __m128 y = _mm_rsqrt_ps(sv);
        const __m128 nr = _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_mul_ps(sv, y), y));
        const __m128 f = _mm_mul_ps(_mm_mul_ps(halfLevel, y), nr);
        __m128 r = _mm_mul_ps(_mm_and_ps(scale, x), f);
        const __m128 fFinite = _mm_cmple_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), f), _mm_set1_ps(FLT_MAX));
        __m128 careful = _mm_andnot_ps(_mm_and_ps(normal, fFinite), replace);
        if (!Upper) {
            const __m128 zero = _mm_and_ps(replace, _mm_cmpeq_ps(s, _mm_setzero_ps()));
            r = _mm_or_ps(_mm_and_ps(zero, zeroElement), _mm_andnot_ps(zero, r));
            careful = _mm_andnot_ps(zero, careful);
        }
        V res = Select(I(replace), I(r), in[0]);
        if (const int c = _mm_movemask_ps(careful)) {
            float v[4], src[4];
            _mm_storeu_ps(v, F(res));
            _mm_storeu_ps(src, x);
            for (int e = 0; e < 2; ++e) {
                if (!((c >> (2 * e)) & 1)) continue;
                double re = src[2 * e], im = src[2 * e + 1];
                UnitTimesLevel(re, im, (double)level);
                v[2 * e] = (float)re;
                v[2 * e + 1] = (float)im;
            }
            res = I(_mm_loadu_ps(v));
        }
        out[0] = res;
    }
};

template <class Op, class T, class... Args>
inline void Run(const T* s, T* d, int len, Args... args) {
    if (len > 0) Map(Op(args...), s, d, (size_t)len);
}

template <template <bool> class Op, class T, class Level>
inline void ByDirection(const T* s, T* d, int len, Level level, bool upper) {
    if (upper) Run<Op<true>>(s, d, len, level);
    else Run<Op<false>>(s, d, len, level);
}

}  // namespace
KZR_END

// The four argument shapes: value thresholds out of place and in place
// (pSrc, pDst, len, level, value), level thresholds out of place and in place
// (level, pSrc, pDst, len, gtFlag) with the direction test of the kernel.
#define CPLX_NS kzr::KZR_BUILD
#define CPLX_VALUE(name, Op, C, L)                                                               \
    KZRAPI void KZR_FN(name)(const C* pSrc, C* pDst, int len, L level, C value) {                 \
        CPLX_NS::Run<CPLX_NS::Op>(pSrc, pDst, len, level, value);                                \
    }
#define CPLX_VALUE_I(name, Op, C, L)                                                             \
    KZRAPI void KZR_FN(name)(C* pSrcDst, int len, L level, C value) {                             \
        CPLX_NS::Run<CPLX_NS::Op>(pSrcDst, pSrcDst, len, level, value);                          \
    }
#define CPLX_LEVEL(name, Op, C, L, upper)                                                        \
    KZRAPI void KZR_FN(name)(L level, const C* pSrc, C* pDst, int len, int gtFlag) {              \
        CPLX_NS::ByDirection<CPLX_NS::Op>(pSrc, pDst, len, level, upper);                        \
    }
#define CPLX_LEVEL_I(name, Op, C, L, upper)                                                      \
    KZRAPI void KZR_FN(name)(L level, C* pSrcDst, int len, int gtFlag) {                          \
        CPLX_NS::ByDirection<CPLX_NS::Op>(pSrcDst, pSrcDst, len, level, upper);                  \
    }

extern "C" {

#if KZR_BUILD_IN(1, 0, 1, 1, 1)
CPLX_VALUE(ownkzrsThreshLTValue_16sc, Value16sc<false>, KzrComplex16s, int16_t)
CPLX_VALUE(ownkzrsThreshGTValue_16sc, Value16sc<true>, KzrComplex16s, int16_t)
CPLX_VALUE(ownkzrsThreshLTValue_64fc, Value64fc<false>, KzrComplex64f, double)
CPLX_VALUE(ownkzrsThreshGTValue_64fc, Value64fc<true>, KzrComplex64f, double)
CPLX_VALUE_I(ownkzrsThreshLTValue_64fc_I, Value64fc<false>, KzrComplex64f, double)
CPLX_VALUE_I(ownkzrsThreshGTValue_64fc_I, Value64fc<true>, KzrComplex64f, double)
// 16sc and 64fc: gtFlag 0 is the lower threshold, every other value the upper one.
CPLX_LEVEL(ownkzrsThresh_16sc_ASM, Level16sc, KzrComplex16s, int16_t, gtFlag != 0)
CPLX_LEVEL(ownkzrsThresh_64fc_ASM, Level64fc, KzrComplex64f, double, gtFlag != 0)
#endif

#if KZR_BUILD_IN(0, 0, 1, 1, 1)
CPLX_VALUE(ownkzrsThreshLTValue_32fc, Value32fc<false>, KzrComplex32f, float)
CPLX_VALUE(ownkzrsThreshGTValue_32fc, Value32fc<true>, KzrComplex32f, float)
// 32fc: gtFlag 1 is the upper threshold, every other value the lower one.
CPLX_LEVEL(ownkzrsThresh_32fcJ1, Level32fc, KzrComplex32f, float, gtFlag == 1)
CPLX_LEVEL_I(ownkzrsThresh_32fc_IJ1, Level32fc, KzrComplex32f, float, gtFlag == 1)
#endif

}  // extern "C"
