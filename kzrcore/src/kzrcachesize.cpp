// Size of the processor's largest data cache, found once per process.
#include "kzr_cachecodes.h"
#include "kzr_core.h"

// Finds the largest data or unified cache through CPUID and keeps the answer, failures included,
// in two globals for later calls. Processors whose highest leaf is 2 or 3 have their descriptor
// bytes looked up in a table built at compile time; from leaf 4 on, the size is computed from the
// cache geometry. A status of 1 means that no query has finished yet, so no query result may use
// that value.
int32_t ownStatus = 1;
int32_t cacheSize = 0;

namespace kzr {
namespace core {

namespace {

using cache::KiB;

constexpr int kLeaf2Entries = sizeof(cache::kSizeCodes) / sizeof(cache::kSizeCodes[0]) - 1;

// Caches below the copy kernels' streaming range.
constexpr uint32_t kSmallerCaches[][2] = {
    {0x3D, 384 * KiB}, {0x21, 256 * KiB}, {0x7A, 256 * KiB}, {0x82, 256 * KiB},
    {0x3C, 256 * KiB}, {0x3F, 256 * KiB}, {0x42, 256 * KiB}, {0x3A, 192 * KiB},
    {0x79, 128 * KiB}, {0x39, 128 * KiB}, {0x3B, 128 * KiB}, {0x41, 128 * KiB}};
constexpr int kSmallerEntries = sizeof(kSmallerCaches) / sizeof(kSmallerCaches[0]);
// Adding a row without resizing CacheTable stops the build here; the extra one keeps room for the
// zero row that ends the lookup loop.
static_assert(kLeaf2Entries + kSmallerEntries + 1 ==
                  sizeof(CacheTable::entry) / sizeof(CacheTable::entry[0]),
              "every descriptor and the end mark");

constexpr CacheTable BuildTable() {
    CacheTable t = {};
    int n = 0;
    for (int i = 0; i < kLeaf2Entries; ++i, ++n) {
        t.entry[n][0] = cache::kSizeCodes[i].descriptor;
        t.entry[n][1] = cache::SizeOfCode(cache::kSizeCodes[i].sizeCode);
    }
    for (int i = 0; i < kSmallerEntries; ++i, ++n) {
        t.entry[n][0] = kSmallerCaches[i][0];
        t.entry[n][1] = kSmallerCaches[i][1];
    }
    return t;  // the last entry stays {0, 0}: the end mark
}

}  // namespace

const CacheTable tableCache = BuildTable();

// Table order decides, not register order: the first row whose descriptor is present wins. Rows
// must therefore run from large to small; among the smaller caches, 0x3D and 0x39 together give
// 384 KiB.
int32_t CacheSizeFromLeaf2(const uint32_t regs[4], const uint32_t* table) {
    uint8_t bytes[15];
    const int n = cache::Leaf2Descriptors(regs, bytes);
    if (n == 0) return -1;
    for (; table[0] != 0; table += 2)
        for (int i = 0; i < n; ++i)
            if (bytes[i] == (uint8_t)table[0]) return (int32_t)table[1];
    return -1;
}

int32_t LargestLeaf4Cache(const uint32_t (*subleaves)[4], int count) {
    uint64_t largest = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t* r = subleaves[i];
        const uint32_t type = r[0] & 0x1F;
        if (type == 0) break;
        if (type == 2) continue;  // instruction cache
        // Each field holds its value minus one: 15 ways, 0 partitions, 63 line and 8191 sets mean
        // 16 * 1 * 64 * 8192 bytes, or 8 MiB. Sets are widened before the increment so that
        // 0xFFFFFFFF cannot wrap to zero.
        const uint64_t ways = (r[1] >> 22) + 1;
        const uint64_t partitions = ((r[1] >> 12) & 0x3FF) + 1;
        const uint64_t line = (r[1] & 0xFFF) + 1;
        const uint64_t sets = (uint64_t)r[2] + 1;
        const uint64_t size = ways * partitions * line * sets;
        if (size >= largest) largest = size;
    }
    // A size past the int32 range cannot be reported; the largest one can.
    return largest > 0x7FFFFFFFu ? 0x7FFFFFFF : (int32_t)largest;
}

KzrStatusCode QueryCacheSize(bool hasCpuid, CpuidFn cpuid, int32_t* size) {
    *size = 0;
    if (!hasCpuid) return kzrStsNotSupportedCpu;
    uint32_t r[4];
    cpuid(r, 0, 0);
    const int32_t maxLeaf = (int32_t)r[0];
    // The vendor check reads the leaf 0 registers, so it must come before r is reused for leaf 2.
    if (maxLeaf < 2 || !IsDravnVendor(r)) return kzrStsNotSupportedCpu;
    if (maxLeaf < 4) {
        // The descriptor list answers -1 when it knows none of the caches.
        cpuid(r, 2, 0);
        const int32_t s = CacheSizeFromLeaf2(r, &tableCache.entry[0][0]);
        if (s < 0) return kzrStsUnknownCacheSize;
        *size = s;
        return kzrStsNoErr;
    }
    uint32_t sub[32][4];
    int n = 0;
    for (; n < 32; ++n) {
        cpuid(sub[n], 4, (uint32_t)n);
        if ((sub[n][0] & 0x1F) == 0) break;
    }
    const int32_t s = LargestLeaf4Cache(sub, n);
    // Zero means that no subleaf described a data or unified cache.
    if (s == 0) return kzrStsUnknownCacheSize;
    *size = s;
    return kzrStsNoErr;
}

}  // namespace core
}  // namespace kzr

extern "C" {

KZRAPI int32_t ownGetCacheSize(const uint32_t* table) {
    uint32_t regs[4];
    ownGetReg(regs, 2, 0);
    return kzr::core::CacheSizeFromLeaf2(regs, table);
}

KZRAPI KzrStatusCode kzrGetMaxCacheSizeB(int* pSize) {
    if (pSize == nullptr) return kzrStsNullPtrErr;
    const int32_t previous = __atomic_load_n(&ownStatus, __ATOMIC_ACQUIRE);
    if (previous != 1) {
        *pSize = cacheSize;
        return previous;
    }

    int32_t size = 0;
    const KzrStatusCode status = kzr::core::QueryCacheSize(kzr_has_cpuid() != 0, ownGetReg, &size);
    cacheSize = size;
    // Stored after cacheSize: the release pairs with the acquire load above, so a thread that sees
    // a finished status also sees its size.
    __atomic_store_n(&ownStatus, status, __ATOMIC_RELEASE);
    *pSize = size;
    return status;
}

}  // extern "C"
