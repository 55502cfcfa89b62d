// Reference loops for the conversions to int32, to and from half floats and
// from integers: plain scalar code doing the same work element by element,
// compiled with each build's flags (the compiler may vectorise what it can).
#include <math.h>
#include <stdint.h>
#include <string.h>

namespace kzrbench {
namespace KZR_BUILD {

namespace {

template <class S>
void RefTo32s(const S* s, int32_t* d, int n, int mode) {
    for (int i = 0; i < n; ++i) {
        const S x = s[i];
        int32_t r;
        // NaN is taken out first: it fails both range tests below and would reach the integer
        // cast, which is undefined for it.
        if (x != x) r = 0;
        else if (x >= (S)2147483648.0) r = INT32_MAX;
        else if (x <= (S)-2147483648.0) r = INT32_MIN;
        else r = (int32_t)(mode ? rint(x) : trunc(x));
        d[i] = r;
    }
}

inline uint32_t BitsOf(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}
inline float FloatOf(uint32_t u) {
    float f;
    memcpy(&f, &u, 4);
    return f;
}

// Float to half, to nearest even, infinity from 65520, NaN to a quiet NaN.
inline uint16_t ToHalf(float x) {
    const uint32_t b = BitsOf(x);
    const uint16_t sign = (uint16_t)((b >> 16) & 0x8000);
    const uint32_t a = b & 0x7FFFFFFF;
    // With the sign cleared, the bits order as integers the way the magnitudes do, so these tests
    // need no float comparison.
    if (a > 0x7F800000) return sign | 0x7FFF;
    // 0x477FF000 is 65520, midway between the largest half, 65504, and 65536; the tie goes to
    // infinity.
    if (a >= 0x477FF000) return sign | 0x7C00;
    if (a >= 0x38800000) {  // normal half
        // Adding 0xFFF plus the lowest kept bit carries a tie only when that bit is odd:
        // 0x3F801000 ends as 0x3C00, 0x3F803000 as 0x3C02.
        const uint32_t r = a + 0xFFF + ((a >> 13) & 1);
        // Subtracting 112 << 23 moves the exponent bias from 127 to 15; a carry out of the
        // mantissa correctly raises the exponent.
        return sign | (uint16_t)((r - 0x38000000) >> 13);
    }
    const float q = FloatOf(a) * 16777216.0f;  // in units of 2^-24
    // A result of 1024 needs no special case: 0x400 is already the smallest normal half.
    return sign | (uint16_t)lrintf(q);
}

inline float FromHalf(uint16_t h) {
    const uint32_t sign = (uint32_t)(h & 0x8000) << 16;
    const int e = (h >> 10) & 31, f = h & 0x3FF;
    if (e == 31) return FloatOf(sign | 0x7F800000 | (f ? 0x400000 | ((uint32_t)f << 13) : 0));
    // Subnormals and zero are f units of 2^-24. Otherwise the exponent is rebiased: 0x3C00 has e =
    // 15, giving 127 and so 1.0.
    const float mag = e == 0 ? (float)f * (1.0f / 16777216.0f) : FloatOf((uint32_t)(e + 112) << 23 | (uint32_t)f << 13);
    return sign ? -mag : mag;
}

}  // namespace

void RefConvert_32f32s(const float* s, int32_t* d, int n, int mode) { RefTo32s(s, d, n, mode); }
void RefConvert_64f32s(const double* s, int32_t* d, int n, int mode) { RefTo32s(s, d, n, mode); }

void RefConvert_16s16f(const int16_t* s, uint16_t* d, int n, int) {
    for (int i = 0; i < n; ++i) d[i] = ToHalf((float)s[i]);
}
void RefConvert_32f16f(const float* s, uint16_t* d, int n, int) {
    for (int i = 0; i < n; ++i) d[i] = ToHalf(s[i]);
}
void RefConvert_16f32f(const uint16_t* s, float* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = FromHalf(s[i]);
}
void RefConvert_16f16s(const uint16_t* s, int16_t* d, int n, int mode, int sf) {
    const float m = ldexpf(1.0f, -sf);
    for (int i = 0; i < n; ++i) {
        const float v = FromHalf(s[i]) * m;
        float r = v != v ? 0.0f : (mode ? rintf(v) : truncf(v));
        // Saturation follows rounding and also catches infinities, so the int16 cast stays in
        // range.
        r = r > 32767.0f ? 32767.0f : r < -32768.0f ? -32768.0f : r;
        d[i] = (int16_t)r;
    }
}

template <class S, class D>
static void RefWiden(const S* s, D* d, int n) {
    // Only int32 to float can round here: 16777217 becomes 16777216.
    for (int i = 0; i < n; ++i) d[i] = (D)s[i];
}
void RefConvert_8s32f(const int8_t* s, float* d, int n) { RefWiden(s, d, n); }
void RefConvert_8u32f(const uint8_t* s, float* d, int n) { RefWiden(s, d, n); }
void RefConvert_16s32f(const int16_t* s, float* d, int n) { RefWiden(s, d, n); }
void RefConvert_16u32f(const uint16_t* s, float* d, int n) { RefWiden(s, d, n); }
void RefConvert_32s32f(const int32_t* s, float* d, int n) { RefWiden(s, d, n); }
void RefConvert_32s64f(const int32_t* s, double* d, int n) { RefWiden(s, d, n); }

}  // namespace KZR_BUILD
}  // namespace kzrbench
