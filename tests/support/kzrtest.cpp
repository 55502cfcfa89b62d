#include "kzrtest.h"

#include <cpuid.h>
#include <dlfcn.h>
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

namespace {

struct Features {
    bool sse2 = false, ssse3 = false, sse41 = false, avx = false;
};

Features Detect() {
    Features f;
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
    f.sse2 = (d >> 26) & 1;
    f.ssse3 = (c >> 9) & 1;
    f.sse41 = (c >> 19) & 1;
    if (((c >> 27) & 1) && ((c >> 28) & 1)) {
        unsigned lo, hi;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        f.avx = (lo & 6) == 6;
    }
    return f;
}

}  // namespace

bool CpuSupports(const Build& b) {
    static const Features f = Detect();
    switch (b.id) {
        case 2: return f.sse2;
        case 4:
        case 5: return f.ssse3;
        case 6: return f.sse41;
        case 7: return f.avx;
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

uint32_t GetMxcsr() { return _mm_getcsr(); }
void SetMxcsr(uint32_t v) { _mm_setcsr(v); }

}  // namespace kzrtest
