// Processor feature word: detection (cached once per process), the enabled
// mask, and raw CPUID access.
#include <cpuid.h>

#include "kzr_core.h"

// Packs CPUID feature bits into one word and keeps it apart from the mask of enabled features.
// ownGetMaskFeatures detects on its first successful call and then answers from the cached words.
// ownSetFeatureMask replaces the mask, and ownGetFeature consults only that mask, so its answer
// reflects what was enabled, not what was detected.
uint32_t ownFeatures[2] = {0, 0};
int32_t ownFeaturesAreValid = 0;
uint32_t ownFeaturesMask[2] = {3, 0};

namespace kzr {
namespace core {

namespace {
inline uint32_t Bit(uint32_t reg, int n) { return (reg >> n) & 1u; }
}  // namespace

uint32_t FeatureWord(const CpuLeaf1& l, int avxOsEnabled, uint32_t famBEdx) {
    uint32_t f = 0;
    f |= Bit(l.edx, 23) << 0;   // MMX
    f |= Bit(l.edx, 25) << 1;   // SSE
    f |= Bit(l.edx, 26) << 2;   // SSE2
    f |= Bit(l.ecx, 0) << 3;    // SSE3
    f |= Bit(l.ecx, 9) << 4;    // SSSE3
    f |= Bit(l.ecx, 22) << 5;   // MOVBE
    f |= Bit(l.ecx, 19) << 6;   // SSE4.1
    f |= Bit(l.ecx, 20) << 7;   // SSE4.2
    f |= Bit(l.ecx, 28) << 8;   // AVX instructions
    // Bit 9 needs operating system support on top of bit 8; ChooseTier and TierRunnable ask for
    // both, 0x300.
    if (Bit(l.ecx, 27) && Bit(l.ecx, 28) && avxOsEnabled) f |= 1u << 9;
    f |= Bit(l.ecx, 25) << 10;  // AES
    f |= Bit(l.ecx, 1) << 11;   // PCLMULQDQ
    if (IsFamilyB(l.eax)) f |= Bit(famBEdx, 1) << 12;
    return f;
}

}  // namespace core
}  // namespace kzr

extern "C" {

KZRAPI void ownGetReg(uint32_t regs[4], uint32_t leaf, uint32_t subleaf) {
    uint32_t a, b, c, d;
    __cpuid_count(leaf, subleaf, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
}

KZRAPI int ownGetMaskFeatures(KzrCpuFeatureMask* out) {
    using namespace kzr::core;
    if (!ownFeaturesAreValid) {
        // Failure leaves *out unwritten and the cache invalid, so the next call probes again.
        if (!kzr_has_cpuid()) return 0;
        uint32_t r[4];
        ownGetReg(r, 1, 0);
        CpuLeaf1 l1 = {r[0], r[2], r[3]};
        int avxOs = 0;
        if (((l1.ecx >> 27) & 1) && ((l1.ecx >> 28) & 1)) avxOs = kzr_is_avx_extension();
        uint32_t famB = 0;
        if (IsFamilyB(l1.eax)) {
            uint32_t x[4];
            ownGetReg(x, 0x20000001u, 0);
            famB = x[3];
        }
        ownFeatures[0] = FeatureWord(l1, avxOs, famB);
        ownFeatures[1] = 0;
        ownFeaturesAreValid = 1;
    }
    *out = (uint64_t)ownFeatures[0] | ((uint64_t)ownFeatures[1] << 32);
    return 1;
}

KZRAPI int ownGetFeature(KzrCpuFeatureMask bits) {
    uint64_t enabled = (uint64_t)ownFeaturesMask[0] | ((uint64_t)ownFeaturesMask[1] << 32);
    // Each requested bit must be enabled: with mask 0x1f, 0x11 gives 1 and 0x21 gives 0; an empty
    // request gives 1.
    return (enabled & bits) == bits ? 1 : 0;
}

KZRAPI int ownSetFeatureMask(KzrCpuFeatureMask mask) {
    ownFeaturesMask[0] = (uint32_t)mask;
    ownFeaturesMask[1] = (uint32_t)(mask >> 32);
    return 1;
}

}  // extern "C"
