// Private helpers of the threshold kernels: the rule that replaces elements
// beyond a level, and the loop that applies it to a vector, over the
// element types' vector operations (psvecops_impl.h).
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

// Stores a result register; with Skip, only when it differs from the source.
template <class O, bool Skip, bool Aligned>
inline void Put(typename O::T* p, typename O::V x, typename O::V y) {
    if constexpr (Skip) {
        if (O::Same(x, y)) return;
    }
    O::template Store<Aligned>(p, y);
}

template <class Rule, bool Skip, bool AlignedSrc>
inline void Blocks(const typename Rule::T* s, typename Rule::T* d, size_t count, const Rule& rule) {
    typedef typename Rule::Ops O;
    typedef typename O::V V;
    constexpr size_t L = O::kLanes;
    size_t i = 0;
    for (; i + 2 * L <= count; i += 2 * L) {
        const V x0 = O::template Load<AlignedSrc>(s + i);
        const V x1 = O::template Load<AlignedSrc>(s + i + L);
        const V y0 = rule(x0), y1 = rule(x1);
        Put<O, Skip, true>(d + i, x0, y0);
        Put<O, Skip, true>(d + i + L, x1, y1);
    }
    if (i < count) {
        const V x = O::template Load<AlignedSrc>(s + i);
        Put<O, Skip, true>(d + i, x, rule(x));
    }
}

// Vectors of at least one register: the first and the last register's
// worth of elements are loaded and computed before anything is stored, the
// registers between them go with aligned stores, and the first and last
// results are stored at the end, over elements that the middle already
// wrote with the same values (computed from the same sources, so in place
// too). Shorter vectors, and destinations not aligned to their element, go
// element by element.
template <class Rule, bool Skip>
inline void Run(const typename Rule::T* s, typename Rule::T* d, int len, const Rule& rule) {
    typedef typename Rule::T T;
    typedef typename Rule::Ops O;
    typedef typename O::V V;
    if (len < 1) return;
    const size_t n = (size_t)len;
    constexpr size_t L = O::kLanes, kAlign = O::kBytes;
    const uintptr_t da = reinterpret_cast<uintptr_t>(d);
    if (n < L || da % sizeof(T) != 0) {
        for (size_t i = 0; i < n; ++i) O::StoreOne(d + i, rule(vops::LoadOne<O>(s + i)));
        return;
    }
    const V xh = O::template Load<false>(s), xt = O::template Load<false>(s + n - L);
    const V yh = rule(xh), yt = rule(xt);
    const size_t peel = ((kAlign - (da & (kAlign - 1))) & (kAlign - 1)) / sizeof(T);
    const size_t count = (n - peel) / L * L;
    if (count != 0) {
        if ((reinterpret_cast<uintptr_t>(s + peel) & (kAlign - 1)) == 0)
            Blocks<Rule, Skip, true>(s + peel, d + peel, count, rule);
        else
            Blocks<Rule, Skip, false>(s + peel, d + peel, count, rule);
    }
    Put<O, Skip, false>(d, xh, yh);
    Put<O, Skip, false>(d + n - L, xt, yt);
}

}  // namespace thresh
KZR_END

#endif  // PSTHRESHVAL_IMPL_H
