// Shared helpers of the float-to-integer finalisers: exact-size loads and
// stores of 1 to 16 bytes, and the integer narrowing of truncated 32-bit
// lanes to each destination type.
#ifndef KZR_PSCONVFIN_IMPL_H
#define KZR_PSCONVFIN_IMPL_H

#include <stdint.h>
#include <string.h>

#include "kzr_build.h"
#include "kzr_lanes.h"

KZR_BEGIN

// Loads exactly n floats (1, 2 or 4); nothing past them is read, and the
// source needs no alignment (the entries accept any byte address). Short
// loads repeat the elements over the spare lanes, so converting the whole
// vector raises no exception flag that the elements themselves would not.
inline __m128 LoadFloats(const float* p, int n) {
    using namespace lanes;
    if (n == 4) return LoadU(F32x4(), p);
    if (n == 2) {
        const __m128 two = BitCast(F32x4(), LoadN<2>(I32x4(), reinterpret_cast<const int32_t*>(p)));
        return ConcatLowerLower(two, two);
    }
    return LoadDup(F32x4(), p);
}

// Stores the low `bytes` bytes (1, 2, 4, 8 or 16) of v.
inline void StoreBytes(void* p, __m128i v, int bytes) {
    uint8_t* const b = static_cast<uint8_t*>(p);
    switch (bytes) {
    case 16: lanes::StoreN<16>(b, v); break;
    case 8: lanes::StoreN<8>(b, v); break;
    case 4: lanes::StoreN<4>(b, v); break;
    case 2: lanes::StoreN<2>(b, v); break;
    default: lanes::StoreN<1>(b, v); break;
    }
}

// Loads the low `bytes` bytes (4, 8 or 16) into v; the rest is zero.
inline __m128i LoadBytes(const void* p, int bytes) {
    using namespace lanes;
    const uint8_t* const b = static_cast<const uint8_t*>(p);
    if (bytes == 16) return LoadN<16>(U8x16(), b);
    if (bytes == 8) return LoadN<8>(U8x16(), b);
    return LoadN<4>(U8x16(), b);
}

// Narrowing of truncated int32 lanes: Pack(a, b) puts the saturated results
// of lanes a0..a3, b0..b3 in elements 0..7 of the returned vector.
template <class T>
struct Narrow;

template <>
struct Narrow<uint8_t> {
    // Signed 16-bit saturation, then unsigned 8-bit: every negative ends as 0.
    static __m128i Pack(__m128i a, __m128i b) {
        const __m128i w = lanes::DemoteTo(lanes::I16x8(), a, b);
        return lanes::DemoteTo(lanes::U8x16(), w, w);
    }
};

template <>
struct Narrow<int8_t> {
    static __m128i Pack(__m128i a, __m128i b) {
        const __m128i w = lanes::DemoteTo(lanes::I16x8(), a, b);
        return lanes::DemoteTo(lanes::I8x16(), w, w);
    }
};

template <>
struct Narrow<int16_t> {
    static __m128i Pack(__m128i a, __m128i b) { return lanes::DemoteTo(lanes::I16x8(), a, b); }
};

template <>
struct Narrow<uint16_t> {
    // Shifted into the signed range, saturated there and shifted back: the
    // out-of-range integer -2^31 wraps to a large positive value and ends as
    // 65535.
    static __m128i Pack(__m128i a, __m128i b) {
        using namespace lanes;
        const __m128i bias32 = Set1(I32x4(), -32768);
        const __m128i w = DemoteTo(I16x8(), Add(I32x4(), a, bias32), Add(I32x4(), b, bias32));
        return Add(I16x8(), w, Set1(I16x8(), static_cast<int16_t>(0x8000)));
    }
};

// Mask of the alpha element (element 3 of every 4) within 16 bytes of T.
template <class T>
inline __m128i AlphaMask() {
    if (sizeof(T) == 1) return lanes::Set1(lanes::U32x4(), 0xFF000000u);
    return lanes::Set1(lanes::U64x2(), 0xFFFF000000000000ull);
}

// Stores n results (1 to 8) of v at d; with KeepAlpha, element 3 of every
// four keeps its old value (n is then 4 or 8).
template <class T, bool KeepAlpha = false>
inline void StoreResults(T* d, __m128i v, int n) {
    const int bytes = n * static_cast<int>(sizeof(T));
    if (KeepAlpha) {
        const __m128i keep = AlphaMask<T>();
        const __m128i old = LoadBytes(d, bytes);
        v = lanes::Or(lanes::And(keep, old), lanes::AndNot(keep, v));
    }
    StoreBytes(d, v, bytes);
}

KZR_END

#endif  // KZR_PSCONVFIN_IMPL_H
