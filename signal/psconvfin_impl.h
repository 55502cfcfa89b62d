// Shared helpers of the float-to-integer finalisers: exact-size loads and
// stores of 1 to 16 bytes, and the integer narrowing of truncated 32-bit
// lanes to each destination type.
#ifndef KZR_PSCONVFIN_IMPL_H
#define KZR_PSCONVFIN_IMPL_H

#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include "kzr_build.h"

KZR_BEGIN

// Loads exactly n floats (1, 2 or 4); nothing past them is read. Short loads
// repeat the elements over the spare lanes, so converting the whole vector
// raises no exception flag that the elements themselves would not.
inline __m128 LoadFloats(const float* p, int n) {
    if (n == 4) return _mm_loadu_ps(p);
    if (n == 2) {
        // Two floats need only float alignment: an unaligned 8-byte load.
        const __m128 two = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
        return _mm_movelh_ps(two, two);
    }
    return _mm_load1_ps(p);
}

// Stores the low `bytes` bytes (1, 2, 4, 8 or 16) of v.
inline void StoreBytes(void* p, __m128i v, int bytes) {
    switch (bytes) {
    case 16: _mm_storeu_si128(static_cast<__m128i*>(p), v); break;
    case 8: _mm_storel_epi64(static_cast<__m128i*>(p), v); break;
    case 4: {
        const int32_t w = _mm_cvtsi128_si32(v);
        memcpy(p, &w, 4);
        break;
    }
    case 2: {
        const uint16_t w = static_cast<uint16_t>(_mm_cvtsi128_si32(v));
        memcpy(p, &w, 2);
        break;
    }
    default: *static_cast<uint8_t*>(p) = static_cast<uint8_t>(_mm_cvtsi128_si32(v)); break;
    }
}

// Loads the low `bytes` bytes (4, 8 or 16) into v; the rest is zero.
inline __m128i LoadBytes(const void* p, int bytes) {
    if (bytes == 16) return _mm_loadu_si128(static_cast<const __m128i*>(p));
    if (bytes == 8) return _mm_loadl_epi64(static_cast<const __m128i*>(p));
    int32_t w;
    memcpy(&w, p, 4);
    return _mm_cvtsi32_si128(w);
}

// Narrowing of truncated int32 lanes: Pack(a, b) puts the saturated results
// of lanes a0..a3, b0..b3 in elements 0..7 of the returned vector.
template <class T>
struct Narrow;

template <>
struct Narrow<uint8_t> {
    // Signed 16-bit saturation, then unsigned 8-bit: every negative ends as 0.
    static __m128i Pack(__m128i a, __m128i b) {
        const __m128i w = _mm_packs_epi32(a, b);
        return _mm_packus_epi16(w, w);
    }
};

template <>
struct Narrow<int8_t> {
    static __m128i Pack(__m128i a, __m128i b) {
        const __m128i w = _mm_packs_epi32(a, b);
        return _mm_packs_epi16(w, w);
    }
};

template <>
struct Narrow<int16_t> {
    static __m128i Pack(__m128i a, __m128i b) { return _mm_packs_epi32(a, b); }
};

template <>
struct Narrow<uint16_t> {
    // Shifted into the signed range, saturated there and shifted back: the
    // out-of-range integer -2^31 wraps to a large positive value and ends as
    // 65535.
    static __m128i Pack(__m128i a, __m128i b) {
        const __m128i bias32 = _mm_set1_epi32(-32768);
        const __m128i w = _mm_packs_epi32(_mm_add_epi32(a, bias32), _mm_add_epi32(b, bias32));
        return _mm_add_epi16(w, _mm_set1_epi16(static_cast<int16_t>(0x8000)));
    }
};

// Mask of the alpha element (element 3 of every 4) within 16 bytes of T.
template <class T>
inline __m128i AlphaMask() {
    if (sizeof(T) == 1) return _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    return _mm_set_epi32(static_cast<int32_t>(0xFFFF0000u), 0, static_cast<int32_t>(0xFFFF0000u), 0);
}

// Stores n results (1 to 8) of v at d; with KeepAlpha, element 3 of every
// four keeps its old value (n is then 4 or 8).
template <class T, bool KeepAlpha = false>
inline void StoreResults(T* d, __m128i v, int n) {
    const int bytes = n * static_cast<int>(sizeof(T));
    if (KeepAlpha) {
        const __m128i keep = AlphaMask<T>();
        const __m128i old = LoadBytes(d, bytes);
        v = _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, v));
    }
    StoreBytes(d, v, bytes);
}

KZR_END

#endif  // KZR_PSCONVFIN_IMPL_H
