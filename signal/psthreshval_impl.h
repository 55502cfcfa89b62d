// Private helpers of the threshold kernels: the loop that applies a rule to
// a vector, over the element types' vector operations (16-byte registers in
// every build). A rule is a small functor built from the levels and
// values, mapping a register of elements to a register of results.
#ifndef PSTHRESHVAL_IMPL_H
#define PSTHRESHVAL_IMPL_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "psvecops_impl.h"

KZR_BEGIN
namespace thresh {

using vops::Ops;

// The in-place 32s kernels leave blocks in which nothing changes unwritten.
template <class T> constexpr bool kSkipUnchanged = !Ops<T>::kFloat && sizeof(T) == 4;

template <class Rule, class T>
inline void Ones(const T* s, T* d, size_t from, size_t to, const Rule& rule) {
    typedef Ops<T> O;
    for (size_t i = from; i < to; ++i) O::StoreOne(d + i, rule(O::LoadOne(s + i)));
}

template <class Rule, bool Skip, bool AlignedSrc, class T>
inline void Blocks(const T* s, T* d, size_t count, const Rule& rule) {
    typedef Ops<T> O;
    constexpr size_t L = Ops<T>::kLanes;
    for (size_t i = 0; i < count; i += 2 * L) {
        const typename O::V x0 = O::template Load<AlignedSrc>(s + i);
        const typename O::V x1 = O::template Load<AlignedSrc>(s + i + L);
        const typename O::V y0 = rule(x0), y1 = rule(x1);
        if (!Skip || !O::Same(x0, y0)) O::template Store<true>(d + i, y0);
        if (!Skip || !O::Same(x1, y1)) O::template Store<true>(d + i + L, y1);
    }
}

// Single elements up to a 16-byte-aligned destination, blocks of two
// registers with aligned stores (aligned loads when the source is aligned
// too), then the rest singly. A destination not aligned to its element goes
// element by element.
template <class Rule, bool Skip, class T>
inline void Run(const T* s, T* d, int len, const Rule& rule) {
    if (len < 1) return;
    const size_t n = (size_t)len;
    constexpr size_t L = Ops<T>::kLanes;
    const uintptr_t da = reinterpret_cast<uintptr_t>(d);
    size_t peel = da % sizeof(T) != 0 ? n : ((16 - (da & 15)) & 15) / sizeof(T);
    if (peel > n) peel = n;
    Ones(s, d, 0, peel, rule);
    const size_t count = (n - peel) / (2 * L) * (2 * L);
    if (count != 0) {
        if ((reinterpret_cast<uintptr_t>(s + peel) & 15) == 0)
            Blocks<Rule, Skip, true>(s + peel, d + peel, count, rule);
        else
            Blocks<Rule, Skip, false>(s + peel, d + peel, count, rule);
    }
    Ones(s, d, peel + count, n, rule);
}

}  // namespace thresh
KZR_END

#endif  // PSTHRESHVAL_IMPL_H
