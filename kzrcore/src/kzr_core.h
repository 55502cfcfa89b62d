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


/* ------------------------------------------------------------------------ */
/* Processor information queries: decisions over raw CPUID values, so that   */
/* processors other than the one at hand can be examined.                    */
/* ------------------------------------------------------------------------ */
#ifdef __cplusplus
extern "C" {
#endif

/* Once-per-process result of the cache-size query: ownStatus is 1 until the
 * first query has run, then its status; cacheSize is the size it found. */
KZR_HIDDEN extern int32_t ownStatus;
KZR_HIDDEN extern int32_t cacheSize;

#ifdef __cplusplus
}

namespace kzr {
namespace core {

/* Raw CPUID access: stores EAX, EBX, ECX and EDX of a leaf and subleaf.
 * The queries read the processor through ownGetReg; the tests pass a table
 * of another processor's values. */
typedef void (*CpuidFn)(uint32_t regs[4], uint32_t leaf, uint32_t subleaf);

/* Whether leaf-0 registers {EAX, EBX, ECX, EDX} spell "GenuineDravn". */
KZR_HIDDEN bool IsDravnVendor(const uint32_t leaf0[4]);

/* The identification record of the processor that cpuid reads. */
KZR_HIDDEN void IdentRecordOf(CpuidFn cpuid, KzrCpuIdentRecord* rec);

/* Processor type code from an identification record and whether the vendor
 * string is "GenuineDravn". */
KZR_HIDDEN int32_t CpuTypeFromIdent(const KzrCpuIdentRecord& id, bool dravn);

/* The CPUID values the core count depends on. Leaves the processor does not
 * have are left 0 by the caller. */
struct CoreLeaves {
    uint32_t maxLeaf;     /* leaf 0 EAX */
    uint32_t vendorEcx;   /* leaf 0 ECX */
    uint32_t leaf4Eax;    /* leaf 4 subleaf 0 EAX */
    uint32_t leaf11Ebx0;  /* leaf 11 subleaf 0 EBX */
    uint32_t leaf11Ebx1;  /* leaf 11 subleaf 1 EBX */
    uint32_t maxExtLeaf;  /* leaf 0x80000000 EAX */
    uint32_t ext8Ecx;     /* leaf 0x80000008 ECX */
};
KZR_HIDDEN int32_t CoresOnDie(bool dravn, const CoreLeaves& l);
/* The core count of the processor that cpuid reads (which has CPUID): the
 * leaves of CoreLeaves that its vendor's rule needs, then CoresOnDie. */
KZR_HIDDEN int32_t CoresOnDieOf(CpuidFn cpuid);

/* Size of the first entry of a {descriptor, size} table whose descriptor is
 * among the descriptor bytes of leaf-2 registers {EAX, EBX, ECX, EDX}, or -1. */
KZR_HIDDEN int32_t CacheSizeFromLeaf2(const uint32_t regs[4], const uint32_t* table);

/* The cache-size table: {descriptor, size in bytes} pairs, the leaf-2
 * descriptors of the copy kernels' list followed by smaller caches, ended by
 * a zero descriptor. */
struct CacheTable {
    uint32_t entry[43 + 12 + 1][2];
};
KZR_HIDDEN extern const CacheTable tableCache;

/* Largest data or unified cache among leaf-4 subleaves {EAX, EBX, ECX, EDX}
 * (the list ends at a cache type of 0 or after `count`); 0 when none. */
KZR_HIDDEN int32_t LargestLeaf4Cache(const uint32_t (*subleaves)[4], int count);

/* First cache-size query of a process: status and size (0 after a failure)
 * for a processor with or without CPUID, read through cpuid. Only the leaf
 * that the largest standard leaf selects is read: leaf 2 below 4, else leaf 4. */
KZR_HIDDEN KzrStatusCode QueryCacheSize(bool hasCpuid, CpuidFn cpuid, int32_t* size);

/* Clock in MHz from the counter increments of two whole seconds. */
KZR_HIDDEN int32_t MhzFromCounts(uint64_t c1, uint64_t c2);

}  // namespace core
}  // namespace kzr
#endif

#endif /* KZR_CORE_H */
