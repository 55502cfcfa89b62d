// What the integer filter modules of the SSE builds share: the 8u and 16-bit
// row modules (pirow8uj2as.cpp, pirow16j2as.cpp), the two-row accumulation
// kernels (pifir32fj2as_tworow.cpp) and the 8u three-row column steps
// (pifcol8uj2as.cpp).
//
//  - Src<T>: a sample as the float the kernels multiply (8u and 16u: its
//    value; 16s: the sample in the upper half of a 32-bit lane, i.e. times
//    65536, which the 2^-16 folded into the broadcast kernel cancels
//    exactly), read through memcpy so that any address is allowed.
//  - Widen(): a run of samples to floats in a 16-byte aligned buffer,
//    reading exactly that run. The SSE2 build widens bytes by interleaving
//    with zero, the SSSE3 form (j4, j5, j6 and the AVX copies) with one byte
//    shuffle per four samples; the values are the same.
//  - Broadcast(): the broadcast kernel, tap j (read from the last tap
//    backwards) as a 16-byte block of four equal floats.
//  - Dst<T>: finished sums to samples, rounded in the caller's rounding mode
//    and saturated, for one sum or eight at once, and the mask that keeps a
//    block's alpha samples.
//  - Quads<N>: N vectors as one value, so that the association formulas
//    (written for float and __m128) run on N blocks interleaved.
//
// The kernels widen their source once per span of kStageElems outputs into
// a stack buffer and read every tap's window from it with plain float loads:
// a product costs a load, a multiply and an add, and no conversion.
//
// Shareable with the float modules: Broadcast() (with a tap factor of 1),
// Quads<N> and the alpha masks.
#ifndef MODULE_INT_IMPL_H
#define MODULE_INT_IMPL_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kzr_build.h"
#include "kzr_lanes.h"

KZR_BEGIN
namespace modint {

using namespace lanes;

// The byte-shuffle form of the widening (every build from SSSE3 on).
#define MODINT_SHUFFLE (KZR_BUILD_ID >= 4)

// _MASK_B0 and _MASK_B4: bytes 0..3 (4..7) of a vector to the low bytes of
// four 32-bit lanes, the other bytes zero.
#if MODINT_SHUFFLE
inline __m128i MaskB0() { return _mm_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3, -1, -1, -1); }
inline __m128i MaskB4() { return _mm_setr_epi8(4, -1, -1, -1, 5, -1, -1, -1, 6, -1, -1, -1, 7, -1, -1, -1); }
#endif

// 2^-16, the factor of the 16s broadcast kernels (_SCALE).
constexpr float kScale16s = 1.52587890625e-05f;

// Bytes 0..3 and 4..7 of x as 32-bit integers.
inline __m128i Bytes0To3(__m128i x) {
#if MODINT_SHUFFLE
    return TableLookupBytes(x, MaskB0());
#else
    const __m128i z = Zero(U8x16());
    return InterleaveLower(U16x8(), InterleaveLower(U8x16(), x, z), z);
#endif
}
inline __m128i Bytes4To7(__m128i x) {
#if MODINT_SHUFFLE
    return TableLookupBytes(x, MaskB4());
#else
    const __m128i z = Zero(U8x16());
    return InterleaveUpper(U16x8(), InterleaveLower(U8x16(), x, z), z);
#endif
}

// Source samples.
template <class T> struct Src;
template <> struct Src<uint8_t> {
    static constexpr float kTapFactor = 1.0f;
    static float F(const uint8_t* p) { return (float)*p; }
    // Sixteen samples (4 x 4 lanes) from p.
    static void Widen16(const uint8_t* p, float* out) {
        const __m128i x = LoadU(U8x16(), p);
        const __m128i y = InterleaveUpper(U64x2(), x, x);
        Store(out, ConvertTo(F32x4(), Bytes0To3(x)));
        Store(out + 4, ConvertTo(F32x4(), Bytes4To7(x)));
        Store(out + 8, ConvertTo(F32x4(), Bytes0To3(y)));
        Store(out + 12, ConvertTo(F32x4(), Bytes4To7(y)));
    }
    // Eight samples (4 x 2 lanes) and four samples from p.
    static void Widen8(const uint8_t* p, float* out) {
        const __m128i x = LoadN<8>(U8x16(), p);
        Store(out, ConvertTo(F32x4(), Bytes0To3(x)));
        Store(out + 4, ConvertTo(F32x4(), Bytes4To7(x)));
    }
    static __m128 Widen4(const uint8_t* p) { return ConvertTo(F32x4(), Bytes0To3(LoadN<4>(U8x16(), p))); }
};
template <> struct Src<uint16_t> {
    static constexpr float kTapFactor = 1.0f;
    static float F(const uint16_t* p) {
        uint16_t v;
        memcpy(&v, p, 2);
        return (float)v;
    }
    static void Widen8(const uint16_t* p, float* out) {
        const __m128i x = LoadU(U16x8(), p);
        const __m128i z = Zero(U16x8());
        Store(out, ConvertTo(F32x4(), InterleaveLower(U16x8(), x, z)));
        Store(out + 4, ConvertTo(F32x4(), InterleaveUpper(U16x8(), x, z)));
    }
    static __m128 Widen4(const uint16_t* p) {
        return ConvertTo(F32x4(), InterleaveLower(U16x8(), LoadN<4>(U16x8(), p), Zero(U16x8())));
    }
};
template <> struct Src<int16_t> {
    static constexpr float kTapFactor = kScale16s;
    static float F(const int16_t* p) {
        int16_t v;
        memcpy(&v, p, 2);
        return (float)((int32_t)v * 65536);
    }
    static void Widen8(const int16_t* p, float* out) {
        const __m128i x = LoadU(I16x8(), p);
        const __m128i z = Zero(I16x8());
        Store(out, ConvertTo(F32x4(), InterleaveLower(I16x8(), z, x)));
        Store(out + 4, ConvertTo(F32x4(), InterleaveUpper(I16x8(), z, x)));
    }
    static __m128 Widen4(const int16_t* p) {
        return ConvertTo(F32x4(), InterleaveLower(I16x8(), Zero(I16x8()), LoadN<4>(I16x8(), p)));
    }
};

// Samples p[0..n) as floats into out (16-byte aligned); reads nothing else.
template <class T>
inline void Widen(const T* p, int n, float* out) {
    int i = 0;
    if constexpr (sizeof(T) == 1)
        for (; i + 16 <= n; i += 16) Src<T>::Widen16(p + i, out + i);
    for (; i + 8 <= n; i += 8) Src<T>::Widen8(p + i, out + i);
    if (i + 4 <= n) {
        Store(out + i, Src<T>::Widen4(p + i));
        i += 4;
    }
    for (; i < n; ++i) out[i] = Src<T>::F(p + i);
}

// Broadcast kernel of K taps into buf (16-byte aligned): block j holds four
// copies of pKLast[-j] times the source type's tap factor.
template <class T>
inline void Broadcast(float* buf, const float* pKLast, int K) {
    for (int j = 0; j < K; ++j) {
        const float tap = Src<T>::kTapFactor == 1.0f ? pKLast[-j] : pKLast[-j] * Src<T>::kTapFactor;
        Store(buf + 4 * j, Set1(F32x4(), tap));
    }
}

// N four-lane vectors as one value: the formulas written for float and
// __m128 apply to it lane by lane, and the N blocks' operations come out
// interleaved, independent chains side by side.
template <int N>
struct Quads {
    __m128 v[N];
};
template <int N>
KZR_FORCE_INLINE Quads<N> operator+(Quads<N> a, const Quads<N>& b) {
    for (int i = 0; i < N; ++i) a.v[i] = a.v[i] + b.v[i];
    return a;
}
template <int N>
KZR_FORCE_INLINE Quads<N> operator*(Quads<N> a, const Quads<N>& b) {
    for (int i = 0; i < N; ++i) a.v[i] = a.v[i] * b.v[i];
    return a;
}
template <int N>
KZR_FORCE_INLINE Quads<N> operator*(Quads<N> a, __m128 k) {
    for (int i = 0; i < N; ++i) a.v[i] = a.v[i] * k;
    return a;
}
template <int N>
KZR_FORCE_INLINE Quads<N> LoadQuads(const float* p, bool aligned) {
    Quads<N> q;
    for (int i = 0; i < N; ++i) q.v[i] = aligned ? Load(F32x4(), p + 4 * i) : LoadU(F32x4(), p + 4 * i);
    return q;
}
template <int N>
KZR_FORCE_INLINE void StoreQuads(float* p, const Quads<N>& q) {
    for (int i = 0; i < N; ++i) Store(p + 4 * i, q.v[i]);
}
template <int N>
KZR_FORCE_INLINE Quads<N> Splat(__m128 x) {
    Quads<N> q;
    for (int i = 0; i < N; ++i) q.v[i] = x;
    return q;
}

// Stack buffer of widened samples: kStageElems outputs per span plus the
// reach of the taps applied to them.
constexpr int kStageElems = 2048;

// Destination samples. One(): a sum rounded in the current rounding mode and
// saturated. Eight(): eight sums, the same values, packed into the low 8
// (8u) or 16 (16-bit) bytes of a vector. Store8(): those samples stored at
// an unaligned position.
//
// 8u and 16u clamp the float sum to the range before converting; rounding is
// monotone and keeps integers, so this equals saturating the rounded value,
// and sums beyond the 32-bit range, infinities and NaN (which gives 0)
// saturate by their sign. 16s converts first and saturates the integer: a
// NaN gives -32768, as the integer-indefinite value does.
template <class T> struct Dst;
template <> struct Dst<uint8_t> {
    typedef uint8_t T;
    static constexpr int kStoreBytes = 8;
    static __m128 Clamp(__m128 s) { return Min(Max(s, Zero(F32x4())), Set1(F32x4(), 255.0f)); }
    static T One(float s) {
        const __m128 v = _mm_min_ss(_mm_max_ss(SetLane0(F32x4(), s), Zero(F32x4())), SetLane0(F32x4(), 255.0f));
        return (T)_mm_cvtss_si32(v);
    }
    static __m128i Eight(__m128 a, __m128 b) {
        const __m128i w = DemoteTo(I16x8(), RoundToInt(Clamp(a)), RoundToInt(Clamp(b)));
        return DemoteTo(U8x16(), w, w);
    }
    static void Store8(T* d, __m128i v) { StoreN<8>(d, v); }
    static __m128i Load8(const T* d) { return LoadN<8>(U8x16(), d); }
    // Keep-new mask of a block whose alpha samples sit at lanes o, o + 4.
    static __m128i ColourMask(int o) {
        const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
        return Xor(Eq(U8x16(), lane, Set1(U8x16(), (uint8_t)o)), Set1(I32x4(), -1));
    }
};
template <> struct Dst<int16_t> {
    typedef int16_t T;
    static constexpr int kStoreBytes = 16;
    static T One(float s) {
        const int32_t v = _mm_cvtss_si32(SetLane0(F32x4(), s));
        return (T)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    }
    static __m128i Eight(__m128 a, __m128 b) { return DemoteTo(I16x8(), RoundToInt(a), RoundToInt(b)); }
    static void Store8(T* d, __m128i v) { StoreU(d, v); }
    static __m128i Load8(const T* d) { return LoadU(I16x8(), d); }
    static __m128i ColourMask(int o) {
        const __m128i lane = _mm_setr_epi16(0, 1, 2, 3, 0, 1, 2, 3);
        return Xor(Eq(I16x8(), lane, Set1(I16x8(), (int16_t)o)), Set1(I32x4(), -1));
    }
};
template <> struct Dst<uint16_t> : Dst<int16_t> {
    typedef uint16_t T;
    static __m128 Clamp(__m128 s) { return Min(Max(s, Zero(F32x4())), Set1(F32x4(), 65535.0f)); }
    static T One(float s) {
        const __m128 v = _mm_min_ss(_mm_max_ss(SetLane0(F32x4(), s), Zero(F32x4())), SetLane0(F32x4(), 65535.0f));
        return (T)_mm_cvtss_si32(v);
    }
    // No unsigned 32-to-16 pack below SSE4.1: bias by -32768 (_CNST_SATD),
    // pack signed, and add 0x8000 back modulo 2^16 (_CNST_SATW).
    static __m128i Eight(__m128 a, __m128 b) {
        const __m128i bias = Set1(I32x4(), -32768);
        const __m128i ia = Add(I32x4(), RoundToInt(Clamp(a)), bias);
        const __m128i ib = Add(I32x4(), RoundToInt(Clamp(b)), bias);
        return Sub(I16x8(), DemoteTo(I16x8(), ia, ib), Set1(I16x8(), -32768));
    }
    static void Store8(T* d, __m128i v) { StoreU(d, v); }
    static __m128i Load8(const T* d) { return LoadU(U16x8(), d); }
};

template <class T>
inline void StoreOne(T* d, T v) {
    memcpy(d, &v, sizeof(T));
}

}  // namespace modint
KZR_END

#endif  // MODULE_INT_IMPL_H
