/*
 * Internal interface of the runtime core (build-independent code).
 *
 * The decision logic of start-up (feature word, tier choice, tier for a type
 * code) is kept in pure functions over raw register values so that it can be
 * tested for processors other than the one the tests run on.
 */
#ifndef KZR_CORE_H
#define KZR_CORE_H

#include "kzr.h"

#define KZR_HIDDEN __attribute__((visibility("hidden")))

#ifdef __cplusplus
extern "C" {
#endif

/* Library thread count; 1 until the load-time constructor runs. */
KZR_HIDDEN extern int32_t threads_omp_of_n_kzr;
/* Sets the thread count to min(processor count, OpenMP maximum). */
KZR_HIDDEN void kzrResetNumThreads(void);

/* Process-wide feature state. */
KZR_HIDDEN extern uint32_t ownFeatures[2];
KZR_HIDDEN extern int32_t ownFeaturesAreValid;
KZR_HIDDEN extern uint32_t ownFeaturesMask[2];
KZR_HIDDEN extern int32_t is_avx_cpu_enabled;

#ifdef __cplusplus
}

namespace kzr {
namespace core {

/* CPUID leaf 1 (and the family-0xB leaf) as read from the processor. */
struct CpuLeaf1 {
    uint32_t eax;
    uint32_t ecx;
    uint32_t edx;
};

/* Feature word from raw leaf-1 registers. avxOsEnabled is the answer of the
 * operating-system test (asked only when ECX has OSXSAVE and AVX);
 * famBEdx is EDX of leaf 0x20000001 (read only for base family 0xB). */
KZR_HIDDEN uint32_t FeatureWord(const CpuLeaf1& leaf1, int avxOsEnabled, uint32_t famBEdx);

/* True when leaf-1 EAX names the base family 0xB, whose extension leaf
 * 0x20000001 contributes bit 12. */
inline bool IsFamilyB(uint32_t eax1) { return ((eax1 >> 8) & 0xF) == 0xB; }

/* A tier: jump index, low-power flag, enabled mask. */
struct Tier {
    int32_t index;
    int32_t lowPower;
    uint64_t mask;
};

/* Automatic tier choice from the detected feature word. Returns
 * kzrStsNoErr, or kzrStsNotSupportedCpu below SSE2. */
KZR_HIDDEN KzrStatusCode ChooseTier(uint64_t features, int avxPermitted, Tier* out);

/* Outcome of looking a processor type code up. */
enum CodeKind { kCodeSetsTier, kCodeNotSupported, kCodeAutomatic, kCodeUnknown };
KZR_HIDDEN CodeKind TierForCode(int32_t code, Tier* out);

/* Whether a processor with the detected feature word can run the builds that
 * a jump index reaches (index 0 and 1 reach j2, which is always allowed). */
KZR_HIDDEN bool TierRunnable(int32_t index, uint64_t detected);

/* Makes a tier the process-wide one. */
KZR_HIDDEN void ApplyTier(const Tier& t);

}  // namespace core
}  // namespace kzr
#endif

#endif /* KZR_CORE_H */
