/*
 * Cache descriptors of CPUID leaf 2 with their cache sizes, largest first.
 *
 * The non-AVX copy, zero and fill kernels look their streaming threshold up
 * in this list (as {descriptor, size code} pairs, a code c meaning
 * (c >> 4) * 2^((c & 15) + 18) bytes); kzrGetMaxCacheSizeB extends it with
 * smaller caches.
 *
 * Included by the runtime core and by the builds' copy kernels: like every
 * inline helper a build compiles, its contents live in the including
 * build's namespace (kzr::<build>::cache, or kzr::core::cache in the core).
 */
#ifndef KZR_CACHECODES_H
#define KZR_CACHECODES_H

#include <stdint.h>

#if defined(KZR_BUILD)
#define KZR_CACHE_OWNER KZR_BUILD
#else
#define KZR_CACHE_OWNER core
#endif

namespace kzr {
namespace KZR_CACHE_OWNER {
namespace cache {

struct DescriptorCode {
    uint8_t descriptor;
    uint8_t sizeCode;
};

constexpr uint8_t SizeCode(uint32_t bytes) {
    // the smallest exponent e >= 18 for which bytes / 2^e fits in four bits
    uint32_t e = 18;
    while ((bytes >> e) > 15 || ((bytes >> e) << e) != bytes) ++e;
    return (uint8_t)(((bytes >> e) << 4) | (e - 18));
}

constexpr uint32_t SizeOfCode(uint8_t code) {
    return (uint32_t)(code >> 4) << ((code & 15) + 18);
}

constexpr uint32_t KiB = 1024, MiB = 1024 * 1024;

// The 43 descriptors, ended by a zero descriptor.
constexpr DescriptorCode kSizeCodes[] = {
    {0xEC, SizeCode(24 * MiB)}, {0xEB, SizeCode(18 * MiB)}, {0x4D, SizeCode(16 * MiB)},
    {0xEA, SizeCode(12 * MiB)}, {0x4C, SizeCode(12 * MiB)}, {0xE4, SizeCode(8 * MiB)},
    {0xDE, SizeCode(8 * MiB)},  {0x4B, SizeCode(8 * MiB)},  {0x47, SizeCode(8 * MiB)},
    {0x4E, SizeCode(6 * MiB)},  {0x4A, SizeCode(6 * MiB)},  {0xE3, SizeCode(4 * MiB)},
    {0xDD, SizeCode(4 * MiB)},  {0xD8, SizeCode(4 * MiB)},  {0x49, SizeCode(4 * MiB)},
    {0x29, SizeCode(4 * MiB)},  {0x46, SizeCode(4 * MiB)},  {0x48, SizeCode(3 * MiB)},
    {0xE2, SizeCode(2 * MiB)},  {0xDC, SizeCode(2 * MiB)},  {0xD7, SizeCode(2 * MiB)},
    {0xD2, SizeCode(2 * MiB)},  {0x25, SizeCode(2 * MiB)},  {0x7D, SizeCode(2 * MiB)},
    {0x85, SizeCode(2 * MiB)},  {0x45, SizeCode(2 * MiB)},  {0xD6, SizeCode(1 * MiB)},
    {0xD1, SizeCode(1 * MiB)},  {0x23, SizeCode(1 * MiB)},  {0x87, SizeCode(1 * MiB)},
    {0x7C, SizeCode(1 * MiB)},  {0x78, SizeCode(1 * MiB)},  {0x84, SizeCode(1 * MiB)},
    {0x44, SizeCode(1 * MiB)},  {0xD0, SizeCode(512 * KiB)}, {0x22, SizeCode(512 * KiB)},
    {0x7B, SizeCode(512 * KiB)}, {0x80, SizeCode(512 * KiB)}, {0x86, SizeCode(512 * KiB)},
    {0x3E, SizeCode(512 * KiB)}, {0x7F, SizeCode(512 * KiB)}, {0x83, SizeCode(512 * KiB)},
    {0x43, SizeCode(512 * KiB)}, {0x00, 0}};

static_assert(sizeof(kSizeCodes) / sizeof(kSizeCodes[0]) == 44, "43 descriptors and the end mark");
static_assert(SizeOfCode(SizeCode(24 * MiB)) == 24 * MiB, "size codes round-trip");
static_assert(SizeOfCode(SizeCode(3 * MiB)) == 3 * MiB, "size codes round-trip");
static_assert(SizeOfCode(SizeCode(512 * KiB)) == 512 * KiB, "size codes round-trip");

// The cache descriptor bytes of CPUID leaf 2 (EAX, EBX, ECX, EDX in regs):
// bytes 1-3 of EAX and 0-3 of the others, skipping a register whose bit 31
// is set. Returns how many were stored in out, or 0 when AL (the number of
// leaf-2 queries) is not 1.
inline int Leaf2Descriptors(const uint32_t regs[4], uint8_t out[15]) {
    if ((regs[0] & 0xFF) != 1) return 0;
    int n = 0;
    for (int r = 0; r < 4; ++r) {
        if (regs[r] & 0x80000000u) continue;
        for (int b = (r == 0 ? 1 : 0); b < 4; ++b) out[n++] = (uint8_t)(regs[r] >> (8 * b));
    }
    return n;
}

}  // namespace cache
}  // namespace KZR_CACHE_OWNER
}  // namespace kzr

#undef KZR_CACHE_OWNER

#endif /* KZR_CACHECODES_H */
