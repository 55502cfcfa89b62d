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
// caller's flags and gains only what the in-range arithmetic raised (and
// invalid operation for a signalling NaN).
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kzr_lanes.h"

KZR_BEGIN
namespace expo {

using namespace lanes;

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

// Registers of the vector path: the lane tag D (kzr_lanes.h) and the
// exponent's own operations. Lane masks come from comparisons that raise no
// flag for quiet NaNs: integer compares of the bit patterns with 16-byte
// registers, quiet predicates with 32-byte ones (AVX build), whose integer
// step (the scale 2^n) runs on the two 16-byte halves. The reciprocal is
// the estimate instruction, refined by the caller.
struct Xmm {
    typedef F32x4 D;
    typedef __m128 V;
    static constexpr size_t kLanes = 4;
    static __m128i I(V v) { return BitCast(I32x4(), v); }
    static V F(__m128i v) { return BitCast(F32x4(), v); }
    static __m128i C(int32_t c) { return Set1(I32x4(), c); }
    static V SetBits(int32_t c) { return F(C(c)); }
    static V Rcp(V a) { return _mm_rcp_ps(a); }
    // x above the upper limit (+inf and positive NaNs included).
    static V Above(V x) { return F(Gt(I32x4(), I(x), C(kUpperBits))); }
    // x at or below the lower limit (-inf and negative NaNs included): an
    // unsigned compare of the bit patterns.
    static V Below(V x) {
        return F(Gt(I32x4(), Xor(I(x), C(INT32_MIN)), C((int32_t)((kLowerBits ^ 0x80000000u) - 1))));
    }
    // |x| at least the magnitude of the lower limit, or NaN.
    static V Beyond(V x) { return F(Gt(I32x4(), And(I(x), C(0x7FFFFFFF)), C((int32_t)(kLowerBits & 0x7FFFFFFF) - 1))); }
    // 2^n from the low bits of m = n + 1.5*2^23 (wrapping for n = 128).
    static V Scale(V m) { return F(Add(I32x4(), ShiftLeft<23>(I32x4(), I(m)), C(kExpBias))); }
    // Lanes with n = 128.
    static V Big(V m) { return F(Gt(I32x4(), I(m), C(kScale128Bits - 1))); }
};

#if KZR_IS_J7
struct Ymm {
    typedef F32x8 D;
    typedef __m256 V;
    static constexpr size_t kLanes = 8;
    static V SetBits(int32_t c) { return BitCast(F32x8(), _mm256_set1_epi32(c)); }
    static V Rcp(V a) { return _mm256_rcp_ps(a); }
    // The quiet predicates (the layer's ordered compares signal on NaNs).
    static V Above(V x) { return _mm256_cmp_ps(x, SetBits(kUpperBits), _CMP_NLE_UQ); }
    static V Below(V x) { return _mm256_cmp_ps(x, SetBits((int32_t)kLowerBits), _CMP_LE_OQ); }
    static V Beyond(V x) {
        return _mm256_cmp_ps(AndNot(SetBits(INT32_MIN), x), SetBits((int32_t)(kLowerBits & 0x7FFFFFFF)), _CMP_NLT_UQ);
    }
    static V Scale(V m) {
        const __m128 lo = Xmm::Scale(LowerHalf(m));
        const __m128 hi = Xmm::Scale(UpperHalf(m));
        return Join(lo, hi);
    }
    static V Big(V m) { return _mm256_cmp_ps(m, Set1(D(), kRound + 127.0f), _CMP_GT_OQ); }
};
#endif

// The arithmetic of one register of in-range inputs: e^r before the scale,
// and m = t + 1.5*2^23, whose low bits hold n.
template <class W>
inline typename W::V Approximant(typename W::V x, typename W::V& m) {
    typedef typename W::V V;
    typedef typename W::D D;
    const V t = Mul(x, Set1(D(), kLog2e));
    m = Add(t, Set1(D(), kRound));
    const V n = Sub(m, Set1(D(), kRound));
    const V r = Add(Add(Mul(n, Set1(D(), kLn2HiNeg)), x), Mul(n, Set1(D(), kLn2Lo)));
    const V a = Add(Mul(r, r), Set1(D(), 10.0f));
    const V b = Mul(Add(a, Set1(D(), 50.0f)), r);
    const V a12 = Mul(a, Set1(D(), 12.0f));
    const V p = Add(b, a12);
    const V q = Sub(a12, b);
    const V y0 = W::Rcp(q);
    const V y1 = Mul(y0, Sub(Set1(D(), 2.0f), Mul(q, y0)));
    return Mul(y1, p);
}

// Any input, lane by lane. Lanes out of range or NaN are replaced by 0
// before the arithmetic, so they raise nothing; their results are put in at
// the end: +inf above the upper limit, +0 at or below the lower one, the
// quietened input for NaNs. Lanes with n = 128 (inputs above about 88.37)
// are scaled by 2^127 and then by 2, the same product whenever it is finite.
template <class W>
inline typename W::V Full(typename W::V x) {
    typedef typename W::V V;
    typedef typename W::D D;
    const V above = W::Above(x), nan = Unordered(x, x);
    const V special = Or(Or(above, W::Below(x)), nan);
    V m;
    const V e = Approximant<W>(AndNot(special, x), m);
    const V big = W::Big(m);
    const V scale = Select(big, W::SetBits(0x7F000000), W::Scale(m));
    const V y = Mul(Mul(e, scale), Select(big, Set1(D(), 2.0f), Set1(D(), 1.0f)));
    const V inf = And(above, W::SetBits((int32_t)kInfBits));
    const V quiet = And(nan, Or(x, W::SetBits((int32_t)kQuietBit)));
    return Or(AndNot(special, y), Or(inf, quiet));
}

// One register: registers whose inputs all lie within +-87.3365 in
// magnitude (none special, none with n = 128: nearly all of them) take the
// arithmetic alone; the others the full path. Both compute in-range lanes
// with the same operations.
template <class W>
inline void Register(const float* src, float* dst) {
    typedef typename W::V V;
    const V x = LoadU(typename W::D(), src);
    V y;
    if (__builtin_expect(AnyTrue(W::Beyond(x)), 0)) {
        y = Full<W>(x);
    } else {
        V m;
        const V e = Approximant<W>(x, m);
        y = Mul(e, W::Scale(m));
    }
    StoreU(dst, y);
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

// Groups of four elements, however the registers take them: the AVX build
// eight per register, the others four. Each lane is computed alone, so the
// grouping changes no result. Then the last one to three elements on the x87
// unit.
inline void Kernel(const float* src, float* dst, size_t len) {
#if KZR_IS_J7
    typedef Ymm W;
#else
    typedef Xmm W;
#endif
    const size_t vec = len & ~(size_t)3;
    size_t i = 0;
    for (; i + W::kLanes <= vec; i += W::kLanes) Register<W>(src + i, dst + i);
    for (; i < vec; i += 4) Register<Xmm>(src + i, dst + i);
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
