// Private helpers of the threshold kernels: the rule that replaces elements
// beyond a level, applied to vectors by the element-wise driver of
// psvecops_impl.h.
#ifndef PSTHRESHVAL_IMPL_H
#define PSTHRESHVAL_IMPL_H

#include <stddef.h>
#include <stdint.h>

#include "psvecops_impl.h"

KZR_BEGIN
namespace thresh {

// Replaces elements below levelLT by valueLT (when Low) and elements above
// levelGT by valueGT (when High), in registers of the operations O. Both
// tests look at the element itself, never at a value that replaced it, so a
// value beyond the other level is written as it is. The two-sided result is
// the OR of three masked terms: the element where neither test fires,
// valueLT where below, valueGT where above. With levelLT <= levelGT at most
// one term is non-zero; an element that is both below and above (crossed
// levels, or a NaN levelLT) gets the bits of both values. Formed as
// select(above, valueGT, x AND NOT below) OR (below AND valueLT), so builds
// with a blend instruction need only one.
template <class O, bool Low, bool High>
struct Replace {
    typedef O Ops;
    typedef typename O::T T;
    typedef typename O::V V;
    V lvlLT, valLT, lvlGT, valGT;
    Replace(T a, T b, T c, T d) : lvlLT(O::Set(a)), valLT(O::Set(b)), lvlGT(O::Set(c)), valGT(O::Set(d)) {}
    V operator()(V x) const {
        if constexpr (Low && High) {
            const V below = O::Below(lvlLT, x), above = O::Above(lvlGT, x);
            return O::Or(O::Select(above, valGT, O::AndNot(below, x)), O::And(below, valLT));
        } else if constexpr (Low) {
            return O::Select(O::Below(lvlLT, x), valLT, x);
        } else {
            return O::Select(O::Above(lvlGT, x), valGT, x);
        }
    }
};

template <class T> using TwoSided = Replace<typename vops::Widest<T>::type, true, true>;
template <class T> using LTValue = Replace<typename vops::Widest<T>::type, true, false>;
template <class T> using GTValue = Replace<typename vops::Widest<T>::type, false, true>;

// The in-place 32s kernels leave blocks in which nothing changes unwritten.
template <class T> constexpr bool kSkipUnchanged = !vops::Ops<T>::kFloat && sizeof(T) == 4;

}  // namespace thresh
KZR_END

#endif  // PSTHRESHVAL_IMPL_H
