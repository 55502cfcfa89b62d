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

using namespace elem;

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
struct RealOp : OpShape<T, T, 16 / sizeof(T), 64 / sizeof(T), false, true> {
    using L = Lanes<T>;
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

template <class T>
using LowerClamp = Clamp<T, false>;
template <class T>
using UpperClamp = Clamp<T, true>;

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
    if (len > 0) Map(Op(level), s, d, (size_t)len);
}

template <class T>
inline void Clamp2(T level, const T* s, T* d, int len, bool upper) {
    if (upper) Threshold<Clamp<T, true>>(level, s, d, len);
    else Threshold<Clamp<T, false>>(level, s, d, len);
}

}  // namespace
KZR_END

// Argument shapes: the direction-flag clamps (level, pSrc, pDst, len,
// gtFlag) and their in-place forms; the 32s clamps and the absolute-value
// thresholds (pSrc, pDst, len, level), the 32s clamps also in place; the
// float absolute-value thresholds take the level by pointer.
#define THRESH_NS kzr::KZR_BUILD
#define THRESH_FLAG(name, T, upper)                                                              \
    KZRAPI void KZR_FN(name)(T level, const T* pSrc, T* pDst, int len, int gtFlag) {              \
        THRESH_NS::Clamp2(level, pSrc, pDst, len, upper);                                        \
    }                                                                                            \
    KZRAPI void KZR_FN(name##_I)(T level, T* pSrcDst, int len, int gtFlag) {                      \
        THRESH_NS::Clamp2(level, pSrcDst, pSrcDst, len, upper);                                  \
    }
#define THRESH_LEVEL(name, Op, T)                                                                \
    KZRAPI void KZR_FN(name)(const T* pSrc, T* pDst, int len, T level) {                          \
        THRESH_NS::Threshold<THRESH_NS::Op>(level, pSrc, pDst, len);                             \
    }
#define THRESH_LEVEL_I(name, Op, T)                                                              \
    KZRAPI void KZR_FN(name)(T* pSrcDst, int len, T level) {                                      \
        THRESH_NS::Threshold<THRESH_NS::Op>(level, pSrcDst, pSrcDst, len);                       \
    }
#define THRESH_PTR(name, Op, T)                                                                  \
    KZRAPI void KZR_FN(name)(const T* pSrc, T* pDst, int len, const T* pLevel) {                  \
        THRESH_NS::Threshold<THRESH_NS::Op>(*pLevel, pSrc, pDst, len);                           \
    }

extern "C" {

#if KZR_BUILD_IN(1, 0, 1, 1, 0)
// 32f: gtFlag 1 is the upper threshold, every other value the lower one.
THRESH_FLAG(ownkzrsThresh_32f, float, gtFlag == 1)
THRESH_PTR(ownkzrsThreshold_GTAbs_32f, GTAbs<float>, float)
THRESH_PTR(ownkzrsThreshold_LTAbs_32f, LTAbs<float>, float)
THRESH_PTR(ownkzrsThreshold_GTAbs_64f, GTAbs<double>, double)
THRESH_PTR(ownkzrsThreshold_LTAbs_64f, LTAbs<double>, double)
#endif

#if KZR_BUILD_IN(1, 0, 1, 1, 1)
// 64f and 16s: gtFlag 0 is the lower threshold, every other value the upper one.
THRESH_FLAG(ownkzrsThresh_64f, double, gtFlag != 0)
KZRAPI void KZR_FN(ownkzrsThresh_16s)(int16_t level, const int16_t* pSrc, int16_t* pDst, int len, int gtFlag) {
    THRESH_NS::Clamp2(level, pSrc, pDst, len, gtFlag != 0);
}
THRESH_LEVEL(ownkzrsThreshold_LT_32s, LowerClamp<int32_t>, int32_t)
THRESH_LEVEL(ownkzrsThreshold_GT_32s, UpperClamp<int32_t>, int32_t)
THRESH_LEVEL_I(ownkzrsThreshold_LT_32s_I, LowerClamp<int32_t>, int32_t)
THRESH_LEVEL_I(ownkzrsThreshold_GT_32s_I, UpperClamp<int32_t>, int32_t)
THRESH_LEVEL(ownkzrsThreshold_GTAbs_16s, GTAbs<int16_t>, int16_t)
THRESH_LEVEL(ownkzrsThreshold_LTAbs_16s, LTAbs<int16_t>, int16_t)
THRESH_LEVEL(ownkzrsThreshold_GTAbs_32s, GTAbs<int32_t>, int32_t)
THRESH_LEVEL(ownkzrsThreshold_LTAbs_32s, LTAbs<int32_t>, int32_t)
#endif

}  // extern "C"
