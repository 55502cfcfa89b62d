// SSSE3-tier 2-D filter kernels for 32f images (j4, j5, j6): one, three and
// four interleaved channels, each with an aligned and an unaligned worker
// set.
//
// The association of the sums is that of a scatter: a row pass multiplies
// one footprint row by one kernel row (N taps, or an 8-tap block) and
// stores or adds the products into one destination row, so each
// destination float receives its groups in a fixed order, and each group
// is summed by its family's tree (Fam1, Fam3, Fam4 below):
//   kW < 8:  one width worker, kernel rows bottom to top, the first stored;
//   kW >= 8: 8-tap blocks (kernel row by kernel row, block by block, the very
//            first stored), then the kW & 7 remaining taps of every kernel
//            row.
// The kernels compute exactly those values in another schedule: the groups
// of a destination row are summed in registers along the row, a chunk at a
// time, and the destination is read and written once per chunk.
//
// One and four channels: a step of E output floats loads the aligned (or
// unaligned) source vectors that its footprint covers, the last of them
// only in part where the step ends a row's footprint, and cuts the window
// of tap t of output vector k (floats 4k + Ch*t on) out of two neighbouring
// vectors by a byte-wise realignment; four channels with five taps or more
// load each window (a whole vector there) where its product needs it
// instead (see Group). A row pass is 8-pixel steps (the last
// apart, with its loads narrowed), then a 4-, 2- and 1-pixel step as the
// width's low bits ask; the remaining taps of kW >= 8 are one adding call of
// a width worker after the blocks.
//
// Three channels: the windows (at three floats from tap to tap) are loaded
// straight from the footprint, two destination rows at a time: both meet
// the same footprint rows, so each window is loaded once for two products.
// The blocks and the remaining taps are one sweep. See Rows and Step2.
//
// Steps that end a row store exactly their own floats. Nothing outside the
// footprint, the destination region and the taps in use is read or written.
#include <stddef.h>
#include <stdint.h>

#include "fvec4.h"
#include "kzr_build.h"

#if KZR_IS_J4 || KZR_IS_J5 || KZR_IS_J6

KZR_BEGIN
namespace j4z4 {

using namespace lanes;
using fv::V;

// Trees of one group of N products p[0..N-1] (N = 8: an 8-tap block).
// Store(p): the group alone; Add(v, p): the group entering a running value.
// kLoads: the family's windows are loaded rather than cut.

// One channel: Q4 = (p0 + p3) + (p1 + p2), Q6 = (Q4 + p4) + p5.
struct Fam1 {
    static constexpr int kCh = 1;
    static constexpr bool kLoads = false;
    template <int N, class T>
    static KZR_FORCE_INLINE T Q4(const T* p) {
        return (p[0] + p[3]) + (p[1] + p[2]);
    }
    template <int N, class T>
    static KZR_FORCE_INLINE T Q6(const T* p) {
        return (Q4<N>(p) + p[4]) + p[5];
    }
    template <int N, class T>
    static KZR_FORCE_INLINE T Store(const T* p) {
        if constexpr (N == 1) return p[0];
        else if constexpr (N == 2) return p[0] + p[1];
        else if constexpr (N == 3) return p[0] + (p[1] + p[2]);
        else if constexpr (N == 4) return Q4<N>(p);
        else if constexpr (N == 5) return Q4<N>(p) + p[4];
        else if constexpr (N == 6) return Q6<N>(p);
        else if constexpr (N == 7) return Q6<N>(p) + p[6];
        else return Q6<N>(p) + (p[6] + p[7]);
    }
    template <int N, class T>
    static KZR_FORCE_INLINE T Add(T v, const T* p) {
        if constexpr (N == 1) return v + p[0];
        else if constexpr (N == 2) return (v + p[0]) + p[1];
        else if constexpr (N == 3) return (v + p[0]) + (p[1] + p[2]);
        else if constexpr (N == 4) return v + Q4<N>(p);
        else if constexpr (N == 5) return (v + p[4]) + Q4<N>(p);
        else if constexpr (N == 6) return v + Q6<N>(p);
        else if constexpr (N == 7) return (v + p[6]) + Q6<N>(p);
        else return ((v + p[7]) + p[6]) + Q6<N>(p);
    }
};

// Three channels: terms entering left to right, a term being one product
// or the sum of two (p1 + p2, p6 + p7): term i of an N-tap group is tap
// kTerm[N][i][0], plus tap kTerm[N][i][1] when that is not negative.
//   N = 1: p0                      N = 5: p0, p4, p3, (p1 + p2)
//   N = 2: p0, p1                  N = 6: p0, p3, (p1 + p2), p4, p5
//   N = 3: p0, (p1 + p2)           N = 7: p0, p3, (p1 + p2), p4, p5, p6
//   N = 4: p0, p3, (p1 + p2)       N = 8: p0, p3, (p1 + p2), p4, p5, (p6 + p7)
// A stored group starts from its first term, an added one from the running
// value; the single last pixel of an odd width adds the stored sum as one
// term (kAddWhole). The family loads its windows (Rows).
struct Fam3 {
    static constexpr int kCh = 3;
    static constexpr bool kLoads = true;
    static constexpr int kTerms[9] = {0, 1, 2, 2, 3, 4, 5, 6, 6};
    static constexpr int8_t kTerm[9][6][2] = {
        {},
        {{0, -1}},
        {{0, -1}, {1, -1}},
        {{0, -1}, {1, 2}},
        {{0, -1}, {3, -1}, {1, 2}},
        {{0, -1}, {4, -1}, {3, -1}, {1, 2}},
        {{0, -1}, {3, -1}, {1, 2}, {4, -1}, {5, -1}},
        {{0, -1}, {3, -1}, {1, 2}, {4, -1}, {5, -1}, {6, -1}},
        {{0, -1}, {3, -1}, {1, 2}, {4, -1}, {5, -1}, {6, 7}}};
};

// Four channels: Q = (p0 + p1) + (p2 + p3).
struct Fam4 {
    static constexpr int kCh = 4;
    static constexpr bool kLoads = false;
    template <class T>
    static KZR_FORCE_INLINE T Q(const T* p) {
        return (p[0] + p[1]) + (p[2] + p[3]);
    }
    template <int N, class T>
    static KZR_FORCE_INLINE T Store(const T* p) {
        if constexpr (N == 1) return p[0];
        else if constexpr (N == 2) return p[0] + p[1];
        else if constexpr (N == 3) return (p[0] + p[1]) + p[2];
        else if constexpr (N == 4) return Q(p);
        else if constexpr (N == 5) return Q(p) + p[4];
        else if constexpr (N == 6) return Q(p) + (p[4] + p[5]);
        else if constexpr (N == 7) return (Q(p) + p[6]) + (p[4] + p[5]);
        else return (p[4] + p[5]) + (p[6] + (p[7] + Q(p)));
    }
    template <int N, class T>
    static KZR_FORCE_INLINE T Add(T v, const T* p) {
        if constexpr (N == 1) return v + p[0];
        else if constexpr (N == 2) return (v + p[0]) + p[1];
        else if constexpr (N == 3) return ((v + p[0]) + p[1]) + p[2];
        else if constexpr (N == 4) return ((v + p[0]) + p[1]) + (p[2] + p[3]);
        else if constexpr (N == 5) return (v + Q(p)) + p[4];
        else if constexpr (N == 6) return (v + Q(p)) + (p[4] + p[5]);
        else if constexpr (N == 7) return ((v + Q(p)) + p[6]) + (p[4] + p[5]);
        else return (p[4] + p[5]) + (p[6] + (p[7] + (Q(p) + v)));
    }
};

constexpr int Min(int a, int b) { return a < b ? a : b; }

// How a group enters the outputs of a step: stored, added to the running
// value with the family's add tree, or (the last pixel of an odd
// three-channel row) summed alone and then added.
enum Mode { kStore, kAdd, kAddWhole };

// One group of N taps over a step of E output floats at s, for R
// destination rows of the same footprint row (families that load their
// windows). Row r takes the taps T[r] and the outputs acc[r] (vector k:
// floats 4k .. 4k + 3 of the step, the last one only up to E); the group
// enters row r as M0 (r = 0) or M1 says. The window of tap t for vector k,
// floats 4k + Ch*t on, is read straight from the footprint, aligned where
// it starts on a 16-byte boundary in the aligned set (A), and only up to E
// in the last vector, so no step reads past the floats its outputs need.
//
// Term by term (the family's order), vector by vector, row by row: a
// window is loaded once for all rows, the taps of a term stay in registers
// across the step, and a product costs a load, a multiply and an add where
// a window cut from two vectors costs a copy and a shuffle on top (the
// two-operand multiply destroys one of its operands either way).
template <class Fam, int N, int E, bool A, int R, Mode M0, Mode M1 = kAdd>
KZR_FORCE_INLINE void Rows(const float* s, const V* const* T, V (*acc)[(E + 3) / 4]) {
    constexpr int Ch = Fam::kCh, K = (E + 3) / 4;
    V whole[R][K];  // a group summed alone (kAddWhole)
    fv::For<Fam::kTerms[N]>([&](auto i) KZR_ALWAYS_INLINE {
        constexpr int x = Fam::kTerm[N][i][0], y = Fam::kTerm[N][i][1];
        V tx[R], ty[R];
        fv::For<R>([&](auto r) KZR_ALWAYS_INLINE {
            tx[r] = T[r][x];
            if constexpr (y >= 0) ty[r] = T[r][y];
        });
        // A window two terms meet (tap t + 4 of vector k is tap t of
        // vector k + 3) is loaded again rather than held in between.
        const float* st = fv::Fresh(s);
        fv::For<K>([&](auto k) KZR_ALWAYS_INLINE {
            constexpr int len = Min(4, E - 4 * k), ox = 4 * k + Ch * x, oy = 4 * k + Ch * y;
            // Kept: every row multiplies the loaded window, rather than
            // loading it again for each row.
            const V w = fv::Kept(LoadN<len, A && ox % 4 == 0>(F32x4(), st + ox));
            V u = w;
            if constexpr (y >= 0) u = fv::Kept(LoadN<len, A && oy % 4 == 0>(F32x4(), st + oy));
            fv::For<R>([&](auto r) KZR_ALWAYS_INLINE {
                constexpr Mode m = r == 0 ? M0 : M1;
                V p = w * tx[r];
                if constexpr (y >= 0) p = p + u * ty[r];
                V& a = m == kAddWhole ? whole[r][k] : acc[r][k];
                if constexpr (i == 0 && m != kAdd) a = fv::Kept(p);
                else a = fv::Kept(a + p);
            });
        });
    });
    fv::For<R>([&](auto r) KZR_ALWAYS_INLINE {
        if constexpr ((r == 0 ? M0 : M1) == kAddWhole)
            fv::For<K>([&](auto k) KZR_ALWAYS_INLINE { acc[r][k] = acc[r][k] + whole[r][k]; });
    });
}

// One group of N taps over a step of E output floats at s, entering acc as
// How says. Families that load their windows: Rows for one row. Families
// that cut them load the step's footprint as whole vectors (Last: the last
// one only up to the footprint's end; else whole, inside the next step's
// footprint) and cut the window of tap t for output vector k (floats
// 4k + Ch*t on) from two neighbouring vectors, or (four channels, five taps
// or more) load each window where it is used. A: the step starts on a
// 16-byte boundary.
template <class Fam, int N, int E, bool Last, bool A, Mode How>
KZR_FORCE_INLINE void Group(const float* s, const V* T, V (&acc)[(E + 3) / 4]) {
    constexpr int Ch = Fam::kCh;
    if constexpr (Fam::kLoads) {
        Rows<Fam, N, E, A, 1, How>(s, &T, &acc);
    } else if constexpr (Ch == 4 && N >= 5) {
        // Four channels, five taps or more: every window is a whole vector
        // of the footprint (floats 4k + 4t), so each product takes its
        // window straight from memory, loaded where it is used (a fresh
        // pointer per output vector keeps the compiler from holding them).
        // Loaded first, the step's footprint is 12 to 15 vectors beside the
        // eight accumulators, and the compiler's spills of them made the
        // 7x7 filter take 33 ms at 1920x1080 against 21.5 ms this way (5x5
        // 8 % slower, 6x6 5 % faster than this way); below five taps the
        // footprint-first loads are as fast.
        fv::For<(E + 3) / 4>([&](auto k) KZR_ALWAYS_INLINE {
            const float* sk = fv::Fresh(s);
            V p[N];
            fv::For<N>([&](auto t) KZR_ALWAYS_INLINE { p[t] = LoadAs<A>(F32x4(), sk + 4 * (k + t)) * T[t]; });
            if constexpr (How == kStore) acc[k] = Fam::template Store<N>(p);
            else if constexpr (How == kAdd) acc[k] = Fam::template Add<N>(acc[k], p);
            else acc[k] = acc[k] + Fam::template Store<N>(p);
        });
    } else {
        constexpr int F = E + Ch * (N - 1);
        constexpr int M = (F + 3) / 4;
        constexpr int Rest = Last ? F % 4 : 0;
        V v[M + 1];
        fv::For<M>([&](auto m) {
            if constexpr (m == M - 1 && Rest != 0) v[m] = LoadN<Rest>(F32x4(), s + 4 * m);
            else v[m] = LoadAs<A>(F32x4(), s + 4 * m);
        });
        v[M] = Zero(F32x4());
        fv::For<(E + 3) / 4>([&](auto k) {
            V p[N];
            fv::For<N>([&](auto t) {
                constexpr int o = 4 * k + Ch * t;
                p[t] = Extract<o % 4>(v[o / 4], v[Min(o / 4 + 1, M)]) * T[t];
            });
            if constexpr (How == kStore) acc[k] = Fam::template Store<N>(p);
            else if constexpr (How == kAdd) acc[k] = Fam::template Add<N>(acc[k], p);
            else acc[k] = acc[k] + Fam::template Store<N>(p);
        });
    }
}

// Groups of one destination row, in the order they enter every output: n1
// groups of N1 taps, then n2 of N2 taps (the remaining taps of every kernel
// row after its 8-tap blocks, N2 > 0 only where the family's windows are
// loaded); src[j] is group j's source row, already offset to its first
// window column, and T1[j] or T2[j] its broadcast taps. A family that loads
// its windows takes all groups of a row at once where they fit.
template <class Fam, int N1, int N2>
struct Groups {
    static constexpr int kMax = Fam::kLoads ? 24 : 8;
    const float* src[kMax];
    V T1[kMax][N1];
    V T2[N2 > 0 ? kMax : 1][N2 > 0 ? N2 : 1];
    int n1, n2;
};

// One step of E output floats at float f of the destination row: the groups
// in order, the first stored (First) or added to the destination's value,
// then one store of the step's floats (exactly E of them).
template <class Fam, int N1, int N2, int E, bool Last, bool A, bool First, bool Single>
KZR_FORCE_INLINE void Step(const Groups<Fam, N1, N2>& g, int f, float* d) {
    constexpr int K = (E + 3) / 4;
    constexpr Mode add = Single ? kAddWhole : kAdd;
    V acc[K];
    int j = 0;
    if constexpr (First) {
        Group<Fam, N1, E, Last, A, kStore>(g.src[0] + f, g.T1[0], acc);
        j = 1;
    } else {
        fv::For<K>([&](auto k) KZR_ALWAYS_INLINE { acc[k] = LoadN<Min(4, E - 4 * k), A>(F32x4(), d + 4 * k); });
        // Without remainders every chunk starts with a group of N1 taps:
        // taking it ahead of the loop gives the compiler a tighter loop.
        if constexpr (N2 == 0) {
            Group<Fam, N1, E, Last, A, add>(g.src[0] + f, g.T1[0], acc);
            j = 1;
        }
    }
    for (; j < g.n1; ++j) Group<Fam, N1, E, Last, A, add>(g.src[j] + f, g.T1[j], acc);
    if constexpr (N2 > 0)
        for (const int n = g.n1 + g.n2; j < n; ++j) Group<Fam, N2, E, Last, A, add>(g.src[j] + f, g.T2[j], acc);
    fv::For<K>([&](auto k) KZR_ALWAYS_INLINE { StoreN<Min(4, E - 4 * k), A>(d + 4 * k, acc[k]); });
}

// One sweep of a destination row of w pixels from float f (0, or where a
// two-row sweep stopped). Cut windows: 8-pixel steps (the last with
// narrowed loads), then a 4-, 2- and 1-pixel step as the width asks. Loaded
// windows: steps of kRun floats, then steps of 4 and one of 2 as the rest
// asks (every step size is another copy of the whole group loop to compile,
// and the rest of a row is short), over every pixel but the single last one
// of an odd width, which comes last as its own step. Only the floats of a
// step are stored.
template <class Fam, int N1, int N2, bool Al, bool First>
void Sweep(const Groups<Fam, N1, N2>& g, float* d, int w, int f) {
    constexpr int Ch = Fam::kCh;
    if constexpr (Fam::kLoads) {
        constexpr int kRun = 24;
        const int end = Ch * (w & ~1);
        for (; f + kRun <= end; f += kRun) Step<Fam, N1, N2, kRun, true, Al, First, false>(g, f, d + f);
        for (; end - f >= 4; f += 4) Step<Fam, N1, N2, 4, true, Al, First, false>(g, f, d + f);
        if (end - f >= 2) {
            Step<Fam, N1, N2, 2, true, Al, First, false>(g, f, d + f);
            f += 2;
        }
    } else {
        constexpr int E8 = 8 * Ch;
        const int n8 = w >> 3;
        for (int i = 1; i < n8; ++i, f += E8) Step<Fam, N1, N2, E8, false, Al, First, false>(g, f, d + f);
        if (n8 > 0) {
            Step<Fam, N1, N2, E8, true, Al, First, false>(g, f, d + f);
            f += E8;
        }
        if (w & 4) {
            Step<Fam, N1, N2, 4 * Ch, true, Al, First, false>(g, f, d + f);
            f += 4 * Ch;
        }
        if (w & 2) {
            Step<Fam, N1, N2, 2 * Ch, true, Al, First, false>(g, f, d + f);
            f += 2 * Ch;
        }
    }
    // The last pixel starts on a vector boundary only in the four-channel
    // form.
    if (w & 1) Step<Fam, N1, N2, Ch, true, Al && Ch == 4, First, Ch == 3>(g, f, d + f);
}

// Every destination row receives its groups in the order of the scatter
// scheme (kernel rows from the bottom, footprint rows from the row itself
// down; within a kernel row its blocks of N1 taps left to right, then, when
// N2 > 0, the N2 remaining taps of every kernel row): group g = q * B + b
// (g < kH * B) is kernel-row pass q (footprint row d + q, taps at
// pKernel[3 - q * kernelStep - 8b - t]) and block b (window columns 8b on);
// group kH * B + q is the remainder of pass q (window columns 8B on).
struct Layout {
    const float* src;  // footprint origin
    int srcStep;
    const float* kernel;
    int kernelStep, kH, B;
    int blocks() const { return kH * B; }
    // Group i: its footprint row's offset from row d, and its taps.
    ptrdiff_t Offset(int i, int ch) const {
        const int q = i < blocks() ? i / B : i - blocks(), b = i < blocks() ? i - q * B : B;
        return (ptrdiff_t)q * srcStep + 8 * ch * b;
    }
    const float* Taps(int i) const {
        const int q = i < blocks() ? i / B : i - blocks(), b = i < blocks() ? i - q * B : B;
        return kernel + 3 - (ptrdiff_t)q * kernelStep - 8 * b;
    }
};

// Broadcasts the n taps at t, t - 1, ... into T.
KZR_FORCE_INLINE void Broadcast(V* T, const float* t, int n) {
    for (int i = 0; i < n; ++i) T[i] = Set1(F32x4(), t[-i]);
}

// Destination row d of the layout from float f on. The groups of a row are
// taken a few at a time, each chunk summed in registers along the row, so
// the destination is read and written once per chunk instead of once per
// group; the value of every float is the same.
template <class Fam, int N1, int N2, bool Al>
void Row(const Layout& l, int d, float* dr, int width, int f, bool first) {
    typedef Groups<Fam, N1, N2> G;
    const int blocks = l.blocks(), total = blocks + (N2 > 0 ? l.kH : 0);
    G g;
    for (int g0 = 0; g0 < total; g0 += G::kMax) {
        const int n = Min(G::kMax, total - g0);
        g.n1 = Min(n, blocks - g0 > 0 ? blocks - g0 : 0);
        g.n2 = n - g.n1;
        for (int j = 0; j < n; ++j) {
            g.src[j] = l.src + (ptrdiff_t)d * l.srcStep + l.Offset(g0 + j, Fam::kCh);
            if (j < g.n1) Broadcast(g.T1[j], l.Taps(g0 + j), N1);
            else if constexpr (N2 > 0) Broadcast(g.T2[j], l.Taps(g0 + j), N2);
        }
        if (first && g0 == 0) Sweep<Fam, N1, N2, Al, true>(g, dr, width, f);
        else Sweep<Fam, N1, N2, Al, false>(g, dr, width, f);
    }
}

// Two destination rows at once (families that load their windows). Row A
// (d) and row B (d + 1) meet the same footprint rows d + 1 .. d + kH - 1,
// A with kernel-row pass s and B with pass s - 1 at footprint row d + s, so
// a window loaded once serves both: half the window loads of one row at a
// time. The plan lists, for each list of groups (blocks, then the
// remainders), its entries in footprint-row order: those only A has (s = 0),
// those of both, those only B has (s = kH); within a row its blocks.
struct Entry2 {
    ptrdiff_t off;   // footprint row d + s and window column, from row d
    const V* T[2];  // the taps of A and of B there
};
struct Plan2 {
    static constexpr int kEntries = 64, kTaps = 1024;
    Entry2 e[kEntries];
    int n[2][3];  // per list: entries of A only, of both, of B only
    V taps[kTaps];
    // Builds the plan of a layout with `lists` lists of N1 and N2 taps per
    // group; false when it does not fit.
    bool Make(const Layout& l, int lists, int N1, int N2, int ch) {
        const int kH = l.kH, groups = l.blocks() + (lists > 1 ? kH : 0);
        if ((kH + 1) * (l.B + lists - 1) > kEntries || kH * (l.B * N1 + (lists > 1 ? N2 : 0)) > kTaps) return false;
        const V* tapsOf[kEntries];
        V* t = taps;
        for (int i = 0; i < groups; ++i) {
            const int nt = i < l.blocks() ? N1 : N2;
            Broadcast(t, l.Taps(i), nt);
            tapsOf[i] = t;
            t += nt;
        }
        Entry2* x = e;
        for (int list = 0; list < lists; ++list) {
            const int nb = list == 0 ? l.B : 1, base = list == 0 ? 0 : l.blocks();
            n[list][0] = nb;
            n[list][1] = (kH - 1) * nb;
            n[list][2] = nb;
            for (int s = 0; s <= kH; ++s)
                for (int b = 0; b < nb; ++b, ++x) {
                    const int ia = base + s * nb + b, ib = ia - nb;
                    x->off = s < kH ? l.Offset(ia, ch) : l.Offset(ib, ch) + l.srcStep;
                    x->T[0] = s < kH ? tapsOf[ia] : nullptr;
                    x->T[1] = s > 0 ? tapsOf[ib] : nullptr;
                }
        }
        return true;
    }
};

// Output vectors of a two-row step: its accumulators, the taps of one term
// for both rows and its windows fit the sixteen vector registers (eight on
// the 32-bit target).
#if defined(__i386__)
constexpr int kPairK = 2;
#else
constexpr int kPairK = 4;
#endif

// One step of 4 kPairK floats at float f of both rows (s0: footprint row d):
// the entries in plan order, each row's first group stored, the others
// added, then one store of each row's floats.
template <class Fam, int N1, int N2, bool A>
KZR_FORCE_INLINE void Step2(const Plan2& p, const float* s0, int f, float* dA, float* dB) {
    constexpr int K = kPairK, E = 4 * K;
    V acc[2][K];
    const Entry2* e = p.e;
    fv::For<(N2 > 0 ? 2 : 1)>([&](auto list) KZR_ALWAYS_INLINE {
        constexpr int N = list == 0 ? N1 : N2;
        const int nA = p.n[list][0], nAB = p.n[list][1], nB = p.n[list][2];
        const Entry2 *eA = e, *eAB = e + nA, *eB = e + nA + nAB;
        int jA = 0, jAB = 0, jB = 0;
        if constexpr (list == 0) {
            Rows<Fam, N, E, A, 1, kStore>(s0 + eA[0].off + f, eA[0].T, acc);
            jA = 1;
        }
        for (; jA < nA; ++jA) Rows<Fam, N, E, A, 1, kAdd>(s0 + eA[jA].off + f, eA[jA].T, acc);
        if constexpr (list == 0) {
            // B's first group: at footprint row d + 1, shared with A unless
            // the kernel has one row.
            if (nAB > 0) {
                Rows<Fam, N, E, A, 2, kAdd, kStore>(s0 + eAB[0].off + f, eAB[0].T, acc);
                jAB = 1;
            } else {
                Rows<Fam, N, E, A, 1, kStore>(s0 + eB[0].off + f, eB[0].T + 1, acc + 1);
                jB = 1;
            }
        }
        for (; jAB < nAB; ++jAB) Rows<Fam, N, E, A, 2, kAdd, kAdd>(s0 + eAB[jAB].off + f, eAB[jAB].T, acc);
        for (; jB < nB; ++jB) Rows<Fam, N, E, A, 1, kAdd>(s0 + eB[jB].off + f, eB[jB].T + 1, acc + 1);
        e += nA + nAB + nB;
    });
    fv::For<K>([&](auto k) KZR_ALWAYS_INLINE {
        StoreAs<A>(dA + 4 * k, acc[0][k]);
        StoreAs<A>(dB + 4 * k, acc[1][k]);
    });
}

// Both rows of a pair up to float end (a multiple of 4 kPairK).
template <class Fam, int N1, int N2, bool A>
void Sweep2(const Plan2& p, const float* s0, float* dA, float* dB, int end) {
    for (int f = 0; f < end; f += 4 * kPairK) Step2<Fam, N1, N2, A>(p, s0, f, dA + f, dB + f);
}

// The region. Where the family loads its windows, each row's first group is
// stored, the region has two rows and the plan fits: pairs of rows up to the
// last multiple of 4 kPairK floats before a single last pixel, the rest of
// each row on its own. Else, and a last odd row, row by row.
template <class Fam, int N1, int N2, bool Al>
void Gather(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height, const float* pKernel,
            int kernelStep, int kH, int B, bool first) {
    const Layout l{pSrc, srcStep, pKernel, kernelStep, kH, B};
    int d = 0;
    if constexpr (Fam::kLoads) {
        const int end = Fam::kCh * (width & ~1) / (4 * kPairK) * (4 * kPairK);
        Plan2 p;
        if (first && height >= 2 && end > 0 && p.Make(l, N2 > 0 ? 2 : 1, N1, N2, Fam::kCh)) {
            for (; d + 1 < height; d += 2) {
                float* dA = pDst + (ptrdiff_t)d * dstStep;
                Sweep2<Fam, N1, N2, Al>(p, pSrc + (ptrdiff_t)d * srcStep, dA, dA + dstStep, end);
                Row<Fam, N1, N2, Al>(l, d, dA, width, end, true);
                Row<Fam, N1, N2, Al>(l, d + 1, dA + dstStep, width, end, true);
            }
        }
    }
    for (; d < height; ++d) Row<Fam, N1, N2, Al>(l, d, pDst + (ptrdiff_t)d * dstStep, width, 0, first);
}

typedef void (*WorkerFn)(const float*, int, float*, int, int, int, const float*, int, int, int, int);

// Width worker: N taps of every kernel row over the whole region; tap
// position t of kernel-row pass q at pKernel[3 - q * kernelStep - t]. A
// nonzero flag stores each float's first contribution.
template <class Fam, int N, bool Al>
void Worker(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height, const float* pKernel,
            int kernelStep, int /*kernelWidth*/, int kernelHeight, int flag) {
    Gather<Fam, N, 0, Al>(pSrc, srcStep, pDst, dstStep, width, height, pKernel, kernelStep, kernelHeight, 1,
                          flag != 0);
}

// 8-tap block pass: every whole block of every kernel row, the very first
// stored; with NR > 0 the NR remaining taps of every kernel row follow in
// the same sweep (families that load their windows).
template <class Fam, bool Al, int NR = 0>
void Blocks(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height, const float* pKernel,
            int kernelStep, int kernelWidth, int kernelHeight) {
    Gather<Fam, 8, NR, Al>(pSrc, srcStep, pDst, dstStep, width, height, pKernel, kernelStep, kernelHeight,
                           kernelWidth >> 3, true);
}

// The entry: steps to floats, the set chosen once from the four values as
// passed, then one width worker below 8 taps, else the block pass and one
// adding call for the kW & 7 remaining taps (one sweep of both where the
// family loads its windows).
template <class Fam>
KZR_FORCE_INLINE void Entry(const WorkerFn* aligned, const WorkerFn* unaligned,
                      void (*blocksNA)(const float*, int, float*, int, int, int, const float*, int, int, int),
                      const float* pSrc, int srcStep, int width, int height, const float* pKernel, int kernelStep,
                      int kW, int kH, float* pDst, int dstStep) {
    const int sF = srcStep >> 2, dF = dstStep >> 2;
    const bool al = (((uintptr_t)pSrc | (uintptr_t)pDst | (uintptr_t)(uint32_t)srcStep |
                      (uintptr_t)(uint32_t)dstStep) & 15) == 0;
    const WorkerFn* table = al ? aligned : unaligned;
    if (kW < 8) {
        table[kW](pSrc, sF, pDst, dF, width, height, pKernel, kernelStep, kW, kH, 1);
        return;
    }
    if constexpr (Fam::kLoads) {
        fv::For<8>([&](auto nr) KZR_ALWAYS_INLINE {
            if (nr != (kW & 7)) return;
            if (al) Blocks<Fam, true, nr>(pSrc, sF, pDst, dF, width, height, pKernel, kernelStep, kW, kH);
            else Blocks<Fam, false, nr>(pSrc, sF, pDst, dF, width, height, pKernel, kernelStep, kW, kH);
        });
        return;
    }
    if (al) Blocks<Fam, true>(pSrc, sF, pDst, dF, width, height, pKernel, kernelStep, kW, kH);
    else blocksNA(pSrc, sF, pDst, dF, width, height, pKernel, kernelStep, kW, kH);
    const int B8 = kW & ~7, N = kW & 7;
    if (N != 0) table[N](pSrc + Fam::kCh * B8, sF, pDst, dF, width, height, pKernel - B8, kernelStep, kW, kH, 0);
}

// The named members of each family and their kernel-width tables (slot 0
// repeats slot 1 and is never chosen).
#define J4Z4_ARGS                                                                                               \
    (const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height, const float* pKernel,     \
     int kernelStep, int kernelWidth, int kernelHeight, int flag)
#define J4Z4_PASS (pSrc, srcStep, pDst, dstStep, width, height, pKernel, kernelStep, kernelWidth, kernelHeight, flag)
#define J4Z4_MEMBER(C, N)                                                                      \
    static void owniFilter_32f_C##C##R_j4z4_##N J4Z4_ARGS { Worker<Fam##C, N, true> J4Z4_PASS; } \
    static void owniFilter_32f_C##C##R_j4z4_##N##NA J4Z4_ARGS { Worker<Fam##C, N, false> J4Z4_PASS; }
#define J4Z4_FAMILY(C)                                                                                         \
    J4Z4_MEMBER(C, 1) J4Z4_MEMBER(C, 2) J4Z4_MEMBER(C, 3) J4Z4_MEMBER(C, 4) J4Z4_MEMBER(C, 5) J4Z4_MEMBER(C, 6) \
    J4Z4_MEMBER(C, 7)                                                                                          \
    static void owniFilter_32f_C##C##R_j4z4_8NA(const float* pSrc, int srcStep, float* pDst, int dstStep,       \
                                               int width, int height, const float* pKernel, int kernelStep,    \
                                               int kernelWidth, int kernelHeight) {                            \
        Blocks<Fam##C, false>(pSrc, srcStep, pDst, dstStep, width, height, pKernel, kernelStep, kernelWidth,   \
                              kernelHeight);                                                                   \
    }                                                                                                          \
    static const WorkerFn filterTable_C##C##R[8] = {                                                           \
        owniFilter_32f_C##C##R_j4z4_1, owniFilter_32f_C##C##R_j4z4_1, owniFilter_32f_C##C##R_j4z4_2,           \
        owniFilter_32f_C##C##R_j4z4_3, owniFilter_32f_C##C##R_j4z4_4, owniFilter_32f_C##C##R_j4z4_5,           \
        owniFilter_32f_C##C##R_j4z4_6, owniFilter_32f_C##C##R_j4z4_7};                                         \
    static const WorkerFn filterTable_C##C##RNA[8] = {                                                         \
        owniFilter_32f_C##C##R_j4z4_1NA, owniFilter_32f_C##C##R_j4z4_1NA, owniFilter_32f_C##C##R_j4z4_2NA,     \
        owniFilter_32f_C##C##R_j4z4_3NA, owniFilter_32f_C##C##R_j4z4_4NA, owniFilter_32f_C##C##R_j4z4_5NA,     \
        owniFilter_32f_C##C##R_j4z4_6NA, owniFilter_32f_C##C##R_j4z4_7NA};

J4Z4_FAMILY(1)
J4Z4_FAMILY(3)
J4Z4_FAMILY(4)

}  // namespace j4z4
KZR_END

#define J4Z4_ENTRY(C)                                                                                           \
    KZRAPI void KZR_FN(ownFilter_32f_C##C##R_j4z4)(const float* pSrc, int srcStep, int width, int height,       \
                                                   const float* pKernel, int kernelStep, int kW, int kH,        \
                                                   float* pDst, int dstStep) {                                  \
        using namespace kzr::KZR_BUILD::j4z4;                                                                   \
        Entry<Fam##C>(filterTable_C##C##R, filterTable_C##C##RNA, owniFilter_32f_C##C##R_j4z4_8NA, pSrc, srcStep, \
                      width, height, pKernel, kernelStep, kW, kH, pDst, dstStep);                               \
    }

extern "C" {
J4Z4_ENTRY(1)
J4Z4_ENTRY(3)
J4Z4_ENTRY(4)
}

#endif  // KZR_IS_J4 || KZR_IS_J5 || KZR_IS_J6
