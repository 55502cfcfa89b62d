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
using namespace lanes;

// Elements of type T as lanes of the engine's registers: the layer's ops on
// the tag of T, the float and double ones through their views. SSE2 has no
// 32-bit integer minimum and maximum: a compare and a bitwise select there.
template <class T> using Tag = Simd<T, 16 / (int)sizeof(T)>;

template <class T>
inline V SetT(T x) {
    return BitCast(U8x16(), Set1(Tag<T>(), x));
}
template <class T, bool IsMax>
inline V Extreme(V a, V b) {
    typedef Tag<T> D;
    if constexpr (std::is_floating_point<T>::value) {
        const Vec<D> x = BitCast(D(), a), y = BitCast(D(), b);
        return BitCast(U8x16(), IsMax ? Max(x, y) : Min(x, y));
    } else if constexpr (KZR_BUILD_ID < 6 && sizeof(T) == 4) {
        return IsMax ? elem::Select(Gt(D(), a, b), a, b) : elem::Select(Gt(D(), b, a), a, b);
    } else {
        return IsMax ? Max(D(), a, b) : Min(D(), a, b);
    }
}
template <class T> inline V MinT(V a, V b) { return Extreme<T, false>(a, b); }
template <class T> inline V MaxT(V a, V b) { return Extreme<T, true>(a, b); }
// Float and double: the sign bit of every element.
template <class T>
inline V SignBits() {
    if constexpr (sizeof(T) == 4) return Set1(I32x4(), INT32_MIN);
    else return Set1(I64x2(), INT64_MIN);
}
// Integers: all ones in the negative elements.
template <class T>
inline V Negative(V a) {
    return ShiftRight<8 * sizeof(T) - 1>(Tag<T>(), a);
}

// 0 - level in the element type (integers wrap).
template <class T>
inline T Negated(T level) {
    if constexpr (std::is_floating_point<T>::value) return (T)0 - level;
    else return (T)(0u - (uint32_t)level);
}

template <class T>
struct RealOp : OpShape<T, T, 16 / sizeof(T), 64 / sizeof(T), false, true> {
    V level, neg;
    explicit RealOp(T lv) : level(SetT(lv)), neg(SetT(Negated(lv))) {}
};

// Upper: min(x, level); lower: max(x, level).
template <class T, bool Upper>
struct Clamp : RealOp<T> {
    using RealOp<T>::RealOp;
    void Apply(const V* in, V* out) const {
        out[0] = Upper ? MinT<T>(in[0], this->level) : MaxT<T>(in[0], this->level);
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
        out[0] = MaxT<T>(MinT<T>(in[0], this->level), this->neg);
    }
};

// Floats: max(|x|, level) with the sign bit of x. Integers: max(x, level)
// where x >= 0, min(x, 0 - level) where x < 0.
template <class T>
struct LTAbs : RealOp<T> {
    using RealOp<T>::RealOp;
    void Apply(const V* in, V* out) const {
        const V x = in[0];
        if constexpr (std::is_floating_point<T>::value) {
            const V sign = SignBits<T>();
            out[0] = Or(MaxT<T>(AndNot(sign, x), this->level), And(x, sign));
        } else {
            out[0] = elem::Select(Negative<T>(x), MinT<T>(x, this->neg), MaxT<T>(x, this->level));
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
