// Reference loops of the float-kernel filters: one strictly ordered sum per
// output, vectorised across neighbouring outputs only, so every lane adds its
// products in the order of the definition and the result does not depend on
// the width, the alignment, the build or the band split.
//
// One template serves the 2-D, row and column forms: a row filter is a 2-D
// filter with one kernel row, a column filter one with one kernel column.
// Output float e of a row (e < w * Ch) is
//     0 + sum over i < kH, j < kW of origin[i * sF + e + Ch * j] * kLast[-(i * kW + j)]
// added in (i, j) order, each product rounded to single precision.
#ifndef PIFILTER_REF_H
#define PIFILTER_REF_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "kzr_build.h"
#include "kzr_lanes.h"

KZR_BEGIN
namespace filt {

using namespace lanes;

// The build's widest float register, with unaligned access only; widening
// loads of kLanes samples, and the colour store of the AC4 layout.
typedef Wide<float> FD;
typedef Vec<FD> FV;

inline __m128 Widen(F32x4, const float* p) { return LoadU(F32x4(), p); }
inline __m128 Widen(F32x4, const int16_t* p) {
    const __m128i x = LoadN<4>(I16x8(), p);
    return ConvertTo(F32x4(), ShiftRight<16>(I32x4(), InterleaveLower(I16x8(), x, x)));
}
inline __m128 Widen(F32x4, const uint16_t* p) {
    const __m128i x = LoadN<4>(U16x8(), p);
    return ConvertTo(F32x4(), InterleaveLower(U16x8(), x, Zero(U16x8())));
}
// Exactly four bytes.
inline __m128 Widen(F32x4, const uint8_t* p) {
    const __m128i z = Zero(U8x16());
    return ConvertTo(F32x4(), InterleaveLower(U16x8(), InterleaveLower(U8x16(), LoadN<4>(U8x16(), p), z), z));
}
inline __m128 Widen(F32x4, const int8_t* p) {
    const __m128i x = LoadN<4>(I8x16(), p);
    const __m128i w = InterleaveLower(I8x16(), x, x);
    return ConvertTo(F32x4(), ShiftRight<24>(I32x4(), InterleaveLower(I16x8(), w, w)));
}
// Stores lanes 0..2 of every four-lane group and keeps the fourth float of
// the destination bit for bit.
inline void StoreColour(float* p, __m128 v) {
    const __m128 keep = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    const __m128 old = LoadU(F32x4(), p);
    StoreU(p, Or(AndNot(keep, v), And(keep, old)));
}
#if KZR_IS_J7
inline __m256 Widen(F32x8, const float* p) { return LoadU(F32x8(), p); }
inline __m256 Widen(F32x8, const int16_t* p) {
    const __m128i x = LoadU(I16x8(), p);
    return ConvertTo(F32x8(), Join(PromoteTo(I32x4(), I16x8(), x), PromoteTo(I32x4(), I16x8(), ShiftRightBytes<8>(x))));
}
inline __m256 Widen(F32x8, const uint16_t* p) {
    const __m128i x = LoadU(U16x8(), p);
    return ConvertTo(F32x8(), Join(PromoteTo(I32x4(), U16x8(), x), PromoteTo(I32x4(), U16x8(), ShiftRightBytes<8>(x))));
}
// Exactly eight bytes, as two four-byte loads (no 64-bit moves between
// vector registers, which some instrumentation cannot decode).
inline __m256 Widen(F32x8, const uint8_t* p) {
    return ConvertTo(F32x8(), Join(PromoteTo(I32x4(), U8x16(), LoadN<4>(U8x16(), p)),
                                   PromoteTo(I32x4(), U8x16(), LoadN<4>(U8x16(), p + 4))));
}
inline __m256 Widen(F32x8, const int8_t* p) {
    return ConvertTo(F32x8(), Join(PromoteTo(I32x4(), I8x16(), LoadN<4>(I8x16(), p)),
                                   PromoteTo(I32x4(), I8x16(), LoadN<4>(I8x16(), p + 4))));
}
inline void StoreColour(float* p, __m256 v) {
    _mm256_maskstore_ps(p, _mm256_set_epi32(0, -1, -1, -1, 0, -1, -1, -1), v);
}
#endif
constexpr int kLanes = FD::kLanes;

// Conversions of a finished sum. Float: stored as summed. Integer: saturated,
// then rounded to nearest with ties to even by its own tests (whatever the
// rounding mode); a NaN gives 0.
inline int RoundHalfEven(float v) {
    const int i = (int)v;  // truncation; |v| < 65536 here
    const float d = v - (float)i;
    if (d > 0.5f) return i + 1;
    if (d < -0.5f) return i - 1;
    if (d == 0.5f) return i + (i & 1);
    if (d == -0.5f) return i - (i & 1);
    return i;
}
inline void Put(float* d, float v) { *d = v; }
inline void Put(int16_t* d, float v) {
    if (v != v) *d = 0;
    else if (v >= 32767.0f) *d = 32767;
    else if (v <= -32768.0f) *d = -32768;
    else *d = (int16_t)RoundHalfEven(v);
}
inline void Put(uint16_t* d, float v) {
    if (v != v || v <= 0.0f) *d = 0;
    else if (v >= 65535.0f) *d = 65535;
    else *d = (uint16_t)RoundHalfEven(v);
}
inline void Put(uint8_t* d, float v) {
    if (v >= 255.0f) *d = 255;
    else if (!(v > 0.5f)) *d = 0;  // NaN too
    else *d = (uint8_t)RoundHalfEven(v);
}
inline void Put(int8_t* d, float v) {
    if (v != v) *d = 0;
    else if (v >= 127.0f) *d = 127;
    else if (v <= -128.0f) *d = -128;
    else *d = (int8_t)RoundHalfEven(v);
}

inline float Load1(const float* p) { return *p; }
inline float Load1(const int16_t* p) { return (float)*p; }
inline float Load1(const uint16_t* p) { return (float)*p; }
inline float Load1(const uint8_t* p) { return (float)*p; }
inline float Load1(const int8_t* p) { return (float)*p; }

// Whether output float e of a row is written: AC4 rows skip every fourth.
template <bool Alpha> inline bool Written(int e) { return !Alpha || (e & 3) != 3; }

// `Vecs` vectors of outputs from float e: the full sum of every lane.
template <int Vecs, class T>
inline void SumVectors(const T* row, int sF, int e, int Ch, const float* kLast, int kW, int kH,
                       FV* acc) {
    for (int v = 0; v < Vecs; ++v) acc[v] = Zero(FD());
    const float* k = kLast;
    for (int i = 0; i < kH; ++i) {
        const T* s = row + (ptrdiff_t)i * sF + e;
        for (int j = 0; j < kW; ++j, --k) {
            const FV t = Set1(FD(), *k);
            for (int v = 0; v < Vecs; ++v) acc[v] = Add(acc[v], Mul(Widen(FD(), s + Ch * j + v * kLanes), t));
        }
    }
}

template <bool Alpha, class D>
inline void PutVector(D* d, FV v) {
    if constexpr (std::is_same<D, float>::value) {
        if (Alpha) StoreColour(d, v);
        else StoreU(d, v);
    } else {
        float tmp[kLanes];
        StoreU(tmp, v);
        for (int l = 0; l < kLanes; ++l)
            if (Written<Alpha>(l)) Put(d + l, tmp[l]);
    }
}

// The reference loop over `rows` rows of w pixels of Ch floats (or 16-bit
// samples). Steps are in elements. Reads exactly the footprint.
template <int Ch, bool Alpha, class T, class D>
void RefLoop(const T* origin, int sF, D* dst, int dF, int w, int rows, const float* kLast, int kW, int kH) {
    const int n = w * Ch;
    for (int y = 0; y < rows; ++y) {
        const T* row = origin + (ptrdiff_t)y * sF;
        D* d = dst + (ptrdiff_t)y * dF;
        int e = 0;
        for (; e + 4 * kLanes <= n; e += 4 * kLanes) {
            FV acc[4];
            SumVectors<4>(row, sF, e, Ch, kLast, kW, kH, acc);
            for (int v = 0; v < 4; ++v) PutVector<Alpha>(d + e + v * kLanes, acc[v]);
        }
        for (; e + kLanes <= n; e += kLanes) {
            FV acc[1];
            SumVectors<1>(row, sF, e, Ch, kLast, kW, kH, acc);
            PutVector<Alpha>(d + e, acc[0]);
        }
        for (; e < n; ++e) {
            if (!Written<Alpha>(e)) continue;
            float s = 0.0f;
            const float* k = kLast;
            for (int i = 0; i < kH; ++i) {
                const T* r = row + (ptrdiff_t)i * sF + e;
                for (int j = 0; j < kW; ++j, --k) {
                    __asm__ volatile("");
                    const float p = Load1(r + Ch * j) * *k;
                    s = s + p;
                }
            }
            Put(d + e, s);
        }
    }
}

}  // namespace filt
KZR_END

#endif  // PIFILTER_REF_H
