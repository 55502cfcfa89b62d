// The element-wise driver, shared by the square and threshold kernels: a
// rule maps a register of the lane tag Rule::D (kzr_lanes.h) to a register of
// results, and Map applies it to every element of a vector.
#ifndef PSVECOPS_IMPL_H
#define PSVECOPS_IMPL_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kzr_build.h"
#include "kzr_lanes.h"

KZR_BEGIN
namespace vops {

using namespace lanes;

// Lane 0 of v to p (any address).
template <class D>
inline void StoreOne(typename D::T* p, Vec<D> v) {
    typename D::T x;
    if constexpr (kIntTag<D>) x = GetLane(D(), v);
    else x = GetLane(v);
    memcpy(p, &x, sizeof x);
}

// Stores a result register; with Skip, only when it differs from the source.
template <class D, bool Skip, bool Aligned>
inline void Put(typename D::T* p, Vec<D> x, Vec<D> y) {
    if constexpr (Skip) {
        if (AllTrue(Eq(D(), x, y))) return;
    }
    StoreAs<Aligned>(p, y);
}

template <class Rule, bool Skip, bool AlignedSrc>
inline void Blocks(const typename Rule::T* s, typename Rule::T* d, size_t count, const Rule& rule) {
    typedef typename Rule::D D;
    typedef Vec<D> V;
    constexpr size_t L = D::kLanes;
    size_t i = 0;
    for (; i + 2 * L <= count; i += 2 * L) {
        const V x0 = LoadAs<AlignedSrc>(D(), s + i);
        const V x1 = LoadAs<AlignedSrc>(D(), s + i + L);
        const V y0 = rule(x0), y1 = rule(x1);
        Put<D, Skip, true>(d + i, x0, y0);
        Put<D, Skip, true>(d + i + L, x1, y1);
    }
    if (i < count) {
        const V x = LoadAs<AlignedSrc>(D(), s + i);
        Put<D, Skip, true>(d + i, x, rule(x));
    }
}

// The element-wise driver: y = rule(x) for every element. Vectors of
// at least one register: the first and the last register's
// worth of elements are loaded and computed before anything is stored, the
// registers between them go with aligned stores, and the first and last
// results are stored at the end, over elements that the middle already
// wrote with the same values (computed from the same sources, so in place
// too). Shorter vectors, and destinations not aligned to their element, go
// element by element.
template <class Rule, bool Skip>
inline void Map(const typename Rule::T* s, typename Rule::T* d, int len, const Rule& rule) {
    typedef typename Rule::T T;
    typedef typename Rule::D D;
    typedef Vec<D> V;
    if (len < 1) return;
    const size_t n = (size_t)len;
    constexpr size_t L = D::kLanes, kAlign = sizeof(V);
    const uintptr_t da = reinterpret_cast<uintptr_t>(d);
    if (n < L || da % sizeof(T) != 0) {
        for (size_t i = 0; i < n; ++i) StoreOne<D>(d + i, rule(LoadDup(D(), s + i)));
        return;
    }
    const V xh = LoadU(D(), s), xt = LoadU(D(), s + n - L);
    const V yh = rule(xh), yt = rule(xt);
    const size_t peel = ((kAlign - (da & (kAlign - 1))) & (kAlign - 1)) / sizeof(T);
    const size_t count = (n - peel) / L * L;
    if (count != 0) {
        if ((reinterpret_cast<uintptr_t>(s + peel) & (kAlign - 1)) == 0)
            Blocks<Rule, Skip, true>(s + peel, d + peel, count, rule);
        else
            Blocks<Rule, Skip, false>(s + peel, d + peel, count, rule);
    }
    Put<D, Skip, false>(d, xh, yh);
    Put<D, Skip, false>(d + n - L, xt, yt);
}

}  // namespace vops
KZR_END

#endif  // PSVECOPS_IMPL_H
