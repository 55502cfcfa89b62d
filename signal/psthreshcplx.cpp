// Magnitude thresholds of complex vectors (16sc, 32fc, 64fc). Every
// decision compares the squared magnitude s = re*re + im*im with the squared
// level t = level*level (exact integers for 16sc; rounded in the element's
// precision for 32fc and 64fc), so no root is taken to decide.
//
// Value thresholds replace an element below (LT: s < t) or above (GT: s > t)
// the level by a complex value; a NaN s counts as above the level, except in
// the SSE2 build's 64fc kernels, which count it as below.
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

// 64fc. The SSE2 build decides by a comparison that counts an unordered
// result (a NaN s or level) as below: LT replaces such an element and GT
// keeps it; the other builds count it as above, as for 32fc.
template <bool GT>
struct Value64fc : CplxOp<KzrComplex64f> {
    static constexpr bool kUnorderedBelow = KZR_IS_J2;
    __m128d t;
    V value;
    Value64fc(double level, KzrComplex64f v) : t(_mm_set1_pd(level * level)), value(I(_mm_setr_pd(v.re, v.im))) {}
    static __m128d Replace(__m128d s, __m128d t) {
        if (kUnorderedBelow) return GT ? _mm_cmpgt_pd(s, t) : _mm_cmpnge_pd(s, t);
        return GT ? _mm_cmpnle_pd(s, t) : _mm_cmplt_pd(s, t);
    }
    void Apply(const V* in, V* out) const {
        for (int k = 0; k < 2; ++k) {
            const __m128d s = SquaredMagnitude(Dbl(in[k]));
            const V replace = I(Replace(s, t));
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

    // sqrt(t/s) of two elements from the int32 squared magnitudes in the low
    // lanes of s (the one wrapped to -2^31 is 2^31); zero elements, which are
    // never scaled, divide by 1 instead.
    __m128d Factors(V s) const {
        __m128d d = _mm_cvtepi32_pd(s);
        const __m128d zero = _mm_setzero_pd();
        d = _mm_add_pd(d, _mm_and_pd(_mm_cmplt_pd(d, zero), _mm_set1_pd(4294967296.0)));
        d = _mm_or_pd(d, _mm_and_pd(_mm_cmpeq_pd(d, zero), _mm_set1_pd(1.0)));
        return _mm_sqrt_pd(_mm_div_pd(t, d));
    }
    // The components of two elements (int32 re0 im0 re1 im1) to their
    // scaled magnitudes, each element with its factor from f.
    V Scale2(V c, __m128d f) const {
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d a = _mm_andnot_pd(sign, _mm_cvtepi32_pd(c));
        const __m128d b = _mm_andnot_pd(sign, _mm_cvtepi32_pd(_mm_unpackhi_epi64(c, c)));
        const V ra = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(a, _mm_unpacklo_pd(f, f)), bias));
        const V rb = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(b, _mm_unpackhi_pd(f, f)), bias));
        return _mm_unpacklo_epi64(ra, rb);
    }
    void Apply(const V* in, V* out) const {
        const V x = in[0];
        const V s = _mm_madd_epi16(x, x);
        const V s1 = _mm_sub_epi32(s, _mm_set1_epi32(1));
        const V keep = Upper ? _mm_cmpgt_epi32(tm, s1) : _mm_cmpgt_epi32(s1, tm);
        if (_mm_movemask_epi8(keep) == 0xFFFF) {
            out[0] = x;
            return;
        }
        const V lo = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
        const V hi = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
        const V r = _mm_packs_epi32(Scale2(lo, Factors(s)), Scale2(hi, Factors(_mm_unpackhi_epi64(s, s))));
        const V neg = _mm_srai_epi16(x, 15);
        V scaled = _mm_sub_epi16(_mm_xor_si128(r, neg), neg);  // 0..32767 with the sign of c
        if (!Upper) scaled = Select(_mm_cmpeq_epi32(x, _mm_setzero_si128()), zeroElement, scaled);
        out[0] = Select(keep, x, scaled);
    }
};

// The careful path: level times the unit vector of (re, im), formed after
// rescaling by a power of two so that the squares neither overflow nor
// underflow; an element with a NaN or infinite part stays as it is.
inline bool Finite(double v) { return v - v == 0.0; }

inline void UnitTimesLevel(double& re, double& im, double level) {
    const double are = re < 0 ? -re : re, aim = im < 0 ? -im : im;
    const double m = are > aim ? are : aim;
    if (!Finite(m) || m == 0.0) return;
    const double k = m > 0x1p500 ? 0x1p-600 : m < 0x1p-500 ? 0x1p600 : 1.0;
    const double r = k * re, i = k * im;
    const double len = _mm_cvtsd_f64(_mm_sqrt_pd(_mm_set1_pd(r * r + i * i)));
    re = r / len * level;
    im = i / len * level;
}

// Elements whose bit is set in `which` (one bit per element of `regs`
// registers of `T` pairs) recomputed on the careful path from their sources;
// an element with a NaN or infinite part is copied unchanged.
template <class T, int Regs>
inline void Careful(const V* in, V* out, int which, double level) {
    constexpr int kPerReg = 16 / (2 * sizeof(T));
    T src[2 * kPerReg * Regs], res[2 * kPerReg * Regs];
    for (int k = 0; k < Regs; ++k) {
        memcpy(src + 2 * kPerReg * k, &in[k], 16);
        memcpy(res + 2 * kPerReg * k, &out[k], 16);
    }
    for (int e = 0; e < kPerReg * Regs; ++e) {
        if (!((which >> e) & 1)) continue;
        double re = src[2 * e], im = src[2 * e + 1];
        if (Finite(re) && Finite(im)) {
            UnitTimesLevel(re, im, level);
            res[2 * e] = (T)re;
            res[2 * e + 1] = (T)im;
        } else {
            memcpy(res + 2 * e, src + 2 * e, 2 * sizeof(T));
        }
    }
    for (int k = 0; k < Regs; ++k) memcpy(&out[k], res + 2 * kPerReg * k, 16);
}

// 64fc, two elements at a time: f = sqrt(t/s), the products x*f. Elements
// whose s is infinite or whose factor is not a usable number (t/s beyond the
// range) take the careful path with the level's magnitude, as sqrt(t/s)
// would give it.
template <bool Upper>
struct Level64fc : CplxOp<KzrComplex64f> {
    __m128d t, zeroElement, tIsZero;
    double magnitude;
    explicit Level64fc(double lv)
        : t(_mm_set1_pd(lv * lv)),
          zeroElement(_mm_setr_pd(lv, 0.0)),
          tIsZero(_mm_cmpeq_pd(_mm_set1_pd(lv * lv), _mm_setzero_pd())),
          magnitude(lv < 0 ? -lv : lv) {}
    void Apply(const V* in, V* out) const {
        const __m128d x0 = Dbl(in[0]), x1 = Dbl(in[1]);
        const __m128d s = _mm_unpacklo_pd(SquaredMagnitude(x0), SquaredMagnitude(x1));
        const __m128d replace = Upper ? _mm_cmplt_pd(t, s) : _mm_cmplt_pd(s, t);
        if (_mm_movemask_pd(replace) == 0) {
            out[0] = in[0];
            out[1] = in[1];
            return;
        }
        const __m128d one = _mm_set1_pd(1.0), max = _mm_set1_pd(DBL_MAX);
        const __m128d zero = Upper ? _mm_setzero_pd() : _mm_and_pd(replace, _mm_cmpeq_pd(s, _mm_setzero_pd()));
        const __m128d scale = _mm_andnot_pd(zero, replace);
        const __m128d f = _mm_sqrt_pd(_mm_div_pd(t, _mm_or_pd(_mm_and_pd(scale, s), _mm_andnot_pd(scale, one))));
        const __m128d usable = _mm_and_pd(_mm_and_pd(_mm_cmple_pd(s, max), _mm_cmple_pd(f, max)),
                                          _mm_or_pd(_mm_cmpgt_pd(f, _mm_setzero_pd()), tIsZero));
        for (int k = 0; k < 2; ++k) {
            const __m128d fk = k == 0 ? _mm_unpacklo_pd(f, f) : _mm_unpackhi_pd(f, f);
            const V rk = k == 0 ? I(_mm_unpacklo_pd(replace, replace)) : I(_mm_unpackhi_pd(replace, replace));
            const V zk = k == 0 ? I(_mm_unpacklo_pd(zero, zero)) : I(_mm_unpackhi_pd(zero, zero));
            const V scaled = Select(zk, I(zeroElement), I(_mm_mul_pd(k == 0 ? x0 : x1, fk)));
            out[k] = Select(rk, scaled, in[k]);
        }
        if (const int careful = _mm_movemask_pd(_mm_andnot_pd(usable, scale)))
            Careful<double, 2>(in, out, careful, magnitude);
    }
};

// 32fc, four elements at a time, their real and imaginary parts gathered
// into one register each: f = (0.5*level*y) * (3 - (s*y)*y) with y the
// reciprocal square-root estimate of s. Elements whose s is not a normal
// float (the estimate is undefined there, and a NaN or infinite part makes
// it so) or whose f overflows take the careful path with the signed level,
// as the formula would give it.
template <bool Upper>
struct Level32fc : CplxOp<KzrComplex32f, 4> {
    __m128 t, halfLevel, zeroElement;
    float level;
    explicit Level32fc(float lv)
        : t(_mm_set1_ps(lv * lv)),
          halfLevel(_mm_set1_ps(0.5f * lv)),
          zeroElement(_mm_setr_ps(lv, 0.0f, lv, 0.0f)),
          level(lv) {}
    void Apply(const V* in, V* out) const {
        const __m128 x0 = F(in[0]), x1 = F(in[1]);
        const __m128 re = _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 s = _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im));
        const __m128 replace = Upper ? _mm_cmplt_ps(t, s) : _mm_cmplt_ps(s, t);
        if (_mm_movemask_ps(replace) == 0) {
            out[0] = in[0];
            out[1] = in[1];
            return;
        }
        const __m128 zero = Upper ? _mm_setzero_ps() : _mm_and_ps(replace, _mm_cmpeq_ps(s, _mm_setzero_ps()));
        const __m128 normal = _mm_and_ps(_mm_cmpge_ps(s, _mm_set1_ps(FLT_MIN)), _mm_cmple_ps(s, _mm_set1_ps(FLT_MAX)));
        const __m128 scale = _mm_and_ps(replace, normal);
        // Lanes not scaled take s = 1, so they raise no flag.
        const __m128 sv = _mm_or_ps(_mm_and_ps(scale, s), _mm_andnot_ps(scale, _mm_set1_ps(1.0f)));
        const __m128 y = _mm_rsqrt_ps(sv);
        const __m128 nr = _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_mul_ps(sv, y), y));
        const __m128 f = _mm_and_ps(scale, _mm_mul_ps(_mm_mul_ps(halfLevel, y), nr));
        const __m128 fFinite = _mm_cmple_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), f), _mm_set1_ps(FLT_MAX));
        const int careful = _mm_movemask_ps(_mm_andnot_ps(_mm_or_ps(zero, _mm_and_ps(normal, fFinite)), replace));
        // Back to pairs: each element's factor and masks in both its lanes.
        const __m128 f01 = _mm_unpacklo_ps(f, f), f23 = _mm_unpackhi_ps(f, f);
        const __m128 r01 = _mm_unpacklo_ps(replace, replace), r23 = _mm_unpackhi_ps(replace, replace);
        V y0 = I(_mm_mul_ps(_mm_and_ps(r01, x0), f01)), y1 = I(_mm_mul_ps(_mm_and_ps(r23, x1), f23));
        if (!Upper) {
            y0 = Select(I(_mm_unpacklo_ps(zero, zero)), I(zeroElement), y0);
            y1 = Select(I(_mm_unpackhi_ps(zero, zero)), I(zeroElement), y1);
        }
        out[0] = Select(I(r01), y0, in[0]);
        out[1] = Select(I(r23), y1, in[1]);
        if (careful) Careful<float, 2>(in, out, careful, (double)level);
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
