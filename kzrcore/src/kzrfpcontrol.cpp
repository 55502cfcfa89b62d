// x87 and SSE control helpers: read and change the calling thread's
// floating-point control and status registers.
#include <string.h>
#include <xmmintrin.h>

#include "kzr_core.h"

namespace {

constexpr uint32_t kMxcsrRoundingMask = 0x6000;
constexpr uint32_t kMxcsrDefault = 0x1F80;  // all exceptions masked, to nearest
constexpr uint32_t kMxcsrDaz = 0x40;

inline uint16_t GetCw() {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

inline void SetCw(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }

inline uint16_t GetSw() {
    uint16_t sw;
    __asm__ volatile("fnstsw %0" : "=m"(sw));
    return sw;
}

inline void ClearExceptions() { __asm__ volatile("fnclex"); }

// One-bit correspondences between the abstract words and the x87 words. The
// six exception bits sit at the same places in the control word (masks) and
// the status word (flags); infinity control exists only in the control word.
struct BitPair {
    uint32_t abstract;
    uint16_t x87;
};
constexpr BitPair kExceptionBits[] = {
    {0x10, 0x1}, {0x08, 0x4}, {0x04, 0x8}, {0x02, 0x10}, {0x01, 0x20}, {0x80000, 0x2}};
constexpr BitPair kInfinityBit = {0x40000, 0x1000};

constexpr uint32_t kAbstractRounding = 0x300;     // x87 field 0xC00, two places up
constexpr uint32_t kAbstractPrecision = 0x30000;  // x87 field 0x300
constexpr uint16_t kX87Precision = 0x300;

uint32_t AbstractExceptions(uint16_t word) {
    uint32_t a = 0;
    for (const BitPair& p : kExceptionBits)
        if (word & p.x87) a |= p.abstract;
    return a;
}

uint32_t AbstractControl(uint16_t cw) {
    uint32_t a = AbstractExceptions(cw);
    if (cw & kInfinityBit.x87) a |= kInfinityBit.abstract;
    a |= (uint32_t)(cw & 0xC00) >> 2;
    switch (cw & kX87Precision) {
        case 0x200: a |= 0x10000; break;  // 53-bit
        case 0x000: a |= 0x20000; break;  // 24-bit
        default: break;                   // 64-bit, and the reserved 0x100
    }
    return a;
}

// Only the bits of the correspondence are written; all others are 0.
uint16_t X87Control(uint32_t a) {
    uint16_t cw = 0;
    for (const BitPair& p : kExceptionBits)
        if (a & p.abstract) cw |= p.x87;
    if (a & kInfinityBit.abstract) cw |= kInfinityBit.x87;
    cw |= (uint16_t)((a & kAbstractRounding) << 2);
    switch (a & kAbstractPrecision) {
        case 0x00000: cw |= 0x300; break;  // 64-bit
        case 0x10000: cw |= 0x200; break;  // 53-bit
        default: break;                    // 24-bit, and 0x30000
    }
    return cw;
}

constexpr uint64_t kExponentBits = 0x7FF0000000000000ull;
constexpr uint64_t kFractionBits = 0x000FFFFFFFFFFFFFull;

inline uint64_t DoubleBits(double x) {
    uint64_t u;
    memcpy(&u, &x, sizeof u);
    return u;
}

}  // namespace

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

KZRAPI uint32_t kzr_clear_xn1(void) {
    const uint32_t previous = _mm_getcsr();
    _mm_setcsr(kMxcsrDefault);
    return previous;
}

KZRAPI uint32_t ps_set_xn1(uint32_t value, uint32_t mask) {
    const uint32_t previous = _mm_getcsr();
    _mm_setcsr((previous & ~mask) | (value & mask));
    return previous;
}

KZRAPI uint32_t ps_get_xn1(void) { return _mm_getcsr(); }

KZRAPI int kzr_tst_daz_xn1(void) {
    // The MXCSR mask word of the save area tells which MXCSR bits exist.
    alignas(16) uint8_t area[512] = {};
    __asm__ volatile("fxsave %0" : "+m"(area));
    uint32_t mask;
    memcpy(&mask, area + 28, sizeof mask);
    return (mask != 0 && (mask & kMxcsrDaz) != 0) ? 1 : 0;
}

KZRAPI void kzr_set_cw_fpu(uint16_t cw) { SetCw(cw); }

KZRAPI uint16_t kzr_set_rcpc_fpu(uint16_t value, uint16_t mask) {
    const uint16_t previous = GetCw();
    if ((previous & mask) != value) SetCw((uint16_t)((previous & ~mask) | value));
    return previous;
}

KZRAPI uint16_t ps_set_cw_fpu(uint16_t value, uint16_t mask) {
    const uint16_t previous = GetCw();
    SetCw((uint16_t)((previous & ~mask) | (value & mask)));
    return previous;
}

KZRAPI uint16_t ps_get_cw_fpu(void) { return GetCw(); }

KZRAPI uint16_t ps_get_sw_fpu(void) { return GetSw(); }

KZRAPI uint16_t ps_clear_fpu(void) {
    const uint16_t sw = GetSw();
    ClearExceptions();
    return sw;
}

KZRAPI uint32_t kzr_control87(uint32_t newWord, uint32_t mask) {
    const uint32_t combined = (newWord & mask) | (AbstractControl(GetCw()) & ~mask);
    SetCw(X87Control(combined));
    return combined;
}

KZRAPI uint32_t kzr_status87(void) { return AbstractExceptions(GetSw()); }

KZRAPI uint32_t kzr_clear87(void) {
    const uint32_t flags = AbstractExceptions(GetSw());
    ClearExceptions();
    return flags;
}

KZRAPI int kzr_isnan(double x) {
    const uint64_t u = DoubleBits(x);
    return ((u & kExponentBits) == kExponentBits && (u & kFractionBits) != 0) ? 1 : 0;
}

KZRAPI int kzr_finite(double x) { return (DoubleBits(x) & kExponentBits) == kExponentBits ? 0 : 1; }

}  // extern "C"
