// Support shared by the statistics tests (sums, extremes, dot products):
// operands placed at a chosen offset from a 32-byte boundary with a guard
// page close behind them, deterministic data, and the list of builds plus
// dispatched entry of a function.
#ifndef TEST_STATS_H
#define TEST_STATS_H

#include <string.h>

#include <string>
#include <vector>

#include "dispatch_table.h"
#include "kzrtest.h"

namespace stats {

using kzrtest::Bits;
using kzrtest::FromBits;

// n elements of T starting `offset` bytes past a 32-byte boundary (any
// offset, also one that is not a multiple of the element size). At most 31
// bytes separate the last element from a guard page; offset -1 places the
// elements right against it (their natural alignment then follows from n).
template <class T>
class Placed {
public:
    Placed(const std::vector<T>& v, int offset)
        : n_(v.size()),
          slack_(offset < 0 ? 0 : (size_t)((64 - (offset + sizeof(T) * n_) % 32) % 32)),
          region_(sizeof(T) * n_ + slack_) {
        if (n_ > 0) memcpy(region_.data(), v.data(), sizeof(T) * n_);
    }
    const T* ptr() const { return static_cast<const T*>(region_.data()); }
    T* ptr() { return static_cast<T*>(region_.data()); }
    size_t size() const { return n_; }
    // Address bits of the first element.
    uintptr_t addr() const { return reinterpret_cast<uintptr_t>(region_.data()); }

private:
    size_t n_, slack_;
    kzrtest::GuardedRegion region_;
};

// Offsets that change the paths of the reductions: every multiple of 4
// within 32 bytes, and some that are not multiples of 4.
inline const std::vector<int>& Offsets() {
    static const std::vector<int> o = {0, 4, 8, 12, 16, 20, 24, 28, 1, 2, 3, 18, -1};
    return o;
}

// Deterministic floats of random sign, mantissa and exponent in
// [expLo, expHi]: most sums and products are inexact, so a different
// grouping shows in the last bits.
inline std::vector<float> RandomFloats(size_t n, uint32_t seed, int expLo = -8, int expHi = 8) {
    std::vector<float> v(n);
    uint32_t s = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        const uint32_t t = s ^ (s >> 13) * 0x9E3779B9u;
        const int e = expLo + (int)((t >> 8) % (uint32_t)(expHi - expLo + 1));
        v[i] = FromBits((s & 0x80000000u) | ((uint32_t)(e + 127) << 23) | (t & 0x7FFFFFu));
    }
    return v;
}

// One function under test: a build's export or the dispatched entry.
template <class Fn>
struct Target {
    std::string label;  // "j5_kzrsSum_32f" or "kzrsSum_32f"
    int build;          // 2..7; for the dispatched entry the build of the current tier
    Fn fn;
};

// Build id that the dispatched entry reaches under the current tier, given
// the builds of its SSSE3 slots.
inline int DispatchedBuild(int slot2, int slot3) {
    switch (kzrJumpIndexForMergedLibs) {
        case 2: return slot2;
        case 3: return slot3;
        case 4: return 6;
        case 5: return 7;
        default: return 2;
    }
}

// Every build of `name` that this processor runs (checking which builds
// export it) and, when slot2 is nonzero, the dispatched entry.
template <class Fn>
std::vector<Target<Fn>> Targets(const char* name, const char* builds, int slot2 = 0, int slot3 = 0) {
    std::vector<Target<Fn>> out;
    for (auto& b : kzrtest::Builds<Fn>(name, builds))
        out.push_back({std::string(b.build.name) + "_" + name, b.build.id, b.fn});
    if (slot2 != 0)
        out.push_back({name, DispatchedBuild(slot2, slot3),
                       reinterpret_cast<Fn>(kzrtest::Symbol(name))});
    return out;
}

// The dispatch-table check: slots j2 j2 slot2 slot3 j6 j7.
using dispatchtest::ExpectTable;

// Lengths of the sweeps: every short length and the neighbours of the
// block and step sizes.
inline std::vector<size_t> Lengths(std::initializer_list<size_t> extra) {
    std::vector<size_t> v;
    for (size_t n = 1; n <= 70; ++n) v.push_back(n);
    for (size_t n : extra) v.push_back(n);
    return v;
}

}  // namespace stats

#endif  // TEST_STATS_H
