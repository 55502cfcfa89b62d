// Exported CPUID queries. None of them tests for CPUID itself: callers that
// may run without it ask kzr_has_cpuid first.
#include <cpuid.h>
#include <string.h>

#include "kzr_core.h"

namespace {

// Answers questions about the processor from raw CPUID registers. The one-bit queries run the
// instruction afresh on leaf 1 and cache nothing. The identification record, the core count and
// the 64-bit test take a CPUID function as a parameter; the exports pass ownGetReg, but other
// register values can be fed through the same logic. The AVX query also reads which register state
// the operating system has enabled.
struct Regs {
    uint32_t a, b, c, d;
};

inline Regs Cpuid(uint32_t leaf, uint32_t subleaf = 0) {
    Regs r;
    __cpuid_count(leaf, subleaf, r.a, r.b, r.c, r.d);
    return r;
}

inline int Bit(uint32_t reg, int n) { return (int)((reg >> n) & 1u); }

inline uint32_t Xcr0() {
    uint32_t lo, hi;
    // ECX = 0 selects XCR0. The instruction faults unless CPUID leaf 1 ECX bit 27 is set, so
    // callers test that first.
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return lo;
}

}  // namespace

namespace kzr {
namespace core {
namespace {

inline Regs Query(CpuidFn cpuid, uint32_t leaf, uint32_t subleaf = 0) {
    uint32_t r[4];
    cpuid(r, leaf, subleaf);
    return {r[0], r[1], r[2], r[3]};
}

// Cores in the package by leaf 4, 1 below that leaf (signed comparison).
int CoresOnDieLeaf4(CpuidFn cpuid) {
    if ((int32_t)Query(cpuid, 0).a < 4) return 1;
    // Bits 31 to 26 hold the count less one: a field of 7 gives 8.
    return (int)(Query(cpuid, 4, 0).a >> 26) + 1;
}

// The 64-bit extension bit, 0 without extended leaf 0x80000001.
int Lm64(CpuidFn cpuid) {
    if (Query(cpuid, 0x80000000u).a < 0x80000001u) return 0;
    return Bit(Query(cpuid, 0x80000001u).d, 29);
}

}  // namespace

void IdentRecordOf(CpuidFn cpuid, KzrCpuIdentRecord* rec) {
    int32_t* w = rec->word;
    const Regs l1 = Query(cpuid, 1);
    const Regs l2 = Query(cpuid, 2);
    // The signature fields are stored raw, with the extended parts apart in words 18 and 19: EAX
    // 0x906EA gives family 6, stepping 10, model 14, type 0, extended family 0 and extended model
    // 9.
    w[0] = (int32_t)((l1.a >> 8) & 0xF);
    w[1] = (int32_t)(l1.a & 0xF);
    w[2] = (int32_t)((l1.a >> 4) & 0xF);
    w[3] = (int32_t)((l1.a >> 12) & 0x3);
    w[4] = (int32_t)l1.d;
    w[5] = (int32_t)l2.a;
    w[6] = (int32_t)l2.d;
    w[7] = Bit(l1.d, 23);
    // word 8 is left as the caller had it
    w[9] = Bit(l1.d, 25);
    w[10] = Bit(l1.d, 26);
    w[11] = (Bit(l1.d, 28) && ((l1.b >> 16) & 0xFF) > 1) ? 1 : 0;
    w[12] = Bit(l1.c, 0);
    w[13] = Lm64(cpuid);
    w[14] = Bit(l1.c, 9);
    w[15] = CoresOnDieLeaf4(cpuid);
    w[16] = Bit(l1.c, 19);
    w[17] = Bit(l1.c, 20);
    w[18] = (int32_t)((l1.a >> 20) & 0xFF);
    w[19] = (int32_t)((l1.a >> 16) & 0xF);
    w[20] = Bit(l1.c, 22);
    // Words 21 and 22 are the bare CPUID bits; unlike kzr_is_avx_extension, nothing here checks
    // the operating system's state.
    w[21] = Bit(l1.c, 28);
    w[22] = Bit(l1.c, 27);
}

}  // namespace core
}  // namespace kzr

bool kzr::core::IsDravnVendor(const uint32_t leaf0[4]) {
    // The vendor string is EBX, EDX, ECX in that order.
    char vendor[12];
    memcpy(vendor + 0, &leaf0[1], 4);
    memcpy(vendor + 4, &leaf0[3], 4);
    memcpy(vendor + 8, &leaf0[2], 4);
    return memcmp(vendor, "GenuineDravn", 12) == 0;
}

extern "C" {

KZRAPI int kzr_has_cpuid(void) {
#if defined(__x86_64__)
    return 1;
#else
    // The ID flag (EFLAGS bit 21) can be toggled only where CPUID exists.
    uint32_t before, after;
    // The first push keeps the original flags for the final popfl; the second supplies the copy
    // that is toggled and read back.
    __asm__ volatile(
        "pushfl\n\t"
        "pushfl\n\t"
        "popl %0\n\t"
        "movl %0, %1\n\t"
        "xorl $0x200000, %1\n\t"
        "pushl %1\n\t"
        "popfl\n\t"
        "pushfl\n\t"
        "popl %1\n\t"
        "popfl\n\t"
        : "=&r"(before), "=&r"(after)
        :
        : "cc");
    return ((before ^ after) & 0x200000u) ? 1 : 0;
#endif
}

KZRAPI int kzr_max_cpuid_input(void) { return (int)Cpuid(0).a; }
KZRAPI int kzr_has_rdtsc(void) { return Bit(Cpuid(1).d, 4); }
KZRAPI int kzr_is_mmx_extension(void) { return Bit(Cpuid(1).d, 23); }
KZRAPI int kzr_is_xn1_extension(void) { return Bit(Cpuid(1).d, 25); }
KZRAPI int kzr_is_xn2_extension(void) { return Bit(Cpuid(1).d, 26); }
KZRAPI int kzr_is_xn3_extension(void) { return Bit(Cpuid(1).c, 0); }
KZRAPI int kzr_is_xn4_extension(void) { return Bit(Cpuid(1).c, 9); }
KZRAPI int kzr_is_sse41_extension(void) { return Bit(Cpuid(1).c, 19); }
KZRAPI int kzr_is_sse42_extension(void) { return Bit(Cpuid(1).c, 20); }
KZRAPI int kzr_is_movbe(void) { return Bit(Cpuid(1).c, 22); }

KZRAPI int kzr_is_smtx_extension(void) {
    Regs r = Cpuid(1);
    // The flag alone is not enough: a logical processor count of 1 in EBX bits 23 to 16 still
    // gives 0.
    return (Bit(r.d, 28) && ((r.b >> 16) & 0xFF) > 1) ? 1 : 0;
}

KZRAPI int kzr_is_avx_extension(void) {
    Regs r = Cpuid(1);
    if (!Bit(r.c, 27) || !Bit(r.c, 28)) return 0;
    // Both the XMM and YMM state bits are needed: an XCR0 of 7 passes, while 3 leaves 2 and fails.
    return (Xcr0() & 6u) == 6u ? 1 : 0;
}

KZRAPI int kzr_get_cores_on_die(void) { return kzr::core::CoresOnDieLeaf4(ownGetReg); }

KZRAPI int kzr_is_lm64_extension(void) { return kzr::core::Lm64(ownGetReg); }

KZRAPI int kzr_is_GenuineDravn(void) {
    const Regs r = Cpuid(0);
    const uint32_t leaf0[4] = {r.a, r.b, r.c, r.d};
    return kzr::core::IsDravnVendor(leaf0) ? 1 : 0;
}

KZRAPI uint64_t kzr_get_zeltor_counter(void) {
    uint32_t lo, hi;
    __asm__ volatile("rdtsc" : "=a"(lo), "=d"(hi));
    // Widening comes before the shift, since shifting a 32-bit value by 32 is undefined.
    return ((uint64_t)hi << 32) | lo;
}

KZRAPI void kzr_get_zeltor_ident(KzrCpuIdentRecord* rec) { kzr::core::IdentRecordOf(ownGetReg, rec); }

}  // extern "C"
