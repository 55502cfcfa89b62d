// Helpers shared by the filter tests: the thread-split check and a counting
// allocator that can be made to fail.
#ifndef TEST_FILTER_H
#define TEST_FILTER_H

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "kzrtest.h"

namespace filttest {

// Runs `run`, which filters into the `bytes` bytes at `dst` (filled with
// 0x5a before each run), at one, three and, when `many`, 100 library threads
// (more threads than rows), under a round-up control. The results must agree
// bit for bit and the control bits come back (the exception flags are not
// kept). Under emulation and the checkers: one and three threads.
inline void ExpectSameAtThreadCounts(bool many, uint8_t* dst, size_t bytes, const std::function<KzrStatusCode()>& run,
                                     const std::string& label) {
    const bool reduced = kzrtest::ReducedData();
    int saved;
    kzrGetNumThreads(&saved);
    kzrtest::MxcsrScope scope;
    kzrtest::SetMxcsr((kzrtest::GetMxcsr() & ~0x6000u) | 0x4000u);
    const uint32_t csr = kzrtest::GetMxcsr();
    std::vector<uint8_t> first;
    for (int threads : {1, 3, many && !reduced ? 100 : 2}) {
        if (reduced && threads == 2) continue;
        kzrSetNumThreads(threads);
        memset(dst, 0x5a, bytes);
        EXPECT_EQ(kzrStsNoErr, run()) << label;
        EXPECT_EQ(csr & ~0x3fu, kzrtest::GetMxcsr() & ~0x3fu) << label;
        std::vector<uint8_t> got(dst, dst + bytes);
        if (first.empty()) first = got;
        else EXPECT_TRUE(first == got) << label << " threads " << threads;
    }
    kzrSetNumThreads(saved);
}

// The library's allocator hooks, replaced for a scope: allocations and
// frees are counted, and every allocation fails while Fail(true) holds.
class CountingAllocator {
public:
    CountingAllocator() : malloc_(q_malloc), free_(q_free) {
        State().allocs = 0;
        State().frees = 0;
        State().fail = false;
        q_malloc = Malloc;
        q_free = Free;
    }
    ~CountingAllocator() {
        q_malloc = malloc_;
        q_free = free_;
    }
    CountingAllocator(const CountingAllocator&) = delete;
    CountingAllocator& operator=(const CountingAllocator&) = delete;
    void Fail(bool on) { State().fail = on; }
    int allocs() const { return State().allocs; }
    int frees() const { return State().frees; }

private:
    // Atomic: the library's worker threads call the hooks too.
    struct Counts {
        std::atomic<int> allocs, frees;
        std::atomic<bool> fail;
    };
    static Counts& State() {
        static Counts c;
        return c;
    }
    static void* Malloc(size_t n) {
        if (State().fail) return nullptr;
        ++State().allocs;
        return malloc(n);
    }
    static void Free(void* p) {
        if (p != nullptr) ++State().frees;
        free(p);
    }
    KzrMallocHook malloc_;
    KzrFreeHook free_;
};

}  // namespace filttest

#endif  // TEST_FILTER_H
