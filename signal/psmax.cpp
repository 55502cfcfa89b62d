// Maximum, minimum and their indices: the float scans with their entries,
// and the scan kernels of the other element types.
//
// The float and double scans compare with the SSE maximum and minimum
// instructions, whose result for a NaN operand or for equal values of
// different sign is their second operand. Each step passes the running
// extreme first and the candidate second, and the lanes of running extremes
// are merged in a fixed order, so the NaN and signed-zero outcome of a scan
// is defined; for ordinary data every order gives the true extremes. The
// integer scans are exact whatever their order.
#include "psstat_impl.h"

KZR_BEGIN
namespace stat {

// M(M(s0, s2), M(s1, s3)) into lane 0.
template <class Op>
inline __m128 MergeEvenOdd(__m128 s) {
    const __m128 t = Op::F(s, _mm_movehl_ps(s, s));                      // (M(s0,s2), M(s1,s3))
    return Op::F1(t, _mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 1, 1, 1)));  // M(t0, t1)
}

// s0 = M(s0, x[i]) for i in [from, to).
template <class Op>
inline __m128 IntoLane0(__m128 s, const float* x, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) s = Op::F1(s, LoadN<1>(F32x4(), x + i));
    return s;
}

// The maximum scan: four lanes from x[0]; an address that is not a multiple
// of 4 runs groups of four from the start; otherwise lane 0 takes elements
// up to a 16-byte boundary, one group of four brings a 16-mod-32 address to
// a 32-byte boundary, sixteen lanes then run over groups of 16, four over
// groups of four, and the lanes are merged before the last elements.
// Results are returned in lane 0 of a vector, never as a float value
// (see Get).
__m128 Max32f(const float* x, size_t n) {
    __m128 s = Set1(F32x4(), Get(x));
    size_t i = 0;
    if ((Addr(x) & 3) != 0) {
        for (; i + 4 <= n; i += 4) s = MaxOp::F(s, LoadAs<false>(F32x4(), x + i));
        return IntoLane0<MaxOp>(MergeEvenOdd<MaxOp>(s), x, i, n);
    }
    for (; i < n && (Addr(x + i) & 15) != 0; ++i) s = MaxOp::F1(s, LoadN<1>(F32x4(), x + i));
    if (i == n) return s;
    if ((Addr(x + i) & 31) == 16) {
        if (n - i < 4) return IntoLane0<MaxOp>(s, x, i, n);
        s = MaxOp::F(s, LoadAs<true>(F32x4(), x + i));
        i += 4;
    }
    if (n - i >= 16) {
        __m128 S[4] = {s, s, s, s};
        i = Groups4<MaxOp, F32x4, true, !KZR_IS_J2>(x, i, n, S);
        s = MaxOp::F(MaxOp::F(S[0], S[2]), MaxOp::F(S[1], S[3]));
    }
    for (; i + 4 <= n; i += 4) s = MaxOp::F(s, LoadAs<true>(F32x4(), x + i));
    return IntoLane0<MaxOp>(MergeEvenOdd<MaxOp>(s), x, i, n);
}

// Lane 0 of the merged lanes: M(M(s3, s1), M(s2, s0)) of four float lanes,
// M(s1, s0) of two double lanes.
template <class Op>
inline __m128 MergeHigh(__m128 s) {
    const __m128 t = Op::F(_mm_movehl_ps(s, s), s);                      // (M(s2,s0), M(s3,s1))
    return Op::F1(_mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 1, 1, 1)), t);  // M(t1, t0)
}
template <class Op>
inline __m128d MergeHigh(__m128d s) {
    return Op::F1(InterleaveUpper(s, s), s);
}
inline void Store1(float* p, __m128 v) { _mm_store_ss(p, v); }
inline void Store1(double* p, __m128d v) { _mm_store_sd(p, v); }
// Lane 0 compares equal to zero.
inline bool IsZero(__m128 v) { return _mm_comieq_ss(v, Zero(F32x4())) != 0; }
inline bool IsZero(__m128d v) { return _mm_comieq_sd(v, Zero(F64x2())) != 0; }

// Minimum and maximum of float or double data: lanes of running extremes
// from x[0], steps of two vectors (the first, then the second), the rest
// into lane 0, the lanes merged from the highest.
template <class W, bool Al>
inline void MinMaxBody(const typename W::T* x, size_t n, typename W::T* mn, typename W::T* mx) {
    constexpr size_t L = W::kLanes;
    typename W::V s = Set1(W(), Get(x)), t = s;
    size_t i = 0;
    for (; i + 2 * L <= n; i += 2 * L) {
        const typename W::V a = LoadAs<Al>(W(), x + i), b = LoadAs<Al>(W(), x + i + L);
        s = MaxOp::F(MaxOp::F(s, a), b);
        t = MinOp::F(MinOp::F(t, a), b);
    }
    for (; i < n; ++i) {
        const typename W::V v = LoadN<1>(W(), x + i);
        s = MaxOp::F1(s, v);
        t = MinOp::F1(t, v);
    }
    Store1(mn, MergeHigh<MinOp>(t));
    Store1(mx, MergeHigh<MaxOp>(s));
}

// Lane-wise extremes of a wide vector folded onto a 16-byte one.
template <class Op>
inline __m128 Narrow(__m128 v) {
    return v;
}
template <class Op>
inline __m128d Narrow(__m128d v) {
    return v;
}
#if KZR_IS_J7
template <class Op>
inline __m128 Narrow(__m256 v) {
    return Op::F(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
}
#endif

// The extremes in any order, for speed: four independent pairs of lanes
// (in vectors of type W) and a record of unordered elements, tested two
// vectors at a time. Without a NaN every order of the comparisons gives an
// extreme of the same value, and a value other than zero has one encoding,
// so the bits are those of the ordered scan. Gives false, having stored
// nothing, when a NaN was seen or an extreme compares equal to zero (its
// sign, or under denormals-are-zero which denormal, then depends on the
// order): the ordered scan must run. Needs n of at least the vector's lanes.
template <class W>
inline bool MinMaxAnyOrder(const typename W::T* x, size_t n, typename W::T* mn, typename W::T* mx) {
    typedef typename W::V V;
    constexpr size_t L = W::kLanes;
    const V first = LoadAs<false>(W(), x);
    V s[4] = {first, first, first, first}, t[4] = {first, first, first, first};
    V nan = Zero(W());
    size_t i = 0;
    for (; i + 4 * L <= n; i += 4 * L) {
        V v[4];
        for (int k = 0; k < 4; ++k) {
            v[k] = LoadAs<false>(W(), x + i + k * L);
            s[k] = MaxOp::F(s[k], v[k]);
            t[k] = MinOp::F(t[k], v[k]);
        }
        nan = Or(nan, Or(Unordered(v[0], v[1]), Unordered(v[2], v[3])));
    }
    for (; i < n; i += L) {
        const V v = LoadAs<false>(W(), i + L <= n ? x + i : x + n - L);
        s[0] = MaxOp::F(s[0], v);
        t[0] = MinOp::F(t[0], v);
        nan = Or(nan, Unordered(v, v));
    }
    if (AnyTrue(nan)) return false;
    const auto hi = MergeHigh<MaxOp>(Narrow<MaxOp>(MaxOp::F(MaxOp::F(s[0], s[1]), MaxOp::F(s[2], s[3]))));
    const auto lo = MergeHigh<MinOp>(Narrow<MinOp>(MinOp::F(MinOp::F(t[0], t[1]), MinOp::F(t[2], t[3]))));
    if (IsZero(hi) || IsZero(lo)) return false;
    Store1(mn, lo);
    Store1(mx, hi);
    return true;
}

// Ordered scan of float (W = F32x4) or double (F64x2) data; long vectors first try
// the any-order pass in vectors of type Fast.
template <class W, class Fast = W>
inline void MinMax(const typename W::T* x, size_t n, typename W::T* mn, typename W::T* mx) {
    if (n >= 16 * Fast::kLanes && MinMaxAnyOrder<Fast>(x, n, mn, mx)) return;
    if ((Addr(x) & 15) == 0)
        MinMaxBody<W, true>(x, n, mn, mx);
    else
        MinMaxBody<W, false>(x, n, mn, mx);
}

// The float scan of the build: the AVX build's any-order pass runs on
// 32-byte vectors.
inline void MinMax32f(const float* x, size_t n, float* mn, float* mx) {
#if KZR_IS_J7
    MinMax<F32x4, F32x8>(x, n, mn, mx);
#else
    MinMax<F32x4>(x, n, mn, mx);
#endif
}

// Index of the first element equal to v by an ordered comparison (+0
// equals -0, a NaN equals nothing), 0 when there is none: so a NaN extreme
// gives 0. Four vectors per test (32-byte vectors in the AVX build).
inline int FirstIndex(const float* x, size_t n, float v) {
#if KZR_IS_J7
    typedef F32x8 W;
#else
    typedef F32x4 W;
#endif
    constexpr size_t L = W::kLanes;
    if (v != v) return 0;
    const W::V vv = Set1(W(), v);
    auto match = [&](size_t k) { return Eq(LoadAs<false>(W(), x + k), vv); };
    size_t i = 0;
    for (; i + 4 * L <= n; i += 4 * L)
        if (AnyTrue(Or(Or(match(i), match(i + L)), Or(match(i + 2 * L), match(i + 3 * L)))))
            break;
    for (; i < n; ++i)
        if (Get(x + i) == v) return (int)i;
    return 0;
}

// ---- double scans ------------------------------------------------------------

// Two lanes from x[0]; groups of eight in four two-lane vectors (pair k into
// vector k) merged as M(M(S0, S1), M(S2, S3)); then pairs, a single into
// lane 0, and the result M(s1, s0).
template <bool Al>
inline __m128d Max64fBody(const double* x, size_t i, size_t n, __m128d s) {
    if (n - i >= 8) {
        __m128d S[4] = {s, s, s, s};
        i = Groups4<MaxOp, F64x2, Al>(x, i, n, S);
        s = MaxOp::F(MaxOp::F(S[0], S[1]), MaxOp::F(S[2], S[3]));
    }
    for (; i + 2 <= n; i += 2) s = MaxOp::F(s, LoadAs<Al>(F64x2(), x + i));
    if (i < n) s = MaxOp::F1(s, LoadN<1>(F64x2(), x + i));
    return MergeHigh<MaxOp>(s);
}

// Element 0 is in both lanes already; at an address with its 8 bit set the
// scan starts at element 1.
inline __m128d Max64f(const double* x, size_t n) {
    const __m128d s = Set1(F64x2(), Get(x));
    const size_t i = (Addr(x) & 8) != 0 ? 1 : 0;
    return (Addr(x + i) & 15) == 0 ? Max64fBody<true>(x, i, n, s) : Max64fBody<false>(x, i, n, s);
}

// ---- exact integer scans -----------------------------------------------------

// Lane-wise extremes of one integer lane type (D: the layer's tag): the
// layer's, and below SSE4.1 this scan's own forms for unsigned 16-bit and
// signed 32-bit lanes.
template <class D>
inline __m128i MaxI(__m128i a, __m128i b) {
#if KZR_BUILD_ID < 6
    typedef typename D::T T;
    // (a - b saturated at 0) + b; signed 32-bit: a > b selects a.
    if constexpr (std::is_same<T, uint16_t>::value) return Add(D(), _mm_subs_epu16(a, b), b);
    else if constexpr (std::is_same<T, int32_t>::value) return Select(Gt(D(), a, b), a, b);
    else
#endif
        return Max(D(), a, b);
}
template <class D>
inline __m128i MinI(__m128i a, __m128i b) {
#if KZR_BUILD_ID < 6
    typedef typename D::T T;
    // a - (a - b saturated at 0); signed 32-bit: a > b selects b.
    if constexpr (std::is_same<T, uint16_t>::value) return Sub(D(), a, _mm_subs_epu16(a, b));
    else if constexpr (std::is_same<T, int32_t>::value) return Select(Gt(D(), a, b), b, a);
    else
#endif
        return Min(D(), a, b);
}

// Extremes of the lanes of v.
template <class D, bool IsMax>
inline typename D::T Reduce(__m128i v) {
    typedef typename D::T T;
    constexpr size_t L = 16 / sizeof(T);
    T a[L];
    StoreU(a, v);
    T r = a[0];
    for (size_t k = 1; k < L; ++k) r = IsMax ? (a[k] > r ? a[k] : r) : (a[k] < r ? a[k] : r);
    return r;
}

// Exact minimum and maximum (either may be skipped). Whole vectors only,
// the last one overlapping the one before where the length is not a
// multiple of the vector: nothing outside the vector is read.
template <class D, bool WantMin>
inline void IntExtremes(const typename D::T* x, size_t n, typename D::T* mn, typename D::T* mx) {
    typedef typename D::T T;
    constexpr size_t L = 16 / sizeof(T);
    if (n < L) {
        T lo = Get(x), hi = lo;
        for (size_t i = 1; i < n; ++i) {
            const T v = Get(x + i);
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        if (WantMin) *mn = lo;
        *mx = hi;
        return;
    }
    __m128i lo0 = LoadU(D(), x), hi0 = lo0, lo1 = lo0, hi1 = lo0;
    size_t i = L;
    for (; i + 2 * L <= n; i += 2 * L) {
        const __m128i a = LoadU(D(), x + i), b = LoadU(D(), x + i + L);
        hi0 = MaxI<D>(hi0, a);
        hi1 = MaxI<D>(hi1, b);
        if (WantMin) lo0 = MinI<D>(lo0, a), lo1 = MinI<D>(lo1, b);
    }
    for (; i < n; i += L) {
        const __m128i a = LoadU(D(), i + L <= n ? x + i : x + n - L);
        hi0 = MaxI<D>(hi0, a);
        if (WantMin) lo0 = MinI<D>(lo0, a);
    }
    if (WantMin) *mn = Reduce<D, false>(MinI<D>(lo0, lo1));
    *mx = Reduce<D, true>(MaxI<D>(hi0, hi1));
}

}  // namespace stat
KZR_END

using namespace kzr::KZR_BUILD;

extern "C" {

#if !KZR_IS_J4
KZRAPI void KZR_FN(ownkzrsMax_32f)(const float* pSrc, int len, float* pMax) {
    if (len > 0) _mm_store_ss(pMax, stat::Max32f(pSrc, (size_t)len));
}

KZRAPI KzrStatusCode KZR_FN(kzrsMax_32f)(const float* pSrc, int len, float* pMax) {
    if (pSrc == nullptr || pMax == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    _mm_store_ss(pMax, stat::Max32f(pSrc, (size_t)len));
    return kzrStsNoErr;
}

KZRAPI void KZR_FN(ownkzrsMax_64f)(const double* pSrc, int len, double* pMax) {
    if (len > 0) _mm_store_sd(pMax, stat::Max64f(pSrc, (size_t)len));
}

KZRAPI void KZR_FN(ownkzrsMax_16s)(const int16_t* pSrc, int len, int16_t* pMax) {
    if (len > 0) stat::IntExtremes<lanes::I16x8, false>(pSrc, (size_t)len, nullptr, pMax);
}
#endif

#if !KZR_IS_J5
KZRAPI KzrStatusCode KZR_FN(kzrsMinMax_32f)(const float* pSrc, int len, float* pMin, float* pMax) {
    if (pSrc == nullptr || pMin == nullptr || pMax == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    stat::MinMax32f(pSrc, (size_t)len, pMin, pMax);
    return kzrStsNoErr;
}
#endif

#if !KZR_IS_J4
// The extremes, then the index of the first element equal to each; a NaN
// extreme gives the index 0.
KZRAPI KzrStatusCode KZR_FN(kzrsMinMaxIndx_32f)(const float* pSrc, int len, float* pMin,
                                                int* pMinIndx, float* pMax, int* pMaxIndx) {
    if (pSrc == nullptr || pMin == nullptr || pMinIndx == nullptr || pMax == nullptr ||
        pMaxIndx == nullptr)
        return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    float mn, mx;
    stat::MinMax32f(pSrc, (size_t)len, &mn, &mx);
    *pMin = mn;
    *pMax = mx;
    *pMinIndx = stat::FirstIndex(pSrc, (size_t)len, mn);
    *pMaxIndx = stat::FirstIndex(pSrc, (size_t)len, mx);
    return kzrStsNoErr;
}
#endif

KZRAPI void KZR_FN(MiniMax_32f_J2)(const float* pSrc, int len, float* pMin, float* pMax) {
    if (len > 0) stat::MinMax32f(pSrc, (size_t)len, pMin, pMax);
}

KZRAPI void KZR_FN(MiniMax_64f_J2)(const double* pSrc, int len, double* pMin, double* pMax) {
    if (len > 0) stat::MinMax<stat::F64x2>(pSrc, (size_t)len, pMin, pMax);
}

#define STAT_MINIMAX_INT(name, Tr)                                                    \
    KZRAPI void KZR_FN(name)(const Tr::T* pSrc, int len, Tr::T* pMin, Tr::T* pMax) { \
        if (len > 0) stat::IntExtremes<Tr, true>(pSrc, (size_t)len, pMin, pMax);      \
    }
STAT_MINIMAX_INT(MiniMax_16s_J2, lanes::I16x8)
STAT_MINIMAX_INT(MiniMax_8u_J2, lanes::U8x16)
STAT_MINIMAX_INT(MiniMax_16u_J2, lanes::U16x8)
STAT_MINIMAX_INT(MiniMax_32s_J2, lanes::I32x4)
#undef STAT_MINIMAX_INT

}  // extern "C"
