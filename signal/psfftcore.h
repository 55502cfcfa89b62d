// The radix-4 FFT cores: one engine for every build's in-cache core, in-place
// core and the two-thread path's quarter core.
//
// Every core is decimation in time on bit-reversed order: a first pass turns
// the input, read in bit-reversed order, into short transforms (of 16 points:
// the radix-4 first pass and the stage of span 4 fused; or of 8 points: the
// radix-8 first pass of odd orders), radix-4 stages of span L combine four
// L-point transforms into one of 4L points, and the last stage (radix-4, or
// radix-2 for odd orders of the SSE4 and SSSE3 builds) writes the result.
// Between passes the data lie in the split block layout: each run of B points
// (B = 8 in the AVX build, 4 elsewhere) as B real parts, then B imaginary
// parts. Which operations a value goes through is fixed by the build's pass
// plan and nothing else: the lane count of the vectors, the blocking and the
// order in which groups are visited change only the schedule.
//
// The first passes are lane-parallel over groups: lane u of a vector works on
// its own group of R = 16 or 8 points, so the DFTs need no shuffles; the
// bit reversal is paid once, in the transposes that scatter each lane's group
// to its place. The stages are lane-parallel over columns j.
#ifndef PSFFTCORE_H
#define PSFFTCORE_H

#include <immintrin.h>
#include <stdint.h>
#include <string.h>

#include "kzr_lanes.h"
#include "psfft_record.h"
#include "psfft_sine.h"

KZR_BEGIN
namespace fft {
namespace core {

typedef KzrComplex32f Cx;

// ---------------------------------------------------------------------------
// Lane packs: one part (real or imaginary) of W points in a register of the
// lane layer (D: its tag; W = 1 is a plain float), whose ops (lanes::Add,
// Sub, Mul, Set1 ...) the passes use; a pack adds how it moves the work
// area. Ld/St<true> may use aligned instructions (the SSE builds' work
// areas); the AVX pack always moves unaligned, which costs nothing on
// aligned data.
// ---------------------------------------------------------------------------
template <class Tag, bool AlignedMoves>
struct Pack {
    typedef Tag D;
    typedef lanes::Vec<Tag> V;
    typedef float E;  // element of the work area
    static constexpr int kW = Tag::kLanes;
    template <bool A>
    static V Ld(const float* p) {
        return lanes::LoadAs<A && AlignedMoves>(D(), p);
    }
    template <bool A>
    static void St(float* p, V v) {
        lanes::StoreAs<A && AlignedMoves>(p, v);
    }
    static V LdTw(const float* p) { return lanes::LoadU(D(), p); }
    // r[i] lane u <- r[u] lane i.
    static KZR_FORCE_INLINE void Transpose(V* r) {
        if constexpr (kW == 4) lanes::Transpose4x4(r);
#if KZR_IS_J7
        else if constexpr (kW == 8) lanes::Transpose8x8(r);
#endif
        else (void)r;
    }
    // The transpose of r stored: row u (lane u of every r[i]) to dst[u].
    static KZR_FORCE_INLINE void TransposeStore(const V* r, float* const* dst) {
        V t[kW];
        for (int i = 0; i < kW; ++i) t[i] = r[i];
        Transpose(t);
        for (int u = 0; u < kW; ++u) lanes::StoreU(dst[u], t[u]);
    }
};
typedef Pack<lanes::F32x1, false> P1;
typedef Pack<lanes::F32x4, true> P4;
#if KZR_IS_J7
typedef Pack<lanes::F32x8, false> P8;
#endif

// Column lanes: every lane of a vector of pack Pk runs its own transform (one
// column of a group of columns), so the engine sees one point per step, a
// point of the work area is a whole vector and each twiddle is broadcast.
// The work area is aligned to the vector.
template <class Pk>
struct PCol {
    typedef typename Pk::D D;
    typedef typename Pk::V V;
    typedef V E;
    static constexpr int kW = 1;
    static constexpr int kLanes = Pk::kW;
    template <bool A>
    static V Ld(const E* p) {
        return *p;
    }
    template <bool A>
    static void St(E* p, V v) {
        *p = v;
    }
    static V LdTw(const float* p) { return lanes::Set1(typename Pk::D(), *p); }
    static void Transpose(V*) {}
    static void TransposeStore(const V* r, E* const* dst) { *dst[0] = r[0]; }
};

// ---------------------------------------------------------------------------
// Complex arithmetic on split lanes.
// ---------------------------------------------------------------------------
template <class P>
struct Cv {
    typename P::V re, im;
};

template <class P>
KZR_FORCE_INLINE Cv<P> Add(Cv<P> a, Cv<P> b) {
    return {lanes::Add(a.re, b.re), lanes::Add(a.im, b.im)};
}
template <class P>
KZR_FORCE_INLINE Cv<P> Sub(Cv<P> a, Cv<P> b) {
    return {lanes::Sub(a.re, b.re), lanes::Sub(a.im, b.im)};
}
// a + r b with r = -i (forward) or +i (inverse): (a.re + b.im, a.im - b.re)
// forward.
template <class P, Dir D>
KZR_FORCE_INLINE Cv<P> AddRot(Cv<P> a, Cv<P> b) {
    if (D == Dir::Fwd) return {lanes::Add(a.re, b.im), lanes::Sub(a.im, b.re)};
    return {lanes::Sub(a.re, b.im), lanes::Add(a.im, b.re)};
}
// a - r b.
template <class P, Dir D>
KZR_FORCE_INLINE Cv<P> SubRot(Cv<P> a, Cv<P> b) {
    return AddRot<P, D == Dir::Fwd ? Dir::Inv : Dir::Fwd>(a, b);
}
// x times the twiddle (c, s) = (cos, -sin), or its conjugate (inverse):
// re = xr c - xi s, im = xi c + xr s forward; re = xr c + xi s,
// im = xi c - xr s inverse.
template <class P, Dir D>
KZR_FORCE_INLINE Cv<P> Mul(Cv<P> x, typename P::V c, typename P::V s) {
    const typename P::V rc = lanes::Mul(x.re, c), is = lanes::Mul(x.im, s);
    const typename P::V ic = lanes::Mul(x.im, c), rs = lanes::Mul(x.re, s);
    if (D == Dir::Fwd) return {lanes::Sub(rc, is), lanes::Add(ic, rs)};
    return {lanes::Add(rc, is), lanes::Sub(ic, rs)};
}

// The twiddles of one column: w^j, w^2j, w^3j as (cos, -sin) rows.
template <class P>
struct Tw {
    typename P::V r[6];
};

// The radix-4 butterfly of every pass: with u = a + b, v = a - b,
// s = c + d, t = c - d: a = u + s, c = u - s, b = v + r t, d = v - r t,
// r = -i forward and +i inverse. Its outputs go where a, b, c, d stood.
template <class P, Dir D>
KZR_FORCE_INLINE void Bfly(Cv<P>& a, Cv<P>& b, Cv<P>& c, Cv<P>& d) {
    const Cv<P> u = Add(a, b), v = Sub(a, b), s = Add(c, d), t = Sub(c, d);
    a = Add(u, s);
    c = Sub(u, s);
    b = AddRot<P, D>(v, t);
    d = SubRot<P, D>(v, t);
}

// A radix-4 stage column: the value at span L takes w^2j, the one at 2L w^j
// and the one at 3L w^3j (the sub-transforms lie in bit-reversed order).
template <class P, Dir D>
KZR_FORCE_INLINE void BflyTw(Cv<P>& a, Cv<P>& b, Cv<P>& c, Cv<P>& d, const Tw<P>& w) {
    b = Mul<P, D>(b, w.r[2], w.r[3]);
    c = Mul<P, D>(c, w.r[0], w.r[1]);
    d = Mul<P, D>(d, w.r[4], w.r[5]);
    Bfly<P, D>(a, b, c, d);
}

// ---------------------------------------------------------------------------
// First-pass transforms, lane-parallel: x[k] holds input k of each lane's
// group (x[s + k N/R] of the signal), and on return output k.
// ---------------------------------------------------------------------------

// 16 points: the 4-point DFTs of the radix-4 first pass (blocks A, B, C, D
// of inputs s, s + N/8, s + N/16, s + 3N/16, each over its quarters), then
// the stage of span 4 with the table's first record (24 floats, columns
// 0..3).
template <class P, Dir D>
KZR_FORCE_INLINE void Radix16(Cv<P>* x, const float* tw4) {
    constexpr int kIn[4][4] = {{0, 8, 4, 12}, {2, 10, 6, 14}, {1, 9, 5, 13}, {3, 11, 7, 15}};
    Cv<P> b[4][4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
#pragma GCC unroll 4
        for (int e = 0; e < 4; ++e) b[i][e] = x[kIn[i][e]];
        Bfly<P, D>(b[i][0], b[i][1], b[i][2], b[i][3]);
    }
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        Tw<P> w;
#pragma GCC unroll 6
        for (int r = 0; r < 6; ++r) w.r[r] = lanes::Set1(typename P::D(), tw4[4 * r + j]);
        BflyTw<P, D>(b[0][j], b[1][j], b[2][j], b[3][j], w);
        x[j] = b[0][j];
        x[4 + j] = b[1][j];
        x[8 + j] = b[2][j];
        x[12 + j] = b[3][j];
    }
}

// 8 points, the AVX build's radix-8 first pass: sums and differences of
// x_k and x_(k+4) (with b3 = x7 - x3), the odd differences b1 and b3 scaled
// by sqrt(1/2) (bits 3F3504F3) before they combine as t1 = c1 + c3 and
// t2 = c1 - c3; X1, X5 = (b0 + r b2) +- (t1 + r t2) and X3, X7 = (b0 - r b2)
// -+ (t1 - r t2), r = -i forward, +i inverse.
template <class P, Dir D>
KZR_FORCE_INLINE void Radix8Scaled(Cv<P>* x) {
    const Cv<P> a0 = Add(x[0], x[4]), b0 = Sub(x[0], x[4]);
    const Cv<P> a2 = Add(x[2], x[6]), b2 = Sub(x[2], x[6]);
    const Cv<P> a1 = Add(x[1], x[5]), b1 = Sub(x[1], x[5]);
    const Cv<P> a3 = Add(x[3], x[7]), b3 = Sub(x[7], x[3]);
    const typename P::V h = lanes::Set1(typename P::D(), kSqrtHalf);
    const Cv<P> c1 = {lanes::Mul(b1.re, h), lanes::Mul(b1.im, h)};
    const Cv<P> c3 = {lanes::Mul(b3.re, h), lanes::Mul(b3.im, h)};
    const Cv<P> e0 = Add(a0, a2), e1 = Sub(a0, a2), e2 = Add(a1, a3), e3 = Sub(a1, a3);
    x[0] = Add(e0, e2);
    x[4] = Sub(e0, e2);
    x[2] = AddRot<P, D>(e1, e3);
    x[6] = SubRot<P, D>(e1, e3);
    const Cv<P> p = AddRot<P, D>(b0, b2), pc = SubRot<P, D>(b0, b2);
    const Cv<P> t1 = Add(c1, c3), t2 = Sub(c1, c3);
    const Cv<P> u = AddRot<P, D>(t1, t2), v = SubRot<P, D>(t1, t2);
    x[1] = Add(p, u);
    x[5] = Sub(p, u);
    x[3] = Sub(pc, v);
    x[7] = Add(pc, v);
}

// The eighth-turn constant of the SSE builds' 8-point transforms, one unit
// in the last place above the float nearest sqrt(1/2) (bits 3F3504F4); the
// twiddle tables hold the nearer value.
constexpr float kEighthSse = 0x1.6a09e8p-1f;

// 8 points, the SSE builds' form: E and F, the 4-point transforms of the
// even and the odd inputs, then X_k = E_k + w^k F_k and X_(k+4) = E_k - w^k
// F_k with w^k = e^(-2 pi i k/8) from {1, c, 0, -c} and {0, -c, -1, -c},
// every product formed in full.
template <class P, Dir D>
KZR_FORCE_INLINE void Radix8Twd(Cv<P>* x) {
    constexpr float c = kEighthSse;
    constexpr float kRe[4] = {1.0f, c, 0.0f, Negated(c)};
    constexpr float kIm[4] = {0.0f, Negated(c), -1.0f, Negated(c)};
    Cv<P> e[4] = {x[0], x[4], x[2], x[6]}, f[4] = {x[1], x[5], x[3], x[7]};
    Bfly<P, D>(e[0], e[1], e[2], e[3]);
    Bfly<P, D>(f[0], f[1], f[2], f[3]);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        const Cv<P> g =
            Mul<P, D>(f[k], lanes::Set1(typename P::D(), kRe[k]), lanes::Set1(typename P::D(), kIm[k]));
        x[k] = Add(e[k], g);
        x[k + 4] = Sub(e[k], g);
    }
}

// ---------------------------------------------------------------------------
// Layouts.
// ---------------------------------------------------------------------------

// Float index of the real part of point p in the split layout of block B;
// its imaginary part is B floats further.
template <int B>
constexpr int64_t SplitAt(int64_t p) {
    return 2 * (p & ~(int64_t)(B - 1)) + (p & (B - 1));
}

template <class P, int B, bool A, class E>
KZR_FORCE_INLINE Cv<P> LoadSplit(const E* w, int64_t p) {
    const E* f = w + SplitAt<B>(p);
    return {P::template Ld<A>(f), P::template Ld<A>(f + B)};
}
template <class P, int B, bool A, class E>
KZR_FORCE_INLINE void StoreSplit(E* w, int64_t p, Cv<P> v) {
    E* f = w + SplitAt<B>(p);
    P::template St<A>(f, v.re);
    P::template St<A>(f + B, v.im);
}

// W consecutive interleaved points as split lanes. The AVX form leaves the
// lanes in the order 0, 1, 4, 5, 2, 3, 6, 7 (kLaneOf).
template <class P>
struct Deinterleave;
template <>
struct Deinterleave<P1> {
    static constexpr int kLaneOf[1] = {0};
    static Cv<P1> Load(const Cx* p) {
        const float* f = reinterpret_cast<const float*>(p);
        return {P1::Ld<false>(f), P1::Ld<false>(f + 1)};
    }
};
template <>
struct Deinterleave<P4> {
    static constexpr int kLaneOf[4] = {0, 1, 2, 3};
    static KZR_FORCE_INLINE Cv<P4> Load(const Cx* p) {
        const float* f = reinterpret_cast<const float*>(p);
        const __m128 lo = lanes::LoadU(lanes::F32x4(), f), hi = lanes::LoadU(lanes::F32x4(), f + 4);
        return {lanes::SplitEven(lo, hi), lanes::SplitOdd(lo, hi)};
    }
};
#if KZR_IS_J7
template <>
struct Deinterleave<P8> {
    static constexpr int kLaneOf[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    static KZR_FORCE_INLINE Cv<P8> Load(const Cx* p) {
        const float* f = reinterpret_cast<const float*>(p);
        const __m256 lo = lanes::LoadU(lanes::F32x8(), f), hi = lanes::LoadU(lanes::F32x8(), f + 8);
        return {lanes::SplitEven(lo, hi), lanes::SplitOdd(lo, hi)};
    }
};
#endif

// Split lanes of W consecutive points to interleaved points.
template <class P, bool A>
struct Interleave;
template <bool A>
struct Interleave<P1, A> {
    static void Store(Cx* p, Cv<P1> v) {
        float* f = reinterpret_cast<float*>(p);
        P1::St<false>(f, v.re);
        P1::St<false>(f + 1, v.im);
    }
};
template <bool A>
struct Interleave<P4, A> {
    static KZR_FORCE_INLINE void Store(Cx* p, Cv<P4> v) {
        float* f = reinterpret_cast<float*>(p);
        P4::St<A>(f, lanes::InterleaveLower(v.re, v.im));
        P4::St<A>(f + 4, lanes::InterleaveUpper(v.re, v.im));
    }
};
#if KZR_IS_J7
template <bool A>
struct Interleave<P8, A> {
    static KZR_FORCE_INLINE void Store(Cx* p, Cv<P8> v) {
        float* f = reinterpret_cast<float*>(p);
        const __m256 lo = lanes::InterleaveLower(v.re, v.im), hi = lanes::InterleaveUpper(v.re, v.im);
        lanes::StoreU(f, lanes::ConcatLowerLower(hi, lo));
        lanes::StoreU(f + 8, lanes::ConcatUpperUpper(hi, lo));
    }
};
#endif

// Bit reversal of the low `bits` bits.
constexpr int64_t Rev(int64_t i, int bits) {
    int64_t r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    return r;
}
// log2 of a power of two, from its highest set bit (counting trailing zeros
// would compile to an instruction beyond the SSE2 baseline).
constexpr int Log2(int64_t n) { return n <= 1 ? 0 : 63 - __builtin_clzll((unsigned long long)n); }

// ---------------------------------------------------------------------------
// The pass plan of a build, and how its core twiddle table is laid out.
// ---------------------------------------------------------------------------
enum class First { R16, R8Scaled, R8Twd };

template <class P_, int B_, int Rec_, bool Al_, bool Radix2Tail_, First Odd_>
struct Plan {
    typedef P_ P;
    static constexpr int B = B_;              // split block of the work layout
    static constexpr int kRec = Rec_;         // record width of the stages from span 8
    static constexpr bool kAligned = Al_;     // aligned accesses of the work area
    static constexpr bool kRadix2Tail = Radix2Tail_;  // odd orders: radix-4 first, radix-2 last
    static constexpr First kOdd = Odd_;       // first pass of odd orders without the tail
};

// This build's plan: AVX: split-8 work layout, 8-wide records, radix-8 first
// pass of odd orders with the scaled differences; SSE2: split-4, radix-8
// first pass of two 4-point transforms; SSE4 and SSSE3: split-4, radix-2
// last stage of odd orders.
#if KZR_IS_J7
typedef Plan<P8, 8, 8, false, false, First::R8Scaled> BuildPlan;
#elif KZR_IS_J2
typedef Plan<P4, 4, 4, true, false, First::R8Twd> BuildPlan;
#else
typedef Plan<P4, 4, 4, true, true, First::R16> BuildPlan;
#endif

// Where the first pass writes each lane's group: at a base group plus
// Of<P>(u) times a stride for lane u, the order known when compiling. The
// gathers write lane u's group at the bit reversal of the source point the
// lane holds (Reversed<Src>); the in-place cores' runs lie in lane order.
struct InOrder {
    template <class P>
    static constexpr int Of(int u) {
        return u;
    }
    template <class P>
    static constexpr int LaneOf(int u) {
        return u;
    }
};
template <class Src>
struct Reversed {
    template <class P>
    static constexpr int Of(int u) {
        return (int)Rev(Src::template LaneOf<P>(u), Log2(P::kW));
    }
};

// ---------------------------------------------------------------------------
// Sources of the first passes and the planar destination of the last.
// ---------------------------------------------------------------------------

// Sources of up to this many points are read without fetching ahead.
constexpr int64_t kNearPoints = 1024;

// Interleaved complex points.
struct InterleavedSrc {
    const Cx* p;
    template <class P>
    static constexpr int LaneOf(int u) {
        return Deinterleave<P>::kLaneOf[u];
    }
    template <class P>
    KZR_FORCE_INLINE Cv<P> Load(int64_t i) const {
        return Deinterleave<P>::Load(p + i);
    }
    void Prefetch(int64_t i) const { _mm_prefetch(reinterpret_cast<const char*>(p + i), _MM_HINT_T0); }
    static bool Far(int64_t n) { return n > kNearPoints; }
    // The source from point i on.
    InterleavedSrc At(int64_t i) const { return {p + i}; }
    // x[k] of W runs of R points from point i (lane u: run u), input k at
    // position rev(k) of its run.
    template <class P, int R, int lr>
    KZR_FORCE_INLINE void Runs(int64_t i, Cv<P>* x) const {
        constexpr int W = P::kW, per = W == 1 ? 1 : W / 2;  // points per vector load
        const Cx* run = p + i;
        for (int t = 0; t < R; t += per) {
            typename P::V v[W == 1 ? 2 : W];
            if constexpr (W == 1) {
                const float* f = reinterpret_cast<const float*>(run + t);
                v[0] = P1::Ld<false>(f);
                v[1] = P1::Ld<false>(f + 1);
            } else {
                for (int u = 0; u < W; ++u)
                    v[u] = P::template Ld<false>(reinterpret_cast<const float*>(run + u * R + t));
                P::Transpose(v);
            }
            for (int k = 0; k < per; ++k) x[Rev(t + k, lr)] = Cv<P>{v[2 * k], v[2 * k + 1]};
        }
    }
};

// Planar points: real parts in one array, imaginary parts in another; W
// consecutive points are one load from each, in natural lane order.
struct PlanarSrc {
    const float* re;
    const float* im;
    template <class P>
    static constexpr int LaneOf(int u) {
        return u;
    }
    template <class P>
    KZR_FORCE_INLINE Cv<P> Load(int64_t i) const {
        return {P::template Ld<false>(re + i), P::template Ld<false>(im + i)};
    }
    void Prefetch(int64_t i) const {
        _mm_prefetch(reinterpret_cast<const char*>(re + i), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(im + i), _MM_HINT_T0);
    }
    static bool Far(int64_t n) { return n > kNearPoints; }
    PlanarSrc At(int64_t i) const { return {re + i, im + i}; }
    template <class P, int R, int lr>
    KZR_FORCE_INLINE void Runs(int64_t i, Cv<P>* x) const {
        constexpr int W = P::kW;
        for (int t = 0; t < R; t += W) {
            typename P::V vr[W], vi[W];
            for (int u = 0; u < W; ++u) {
                vr[u] = P::template Ld<false>(re + i + u * R + t);
                vi[u] = P::template Ld<false>(im + i + u * R + t);
            }
            P::Transpose(vr);
            P::Transpose(vi);
            for (int k = 0; k < W; ++k) x[Rev(t + k, lr)] = Cv<P>{vr[k], vi[k]};
        }
    }
};

struct PlanarDst {
    float* re;
    float* im;
};

// A group of columns of an image as the source and destination of column
// lanes: point i of every column is row i (row0 + i * step bytes), which
// holds `count` (at most Pk::kW) interleaved complex values side by side,
// value u in lane u. The AVX deinterleave leaves the lanes in its own order
// and the store undoes exactly that; each lane stays one column. A narrower
// group moves its rows through a local copy, its unused lanes carrying
// zeros. The destination applies the record's scale factor (null: none) to
// the finished values, as the one-dimensional transform does after its core.
template <class Pk, class Byte>
struct ColumnRows {
    Byte* row0;
    ptrdiff_t step;
    int count;
    Byte* Row(int64_t i) const { return row0 + i * step; }
};

template <class Pk>
struct ColumnsSrc : ColumnRows<Pk, const uint8_t> {
    template <class P>
    static constexpr int LaneOf(int) {
        return 0;
    }
    template <class P>
    KZR_FORCE_INLINE Cv<P> Load(int64_t i) const {
        const Cx* row = reinterpret_cast<const Cx*>(this->Row(i));
        Cv<Pk> v;
        if (this->count == Pk::kW) {
            v = Deinterleave<Pk>::Load(row);
        } else {
            Cx part[Pk::kW] = {};
            memcpy(part, row, sizeof(Cx) * this->count);
            v = Deinterleave<Pk>::Load(part);
        }
        return {v.re, v.im};
    }
    // Both cache lines a row's values may span.
    void Prefetch(int64_t i) const {
        const char* r = reinterpret_cast<const char*>(this->Row(i));
        _mm_prefetch(r, _MM_HINT_T0);
        _mm_prefetch(r + sizeof(Cx) * Pk::kW - 1, _MM_HINT_T0);
    }
    static bool Far(int64_t) { return true; }
    ColumnsSrc At(int64_t i) const {
        ColumnsSrc c = *this;
        c.row0 = this->Row(i);
        return c;
    }
};

// Where a destination row keeps the bytes from `at` on: at `at`, or, in a
// turned layout, turned by one 64-byte line more than the row before,
// modulo the row's bytes (mask: bytes - 1, lines: lines - 1). Rows a
// multiple of 4 KiB apart share the first-level cache sets of a column
// group; turned, the stores of consecutive rows go to different sets.
struct RowTurn {
    ptrdiff_t lines;  // 0: not turned
    ptrdiff_t mask;   // -1: not turned
    KZR_FORCE_INLINE ptrdiff_t At(int64_t i, ptrdiff_t at) const { return (at + 64 * ((ptrdiff_t)i & lines)) & mask; }
};

template <class Pk>
struct ColumnsDst : ColumnRows<Pk, uint8_t> {
    const float* scale;
    ptrdiff_t at;  // the group's bytes within a row (row0: row 0's start)
    RowTurn turn;
    uint8_t* Row(int64_t i) const { return this->row0 + i * this->step + turn.At(i, at); }
    KZR_FORCE_INLINE void Store(int64_t i, typename Pk::V re, typename Pk::V im) const {
        if (scale != nullptr) {
            re = lanes::Mul(re, lanes::Set1(typename Pk::D(), *scale));
            im = lanes::Mul(im, lanes::Set1(typename Pk::D(), *scale));
        }
        float* row = reinterpret_cast<float*>(this->Row(i));
        if (this->count == Pk::kW) {
            Pk::template St<false>(row, lanes::InterleaveLower(re, im));
            Pk::template St<false>(row + Pk::kW, lanes::InterleaveUpper(re, im));
        } else {
            float part[2 * Pk::kW];
            Pk::template St<false>(part, lanes::InterleaveLower(re, im));
            Pk::template St<false>(part + Pk::kW, lanes::InterleaveUpper(re, im));
            memcpy(row, part, sizeof(Cx) * this->count);
        }
    }
};

// ---------------------------------------------------------------------------
// The passes on a work area of N points in the split layout of block B.
// Parts: the AVX radix-16 first pass stores the real parts of its outputs
// before the imaginary parts (Radix16Scatter); the cores compiled per
// length take it, the general cores keep Radix16Staged, whose inlining
// there it would upset (the compiler then leaves the 8x8 transpose out of
// line and orders 14 to 16 lose 7-12 %).
// ---------------------------------------------------------------------------
template <class Pl, class P, Dir D, bool Parts = false>
struct Engine {
    static constexpr int W = P::kW, B = Pl::B;
    static constexpr bool A = Pl::kAligned;
    typedef Cv<P> C;
    typedef typename P::E E;

    E* w;              // work area
    const float* tw;   // core twiddle table of the order
    int64_t first;     // span of the table's first stage: 4, or 8 (radix-8 first pass)
    int64_t l0;        // span of the first stage after the first pass

    // Stage L's records: every stage of span L takes 6L floats, the one of
    // span 4 a single record of width 4, wider ones records of kRec.
    const float* StageTw(int64_t L) const { return tw + 2 * (L - first); }

    // The twiddles of columns j .. j + W - 1 of a stage from span 8 on.
    static KZR_FORCE_INLINE Tw<P> LoadTw(const float* st, int64_t j) {
        constexpr int rec = Pl::kRec;
        const float* base = st + (j / rec) * 6 * rec + (j % rec);
        Tw<P> t;
        for (int r = 0; r < 6; ++r) t.r[r] = P::LdTw(base + r * rec);
        return t;
    }

    // The point at element f of the work area and its imaginary parts B
    // elements on.
    static KZR_FORCE_INLINE C At(const E* f) { return {P::template Ld<A>(f), P::template Ld<A>(f + B)}; }
    static KZR_FORCE_INLINE void Set(E* f, C v) {
        P::template St<A>(f, v.re);
        P::template St<A>(f + B, v.im);
    }

    // One radix-4 stage of span L over the M points at o (M/(4L) groups).
    void Stage(int64_t o, int64_t M, int64_t L) const {
        const float* st = StageTw(L);
        if constexpr (W == B) {
            // Whole split blocks: point p at float 2p.
            const int64_t s = 2 * L;
            E* const end = w + 2 * (o + M);
            for (int64_t j = 0; j < L; j += W) {
                const Tw<P> t = LoadTw(st, j);
                for (E* f = w + 2 * (o + j); f < end; f += 4 * s) {
                    C a = At(f), b = At(f + s), c = At(f + 2 * s), d = At(f + 3 * s);
                    BflyTw<P, D>(a, b, c, d, t);
                    Set(f, a);
                    Set(f + s, b);
                    Set(f + 2 * s, c);
                    Set(f + 3 * s, d);
                }
            }
        } else {
            for (int64_t j = 0; j < L; j += W) {
                const Tw<P> t = LoadTw(st, j);
                for (int64_t g = o + j; g < o + M; g += 4 * L) {
                    C a = LoadSplit<P, B, A>(w, g), b = LoadSplit<P, B, A>(w, g + L);
                    C c = LoadSplit<P, B, A>(w, g + 2 * L), d = LoadSplit<P, B, A>(w, g + 3 * L);
                    BflyTw<P, D>(a, b, c, d, t);
                    StoreSplit<P, B, A>(w, g, a);
                    StoreSplit<P, B, A>(w, g + L, b);
                    StoreSplit<P, B, A>(w, g + 2 * L, c);
                    StoreSplit<P, B, A>(w, g + 3 * L, d);
                }
            }
        }
    }

    // Completes the M-point transforms of the block at o, depth first: a
    // block above the cache block (32 KB of work area) is finished quarter
    // by quarter and then combined by one stage; smaller blocks run their
    // stages from l0.
    static constexpr int64_t kBlock = 4096 * sizeof(float) / sizeof(E);
    void Finish(int64_t o, int64_t M) const {
        if (M > kBlock) {
            for (int i = 0; i < 4; ++i) Finish(o + i * (M / 4), M / 4);
            Stage(o, M, M / 4);
            return;
        }
        for (int64_t L = l0; 4 * L <= M; L *= 4) Stage(o, M, L);
    }

    // The last radix-4 stage (span N/4, one group): interleaved to dst
    // (Out = Cx) or split to dst (Out = float). Each block of B columns is
    // read from all four quarters before any of it is written, so the stage
    // may write over the work area (narrow lanes included).
    template <bool OutAligned, class Out>
    void Last4(int64_t N, Out* out) const {
        const int64_t L = N / 4;
        const float* st = StageTw(L);
        const E* const work = w;  // held in a register across the stores
        constexpr int kPer = B / W;
        // With one record per block of columns the records follow each
        // other: walk them with a pointer.
        constexpr bool kWalk = W == B && B == Pl::kRec;
        const float* rec = st;
        for (int64_t j0 = 0; j0 < L; j0 += B, rec += kWalk ? 6 * B : 0) {
            C v[kPer][4];
            for (int h = 0; h < kPer; ++h) {
                const int64_t j = j0 + h * W;
                const Tw<P> t = kWalk ? LoadTw(rec, 0) : LoadTw(st, j);
                if constexpr (W == B) {
                    const E* f = work + 2 * j;
                    for (int i = 0; i < 4; ++i) v[h][i] = At(f + 2 * i * L);
                } else {
                    for (int i = 0; i < 4; ++i) v[h][i] = LoadSplit<P, B, A>(work, j + i * L);
                }
                BflyTw<P, D>(v[h][0], v[h][1], v[h][2], v[h][3], t);
            }
            for (int h = 0; h < kPer; ++h)
                for (int i = 0; i < 4; ++i) Put<OutAligned>(out, j0 + h * W + i * L, v[h][i]);
        }
    }

    // The radix-2 last stage (span N/2) with the table's tail: N/2 twiddles
    // in records of four cosines and four negated sines.
    template <bool OutAligned, class Out>
    void Last2(int64_t N, Out* out) const {
        const int64_t L = N / 2;
        const float* tail = tw + (N - 8);
        constexpr int kPer = B / W;
        for (int64_t j0 = 0; j0 < L; j0 += B) {
            C v[kPer][2];
            for (int h = 0; h < kPer; ++h) {
                const int64_t j = j0 + h * W;
                const float* r = tail + (j / 4) * 8 + (j % 4);
                const typename P::V c = P::LdTw(r), s = P::LdTw(r + 4);
                const C a = LoadSplit<P, B, A>(w, j), b = Mul<P, D>(LoadSplit<P, B, A>(w, j + L), c, s);
                v[h][0] = Add(a, b);
                v[h][1] = Sub(a, b);
            }
            for (int h = 0; h < kPer; ++h)
                for (int i = 0; i < 2; ++i) Put<OutAligned>(out, j0 + h * W + i * L, v[h][i]);
        }
    }

    template <bool OutAligned>
    static KZR_FORCE_INLINE void Put(Cx* out, int64_t p, C v) {
        Interleave<P, OutAligned>::Store(out + p, v);
    }
    template <bool OutAligned>
    static KZR_FORCE_INLINE void Put(float* out, int64_t p, C v) {
        StoreSplit<P, B, OutAligned>(out, p, v);
    }
    template <bool OutAligned>
    static KZR_FORCE_INLINE void Put(const PlanarDst* out, int64_t p, C v) {
        P::template St<OutAligned>(out->re + p, v.re);
        P::template St<OutAligned>(out->im + p, v.im);
    }
    template <bool OutAligned, class Pk>
    static KZR_FORCE_INLINE void Put(const ColumnsDst<Pk>* out, int64_t p, C v) {
        out->Store(p, v.re, v.im);
    }

    // After the first pass: everything up to and including the last stage.
    // Within one cache block every stage sweeps the whole area at once;
    // larger transforms finish their quarters (or halves) depth first.
    template <bool OutAligned, class Out>
    void Complete(int64_t N, Out* out) const {
        const bool radix2 = Pl::kRadix2Tail && (Log2(N) & 1);
        const int64_t part = radix2 ? N / 2 : N / 4;
        if (N <= kBlock) {
            for (int64_t L = l0; L < part; L *= 4) Stage(0, N, L);
        } else {
            for (int64_t o = 0; o < N; o += part) Finish(o, part);
        }
        if (radix2) Last2<OutAligned>(N, out);
        else Last4<OutAligned>(N, out);
    }

    // Stores the R outputs of every lane's group (lane u's group at base +
    // Order::Of(u) * stride, R points each) in the split layout: each
    // destination is the base pointer plus a multiple of one stride.
    template <int R, class Order>
    KZR_FORCE_INLINE void Scatter(const C* x, int64_t base, int64_t stride) const {
        // Lane k's group at q[k % 4] + (k / 4) * 4s: four row pointers and
        // one stride, so that every store is one addressing mode.
        E* const b = w + SplitAt<B>(R * base);
        const int64_t s = SplitAt<B>(R * stride), s4 = 4 * s;
        E* const q[4] = {b, b + s, b + 2 * s, b + 3 * s};
        for (int c0 = 0; c0 < R; c0 += W) {
            typename P::V re[W], im[W];
            E* dre[W];
            E* dim[W];
            for (int i = 0; i < W; ++i) {
                const int k = Order::template Of<P>(i);
                re[i] = x[c0 + i].re, im[i] = x[c0 + i].im;
                dre[i] = q[k % 4] + (k / 4) * s4 + SplitAt<B>(c0);
                dim[i] = dre[i] + B;
            }
            P::TransposeStore(re, dre);
            P::TransposeStore(im, dim);
        }
    }

    // Lane k's group at q[k % 4] + (k / 4) * 4s: four row pointers and one
    // stride, so that every store is one addressing mode.
    struct Rows {
        E* q[4];
        int64_t s4;
        Rows(E* w, int64_t first, int64_t step) {
            E* const b = w + SplitAt<B>(first);
            const int64_t s = SplitAt<B>(step);
            for (int m = 0; m < 4; ++m) q[m] = b + m * s;
            s4 = 4 * s;
        }
    };
    // One part (real: off 0, imaginary: off B) of outputs c0 .. c0 + W - 1
    // of every lane's group, v[i] holding output c0 + i, transposed to the
    // groups.
    template <class Order>
    KZR_FORCE_INLINE void ScatterPart(const Rows& rows, int c0, int off, const typename P::V* v) const {
        E* d[W];
        for (int i = 0; i < W; ++i) {
            const int k = Order::template Of<P>(i);
            d[i] = rows.q[k % 4] + (k / 4) * rows.s4 + SplitAt<B>(c0) + off;
        }
        P::TransposeStore(v, d);
    }

    // The first pass's transform of R points per lane.
    template <int R>
    KZR_FORCE_INLINE void Transform(C* x) const {
        if constexpr (R == 16) Radix16<P, D>(x, tw);
        else if constexpr (Pl::kOdd == First::R8Scaled) Radix8Scaled<P, D>(x);
        else Radix8Twd<P, D>(x);
    }

    // Radix16 with its inputs loaded block by block (ld(k) gives input k):
    // each block's 4-point DFT and its twiddle products are formed as soon
    // as its inputs are in, which keeps fewer values alive at once; block A,
    // which takes no twiddle, comes last and waits for the column
    // butterflies the shortest. The same operations on every value as
    // Radix16.
    // The twiddles of the stage of span 4, each broadcast to all lanes.
    struct Tw4 {
        typename P::V c[4][4], s[4][4];  // [block 1..3][column]
    };
    Tw4 Broadcast4() const {
        constexpr int kRow[4] = {0, 2, 0, 4};  // block B takes w^2j, C w^j, D w^3j
        Tw4 t;
        for (int i = 1; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                t.c[i][j] = lanes::Set1(typename P::D(), tw[4 * kRow[i] + j]);
                t.s[i][j] = lanes::Set1(typename P::D(), tw[4 * kRow[i] + 4 + j]);
            }
        return t;
    }

    // Block i of Radix16 (0..3: A, B, C, D): its 4-point DFT and, for
    // blocks B, C and D, the twiddle products of its outputs (column j in
    // o[j]).
    template <class Load>
    static KZR_FORCE_INLINE void Block16(Load ld, const Tw4& t4, int i, C* o) {
        constexpr int kIn[4][4] = {{0, 8, 4, 12}, {2, 10, 6, 14}, {1, 9, 5, 13}, {3, 11, 7, 15}};
#pragma GCC unroll 4
        for (int e = 0; e < 4; ++e) o[e] = ld(kIn[i][e]);
        Bfly<P, D>(o[0], o[1], o[2], o[3]);
        if (i > 0) {
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) o[j] = Mul<P, D>(o[j], t4.c[i][j], t4.s[i][j]);
        }
    }

    template <class Load>
    KZR_FORCE_INLINE void Radix16Staged(Load ld, const Tw4& t4, C* y) const {
        constexpr int kIn[4][4] = {{0, 8, 4, 12}, {2, 10, 6, 14}, {1, 9, 5, 13}, {3, 11, 7, 15}};
        C b[4][4];
#pragma GCC unroll 4
        for (int n = 0; n < 4; ++n) {
            const int i = (n + 1) & 3;
#pragma GCC unroll 4
            for (int e = 0; e < 4; ++e) b[i][e] = ld(kIn[i][e]);
            Bfly<P, D>(b[i][0], b[i][1], b[i][2], b[i][3]);
            if (i > 0) {
#pragma GCC unroll 4
                for (int j = 0; j < 4; ++j) b[i][j] = Mul<P, D>(b[i][j], t4.c[i][j], t4.s[i][j]);
            }
        }
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            Bfly<P, D>(b[0][j], b[1][j], b[2][j], b[3][j]);
            y[j] = b[0][j];
            y[4 + j] = b[1][j];
            y[8 + j] = b[2][j];
            y[12 + j] = b[3][j];
        }
    }

    // Radix16Staged and the scatter of its outputs in the order that keeps
    // the fewest vectors alive (the AVX lanes: 16 complex values are twice
    // the register file): blocks A and B, then u = A + B and v = A - B of
    // every column; blocks C and D, then s = C + D and t = C - D; then the
    // real parts of the 16 outputs (u + s, v + r t, u - s, v - r t), stored,
    // and last their imaginary parts. Each part is formed where it is
    // stored (the other part of the same expression is dead there), so
    // every output gets Radix16Staged's operations on the same values.
    template <class Order, class Load>
    KZR_FORCE_INLINE void Radix16Scatter(Load ld, const Tw4& t4, int64_t base, int64_t stride) const {
        C a[4], b[4], u[4], v[4], sm[4], df[4];
        Block16(ld, t4, 1, b);
        Block16(ld, t4, 0, a);
        for (int j = 0; j < 4; ++j) u[j] = Add(a[j], b[j]), v[j] = Sub(a[j], b[j]);
        Block16(ld, t4, 2, a);
        Block16(ld, t4, 3, b);
        for (int j = 0; j < 4; ++j) sm[j] = Add(a[j], b[j]), df[j] = Sub(a[j], b[j]);
        const Rows rows(w, 16 * base, 16 * stride);
        typename P::V y[16];
        for (int j = 0; j < 4; ++j) {
            y[j] = Add(u[j], sm[j]).re;
            y[4 + j] = AddRot<P, D>(v[j], df[j]).re;
            y[8 + j] = Sub(u[j], sm[j]).re;
            y[12 + j] = SubRot<P, D>(v[j], df[j]).re;
        }
        ScatterPart<Order>(rows, 0, 0, y);
        ScatterPart<Order>(rows, 8, 0, y + 8);
        for (int j = 0; j < 4; ++j) {
            y[j] = Add(u[j], sm[j]).im;
            y[4 + j] = AddRot<P, D>(v[j], df[j]).im;
            y[8 + j] = Sub(u[j], sm[j]).im;
            y[12 + j] = SubRot<P, D>(v[j], df[j]).im;
        }
        ScatterPart<Order>(rows, 0, B, y);
        ScatterPart<Order>(rows, 8, B, y + 8);
    }

    // First pass of the in-cache core: the groups of R points read from src
    // through the bit-reversal table T of the order (R = 16: group of s at
    // T[s]/8, R = 8: at T[s]/4; T[0] is not read).
    template <int R>
    void FirstGather(const Cx* src, int64_t N, const int32_t* T) const {
        FirstGatherFrom<R>(InterleavedSrc{src}, N, T);
    }
    // The same from any source: src.Load<P>(i) gives points i .. i + W - 1
    // as split lanes (lane order src.LaneOf<P>(u)), src.Prefetch(i) fetches
    // them ahead.
    template <int R, class Src>
    void FirstGatherFrom(const Src& src, int64_t N, const int32_t* T) const {
        const int64_t groups = N / R, step = N / R;
        const int m = Log2(groups), lb = Log2(W);
        const int64_t stride = (int64_t)1 << (m - lb);
        const Tw4 t4 = Broadcast4();
        // Vector steps visited in tiles: step i takes s from i with its low
        // tb bits moved to the top, so that consecutive steps store to
        // consecutive groups (the low bits of the reversed index) instead of
        // groups far apart. The R source rows lie a power of two apart and
        // share cache sets; each is fetched one tile ahead (unless the source
        // is small enough to stay in the first-level cache). Groups are
        // independent, so the order changes no value.
        const bool fetch = src.Far(N);
        const int64_t steps = groups / W;
        const int sb = Log2(steps), tb = sb < 3 ? sb : 3;
        const int64_t tile = (int64_t)1 << tb;
        for (int64_t i = 0; i < steps; ++i) {
            const int64_t s = (((i & (tile - 1)) << (sb - tb)) | (i >> tb)) * W;
            // Row k of the step at q[k / 4], (k % 4) steps on: four row
            // sources and the multiples 1, 2, 3 of one step, so that every
            // load is one addressing mode.
            Src q[R / 4];
            for (int m = 0; m < R / 4; ++m) q[m] = src.At(s + 4 * m * step);
            if (fetch && s + W < groups)
                for (int k = 0; k < R; ++k) q[k / 4].Prefetch(W + (k % 4) * step);
            const auto ld = [&](int k) { return q[k / 4].template Load<P>((k % 4) * step); };
            if constexpr (Parts && R == 16 && W == 8) {
                Radix16Scatter<Reversed<Src>>(ld, t4, s == 0 ? 0 : T[s] / 8, stride);
                continue;
            }
            C x[R];
            if constexpr (R == 16) {
                Radix16Staged(ld, t4, x);
            } else {
                for (int k = 0; k < R; ++k) x[k] = ld(k);
                Transform<R>(x);
            }
            const int64_t base = s == 0 ? 0 : T[s] / (R == 16 ? 8 : 4);
            Scatter<R, Reversed<Src>>(x, base, stride);
        }
    }

    // First pass of the in-place core: groups of R consecutive points of
    // data, each in bit-reversed order (input k at position rev(k)).
    template <int R>
    void FirstRuns(const Cx* data, int64_t N) const {
        FirstRunsFrom<R>(InterleavedSrc{data}, N);
    }
    // The same from any source: src.Runs<P, R, lr>(i, x) loads the W runs
    // of R points from point i.
    template <int R, class Src>
    void FirstRunsFrom(const Src& src, int64_t N) const {
        constexpr int lr = R == 16 ? 4 : 3;
        for (int64_t g = 0; g < N / R; g += W) {
            C x[R];
            src.template Runs<P, R, lr>(g * R, x);
            Transform<R>(x);
            Scatter<R, InOrder>(x, g, 1);
        }
    }
};

// ---------------------------------------------------------------------------
// Whole cores.
// ---------------------------------------------------------------------------

// Split layout to interleaved, in place or to another array (pure moves).
template <int B>
inline void SplitToInterleaved(const float* w, Cx* out, int64_t n) {
    for (int64_t p = 0; p < n; p += B) {
        float re[B], im[B];
        memcpy(re, w + 2 * p, sizeof re);
        memcpy(im, w + 2 * p + B, sizeof im);
        for (int i = 0; i < B; ++i) out[p + i] = {re[i], im[i]};
    }
}

// The 8-point transform of the SSE builds' in-cache cores, src to dst.
template <Dir D>
inline void Eight(const Cx* src, Cx* dst) {
    Cv<P1> x[8];
    for (int k = 0; k < 8; ++k) x[k] = {src[k].re, src[k].im};
    Radix8Twd<P1, D>(x);
    for (int k = 0; k < 8; ++k) dst[k] = {x[k].re, x[k].im};
}

inline bool AlignedTo(const void* p, uintptr_t a) { return (reinterpret_cast<uintptr_t>(p) & (a - 1)) == 0; }

// The first pass of an order: its R, the span of the table's first stage and
// that of the first stage after the pass.
struct Start {
    int r;
    int64_t first, l0;
};
template <class Pl>
inline Start StartOf(int64_t N) {
    if ((Log2(N) & 1) && !Pl::kRadix2Tail) return {8, 8, 8};
    return {16, 4, 16};
}

// The in-cache core with a given lane pack (N >= 16).
template <class Pl, class P, Dir D, bool Parts = false>
void NormWith(const Cx* src, Cx* dst, int64_t N, const float* tw, const int32_t* T, float* work, bool workIsDst) {
    const Start st = StartOf<Pl>(N);
    const Engine<Pl, P, D, Parts> e{work, tw, st.first, st.l0};
    if (st.r == 16) e.template FirstGather<16>(src, N, T);
    else e.template FirstGather<8>(src, N, T);
    if (N == st.r) {
        SplitToInterleaved<Pl::B>(work, dst, N);
        return;
    }
    if (workIsDst || AlignedTo(dst, 4 * Pl::B)) e.template Complete<Pl::kAligned>(N, dst);
    else e.template Complete<false>(N, dst);
}

// In-cache core: src (natural order, read through T) to dst (natural order).
template <class Pl, Dir D>
void Norm(const Cx* src, Cx* dst, int64_t N, const float* tw, const int32_t* T, Cx* buffer) {
    typedef typename Pl::P P;
#if KZR_IS_J7
    if (HasFixed(N)) return NormFixed<D>(src, dst, N, tw, T, buffer);
#endif
    if (N == 8) {
        Eight<D>(src, dst);
        return;
    }
    const bool toDst = dst != src && AlignedTo(dst, 4 * Pl::B);
    float* work = reinterpret_cast<float*>(toDst ? dst : buffer);
    const int r = StartOf<Pl>(N).r;
    if (N >= (int64_t)r * P::kW) NormWith<Pl, P, D>(src, dst, N, tw, T, work, toDst);
    else NormWith<Pl, P1, D>(src, dst, N, tw, T, work, toDst);
}

// In-place core on bit-reversed data: interleaved (lastStage 1) or split
// result in data.
template <class Pl, class P, Dir D>
void InPlaceWith(Cx* data, int64_t N, const float* tw, float* work, bool interleaved) {
    const Start st = StartOf<Pl>(N);
    const Engine<Pl, P, D> e{work, tw, st.first, st.l0};
    if (st.r == 16) e.template FirstRuns<16>(data, N);
    else e.template FirstRuns<8>(data, N);
    const bool al = work == reinterpret_cast<float*>(data);
    if (N == st.r) {
        if (interleaved) SplitToInterleaved<Pl::B>(work, data, N);
        else if (!al) memcpy(data, work, (size_t)N * sizeof(Cx));
        return;
    }
    if (interleaved) {
        if (al) e.template Complete<Pl::kAligned>(N, data);
        else e.template Complete<false>(N, data);
    } else {
        float* out = reinterpret_cast<float*>(data);
        if (al) e.template Complete<Pl::kAligned>(N, out);
        else e.template Complete<false>(N, out);
    }
}

template <class Pl, Dir D>
void InPlace(Cx* data, int64_t N, const float* tw, Cx* buffer, int lastStage) {
    typedef typename Pl::P P;
    float* work = reinterpret_cast<float*>(AlignedTo(data, 4 * Pl::B) ? data : buffer);
    const int r = StartOf<Pl>(N).r;
    if (N >= (int64_t)r * P::kW) InPlaceWith<Pl, P, D>(data, N, tw, work, lastStage == 1);
    else InPlaceWith<Pl, P1, D>(data, N, tw, work, lastStage == 1);
}

// The first pass of a column-lane transform (R = r points per group).
template <class E, class Src>
KZR_FORCE_INLINE void ColumnFirst(const E& e, const Src& src, int r, int64_t N, const int32_t* T) {
    if (r == 16) e.template FirstGatherFrom<16>(src, N, T);
    else e.template FirstGatherFrom<8>(src, N, T);
}

// The block of M points at o of a column-lane transform of N points, depth
// first: the block holds the transform of the column's points c + S m
// (S = N / M), so its first pass reads only those rows, through the
// order's table at every S-th entry, while the block stays in the
// first-level cache for its stages; a block above the cache block is done
// quarter by quarter and then combined. Each point goes through the
// operations of the whole-area passes.
template <class E, class Src>
void ColumnBlock(const E& e, const Src& src, int r, int64_t N, const int32_t* T, int64_t o, int64_t M, int64_t c);

// The quarters of such a block: quarter i holds the points c + S rev2(i) +
// 4 S m.
template <class E, class Src>
void ColumnQuarters(const E& e, const Src& src, int r, int64_t N, const int32_t* T, int64_t o, int64_t M,
                    int64_t c) {
    constexpr int kRev2[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) ColumnBlock(e, src, r, N, T, o + i * (M / 4), M / 4, c + N / M * kRev2[i]);
}

template <class E, class Src>
void ColumnBlock(const E& e, const Src& src, int r, int64_t N, const int32_t* T, int64_t o, int64_t M, int64_t c) {
    const int64_t S = N / M;
    if (M > E::kBlock) {
        ColumnQuarters(e, src, r, N, T, o, M, c);
        e.Stage(o, M, M / 4);
        return;
    }
    int32_t t[E::kBlock / 8] = {};
    for (int64_t s = 1; s < M / r; ++s) t[s] = T[s * S];
    Src sub = src.At(c);
    sub.step *= S;
    ColumnFirst(E{e.w + SplitAt<E::B>(o), e.tw, e.first, e.l0}, sub, r, M, t);
    e.Finish(o, M);
}

// The in-cache transform of every column of a group, each lane of pack Pk
// one column (N >= 32 points): the build's in-cache core applied to each
// column, read from and written to the rows directly. work: 2N vectors,
// aligned to the vector. A work area above the cache block is filled and
// transformed quarter by quarter before the last stage (the plans with a
// radix-2 last stage sweep the whole area).
template <class Pl, class Pk, Dir D>
void ColumnLanes(const ColumnsSrc<Pk>& src, const ColumnsDst<Pk>& dst, int64_t N, const float* tw, const int32_t* T,
                 typename Pk::V* work) {
    typedef PCol<Pk> P;
    typedef Plan<P, 1, Pl::kRec, true, Pl::kRadix2Tail, Pl::kOdd> PlC;
    typedef Engine<PlC, P, D> E;
    const Start st = StartOf<Pl>(N);
    const E e{work, tw, st.first, st.l0};
    if (N <= E::kBlock || (Pl::kRadix2Tail && (Log2(N) & 1))) {
        ColumnFirst(e, src, st.r, N, T);
        e.template Complete<false>(N, &dst);
        return;
    }
    ColumnQuarters(e, src, st.r, N, T, 0, N, 0);
    e.template Last4<false>(N, &dst);
}

}  // namespace core
}  // namespace fft
KZR_END

#endif  // PSFFTCORE_H
