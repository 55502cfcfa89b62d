// What the instruction-level filter modules (the 2-D, row and column
// modules of the builds below AVX, and the copies the AVX build keeps) have
// in common. The float modules (kernels/pifir32fj2as_float.cpp,
// kernels/pirow32fj2as.cpp, kernels/pifcol32fj2as.cpp) use it, and the
// integer modules are meant to.
//
// Shape of a module kernel, as its callers see it:
//   int kernel(src, srcStep, dst, dstStep, width, height, pKLast, taps..., pBuf)
//   - answers 1 when it filtered every row it was given, 0 when it declined;
//     after 0 the caller filters its whole slice again with its reference
//     loop (rows the kernel wrote are overwritten);
//   - declines a kernel of fewer than 3 taps before touching anything
//     (Declines());
//   - a slice of no rows: answers at once and touches nothing (NoRows());
//   - writes its broadcast kernel into the caller's 16-byte aligned scratch
//     at the start of the call (Broadcast(), BroadcastCleared());
//   - walks each row from its start: a head that a scalar edge step produces
//     up to the source's 16-byte boundary (Head()), a vector part in blocks,
//     a tail by the edge step. A float row whose start is not on a 4-byte
//     boundary is declined when it is reached (RowMisaligned());
//   - reads exactly the footprint of the outputs it produces and the taps,
//     writes exactly the destination region; alpha-keeping (AC4) forms merge
//     the destination alpha back with bit masks, so its bits never change.
//
// The sums are single-precision, one addition at a time in the order each
// module fixes; the modules neither read nor change the floating-point
// control (integer results convert in the current rounding mode).
#ifndef KERNELS_MODULE_IMPL_H
#define KERNELS_MODULE_IMPL_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "fvec4.h"
#include "kzr_build.h"
#include "kzr_lanes.h"
#if KZR_IS_J7
#include "fir32f_j7_impl.h"
#endif

KZR_BEGIN
namespace mod {

using namespace lanes;
using fv::V;

// ---------------------------------------------------------------------------
// Constant blocks.

// 2-D and row modules: vector k (0..3) clears lane k of four 32-bit lanes,
// vector 4 + k keeps lane k only. A vector whose first lane is channel c of
// a four-channel pixel has its alpha in lane (3 - c) & 3.
alignas(16) inline constexpr uint32_t MASK_AC4[8][4] = {
    {0, ~0u, ~0u, ~0u}, {~0u, 0, ~0u, ~0u}, {~0u, ~0u, 0, ~0u}, {~0u, ~0u, ~0u, 0},
    {~0u, 0, 0, 0},     {0, ~0u, 0, 0},     {0, 0, ~0u, 0},     {0, 0, 0, ~0u}};

// Column module block: eight-lane 16-bit masks (vector v clears lanes v and
// v + 4, vector 4 + v keeps only them), the bias of the unsigned pack, the
// 16s tap scale, and the byte-widening selectors of the 8u steps.
struct alignas(16) ColumnBlock {
    uint16_t AS_MASK_W[8][8];
    int32_t CNST_SATD[4];
    uint16_t CNST_SATW[8];
    float SCALE[4];
    uint8_t MASK_B0[16];
    uint8_t MASK_B4[16];
};
inline constexpr uint16_t kW0 = 0, kW1 = 0xFFFF;
alignas(16) inline constexpr ColumnBlock TOP_LABEL = {
    {{kW0, kW1, kW1, kW1, kW0, kW1, kW1, kW1},
     {kW1, kW0, kW1, kW1, kW1, kW0, kW1, kW1},
     {kW1, kW1, kW0, kW1, kW1, kW1, kW0, kW1},
     {kW1, kW1, kW1, kW0, kW1, kW1, kW1, kW0},
     {kW1, kW0, kW0, kW0, kW1, kW0, kW0, kW0},
     {kW0, kW1, kW0, kW0, kW0, kW1, kW0, kW0},
     {kW0, kW0, kW1, kW0, kW0, kW0, kW1, kW0},
     {kW0, kW0, kW0, kW1, kW0, kW0, kW0, kW1}},
    {-32768, -32768, -32768, -32768},
    {0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000},
    {1.52587890625e-05f, 0.0f, 0.0f, 0.0f},
    {0x00, 0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x02, 0xFF, 0xFF, 0xFF, 0x03, 0xFF, 0xFF, 0xFF},
    {0x04, 0xFF, 0xFF, 0xFF, 0x05, 0xFF, 0xFF, 0xFF, 0x06, 0xFF, 0xFF, 0xFF, 0x07, 0xFF, 0xFF, 0xFF}};

// ---------------------------------------------------------------------------
// Decline rules and row geometry.

// Kernels of fewer than three taps are declined before anything is written.
inline bool Declines(int taps) { return taps < 3; }
// A slice of no rows: nothing is read or written.
inline bool NoRows(int height) { return height <= 0; }
// A float row start that is not a whole float from a 16-byte boundary.
inline bool RowMisaligned(const void* p) { return ((uintptr_t)p & 3) != 0; }
// Elements of `bytes` each that the edge step produces before p reaches a
// 16-byte boundary (0 on one); for 16-bit elements at an odd address the
// count rounds down (the vector loads then stay unaligned).
inline int Head(const void* p, int bytes) {
    const int m = (int)((uintptr_t)p & 15);
    return m == 0 ? 0 : (16 - m) / bytes;
}
template <class T>
inline const T* RowAt(const T* base, ptrdiff_t y, int stepBytes) {
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(base) + y * stepBytes);
}
template <class T>
inline T* RowAt(T* base, ptrdiff_t y, int stepBytes) {
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(base) + y * stepBytes);
}

// ---------------------------------------------------------------------------
// Broadcast kernels.

// Block q (q = 0 .. taps - 1) holds four copies of pKLast[-q] (times scale).
inline void Broadcast(float* buf, const float* pKLast, int taps, float scale = 1.0f) {
    for (int q = 0; q < taps; ++q) Store(buf + 4 * q, Set1(F32x4(), pKLast[-q] * scale));
}
// Four copies of the kernel, copy c with lane c of every block +0.0.
inline void BroadcastCleared(float* buf, const float* pKLast, int taps) {
    for (int c = 0; c < 4; ++c)
        for (int q = 0; q < taps; ++q)
            Store(buf + 4 * (c * taps + q),
                         AndNot(fv::LaneMask(c), Set1(F32x4(), pKLast[-q])));
}

// ---------------------------------------------------------------------------
// Stores of float results; the AC4 forms keep the destination alpha.

// Lane of the alpha in a vector whose first float is element e of a row.
inline int AlphaLane(int e) { return (3 - (e & 3)) & 3; }
inline V AlphaKeep(int e) { return Load(F32x4(), reinterpret_cast<const float*>(MASK_AC4[4 + AlphaLane(e)])); }

template <bool Alpha>
KZR_FORCE_INLINE void PutVector(float* d, int e, V v) {
    if constexpr (Alpha) StoreU(d + e, fv::Merge(v, LoadU(F32x4(), d + e), AlphaKeep(e)));
    else StoreU(d + e, v);
}
template <bool Alpha>
KZR_FORCE_INLINE bool Written(int e) {
    return !Alpha || (e & 3) != 3;
}

// ---------------------------------------------------------------------------
// Ordered sums of the 2-D and row modules: every output e of a run is its
// start value plus, one addition at a time, the products of footprint rows
// j = 0 .. kH - 1 (sF floats apart) and taps i = 0 .. kW - 1 (Ch floats
// apart), the tap of (j, i) in broadcast block j * kW + i. The start is
// +0.0, or with First the first product itself (which differs only in the
// sign of a zero sum). Groups of Nv vectors keep Nv independent chains in
// flight; every load lies inside the run's footprint. The lanes of a vector
// are independent outputs, so the vector width changes nothing in a result:
// the AVX build runs 8-lane groups first.

// Vector sets of the chains: four lanes (every build) and eight (AVX).
struct Chains4 {
    typedef F32x4 D;
    typedef V Vec;
    static constexpr int kLanes = 4;
    static Vec Tap(const float* block) { return Load(F32x4(), block); }
    template <bool Alpha>
    static void Put(float* d, int e, Vec v) { PutVector<Alpha>(d, e, v); }
};
#if KZR_IS_J7
struct Chains8 {
    typedef fir32f::Lanes<8> L8;
    typedef F32x8 D;
    typedef L8::V Vec;
    static constexpr int kLanes = 8;
    static Vec Tap(const float* block) { return L8::Splat(block); }

    template <bool Alpha>
    static void Put(float* d, int e, Vec v) {
        static_assert(!Alpha, "eight-lane chains store every lane");
        StoreU(d + e, v);
    }
};
#endif

// Nv chains of W's vectors for the outputs from `at` on.
template <class W, int Nv, int Ch, bool Alpha, bool First>
KZR_FORCE_INLINE void Chains(const float* s, int sF, float* d, int at, const float* bk, int kW, int kH) {
    typedef typename W::Vec Vec;
    constexpr int n = W::kLanes;
    Vec a[Nv];
    const float* b = bk;
    {  // footprint row 0, tap 0: the start of every chain
        const Vec t = W::Tap(b);
        fv::For<Nv>([&](auto k) {
            const Vec p = LoadU(typename W::D(), s + at + n * k) * t;
            a[k] = First ? p : Zero(typename W::D()) + p;
        });
        b += 4;
    }
    for (int j = 0; j < kH; ++j) {
        const float* r = s + (ptrdiff_t)j * sF + at;
        for (int i = j == 0 ? 1 : 0; i < kW; ++i, b += 4) {
            const Vec t = W::Tap(b);
            const float* x = r + Ch * i;
            fv::For<Nv>([&](auto k) { a[k] = a[k] + LoadU(typename W::D(), x + n * k) * t; });
        }
    }
    fv::For<Nv>([&](auto k) { W::template Put<Alpha>(d, at + n * k, a[k]); });
}

template <int Ch, bool Alpha, bool First>
void OrderedRun(const float* s, int sF, float* d, int e, int end, const float* bk, int kW, int kH) {
#if KZR_IS_J7
    if constexpr (!Alpha) {
        for (; e + 64 <= end; e += 64) Chains<Chains8, 8, Ch, Alpha, First>(s, sF, d, e, bk, kW, kH);
        for (; e + 8 <= end; e += 8) Chains<Chains8, 1, Ch, Alpha, First>(s, sF, d, e, bk, kW, kH);
    }
#endif
#if defined(__x86_64__)
    // Eight chains where sixteen vector registers hold them: four left the
    // additions waiting on each other's latency.
    for (; e + 32 <= end; e += 32) Chains<Chains4, 8, Ch, Alpha, First>(s, sF, d, e, bk, kW, kH);
#endif
    for (; e + 16 <= end; e += 16) Chains<Chains4, 4, Ch, Alpha, First>(s, sF, d, e, bk, kW, kH);
    for (; e + 4 <= end; e += 4) Chains<Chains4, 1, Ch, Alpha, First>(s, sF, d, e, bk, kW, kH);
    for (; e < end; ++e) {
        if (!Written<Alpha>(e)) continue;
        float a = 0.0f;
        const float* b = bk;
        for (int j = 0; j < kH; ++j) {
            const float* r = s + (ptrdiff_t)j * sF + e;
            for (int i = 0; i < kW; ++i, b += 4) {
                const float p = r[Ch * i] * *b;
                a = First && j == 0 && i == 0 ? p : a + p;
            }
        }
        d[e] = a;
    }
}

// ---------------------------------------------------------------------------
// 16-bit samples and results.

// Four samples widened to floats (exactly).
KZR_FORCE_INLINE V Widen4(const float* p) { return LoadU(F32x4(), p); }
KZR_FORCE_INLINE V Widen4(const int16_t* p) {
    const __m128i x = LoadN<4>(I16x8(), p);
    return ConvertTo(F32x4(), ShiftRight<16>(I32x4(), InterleaveLower(I16x8(), x, x)));
}
KZR_FORCE_INLINE V Widen4(const uint16_t* p) {
    const __m128i x = LoadN<4>(U16x8(), p);
    return ConvertTo(F32x4(), InterleaveLower(U16x8(), x, Zero(U16x8())));
}
// One sample as a float; the row may start off its element boundary (a
// byte step that is not a whole number of elements).
template <class T>
KZR_FORCE_INLINE float Widen1(const T* p) {
    T s;
    memcpy(&s, p, sizeof s);
    return (float)s;
}

// Eight sums to eight 16-bit results: rounded in the current mode and
// saturated. The sums are first limited in float (a NaN becomes -32768 for
// 16s and 65535 for 16u, as the integer conversion of a group gives), so
// that sums beyond the 32-bit range saturate by their sign.
KZR_FORCE_INLINE __m128i Narrow8(V lo, V hi, int16_t*) {
    const V mn = Set1(F32x4(), -32768.0f), mx = Set1(F32x4(), 32767.0f);
    lo = Min(Max(lo, mn), mx);
    hi = Min(Max(hi, mn), mx);
    return DemoteTo(I16x8(), RoundToInt(lo), RoundToInt(hi));
}
KZR_FORCE_INLINE __m128i Narrow8(V lo, V hi, uint16_t*) {
    const V mn = Set1(F32x4(), -1.0f), mx = Set1(F32x4(), 65535.0f);
    lo = Max(Min(lo, mx), mn);
    hi = Max(Min(hi, mx), mn);
    const __m128i bias = Load(U8x16(), reinterpret_cast<const uint8_t*>(TOP_LABEL.CNST_SATD));
    const __m128i a = Add(I32x4(), RoundToInt(lo), bias), b = Add(I32x4(), RoundToInt(hi), bias);
    return Sub(I16x8(), DemoteTo(I16x8(), a, b), Load(U8x16(), reinterpret_cast<const uint8_t*>(TOP_LABEL.CNST_SATW)));
}
// One sum: the same rule, except that a NaN converted alone gives 0 for
// 16u (the integer conversion's -2^31 clamps to 0).
KZR_FORCE_INLINE void Put1(float* d, float v) { *d = v; }
KZR_FORCE_INLINE void Put1(int16_t* d, float v) {
    const int i = _mm_cvtss_si32(_mm_min_ss(_mm_max_ss(SetLane0(F32x4(), v), SetLane0(F32x4(), -32768.0f)), SetLane0(F32x4(), 32767.0f)));
    *d = (int16_t)i;
}
KZR_FORCE_INLINE void Put1(uint16_t* d, float v) {
    if (v != v) {
        *d = 0;
        return;
    }
    const int i = _mm_cvtss_si32(_mm_max_ss(_mm_min_ss(SetLane0(F32x4(), v), SetLane0(F32x4(), 65535.0f)), SetLane0(F32x4(), -1.0f)));
    *d = (uint16_t)(i < 0 ? 0 : i);
}

}  // namespace mod
KZR_END

#endif  // KERNELS_MODULE_IMPL_H
