// Size of the processor's largest data cache, found once per process.
#include "kzr_cachecodes.h"
#include "kzr_core.h"

int32_t ownStatus = 1;
int32_t cacheSize = 0;

namespace {

using kzr::cache::KiB;

constexpr int kLeaf2Entries = sizeof(kzr::cache::kSizeCodes) / sizeof(kzr::cache::kSizeCodes[0]) - 1;

// The leaf-2 descriptors of the copy kernels' list, then smaller caches.
constexpr uint32_t kSmallerCaches[][2] = {
    {0x3D, 384 * KiB}, {0x21, 256 * KiB}, {0x7A, 256 * KiB}, {0x82, 256 * KiB},
    {0x3C, 256 * KiB}, {0x3F, 256 * KiB}, {0x42, 256 * KiB}, {0x3A, 192 * KiB},
    {0x79, 128 * KiB}, {0x39, 128 * KiB}, {0x3B, 128 * KiB}, {0x41, 128 * KiB}};
constexpr int kSmallerEntries = sizeof(kSmallerCaches) / sizeof(kSmallerCaches[0]);

struct CacheTable {
    uint32_t entry[kLeaf2Entries + kSmallerEntries + 1][2];
};

constexpr CacheTable BuildTable() {
    CacheTable t = {};
    int n = 0;
    for (int i = 0; i < kLeaf2Entries; ++i, ++n) {
        t.entry[n][0] = kzr::cache::kSizeCodes[i].descriptor;
        t.entry[n][1] = kzr::cache::SizeOfCode(kzr::cache::kSizeCodes[i].sizeCode);
    }
    for (int i = 0; i < kSmallerEntries; ++i, ++n) {
        t.entry[n][0] = kSmallerCaches[i][0];
        t.entry[n][1] = kSmallerCaches[i][1];
    }
    return t;  // the last entry stays {0, 0}: the end mark
}

constexpr CacheTable kTable = BuildTable();
static_assert(sizeof(kTable.entry) / sizeof(kTable.entry[0]) == 43 + 12 + 1, "55 descriptors and the end mark");

}  // namespace

// Constant data exported under its own name for the internal callers.
const uint32_t (&tableCacheRef)[56][2] = kTable.entry;
extern "C" const uint32_t tableCache[][2] = {};
