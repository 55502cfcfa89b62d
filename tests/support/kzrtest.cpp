/*
 * Works out which builds can run here, by reading the CPU directly, and supplies the memory
 * regions and floating-point checks that the tests rest on. The feature word feeds CpuCanRun,
 * CpuSupports narrows that answer to one build when the own-tier switch is on, and SupportedBuilds
 * filters the list through it. Forcing a tier changes the library's global jump index, which is
 * why the start-up index is saved before any test runs.
 */
#include "kzrtest.h"

#include <cpuid.h>
#include <dlfcn.h>
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#else
#define VALGRIND_MAKE_MEM_NOACCESS(p, n) ((void)(p), (void)(n))
#define VALGRIND_MAKE_MEM_UNDEFINED(p, n) ((void)(p), (void)(n))
#endif
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xmmintrin.h>

namespace kzrtest {

const std::vector<Build>& AllBuilds() {
    // Type codes that select each build's tier: 0 -> index 0 (j2), 33 -> 2
    // (j4 in slot 2), 36 -> 3 (j5 in slot 3), 37 -> 4 (j6), 70 -> 5 (j7).
    static const std::vector<Build> builds = {
        {"j2", 2, 0, 0}, {"j4", 4, 33, 2}, {"j5", 5, 36, 3}, {"j6", 6, 37, 4}, {"j7", 7, 70, 5}};
    return builds;
}

uint64_t ProcessorFeatureWord() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    auto bit = [](unsigned r, int n) { return (uint64_t)((r >> n) & 1u); };
    uint64_t f = bit(d, 23) | bit(d, 25) << 1 | bit(d, 26) << 2 | bit(c, 0) << 3 | bit(c, 9) << 4 |
                 bit(c, 22) << 5 | bit(c, 19) << 6 | bit(c, 20) << 7 | bit(c, 28) << 8 |
                 bit(c, 25) << 10 | bit(c, 1) << 11;
    // XGETBV faults unless the operating system has enabled it, which leaf 1 ECX bit 27 reports.
    // XCR0 bits 1 and 2 (mask 6) must both be set, since AVX needs the SSE and the upper-half
    // state saved.
    if (bit(c, 27) && bit(c, 28)) {
        unsigned lo, hi;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        if ((lo & 6) == 6) f |= 0x200;
    }
    // Leaf 0x20000001 overwrites a to d, so this has to follow every use of the leaf 1 values.
    if (((a >> 8) & 0xF) == 0xB) {
        __cpuid_count(0x20000001u, 0, a, b, c, d);
        f |= bit(d, 1) << 12;
    }
    return f;
}

namespace {
// The tier the library picked at load time (its constructor runs before this
// program's initialisers), before any test forces one.
const int32_t startIndex = kzrJumpIndexForMergedLibs;
}  // namespace

bool OwnTierOnly() {
    static const bool own = [] {
        const char* v = getenv("KZR_TEST_OWN_TIER");
        return v != nullptr && *v != '\0' && *v != '0';
    }();
    return own;
}

bool CpuSupports(const Build& b) {
    if (!CpuCanRun(b)) return false;
    if (!OwnTierOnly()) return true;
    // The start tier's build: the highest whose tier is not above it.
    const Build* own = nullptr;
    // Relies on the ascending order of AllBuilds: the last match wins. Start index 3 gives j5;
    // index 1, which no build lists, falls back to j2.
    for (const Build& x : AllBuilds())
        if (x.index <= startIndex) own = &x;
    return own != nullptr && own->id == b.id;
}

bool CpuCanRun(const Build& b) {
    static const uint64_t f = ProcessorFeatureWord();
    // The masks follow the word built above: 0x4 is SSE2, 0x10 SSSE3, 0x40 SSE4.1, and 0x300 needs
    // AVX together with its saved state.
    switch (b.id) {
        case 2: return (f & 0x4) != 0;
        case 4:
        case 5: return (f & 0x10) != 0;
        case 6: return (f & 0x40) != 0;
        case 7: return (f & 0x300) == 0x300;
        default: return false;
    }
}

std::vector<Build> SupportedBuilds() {
    std::vector<Build> out;
    for (const Build& b : AllBuilds())
        if (CpuSupports(b)) out.push_back(b);
    return out;
}

void* Symbol(const std::string& name) { return dlsym(RTLD_DEFAULT, name.c_str()); }

ForcedTier::ForcedTier(const Build& b) {
    EXPECT_EQ(kzrStsNoErr, kzrInitCpu(b.code)) << "forcing the tier of " << b.name;
    EXPECT_EQ(b.index, kzrJumpIndexForMergedLibs);
}

ForcedTier::~ForcedTier() { (void)kzrInit(); }

GuardedRegion::GuardedRegion(size_t bytes) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    // Rounds up to whole pages. With 4096-byte pages, 100 bytes map one data page plus the guard,
    // and the data starts at offset 3996; zero bytes map the guard alone.
    const size_t dataPages = (bytes + page - 1) / page;
    mapBytes_ = (dataPages + 1) * page;
    map_ = mmap(nullptr, mapBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map_ == MAP_FAILED) {
        map_ = nullptr;
        ADD_FAILURE() << "mmap failed";
        return;
    }
    char* guard = static_cast<char*>(map_) + dataPages * page;
    mprotect(guard, page, PROT_NONE);
    data_ = guard - bytes;
}

GuardedRegion::~GuardedRegion() {
    if (map_ != nullptr) munmap(map_, mapBytes_);
}

ExactRegion::ExactRegion(size_t bytes, size_t offset) : offset_(offset % 64) {
    // The block ends exactly where the data does; the bytes before the data
    // are made unaddressable for the memory checker.
    if (posix_memalign(&block_, 64, offset_ + bytes) != 0) {
        block_ = nullptr;
        ADD_FAILURE() << "allocation of " << bytes << " bytes failed";
        return;
    }
    data_ = static_cast<char*>(block_) + offset_;
    VALGRIND_MAKE_MEM_NOACCESS(block_, offset_);
}

ExactRegion::~ExactRegion() {
    if (block_ == nullptr) return;
    // Reopens the leading bytes before the allocator gets the block back.
    VALGRIND_MAKE_MEM_UNDEFINED(block_, offset_);
    free(block_);
}

bool ReducedData() {
    if (sizeof(void*) == 4) return true;
    const char* v = getenv("KZR_TEST_REDUCED");
    return v != nullptr && *v != '\0' && *v != '0';
}

bool ExactFpEnvironment() {
    static const bool exact = [] {
        MxcsrScope keep;
        SetMxcsr(0x1F80);  // every exception masked, nearest, no flush
        // Volatile keeps the compiler from folding the arithmetic, so it executes under the MXCSR
        // just set.
        volatile float zero = 0.0f;
        volatile float nan = zero / zero;
        (void)nan;
        const bool flags = (GetMxcsr() & 0x1) != 0;

        SetMxcsr(0x1F80 | 0x40);  // denormals-are-zero
        // This is 2^-127, and four times it is 2^-125, a normal number; a zero product therefore
        // shows the input was flushed, not the result.
        volatile float denormal = FromBits(0x00400000u);
        volatile float product = denormal * 4.0f;
        const bool daz = (GetMxcsr() & 0x40) != 0 && Bits(product) == 0;

        SetMxcsr(0x1F80 | 0x6000);  // toward zero
        volatile float below = FromBits(0x3EFFFFFFu);  // the largest float below 0.5
        // The exact sum, 1 - 2^-25, lies midway between two floats: nearest-even gives 1.0, toward
        // zero gives 1 - 2^-24.
        volatile float sum = below + 0.5f;
        const bool rounding = sum < 1.0f;
        return flags && daz && rounding;
    }();
    return exact;
}

uint32_t GetMxcsr() { return _mm_getcsr(); }
void SetMxcsr(uint32_t v) { _mm_setcsr(v); }

}  // namespace kzrtest
