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

using namespace lanes;

// Threshold comparisons: Below(l, x) is true where x is to be replaced as
// lying below level l, Above(l, x) where x lies above it. For floating
// point, Below is not (l <= x) (so a NaN element is below) and Above is
// l < x (a NaN element or level is never above); for integers both are
// signed comparisons.
template <class D>
inline Vec<D> Below(Vec<D> l, Vec<D> x) {
    if constexpr (kIntTag<D>) return Gt(D(), l, x);
    else return NotLe(l, x);
}
template <class D>
inline Vec<D> Above(Vec<D> l, Vec<D> x) {
    if constexpr (kIntTag<D>) return Gt(D(), x, l);
    else return Lt(l, x);
}

// Replaces elements below levelLT by valueLT (when Low) and elements above
// levelGT by valueGT (when High), in registers of the lane tag D. Both
// tests look at the element itself, never at a value that replaced it, so a
// value beyond the other level is written as it is. The two-sided result is
// the OR of three masked terms: the element where neither test fires,
// valueLT where below, valueGT where above. With levelLT <= levelGT at most
// one term is non-zero; an element that is both below and above (crossed
// levels, or a NaN levelLT) gets the bits of both values. Formed as
// select(above, valueGT, x AND NOT below) OR (below AND valueLT), so builds
// with a blend instruction need only one.
template <class Tag, bool Low, bool High>
struct Replace {
    typedef Tag D;
    typedef typename D::T T;
    typedef typename D::V V;
    V lvlLT, valLT, lvlGT, valGT;
    Replace(T a, T b, T c, T d) : lvlLT(Set1(D(), a)), valLT(Set1(D(), b)), lvlGT(Set1(D(), c)), valGT(Set1(D(), d)) {}
    V operator()(V x) const {
        if constexpr (Low && High) {
            const V below = Below<D>(lvlLT, x), above = Above<D>(lvlGT, x);
            return Or(Select(above, valGT, AndNot(below, x)), And(below, valLT));
        } else if constexpr (Low) {
            return Select(Below<D>(lvlLT, x), valLT, x);
        } else {
            return Select(Above<D>(lvlGT, x), valGT, x);
        }
    }
};

template <class T> using TwoSided = Replace<Wide<T>, true, true>;
template <class T> using LTValue = Replace<Wide<T>, true, false>;
template <class T> using GTValue = Replace<Wide<T>, false, true>;

// The in-place 32s kernels leave blocks in which nothing changes unwritten.
template <class T> constexpr bool kSkipUnchanged = std::is_integral<T>::value && sizeof(T) == 4;

}  // namespace thresh
KZR_END

#endif  // PSTHRESHVAL_IMPL_H
