// Value thresholds: the checked entry kzrsThreshold_LTValGTVal_32f and the
// unchecked kernels that replace elements beyond a level by a given value
// (two-sided for 32f, 64f, 16s and 32s; one-sided LTValue/GTValue for 32f,
// 64f and 16s), out of place and in place.
//
// One scheme serves them all: a rule (the lane masks and how they combine,
// written once over the element type's vector ops) and a loop that peels to
// an aligned destination, takes two vectors per step and finishes element by
// element. Single elements go through the same vector rule on a one-element
// register, so edges and body cannot disagree. Branch-free: comparisons give
// lane masks, combined with AND, AND-NOT and OR.
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "psthreshval_impl.h"

#if !KZR_IS_J4

KZR_BEGIN
namespace thresh {

// Two-sided. Floating point: the element stays where levelLT <= x and not
// levelGT < x (so a NaN element gets valueLT and a NaN levelGT sets no upper
// limit); the three masked terms are ORed. Integers: signed x < levelLT
// gives valueLT, x > levelGT valueGT.
template <class T>
struct TwoSided {
    typedef Ops<T> O;
    typedef typename O::V V;
    V lvlLT, valLT, lvlGT, valGT;
    TwoSided(T a, T b, T c, T d) : lvlLT(O::Set(a)), valLT(O::Set(b)), lvlGT(O::Set(c)), valGT(O::Set(d)) {}
    V operator()(V x) const {
        if constexpr (O::kFloat) {
            const V keepLow = O::Le(lvlLT, x);
            const V keepHigh = O::NotLt(lvlGT, x);
            return O::Or(O::Or(O::And(O::And(keepLow, keepHigh), x), O::AndNot(keepLow, valLT)),
                         O::AndNot(keepHigh, valGT));
        } else {
            const V below = O::Gt(lvlLT, x);
            const V above = O::Gt(x, lvlGT);
            return O::Or(O::Or(O::And(below, valLT), O::And(above, valGT)),
                         O::AndNot(O::Or(below, above), x));
        }
    }
};

// LTValue: the element stays where level <= x (floats: a NaN is replaced),
// for integers where not x < level.
template <class T>
struct LTValue {
    typedef Ops<T> O;
    typedef typename O::V V;
    V lvl, val;
    LTValue(T a, T b) : lvl(O::Set(a)), val(O::Set(b)) {}
    V operator()(V x) const {
        if constexpr (O::kFloat) {
            const V keep = O::Le(lvl, x);
            return O::Or(O::And(keep, x), O::AndNot(keep, val));
        } else {
            const V repl = O::Gt(lvl, x);
            return O::Or(O::AndNot(repl, x), O::And(repl, val));
        }
    }
};

// GTValue: the element is replaced where level < x (a NaN stays).
template <class T>
struct GTValue {
    typedef Ops<T> O;
    typedef typename O::V V;
    V lvl, val;
    GTValue(T a, T b) : lvl(O::Set(a)), val(O::Set(b)) {}
    V operator()(V x) const {
        V repl;
        if constexpr (O::kFloat)
            repl = O::Lt(lvl, x);
        else
            repl = O::Gt(x, lvl);
        return O::Or(O::AndNot(repl, x), O::And(repl, val));
    }
};

}  // namespace thresh
KZR_END

// Kernel definitions: name, element type, rule, and the rule's level/value
// arguments after the length.
#define THRESH_TWO_SIDED(name, T, Rule)                                                    \
    KZRAPI void KZR_FN(name)(const T* pSrc, T* pDst, int len, T levelLT, T valueLT, T levelGT, \
                             T valueGT) {                                                  \
        namespace t = kzr::KZR_BUILD::thresh;                                              \
        t::Run<t::Rule<T>, false>(pSrc, pDst, len, t::Rule<T>(levelLT, valueLT, levelGT, valueGT)); \
    }                                                                                      \
    KZRAPI void KZR_FN(name##_I)(T* pSrcDst, int len, T levelLT, T valueLT, T levelGT, T valueGT) { \
        namespace t = kzr::KZR_BUILD::thresh;                                              \
        t::Run<t::Rule<T>, t::kSkipUnchanged<T>>(pSrcDst, pSrcDst, len,                    \
                                                t::Rule<T>(levelLT, valueLT, levelGT, valueGT)); \
    }
#define THRESH_ONE_SIDED(name, T, Rule)                                                    \
    KZRAPI void KZR_FN(name)(const T* pSrc, T* pDst, int len, T level, T value) {          \
        namespace t = kzr::KZR_BUILD::thresh;                                              \
        t::Run<t::Rule<T>, false>(pSrc, pDst, len, t::Rule<T>(level, value));              \
    }
#define THRESH_ONE_SIDED_I(name, T, Rule)                                                  \
    KZRAPI void KZR_FN(name)(T* pSrcDst, int len, T level, T value) {                      \
        namespace t = kzr::KZR_BUILD::thresh;                                              \
        t::Run<t::Rule<T>, false>(pSrcDst, pSrcDst, len, t::Rule<T>(level, value));        \
    }

extern "C" {

THRESH_TWO_SIDED(ownkzrsThreshGTValLTVal_32f, float, TwoSided)
THRESH_TWO_SIDED(ownkzrsThreshGTValLTVal_64f, double, TwoSided)
THRESH_TWO_SIDED(ownkzrsThreshGTValLTVal_16s, int16_t, TwoSided)
THRESH_TWO_SIDED(ownkzrsThreshLTValGTVal_32s, int32_t, TwoSided)
#if !KZR_IS_J5
THRESH_ONE_SIDED(ownkzrsThreshLTValue_32f, float, LTValue)
#endif
#if !KZR_IS_J7
THRESH_ONE_SIDED(ownkzrsThreshGTValue_32f, float, GTValue)
#endif
THRESH_ONE_SIDED(ownkzrsThreshLTValue_64f, double, LTValue)
THRESH_ONE_SIDED(ownkzrsThreshGTValue_64f, double, GTValue)
THRESH_ONE_SIDED_I(ownkzrsThreshLTValue_64f_I, double, LTValue)
THRESH_ONE_SIDED_I(ownkzrsThreshGTValue_64f_I, double, GTValue)
THRESH_ONE_SIDED(ownkzrsThreshLTValue_16s, int16_t, LTValue)
THRESH_ONE_SIDED(ownkzrsThreshGTValue_16s, int16_t, GTValue)

// Checks: null pointers, the length, then levels that are not ordered as
// levelLT <= levelGT (crossed, or a NaN level). Nothing is written on error.
KZRAPI KzrStatusCode KZR_FN(kzrsThreshold_LTValGTVal_32f)(const float* pSrc, float* pDst, int len,
                                                          float levelLT, float valueLT,
                                                          float levelGT, float valueGT) {
    if (pSrc == nullptr || pDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    if (!(levelLT <= levelGT)) return kzrStsThresholdErr;
    KZR_FN(ownkzrsThreshGTValLTVal_32f)(pSrc, pDst, len, levelLT, valueLT, levelGT, valueGT);
    return kzrStsNoErr;
}

}  // extern "C"

#undef THRESH_TWO_SIDED
#undef THRESH_ONE_SIDED
#undef THRESH_ONE_SIDED_I

#endif  // !KZR_IS_J4
