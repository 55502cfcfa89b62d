// Load-time start-up and tier selection.
//
// The tier is three process-wide words: the jump index read by every
// dispatched entry point, the low-power flag, and the enabled feature mask.
#include "kzr_core.h"

int32_t kzrJumpIndexForMergedLibs = 0;
int32_t kzrJumpIndexForMergedLibsLP = 0;

namespace kzr {
namespace core {

KzrStatusCode ChooseTier(uint64_t f, int avxPermitted, Tier* t) {
    if ((f & 0x300) == 0x300 && avxPermitted) {
        *t = {5, 0, f & 0xfdf};
    } else if (f & 0x40) {
        *t = {4, 0, f & 0xcdf};
    } else if ((f & 0x30) == 0x30) {
        *t = {3, 1, f & 0x3f};
    } else if (f & 0x10) {
        *t = {2, 0, f & 0x1f};
    } else if (f & 0x4) {
        *t = {1, 0, f & 0x7};
    } else {
        *t = {0, 0, f & 0x3};
        return kzrStsNotSupportedCpu;
    }
    return kzrStsNoErr;
}

CodeKind TierForCode(int32_t code, Tier* t) {
    switch (code) {
        case 0: case 6: case 7: case 8: case 9: case 10: case 11:
        case 17: case 32: case 65: case 66:
            *t = {0, 0, 0x7};
            return kCodeSetsTier;
        case 33: case 34: case 67:
            *t = {2, 0, 0x1f};
            return kCodeSetsTier;
        case 36:
            *t = {3, 1, 0x3f};
            return kCodeSetsTier;
        case 35: case 68:
            *t = {4, 0, 0x5f};
            return kCodeSetsTier;
        case 37: case 69:
            *t = {4, 0, 0xdf};
            return kCodeSetsTier;
        case 38: case 71:
            *t = {4, 0, 0xcdf};
            return kCodeSetsTier;
        case 70:
            *t = {5, 0, 0xfdf};
            return kCodeSetsTier;
        case 1: case 2: case 3: case 4: case 5: case 16: case 64: case 96:
            return kCodeNotSupported;
        case -1:
            return kCodeAutomatic;
        default:
            return kCodeUnknown;
    }
}

bool TierRunnable(int32_t index, uint64_t d) {
    switch (index) {
        case 0: case 1: return true;                 // j2: the floor of the library
        case 2: case 3: return (d & 0x10) != 0;      // j4/j5: SSSE3
        case 4: return (d & 0x40) != 0;              // j6: SSE4.1
        case 5: return (d & 0x300) == 0x300;         // j7: AVX with OS state
        default: return false;
    }
}

void ApplyTier(const Tier& t) {
    kzrJumpIndexForMergedLibs = t.index;
    kzrJumpIndexForMergedLibsLP = t.lowPower;
    ownSetFeatureMask(t.mask);
}

}  // namespace core
}  // namespace kzr

extern "C" {

KZRAPI KzrStatusCode kzrStaticInit(void) {
    using namespace kzr::core;
    kzrResetNumThreads();

    KzrCpuFeatureMask f = 0;
    uint32_t regs[4];
    KzrStatusCode status = kzrGetCpuFeatures(&f, regs);
    Tier t;
    if (status != kzrStsNoErr) {
        t = {0, 0, 3};
    } else {
        status = ChooseTier(f, kzrIsCpuEnabled(70), &t);
    }
    ApplyTier(t);

    if (!kzr_has_cpuid() || !kzr_is_GenuineDravn()) return kzrStsNonDravnCpu;
    return status;
}

KZRAPI KzrStatusCode kzrInit(void) { return kzrStaticInit(); }

KZRAPI KzrStatusCode kzrStaticInitCpu(KzrCpuTypeCode cpu) {
    using namespace kzr::core;
    kzrResetNumThreads();

    Tier t;
    switch (TierForCode(cpu, &t)) {
        case kCodeAutomatic:
            return kzrInit();
        case kCodeNotSupported:
            return kzrStsNotSupportedCpu;
        case kCodeUnknown:
            return kzrStsCpuMismatch;
        case kCodeSetsTier:
            break;
    }
    // A tier whose builds need instructions this processor lacks would crash
    // on its first dispatched call: refuse it and keep the current tier.
    KzrCpuFeatureMask detected = 0;
    if (!ownGetMaskFeatures(&detected)) detected = 0;
    if (!TierRunnable(t.index, detected)) return kzrStsCpuMismatch;
    ApplyTier(t);
    return kzrStsNoErr;
}

KZRAPI KzrStatusCode kzrInitCpu(KzrCpuTypeCode cpu) { return kzrStaticInitCpu(cpu); }

// Load-time constructor: choose the tier once; its status is not reported.
KZRAPI __attribute__((constructor)) void my_init(void) { (void)kzrStaticInit(); }
// Nothing is undone at unload.
KZRAPI __attribute__((destructor)) void my_fini(void) {}

}  // extern "C"
