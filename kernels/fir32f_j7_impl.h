// AVX float filter kernels (2-D, row and column) of the j7 build: one engine
// for all of them.
//
// Every output float of these kernels is a fold over passes. A pass applies
// T taps of one kernel row (an 8-tap block, or the 1 to 7 taps left after the
// blocks) to the source floats under the output, and combines its T products
// with D, the value the output holds from the passes before, in a fixed
// association; the first pass of an output has no D (it stores). An output
// takes, in this order: the blocks of kernel row 0, 1, .. (each row's blocks in
// order), then the left-over taps of kernel row 0, 1, ... The association
// depends on the channel form and on the kind of step that covers the output
// along its row (wide, narrow, single pixel), so the same pixel can differ in
// its last bits between regions of different width; the tables are the
// Assoc* structs, the step plans the Walk* structs.
//
// Schedule: each destination row is cut into segments (groups of wide steps,
// then at most one step of each narrow kind); a segment runs every pass of
// its outputs with the running sums in registers and stores each output once.
// Per output this is the very sequence of single-precision operations of a
// scatter through the destination (a stored float reads back unchanged), so
// the destination is never read, and the alpha-keeping forms touch the alpha
// float of a destination pixel neither to read nor to write. Rows run top to
// bottom, each whole, with the one source row that the next destination row
// adds prefetched along the way; 2-D kernels narrower than 16 taps (8 for
// four channels) run groups of destination rows by tiles that share each
// source row's windows (below).
//
// Memory: source windows come from unaligned loads of 8, 4, 2 or 1 floats;
// 8-float windows at odd float offsets are built from the loads at multiples
// of 4 floats and in-lane shuffles, and four-channel windows at odd pixels
// from the pairs on either side (loads are the scarcer resource; only the
// three-channel 8-tap passes, short of shuffle and arithmetic slots, load
// their windows at 1 and 3 floats past a multiple of 4 directly). That reads
// up to 3 floats (one pixel) further, so segments near a row's end use exact
// loads: nothing outside the footprint is read. Every store covers exactly
// the outputs of its segment (the colour floats only, in the alpha-keeping
// forms).
#ifndef FIR32F_J7_IMPL_H
#define FIR32F_J7_IMPL_H

#include "kzr_build.h"
#include "kzr_lanes.h"

#if KZR_IS_J7

#include <immintrin.h>
#include <stddef.h>

#include <array>
#include <utility>

KZR_BEGIN
namespace fir32f {

// ---------------------------------------------------------------------------
// Vectors of L floats: 8 in a 256-bit register; 4, 2 or 1 in the low lanes of
// a 128-bit register (the spare lanes hold zeros and are never stored): the
// lane layer's F32x8 and F32x4, moved with its loads and stores. Two moves
// stay with the engine, as the layer has no op for their instructions: the
// broadcast of a tap straight from memory (the layer's LoadDup broadcasts a
// scalar, which the compiler may load once and keep in a register), and the
// single-float load and store (the layer's go through a scalar copy, which
// the compiler orders against every other access and schedules otherwise).
// The per-L structs, not free templates, keep the compiler's inlining of the
// kernels as it was.
// ---------------------------------------------------------------------------
template <int L> struct Lanes;

template <> struct Lanes<8> {
    typedef __m256 V;
    static V Load(const float* p) { return lanes::LoadU(lanes::F32x8(), p); }
    // The 8 floats from p + S, from the loads at p + 4k and p + 4k + 4 (k =
    // S / 4) and in-lane shuffles: vector loads are the scarcer resource.
    // OddByLoad: a window at 1 or 3 floats past a multiple of 4 is one load
    // instead of two shuffles. Reads up to 3 floats past p + S + 7.
    template <int S, bool OddByLoad>
    static V Shifted(const float* p) {
        constexpr int k = S / 4, r = S % 4;
        const V a = Load(p + 4 * k);
        if constexpr (r == 0) {
            return a;
        } else if constexpr (OddByLoad && r != 2) {
            return Load(p + S);
        } else {
            const V b = Load(p + 4 * k + 4);
            const V mid = Mid(a, b);
            if constexpr (r == 2) return mid;
            else if constexpr (r == 1) return Odd(a, mid);
            else return Odd(mid, b);
        }
    }
    // From the windows a at p and b at p + 4: Mid(a, b) is the window at
    // p + 2; Odd(a, Mid) the one at p + 1, Odd(Mid, b) the one at p + 3.
    static V Mid(V a, V b) { return _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 3, 2)); }
    static V Odd(V lo, V hi) { return _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 1, 2, 1)); }
    static V Splat(const float* p) { return _mm256_broadcast_ss(p); }
    static void Store(float* p, V v) { lanes::StoreU(p, v); }
};

template <> struct Lanes<4> {
    typedef __m128 V;
    static V Load(const float* p) { return lanes::LoadU(lanes::F32x4(), p); }
    static V Splat(const float* p) { return _mm_broadcast_ss(p); }
    static void Store(float* p, V v) { lanes::StoreU(p, v); }
};

template <> struct Lanes<2> {
    typedef __m128 V;
    static V Load(const float* p) { return lanes::LoadN<2>(lanes::F32x4(), p); }
    static V Splat(const float* p) { return _mm_broadcast_ss(p); }
    static void Store(float* p, V v) { lanes::StoreN<2>(p, v); }
};

template <> struct Lanes<1> {
    typedef __m128 V;
    static V Load(const float* p) { return _mm_load_ss(p); }
    static V Splat(const float* p) { return _mm_load_ss(p); }
    static void Store(float* p, V v) { _mm_store_ss(p, v); }
};

// Store modes: every lane, or the colour floats of four-float pixels. The
// colour floats of a pixel go out as one 8-byte and one 4-byte store; its
// alpha float is neither read nor written. (Masked 256-bit stores write the
// same floats but cost several times more on some processors.)
struct StoreAll {
    template <int L> static void Put(float* p, typename Lanes<L>::V v) { Lanes<L>::Store(p, v); }
};
struct StoreColour {
    template <int L> static void Put(float* p, typename Lanes<L>::V v) {
        static_assert(L == 8 || L == 4, "colour stores cover whole pixels");
        if constexpr (L == 8) {
            Pixel(p, lanes::LowerHalf(v));
            Pixel(p + 4, lanes::UpperHalf(v));
        } else {
            Pixel(p, v);
        }
    }
    static void Pixel(float* p, __m128 v) {
        lanes::StoreN<2>(p, v);
        Lanes<1>::Store(p + 2, lanes::ConcatUpperUpper(v, v));
    }
};

// ---------------------------------------------------------------------------
// Association tables. Sum<T, Col, S>(p, d) combines the T products p[0..T-1]
// of one pass with D in the grouping of column Col; S (the storing pass)
// drops D and the one addition that takes it: WithD(x, d) is x + D, or x.
// The operands of one addition may come in either order; the grouping is
// what fixes the bits.
// ---------------------------------------------------------------------------
template <bool S, class V>
KZR_FORCE_INLINE V WithD(V x, V d) {
    if constexpr (S) {
        (void)d;
        return x;
    } else {
        return x + d;
    }
}

// One channel (2-D and row kernels). Columns: 8-output steps; 4- and
// 2-output steps; the 1-output step.
struct AssocC1 {
    enum { kWide, kNarrow, kSingle };
    template <int T, int Col, bool S, class V, class P>
    static KZR_ALWAYS_INLINE V Sum(const P& p, V d) {
        constexpr bool w = Col == kWide;
        if constexpr (T == 1) {
            return WithD<S>(p[0], d);
        } else if constexpr (T == 2) {
            return WithD<S>(p[0], d) + p[1];
        } else if constexpr (T == 3) {
            if constexpr (w) return WithD<S>(p[0] + p[2], d) + p[1];
            else if constexpr (Col == kNarrow) return (p[0] + p[1]) + WithD<S>(p[2], d);
            else return (p[0] + p[2]) + WithD<S>(p[1], d);
        } else if constexpr (T == 4) {
            if constexpr (w) return (WithD<S>(p[1] + p[2], d) + p[0]) + p[3];
            else return WithD<S>(p[0] + p[1], d) + (p[2] + p[3]);
        } else if constexpr (w && T == 5) {
            return Wide5Close(Wide5Head(Wide5Open<S>(p[4], d), p[1], p[2], p[0]), p[3]);
        } else if constexpr (w) {
            // Wide steps: ((p1 + p2) + p0) + p4) + p3 .. with D late.
            const V a = (p[1] + p[2]) + p[0];
            if constexpr (T == 6) return WithD<S>((a + p[4]) + p[3], d) + p[5];
            else if constexpr (T == 7) return (WithD<S>((a + p[4]) + p[3], d) + p[6]) + p[5];
            else return WithD<S>((((a + p[4]) + p[3]) + p[6]) + p[5], d) + p[7];
        } else {
            const V q = (p[0] + p[1]) + (p[2] + p[3]);
            if constexpr (T == 5) return WithD<S>(q, d) + p[4];
            else if constexpr (T == 6) return (q + p[5]) + WithD<S>(p[4], d);
            else if constexpr (T == 7) return (q + p[5]) + (WithD<S>(p[4], d) + p[6]);
            else return WithD<S>((q + p[5]) + (p[4] + p[6]), d) + p[7];
        }
    }
    // The wide 5-tap grouping in stages, (((p1 + p2) + p0) + (p4 + D)) + p3,
    // for schedules that interleave outputs: D takes p4, then the head
    // (p1 + p2) + p0, then p3.
    template <bool S, class V>
    static KZR_ALWAYS_INLINE V Wide5Open(V p4, V d) {
        return WithD<S>(p4, d);
    }
    template <class V>
    static KZR_ALWAYS_INLINE V Wide5Head(V x, V p1, V p2, V p0) {
        return ((p1 + p2) + p0) + x;
    }
    template <class V>
    static KZR_ALWAYS_INLINE V Wide5Close(V x, V p3) {
        return x + p3;
    }
};

// Three channels (2-D and row kernels), per float. Columns: 24-float steps,
// the first 8 floats of the 12-float step and the 6-float step; the last 4
// floats of the 12-float step; the 3-float step.
struct AssocC3 {
    enum { kA, kB, kC };
    template <int T, int Col, bool S, class V, class P>
    static KZR_ALWAYS_INLINE V Sum(const P& p, V d) {
        constexpr bool b = Col == kB;
        if constexpr (T == 1) {
            return WithD<S>(p[0], d);
        } else if constexpr (T == 2) {
            if constexpr (b) return WithD<S>(p[0] + p[1], d);
            else return WithD<S>(p[0], d) + p[1];
        } else if constexpr (T == 3) {
            if constexpr (b) return WithD<S>(p[0] + (p[1] + p[2]), d);
            else return WithD<S>(p[0], d) + (p[1] + p[2]);
        } else if constexpr (T == 4) {
            if constexpr (Col == kA) return (WithD<S>(p[0], d) + p[3]) + (p[1] + p[2]);
            else return WithD<S>((p[0] + p[3]) + (p[1] + p[2]), d);
        } else if constexpr (T == 5) {
            if constexpr (Col == kA) return ((WithD<S>(p[4], d) + p[0]) + p[3]) + (p[1] + p[2]);
            else if constexpr (b) return WithD<S>(((p[0] + p[4]) + p[3]) + (p[1] + p[2]), d);
            else return WithD<S>(p[1] + p[2], d) + ((p[0] + p[4]) + p[3]);
        } else {
            // Columns A and C agree from here on.
            const V q = (p[0] + p[3]) + (p[1] + p[2]);
            if constexpr (T == 6) {
                if constexpr (b) return WithD<S>((q + p[4]) + p[5], d);
                else return (WithD<S>(q, d) + p[4]) + p[5];
            } else if constexpr (T == 7) {
                if constexpr (b) return WithD<S>(((q + p[4]) + p[5]) + p[6], d);
                else return WithD<S>(p[6], d) + ((q + p[4]) + p[5]);
            } else {
                if constexpr (b) return WithD<S>(((q + p[4]) + p[5]) + (p[6] + p[7]), d);
                else return ((WithD<S>(q, d) + p[4]) + p[5]) + (p[6] + p[7]);
            }
        }
    }
};

// Four channels with and without alpha (2-D and row kernels). Columns:
// two-pixel vectors (8-, 4- and 2-pixel steps); the 1-pixel step.
struct AssocC4 {
    enum { kPair, kSingle };
    template <int T, int Col, bool S, class V, class P>
    static KZR_ALWAYS_INLINE V Sum(const P& p, V d) {
        constexpr bool pair = Col == kPair;
        if constexpr (T == 1) {
            return WithD<S>(p[0], d);
        } else if constexpr (T == 2) {
            if constexpr (pair) return WithD<S>(p[0], d) + p[1];
            else return WithD<S>(p[0] + p[1], d);
        } else if constexpr (T == 3) {
            if constexpr (pair) return (p[0] + WithD<S>(p[2], d)) + p[1];
            else return (p[0] + p[1]) + WithD<S>(p[2], d);
        } else if constexpr (T == 4 && pair) {
            return (p[0] + WithD<S>(p[1], d)) + (p[2] + p[3]);
        } else {
            const V q = WithD<S>((p[0] + p[1]) + (p[2] + p[3]), d);
            if constexpr (T == 4) return q;
            else if constexpr (T == 5) return q + p[4];
            else if constexpr (T == 6) return q + (p[4] + p[5]);
            else if constexpr (T == 7 && pair) return (q + p[6]) + (p[4] + p[5]);
            else if constexpr (T == 7) return (q + p[4]) + (p[5] + p[6]);
            else if constexpr (pair) return ((q + p[7]) + p[6]) + (p[4] + p[5]);
            else return ((q + p[7]) + p[4]) + (p[5] + p[6]);
        }
    }
};

// Column kernels: one grouping for every step; the sum of a group of rows is
// complete before D is added.
struct AssocColumn {
    enum { kAny };
    template <int T, int Col, bool S, class V, class P>
    static KZR_ALWAYS_INLINE V Sum(const P& p, V d) {
        if constexpr (T == 1) {
            return WithD<S>(p[0], d);
        } else if constexpr (T == 2) {
            return WithD<S>(p[0] + p[1], d);
        } else if constexpr (T == 3) {
            return WithD<S>((p[0] + p[1]) + p[2], d);
        } else {
            const V q = (p[0] + p[1]) + (p[2] + p[3]);
            if constexpr (T == 4) return WithD<S>(q, d);
            else if constexpr (T == 5) return WithD<S>(p[4] + q, d);
            else if constexpr (T == 6) return WithD<S>((p[4] + p[5]) + q, d);
            else if constexpr (T == 7) return WithD<S>((p[4] + p[5]) + (p[6] + q), d);
            else return WithD<S>((p[4] + p[5]) + (p[6] + (p[7] + q)), d);
        }
    }
};

// The column kernels in the one- and four-channel step plans: every
// column is the one grouping.
struct AssocColumnC1 : AssocColumn {
    enum { kWide = kAny, kNarrow = kAny, kSingle = kAny };
};
struct AssocColumnC4 : AssocColumn {
    enum { kPair = kAny, kSingle = kAny };
};

// ---------------------------------------------------------------------------
// The passes of one call.
// ---------------------------------------------------------------------------
struct Geometry {
    ptrdiff_t tapStride;  // floats from the source float of tap t to that of tap t + 1
                          // (the column kernels; the others know it at compile time)
    ptrdiff_t rowStride;  // floats from the source row of kernel row j to that of j + 1
    ptrdiff_t kStep;      // floats between kernel rows
    const float* kLast;   // tap t of kernel row j is kLast[-(j * kStep + t)]
    int rows;             // kernel rows (1 for the row and column kernels)
    int blocks;           // whole 8-tap blocks per kernel row
    const __m256* taps;   // 2-D kernels narrower than 16 taps: every tap broadcast,
                          // tap t of kernel row j at taps[j * kW + t] (null: not made)
};

// The source floats under tap I of L outputs at q: Tap floats per tap (0:
// ts floats, the column kernels). Shuffled: 8-float windows built from
// loads at multiples of 4 floats (reading up to 3 floats further); for
// four-channel pixels, an odd tap's pixel pair joins the halves of the even
// taps' pairs on either side (reading one pixel further).
template <int L, int Tap, bool Shuffled, int T, int I>
KZR_FORCE_INLINE typename Lanes<L>::V Window(const float* q, ptrdiff_t ts) {
    if constexpr (Tap == 0) {
        return Lanes<L>::Load(q + I * ts);
    } else if constexpr (L == 8 && Shuffled && Tap == 4 && I % 2 == 1) {
        return lanes::ConcatLowerUpper(Lanes<8>::Load(q + 4 * (I + 1)), Lanes<8>::Load(q + 4 * (I - 1)));
    } else if constexpr (L == 8 && Shuffled) {
        return Lanes<8>::template Shifted<Tap * I, Tap == 3 && T == 8>(q);
    } else {
        return Lanes<L>::Load(q + Tap * I);
    }
}

// One pass over G vectors of L outputs at s: T taps from k backwards.
template <class A, int T, int Col, bool S, int L, int G, int Tap, bool Shuffled, int... I>
KZR_FORCE_INLINE void PassTaps(const float* s, ptrdiff_t ts, const float* k,
                                                    typename Lanes<L>::V* d,
                                                    std::integer_sequence<int, I...>) {
    typedef typename Lanes<L>::V V;
    const V tap[T] = {Lanes<L>::Splat(k - I)...};
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
        const V p[T] = {Window<L, Tap, Shuffled, T, I>(s + g * L, ts) * tap[I]...};
        d[g] = A::template Sum<T, Col, S>(p, d[g]);
    }
}
template <class A, int T, int Col, bool S, int L, int G, int Tap, bool Shuffled>
KZR_FORCE_INLINE void Pass(const float* s, ptrdiff_t ts, const float* k,
                                                typename Lanes<L>::V* d) {
    PassTaps<A, T, Col, S, L, G, Tap, Shuffled>(s, ts, k, d, std::make_integer_sequence<int, T>());
}

// G vectors of L outputs: every pass, then one store per vector. N is the
// number of taps after the blocks of each kernel row; ColB and ColT are the
// association columns of the blocks and of those taps. s is the source float
// under tap 0 of kernel row 0 for the first output, dst the first output.
// Shuffled: at least 3 output floats of the row (one pixel, for four
// channels) follow the segment, so the floats its windows read beyond their
// need still lie inside the footprint.
template <class Walk, int N, int L, int G, int ColB, int ColT, bool Shuffled = false>
KZR_FORCE_INLINE void Segment(const Geometry& geo, const float* s, float* dst) {
    typedef typename Walk::Assoc A;
    typedef typename Lanes<L>::V V;
    constexpr int kTap = Walk::kTap;
    V d[G];
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) d[g] = V();
    const ptrdiff_t ts = kTap != 0 ? kTap : geo.tapStride;
    const ptrdiff_t block = 8 * ts, rs = geo.rowStride, ks = geo.kStep;
    const int rows = geo.rows, blocks = geo.blocks;
    // Kernel row j reads source row s + j * rs and taps from kLast - j * ks.
    const float* sj = s;
    const float* kj = geo.kLast;
    if (blocks > 0) {
        Pass<A, 8, ColB, true, L, G, kTap, Shuffled>(sj, ts, kj, d);
        for (int b = 1; b < blocks; ++b)
            Pass<A, 8, ColB, false, L, G, kTap, Shuffled>(sj + b * block, ts, kj - 8 * b, d);
        for (int j = 1; j < rows; ++j) {
            sj += rs;
            kj -= ks;
            for (int b = 0; b < blocks; ++b)
                Pass<A, 8, ColB, false, L, G, kTap, Shuffled>(sj + b * block, ts, kj - 8 * b, d);
        }
        if constexpr (N > 0) {
            sj = s + blocks * block;
            kj = geo.kLast - 8 * blocks;
            for (int j = 0; j < rows; ++j, sj += rs, kj -= ks)
                Pass<A, N, ColT, false, L, G, kTap, Shuffled>(sj, ts, kj, d);
        }
    } else if constexpr (N > 0) {
        Pass<A, N, ColT, true, L, G, kTap, Shuffled>(sj, ts, kj, d);
        for (int j = 1; j < rows; ++j) {
            sj += rs;
            kj -= ks;
            Pass<A, N, ColT, false, L, G, kTap, Shuffled>(sj, ts, kj, d);
        }
    }
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) Walk::Store::template Put<L>(dst + g * L, d[g]);
}

// ---------------------------------------------------------------------------
// Step plans along a row: wide steps at pixels 0, 8, .., (width & ~7) - 8;
// then a 4-pixel step if width & 4, a 2-pixel step if width & 2, a 1-pixel
// step if width is odd. A plan names its association table, store mode,
// floats per pixel, tap stride in floats (0: one source row, the column
// kernels), the floats of a wide step and how many wide steps make a
// segment, and the pieces of each narrow step.
// ---------------------------------------------------------------------------

// Part of a narrow step: G vectors of L floats from float At of the step,
// grouped by association column Col.
template <int At, int L, int G, int Col> struct Piece {};
template <class... P> struct Pieces {};

// One channel: wide steps of 8 outputs, four to a segment. NarrowRows: in
// rows narrower than 16 the taps after the blocks (or all taps, below 8)
// take the narrow grouping in the outputs 0..7 too, as if those were two
// 4-output steps (the one-channel row kernels).
template <class Assoc_, class Store_, int Tap, bool NarrowRows>
struct WalkC1 {
    typedef Assoc_ Assoc;
    typedef Store_ Store;
    static constexpr int kCh = 1, kTap = Tap, kStepFloats = 8, kStepsPerSegment = 4;
    static constexpr bool kNarrowRows = NarrowRows;
    enum { kWide = Assoc::kWide, kN = Assoc::kNarrow, kS = Assoc::kSingle };
    typedef Pieces<Piece<0, 4, 1, kN>> Step4;
    typedef Pieces<Piece<0, 2, 1, kN>> Step2;
    typedef Pieces<Piece<0, 1, 1, kS>> Step1;
};

// Three channels, counted in floats: 24-float steps (three vectors), then a
// 12-float step (8 + 4 floats, two columns), a 6-float step (4 + 2 floats)
// and a 3-float step (2 + 1 floats).
template <class Assoc_, class Store_>
struct WalkC3 {
    typedef Assoc_ Assoc;
    typedef Store_ Store;
    static constexpr int kCh = 3, kTap = 3, kStepFloats = 24, kStepsPerSegment = 1;
    static constexpr bool kNarrowRows = false;
    enum { kWide = Assoc::kA, kA = Assoc::kA, kB = Assoc::kB, kC = Assoc::kC };
    typedef Pieces<Piece<0, 8, 1, kA>, Piece<8, 4, 1, kB>> Step4;
    typedef Pieces<Piece<0, 4, 1, kA>, Piece<4, 2, 1, kA>> Step2;
    typedef Pieces<Piece<0, 2, 1, kC>, Piece<2, 1, 1, kC>> Step1;
};

// Four channels: two pixels per vector; 8-pixel steps (four vectors), a
// 4-pixel step (two), a 2-pixel step (one), a 1-pixel step (4 lanes).
template <class Assoc_, class Store_, int Tap>
struct WalkC4 {
    typedef Assoc_ Assoc;
    typedef Store_ Store;
    static constexpr int kCh = 4, kTap = Tap, kStepFloats = 32, kStepsPerSegment = 1;
    static constexpr bool kNarrowRows = false;
    enum { kWide = Assoc::kPair, kP = Assoc::kPair, kS = Assoc::kSingle };
    typedef Pieces<Piece<0, 8, 2, kP>> Step4;
    typedef Pieces<Piece<0, 8, 1, kP>> Step2;
    typedef Pieces<Piece<0, 4, 1, kS>> Step1;
};

// One narrow step at s, d: its pieces in order.
template <class Walk, int N, int... At, int... L, int... G, int... Col>
inline void NarrowStep(Pieces<Piece<At, L, G, Col>...>, const Geometry& geo, const float* s, float* d) {
    (Segment<Walk, N, L, G, Col, Col>(geo, s + At, d + At), ...);
}

// The narrow steps of a destination row, from s, d at the end of its wide
// steps.
template <class Walk, int N>
inline void NarrowSteps(const Geometry& geo, const float* s, float* d, int width) {
    if (width & 4) {
        NarrowStep<Walk, N>(typename Walk::Step4(), geo, s, d);
        s += 4 * Walk::kCh;
        d += 4 * Walk::kCh;
    }
    if (width & 2) {
        NarrowStep<Walk, N>(typename Walk::Step2(), geo, s, d);
        s += 2 * Walk::kCh;
        d += 2 * Walk::kCh;
    }
    if (width & 1) NarrowStep<Walk, N>(typename Walk::Step1(), geo, s, d);
}

// One destination row: the wide steps, then the narrow ones. Segments
// followed by at least 3 more outputs build their windows by shuffles.
// `ahead`, when not null, is the source row that the next destination row
// reads first (the only one not yet cached): its lines are
// prefetched along with the work, so the row streams in behind it.
template <class Walk, int N>
inline void Row(const Geometry& geo, const float* s, float* d, int width, const float* ahead) {
    constexpr int kSeg = Walk::kStepFloats * Walk::kStepsPerSegment, kW = Walk::kWide;
    const ptrdiff_t rowEnd = Walk::kCh * (ptrdiff_t)width;
    const ptrdiff_t wideEnd = Walk::kCh * (ptrdiff_t)(width & ~7);
    ptrdiff_t f = 0;
    if constexpr (Walk::kNarrowRows) {
        if (width < 16) {
            if (wideEnd != 0) Segment<Walk, N, 8, 1, kW, Walk::kN>(geo, s, d);
            f = wideEnd;
        }
    }
    for (; f + kSeg <= wideEnd && f + kSeg + 3 <= rowEnd; f += kSeg) {
        if (ahead != nullptr) {
            const char* line = reinterpret_cast<const char*>(ahead + f);
            _mm_prefetch(line, _MM_HINT_T1);
            _mm_prefetch(line + 64, _MM_HINT_T1);
        }
        Segment<Walk, N, 8, kSeg / 8, kW, kW, true>(geo, s + f, d + f);
    }
    for (; f + kSeg <= wideEnd; f += kSeg) Segment<Walk, N, 8, kSeg / 8, kW, kW>(geo, s + f, d + f);
    for (; f < wideEnd; f += Walk::kStepFloats)
        Segment<Walk, N, 8, Walk::kStepFloats / 8, kW, kW>(geo, s + f, d + f);
    NarrowSteps<Walk, N>(geo, s + f, d + f, width);
}

// ---------------------------------------------------------------------------
// Tiles (2-D kernels): R destination rows by G vectors of 8 wide-step floats.
// A tile walks the kH + R - 1 source rows under it once, builds each source
// row's windows once and multiplies them into every tile row that reads that
// source row (tile row r takes kernel row i - r of source row i), instead of
// rebuilding them for each of the kH destination rows that read it. Each
// output still takes its passes in its own order (the blocks of kernel rows
// 0, 1, .., then their left-over taps) and each pass in its grouping: the
// outputs of a tile that take the same pass at the same source row run that
// grouping in lock step, one addition for all of them before the next, so
// only their chains interleave.
//
// The taps come broadcast from a block on the stack, kernel row after kernel
// row, KRow = 8 B + N vectors apart (B = 0 or 1 blocks per kernel row), so
// every tap a tile reads sits at a constant offset from one pointer; kernels
// 16 taps wide or wider keep the row schedule.
// ---------------------------------------------------------------------------
typedef __m256 V8;
template <int... I> using Seq = std::integer_sequence<int, I...>;
template <int N> using MakeSeq = std::make_integer_sequence<int, N>;

// N outputs in lock step.
template <int N> struct Bundle {
    V8 v[N];
};
template <int N>
KZR_FORCE_INLINE Bundle<N> operator+(const Bundle<N>& a, const Bundle<N>& b) {
    Bundle<N> r;
#pragma GCC unroll 16
    for (int n = 0; n < N; ++n) r.v[n] = a.v[n] + b.v[n];
    return r;
}

// The products of tap i of one pass for G vectors (windows from s + 8g) and
// NR tile rows (taps at k, each further row's kernel row KRow vectors
// before), formed when the grouping takes them: G x NR outputs, vector-major.
template <class Walk, int T, bool Shuffled, int G, int NR, int KRow>
struct TileProducts {
    const float* s;
    const V8* k;
    template <int... I>
    static KZR_ALWAYS_INLINE V8 WindowAt(const float* q, int i, Seq<I...>) {
        V8 w = V8();
        ((i == I ? (void)(w = Window<8, Walk::kTap, Shuffled, T, I>(q, 0)) : (void)0), ...);
        return w;
    }
    KZR_ALWAYS_INLINE Bundle<G * NR> operator[](int i) const {
        Bundle<G * NR> b;
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g) {
            const V8 w = WindowAt(s + 8 * g, i, MakeSeq<T>());
#pragma GCC unroll 8
            for (int r = 0; r < NR; ++r) b.v[g * NR + r] = w * k[i - r * KRow];
        }
        return b;
    }
};

// One pass of T taps over the source row at s into tile rows Lo .. Hi, all
// adding (S false) or all storing; k holds the taps of row Lo's kernel row.
template <class Walk, int T, int Col, int G, int R, int KRow, int Lo, int Hi, bool S, bool Shuffled>
KZR_FORCE_INLINE void Pass2D(const float* s, const V8* k, V8 (&d)[G][R]) {
    constexpr int NR = Hi - Lo + 1;
    if constexpr (NR > 0) {
        Bundle<G * NR> b;
        for (int g = 0; g < G; ++g)
            for (int r = 0; r < NR; ++r) b.v[g * NR + r] = d[g][Lo + r];
        b = Walk::Assoc::template Sum<T, Col, S>(TileProducts<Walk, T, Shuffled, G, NR, KRow>{s, k}, b);
        for (int g = 0; g < G; ++g)
            for (int r = 0; r < NR; ++r) d[g][Lo + r] = b.v[g * NR + r];
    }
}

// The pass of one kind (a block of 8 taps, or the left-over taps) on one
// source row for tile rows Lo .. Hi. Store: it is row Hi's first pass.
template <class Walk, int T, int Col, int G, int R, int KRow, int Lo, int Hi, bool Store, bool Shuffled>
KZR_FORCE_INLINE void SourceRow(const float* s, const V8* k, V8 (&d)[G][R]) {
    // Each tap serves R source rows of a tile; seen through one pointer,
    // its loads would be merged and the tap held (spilled) across them, a
    // stack reload per product instead of a memory operand.
    __asm__("" : "+r"(k));
    if constexpr (Store) {
        Pass2D<Walk, T, Col, G, R, KRow, Lo, Hi - 1, false, Shuffled>(s, k, d);
        Pass2D<Walk, T, Col, G, R, KRow, Hi, Hi, true, Shuffled>(s, k - (Hi - Lo) * KRow, d);
    } else {
        Pass2D<Walk, T, Col, G, R, KRow, Lo, Hi, false, Shuffled>(s, k, d);
    }
}

// One kind of pass over every source row of a tile (source rows rs floats
// apart, `rows` kernel rows, at least R); s and k at kernel row 0. First:
// this kind holds every row's first pass (tile row h stores at source row h).
template <class Walk, int T, int Col, int G, int R, int KRow, bool First, bool Shuffled, int... h, int... u>
KZR_FORCE_INLINE void Sweep(const float* s, const V8* k, ptrdiff_t rs, int rows,
                                                 V8 (&d)[G][R], Seq<h...>, Seq<u...>) {
    // Source rows 0 .. R - 1 feed tile rows 0 .. h.
    (SourceRow<Walk, T, Col, G, R, KRow, 0, h, First, Shuffled>(s + h * rs, k + h * KRow, d), ...);
    // Source rows R .. kH - 1 feed every tile row.
    const float* si = s + R * rs;
    const V8* ki = k + R * KRow;
    for (int i = R; i < rows; ++i, si += rs, ki += KRow)
        SourceRow<Walk, T, Col, G, R, KRow, 0, R - 1, false, Shuffled>(si, ki, d);
    // Source rows kH .. kH + R - 2 feed tile rows u + 1 .. R - 1 (their last
    // kernel row, kH - 1, first).
    const V8* kLast = k + (rows - 1) * KRow;
    (SourceRow<Walk, T, Col, G, R, KRow, u + 1, R - 1, false, Shuffled>(si + u * rs, kLast, d), ...);
}

// A tile at source s and destination dst (rows ds floats apart): every pass
// of its outputs, then one store per vector.
template <class Walk, int N, int G, int R, int B, bool Shuffled>
KZR_FORCE_INLINE void Tile(const V8* k, ptrdiff_t rs, int rows, const float* s, float* dst,
                                                ptrdiff_t ds) {
    constexpr int kCol = Walk::kWide, KRow = 8 * B + N;
    V8 d[G][R];
    for (int i = 0; i < G; ++i)
        for (int r = 0; r < R; ++r) d[i][r] = V8();
    if constexpr (B == 1) {
        Sweep<Walk, 8, kCol, G, R, KRow, true, Shuffled>(s, k, rs, rows, d, MakeSeq<R>(), MakeSeq<R - 1>());
        if constexpr (N > 0)
            Sweep<Walk, N, kCol, G, R, KRow, false, Shuffled>(s + 8 * Walk::kTap, k + 8, rs, rows, d, MakeSeq<R>(),
                                                              MakeSeq<R - 1>());
    } else {
        Sweep<Walk, N, kCol, G, R, KRow, true, Shuffled>(s, k, rs, rows, d, MakeSeq<R>(), MakeSeq<R - 1>());
    }
    for (int r = 0; r < R; ++r)
        for (int i = 0; i < G; ++i) Walk::Store::template Put<8>(dst + r * ds + 8 * i, d[i][r]);
}

// One-channel kernels of 5 taps per kernel row: tiles of 2 rows by 2
// vectors. The general tiles take every tap as a memory operand, a load per
// product, and loads bound them. Here taps 1 and 2 of the kernel row are
// loaded once per source row into registers for both vectors; the other
// three stay memory operands (all five in registers took fewer loads but
// more instructions, and lost when the core is shared). Each source row
// runs AssocC1's wide 5-tap grouping in its stages across the outputs that
// read it, so that the four sums, the row's windows and the taps in use fit
// the registers.
template <class Walk, int N>
constexpr bool kTiles5 = Walk::kCh == 1 && Walk::kTap == 1 && N == 5;

// Forces v into a register here (a tap loaded once for both vectors, a
// stage's result).
KZR_FORCE_INLINE void Pin(V8& v) { __asm__ volatile("" : "+x"(v)); }
// Ends a stage: the values v are complete here and no load moves across
// (else the compiler loads the taps of later stages early and sinks the
// arithmetic, which runs the registers out).
template <class... V>
KZR_FORCE_INLINE void Fence(V&... v) {
    __asm__ volatile("" ::: "memory");
    (Pin(v), ...);
}

// The stages on one tile row: its sums d0, d1 (vectors 0 and 1), the taps of
// its kernel row at k; S: the row's first pass.
template <class A, bool S>
KZR_FORCE_INLINE void Open5(const V8* k, V8 b0, V8 b1, V8& d0, V8& d1) {
    const V8 t = k[4];
    d0 = A::template Wide5Open<S>(b0 * t, d0);
    d1 = A::template Wide5Open<S>(b1 * t, d1);
}
template <class A>
KZR_FORCE_INLINE void Head5(const V8* k, V8 a0, V8 a1, V8 m0, V8 m1, V8 u0, V8 u1, V8& d0, V8& d1) {
    V8 t1 = k[1], t2 = k[2];
    Pin(t1);
    Pin(t2);
    const V8 t0 = k[0];
    d0 = A::Wide5Head(d0, u0 * t1, m0 * t2, a0 * t0);
    d1 = A::Wide5Head(d1, u1 * t1, m1 * t2, a1 * t0);
}
template <class A>
KZR_FORCE_INLINE void Close5(const V8* k, V8 v0, V8 v1, V8& d0, V8& d1) {
    const V8 t = k[3];
    d0 = A::Wide5Close(d0, v0 * t);
    d1 = A::Wide5Close(d1, v1 * t);
}

// One source row at s into tile row 0 (sums d00, d01; taps at k0) and tile
// row 1 (d10, d11; taps at k1), each when present. Windows at 0 and 4 are
// loads, those at 1, 2 and 3 shuffles of them.
template <class Walk, bool Has0, bool Store0, bool Has1, bool Store1>
KZR_FORCE_INLINE void SourceRow5(const float* s, const V8* k0, const V8* k1, V8& d00, V8& d01, V8& d10, V8& d11) {
    typedef Lanes<8> L8;
    typedef typename Walk::Assoc A;
    // Hidden from the optimiser per source row, as in SourceRow.
    __asm__("" : "+r"(k0), "+r"(k1));
    const V8 b0 = L8::Load(s + 4), b1 = L8::Load(s + 12);
    if constexpr (Has0) Open5<A, Store0>(k0, b0, b1, d00, d01);
    if constexpr (Has1) Open5<A, Store1>(k1, b0, b1, d10, d11);
    Fence(d00, d01, d10, d11);
    V8 a0 = L8::Load(s), a1 = L8::Load(s + 8);
    V8 m0 = L8::Mid(a0, b0), m1 = L8::Mid(a1, b1);
    V8 u0 = L8::Odd(a0, m0), u1 = L8::Odd(a1, m1);
    Fence(a0, a1, m0, m1, u0, u1);
    if constexpr (Has0) Head5<A>(k0, a0, a1, m0, m1, u0, u1, d00, d01);
    if constexpr (Has1) Head5<A>(k1, a0, a1, m0, m1, u0, u1, d10, d11);
    Fence(d00, d01, d10, d11);
    const V8 v0 = L8::Odd(m0, b0), v1 = L8::Odd(m1, b1);
    if constexpr (Has0) Close5<A>(k0, v0, v1, d00, d01);
    if constexpr (Has1) Close5<A>(k1, v0, v1, d10, d11);
    Fence(d00, d01, d10, d11);
}

// A tile of 2 rows by 2 vectors of the 5-tap kernels (rows >= 2): tile row 0
// takes kernel row i at source row i, tile row 1 kernel row i - 1. Rows: the
// kernel rows when fixed at compile time (the source rows then unrolled,
// every address a constant offset), else 0.
template <class Walk, int Rows>
KZR_FORCE_INLINE void Tile5(const V8* k, ptrdiff_t rs, int rows, const float* s, float* dst, ptrdiff_t ds) {
    V8 d00 = V8(), d01 = V8(), d10 = V8(), d11 = V8();
    SourceRow5<Walk, true, true, false, false>(s, k, k, d00, d01, d10, d11);
    SourceRow5<Walk, true, false, true, true>(s + rs, k + 5, k, d00, d01, d10, d11);
    const float* si = s + 2 * rs;
    const V8* ki = k + 10;
    if constexpr (Rows > 0) {
        for (int i = 2; i < Rows; ++i)
            SourceRow5<Walk, true, false, true, false>(s + i * rs, k + 5 * i, k + 5 * (i - 1), d00, d01, d10, d11);
        si = s + Rows * rs;
        ki = k + 5 * Rows;
    } else {
        for (int i = rows - 2; i > 0; --i) {
            SourceRow5<Walk, true, false, true, false>(si, ki, ki - 5, d00, d01, d10, d11);
            si += rs;
            ki += 5;
        }
    }
    SourceRow5<Walk, false, false, true, false>(si, ki, ki - 5, d00, d01, d10, d11);
    Walk::Store::template Put<8>(dst, d00);
    Walk::Store::template Put<8>(dst + 8, d01);
    Walk::Store::template Put<8>(dst + ds, d10);
    Walk::Store::template Put<8>(dst + ds + 8, d11);
}

// R destination rows: tiles along the wide steps (exact loads for the last
// ones, as in Row), then each row's narrow steps. `ahead` (aheadRows of
// them, rs floats apart) are the source rows the next R destination rows
// add; they are prefetched, one line per 16 floats, along the way. Rows: as
// in Tile5.
template <class Walk, int N, int G, int R, int B, int Rows>
inline void TileRows(const Geometry& geo, const float* s, float* d, ptrdiff_t ds, int width, const float* ahead,
                     int aheadRows) {
    const ptrdiff_t rs = geo.rowStride, rowEnd = Walk::kCh * (ptrdiff_t)width;
    const ptrdiff_t wideEnd = Walk::kCh * (ptrdiff_t)(width & ~7);
    ptrdiff_t f = 0;
    for (; f + 8 * G <= wideEnd && f + 8 * G + 3 <= rowEnd; f += 8 * G) {
        for (int l = 0; l < 8 * G; l += 8)
            if (((f + l) & 15) == 0)
                for (int r = 0; r < aheadRows; ++r)
                    _mm_prefetch(reinterpret_cast<const char*>(ahead + r * rs + f + l), _MM_HINT_T1);
        if constexpr (kTiles5<Walk, N> && B == 0 && G == 2 && R == 2)
            Tile5<Walk, Rows>(geo.taps, rs, geo.rows, s + f, d + f, ds);
        else
            Tile<Walk, N, G, R, B, true>(geo.taps, rs, geo.rows, s + f, d + f, ds);
    }
    for (; f < wideEnd; f += 8) Tile<Walk, N, 1, R, B, false>(geo.taps, rs, geo.rows, s + f, d + f, ds);
    for (int r = 0; r < R; ++r) NarrowSteps<Walk, N>(geo, s + r * rs + f, d + r * ds + f, width);
}

// Groups of R destination rows by tiles; answers the rows done.
template <class Walk, int N, int G, int R, int B, int Rows = 0>
int TileBand(const Geometry& geo, const float* src, float* dst, ptrdiff_t dstStepF, int width, int height) {
    const ptrdiff_t rs = geo.rowStride;
    const int lastRow = height + geo.rows - 2;  // last footprint row
    int y = 0;
    for (; y + R <= height; y += R) {
        const int next = y + R + geo.rows - 1;  // first row the next group adds
        const int n = next + R - 1 <= lastRow ? R : lastRow - next + 1;
        TileRows<Walk, N, G, R, B, Rows>(geo, src + y * rs, dst + y * dstStepF, dstStepF, width,
                                         src + next * rs, n > 0 ? n : 0);
    }
    return y;
}

// A 2-D kernel: groups of R destination rows by tiles while the kernel has
// at least R rows and its taps are in the block, the remaining rows one by
// one. R is R0 for kernels narrower than 8 taps and R1 for those with one
// 8-tap block per kernel row (0: no tiles); one-channel kernels of 5 taps
// per row take 2 rows by Tile5, from 2 kernel rows.
template <class Walk, int N, int G, int R0, int R1>
void Run2D(const Geometry& geo, const float* src, ptrdiff_t srcStepF, float* dst, ptrdiff_t dstStepF, int width,
           int height) {
    int y = 0;
    bool tiled = false;
    if constexpr (kTiles5<Walk, N>) {
        if (geo.taps != nullptr && geo.blocks == 0 && geo.rows >= 2) {
            // 5x5, the common case, with its kernel rows unrolled.
            y = geo.rows == 5 ? TileBand<Walk, N, 2, 2, 0, 5>(geo, src, dst, dstStepF, width, height)
                              : TileBand<Walk, N, 2, 2, 0>(geo, src, dst, dstStepF, width, height);
            tiled = true;
        }
    }
    if (!tiled && geo.taps != nullptr) {
        if (geo.blocks == 1) {
            if constexpr (R1 > 0)
                if (geo.rows >= R1) y = TileBand<Walk, N, G, R1, 1>(geo, src, dst, dstStepF, width, height);
        } else if constexpr (N > 0) {
            if (geo.rows >= R0) y = TileBand<Walk, N, G, R0, 0>(geo, src, dst, dstStepF, width, height);
        }
    }
    for (; y < height; ++y) {
        const float* ahead = geo.rows > 1 && y + 1 < height ? src + (y + geo.rows) * srcStepF : nullptr;
        Row<Walk, N>(geo, src + y * srcStepF, dst + y * dstStepF, width, ahead);
    }
}

// ---------------------------------------------------------------------------
// Kernels per tail width, and their tables.
// ---------------------------------------------------------------------------
typedef void (*RunFn)(const Geometry& geo, const float* src, ptrdiff_t srcStepF, float* dst,
                      ptrdiff_t dstStepF, int width, int height);

// Every destination row of the region, top to bottom, each row whole (the
// source rows stream in order; narrower vertical strips that would keep the
// rows in the first-level cache measured slower). A 2-D kernel of several
// kernel rows prefetches the source row that the next destination row adds;
// the row and column kernels read theirs as plain streams.
template <class Walk, int N>
void Run(const Geometry& geo, const float* src, ptrdiff_t srcStepF, float* dst, ptrdiff_t dstStepF,
         int width, int height) {
    const bool prefetch = Walk::kTap != 0 && geo.rows > 1;
    for (int y = 0; y < height; ++y) {
        const float* ahead = prefetch && y + 1 < height ? src + (y + geo.rows) * srcStepF : nullptr;
        Row<Walk, N>(geo, src + y * srcStepF, dst + y * dstStepF, width, ahead);
    }
}

// Slot n: the kernel whose kernel rows end with n taps after their whole
// 8-tap blocks (slot 0: kernel widths that are multiples of 8).
typedef std::array<RunFn, 8> Table;
template <class Walk, size_t... N>
constexpr Table MakeTable(std::index_sequence<N...>) {
    return Table{{&Run<Walk, (int)N>...}};
}
template <class Walk>
constexpr Table MakeTable() {
    return MakeTable<Walk>(std::make_index_sequence<8>());
}

// A call: steps in bytes become steps in floats (arithmetic shift, so low
// bits that do not make a float are dropped). Kernel rows read source rows
// one source step apart; a plan with no tap stride of its own steps its taps
// by the source step too.
inline void Call(const Table& table, const float* src, int srcStep, float* dst, int dstStep,
                 int width, int height, const float* kLast, int kStep, int kW, int kH) {
    if (width < 1 || height < 1 || kW < 1 || kH < 1) return;
    const ptrdiff_t ss = srcStep >> 2, ds = dstStep >> 2;
    const Geometry geo = {ss, ss, kStep, kLast, kH, kW >> 3, nullptr};
    table[kW & 7](geo, src, ss, dst, ds, width, height);
}

// The 2-D kernels' tables: slot n runs Run2D<Walk, n, G, R0, R1>.
template <class Walk, int G, int R0, int R1, size_t... N>
constexpr Table MakeTable2D(std::index_sequence<N...>) {
    return Table{{&Run2D<Walk, (int)N, G, R0, R1>...}};
}
template <class Walk, int G, int R0, int R1>
constexpr Table MakeTable2D() {
    return MakeTable2D<Walk, G, R0, R1>(std::make_index_sequence<8>());
}

// A 2-D call: as Call, with the taps of kernels narrower than 16 taps
// broadcast into a block on the stack (at most kBlockTaps of them) for the
// tiles.
constexpr int kBlockTaps = 512;
inline void Call2D(const Table& table, const float* src, int srcStep, float* dst, int dstStep, int width, int height,
                   const float* kLast, int kStep, int kW, int kH) {
    if (width < 1 || height < 1 || kW < 1 || kH < 1) return;
    const ptrdiff_t ss = srcStep >> 2, ds = dstStep >> 2;
    V8 block[kBlockTaps];
    const bool blocked = kW < 16 && kH <= kBlockTaps / kW;
    if (blocked)
        for (int j = 0; j < kH; ++j)
            for (int t = 0; t < kW; ++t) block[j * kW + t] = Lanes<8>::Splat(kLast - ((ptrdiff_t)j * kStep + t));
    const Geometry geo = {ss, ss, kStep, kLast, kH, kW >> 3, blocked ? block : nullptr};
    table[kW & 7](geo, src, ss, dst, ds, width, height);
}

}  // namespace fir32f
KZR_END

#endif  // KZR_IS_J7
#endif  // FIR32F_J7_IMPL_H
