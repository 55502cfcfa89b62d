// Row conversion kernels of the SSE builds: one row between 8u, 8s, 16u,
// 16s, 32s and 32f elements, one-channel and alpha-keeping four-channel
// (AC4), plus the half-away finalisers of the image conversions. SSE2 code
// only, so every SSE build gives the same bits.
//
// Narrowing from 32f clamps first, min(x, upper) then max(., lower), with
// the bound as the minimum's second operand (a NaN becomes the upper
// bound), so the conversion itself never leaves the int32 range; then it
// converts in the current MXCSR rounding mode. The finalisers truncate
// after adding one half to the magnitude (exact half-away rounding under
// the toward-zero control that the image conversions set). An AC4 kernel
// ignores every fourth source element (its lane is zeroed before any
// arithmetic, so it raises no flag) and writes every fourth destination
// element back as it was.
#include "kzr_build.h"

#if !KZR_IS_J7

#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "../signal/psconvert_impl.h"
#include "../signal/psconvfin_impl.h"
#include "kzr_lanes.h"

KZR_BEGIN
namespace imgcvt {
namespace {

using namespace lanes;

// ---- float rules: four floats to four int32 lanes -------------------------------
//
// Block: the rule of the block loops; Tail: of the single elements and pixels
// (the signed finalisers also clamp below there).

template <class T>
struct Range;
template <> struct Range<uint8_t> { static constexpr float kLo = 0.0f, kHi = 255.0f; };
template <> struct Range<int8_t> { static constexpr float kLo = -128.0f, kHi = 127.0f; };
template <> struct Range<uint16_t> { static constexpr float kLo = 0.0f, kHi = 65535.0f; };
template <> struct Range<int16_t> { static constexpr float kLo = -32768.0f, kHi = 32767.0f; };

// Min and Max with a bound in every lane.
using lanes::Max;
using lanes::Min;
inline __m128 Min(__m128 x, float b) { return Min(x, Set1(F32x4(), b)); }
inline __m128 Max(__m128 x, float b) { return Max(x, Set1(F32x4(), b)); }
inline __m128 Half() { return Set1(F32x4(), 0.5f); }

// |t| + 0.5 with the sign of t put back.
inline __m128 AddHalfAway(__m128 t) {
    const __m128 sign = BitCast(F32x4(), Set1(U32x4(), 0x80000000u));
    return Or(Add(AndNot(sign, t), Half()), And(t, sign));
}

// Clamp to the range, convert in the current rounding mode.
template <class T>
struct RoundCurrent {
    static constexpr bool kChecksMxcsr = false;
    static __m128i Block(__m128 x) { return RoundToInt(Max(Min(x, Range<T>::kHi), Range<T>::kLo)); }
    static __m128i Tail(__m128 x) { return Block(x); }
};

// 8u: x + 0.5, min 255, max 0, truncate.
struct HalfAway8u {
    static constexpr bool kChecksMxcsr = false;
    static __m128i Block(__m128 x) { return TruncateToInt(Max(Min(Add(x, Half()), 255.0f), 0.0f)); }
    static __m128i Tail(__m128 x) { return Block(x); }
};

// 16u: min 65535, max 0, + 0.5, truncate.
struct HalfAway16u {
    static constexpr bool kChecksMxcsr = false;
    static __m128i Block(__m128 x) { return TruncateToInt(Add(Max(Min(x, 65535.0f), 0.0f), Half())); }
    static __m128i Tail(__m128 x) { return Block(x); }
};

// 16s and 8s: min with the upper end, sign and magnitude + 0.5, truncate;
// the blocks leave the lower end to the saturating packs (values below the
// int32 range raise the invalid-operation flag, which the MXCSR guard
// answers), the tails clamp below first.
template <class T>
struct HalfAwaySigned {
    static constexpr bool kChecksMxcsr = true;
    static __m128i Block(__m128 x) { return TruncateToInt(AddHalfAway(Min(x, Range<T>::kHi))); }
    static __m128i Tail(__m128 x) { return TruncateToInt(AddHalfAway(Max(Min(x, Range<T>::kHi), Range<T>::kLo))); }
};

// Source views as int32 lanes: float sources through a rule, 32s sources
// as they are (the packs saturate them).
template <class Rule>
struct FromFloat {
    typedef float S;
    static __m128i Four(const float* p, __m128 keep) { return Rule::Block(And(LoadU(F32x4(), p), keep)); }
    static __m128i Pixel(const float* p, __m128 keep) { return Rule::Tail(And(LoadU(F32x4(), p), keep)); }
    static __m128i One(const float* p) { return Rule::Tail(LoadN<1>(F32x4(), p)); }
    static __m128i FourAligned(const float* p) { return Rule::Block(Load(F32x4(), p)); }
};

struct FromInt32 {
    typedef int32_t S;
    static __m128i Four(const int32_t* p, __m128) { return LoadU(I32x4(), p); }
    static __m128i Pixel(const int32_t* p, __m128 keep) { return Four(p, keep); }
    static __m128i One(const int32_t* p) { return SetLane0(I32x4(), *p); }
    static __m128i FourAligned(const int32_t* p) { return Load(I32x4(), p); }
};

// Lane masks: lanes 0 to 2 (colour) or lane 3 (alpha) of four 32-bit lanes.
alignas(16) constexpr int32_t kColourLanes[4] = {-1, -1, -1, 0};
alignas(16) constexpr int32_t kAlphaLane[4] = {0, 0, 0, -1};
inline __m128 ColourLanes() { return BitCast(F32x4(), Load(I32x4(), kColourLanes)); }

// 16 results of four int32 vectors: one vector of 8-bit results, or two of
// 16-bit results.
template <class T>
inline void Pack16(const __m128i q[4], __m128i out[2]) {
    if (sizeof(T) == 1) {
        out[0] = InterleaveLower(U64x2(), Narrow<T>::Pack(q[0], q[1]), Narrow<T>::Pack(q[2], q[3]));
    } else {
        out[0] = Narrow<T>::Pack(q[0], q[1]);
        out[1] = Narrow<T>::Pack(q[2], q[3]);
    }
}

// One row to a narrower type: single elements up to a 16-byte source
// boundary, blocks of 16, one block of 8, single elements.
template <class T, class From>
void NarrowRow(const typename From::S* s, T* d, size_t n) {
    auto one = [&](size_t i) {
        const __m128i r = From::One(s + i);
        StoreBytes(d + i, Narrow<T>::Pack(r, r), sizeof(T));
    };
    size_t i = 0;
    for (; i < n && ((uintptr_t)(s + i) & 15) != 0; ++i) one(i);
    for (; i + 16 <= n; i += 16) {
        const __m128i q[4] = {From::FourAligned(s + i), From::FourAligned(s + i + 4), From::FourAligned(s + i + 8),
                              From::FourAligned(s + i + 12)};
        __m128i out[2];
        Pack16<T>(q, out);
        for (size_t k = 0; k < sizeof(T); ++k) StoreU(d + i + 8 * k, out[k]);
    }
    if (i + 8 <= n) {
        StoreBytes(d + i, Narrow<T>::Pack(From::FourAligned(s + i), From::FourAligned(s + i + 4)), 8 * sizeof(T));
        i += 8;
    }
    for (; i < n; ++i) one(i);
}

// One AC4 row to a narrower type: blocks of four pixels, then single pixels.
template <class T, class From>
void NarrowRowAC4(const typename From::S* s, T* d, size_t n) {
    const __m128 keep = ColourLanes();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i q[4] = {From::Four(s + i, keep), From::Four(s + i + 4, keep), From::Four(s + i + 8, keep),
                              From::Four(s + i + 12, keep)};
        __m128i out[2];
        Pack16<T>(q, out);
        for (size_t k = 0; k < sizeof(T); ++k) StoreResults<T, true>(d + i + 8 * k, out[k], 16 / sizeof(T));
    }
    for (; i + 4 <= n; i += 4) {
        const __m128i r = From::Pixel(s + i, keep);
        StoreResults<T, true>(d + i, Narrow<T>::Pack(r, r), 4);
    }
}

// ---- widening (exact) -------------------------------------------------------------

// 16 source elements as four vectors of int32 lanes.
template <class S>
inline void Extend16(const S* p, __m128i q[4]) {
    const __m128i zero = Zero(I32x4());
    __m128i w[2];
    if (sizeof(S) == 1) {
        const __m128i v = LoadU(Wide<S>(), p);
        if ((S)-1 < 0) {
            w[0] = ShiftRight<8>(I16x8(), InterleaveLower(U8x16(), v, v));
            w[1] = ShiftRight<8>(I16x8(), InterleaveUpper(U8x16(), v, v));
        } else {
            w[0] = InterleaveLower(U8x16(), v, zero);
            w[1] = InterleaveUpper(U8x16(), v, zero);
        }
    } else {
        w[0] = LoadU(Wide<S>(), p);
        w[1] = LoadU(Wide<S>(), p + 8);
    }
    for (int k = 0; k < 2; ++k) {
        if ((S)-1 < 0) {
            q[2 * k] = ShiftRight<16>(I32x4(), InterleaveLower(U16x8(), w[k], w[k]));
            q[2 * k + 1] = ShiftRight<16>(I32x4(), InterleaveUpper(U16x8(), w[k], w[k]));
        } else {
            q[2 * k] = InterleaveLower(U16x8(), w[k], zero);
            q[2 * k + 1] = InterleaveUpper(U16x8(), w[k], zero);
        }
    }
}

// 16 results of D from 16 source elements: 16 * sizeof(D) bytes in out.
template <class S, class D>
inline void Widen16(const S* p, __m128i out[4]) {
    if (sizeof(D) == 2) {  // 8u to 16s
        const __m128i v = LoadU(Wide<S>(), p);
        out[0] = InterleaveLower(U8x16(), v, Zero(U8x16()));
        out[1] = InterleaveUpper(U8x16(), v, Zero(U8x16()));
        return;
    }
    Extend16(p, out);
    if (std::is_floating_point<D>::value)
        for (int k = 0; k < 4; ++k) out[k] = BitCast(I32x4(), ConvertTo(F32x4(), out[k]));
}

// One row: single elements up to a 16-byte destination boundary, blocks of
// 16 (streaming when nt, then one fence), single elements.
template <class S, class D>
void WidenRow(const S* s, D* d, size_t n, bool nt) {
    constexpr size_t kVectors = sizeof(D) * 16 / 16;
    size_t i = 0;
    for (; i < n && ((uintptr_t)(d + i) & 15) != 0; ++i) d[i] = (D)s[i];
    const bool streamed = nt && i + 16 <= n;
    for (; i + 16 <= n; i += 16) {
        __m128i out[4];
        Widen16<S, D>(s + i, out);
        for (size_t k = 0; k < kVectors; ++k) {
            uint8_t* p = (uint8_t*)(d + i) + 16 * k;
            if (nt) Stream(p, out[k]);
            else Store(p, out[k]);
        }
    }
    if (streamed) FlushStream();
    for (; i < n; ++i) d[i] = (D)s[i];
}

// One AC4 row to 32-bit elements: blocks of four pixels (one vector per
// pixel, its alpha lane taken from the destination), then single pixels.
template <class S, class D>
void WidenRowAC4(const S* s, D* d, size_t n) {
    const __m128i alpha = Load(I32x4(), kAlphaLane);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i out[4];
        Widen16<S, D>(s + i, out);
        for (int k = 0; k < 4; ++k) {
            uint8_t* p = (uint8_t*)(d + i + 4 * k);
            const __m128i old = LoadU(U8x16(), p);
            StoreU(p, Or(And(alpha, old), AndNot(alpha, out[k])));
        }
    }
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 3; ++k) d[i + k] = (D)s[i + k];
}

#if KZR_IS_J2
// 16s to 8u with unsigned saturation.
void Row16s8u(const int16_t* s, uint8_t* d, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        StoreU(d + i, DemoteTo(U8x16(), LoadU(I16x8(), s + i), LoadU(I16x8(), s + i + 8)));
    for (; i < n; ++i) d[i] = s[i] > 255 ? 255 : s[i] < 0 ? 0 : (uint8_t)s[i];
}
#endif

// A finaliser row under its MXCSR rule.
template <class T, class Rule>
void FinaliseAC4(const float* s, T* d, size_t n) {
    if (Rule::kChecksMxcsr) {
        ReferenceCsr guard;  // the call changes no rounding control: only the invalid flag counts
        NarrowRowAC4<T, FromFloat<Rule>>(s, d, n);
    } else {
        NarrowRowAC4<T, FromFloat<Rule>>(s, d, n);
    }
}

}  // namespace
}  // namespace imgcvt
KZR_END

using namespace kzr::KZR_BUILD::imgcvt;

extern "C" {

// Narrowing members: (src, dst, len).
#define KZR_NARROW(name, S, T, kernel, From)                                           \
    KZRAPI void KZR_FN(name)(const S* pSrc, T* pDst, int len) {                        \
        if (len > 0) kernel<T, From>(pSrc, pDst, (size_t)len);                         \
    }
KZR_NARROW(owniConvert_32f8u_J2, float, uint8_t, NarrowRow, FromFloat<RoundCurrent<uint8_t>>)
KZR_NARROW(owniConvert_32f8s_J2, float, int8_t, NarrowRow, FromFloat<RoundCurrent<int8_t>>)
KZR_NARROW(owniConvert_32f16u_J2, float, uint16_t, NarrowRow, FromFloat<RoundCurrent<uint16_t>>)
KZR_NARROW(owniConvert_32f16s_J2, float, int16_t, NarrowRow, FromFloat<RoundCurrent<int16_t>>)
KZR_NARROW(owniConvert_32f8u_AC4_J2, float, uint8_t, NarrowRowAC4, FromFloat<RoundCurrent<uint8_t>>)
KZR_NARROW(owniConvert_32f8s_AC4_J2, float, int8_t, NarrowRowAC4, FromFloat<RoundCurrent<int8_t>>)
KZR_NARROW(owniConvert_32f16u_AC4_J2, float, uint16_t, NarrowRowAC4, FromFloat<RoundCurrent<uint16_t>>)
KZR_NARROW(owniConvert_32f16s_AC4_J2, float, int16_t, NarrowRowAC4, FromFloat<RoundCurrent<int16_t>>)
KZR_NARROW(owniConvert_32s8u_J2, int32_t, uint8_t, NarrowRow, FromInt32)
KZR_NARROW(owniConvert_32s8s_J2, int32_t, int8_t, NarrowRow, FromInt32)
KZR_NARROW(owniConvert_32s8u_AC4_J2, int32_t, uint8_t, NarrowRowAC4, FromInt32)
KZR_NARROW(owniConvert_32s8s_AC4_J2, int32_t, int8_t, NarrowRowAC4, FromInt32)
#undef KZR_NARROW

// Finalisers: (src, dst, len), len a multiple of 4.
#define KZR_FIN(name, T, Rule)                                                         \
    KZRAPI void KZR_FN(name)(const float* pSrc, T* pDst, int len) {                    \
        if (len > 0) FinaliseAC4<T, Rule>(pSrc, pDst, (size_t)len);                    \
    }
KZR_FIN(owniConvertFin_32f8u_AC4, uint8_t, HalfAway8u)
KZR_FIN(owniConvertFin_32f16u_AC4, uint16_t, HalfAway16u)
KZR_FIN(owniConvertFin_32f16s_AC4, int16_t, HalfAwaySigned<int16_t>)
KZR_FIN(owniConvertFin_32f8s_AC4, int8_t, HalfAwaySigned<int8_t>)
#undef KZR_FIN

// Widening members: (src, dst, len, nt), and the AC4 forms (src, dst, len).
#define KZR_WIDEN(suffix, S, D)                                                        \
    KZRAPI void KZR_FN(owniConvert_##suffix##_J2)(const S* pSrc, D* pDst, int len, int nt) { \
        if (len > 0) WidenRow<S, D>(pSrc, pDst, (size_t)len, nt != 0);                  \
    }
#define KZR_WIDEN_BOTH(suffix, S, D)                                                   \
    KZR_WIDEN(suffix, S, D)                                                            \
    KZRAPI void KZR_FN(owniConvert_##suffix##_AC4_J2)(const S* pSrc, D* pDst, int len) { \
        if (len > 0) WidenRowAC4<S, D>(pSrc, pDst, (size_t)len);                        \
    }
KZR_WIDEN(8u16s, uint8_t, int16_t)
KZR_WIDEN_BOTH(8u32f, uint8_t, float)
KZR_WIDEN_BOTH(8s32f, int8_t, float)
KZR_WIDEN_BOTH(16u32f, uint16_t, float)
KZR_WIDEN_BOTH(16s32f, int16_t, float)
KZR_WIDEN_BOTH(8u32s, uint8_t, int32_t)
KZR_WIDEN_BOTH(8s32s, int8_t, int32_t)
#undef KZR_WIDEN
#undef KZR_WIDEN_BOTH

#if KZR_IS_J2
KZRAPI void KZR_FN(owniConvert_16s8u_J2)(const int16_t* pSrc, uint8_t* pDst, int len) {
    if (len > 0) Row16s8u(pSrc, pDst, (size_t)len);
}
#endif

}  // extern "C"

#endif  // !KZR_IS_J7
