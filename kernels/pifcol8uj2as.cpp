// Three-row column steps for 8u images: the pieces of the column module's
// three-row method, which builds three destination rows per pass in float
// accumulator rows (its driver converts them). Each step widens one or two
// 8u rows and multiplies them by taps of a broadcast kernel (T0, T1, T2: the
// 16-byte block given and the next two), one single-precision product and
// addition at a time, grouped as written:
//
//   First (a, step, acc0, acc1):  acc0 = a*T0 + b*T1;  acc1 = b*T0         (b = a + step)
//   Middle (s, A, B, C, flag):    A = s*T2 + A;  B = s*T1 + B;  C = s*T0, or s*T0 + C unless flag is 2
//   Last (a, step, acc0, acc1):   acc0 = a*T1 + acc0;  acc1 = (a*T0 + acc1) + b*T1
//   One (s, acc, flag):           acc = s*T0, or s*T0 + acc unless flag is 0
//
// Steps write whole groups of four floats, so an accumulator row needs n
// rounded up to 4; the floats past n hold values nobody reads. They read
// exactly the n samples of each source row. The SSE2 form (j2) and the SSSE3
// form (j4, j5, j6, and the AVX build's copy) differ only in the widening.
#include "module_int_impl.h"

KZR_BEGIN
namespace modint {
namespace {

// Samples x .. n - 1 (1 to 3) of a row as the first lanes of a vector, zero
// in the others.
inline __m128 WidenPart(const uint8_t* p, int x, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= x; --i) v = (v << 8) | p[i];
    return ConvertTo(F32x4(), Bytes0To3(SetLane0(I32x4(), (int32_t)v)));
}

// Calls f(x, a, b) for x = 0, 4, ... below n rounded up to 4, with a and b
// the widened samples x .. x + 3 of rows pa and pb (pb may be null: b is
// then zero); lanes past n are zero.
template <class F>
inline void Blocks(const uint8_t* pa, const uint8_t* pb, int n, F&& f) {
    const __m128 z = Zero(F32x4());
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i ra = LoadN<8>(U8x16(), pa + x);
        const __m128i rb = pb != nullptr ? LoadN<8>(U8x16(), pb + x) : Zero(U8x16());
        f(x, ConvertTo(F32x4(), Bytes0To3(ra)), ConvertTo(F32x4(), Bytes0To3(rb)));
        f(x + 4, ConvertTo(F32x4(), Bytes4To7(ra)), ConvertTo(F32x4(), Bytes4To7(rb)));
    }
    if (x + 4 <= n) {
        f(x, Src<uint8_t>::Widen4(pa + x), pb != nullptr ? Src<uint8_t>::Widen4(pb + x) : z);
        x += 4;
    }
    if (x < n) f(x, WidenPart(pa, x, n), pb != nullptr ? WidenPart(pb, x, n) : z);
}

inline void First(const uint8_t* a, int step, float* acc0, float* acc1, int n, const float* taps) {
    const __m128 t0 = Load(F32x4(), taps), t1 = Load(F32x4(), taps + 4);
    Blocks(a, a + step, n, [&](int x, __m128 va, __m128 vb) {
        Store(acc0 + x, va * t0 + vb * t1);
        Store(acc1 + x, vb * t0);
    });
}

template <bool Overwrite>
inline void Middle(const uint8_t* s, float* accA, float* accB, float* accC, int n, const float* taps) {
    const __m128 t0 = Load(F32x4(), taps), t1 = Load(F32x4(), taps + 4), t2 = Load(F32x4(), taps + 8);
    Blocks(s, nullptr, n, [&](int x, __m128 v, __m128) {
        Store(accA + x, v * t2 + Load(F32x4(), accA + x));
        Store(accB + x, v * t1 + Load(F32x4(), accB + x));
        Store(accC + x, Overwrite ? v * t0 : v * t0 + Load(F32x4(), accC + x));
    });
}

inline void Last(const uint8_t* a, int step, float* acc0, float* acc1, int n, const float* taps) {
    const __m128 t0 = Load(F32x4(), taps), t1 = Load(F32x4(), taps + 4);
    Blocks(a, a + step, n, [&](int x, __m128 va, __m128 vb) {
        Store(acc0 + x, va * t1 + Load(F32x4(), acc0 + x));
        Store(acc1 + x, (va * t0 + Load(F32x4(), acc1 + x)) + vb * t1);
    });
}

template <bool Overwrite>
inline void One(const uint8_t* s, float* acc, int n, const float* taps) {
    const __m128 t0 = Load(F32x4(), taps);
    Blocks(s, nullptr, n, [&](int x, __m128 v, __m128) {
        Store(acc + x, Overwrite ? v * t0 : v * t0 + Load(F32x4(), acc + x));
    });
}

}  // namespace
}  // namespace modint
KZR_END

namespace mi = kzr::KZR_BUILD::modint;

extern "C" KZRAPI void KZR_FN(ownFirstFiltCol32f_8u)(const uint8_t* pSrc, int srcStep, float* pAcc0, float* pAcc1,
                                                     int n, const float* pTaps) {
    mi::First(pSrc, srcStep, pAcc0, pAcc1, n, pTaps);
}

extern "C" KZRAPI void KZR_FN(ownBFilterColumn32f_8u_C1R)(const uint8_t* pSrc, float* pAccA, float* pAccB,
                                                          float* pAccC, int n, const float* pTaps, int flag) {
    if (flag == 2) mi::Middle<true>(pSrc, pAccA, pAccB, pAccC, n, pTaps);
    else mi::Middle<false>(pSrc, pAccA, pAccB, pAccC, n, pTaps);
}

extern "C" KZRAPI void KZR_FN(ownLastFiltCol32f_8u)(const uint8_t* pSrc, int srcStep, float* pAcc0, float* pAcc1,
                                                    int n, const float* pTaps) {
    mi::Last(pSrc, srcStep, pAcc0, pAcc1, n, pTaps);
}

extern "C" KZRAPI void KZR_FN(ownOneFiltCol32f_8u)(const uint8_t* pSrc, float* pAcc, int n, const float* pTaps,
                                                   int flag) {
    if (flag == 0) mi::One<true>(pSrc, pAcc, n, pTaps);
    else mi::One<false>(pSrc, pAcc, n, pTaps);
}
