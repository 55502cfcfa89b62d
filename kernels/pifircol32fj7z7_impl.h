// AVX column filter kernels for 8u, 16u and 16s images, one channel and
// four channels with the destination alpha kept (the four-channel form is the
// one-channel kernel on four times the width with the alpha-keeping
// finaliser).
//
// Each output row is summed in the caller's float accumulator row, one pass
// of up to eight footprint rows at a time: for every element the products of
// the pass's rows, each rounded to float, in a fixed grouping, joined to the
// running value (passes that add) at a fixed place. A pass runs across the
// row in steps of 8 elements, then one of 4, one of 2 and the last element
// alone; workers of 3 to 5 rows take the part below width rounded down to 16
// in steps of 16. The step of 1 groups serially and adds the running value
// last; the steps of 16 of the 5-row worker have a grouping of their own.
//
// Kernels below 8 taps go whole to the worker of that many rows (flag 1: it
// does every output row, storing; it sums two output rows per sweep, so each
// footprint row is loaded and widened once for both, the second row's sums
// held in a stack chunk and converted chunk by chunk). Longer ones: for each output row the
// entry runs its passes of eight rows (the first stores), then the worker of
// K mod 8 rows adds the rest (flag 0) and converts; worker 0 only converts.
//
// Memory: each step loads exactly the samples it sums from each footprint
// row; the accumulator row is touched at elements 0 .. width - 1 only.
#ifndef PIFIRCOL32FJ7Z7_IMPL_H
#define PIFIRCOL32FJ7Z7_IMPL_H

// The sample loads, the groupings' helpers and the finalisers (the
// alpha-keeping ones with the row kernels) are the gather template's.
#include "pifirrow32fj7z7_impl.h"

#if KZR_IS_J7

KZR_BEGIN
namespace column {

using namespace lanes;
using gather::D4;
using gather::For;
using gather::J;
using gather::Sample;
using gather::Serial;

// Kinds of step, as they decide the grouping: the steps of 8, 4 and 2 (and
// of 16 but for worker 5), the steps of 16 of worker 5, the step of 1.
enum class Cls { Vector, Wide5, One };

// The grouping of one pass of N rows (N = 8: the entry's passes).
template <int N, Cls C, bool S, class V>
KZR_FORCE_INLINE V Group(const V* p, V a) {
    if constexpr (C == Cls::One) {
        return J<S>(a, Serial<N>(p));
    } else if constexpr (C == Cls::Wide5) {
        static_assert(N == 5, "only the 5-row worker groups its steps of 16 apart");
        return (J<S>(a, p[0]) + p[1]) + (p[2] + (p[3] + p[4]));
    } else if constexpr (N <= 4) {
        return J<S>(a, Serial<N>(p));  // up to four products: (p0 + p1) + (p2 + p3)
    } else {
        const V q = J<S>(a, D4(p));
        if constexpr (N == 5) return p[4] + q;
        else if constexpr (N == 6) return (p[4] + p[5]) + q;
        else if constexpr (N == 7) return (p[4] + p[5]) + (p[6] + q);
        else return (p[4] + p[5]) + (p[6] + (p[7] + q));
    }
}

// Loads of n samples (8, 4, 2 or 1) widened to float.
template <class T>
struct Col {
    static KZR_FORCE_INLINE __m256 L8(const T* p) { return Sample<T>::Load8(p); }
    static KZR_FORCE_INLINE __m128 L4(const T* p) {
        return ConvertTo(F32x4(), Sample<T>::Widen(Sample<T>::Raw4(p)));
    }
    static KZR_FORCE_INLINE __m128 L2(const T* p) {
        return ConvertTo(F32x4(), Sample<T>::Widen(LoadN<2>(Wide<T>(), p)));
    }
};

// One pass of N footprint rows (row j at s + j x sstep, tap taps[-j]) for
// Outs output rows at once (output o reads rows o .. o + N - 1, so each
// sample is loaded and widened once for all of them), over elements
// [x0, x1) of a row `width` elements wide: x0 a multiple of 16, and x1 too
// unless it is the row's end, so that every element keeps its kind of step.
// Output o's element x goes to out[o][x - x0]; stores when S.
template <class T, int N, bool S, int Outs = 1>
void Pass(const T* s, ptrdiff_t sstep, ptrdiff_t x0, ptrdiff_t x1, ptrdiff_t width, const float* taps,
          float* const* out) {
    constexpr int kLoads = N + Outs - 1;
    __m256 t[N];
    const T* r[kLoads];
    For<N>([&](auto j) KZR_ALWAYS_INLINE { t[j] = LoadDup(F32x8(), taps - j); });
    For<kLoads>([&](auto i) KZR_ALWAYS_INLINE { r[i] = s + i * sstep; });
    // One step of n elements at x: load, multiply, group, for every output.
    auto step = [&](ptrdiff_t x, auto n, auto cls) {
        constexpr int kN = decltype(n)::value;
        constexpr Cls kC = decltype(cls)::value;
        typedef Vec<typename std::conditional<kN == 8, F32x8, F32x4>::type> V;
        V c[kLoads];
        For<kLoads>([&](auto i) KZR_ALWAYS_INLINE {
            if constexpr (kN == 8) c[i] = Col<T>::L8(r[i] + x);
            else if constexpr (kN == 4) c[i] = Col<T>::L4(r[i] + x);
            else c[i] = Col<T>::L2(r[i] + x);
        });
        For<Outs>([&](auto o) KZR_ALWAYS_INLINE {
            V p[N];
            For<N>([&](auto j) KZR_ALWAYS_INLINE {
                if constexpr (kN == 8) p[j] = c[o + j] * t[j];
                else p[j] = c[o + j] * LowerHalf(t[j]);
            });
            float* a = out[o] + (x - x0);
            if constexpr (kN == 8) {
                const V old = S ? Zero(F32x8()) : LoadU(F32x8(), a);
                StoreU(a, Group<N, kC, S>(p, old));
            } else if constexpr (kN == 4) {
                const V old = S ? Zero(F32x4()) : LoadU(F32x4(), a);
                StoreU(a, Group<N, Cls::Vector, S>(p, old));
            } else {
                const V old = S ? Zero(F32x4()) : LoadN<2>(F32x4(), a);
                StoreN<2>(a, Group<N, Cls::Vector, S>(p, old));
            }
        });
    };
    typedef std::integral_constant<int, 8> Eight;
    typedef std::integral_constant<Cls, Cls::Vector> Vector;
    ptrdiff_t x = x0;
    if constexpr (N >= 3 && N <= 5) {
        typedef std::integral_constant<Cls, N == 5 ? Cls::Wide5 : Cls::Vector> Wide;
        const ptrdiff_t e16 = width & ~(ptrdiff_t)15;
        for (; x < (x1 < e16 ? x1 : e16); x += 16) step(x, Eight{}, Wide{}), step(x + 8, Eight{}, Wide{});
    }
    const ptrdiff_t e8 = width & ~(ptrdiff_t)7;
    for (; x < (x1 < e8 ? x1 : e8); x += 8) step(x, Eight{}, Vector{});
    if (x1 < width) return;
    if (width & 4) step(x, std::integral_constant<int, 4>{}, Vector{}), x += 4;
    if (width & 2) step(x, std::integral_constant<int, 2>{}, Vector{}), x += 2;
    if (width & 1)
        For<Outs>([&](auto o) KZR_ALWAYS_INLINE {
            float p[N];
            For<N>([&](auto j) KZR_ALWAYS_INLINE { p[j] = Sample<T>::One(r[o + j] + x) * taps[-j]; });
            float* a = out[o] + (x - x0);
            *a = Group<N, Cls::One, S>(p, S ? 0.0f : *a);
        });
}

// One pass over a whole row into acc.
template <class T, int N, bool S>
void PassRow(const T* s, ptrdiff_t sstep, ptrdiff_t width, const float* taps, float* acc) {
    Pass<T, N, S>(s, sstep, 0, width, width, taps, &acc);
}

template <class T, bool Alpha>
struct ColumnFilter {
    // A worker: source, source step (elements), destination, destination step
    // (elements), width (elements), height, tap of the first footprint row,
    // kernel length (unread), accumulation flag, accumulator row.
    typedef void (*Worker)(const T*, int, T*, int, int, int, const float*, int, int, float*);
    struct Table {
        Worker slot[8];
    };

    // Floats of the second output row held at once: chunks keep every
    // element's kind of step, so they are cut at multiples of 16.
    static constexpr int kChunk = 1024;
    static_assert(kChunk % 16 == 0, "chunks are cut at multiples of 16 elements");

    static void Finish(const float* acc, T* dst, int width) { gather::Fin<T, Alpha>::Run(acc, dst, width); }

    // Worker N: N footprint rows per output row; worker 0 only converts.
    template <int N>
    static void Work(const T* src, int sstep, T* dst, int dstep, int width, int height, const float* last, int K,
                     int flag, float* acc) {
        (void)K;
        if constexpr (N == 0) {
            (void)src, (void)sstep, (void)dstep, (void)height, (void)last, (void)flag;
            Finish(acc, dst, width);
        } else if (flag != 0) {
            // Output rows in pairs, sharing every footprint row's loads: the
            // first row's sums in acc, the second's in a stack chunk that is
            // converted chunk by chunk.
            alignas(32) float second[kChunk];
            int y = 0;
            for (; y + 1 < height; y += 2) {
                const T* s = src + (ptrdiff_t)y * sstep;
                T* d = dst + (ptrdiff_t)y * dstep;
                for (ptrdiff_t x0 = 0, x1; x0 < width; x0 = x1) {
                    x1 = width - x0 > kChunk ? x0 + kChunk : width;
                    float* const out[2] = {acc + x0, second};
                    Pass<T, N, true, 2>(s, sstep, x0, x1, width, last, out);
                    Finish(second, d + dstep + x0, (int)(x1 - x0));
                }
                Finish(acc, d, width);
            }
            if (y < height) {
                PassRow<T, N, true>(src + (ptrdiff_t)y * sstep, sstep, width, last, acc);
                Finish(acc, dst + (ptrdiff_t)y * dstep, width);
            }
        } else {
            PassRow<T, N, false>(src, sstep, width, last, acc);
            Finish(acc, dst, width);
        }
    }

    static constexpr Table MakeTable() {
        return Table{{&Work<0>, &Work<1>, &Work<2>, &Work<3>, &Work<4>, &Work<5>, &Work<6>, &Work<7>}};
    }

    // The entry: byte steps in, element steps to the workers.
    static void Entry(const T* src, int srcStep, int width, int height, const float* last, int K, T* dst,
                      int dstStep, float* acc, const Table& table) {
        const int sstep = sizeof(T) == 2 ? srcStep >> 1 : srcStep;
        const int dstep = sizeof(T) == 2 ? dstStep >> 1 : dstStep;
        if (K < 8) {
            table.slot[K](src, sstep, dst, dstep, width, height, last, K, 1, acc);
            return;
        }
        const int k8 = K & ~7;
        const Worker rest = table.slot[K & 7];
        for (int y = 0; y < height; ++y) {
            const T* s = src + (ptrdiff_t)y * sstep;
            T* d = dst + (ptrdiff_t)y * dstep;
            PassRow<T, 8, true>(s, sstep, width, last, acc);
            for (int b = 8; b < k8; b += 8) PassRow<T, 8, false>(s + (ptrdiff_t)b * sstep, sstep, width, last - b, acc);
            rest(s + (ptrdiff_t)k8 * sstep, sstep, d, dstep, width, height, last - k8, K, 0, acc);
        }
    }
};

}  // namespace column
KZR_END

// A column kernel entry of the build and its worker table `table`.
#define COLUMN_KERNEL(name, table, T, Alpha)                                                                \
    KZR_BEGIN                                                                                               \
    namespace {                                                                                             \
    constexpr column::ColumnFilter<T, Alpha>::Table table = column::ColumnFilter<T, Alpha>::MakeTable();    \
    }                                                                                                       \
    KZR_END                                                                                                 \
    extern "C" KZRAPI void KZR_FN(name)(const T* pSrc, int srcStep, int width, int height, const float* pKLast, \
                                        int K, T* pDst, int dstStep, float* pAcc) {                         \
        kzr::KZR_BUILD::column::ColumnFilter<T, Alpha>::Entry(pSrc, srcStep, width, height, pKLast, K, pDst,  \
                                                              dstStep, pAcc, kzr::KZR_BUILD::table);         \
    }

// The two column entries of one sample type.
#define COLUMN_KERNELS(tag, T)                                                               \
    COLUMN_KERNEL(ownFilterColumn32f_##tag##_C1R_j7z7, FilterColumnTable_C1R, T, false)      \
    COLUMN_KERNEL(ownFilterColumn32f_##tag##_AC4R_j7z7, FilterColumnTable_AC4R, T, true)

#endif  // KZR_IS_J7
#endif  // PIFIRCOL32FJ7Z7_IMPL_H
