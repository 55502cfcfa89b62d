// Rounding conversion kernels: float vectors to 8- and 16-bit integers.
// Each element becomes x*2^-sf rounded toward zero (rndFlag 0) or to nearest
// with ties to even (any other rndFlag), saturated to the destination range;
// a NaN source gives 0.
//
// Two designs compute the same values for every sf in -127..126:
//  - the reference design (j2, j4, j6, j7) clamps the scaled value in
//    floating point before converting (a NaN turns into the clamp bound and
//    raises the invalid flag) and, when the invalid flag is set at the end,
//    rescans the source to write 0 for every NaN;
//  - the low-power design (j5) builds its multiplier from the exponent field,
//    converts without a float clamp (overflow, infinities and NaN give the
//    integer-indefinite value), and when this call raised the invalid flag
//    repairs the overflowed and NaN elements in a second scan. Its unscaled
//    8-bit and 16s loops convert two lanes at a time in the MMX unit.
//
// Loop shapes (peeling, block sizes, aligned or unaligned accesses) never
// change a result: every element goes through the same steps.
#include <immintrin.h>
#include <string.h>

#include <type_traits>

#include "kzr_build.h"
#include "kzr_lanes.h"
#include "psconvert_impl.h"

KZR_BEGIN
namespace {

using namespace lanes;

constexpr bool kLowPowerDesign = KZR_IS_J5;
constexpr bool kPrefetch = KZR_IS_J4 || KZR_IS_J6 || KZR_IS_J7;

// ---------------------------------------------------------------------------
// Destination types: the reference float clamp, the packing of int32 lanes
// into elements (identical to the scalar Sat), and the repair rules.
// ---------------------------------------------------------------------------
struct Saturate8 {
    // Eight int32 lanes to eight elements in the low half.
    template <class D>
    static __m128i Pack8(__m128i a, __m128i b) {
        const __m128i w = DemoteTo(I16x8(), a, b);
        return D::Narrow(w, w);
    }
    template <class D>
    static __m128i Pack16(__m128i a, __m128i b, __m128i c, __m128i d) {
        return D::Narrow(DemoteTo(I16x8(), a, b), DemoteTo(I16x8(), c, d));
    }
};

struct To8u : Saturate8 {
    using T = uint8_t;
    static constexpr int32_t kMin = 0, kMax = 255;
    static constexpr bool kNanPass = true;       // reference design
    static constexpr bool kOverflowFix = true;   // low-power design
    static constexpr bool kZeroNonPositive = false;
    static constexpr bool kMmx = true;
    static __m128 Clamp(__m128 y) { return Min(y, Set1(F32x4(), 255.0f)); }
    static __m128i Narrow(__m128i w0, __m128i w1) { return DemoteTo(U8x16(), w0, w1); }
    static __m64 NarrowMmx(__m64 w0, __m64 w1) { return _mm_packs_pu16(w0, w1); }
    static T Sat(int32_t v) { return (T)(v < 0 ? 0 : v > 255 ? 255 : v); }
};

struct To8s : Saturate8 {
    using T = int8_t;
    static constexpr int32_t kMin = -128, kMax = 127;
    static constexpr bool kNanPass = true;
    static constexpr bool kOverflowFix = true;
    static constexpr bool kZeroNonPositive = false;
    static constexpr bool kMmx = true;
    static __m128 Clamp(__m128 y) { return Min(y, Set1(F32x4(), 127.0f)); }
    static __m128i Narrow(__m128i w0, __m128i w1) { return DemoteTo(I8x16(), w0, w1); }
    static __m64 NarrowMmx(__m64 w0, __m64 w1) { return _mm_packs_pi16(w0, w1); }
    static T Sat(int32_t v) { return (T)(v < -128 ? -128 : v > 127 ? 127 : v); }
};

struct To16s {
    using T = int16_t;
    static constexpr int32_t kMin = -32768, kMax = 32767;
    static constexpr bool kNanPass = true;
    static constexpr bool kOverflowFix = true;
    static constexpr bool kZeroNonPositive = false;
    static constexpr bool kMmx = true;
    static constexpr int kPrefetch8 = 64;
    static __m128 Clamp(__m128 y) { return Min(y, Set1(F32x4(), 32767.0f)); }
    template <class>
    static __m128i Pack8(__m128i a, __m128i b) { return DemoteTo(I16x8(), a, b); }
    static T Sat(int32_t v) { return (T)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
};

// 16u goes through signed saturation: v - 32768 saturated to int16 with bit
// 15 inverted is v clamped to 0..65535, and the integer-indefinite value of
// an overflowed conversion wraps to a large positive value, so +infinity and
// overflow give 65535 with no repair.
struct To16u {
    using T = uint16_t;
    static constexpr int32_t kMin = 0, kMax = 65535;
    static constexpr bool kNanPass = false;       // max(NaN, 0) already gives 0
    static constexpr bool kOverflowFix = false;
    static constexpr bool kZeroNonPositive = true;  // low-power design
    static constexpr bool kMmx = false;
    static constexpr int kPrefetch8 = 96;
    static __m128 Clamp(__m128 y) { return Max(y, Zero(F32x4())); }
    template <class>
    static __m128i Pack8(__m128i a, __m128i b) {
        const __m128i bias = Set1(I32x4(), -32768);
        const __m128i w = DemoteTo(I16x8(), Add(I32x4(), a, bias), Add(I32x4(), b, bias));
        return Xor(w, Set1(I16x8(), (int16_t)0x8000));
    }
    static T Sat(int32_t v) {
        int32_t w = (int32_t)((uint32_t)v - 32768u);
        w = w < -32768 ? -32768 : w > 32767 ? 32767 : w;
        return (T)(w ^ 0x8000);
    }
};

// ---------------------------------------------------------------------------
// Loads and stores. Sources need no alignment (not even 4 bytes), 16-bit
// destinations not even 2 bytes, so element accesses go through memcpy.
// Partial loads repeat their lanes, so unused lanes raise no extra flag.
// ---------------------------------------------------------------------------
enum class Ld { Aligned, Unaligned, Lddqu };

template <Ld L>
inline __m128 Load4(const float* p) {
    if constexpr (L == Ld::Aligned) {
        return Load(F32x4(), p);
#if !KZR_IS_J2
    } else if constexpr (L == Ld::Lddqu) {
        // The SSE3 unaligned load: only these kernels use it.
        return BitCast(F32x4(), _mm_lddqu_si128(reinterpret_cast<const __m128i*>(p)));
#endif
    } else {
        return LoadU(F32x4(), p);
    }
}

inline __m128 Load2(const float* p) {
    const __m128 v = BitCast(F32x4(), LoadN<2>(I32x4(), reinterpret_cast<const int32_t*>(p)));
    return ConcatLowerLower(v, v);
}

inline float Load1(const float* p) {
    float f;
    memcpy(&f, p, sizeof f);
    return f;
}

inline int32_t BitsAt(const float* p) {
    int32_t b;
    memcpy(&b, p, sizeof b);
    return b;
}

template <int Bytes, bool Aligned = false>
inline void StoreBytes(void* p, __m128i v) {
    StoreN<Bytes, Aligned>(static_cast<uint8_t*>(p), v);
}

template <int Bytes>
inline void StoreMmx(void* p, __m64 v) {
    if constexpr (Bytes == 8) {
        memcpy(p, &v, 8);
    } else {
        const int32_t x = _mm_cvtsi64_si32(v);
        memcpy(p, &x, Bytes);
    }
}

template <class T>
inline T ElemAt(const T* p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
inline void SetElem(T* p, int32_t v) {
    const T e = (T)v;
    memcpy(p, &e, sizeof e);
}

// Elements to convert singly until p has its address bits Shift.. clear
// under Mask (for example bits 1 to 3 of a 16-bit pointer: Shift 1, Mask 7).
template <int Shift, int Mask>
inline int PeelCount(const void* p, int len) {
    const int n = (int)((0u - ((uintptr_t)p >> Shift)) & Mask);
    return n < len ? n : len;
}

inline bool Aligned16(const void* p) { return ((uintptr_t)p & 15) == 0; }
inline bool Aligned8(const void* p) { return ((uintptr_t)p & 7) == 0; }

// ---------------------------------------------------------------------------
// The per-element conversion of each design: float lanes to int32 lanes.
// ---------------------------------------------------------------------------
template <class D, bool LowPower, bool Scaled, bool Trunc>
struct Cvt {
    using T = typename D::T;
    __m128 m;  // scale multiplier, all four lanes

    __m128i operator()(__m128 x) const {
        if constexpr (LowPower && D::kZeroNonPositive) {
            // Sources whose bit pattern is not positive become +0.0.
            const __m128i pos = Gt(I32x4(), BitCast(I32x4(), x), Zero(I32x4()));
            x = And(x, BitCast(F32x4(), pos));
        }
        __m128 y = Scaled ? Mul(x, m) : x;
        if constexpr (!LowPower) y = D::Clamp(y);
        return Trunc ? TruncateToInt(y) : RoundToInt(y);
    }

    // One element. The low-power design saturates by integer comparison.
    void One(const float* s, T* d) const {
        if constexpr (LowPower) {
            float x = Load1(s);
            if (D::kZeroNonPositive && BitsAt(s) <= 0) x = 0.0f;
            // Lane-0 steps, which the lane layer does not have.
            __m128 y = _mm_set_ss(x);
            if (Scaled) y = _mm_mul_ss(y, m);
            const int32_t v = Trunc ? _mm_cvttss_si32(y) : _mm_cvtss_si32(y);
            SetElem(d, D::Sat(v));
        } else {
            const __m128i v = (*this)(LoadDup(F32x4(), s));
            StoreBytes<sizeof(T)>(d, D::template Pack8<D>(v, v));
        }
    }
};

// N consecutive elements, N = 2, 4, 8 or a multiple of 8.
template <class D, int N, Ld L = Ld::Unaligned, bool AlignedStore = false, class C>
inline void Block(const float* s, typename D::T* d, const C& c) {
    using T = typename D::T;
    if constexpr (N < 8) {
        const __m128i v = c(N == 4 ? Load4<L>(s) : Load2(s));
        StoreBytes<N * sizeof(T)>(d, D::template Pack8<D>(v, v));
    } else if constexpr (N == 8) {
        const __m128i p = D::template Pack8<D>(c(Load4<L>(s)), c(Load4<L>(s + 4)));
        StoreBytes<8 * sizeof(T), AlignedStore>(d, p);
    } else if constexpr (sizeof(T) == 1) {
        for (int k = 0; k < N; k += 16)
            StoreBytes<16, AlignedStore>(
                d + k, D::template Pack16<D>(c(Load4<L>(s + k)), c(Load4<L>(s + k + 4)),
                                             c(Load4<L>(s + k + 8)), c(Load4<L>(s + k + 12))));
    } else {
        for (int k = 0; k < N; k += 8) Block<D, 8, L, AlignedStore>(s + k, d + k, c);
    }
}

// `blocks` blocks of N elements, optionally prefetching the source ahead.
template <class D, int N, Ld L, bool AlignedStore, int PrefetchBytes, class C>
inline void Loop(const float*& s, typename D::T*& d, int blocks, const C& c) {
    for (; blocks > 0; --blocks, s += N, d += N) {
        if constexpr (PrefetchBytes > 0)
            _mm_prefetch(reinterpret_cast<const char*>(s) + PrefetchBytes, _MM_HINT_T0);
        Block<D, N, L, AlignedStore>(s, d, c);
    }
}

// Same, with aligned loads and stores where the addresses allow.
template <class D, int N, int PrefetchBytes, class C>
inline void LoopByAlignment(const float*& s, typename D::T*& d, int blocks, const C& c) {
    const bool sa = Aligned16(s), da = Aligned16(d);
    if (sa && da)
        Loop<D, N, Ld::Aligned, true, PrefetchBytes>(s, d, blocks, c);
    else if (sa)
        Loop<D, N, Ld::Aligned, false, PrefetchBytes>(s, d, blocks, c);
    else if (da)
        Loop<D, N, Ld::Unaligned, true, PrefetchBytes>(s, d, blocks, c);
    else
        Loop<D, N, Ld::Unaligned, false, PrefetchBytes>(s, d, blocks, c);
}

template <class D, class C>
inline void Singles(const float*& s, typename D::T*& d, int n, const C& c) {
    for (; n > 0; --n) c.One(s++, d++);
}

// The rest after the blocks: halving blocks from Largest down to 1.
template <class D, int Largest, class C>
inline void Tails(const float* s, typename D::T* d, int rem, const C& c) {
    if constexpr (Largest >= 2) {
        if (rem & Largest) {
            Block<D, Largest>(s, d, c);
            s += Largest;
            d += Largest;
        }
        Tails<D, Largest / 2>(s, d, rem, c);
    } else {
        if (rem & 1) c.One(s, d);
    }
}

// ---------------------------------------------------------------------------
// Reference design loops.
// ---------------------------------------------------------------------------
template <class D, class C>
void ReferenceLoops(const float* s, typename D::T* d, int len, const C& c) {
    if constexpr (sizeof(typename D::T) == 1) {
        // Peel to a 16-byte-aligned source (when it is 4-byte aligned), then
        // eight elements per step with one 8-byte store.
        const int peel = PeelCount<2, 3>(s, len);
        Singles<D>(s, d, peel, c);
        len -= peel;
        constexpr int kAhead = kPrefetch ? 64 : 0;
        if (Aligned16(s))
            Loop<D, 8, Ld::Aligned, false, kAhead>(s, d, len >> 3, c);
        else
            Loop<D, 8, Ld::Unaligned, false, kAhead>(s, d, len >> 3, c);
    } else if constexpr (KZR_IS_J2) {
        // 16s peels on the destination, 16u on the source.
        const int peel = std::is_same<D, To16u>::value ? PeelCount<2, 3>(s, len) : PeelCount<1, 7>(d, len);
        Singles<D>(s, d, peel, c);
        len -= peel;
        LoopByAlignment<D, 8, 0>(s, d, len >> 3, c);
    } else {
        // Peel to a 16-byte-aligned destination (never reached from an odd
        // address), then pick the loop by the source's alignment.
        const int peel = PeelCount<1, 7>(d, len);
        Singles<D>(s, d, peel, c);
        len -= peel;
        if (!Aligned16(d)) {
            Loop<D, 8, Ld::Unaligned, false, D::kPrefetch8>(s, d, len >> 3, c);
        } else if (Aligned16(s)) {
            Loop<D, 16, Ld::Aligned, true, 128>(s, d, len >> 4, c);
            if (len & 8) {
                Block<D, 8, Ld::Aligned, true>(s, d, c);
                s += 8;
                d += 8;
            }
        } else if (Aligned8(s)) {
            Loop<D, 8, Ld::Unaligned, true, D::kPrefetch8>(s, d, len >> 3, c);
        } else {
            Loop<D, 8, Ld::Lddqu, true, D::kPrefetch8>(s, d, len >> 3, c);
        }
    }
    Tails<D, 4>(s, d, len & 7, c);
}

// ---------------------------------------------------------------------------
// Low-power design loops.
// ---------------------------------------------------------------------------
// The MMX steps are written with the MMX intrinsics: the lane layer has no
// 64-bit registers. Two lanes converted in the MMX unit.
template <bool Trunc>
inline __m64 Cvt2(__m128 x) {
    return Trunc ? _mm_cvttps_pi32(x) : _mm_cvtps_pi32(x);
}

// Four lanes to four saturated int16 in an MMX register.
template <bool Trunc>
inline __m64 Cvt4Mmx(__m128 x) {
    return _mm_packs_pi32(Cvt2<Trunc>(x), Cvt2<Trunc>(ConcatUpperUpper(x, x)));
}

// N = 2, 4 or 8 unscaled elements through the MMX unit.
template <class D, int N, bool Trunc>
inline void MmxBlock(const float* s, typename D::T* d) {
    constexpr bool kBytes = sizeof(typename D::T) == 1;
    if constexpr (N == 8) {
        const __m64 w0 = Cvt4Mmx<Trunc>(LoadU(F32x4(), s));
        const __m64 w1 = Cvt4Mmx<Trunc>(LoadU(F32x4(), s + 4));
        if constexpr (kBytes) {
            StoreMmx<8>(d, D::NarrowMmx(w0, w1));
        } else {
            StoreMmx<8>(d, w0);
            StoreMmx<8>(d + 4, w1);
        }
    } else {
        __m64 w;
        if constexpr (N == 4) {
            w = Cvt4Mmx<Trunc>(LoadU(F32x4(), s));
        } else {
            const __m64 i = Cvt2<Trunc>(Load2(s));
            w = _mm_packs_pi32(i, i);
        }
        if constexpr (kBytes)
            StoreMmx<N>(d, D::NarrowMmx(w, w));
        else
            StoreMmx<2 * N>(d, w);
    }
}

template <class D, bool Trunc, int PrefetchBytes>
inline void MmxLoop(const float*& s, typename D::T*& d, int blocks) {
    for (; blocks > 0; --blocks, s += 16, d += 16) {
        if constexpr (PrefetchBytes > 0)
            _mm_prefetch(reinterpret_cast<const char*>(s) + PrefetchBytes, _MM_HINT_T0);
        MmxBlock<D, 8, Trunc>(s, d);
        MmxBlock<D, 8, Trunc>(s + 8, d + 8);
    }
}

template <class D, bool Scaled, bool Trunc, class C>
void LowPowerLoops(const float* s, typename D::T* d, int len, const C& c) {
    using T = typename D::T;
    constexpr bool kBytes = sizeof(T) == 1;
    if constexpr (!Scaled && D::kMmx) {
        // Unscaled 8-bit and 16s: peel to an 8-byte-aligned destination
        // (bits 1 and 2 for 16s), sixteen elements per step, two lanes at a
        // time; prefetch far ahead on long vectors.
        const int peel = kBytes ? PeelCount<0, 7>(d, len) : PeelCount<1, 3>(d, len);
        Singles<D>(s, d, peel, c);
        len -= peel;
        if (len > 2048)
            MmxLoop<D, Trunc, 512>(s, d, len >> 4);
        else
            MmxLoop<D, Trunc, 0>(s, d, len >> 4);
        if (len & 8) { MmxBlock<D, 8, Trunc>(s, d); s += 8; d += 8; }
        if (len & 4) { MmxBlock<D, 4, Trunc>(s, d); s += 4; d += 4; }
        if (len & 2) { MmxBlock<D, 2, Trunc>(s, d); s += 2; d += 2; }
        if (len & 1) c.One(s, d);
        _mm_empty();
    } else {
        // Scaled, and 16u always: peel to a 16-byte-aligned destination,
        // then blocks of 32 (16u: 16) four-lane vectors at a time.
        const int peel = kBytes ? PeelCount<0, 15>(d, len) : PeelCount<1, 7>(d, len);
        Singles<D>(s, d, peel, c);
        len -= peel;
        constexpr int kStep = std::is_same<D, To16u>::value ? 16 : 32;
        LoopByAlignment<D, kStep, 0>(s, d, len / kStep, c);
        Tails<D, kStep / 2>(s, d, len % kStep, c);
    }
}

// ---------------------------------------------------------------------------
// Kernels: MXCSR protocol, main pass, final pass.
// ---------------------------------------------------------------------------
template <class D, bool Scaled, bool Trunc>
inline void MainPassOf(const float* s, typename D::T* d, int len, __m128 m) {
    const Cvt<D, kLowPowerDesign, Scaled, Trunc> c{m};
    if constexpr (kLowPowerDesign)
        LowPowerLoops<D, Scaled, Trunc>(s, d, len, c);
    else
        ReferenceLoops<D>(s, d, len, c);
}

template <class D>
void MainPass(const float* s, typename D::T* d, int len, int rndFlag, int sf, __m128 m) {
    if (sf == 0) {
        if (rndFlag != 0)
            MainPassOf<D, false, false>(s, d, len, m);
        else
            MainPassOf<D, false, true>(s, d, len, m);
    } else {
        if (rndFlag != 0)
            MainPassOf<D, true, false>(s, d, len, m);
        else
            MainPassOf<D, true, true>(s, d, len, m);
    }
}

// Second scan after an invalid operation: every NaN source gives 0; in the
// low-power design, elements whose source is at least `threshold` (as a
// signed bit pattern: the smallest source whose scaled value overflows 32
// bits, and +infinity) and that hold the lower bound get the upper bound.
template <class D, bool RepairOverflow>
void FinalPass(const float* s, typename D::T* d, int len, int32_t threshold) {
    for (int i = 0; i < len; ++i) {
        const int32_t b = BitsAt(s + i);
        if ((b & 0x7FFFFFFF) > 0x7F800000)
            SetElem(d + i, 0);
        else if (RepairOverflow && b >= threshold && ElemAt(d + i) == (typename D::T)D::kMin)
            SetElem(d + i, D::kMax);
    }
}

template <class D>
void ReferenceKernel(const float* s, typename D::T* d, int len, int rndFlag, int sf) {
    ReferenceCsr csr;
    // The multiplier is formed under the caller's rounding and flush settings.
    const __m128 m = ScaleMultiplier(sf);
    if (rndFlag != 0) csr.ForceRounding(0);
    MainPass<D>(s, d, len, rndFlag, sf, m);
    // The rescan is integer work: it raises no flag before the guard ends.
    if (D::kNanPass && (_mm_getcsr() & kMxcsrInvalid)) FinalPass<D, false>(s, d, len, 0);
}

template <class D>
void LowPowerKernel(const float* s, typename D::T* d, int len, int rndFlag, int sf) {
    __m128 m = ExponentFieldMultiplier(sf);
    PinValue(m);
    const LowPowerCsr csr(rndFlag != 0);
    MainPass<D>(s, d, len, rndFlag, sf, m);
    if (csr.Leave()) FinalPass<D, D::kOverflowFix>(s, d, len, ClampedExponentBits((int64_t)sf + 158, 254));
}

template <class D>
inline void Kernel(const float* s, typename D::T* d, int len, int rndFlag, int sf) {
    if constexpr (kLowPowerDesign)
        LowPowerKernel<D>(s, d, len, rndFlag, sf);
    else
        ReferenceKernel<D>(s, d, len, rndFlag, sf);
}

}  // namespace
KZR_END

extern "C" {

KZRAPI void KZR_FN(ownkzrsCnvrt_32f8u_Sfs)(const float* pSrc, uint8_t* pDst, int len, int rndFlag,
                                            int scaleFactor) {
    kzr::KZR_BUILD::Kernel<kzr::KZR_BUILD::To8u>(pSrc, pDst, len, rndFlag, scaleFactor);
}

KZRAPI void KZR_FN(ownkzrsCnvrt_32f8s_Sfs)(const float* pSrc, int8_t* pDst, int len, int rndFlag,
                                            int scaleFactor) {
    kzr::KZR_BUILD::Kernel<kzr::KZR_BUILD::To8s>(pSrc, pDst, len, rndFlag, scaleFactor);
}

KZRAPI void KZR_FN(ownkzrsCnvrt_32f16u_Sfs)(const float* pSrc, uint16_t* pDst, int len, int rndFlag,
                                             int scaleFactor) {
    kzr::KZR_BUILD::Kernel<kzr::KZR_BUILD::To16u>(pSrc, pDst, len, rndFlag, scaleFactor);
}

KZRAPI void KZR_FN(ownkzrsCnvrt_32f16s_Sfs)(const float* pSrc, int16_t* pDst, int len, int rndFlag,
                                             int scaleFactor) {
    kzr::KZR_BUILD::Kernel<kzr::KZR_BUILD::To16s>(pSrc, pDst, len, rndFlag, scaleFactor);
}

}  // extern "C"
