// Helpers shared by the image tests: regions surrounded by canary bytes
// (and ended, when their size allows, by a guard page), deterministic data,
// and the list of functions to run (every build the processor supports,
// plus the dispatched entry where there is one).
#ifndef TEST_IMAGE_H
#define TEST_IMAGE_H

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "dispatch_table.h"
#include "kzrtest.h"

namespace imgtest {

// Guard-page-ended memory blocks, kept and handed out again: mapping a
// fresh block for every small region would dominate the tests' time.
class Arena {
public:
    // A block of at least `bytes` bytes whose last byte is followed by the
    // guard page; returned with Release.
    static uint8_t* Take(size_t bytes, int* slot) {
        auto& pool = Pool();
        int best = -1;
        for (size_t i = 0; i < pool.size(); ++i)
            if (!pool[i].busy && pool[i].cap >= bytes && (best < 0 || pool[i].cap < pool[best].cap)) best = (int)i;
        if (best < 0) {
            const size_t cap = bytes < 65536 ? 65536 : (bytes + 65535) / 65536 * 65536;
            pool.push_back({std::make_shared<kzrtest::GuardedRegion>(cap), cap, false});
            best = (int)pool.size() - 1;
        }
        pool[best].busy = true;
        *slot = best;
        return static_cast<uint8_t*>(pool[best].mem->data()) + (pool[best].cap - bytes);
    }
    static void Release(int slot) { Pool()[slot].busy = false; }

private:
    struct Slot {
        std::shared_ptr<kzrtest::GuardedRegion> mem;
        size_t cap;
        bool busy;
    };
    static std::vector<Slot>& Pool() {
        static std::vector<Slot> pool;
        return pool;
    }
};

// An image of `height` rows of `rowBytes` bytes, `step` bytes apart
// (step >= rowBytes), whose first row starts `offset` bytes past a 64-byte
// boundary. Every byte around and between the rows holds a canary; the
// block ends at a guard page, so a read or write past the last row's
// footprint faults once the footprint ends on a 64-byte boundary and is
// caught by the canaries otherwise.
class Region {
public:
    Region(size_t rowBytes, size_t height, size_t step, size_t offset)
        : rowBytes_(rowBytes), height_(height), step_(step),
          front_(64 + offset),
          foot_(height == 0 ? 0 : (height - 1) * step + rowBytes),
          tail_((64 - (front_ + foot_) % 64) % 64) {
        bytes_ = Arena::Take(front_ + foot_ + tail_, &slot_);
        memset(bytes_, kCanary, front_ + foot_ + tail_);
    }
    ~Region() { Arena::Release(slot_); }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    uint8_t* data() { return bytes_ + front_; }
    uint8_t* row(size_t y) { return data() + y * step_; }
    int step() const { return (int)step_; }
    size_t rowBytes() const { return rowBytes_; }
    size_t height() const { return height_; }
    // Whether every byte outside the rows still holds the canary.
    bool OutsideIntact() const {
        const uint8_t* p = bytes_;
        for (size_t i = 0; i < front_; ++i)
            if (p[i] != kCanary) return false;
        for (size_t y = 0; y + 1 < height_; ++y)
            for (size_t i = rowBytes_; i < step_; ++i)
                if (p[front_ + y * step_ + i] != kCanary) return false;
        for (size_t i = 0; i < tail_; ++i)
            if (p[front_ + foot_ + i] != kCanary) return false;
        return true;
    }
    // Fills the rows with deterministic bytes.
    void Noise(uint32_t seed) {
        uint32_t x = seed * 2654435761u + 12345u;
        for (size_t y = 0; y < height_; ++y)
            for (size_t i = 0; i < rowBytes_; ++i) {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                row(y)[i] = (uint8_t)(x >> 24);
            }
    }
    static constexpr uint8_t kCanary = 0xA5;

private:
    size_t rowBytes_, height_, step_, front_, foot_, tail_;
    int slot_ = -1;
    uint8_t* bytes_ = nullptr;
};

// A function to test: a build's export, or the dispatched entry.
template <class Fn>
struct Target {
    std::string label;
    Fn fn;
};

// Every build of `name` this processor runs (checking which builds export
// it), plus the unprefixed entry when `dispatched`.
template <class Fn>
std::vector<Target<Fn>> Targets(const char* name, const char* builds, bool dispatched = false) {
    std::vector<Target<Fn>> out;
    for (auto& b : kzrtest::Builds<Fn>(name, builds)) out.push_back({std::string(b.build.name) + "_" + name, b.fn});
    if (dispatched) {
        void* p = kzrtest::Symbol(name);
        EXPECT_NE(nullptr, p) << name << " is not exported";
        if (p != nullptr) out.push_back({name, reinterpret_cast<Fn>(p)});
    }
    return out;
}

// The dispatch-table check: slots j2 j2 slot2 slot3 j6 j7.
using dispatchtest::ExpectTable;

// Deterministic 32-bit words.
inline std::vector<uint32_t> Words(size_t n, uint32_t seed) {
    std::vector<uint32_t> v(n);
    uint32_t x = seed * 2246822519u + 3266489917u;
    for (auto& w : v) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        w = x;
    }
    return v;
}

// Whether this environment carries out the SSE rounding control in
// arithmetic and keeps the exception flags: a binary translator (the memory
// checker) may compute every sum to nearest and raise no flag. Checks of
// those two things are skipped where it does not.
inline bool MxcsrArithmeticHonoured() {
    kzrtest::MxcsrScope keep;
    kzrtest::SetMxcsr(0x7F80u);  // toward zero, flags clear
    float a = 0.49999997f;
    __asm__ volatile("" : "+x"(a));
    float s = a + 0.5f;
    __asm__ volatile("" : "+x"(s));
    return s < 1.0f && (kzrtest::GetMxcsr() & 0x20u) != 0;
}

}  // namespace imgtest

#endif  // TEST_IMAGE_H
