// Aligned allocation, allocator hooks and the thread count.
//
// The thread tests run once more with an OpenMP maximum below the processor
// count of most machines:
// kzrtest-run: omp2 OMP_NUM_THREADS=2 --gtest_filter=ThreadCount.*
#include <omp.h>
#include <stdlib.h>

#include "kzrtest.h"

namespace {

// Records what the allocator asks of its hooks. The hooks are plain function pointers without a
// context argument, so all the state is static and outlives each test; SetUp clears only the call
// count and the fail flag, and the other fields mean something only after a call that sets them.
struct HookSpy {
    static size_t lastSize;
    static void* lastRaw;
    static void* lastFreed;
    static int mallocCalls;
    static bool fail;
    static void* Malloc(size_t n) {
        // Counting comes before the failure branch, so a refused request is counted too;
        // FailingHookGivesNull relies on that.
        ++mallocCalls;
        lastSize = n;
        lastRaw = fail ? nullptr : malloc(n);
        return lastRaw;
    }
    static void Free(void* p) {
        lastFreed = p;
        free(p);
    }
};
size_t HookSpy::lastSize;
void* HookSpy::lastRaw;
void* HookSpy::lastFreed;
int HookSpy::mallocCalls;
bool HookSpy::fail;

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hooks are process-wide variables, so TearDown has to put these saved values back:
        // HookDefaults runs without the fixture and frees through q_free.
        savedMalloc_ = q_malloc;
        savedFree_ = q_free;
        q_malloc = HookSpy::Malloc;
        q_free = HookSpy::Free;
        HookSpy::mallocCalls = 0;
        HookSpy::fail = false;
    }
    void TearDown() override {
        q_malloc = savedMalloc_;
        q_free = savedFree_;
    }
    KzrMallocHook savedMalloc_;
    KzrFreeHook savedFree_;
};

TEST_F(MemoryTest, KzrMallocAlignsAndKeepsRawPointer) {
    for (int n : {1, 2, 31, 32, 33, 4096, 100000}) {
        void* p = kzrMalloc(n);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 32);
        // The extra bytes pay for rounding up to 32 and for the raw pointer stored just below the
        // result. With 8-byte pointers a request for 1 byte reaches the hook as 1 + 32 + 8 = 41.
        EXPECT_EQ((size_t)n + 32 + sizeof(void*), HookSpy::lastSize);
        EXPECT_EQ(HookSpy::lastRaw, static_cast<void**>(p)[-1]);
        // The gap holds the stored pointer plus at most 31 bytes of padding, so with 8-byte
        // pointers it lies between 8 and 39, and the n usable bytes end inside the n + 40
        // requested.
        const uintptr_t gap = reinterpret_cast<uintptr_t>(p) -
                              reinterpret_cast<uintptr_t>(HookSpy::lastRaw);
        EXPECT_GE(gap, sizeof(void*));
        EXPECT_LE(gap, 31 + sizeof(void*));
        memset(p, 0xA5, n);  // the whole request is usable
        void* raw = HookSpy::lastRaw;
        kzrFree(p);
        EXPECT_EQ(raw, HookSpy::lastFreed);
    }
}

TEST_F(MemoryTest, RejectsCountsBelowOneWithoutCallingTheHook) {
    EXPECT_EQ(nullptr, kzrMalloc(0));
    EXPECT_EQ(nullptr, kzrMalloc(-1));
    kzrFree(nullptr);
    for (const auto& b : kzrtest::Builds<float* (*)(int)>("kzrsMalloc_32f")) {
        SCOPED_TRACE(b.build.name);
        EXPECT_EQ(nullptr, b.fn(0));
        EXPECT_EQ(nullptr, b.fn(-1));
        // 0x40000000 floats take 2^32 bytes, which would wrap to 0 in 32 bits, and 0x7fffffff
        // floats would wrap to -4; both must be refused before a size is handed to the hook.
        EXPECT_EQ(nullptr, b.fn(0x40000000));  // byte count does not fit an int32
        EXPECT_EQ(nullptr, b.fn(0x7fffffff));
    }
    for (const auto& b : kzrtest::Builds<uint8_t* (*)(int)>("kzrsMalloc_8u")) {
        EXPECT_EQ(nullptr, b.fn(0));
        EXPECT_EQ(nullptr, b.fn(-5));
    }
    // SetUp zeroed the counter, so this one check covers each rejected count above.
    EXPECT_EQ(0, HookSpy::mallocCalls);
}

TEST_F(MemoryTest, VectorAllocationOfEveryBuildIsInterchangeable) {
    // The three lists are indexed by the same i below, so they need the same builds in the same
    // order.
    auto m32 = kzrtest::Builds<float* (*)(int)>("kzrsMalloc_32f");
    auto m8 = kzrtest::Builds<uint8_t* (*)(int)>("kzrsMalloc_8u");
    auto fr = kzrtest::Builds<void (*)(void*)>("kzrsFree");
    ASSERT_FALSE(fr.empty());
    for (size_t i = 0; i < m32.size(); ++i) {
        SCOPED_TRACE(m32[i].build.name);
        float* p = m32[i].fn(1);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(4 + 32 + sizeof(void*), HookSpy::lastSize);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 32);
        void* raw = HookSpy::lastRaw;
        // The index wraps round: with three builds, block 0 is freed by build 1 and block 2 by
        // build 0. With a single build it is freed by its own.
        fr[(i + 1) % fr.size()].fn(p);  // released through another build
        EXPECT_EQ(raw, HookSpy::lastFreed);

        uint8_t* q = m8[i].fn(3);
        ASSERT_NE(nullptr, q);
        EXPECT_EQ(3 + 32 + sizeof(void*), HookSpy::lastSize);
        fr[i].fn(q);
    }
    fr[0].fn(nullptr);
    // The dispatched pair reaches the same allocator whatever the tier.
    float* p = kzrsMalloc_32f(8);
    ASSERT_NE(nullptr, p);
    kzrsFree(p);
}

TEST_F(MemoryTest, FailingHookGivesNull) {
    HookSpy::fail = true;
    // A null raw pointer must come back as null; adding the pointer slot and rounding up would
    // turn it into a small non-null address.
    EXPECT_EQ(nullptr, kzrMalloc(16));
    EXPECT_EQ(nullptr, kzrsMalloc_32f(16));
    for (const auto& b : kzrtest::Builds<uint8_t* (*)(int)>("kzrsMalloc_8u")) EXPECT_EQ(nullptr, b.fn(16));
    // Shows that the nulls came from the hook and not from an argument check.
    EXPECT_GT(HookSpy::mallocCalls, 0);
}

TEST(HookDefaults, AreTheCLibrary) {
    EXPECT_EQ(1, q_version);
    EXPECT_EQ(0, q_min_version);
    void* p = q_calloc(2, 8);
    ASSERT_NE(nullptr, p);
    // The block passes from calloc to realloc to free, so the default hooks must share one heap.
    p = q_realloc(p, 64);
    ASSERT_NE(nullptr, p);
    q_free(p);
}

int StartupThreads() {
    // The OpenMP maximum is read at the time of the call, so the result is the start-up count only
    // while omp_set_num_threads has not changed it. With 8 processors and a maximum of 2 it gives
    // 2.
    int procs = omp_get_num_procs(), max = omp_get_max_threads();
    return procs < max ? procs : max;
}

TEST(ThreadCount, SetGetAndReset) {
    int n = -1;
    ASSERT_EQ(kzrStsNoErr, kzrGetNumThreads(&n));
    // Holds only if earlier tests left the start-up count in place, which is why both thread tests
    // end with kzrInit.
    EXPECT_EQ(StartupThreads(), n);

    EXPECT_EQ(kzrStsNoErr, kzrSetNumThreads(1000));  // no upper bound
    EXPECT_EQ(1000, ownGetNumThreads());
    EXPECT_EQ(kzrStsSizeErr, kzrSetNumThreads(0));
    EXPECT_EQ(kzrStsSizeErr, kzrSetNumThreads(-3));
    // The two refused calls must have left the 1000 set before them.
    ASSERT_EQ(kzrStsNoErr, kzrGetNumThreads(&n));
    EXPECT_EQ(1000, n);
    EXPECT_EQ(kzrStsNullPtrErr, kzrGetNumThreads(nullptr));

    // Every initialisation call puts the start-up count back.
    for (int which = 0; which < 4; ++which) {
        ASSERT_EQ(kzrStsNoErr, kzrSetNumThreads(3));
        switch (which) {
            case 0: (void)kzrInit(); break;
            case 1: (void)kzrStaticInit(); break;
            case 2: (void)kzrInitCpu(12345); break;  // refused code: count reset all the same
            case 3: (void)kzrStaticInitCpu(-1); break;
        }
        EXPECT_EQ(StartupThreads(), ownGetNumThreads()) << "init call " << which;
    }
    (void)kzrInit();
}

// The count is the smaller of the processor count and the OpenMP maximum,
// at load and at every initialisation call, whichever of the two is smaller.
TEST(ThreadCount, SmallerOfProcessorsAndOpenMpMaximum) {
    const int procs = omp_get_num_procs(), max = omp_get_max_threads();
    // This compares the environment with the live maximum, so it needs omp_set_num_threads not to
    // have left another value behind. For a nesting list such as 4,3 atoi stops at the comma and
    // gives the first level's 4.
    if (const char* env = getenv("OMP_NUM_THREADS")) EXPECT_EQ(atoi(env), max) << "OMP_NUM_THREADS=" << env;
    int n = -1;
    ASSERT_EQ(kzrStsNoErr, kzrGetNumThreads(&n));
    EXPECT_EQ(procs < max ? procs : max, n) << procs << " processors, OpenMP maximum " << max;

    // With 8 processors the two maxima are 1 and 11, and the expected counts 1 and 8.
    for (int want : {1, procs + 3}) {  // the maximum below and above the processor count
        omp_set_num_threads(want);
        (void)kzrInit();
        EXPECT_EQ(want < procs ? want : procs, ownGetNumThreads()) << "OpenMP maximum " << want;
    }
    // Puts the maximum back before the last initialisation, so that later tests see the count this
    // one started with.
    omp_set_num_threads(max);
    (void)kzrInit();
    EXPECT_EQ(n, ownGetNumThreads());
}

}  // namespace
