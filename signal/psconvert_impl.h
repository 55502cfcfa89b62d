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

KZR_END

#endif  // PSCONVERT_IMPL_H
