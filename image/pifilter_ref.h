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

KZR_BEGIN
namespace filt {

// Float vectors of the build's width, with unaligned access only.
template <int L> struct FVec;
template <> struct FVec<4> {
    typedef __m128 V;
    static V Zero() { return _mm_setzero_ps(); }
    static V Set(float c) { return _mm_set1_ps(c); }
    static V Load(const float* p) { return _mm_loadu_ps(p); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
    // Stores lanes 0..2 of every four-lane group and keeps the fourth float
    // of the destination bit for bit.
    static void StoreColour(float* p, V v) {
        const __m128 keep = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
        const __m128 old = _mm_loadu_ps(p);
        _mm_storeu_ps(p, _mm_or_ps(_mm_andnot_ps(keep, v), _mm_and_ps(keep, old)));
    }
    static V Widen(const int16_t* p) {
        const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16));
    }
    static V Widen(const uint16_t* p) {
        const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(x, _mm_setzero_si128()));
    }
    static V Widen(const float* p) { return Load(p); }
    // Exactly four bytes.
    static V Widen(const uint8_t* p) {
        int32_t b;
        memcpy(&b, p, 4);
        const __m128i z = _mm_setzero_si128();
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(b), z), z));
    }
    static V Widen(const int8_t* p) {
        int32_t b;
        memcpy(&b, p, 4);
        const __m128i x = _mm_cvtsi32_si128(b);
        const __m128i w = _mm_unpacklo_epi8(x, x);
        return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(w, w), 24));
    }
};
#if KZR_IS_J7
template <> struct FVec<8> {
    typedef __m256 V;
    static V Zero() { return _mm256_setzero_ps(); }
    static V Set(float c) { return _mm256_set1_ps(c); }
    static V Load(const float* p) { return _mm256_loadu_ps(p); }
    static V Add(V a, V b) { return _mm256_add_ps(a, b); }
    static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
    static void StoreColour(float* p, V v) {
        _mm256_maskstore_ps(p, _mm256_set_epi32(0, -1, -1, -1, 0, -1, -1, -1), v);
    }
    static V Widen(const int16_t* p) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm256_cvtepi32_ps(
            _mm256_insertf128_si256(_mm256_castsi128_si256(_mm_cvtepi16_epi32(x)), _mm_cvtepi16_epi32(_mm_srli_si128(x, 8)), 1));
    }
    static V Widen(const uint16_t* p) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm256_cvtepi32_ps(
            _mm256_insertf128_si256(_mm256_castsi128_si256(_mm_cvtepu16_epi32(x)), _mm_cvtepu16_epi32(_mm_srli_si128(x, 8)), 1));
    }
    static V Widen(const float* p) { return Load(p); }
    // Exactly eight bytes, as two four-byte loads (no 64-bit moves between
    // vector registers, which some instrumentation cannot decode).
    static __m128i Bytes4(const void* p) {
        int32_t b;
        memcpy(&b, p, 4);
        return _mm_cvtsi32_si128(b);
    }
    static V Widen(const uint8_t* p) {
        return _mm256_cvtepi32_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(_mm_cvtepu8_epi32(Bytes4(p))),
                                                          _mm_cvtepu8_epi32(Bytes4(p + 4)), 1));
    }
    static V Widen(const int8_t* p) {
        return _mm256_cvtepi32_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(_mm_cvtepi8_epi32(Bytes4(p))),
                                                          _mm_cvtepi8_epi32(Bytes4(p + 4)), 1));
    }
};
#endif
constexpr int kLanes = KZR_IS_J7 ? 8 : 4;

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
                       typename FVec<kLanes>::V* acc) {
    typedef FVec<kLanes> W;
    for (int v = 0; v < Vecs; ++v) acc[v] = W::Zero();
    const float* k = kLast;
    for (int i = 0; i < kH; ++i) {
        const T* s = row + (ptrdiff_t)i * sF + e;
        for (int j = 0; j < kW; ++j, --k) {
            const typename W::V t = W::Set(*k);
            for (int v = 0; v < Vecs; ++v) acc[v] = W::Add(acc[v], W::Mul(W::Widen(s + Ch * j + v * kLanes), t));
        }
    }
}

template <bool Alpha, class D>
inline void PutVector(D* d, typename FVec<kLanes>::V v) {
    if constexpr (std::is_same<D, float>::value) {
        if (Alpha) FVec<kLanes>::StoreColour(d, v);
        else FVec<kLanes>::Store(d, v);
    } else {
        float tmp[kLanes];
        FVec<kLanes>::Store(tmp, v);
        for (int l = 0; l < kLanes; ++l)
            if (Written<Alpha>(l)) Put(d + l, tmp[l]);
    }
}

// The reference loop over `rows` rows of w pixels of Ch floats (or 16-bit
// samples). Steps are in elements. Reads exactly the footprint.
template <int Ch, bool Alpha, class T, class D>
void RefLoop(const T* origin, int sF, D* dst, int dF, int w, int rows, const float* kLast, int kW, int kH) {
    typedef FVec<kLanes> W;
    const int n = w * Ch;
    for (int y = 0; y < rows; ++y) {
        const T* row = origin + (ptrdiff_t)y * sF;
        D* d = dst + (ptrdiff_t)y * dF;
        int e = 0;
        for (; e + 4 * kLanes <= n; e += 4 * kLanes) {
            typename W::V acc[4];
            SumVectors<4>(row, sF, e, Ch, kLast, kW, kH, acc);
            for (int v = 0; v < 4; ++v) PutVector<Alpha>(d + e + v * kLanes, acc[v]);
        }
        for (; e + kLanes <= n; e += kLanes) {
            typename W::V acc[1];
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
