// Vector exponent e^x.
//
// Groups of four elements go through a vector path: n = x*log2(e) rounded to
// an integer by the 1.5*2^23 trick, r = x - n*ln2 in two parts, e^r from the
// [3/3] Pade approximant P/Q with Q inverted by the reciprocal estimate and
// one Newton step, and 2^n built in integer arithmetic. The last one to three
// elements go through the x87 unit (f2xm1 and fscale in extended precision,
// one rounding to float), which spares a partial vector at the end.
//
// Results are +infinity above ln(FLT_MAX) and +0 at or below the lower
// limit; NaNs come back quiet. Out-of-range and NaN lanes are replaced by 0
// before the arithmetic, so the call raises no flag for them: MXCSR keeps the
// caller's flags and gains only what the in-range arithmetic raised.
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kzr_build.h"

KZR_BEGIN
namespace expo {

constexpr float kLog2e = 1.4426950216293335f;           // 0x3FB8AA3B
constexpr float kLn2HiNeg = -0.693359375f;              // 0xBF318000
constexpr float kLn2Lo = 0.00021219444170128554f;       // 0x395E8083
constexpr float kRound = 12582912.0f;                   // 1.5 * 2^23
constexpr int32_t kUpperBits = 0x42B17217;              // largest x with e^x below FLT_MAX
constexpr uint32_t kLowerBits = 0xC2AEAC4Au;            // -87.33650207519531
constexpr int32_t kExpBias = 0x3F800000;                // 1.0f
constexpr uint32_t kInfBits = 0x7F800000u;
constexpr uint32_t kQuietBit = 0x00400000u;
// Bit pattern of m = t + 1.5*2^23 when t rounds to 128, the one exponent the
// integer scale cannot hold.
constexpr int32_t kScale128Bits = 0x4B400080;

inline uint32_t BitsOf(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// One group of four: the vector path, with the lanes out of range replaced.
inline __m128 Four(__m128 x) {
    const __m128i bits = _mm_castps_si128(x);
    // Lane classes by integer compares of the bit patterns (no flag raised):
    // above the upper limit (positive NaNs and +inf included), at or below
    // the lower limit (-inf included, negative NaNs not), NaN.
    const __m128i above = _mm_cmpgt_epi32(bits, _mm_set1_epi32(kUpperBits));
    const __m128i below = _mm_and_si128(_mm_cmpgt_epi32(bits, _mm_set1_epi32((int32_t)(kLowerBits - 1))),
                                        _mm_cmplt_epi32(bits, _mm_set1_epi32((int32_t)(kInfBits | 0x80000001u))));
    const __m128i nan = _mm_cmpgt_epi32(_mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF)),
                                        _mm_set1_epi32((int32_t)kInfBits));
    const __m128 special = _mm_castsi128_ps(_mm_or_si128(_mm_or_si128(above, below), nan));
    const __m128 xc = _mm_andnot_ps(special, x);

    const __m128 t = _mm_mul_ps(xc, _mm_set1_ps(kLog2e));
    const __m128 m = _mm_add_ps(t, _mm_set1_ps(kRound));
    const __m128 n = _mm_sub_ps(m, _mm_set1_ps(kRound));
    const __m128i mBits = _mm_castps_si128(m);
    __m128i scale = _mm_add_epi32(_mm_slli_epi32(mBits, 23), _mm_set1_epi32(kExpBias));
    const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n, _mm_set1_ps(kLn2HiNeg)), xc),
                                _mm_mul_ps(n, _mm_set1_ps(kLn2Lo)));
    const __m128 a = _mm_add_ps(_mm_mul_ps(r, r), _mm_set1_ps(10.0f));
    const __m128 b = _mm_mul_ps(_mm_add_ps(a, _mm_set1_ps(50.0f)), r);
    const __m128 a12 = _mm_mul_ps(a, _mm_set1_ps(12.0f));
    const __m128 p = _mm_add_ps(b, a12);
    const __m128 q = _mm_sub_ps(a12, b);
    const __m128 y0 = _mm_rcp_ps(q);
    const __m128 y1 = _mm_mul_ps(y0, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(q, y0)));
    __m128 e = _mm_mul_ps(y1, p);

    // n = 128 (inputs above about 88.37): scale by 2^127, then by 2, which is
    // the same product whenever it is finite.
    const __m128i big = _mm_cmpgt_epi32(mBits, _mm_set1_epi32(kScale128Bits - 1));
    if (__builtin_expect(_mm_movemask_epi8(big) != 0, 0)) {
        scale = _mm_sub_epi32(scale, _mm_and_si128(big, _mm_set1_epi32(0x00800000)));
        e = _mm_mul_ps(e, _mm_castsi128_ps(scale));
        e = _mm_mul_ps(e, _mm_add_ps(_mm_set1_ps(1.0f), _mm_and_ps(_mm_castsi128_ps(big),
                                                                   _mm_set1_ps(1.0f))));
    } else {
        e = _mm_mul_ps(e, _mm_castsi128_ps(scale));
    }

    // Replacements: +inf above the limit, the quietened input for NaNs, +0
    // at or below the lower limit (already 0 in `special` lanes).
    const __m128i inf = _mm_and_si128(_mm_andnot_si128(nan, above), _mm_set1_epi32((int32_t)kInfBits));
    const __m128i quiet = _mm_and_si128(nan, _mm_or_si128(bits, _mm_set1_epi32((int32_t)kQuietBit)));
    return _mm_or_ps(_mm_andnot_ps(special, e), _mm_castsi128_ps(_mm_or_si128(inf, quiet)));
}

// One element on the x87 unit: t = x*log2(e), n = t rounded in the x87
// rounding mode, 2^(t-n) = f2xm1 + 1, scaled by 2^n, all in the x87
// precision, then rounded once to float by the store.
inline float OneX87(float x) {
    float out;
    __asm__ volatile(
        "flds %1\n\t"
        "fldl2e\n\t"
        "fmulp\n\t"              // t
        "fld %%st(0)\n\t"
        "frndint\n\t"            // n, t
        "fxch\n\t"
        "fsub %%st(1), %%st\n\t" // f = t - n, n
        "f2xm1\n\t"
        "fld1\n\t"
        "faddp\n\t"              // 2^f, n
        "fscale\n\t"             // 2^f * 2^n, n
        "fstp %%st(1)\n\t"
        "fstps %0\n\t"
        : "=m"(out)
        : "m"(x)
        : "st", "st(1)");
    return out;
}

inline uint32_t OneBits(uint32_t bits) {
    if ((bits & 0x7FFFFFFFu) > kInfBits) return bits | kQuietBit;
    if ((int32_t)bits > kUpperBits) return kInfBits;
    if (bits >= kLowerBits) return 0;
    float x, y;
    memcpy(&x, &bits, 4);
    y = OneX87(x);
    return BitsOf(y);
}

inline void Kernel(const float* src, float* dst, size_t len) {
    const size_t vec = len & ~(size_t)3;
    size_t i = 0;
    // Two groups per turn for the latency of the chain; each group is
    // computed alone, so the pairing changes no result.
    for (; i + 8 <= vec; i += 8) {
        const __m128 x0 = _mm_loadu_ps(src + i);
        const __m128 x1 = _mm_loadu_ps(src + i + 4);
        const __m128 y0 = Four(x0);
        const __m128 y1 = Four(x1);
        _mm_storeu_ps(dst + i, y0);
        _mm_storeu_ps(dst + i + 4, y1);
    }
    if (i < vec) {
        _mm_storeu_ps(dst + i, Four(_mm_loadu_ps(src + i)));
        i += 4;
    }
    for (; i < len; ++i) {
        uint32_t b;
        memcpy(&b, src + i, 4);
        b = OneBits(b);
        memcpy(dst + i, &b, 4);
    }
}

}  // namespace expo
KZR_END

extern "C" {

KZRAPI void KZR_FN(kzrsExp_32f_J2)(const float* pSrc, float* pDst, int len) {
    if (len > 0) kzr::KZR_BUILD::expo::Kernel(pSrc, pDst, (size_t)len);
}

#if KZR_IS_J2 || KZR_IS_J4 || KZR_IS_J6 || KZR_IS_J7
KZRAPI KzrStatusCode KZR_FN(kzrsExp_32f)(const float* pSrc, float* pDst, int len) {
    if (pSrc == nullptr || pDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    KZR_FN(kzrsExp_32f_J2)(pSrc, pDst, len);
    return kzrStsNoErr;
}
#endif

#if KZR_IS_J2 || KZR_IS_J5 || KZR_IS_J6 || KZR_IS_J7
KZRAPI KzrStatusCode KZR_FN(kzrsExp_32f_I)(float* pSrcDst, int len) {
    if (pSrcDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    KZR_FN(kzrsExp_32f_J2)(pSrcDst, pSrcDst, len);
    return kzrStsNoErr;
}
#endif

}  // extern "C"
