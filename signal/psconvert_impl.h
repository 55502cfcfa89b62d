// Private helpers of the float-to-integer conversion sources: MXCSR bits and
// the scale multiplier 2^-sf. Included by per-build sources only, so every
// definition lives in the build's namespace.
#ifndef PSCONVERT_IMPL_H
#define PSCONVERT_IMPL_H

#include <immintrin.h>
#include <stdint.h>

#include "kzr_build.h"

KZR_BEGIN

// MXCSR fields the conversions look at.
constexpr uint32_t kMxcsrInvalid = 0x0001;   // invalid-operation flag
constexpr uint32_t kMxcsrDaz = 0x0040;       // denormals-are-zero
constexpr uint32_t kMxcsrRc = 0x6000;        // rounding control, 0 = nearest
constexpr uint32_t kMxcsrRcZero = 0x6000;    // rounding control toward zero

// Keeps a value in a register at this point of the program: the compiler
// may neither postpone its computation past a following MXCSR change nor
// fold several of the multiplications that produce it.
inline void PinValue(__m128& v) { __asm__ volatile("" : "+x"(v)); }
inline void PinValue(__m128d& v) { __asm__ volatile("" : "+x"(v)); }

// Scale multiplier 2^-sf in four equal lanes, sf not 0. Built by |sf|
// single-precision multiplications of 1.0 by 0.5 (sf > 0) or 2.0 (sf < 0)
// under the MXCSR rounding and flush-to-zero settings in effect, so beyond
// -127..126 it becomes denormal, zero or overflows exactly as the hardware
// makes it.
inline __m128 ownSetScFctr(int sf) {
    const __m128 factor = _mm_set_ss(sf > 0 ? 0.5f : 2.0f);
    uint32_t count = sf > 0 ? (uint32_t)sf : 0u - (uint32_t)sf;
    __m128 m = _mm_set_ss(1.0f);
    for (; count != 0; --count) {
        m = _mm_mul_ss(m, factor);
        PinValue(m);
    }
    return _mm_shuffle_ps(m, m, 0);
}

// 2^-sf for the conversions of the reference design (0 for sf 0), formed
// under the MXCSR settings in effect and kept in a register, so that a
// following MXCSR change does not reach it.
inline __m128 ScaleMultiplier(int sf) {
    __m128 m = sf != 0 ? ownSetScFctr(sf) : _mm_setzero_ps();
    PinValue(m);
    return m;
}

// MXCSR of the reference design (the rounding kernels of every build but j5,
// and the finalisers). The word is saved on entry; ForceRounding sets a
// rounding control for the call, with denormals-are-zero cleared, unless the
// caller's already is that one. At the end, when the rounding control or the
// invalid-operation flag differs from the saved word, the saved word is
// loaded back whole, so the caller's flags, rounding control and
// denormals-are-zero return and the flags this call raised are dropped.
// Otherwise the raised flags (precision, typically) stay.
class ReferenceCsr {
public:
    ReferenceCsr() : saved_(_mm_getcsr()) {}
    void ForceRounding(uint32_t rc) {
        if ((saved_ & kMxcsrRc) != rc) _mm_setcsr(((saved_ & ~kMxcsrRc) | rc) & ~kMxcsrDaz);
        __asm__ volatile("" ::: "memory");
    }
    ~ReferenceCsr() {
        __asm__ volatile("" ::: "memory");
        if ((_mm_getcsr() ^ saved_) & (kMxcsrRc | kMxcsrInvalid)) _mm_setcsr(saved_);
    }
    ReferenceCsr(const ReferenceCsr&) = delete;
    ReferenceCsr& operator=(const ReferenceCsr&) = delete;

private:
    uint32_t saved_;
};

// 2^-sf of the low-power design, straight from the exponent field whatever
// MXCSR holds: the biased exponent e clamped to 0..hi, shifted into place
// (float: e = 127 - sf, exact in -127..126, +0.0 above, +infinity below;
// double: e = 1023 - sf, exact in -1023..1022).
inline int32_t ClampedExponentBits(int64_t e, int64_t hi) {
    return (int32_t)((e < 0 ? 0 : e > hi ? hi : e) << 23);
}
inline __m128 ExponentFieldMultiplier(int sf, float = 0) {
    return _mm_castsi128_ps(_mm_set1_epi32(ClampedExponentBits(127 - (int64_t)sf, 255)));
}
inline __m128d ExponentFieldMultiplier(int sf, double) {
    const int64_t e = 1023 - (int64_t)sf;
    return _mm_castsi128_pd(_mm_set1_epi64x((e < 0 ? 0 : e > 2047 ? 2047 : e) << 52));
}

// MXCSR of the low-power design. On entry the invalid flag is cleared (and,
// for rounding to nearest, the rounding control set to nearest), with
// denormals-are-zero cleared whenever the word is loaded, so that an invalid
// flag at the end was raised by this call. Leave() puts back the caller's
// rounding control, invalid flag and denormals-are-zero setting; every other
// flag the call raised stays set. It tells whether the call raised the
// invalid flag.
class LowPowerCsr {
public:
    explicit LowPowerCsr(bool nearest)
        : saved_(_mm_getcsr()),
          watched_(nearest ? kMxcsrRc | kMxcsrInvalid : kMxcsrInvalid),
          callers_(saved_ & watched_) {
        if (callers_ != 0) _mm_setcsr(saved_ & ~(watched_ | kMxcsrDaz));
        __asm__ volatile("" ::: "memory");
    }
    bool Leave() const {
        __asm__ volatile("" ::: "memory");
        const uint32_t end = _mm_getcsr();
        if ((end & watched_) != callers_ || ((end ^ saved_) & kMxcsrDaz))
            _mm_setcsr((end & ~(watched_ | kMxcsrDaz)) | callers_ | (saved_ & kMxcsrDaz));
        return (end & kMxcsrInvalid) != 0;
    }
    LowPowerCsr(const LowPowerCsr&) = delete;
    LowPowerCsr& operator=(const LowPowerCsr&) = delete;

private:
    uint32_t saved_, watched_, callers_;
};

KZR_END

#endif  // PSCONVERT_IMPL_H
