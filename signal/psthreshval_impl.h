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

// Replaces elements below levelLT by valueLT (when Low) and then elements
// above levelGT by valueGT (when High), in registers of the operations O.
// With levelLT <= levelGT no element is both; an element that is (crossed
// levels, or a NaN levelLT) gets valueGT.
template <class O, bool Low, bool High>
struct Replace {
    typedef O Ops;
    typedef typename O::T T;
    typedef typename O::V V;
    V lvlLT, valLT, lvlGT, valGT;
    Replace(T a, T b, T c, T d) : lvlLT(O::Set(a)), valLT(O::Set(b)), lvlGT(O::Set(c)), valGT(O::Set(d)) {}
    V operator()(V x) const {
        if (Low) x = O::Select(O::Below(lvlLT, x), valLT, x);
        if (High) x = O::Select(O::Above(lvlGT, x), valGT, x);
        return x;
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
