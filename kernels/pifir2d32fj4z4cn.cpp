// SSSE3-tier 2-D filter kernels for 32f images (j4, j5, j6): one, three and
// four interleaved channels, each with an aligned and an unaligned worker
// set.
//
// The scheme is a scatter. A row pass multiplies one footprint row by one
// kernel row (N taps, or an 8-tap block) and stores or adds the products into
// one destination row; the source rows are walked top to bottom and each one
// feeds every destination row it meets while they are in cache. The sums are
// built in the destination, so their association is fixed per family by its
// trees (Fam1, Fam3, Fam4 below) and by the order of the passes:
//   kW < 8:  one width worker, kernel rows bottom to top, the first stored;
//   kW >= 8: 8-tap blocks (kernel row by kernel row, block by block, the very
//            first stored), then the kW & 7 remaining taps of every kernel
//            row in one adding call of a width worker.
//
// One template serves every member: a step of E output floats loads the
// aligned (or unaligned) source vectors that its footprint covers, the last
// of them only in part where the step ends a row's footprint, and cuts the
// window of tap t of output vector k (floats 4k + Ch*t on) out of two
// neighbouring vectors by a byte-wise realignment. A row pass is 8-pixel
// steps (the last apart, with its loads narrowed), then a 4-, 2- and 1-pixel
// step as the width's low bits ask; steps that end a row store exactly their
// own floats. Nothing outside the footprint, the destination region and the
// taps in use is read or written.
#include <stddef.h>
#include <stdint.h>

#include "fvec4.h"
#include "kzr_build.h"

#if KZR_IS_J4 || KZR_IS_J5 || KZR_IS_J6

KZR_BEGIN
namespace j4z4 {

using fv::V;

// Trees of one group of N products p[0..N-1] (N = 8: an 8-tap block).
// Store(p): the group alone; Add(v, p): the group entering a running value.

// One channel: Q4 = (p0 + p3) + (p1 + p2), Q6 = (Q4 + p4) + p5.
struct Fam1 {
    static constexpr int kCh = 1;
    template <int N, class T>
    static KZR_INLINE T Q4(const T* p) {
        return (p[0] + p[3]) + (p[1] + p[2]);
    }
    template <int N, class T>
    static KZR_INLINE T Q6(const T* p) {
        return (Q4<N>(p) + p[4]) + p[5];
    }
    template <int N, class T>
    static KZR_INLINE T Store(const T* p) {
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
    static KZR_INLINE T Add(T v, const T* p) {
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

// Three channels: terms entering left to right, (p1 + p2) and (p6 + p7) one
// term each. A stored group starts from its first term, an added one from
// the running value; the single last pixel of an odd width adds the stored
// tree as one term (see Single in Step).
struct Fam3 {
    static constexpr int kCh = 3;
    template <int N, class T>
    static KZR_INLINE T Chain(T a, const T* p) {
        if constexpr (N == 1) return a;
        else if constexpr (N == 2) return a + p[1];
        else if constexpr (N == 3) return a + (p[1] + p[2]);
        else if constexpr (N == 4) return (a + p[3]) + (p[1] + p[2]);
        else if constexpr (N == 5) return ((a + p[4]) + p[3]) + (p[1] + p[2]);
        else if constexpr (N == 6) return (((a + p[3]) + (p[1] + p[2])) + p[4]) + p[5];
        else if constexpr (N == 7) return ((((a + p[3]) + (p[1] + p[2])) + p[4]) + p[5]) + p[6];
        else return ((((a + p[3]) + (p[1] + p[2])) + p[4]) + p[5]) + (p[6] + p[7]);
    }
    template <int N, class T>
    static KZR_INLINE T Store(const T* p) {
        return Chain<N>(p[0], p);
    }
    template <int N, class T>
    static KZR_INLINE T Add(T v, const T* p) {
        return Chain<N>(v + p[0], p);
    }
};

// Four channels: Q = (p0 + p1) + (p2 + p3).
struct Fam4 {
    static constexpr int kCh = 4;
    template <class T>
    static KZR_INLINE T Q(const T* p) {
        return (p[0] + p[1]) + (p[2] + p[3]);
    }
    template <int N, class T>
    static KZR_INLINE T Store(const T* p) {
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
    static KZR_INLINE T Add(T v, const T* p) {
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

// One group of N taps over a step of E output floats at s: the step's
// footprint is loaded as whole vectors (Last: the last one only up to the
// footprint's end; else whole, inside the next step's footprint), the window
// of tap t for output vector k (floats 4k + Ch*t on) is cut from two
// neighbouring vectors, and the products enter acc[k]. A: the vectors start
// on 16-byte boundaries.
template <class Fam, int N, int E, bool Last, bool A, Mode How>
KZR_INLINE void Group(const float* s, const V* T, V* acc) {
    constexpr int Ch = Fam::kCh;
    constexpr int F = E + Ch * (N - 1);
    constexpr int M = (F + 3) / 4;
    constexpr int Rest = Last ? F % 4 : 0;
    V v[M + 1];
    fv::For<M>([&](auto m) {
        if constexpr (m == M - 1 && Rest != 0) v[m] = fv::LoadPart<Rest>(s + 4 * m);
        else v[m] = fv::Load<A>(s + 4 * m);
    });
    v[M] = _mm_setzero_ps();
    fv::For<(E + 3) / 4>([&](auto k) {
        V p[N];
        fv::For<N>([&](auto t) {
            constexpr int o = 4 * k + Ch * t;
            p[t] = fv::Win<o % 4>(v[o / 4], v[Min(o / 4 + 1, M)]) * T[t];
        });
        if constexpr (How == kStore) acc[k] = Fam::template Store<N>(p);
        else if constexpr (How == kAdd) acc[k] = Fam::template Add<N>(acc[k], p);
        else acc[k] = acc[k] + Fam::template Store<N>(p);
    });
}

// Groups of one destination row, in the order they enter every output:
// ng source rows gs[g] (already offset to the group's first window column)
// and their broadcast taps T[g].
template <int N>
struct Groups {
    static constexpr int kMax = 8;
    const float* src[kMax];
    V T[kMax][N];
    int n;
};

// One step of E output floats at float f of the destination row: the groups
// in order, the first stored (First) or added to the destination's value,
// then one store of the step's floats (exactly E of them).
template <class Fam, int N, int E, bool Last, bool A, bool First, bool Single>
KZR_INLINE void Step(const Groups<N>& g, int f, float* d) {
    constexpr int K = (E + 3) / 4;
    constexpr Mode add = Single ? kAddWhole : kAdd;
    V acc[K];
    if constexpr (First) {
        Group<Fam, N, E, Last, A, kStore>(g.src[0] + f, g.T[0], acc);
    } else {
        fv::For<K>([&](auto k) { acc[k] = fv::LoadPart<Min(4, E - 4 * k), A>(d + 4 * k); });
        Group<Fam, N, E, Last, A, add>(g.src[0] + f, g.T[0], acc);
    }
    for (int j = 1; j < g.n; ++j) Group<Fam, N, E, Last, A, add>(g.src[j] + f, g.T[j], acc);
    fv::For<K>([&](auto k) { fv::StorePart<Min(4, E - 4 * k), A>(d + 4 * k, acc[k]); });
}

// One sweep of a destination row of w pixels: 8-pixel steps (the last with
// narrowed loads), then a 4-, 2- and 1-pixel step as the width asks.
template <class Fam, int N, bool Al, bool First>
void Sweep(const Groups<N>& g, float* d, int w) {
    constexpr int Ch = Fam::kCh;
    constexpr int E8 = 8 * Ch;
    const int n8 = w >> 3;
    int f = 0;
    for (int i = 1; i < n8; ++i, f += E8) Step<Fam, N, E8, false, Al, First, false>(g, f, d + f);
    if (n8 > 0) {
        Step<Fam, N, E8, true, Al, First, false>(g, f, d + f);
        f += E8;
    }
    if (w & 4) {
        Step<Fam, N, 4 * Ch, true, Al, First, false>(g, f, d + f);
        f += 4 * Ch;
    }
    if (w & 2) {
        Step<Fam, N, 2 * Ch, true, Al, First, false>(g, f, d + f);
        f += 2 * Ch;
    }
    // The last pixel starts on a vector boundary only in the four-channel
    // form.
    if (w & 1) Step<Fam, N, Ch, true, Al && Ch == 4, First, Ch == 3>(g, f, d + f);
}

// Every destination row receives its groups in the order of the scatter
// scheme (kernel rows from the bottom, footprint rows from the row itself
// down; within a kernel row its 8-tap blocks left to right): group
// g = q * B + b is kernel-row pass q (footprint row d + q, taps at
// pKernel[3 - q * kernelStep - 8b - t]) and block b (window columns 8b on).
// The groups of a row are taken a few at a time, each chunk summed in
// registers along the row, so the destination is read and written once per
// chunk instead of once per group; the value of every float is the same.
template <class Fam, int N, bool Al>
void Gather(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height, const float* pKernel,
            int kernelStep, int kH, int B, bool first) {
    const int total = kH * B;
    Groups<N> g;
    for (int d = 0; d < height; ++d) {
        float* dr = pDst + (ptrdiff_t)d * dstStep;
        for (int g0 = 0; g0 < total; g0 += Groups<N>::kMax) {
            g.n = Min(Groups<N>::kMax, total - g0);
            for (int j = 0; j < g.n; ++j) {
                const int q = (g0 + j) / B, b = (g0 + j) - q * B;
                g.src[j] = pSrc + (ptrdiff_t)(d + q) * srcStep + 8 * Fam::kCh * b;
                const float* taps = pKernel + 3 - (ptrdiff_t)q * kernelStep - 8 * b;
                for (int t = 0; t < N; ++t) g.T[j][t] = _mm_set1_ps(taps[-t]);
            }
            if (first && g0 == 0) Sweep<Fam, N, Al, true>(g, dr, width);
            else Sweep<Fam, N, Al, false>(g, dr, width);
        }
    }
}

typedef void (*WorkerFn)(const float*, int, float*, int, int, int, const float*, int, int, int, int);

// Width worker: N taps of every kernel row over the whole region; tap
// position t of kernel-row pass q at pKernel[3 - q * kernelStep - t]. A
// nonzero flag stores each float's first contribution.
template <class Fam, int N, bool Al>
void Worker(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height, const float* pKernel,
            int kernelStep, int /*kernelWidth*/, int kernelHeight, int flag) {
    Gather<Fam, N, Al>(pSrc, srcStep, pDst, dstStep, width, height, pKernel, kernelStep, kernelHeight, 1, flag != 0);
}

// 8-tap block pass: every whole block of every kernel row, the very first
// stored.
template <class Fam, bool Al>
void Blocks(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height, const float* pKernel,
            int kernelStep, int kernelWidth, int kernelHeight) {
    Gather<Fam, 8, Al>(pSrc, srcStep, pDst, dstStep, width, height, pKernel, kernelStep, kernelHeight,
                       kernelWidth >> 3, true);
}

// The entry: steps to floats, the set chosen once from the four values as
// passed, then one width worker below 8 taps, else the block pass and one
// adding call for the kW & 7 remaining taps.
template <class Fam>
KZR_INLINE void Entry(const WorkerFn* aligned, const WorkerFn* unaligned,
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
