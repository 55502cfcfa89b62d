// Value thresholds: the checked entry kzrsThreshold_LTValGTVal_32f and the
// unchecked kernels that replace elements beyond a level by a given value
// (two-sided for 32f, 64f, 16s and 32s; one-sided LTValue/GTValue for 32f,
// 64f and 16s), out of place and in place.
//
// One scheme serves them all: a rule (below the lower level and above the
// upper one, both decided on the element itself, written once over the
// element type's vector operations) and a loop that peels to an aligned
// destination, takes two registers per step and finishes element by
// element. Single elements go through the same rule on a register holding
// the element, so edges and body cannot disagree. Branch-free: comparisons
// give lane masks, which select or mask lanes. The AVX build uses 32-byte
// registers for floating point.
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "psthreshval_impl.h"

#if !KZR_IS_J4

// Kernel definitions: name, element type, rule, and the rule's level/value
// arguments after the length.
#define THRESH_TWO_SIDED(name, T, Rule)                                                    \
    KZRAPI void KZR_FN(name)(const T* pSrc, T* pDst, int len, T levelLT, T valueLT, T levelGT, \
                             T valueGT) {                                                  \
        namespace t = kzr::KZR_BUILD::thresh;                                              \
        using kzr::KZR_BUILD::vops::Map;                                                   \
        Map<t::Rule<T>, false>(pSrc, pDst, len, t::Rule<T>(levelLT, valueLT, levelGT, valueGT)); \
    }                                                                                      \
    KZRAPI void KZR_FN(name##_I)(T* pSrcDst, int len, T levelLT, T valueLT, T levelGT, T valueGT) { \
        namespace t = kzr::KZR_BUILD::thresh;                                              \
        using kzr::KZR_BUILD::vops::Map;                                                   \
        Map<t::Rule<T>, t::kSkipUnchanged<T>>(pSrcDst, pSrcDst, len,                    \
                                                t::Rule<T>(levelLT, valueLT, levelGT, valueGT)); \
    }
#define THRESH_ONE_SIDED(name, T, Rule)                                                    \
    KZRAPI void KZR_FN(name)(const T* pSrc, T* pDst, int len, T level, T value) {          \
        namespace t = kzr::KZR_BUILD::thresh;                                              \
        using kzr::KZR_BUILD::vops::Map;                                                   \
        Map<t::Rule<T>, false>(pSrc, pDst, len, t::Rule<T>(level, value, level, value)); \
    }
#define THRESH_ONE_SIDED_I(name, T, Rule)                                                  \
    KZRAPI void KZR_FN(name)(T* pSrcDst, int len, T level, T value) {                      \
        namespace t = kzr::KZR_BUILD::thresh;                                              \
        using kzr::KZR_BUILD::vops::Map;                                                   \
        Map<t::Rule<T>, false>(pSrcDst, pSrcDst, len, t::Rule<T>(level, value, level, value)); \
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

// Checks: null pointers, the length, then crossed levels (levelLT above
// levelGT). A NaN levelGT removes the upper limit. A NaN levelLT is refused
// too: with it every element above levelGT would get the bits of both
// values ORed together. Nothing is written on error.
KZRAPI KzrStatusCode KZR_FN(kzrsThreshold_LTValGTVal_32f)(const float* pSrc, float* pDst, int len,
                                                          float levelLT, float valueLT,
                                                          float levelGT, float valueGT) {
    if (pSrc == nullptr || pDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    if (levelLT != levelLT || levelLT > levelGT) return kzrStsThresholdErr;
    KZR_FN(ownkzrsThreshGTValLTVal_32f)(pSrc, pDst, len, levelLT, valueLT, levelGT, valueGT);
    return kzrStsNoErr;
}

}  // extern "C"

#undef THRESH_TWO_SIDED
#undef THRESH_ONE_SIDED
#undef THRESH_ONE_SIDED_I

#endif  // !KZR_IS_J4
