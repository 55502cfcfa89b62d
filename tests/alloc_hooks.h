// The library's allocator hooks, replaced for a scope: allocations and frees
// are counted, and allocations fail once an allowance is spent. For the
// tests of what a function does when memory runs out.
#ifndef ALLOC_HOOKS_H
#define ALLOC_HOOKS_H

#include <stdlib.h>

#include <atomic>

#include "kzrtest.h"

namespace alloctest {

class CountingAllocator {
public:
    // Counts from zero; every allocation succeeds until Allow or Fail.
    CountingAllocator() : malloc_(q_malloc), free_(q_free) {
        Reset();
        Fail(false);
        q_malloc = Malloc;
        q_free = Free;
    }
    ~CountingAllocator() {
        q_malloc = malloc_;
        q_free = free_;
    }
    CountingAllocator(const CountingAllocator&) = delete;
    CountingAllocator& operator=(const CountingAllocator&) = delete;

    // The next n allocations succeed, every later one fails.
    void Allow(int n) { State().allowed = n; }
    // Every allocation fails while on; off, every one succeeds.
    void Fail(bool on) { State().allowed = on ? 0 : kUnlimited; }
    // Starts both counts again from zero.
    void Reset() {
        State().allocs = 0;
        State().frees = 0;
    }
    int allocs() const { return State().allocs; }
    int frees() const { return State().frees; }
    // Blocks handed out and not yet freed.
    int live() const { return allocs() - frees(); }

private:
    static constexpr int kUnlimited = -1;
    // Atomic: the library's worker threads call the hooks too.
    struct Counts {
        std::atomic<int> allocs, frees, allowed;
    };
    static Counts& State() {
        static Counts c;
        return c;
    }
    static void* Malloc(size_t n) {
        Counts& s = State();
        int left = s.allowed.load();
        while (left != kUnlimited) {
            if (left == 0) return nullptr;
            if (s.allowed.compare_exchange_weak(left, left - 1)) break;
        }
        ++s.allocs;
        return malloc(n);
    }
    static void Free(void* p) {
        if (p != nullptr) ++State().frees;
        free(p);
    }
    KzrMallocHook malloc_;
    KzrFreeHook free_;
};

}  // namespace alloctest

#endif  // ALLOC_HOOKS_H
