// x87 and SSE control helpers: read and change the calling thread's
// floating-point control and status registers.
#include <xmmintrin.h>

#include "kzr_core.h"

namespace {
constexpr uint32_t kMxcsrRoundingMask = 0x6000;
}

extern "C" {

KZRAPI uint32_t kzr_set_rc_xn1(uint32_t value) {
    const uint32_t previous = _mm_getcsr();
    // With a rounding-control value this switches the mode only when needed;
    // with a whole saved MXCSR its rounding bits come back and its other set
    // bits are ORed into the current register.
    if ((previous & kMxcsrRoundingMask) != value)
        _mm_setcsr((previous & ~kMxcsrRoundingMask) | value);
    return previous;
}

KZRAPI void kzr_set_cw_xn1(uint32_t value) { _mm_setcsr(value); }

}  // extern "C"
