// AVX 2-D filter kernels for 32s images, one, three and four channels: each
// output row is gathered in the caller's double accumulator row and converted
// to int32 (half away from zero, saturated) by the 64f finaliser.
//
// Structure: width workers Work<N> (N = 1..7 taps of every kernel row, 0 only
// converts) reached through a table of 8 slots, and the driver, which hands a
// kernel narrower than 8 taps whole to one worker (flag 1) and otherwise sums
// the 8-tap blocks of each output row itself and calls worker kW mod 8
// (flag 0) to add the remaining taps and convert.
//
// Arithmetic: every sample and tap is widened to double exactly, each product
// is one double multiplication and each sum one double addition in the
// caller's rounding mode, never fused. A pass (N taps of one kernel row, or
// one 8-tap block) updates every output in the fixed grouping of Group<>. The
// passes reach each output in their order: kernel rows top to bottom, the
// blocks of a row left to right, the remaining taps of every row last.
//
// Schedule: vectors of 4 doubles hold 4 consecutive output samples (of any
// channels), so tap t's products come from the 4 samples ch x t further on,
// loaded and converted at once. A run of passes (up to kMaxPasses kernel rows
// or blocks) is applied to 8 outputs at a time in registers and the sum is
// stored once, instead of one sweep of the accumulator row per pass; each
// output still receives the passes in order, so the bits are the same.
//
// Memory: a vector reads exactly its 4 samples, and the outputs near a row's
// end that do not fill a vector are computed one by one, so nothing outside
// the footprint is read; the accumulator row is touched in floats 0 ..
// channels x width - 1 only, and the destination only by the finaliser.
#include "gather_j7_impl.h"  // For<> (unrolled loops), J<> (a + x, or x when storing)

#if KZR_IS_J7

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

KZR_BEGIN
namespace gather64 {

using namespace lanes;
using gather::For;
using gather::J;

// Kinds of output, as they decide the grouping: the vector steps (every
// output of one and four channels), the last two floats of a three-channel
// 2-pixel step in an adding pass, and the last pixel of an odd
// three-channel row.
enum class Kind { Body, PairHi, Single };

// The grouping of a pass of N products p (N = 8: a tap block) onto the
// running value a, for double, __m256d alike.
template <int N, Kind C, bool S, class V>
KZR_FORCE_INLINE V Group(const V* p, V a) {
    if constexpr (C == Kind::PairHi) {
        return J<S>(a, Group<N, Kind::Body, true>(p, a));
    } else if constexpr (C == Kind::Single) {
        const auto q = [&] { return (p[0] + p[1]) + (p[2] + p[3]); };
        if constexpr (N == 1) return J<S>(a, p[0]);
        else if constexpr (N == 2) return J<S>(a, p[0]) + p[1];
        else if constexpr (N == 3) return (J<S>(a, p[0]) + p[1]) + p[2];
        else if constexpr (N == 4) return (J<S>(a, p[0]) + p[1]) + (p[2] + p[3]);
        else if constexpr (N == 5) return J<S>(a, q()) + p[4];
        else if constexpr (N == 6) return (J<S>(a, q()) + p[4]) + p[5];
        else if constexpr (N == 7) return (J<S>(a, q()) + p[4]) + (p[5] + p[6]);
        else return ((J<S>(a, q()) + p[4]) + p[7]) + (p[5] + p[6]);
    } else {
        const auto q = [&] { return (p[0] + p[3]) + (p[1] + p[2]); };
        if constexpr (N == 1) return J<S>(a, p[0]);
        else if constexpr (N == 2) return J<S>(a, p[0]) + p[1];
        else if constexpr (N == 3) return J<S>(a, p[0]) + (p[1] + p[2]);
        else if constexpr (N == 4) return (J<S>(a, p[0]) + p[3]) + (p[1] + p[2]);
        else if constexpr (N == 5) return J<S>(a, q()) + p[4];
        else if constexpr (N == 6) return (J<S>(a, q()) + p[4]) + p[5];
        else if constexpr (N == 7) return (J<S>(a, q()) + p[4]) + (p[5] + p[6]);
        else return ((J<S>(a, q()) + p[4]) + p[7]) + (p[5] + p[6]);
    }
}

// A run of passes over one output row: pass i reads the source row at
// src + off[i] and applies taps w[i * N .. i * N + N - 1] (widened).
struct Run {
    const int32_t* src;
    const ptrdiff_t* off;
    const double* w;
    int n;
};

// Outputs [e0, e1) of kind C, one at a time.
template <int Ch, int N, Kind C>
KZR_FORCE_INLINE void Singles(const Run& r, bool store, double* acc, ptrdiff_t e0, ptrdiff_t e1) {
    for (ptrdiff_t e = e0; e < e1; ++e) {
        double a = store ? 0.0 : acc[e];
        for (int i = 0; i < r.n; ++i) {
            const int32_t* s = r.src + r.off[i] + e;
            double p[N];
            For<N>([&](auto t) KZR_ALWAYS_INLINE { p[t] = (double)s[Ch * t] * r.w[i * N + t]; });
            a = (store && i == 0) ? Group<N, C, true>(p, a) : Group<N, C, false>(p, a);
        }
        acc[e] = a;
    }
}

// V vectors (4 outputs each) from output e, every pass of the run.
template <int Ch, int N, int V>
KZR_FORCE_INLINE void Vectors(const Run& r, bool store, double* acc, ptrdiff_t e) {
    __m256d a[V];
    int i = 0;
    auto products = [&](int pass, int v, __m256d* p) {
        const int32_t* s = r.src + r.off[pass] + e + 4 * v;
        For<N>([&](auto t) KZR_ALWAYS_INLINE { p[t] = LoadWiden(F64x4(), s + Ch * t) * LoadDup(F64x4(), r.w + pass * N + t); });
    };
    if (store) {
        For<V>([&](auto v) KZR_ALWAYS_INLINE {
            __m256d p[N];
            products(0, v, p);
            a[v] = Group<N, Kind::Body, true>(p, Zero(F64x4()));
        });
        i = 1;
    } else {
        For<V>([&](auto v) KZR_ALWAYS_INLINE { a[v] = LoadU(F64x4(), acc + e + 4 * v); });
    }
    for (; i < r.n; ++i)
        For<V>([&](auto v) KZR_ALWAYS_INLINE {
            __m256d p[N];
            products(i, v, p);
            a[v] = Group<N, Kind::Body, false>(p, a[v]);
        });
    For<V>([&](auto v) KZR_ALWAYS_INLINE { StoreU(acc + e + 4 * v, a[v]); });
}

// A run over a whole output row `width` pixels wide: the vector outputs, then
// those left over (one channel: up to 3 at the end; three channels: the last
// two floats of a 2-pixel step and the last pixel).
template <int Ch, int N>
void Apply(const Run& r, bool store, double* acc, ptrdiff_t width) {
    ptrdiff_t body;  // vector outputs
    if constexpr (Ch == 3) body = 3 * (width & ~(ptrdiff_t)3) + ((width & 2) ? 4 : 0);
    else body = (Ch * width) & ~(ptrdiff_t)3;
    ptrdiff_t e = 0;
    for (; e + 8 <= body; e += 8) Vectors<Ch, N, 2>(r, store, acc, e);
    if (e < body) Vectors<Ch, N, 1>(r, store, acc, e);
    if constexpr (Ch == 1) {
        Singles<Ch, N, Kind::Body>(r, store, acc, body, width);
    } else if constexpr (Ch == 3) {
        if (width & 2) Singles<Ch, N, Kind::PairHi>(r, store, acc, body, body + 2);
        if (width & 1) Singles<Ch, N, Kind::Single>(r, store, acc, 3 * width - 3, 3 * width);
    }
}

// Passes handled in registers at a time (their widened taps on the stack).
constexpr int kMaxPasses = 32;

template <int Ch>
struct Gather64 {
    typedef void (*Worker)(const int32_t*, int, int32_t*, int, int, int, const float*, int, int, int, int, double*);
    struct Table {
        Worker slot[8];
    };

    static void Finish(const double* acc, int32_t* dst, int width) {
        KZR_FN(ownkzrsCnvrtFin_64f32s_Sfs)(acc, dst, Ch * width, 0);
    }

    // The passes p = p0 .. p0 + n - 1 of a list over one output row, given
    // by at(p, &source offset, &tap pointer): N taps read backwards.
    template <int N, class At>
    static void Passes(const int32_t* src, int count, bool store, double* acc, int width, At&& at) {
        ptrdiff_t off[kMaxPasses];
        double w[kMaxPasses * N];
        for (int p0 = 0; p0 < count; p0 += kMaxPasses) {
            const int n = count - p0 < kMaxPasses ? count - p0 : kMaxPasses;
            for (int i = 0; i < n; ++i) {
                const float* taps;
                at(p0 + i, &off[i], &taps);
                for (int t = 0; t < N; ++t) w[i * N + t] = (double)taps[-t];
            }
            Apply<Ch, N>(Run{src, off, w, n}, store && p0 == 0, acc, width);
        }
    }

    // Width worker N: N taps of every kernel row; flag 1 filters the band
    // (kernel row 0 stores), flag 0 adds to one output row. Worker 0 only
    // converts.
    template <int N>
    static void Work(const int32_t* src, int sstep, int32_t* dst, int dstep, int width, int height,
                     const float* last, int kstep, int kW, int kH, int flag, double* acc) {
        (void)kW;
        if constexpr (N == 0) {
            (void)src, (void)sstep, (void)dstep, (void)height, (void)last, (void)kstep, (void)kH, (void)flag;
            Finish(acc, dst, width);
        } else {
            auto at = [&](int r, ptrdiff_t* off, const float** taps) {
                *off = (ptrdiff_t)r * sstep;
                *taps = last - (ptrdiff_t)r * kstep;
            };
            if (flag != 0) {
                for (int y = 0; y < height; ++y) {
                    Passes<N>(src + (ptrdiff_t)y * sstep, kH, true, acc, width, at);
                    Finish(acc, dst + (ptrdiff_t)y * dstep, width);
                }
            } else {
                Passes<N>(src, kH, false, acc, width, at);
                Finish(acc, dst, width);
            }
        }
    }

    static constexpr Table MakeTable() {
        return Table{{&Work<0>, &Work<1>, &Work<2>, &Work<3>, &Work<4>, &Work<5>, &Work<6>, &Work<7>}};
    }

    // The kernel driver: byte steps in, element steps to the workers.
    static void Drive(const int32_t* src, int srcStep, int width, int height, const float* last, int kstep,
                      int kW, int kH, int32_t* dst, int dstStep, double* acc, const Table& table) {
        if (width < 1 || kW < 1 || kH < 1) return;  // outside the callers' contract
        const int sstep = srcStep >> 2, dstep = dstStep >> 2;
        if (kW < 8) {
            table.slot[kW](src, sstep, dst, dstep, width, height, last, kstep, kW, kH, 1, acc);
            return;
        }
        // Per output row: the 8-tap blocks of every kernel row in order (the
        // first stores), then worker kW mod 8 adds the rest and converts.
        const int nb = kW / 8;
        for (int y = 0; y < height; ++y) {
            const int32_t* row = src + (ptrdiff_t)y * sstep;
            Passes<8>(row, kH * nb, true, acc, width, [&](int p, ptrdiff_t* off, const float** taps) {
                const int r = p / nb, b = p % nb;
                *off = (ptrdiff_t)r * sstep + Ch * 8 * b;
                *taps = last - (ptrdiff_t)r * kstep - 8 * b;
            });
            table.slot[kW & 7](row + Ch * 8 * nb, sstep, dst + (ptrdiff_t)y * dstep, dstep, width, height,
                               last - 8 * nb, kstep, kW, kH, 0, acc);
        }
    }
};

constexpr Gather64<1>::Table filterTable_C1R = Gather64<1>::MakeTable();
constexpr Gather64<3>::Table filterTable_C3R = Gather64<3>::MakeTable();
constexpr Gather64<4>::Table filterTable_C4R = Gather64<4>::MakeTable();

}  // namespace gather64
KZR_END

#define G64_KERNEL(name, ch, table)                                                                          \
    extern "C" KZRAPI void KZR_FN(name)(const int32_t* pSrc, int srcStep, int width, int height,             \
                                        const float* pKLast, int kStep, int kW, int kH, int32_t* pDst,        \
                                        int dstStep, double* pAcc) {                                          \
        using namespace kzr::KZR_BUILD::gather64;                                                             \
        Gather64<ch>::Drive(pSrc, srcStep, width, height, pKLast, kStep, kW, kH, pDst, dstStep, pAcc, table); \
    }

G64_KERNEL(ownFilter32f_32s_C1R_j7z7, 1, filterTable_C1R)
G64_KERNEL(ownFilter32f_32s_C3R_j7z7, 3, filterTable_C3R)
G64_KERNEL(ownFilter32f_32s_C4R_j7z7, 4, filterTable_C4R)

#undef G64_KERNEL

#endif  // KZR_IS_J7
