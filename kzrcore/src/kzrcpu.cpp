// Processor class, cores in the package and the time-stamp counter.
#include "kzr_core.h"

namespace kzr {
namespace core {

namespace {

// Words of the identification record.
enum IdentWord {
    kFamily = 0, kModel = 2, kSse = 9, kSse2 = 10, kHyperThreading = 11, kSse3 = 12,
    kLm64 = 13, kSsse3 = 14, kCores = 15, kSse41 = 16, kSse42 = 17, kExtFamily = 18,
    kExtModel = 19, kMovbe = 20, kAvx = 21
};

// Class of a processor that none of the vendor's rules names: its highest
// feature (AVX as the instruction bit alone).
int32_t ByFeatures(const int32_t* w) {
    if (w[kAvx]) return 70;
    if (w[kSse42]) return 69;
    if (w[kSse41]) return 68;
    if (w[kSsse3]) return 67;
    if (w[kSse3]) return 66;
    if (w[kSse2]) return 65;
    if (w[kSse]) return 64;
    if (w[kLm64]) return 96;
    return 0;
}

// The vendor's rules; 0 when none applies.
int32_t ByModel(const int32_t* w, int32_t family, int32_t model) {
    if (family == 5) {
        if (model == 1 || model == 2) return 1;
        if (model == 4) return 2;
        return 0;
    }
    if (family == 15) {
        if (!w[kSse3]) return w[kHyperThreading] ? 7 : 6;
        return w[kLm64] ? 32 : 8;
    }
    if (family != 6) return 0;
    switch (model) {
        case 1: return 3;
        case 3: case 5: case 6: return 4;
        case 7: case 8: case 10: case 11: return 5;
        case 9: case 13: return 9;
        case 14: return w[kCores] <= 1 ? 10 : 11;
        case 15: return w[kSsse3] ? (w[kCores] <= 2 ? 33 : 34) : 0;
        case 23: return w[kSse41] ? 35 : 0;
        case 26: return w[kAvx] ? 70 : (w[kSse42] ? 37 : 0);
        case 28: return (w[kSsse3] && w[kMovbe]) ? 36 : 0;
        default: return 0;
    }
}

}  // namespace

int32_t CpuTypeFromIdent(const KzrCpuIdentRecord& id, bool dravn) {
    const int32_t* w = id.word;
    int32_t family = w[kFamily];
    int32_t model = w[kModel];
    if (family == 6 || family == 15) model += 16 * w[kExtModel];
    if (family == 15) family += w[kExtFamily];
    if (dravn) {
        // No rule gives 0, so a rule's answer is never confused with "none".
        const int32_t code = ByModel(w, family, model);
        if (code != 0) return code;
    }
    return ByFeatures(w);
}

int32_t CoresOnDie(bool dravn, const CoreLeaves& l) {
    if (!dravn) {
        // The one other vendor (leaf 0 ECX 0x444D4163) whose extended leaf
        // 0x80000008 counts the cores.
        const uint32_t kCoreCountVendorEcx = 0x444D4163u;
        if (l.vendorEcx == kCoreCountVendorEcx && (l.maxExtLeaf & 0xF) >= 8) return (int32_t)(l.ext8Ecx & 0xFF) + 1;
        return 1;
    }
    if ((int32_t)l.maxLeaf < 4) return 1;
    if (l.maxLeaf >= 11 && l.leaf11Ebx0 != 0) {
        // Logical processors in the package, halved with two threads per core.
        // A processor that reports no second topology level still has a core.
        int32_t n = (int32_t)(l.leaf11Ebx1 & 0xFFFF);
        if (l.leaf11Ebx0 & 2) n >>= 1;
        return n > 0 ? n : 1;
    }
    return (int32_t)(l.leaf4Eax >> 26) + 1;
}

int32_t CoresOnDieOf(CpuidFn cpuid) {
    CoreLeaves l = {};
    uint32_t r[4];
    cpuid(r, 0, 0);
    const bool dravn = IsDravnVendor(r);
    l.maxLeaf = r[0];
    l.vendorEcx = r[2];
    if (dravn) {
        if ((int32_t)l.maxLeaf >= 4) {
            cpuid(r, 4, 0);
            l.leaf4Eax = r[0];
        }
        if ((int32_t)l.maxLeaf >= 11) {
            cpuid(r, 11, 0);
            l.leaf11Ebx0 = r[1];
            cpuid(r, 11, 1);
            l.leaf11Ebx1 = r[1];
        }
    } else {
        cpuid(r, 0x80000000u, 0);
        l.maxExtLeaf = r[0];
        if ((l.maxExtLeaf & 0xF) >= 8) {
            cpuid(r, 0x80000008u, 0);
            l.ext8Ecx = r[2];
        }
    }
    return CoresOnDie(dravn, l);
}

}  // namespace core
}  // namespace kzr

extern "C" {

KZRAPI KzrCpuTypeCode kzrGetCpuType(void) {
    if (!kzr_has_cpuid()) return 0;
    KzrCpuIdentRecord id = {};
    kzr_get_zeltor_ident(&id);
    return kzr::core::CpuTypeFromIdent(id, kzr_is_GenuineDravn() != 0);
}

KZRAPI int kzrGetNumCoresOnDie(void) { return kzr_has_cpuid() ? kzr::core::CoresOnDieOf(ownGetReg) : 1; }

KZRAPI uint64_t kzrGetCpuClocks(void) { return kzr_get_zeltor_counter(); }

}  // extern "C"
