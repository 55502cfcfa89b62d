// AVX row filter kernels for 8u, 16u and 16s images, one, three and four
// channels (four with the destination alpha kept or not).
//
// A row filter is the integer 2-D gather with a single kernel row: the same
// 8-tap blocks, the same width workers and, per channel form and kind of
// x-block, the same grouping of the single-precision additions. So the row
// kernels are thin adapters on gather_j7_impl.h: the row worker signature
// (no kernel step or height) over Gather<T, T, Form>::Work, an entry that
// runs the gather's tap blocks for kernels of 8 taps or more and hands each
// row to its own table's worker K mod 8 (flag 0). Rows go one at a time: a
// source row feeds only its own output row, so there is nothing to share.
//
// The four-channel row form (two whole pixels per 8-lane vector, so every
// window is a whole 128-bit half) has its own blocking and loads, stated
// here; its grouping (GroupC4) and the alpha-keeping finalisers come with
// the template.
#ifndef PIFIRROW32FJ7Z7_IMPL_H
#define PIFIRROW32FJ7Z7_IMPL_H

#include "gather_j7_impl.h"

#if KZR_IS_J7

KZR_BEGIN
namespace gather {

// Four interleaved channels of a row, in floats f = 4 x pixel + channel.
// Body: 32-float blocks (8 pixels, four vectors of two pixels each). Then a
// 4-pixel step (two vectors) when width & 4, a 2-pixel step when width & 2
// and the last pixel alone (4 lanes) when width is odd. Every float is
// summed in GroupC4's grouping wherever it lies.
template <bool Alpha>
struct FormRowC4 : FormBase<4, 4, 1, Alpha>, GroupC4 {
    // One tail step of `floats` floats (16, 8 or 4) at acc.
    template <class T, int K, bool S, int Floats>
    static KZR_FORCE_INLINE void Step(const T* s, const float* taps, float* acc) {
        const TailBlock<T, Floats + 4 * (K - 1)> t(s);
        if constexpr (Floats == 4) {
            __m128 p[K];
            t.template Products<K, 4, 0>(taps, p);
            const __m128 a = S ? Zero(F32x4()) : LoadU(F32x4(), acc);
            StoreU(acc, G<K, Cls::Body, S>(p, a));
        } else {
            For<Floats / 8>([&](auto u) KZR_ALWAYS_INLINE {
                __m256 p[K];
                t.template Products<K, 4, 8 * u>(taps, p);
                const __m256 a = S ? Zero(F32x8()) : LoadU(F32x8(), acc + 8 * u);
                StoreU(acc + 8 * u, G<K, Cls::Body, S>(p, a));
            });
        }
    }

    // Floats from 4 x (width rounded down to 8) on; acc at that float.
    template <class T, int K, bool S>
    static void Tails(const T* s, ptrdiff_t width, const float* taps, float* acc) {
        ptrdiff_t f = 4 * (width & ~(ptrdiff_t)7);
        float* a = acc;
        if (width & 4) Step<T, K, S, 16>(s + f, taps, a), f += 16, a += 16;
        if (width & 2) Step<T, K, S, 8>(s + f, taps, a), f += 8, a += 8;
        if (width & 1) Step<T, K, S, 4>(s + f, taps, a);
    }
};

// The row forms: the 2-D forms' groupings, blockings and loads, one output
// row at a time (a source row serves only its own output row, so nothing is
// shared between rows and each row is one chunk and one finaliser call).
template <class F>
struct OneRow : F {
    static constexpr int kRows = 1;
};
typedef OneRow<FormC1> FormRowC1;
typedef OneRow<FormC3> FormRowC3;

// ---------------------------------------------------------------------------
// Row kernels
// ---------------------------------------------------------------------------

template <class T, class F>
struct RowFilter {
    typedef Gather<T, T, F> G;
    // A tap worker: source, source step (elements), destination, destination
    // step (elements), width, height, last-tap pointer, kernel length
    // (unread), accumulation flag, accumulator row.
    typedef void (*Worker)(const T*, int, T*, int, int, int, const float*, int, int, float*);
    struct Table {
        Worker slot[8];
    };

    // Tap worker N: the gather's width worker N on one kernel row.
    template <int N>
    static void Work(const T* src, int sstep, T* dst, int dstep, int width, int height, const float* last, int K,
                     int flag, float* acc) {
        G::template Work<N>(src, sstep, dst, dstep, width, height, last, 0, K, 1, flag, acc);
    }

    static constexpr Table MakeTable() {
        return Table{{&Work<0>, &Work<1>, &Work<2>, &Work<3>, &Work<4>, &Work<5>, &Work<6>, &Work<7>}};
    }

    // The entry: byte steps in, element steps to the workers. Kernels below
    // 8 taps go whole to one worker (flag 1); longer ones are summed in 8-tap
    // blocks, then worker K mod 8 adds the rest of each row and converts it.
    static void Entry(const T* src, int srcStep, int width, int height, const float* last, int K, T* dst,
                      int dstStep, float* acc, const Table& table) {
        // Outside the callers' contract (narrower regions go elsewhere): no
        // load may reach before a row's first sample.
        if (width < 8 || K < 1) return;
        const int sstep = sizeof(T) == 2 ? srcStep >> 1 : srcStep;
        const int dstep = sizeof(T) == 2 ? dstStep >> 1 : dstStep;
        if (K < 8) {
            table.slot[K](src, sstep, dst, dstep, width, height, last, K, 1, acc);
            return;
        }
        const int nb = K / 8;
        const Worker rest = table.slot[K & 7];
        G::template Strips<8>(src, sstep, width, height, last, 0, 1, nb, acc,
                              [&](int y, ptrdiff_t x0, ptrdiff_t x1, float* strip) {
                                  rest(src + (ptrdiff_t)y * sstep + F::kCh * (8 * nb + x0), sstep,
                                       dst + (ptrdiff_t)y * dstep + F::kCh * x0, dstep, (int)(x1 - x0), height,
                                       last - 8 * nb, K, 0, strip);
                              });
    }
};

}  // namespace gather
KZR_END

// A row kernel entry of the build and its worker table `table` (constant
// data of the including source), which the entry alone reaches.
#define ROW_KERNEL(name, table, T, Form)                                                                       \
    KZR_BEGIN                                                                                                  \
    namespace {                                                                                                \
    constexpr gather::RowFilter<T, gather::Form>::Table table = gather::RowFilter<T, gather::Form>::MakeTable(); \
    }                                                                                                          \
    KZR_END                                                                                                    \
    extern "C" KZRAPI void KZR_FN(name)(const T* pSrc, int srcStep, int width, int height, const float* pKLast,  \
                                        int K, T* pDst, int dstStep, float* pAcc) {                            \
        kzr::KZR_BUILD::gather::RowFilter<T, kzr::KZR_BUILD::gather::Form>::Entry(                              \
            pSrc, srcStep, width, height, pKLast, K, pDst, dstStep, pAcc, kzr::KZR_BUILD::table);                \
    }

// The four row entries of one sample type.
#define ROW_KERNELS(tag, T)                                                                    \
    ROW_KERNEL(ownFilterRow32f_##tag##_C1R_j7z7, FilterRowTable_C1R, T, FormRowC1)          \
    ROW_KERNEL(ownFilterRow32f_##tag##_C3R_j7z7, FilterRowTable_C3R, T, FormRowC3)          \
    ROW_KERNEL(ownFilterRow32f_##tag##_C4R_j7z7, FilterRowTable_C4R, T, FormRowC4<false>)   \
    ROW_KERNEL(ownFilterRow32f_##tag##_AC4R_j7z7, FilterRowTable_AC4R, T, FormRowC4<true>)

#endif  // KZR_IS_J7
#endif  // PIFIRROW32FJ7Z7_IMPL_H
