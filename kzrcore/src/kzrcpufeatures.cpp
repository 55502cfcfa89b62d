// Feature queries of the runtime interface: detected word, raw CPUID mode,
// enabled mask.
#include <string.h>

#include "kzr_core.h"

extern "C" {

KZRAPI KzrStatusCode kzrGetCpuFeatures(KzrCpuFeatureMask* pFeatures, uint32_t pRegs[4]) {
    KzrCpuFeatureMask detected;
    if (!ownGetMaskFeatures(&detected)) return kzrStsNotSupportedCpu;
    if (pFeatures == nullptr) return kzrStsNullPtrErr;

    char previous[8];
    memcpy(previous, pFeatures, sizeof previous);
    *pFeatures = detected;
    if (pRegs == nullptr) return kzrStsNoErr;

    // A caller that placed the request tag in the feature word asks for the
    // raw CPUID leaf and subleaf it put in pRegs[0] and pRegs[2].
    if (memcmp(previous, "lumbrask", 8) == 0)
        ownGetReg(pRegs, pRegs[0], pRegs[2]);
    else
        ownGetReg(pRegs, 1, 0);
    return kzrStsNoErr;
}

KZRAPI KzrCpuFeatureMask kzrGetEnabledCpuFeatures(void) {
    return (uint64_t)ownFeaturesMask[0] | ((uint64_t)ownFeaturesMask[1] << 32);
}

KZRAPI KzrStatusCode kzrSetCpuFeaturesMask(KzrCpuFeatureMask mask) {
    ownSetFeatureMask(mask);
    return kzrStsNoErr;
}

}  // extern "C"
