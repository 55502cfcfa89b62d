// Scaled half-away finalisers: float (and 64-bit integer) vectors to narrower
// integers, value x*2^-sf rounded half away from zero and saturated.
//
// The float members add one half to the magnitude and truncate. That is
// exact half-away rounding only while the SSE rounding control is toward zero,
// which the callers set (the 32s member sets it itself); under
// round-to-nearest the largest float below one half gives 1.
//
// Plain SSE2 in every build, so all builds give the same bits.
#include <emmintrin.h>
#include <stdint.h>

#include "kzr_build.h"
#include "kzr_lanes.h"
#include "psconvert_impl.h"
#include "psconvfin_impl.h"

KZR_BEGIN
namespace {

using namespace lanes;

inline __m128 SignMask() { return BitCast(F32x4(), Set1(U32x4(), 0x80000000u)); }

// |t| + 0.5 with the sign of t given back: away from zero, symmetric.
inline __m128 AddHalfAway(__m128 t) {
    const __m128 sign = And(t, SignMask());
    return Or(Add(AndNot(SignMask(), t), Set1(F32x4(), 0.5f)), sign);
}

// Per-member conversion of four scaled values to truncated int32 lanes, and
// the store of n results. A NaN meets the clamp as its first operand, so the
// clamp gives the bound.
template <class Tp>
struct NarrowStore {
    using T = Tp;
    template <bool AlignedDst>
    static void Store(T* d, __m128i a, __m128i b, int n) {
        const __m128i v = Narrow<T>::Pack(a, b);
        if (AlignedDst && n * sizeof(T) == 16)
            lanes::Store(d, v);
        else
            StoreResults<T>(d, v, n);
    }
    // Single elements are peeled until the source is 16-byte aligned.
    static bool PeelDone(const float* s, const T*) { return (reinterpret_cast<uintptr_t>(s) & 15) == 0; }
};

struct To8u : NarrowStore<uint8_t> {
    static __m128i Cvt(__m128 y) {
        const __m128 t = Min(y, Set1(F32x4(), 255.0f));
        return TruncateToInt(Add(t, Set1(F32x4(), 0.5f)));
    }
};

struct To8s : NarrowStore<int8_t> {
    static __m128i Cvt(__m128 y) {
        return TruncateToInt(AddHalfAway(Min(y, Set1(F32x4(), 127.0f))));
    }
};

struct To16s : NarrowStore<int16_t> {
    static __m128i Cvt(__m128 y) {
        return TruncateToInt(AddHalfAway(Min(y, Set1(F32x4(), 32767.0f))));
    }
};

struct To16u : NarrowStore<uint16_t> {
    static __m128i Cvt(__m128 y) {
        const __m128 t = Max(y, Zero(F32x4()));
        return TruncateToInt(Add(t, Set1(F32x4(), 0.5f)));
    }
};

struct To32s {
    using T = int32_t;
    // No clamp: bit patterns above that of the largest float below 2^31
    // (values of 2^31 up, +infinity, NaNs with a clear sign bit) turn the
    // out-of-range integer -2^31 into 2147483647.
    static __m128i Cvt(__m128 y) {
        const __m128 u = AddHalfAway(y);
        const __m128i high = Gt(I32x4(), BitCast(I32x4(), u), Set1(I32x4(), 0x4EFFFFFF));
        return Xor(TruncateToInt(u), high);
    }
    template <bool AlignedDst>
    static void Store(T* d, __m128i a, __m128i b, int n) {
        if (n < 8) {
            StoreBytes(d, a, n * 4);
        } else {
            StoreAs<AlignedDst>(d, a);
            StoreAs<AlignedDst>(d + 4, b);
        }
    }
    // Single elements are peeled until the destination is 16-byte aligned.
    static bool PeelDone(const float*, const T* d) { return (reinterpret_cast<uintptr_t>(d) & 15) == 0; }
};

template <class Op, bool Scaled>
inline __m128i Convert4(__m128 x, __m128 m) {
    return Op::Cvt(Scaled ? Mul(x, m) : x);
}

template <class Op, bool Scaled, bool AlignedSrc, bool AlignedDst>
void Blocks8(const float*& s, typename Op::T*& d, int& len, __m128 m) {
    for (; len >= 8; len -= 8, s += 8, d += 8) {
        const __m128 x0 = LoadAs<AlignedSrc>(F32x4(), s);
        const __m128 x1 = LoadAs<AlignedSrc>(F32x4(), s + 4);
        Op::template Store<AlignedDst>(d, Convert4<Op, Scaled>(x0, m), Convert4<Op, Scaled>(x1, m), 8);
    }
}

// Peel to alignment, blocks of 8 (aligned forms where the addresses allow),
// then 4, 2 and 1. Every load and store covers exactly its elements.
template <class Op, bool Scaled>
void FinLoop(const float* s, typename Op::T* d, int len, __m128 m) {
    for (; len > 0 && !Op::PeelDone(s, d); --len, ++s, ++d) {
        const __m128i n = Convert4<Op, Scaled>(LoadFloats(s, 1), m);
        Op::template Store<false>(d, n, n, 1);
    }
    const bool alignedSrc = (reinterpret_cast<uintptr_t>(s) & 15) == 0;
    const bool alignedDst = (reinterpret_cast<uintptr_t>(d) & 15) == 0;
    if (alignedSrc && alignedDst)
        Blocks8<Op, Scaled, true, true>(s, d, len, m);
    else if (alignedSrc)
        Blocks8<Op, Scaled, true, false>(s, d, len, m);
    else if (alignedDst)
        Blocks8<Op, Scaled, false, true>(s, d, len, m);
    else
        Blocks8<Op, Scaled, false, false>(s, d, len, m);
    for (int n = 4; n >= 1; n >>= 1) {
        if (len & n) {
            const __m128i v = Convert4<Op, Scaled>(LoadFloats(s, n), m);
            Op::template Store<false>(d, v, v, n);
            s += n;
            d += n;
        }
    }
}

template <class Op>
void RunFin(const float* s, typename Op::T* d, int len, int sf, bool forceTowardZero) {
    if (len <= 0) return;  // nothing to write for an empty vector
    ReferenceCsr csr;
    const __m128 m = ScaleMultiplier(sf);
    if (forceTowardZero) csr.ForceRounding(kMxcsrRcZero);
    if (sf != 0)
        FinLoop<Op, true>(s, d, len, m);
    else
        FinLoop<Op, false>(s, d, len, m);
}

// 64-bit floats, two lanes: min with 2147483647.0 (NaN gives the bound),
// |t| + 0.5 with the sign given back, truncation to int32 in the low lanes.
template <bool Scaled>
inline __m128i Convert2d(__m128d x, __m128d m) {
    const __m128d sign = BitCast(F64x2(), Set1(U64x2(), 0x8000000000000000ull));
    const __m128d t = Min(Scaled ? Mul(x, m) : x, Set1(F64x2(), 2147483647.0));
    const __m128d u = Or(Add(AndNot(sign, t), Set1(F64x2(), 0.5)), And(t, sign));
    return TruncateToInt(u);
}

// At most one element peeled (destination to 8 bytes), blocks of 4, then 2
// and 1.
template <bool Scaled>
void Fin64fLoop(const double* s, int32_t* d, int len, __m128d m) {
    if (len > 0 && (reinterpret_cast<uintptr_t>(d) & 7) != 0) {
        StoreBytes(d, Convert2d<Scaled>(LoadDup(F64x2(), s), m), 4);
        ++s, ++d, --len;
    }
    for (; len >= 4; len -= 4, s += 4, d += 4) {
        const __m128i lo = Convert2d<Scaled>(LoadU(F64x2(), s), m);
        const __m128i hi = Convert2d<Scaled>(LoadU(F64x2(), s + 2), m);
        StoreU(d, InterleaveLower(I64x2(), lo, hi));
    }
    if (len & 2) {
        StoreBytes(d, Convert2d<Scaled>(LoadU(F64x2(), s), m), 8);
        s += 2, d += 2;
    }
    if (len & 1) StoreBytes(d, Convert2d<Scaled>(LoadDup(F64x2(), s), m), 4);
}

// One 64-bit integer divided by 2^sf (1..32), half away from zero, saturated
// to int32. Works on the floor quotient and remainder, so no intermediate sum
// can overflow 64 bits.
inline int32_t Shift64sHalfAway(int64_t x, int sf) {
    const int64_t q = x >> sf;  // floor(x / 2^sf)
    const uint64_t rem = static_cast<uint64_t>(x) & ((uint64_t{1} << sf) - 1);
    const uint64_t half = uint64_t{1} << (sf - 1);
    if (q > INT32_MAX || q < INT32_MIN) return x >= 0 ? INT32_MAX : INT32_MIN;
    // Ties go up for x >= 0 and down (away from zero) for x < 0.
    const int64_t r = q + ((x >= 0 ? rem >= half : rem > half) ? 1 : 0);
    return r > INT32_MAX ? INT32_MAX : static_cast<int32_t>(r);
}

}  // namespace
KZR_END

extern "C" {

KZRAPI void KZR_FN(ownkzrsCnvrtFin_32f8u_Sfs)(const float* pSrc, uint8_t* pDst, int len, int sf) {
    kzr::KZR_BUILD::RunFin<kzr::KZR_BUILD::To8u>(pSrc, pDst, len, sf, false);
}

KZRAPI void KZR_FN(ownkzrsCnvrtFin_32f8s_Sfs)(const float* pSrc, int8_t* pDst, int len, int sf) {
    kzr::KZR_BUILD::RunFin<kzr::KZR_BUILD::To8s>(pSrc, pDst, len, sf, false);
}

KZRAPI void KZR_FN(ownkzrsCnvrtFin_32f16s_Sfs)(const float* pSrc, int16_t* pDst, int len, int sf) {
    kzr::KZR_BUILD::RunFin<kzr::KZR_BUILD::To16s>(pSrc, pDst, len, sf, false);
}

KZRAPI void KZR_FN(ownkzrsCnvrtFin_32f16u_Sfs)(const float* pSrc, uint16_t* pDst, int len, int sf) {
    kzr::KZR_BUILD::RunFin<kzr::KZR_BUILD::To16u>(pSrc, pDst, len, sf, false);
}

KZRAPI void KZR_FN(ownkzrsCnvrtFin_32f32s_Sfs)(const float* pSrc, int32_t* pDst, int len, int sf) {
    kzr::KZR_BUILD::RunFin<kzr::KZR_BUILD::To32s>(pSrc, pDst, len, sf, true);
}

KZRAPI void KZR_FN(ownkzrsCnvrtFin_64f32s_Sfs)(const double* pSrc, int32_t* pDst, int len, int sf) {
    using namespace kzr::KZR_BUILD;
    if (len <= 0) return;
    ReferenceCsr csr;
    if (sf != 0) {
        const __m128d m = lanes::PromoteTo(lanes::F64x2(), ownSetScFctr(sf));
        Fin64fLoop<true>(pSrc, pDst, len, m);
    } else {
        Fin64fLoop<false>(pSrc, pDst, len, lanes::Zero(lanes::F64x2()));
    }
}

KZRAPI void KZR_FN(ownsConvert_64s32s_SfPosFin_J2)(const int64_t* pSrc, int32_t* pDst, int len, int sf) {
    using namespace kzr::KZR_BUILD;
    int i = 0;
    for (; i + 4 <= len; i += 4) {
        pDst[i] = Shift64sHalfAway(pSrc[i], sf);
        pDst[i + 1] = Shift64sHalfAway(pSrc[i + 1], sf);
        pDst[i + 2] = Shift64sHalfAway(pSrc[i + 2], sf);
        pDst[i + 3] = Shift64sHalfAway(pSrc[i + 3], sf);
    }
    for (; i < len; ++i) pDst[i] = Shift64sHalfAway(pSrc[i], sf);
}

}  // extern "C"
