// Level and absolute-value thresholds of real vectors: the clamps replace an
// element beyond the level by the level; the absolute-value thresholds
// compare the magnitude with the level and keep the element's sign.
//
// min(a, b) is a when a < b and b otherwise, max(a, b) a when a > b and b
// otherwise (IEEE comparisons, false for a NaN operand; signed for
// integers), the element always the first operand: exactly the packed
// minimum and maximum instructions. The in-place forms leave a block
// unwritten when none of its elements changes.
#include <type_traits>

#include "pselement_impl.h"

KZR_BEGIN
namespace {

using elem::Dbl;
using elem::F;
using elem::I;
using elem::Select;
using elem::V;

template <class T>
struct Lanes;

template <>
struct Lanes<float> {
    static V Set(float x) { return I(_mm_set1_ps(x)); }
    static V Min(V a, V b) { return I(_mm_min_ps(F(a), F(b))); }
    static V Max(V a, V b) { return I(_mm_max_ps(F(a), F(b))); }
    static V SignBits() { return _mm_set1_epi32(INT32_MIN); }
};

template <>
struct Lanes<double> {
    static V Set(double x) { return I(_mm_set1_pd(x)); }
    static V Min(V a, V b) { return I(_mm_min_pd(Dbl(a), Dbl(b))); }
    static V Max(V a, V b) { return I(_mm_max_pd(Dbl(a), Dbl(b))); }
    static V SignBits() { return _mm_set1_epi64x(INT64_MIN); }
};

template <>
struct Lanes<int16_t> {
    static V Set(int16_t x) { return _mm_set1_epi16(x); }
    static V Min(V a, V b) { return _mm_min_epi16(a, b); }
    static V Max(V a, V b) { return _mm_max_epi16(a, b); }
    static V Negative(V a) { return _mm_srai_epi16(a, 15); }
};

template <>
struct Lanes<int32_t> {
    static V Set(int32_t x) { return _mm_set1_epi32(x); }
#if defined(__SSE4_1__)
    static V Min(V a, V b) { return _mm_min_epi32(a, b); }
    static V Max(V a, V b) { return _mm_max_epi32(a, b); }
#else
    static V Min(V a, V b) { return Select(_mm_cmplt_epi32(a, b), a, b); }
    static V Max(V a, V b) { return Select(_mm_cmpgt_epi32(a, b), a, b); }
#endif
    static V Negative(V a) { return _mm_srai_epi32(a, 31); }
};

// 0 - level in the element type (integers wrap).
template <class T>
inline T Negated(T level) {
    if constexpr (std::is_floating_point<T>::value) return (T)0 - level;
    else return (T)(0u - (uint32_t)level);
}

template <class T>
struct RealOp {
    using S = T;
    using D = T;
    using L = Lanes<T>;
    static constexpr int kGroup = 16 / (int)sizeof(T), kStep = 4 * kGroup;
    static constexpr bool kAlignSrc = false, kSkipSame = true;
    V level, neg;
    explicit RealOp(T lv) : level(L::Set(lv)), neg(L::Set(Negated(lv))) {}
};

// Upper: min(x, level); lower: max(x, level).
template <class T, bool Upper>
struct Clamp : RealOp<T> {
    using RealOp<T>::RealOp;
    void Apply(const V* in, V* out) const {
        out[0] = Upper ? Lanes<T>::Min(in[0], this->level) : Lanes<T>::Max(in[0], this->level);
    }
};

// max(min(x, level), 0 - level).
template <class T>
struct GTAbs : RealOp<T> {
    using RealOp<T>::RealOp;
    void Apply(const V* in, V* out) const {
        out[0] = Lanes<T>::Max(Lanes<T>::Min(in[0], this->level), this->neg);
    }
};

// Floats: max(|x|, level) with the sign bit of x. Integers: max(x, level)
// where x >= 0, min(x, 0 - level) where x < 0.
template <class T>
struct LTAbs : RealOp<T> {
    using RealOp<T>::RealOp;
    void Apply(const V* in, V* out) const {
        using L = Lanes<T>;
        const V x = in[0];
        if constexpr (std::is_floating_point<T>::value) {
            const V sign = L::SignBits();
            out[0] = _mm_or_si128(L::Max(_mm_andnot_si128(sign, x), this->level), _mm_and_si128(x, sign));
        } else {
            out[0] = Select(L::Negative(x), L::Min(x, this->neg), L::Max(x, this->level));
        }
    }
};

template <class Op, class T>
inline void Threshold(T level, const T* s, T* d, int len) {
    if (len > 0) elem::Map(Op(level), s, d, (size_t)len);
}

template <class T>
inline void Clamp2(T level, const T* s, T* d, int len, bool upper) {
    if (upper) Threshold<Clamp<T, true>>(level, s, d, len);
    else Threshold<Clamp<T, false>>(level, s, d, len);
}

}  // namespace
KZR_END

#define THRESH_NS kzr::KZR_BUILD

extern "C" {

#if KZR_BUILD_IN(1, 0, 1, 1, 0)
// 32f: gtFlag 1 is the upper threshold, every other value the lower one.
KZRAPI void KZR_FN(ownkzrsThresh_32f)(float level, const float* pSrc, float* pDst, int len, int gtFlag) {
    THRESH_NS::Clamp2(level, pSrc, pDst, len, gtFlag == 1);
}
KZRAPI void KZR_FN(ownkzrsThresh_32f_I)(float level, float* pSrcDst, int len, int gtFlag) {
    THRESH_NS::Clamp2(level, pSrcDst, pSrcDst, len, gtFlag == 1);
}
KZRAPI void KZR_FN(ownkzrsThreshold_GTAbs_32f)(const float* pSrc, float* pDst, int len, const float* pLevel) {
    THRESH_NS::Threshold<THRESH_NS::GTAbs<float>>(*pLevel, pSrc, pDst, len);
}
KZRAPI void KZR_FN(ownkzrsThreshold_LTAbs_32f)(const float* pSrc, float* pDst, int len, const float* pLevel) {
    THRESH_NS::Threshold<THRESH_NS::LTAbs<float>>(*pLevel, pSrc, pDst, len);
}
KZRAPI void KZR_FN(ownkzrsThreshold_GTAbs_64f)(const double* pSrc, double* pDst, int len,
                                                const double* pLevel) {
    THRESH_NS::Threshold<THRESH_NS::GTAbs<double>>(*pLevel, pSrc, pDst, len);
}
KZRAPI void KZR_FN(ownkzrsThreshold_LTAbs_64f)(const double* pSrc, double* pDst, int len,
                                                const double* pLevel) {
    THRESH_NS::Threshold<THRESH_NS::LTAbs<double>>(*pLevel, pSrc, pDst, len);
}
#endif

#if KZR_BUILD_IN(1, 0, 1, 1, 1)
// 64f and 16s: gtFlag 0 is the lower threshold, every other value the upper one.
KZRAPI void KZR_FN(ownkzrsThresh_64f)(double level, const double* pSrc, double* pDst, int len, int gtFlag) {
    THRESH_NS::Clamp2(level, pSrc, pDst, len, gtFlag != 0);
}
KZRAPI void KZR_FN(ownkzrsThresh_64f_I)(double level, double* pSrcDst, int len, int gtFlag) {
    THRESH_NS::Clamp2(level, pSrcDst, pSrcDst, len, gtFlag != 0);
}
KZRAPI void KZR_FN(ownkzrsThresh_16s)(int16_t level, const int16_t* pSrc, int16_t* pDst, int len, int gtFlag) {
    THRESH_NS::Clamp2(level, pSrc, pDst, len, gtFlag != 0);
}
KZRAPI void KZR_FN(ownkzrsThreshold_LT_32s)(const int32_t* pSrc, int32_t* pDst, int len, int32_t level) {
    THRESH_NS::Clamp2(level, pSrc, pDst, len, false);
}
KZRAPI void KZR_FN(ownkzrsThreshold_GT_32s)(const int32_t* pSrc, int32_t* pDst, int len, int32_t level) {
    THRESH_NS::Clamp2(level, pSrc, pDst, len, true);
}
KZRAPI void KZR_FN(ownkzrsThreshold_LT_32s_I)(int32_t* pSrcDst, int len, int32_t level) {
    THRESH_NS::Clamp2(level, pSrcDst, pSrcDst, len, false);
}
KZRAPI void KZR_FN(ownkzrsThreshold_GT_32s_I)(int32_t* pSrcDst, int len, int32_t level) {
    THRESH_NS::Clamp2(level, pSrcDst, pSrcDst, len, true);
}
KZRAPI void KZR_FN(ownkzrsThreshold_GTAbs_16s)(const int16_t* pSrc, int16_t* pDst, int len, int16_t level) {
    THRESH_NS::Threshold<THRESH_NS::GTAbs<int16_t>>(level, pSrc, pDst, len);
}
KZRAPI void KZR_FN(ownkzrsThreshold_LTAbs_16s)(const int16_t* pSrc, int16_t* pDst, int len, int16_t level) {
    THRESH_NS::Threshold<THRESH_NS::LTAbs<int16_t>>(level, pSrc, pDst, len);
}
KZRAPI void KZR_FN(ownkzrsThreshold_GTAbs_32s)(const int32_t* pSrc, int32_t* pDst, int len, int32_t level) {
    THRESH_NS::Threshold<THRESH_NS::GTAbs<int32_t>>(level, pSrc, pDst, len);
}
KZRAPI void KZR_FN(ownkzrsThreshold_LTAbs_32s)(const int32_t* pSrc, int32_t* pDst, int len, int32_t level) {
    THRESH_NS::Threshold<THRESH_NS::LTAbs<int32_t>>(level, pSrc, pDst, len);
}
#endif

}  // extern "C"
