// Guarded memory for the integer 2-D kernel tests: blocks that end at a
// guard page, and footprint rows that each lie between two guard pages.
#ifndef KERNEL_INT_GUARD_H
#define KERNEL_INT_GUARD_H

#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include "kzrtest.h"

namespace kernelguard {

// Memory ending at a guard page, carved from the end of one mapping per
// use (source, destination, accumulator) that every case reuses: mapping
// and protecting pages per case is slow under emulation and in some VMs.
enum Arena { SrcArena, DstArena, AccArena };
inline uint8_t* TailAt(Arena a, size_t bytes) {
    static const size_t kMax = (size_t)4 << 20;
    static kzrtest::GuardedRegion* regions[3];
    if (regions[a] == nullptr) regions[a] = new kzrtest::GuardedRegion(kMax);
    if (bytes > kMax) {
        ADD_FAILURE() << "case too large for the arena";
        bytes = kMax;
    }
    return static_cast<uint8_t*>(regions[a]->data()) + (kMax - bytes);
}

// Footprint rows each between two inaccessible pages, rows two pages apart:
// a row of up to a page starts right after one guard page (Head) or ends
// right before the next (Tail). A read past either end of any row faults.
// One mapping of kRows row spans serves every case.
struct RowGuarded {
    enum Place { Head, Tail };
    static const int kRows = 64;
    static size_t Page() { return (size_t)sysconf(_SC_PAGESIZE); }
    static uint8_t* Map() {
        static uint8_t* map = [] {
            const size_t page = Page(), bytes = (size_t)(2 * kRows + 1) * page;
            void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m == MAP_FAILED) return (uint8_t*)nullptr;
            for (int r = 0; r <= kRows; ++r) mprotect(static_cast<uint8_t*>(m) + (size_t)r * 2 * page, page, PROT_NONE);
            return static_cast<uint8_t*>(m);
        }();
        return map;
    }
    // First row of `rows` rows of `rowBytes`, and the step between them.
    static uint8_t* First(int rows, size_t rowBytes, Place place, int* step) {
        const size_t page = Page();
        *step = (int)(2 * page);
        if (Map() == nullptr || rows > kRows || rowBytes > page) {
            ADD_FAILURE() << "row-guarded source not made";
            return nullptr;
        }
        return Map() + page + (place == Head ? 0 : page - rowBytes);
    }
};

}  // namespace kernelguard

#endif  // KERNEL_INT_GUARD_H
