// Helpers of the exponent, random-number, reciprocal, normalisation, square
// and value-threshold tests.
#ifndef VECMATH_TEST_H
#define VECMATH_TEST_H

#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <xmmintrin.h>

#include "kzrtest.h"

namespace vecmath {

using kzrtest::Bits;
using kzrtest::FromBits;

// MXCSR fields.
constexpr uint32_t kIE = 0x0001, kDE = 0x0002, kZE = 0x0004, kOE = 0x0008, kUE = 0x0010,
                   kPE = 0x0020, kDAZ = 0x0040, kFTZ = 0x8000, kFlags = 0x003F;
constexpr uint32_t kRcDown = 0x2000, kRcUp = 0x4000, kRcZero = 0x6000, kRcMask = 0x6000;
constexpr uint32_t kDefaultCsr = 0x1F80;

// Whether this environment models MXCSR in full (exception flags kept,
// flush-to-zero and denormals-are-zero held), and whether it honours
// denormals-are-zero: a binary translator (the memory checker) may do
// neither. Tests of those skip their checks then.
inline bool MxcsrFlagsKept() {
    kzrtest::MxcsrScope keep;
    kzrtest::SetMxcsr(kDefaultCsr);
    __m128 z = _mm_setzero_ps();
    __asm__ volatile("" : "+x"(z));
    const __m128 q = _mm_div_ss(_mm_set_ss(1.0f), z);
    __asm__ volatile("" : : "x"(q));
    return (kzrtest::GetMxcsr() & kZE) != 0;
}
inline bool DazHonoured() {
    kzrtest::MxcsrScope keep;
    kzrtest::SetMxcsr(kDefaultCsr | kDAZ);
    __m128 tiny = _mm_castsi128_ps(_mm_cvtsi32_si128(1));
    __asm__ volatile("" : "+x"(tiny));
    return (_mm_movemask_ps(_mm_cmpeq_ss(tiny, _mm_setzero_ps())) & 1) != 0;
}
inline bool MxcsrModelled() {
    kzrtest::MxcsrScope keep;
    kzrtest::SetMxcsr(kDefaultCsr | kFTZ | kDAZ | kIE);
    return kzrtest::GetMxcsr() == (kDefaultCsr | kFTZ | kDAZ | kIE) && MxcsrFlagsKept() && DazHonoured();
}

// One callable: a build's prefixed function or the dispatched entry.
template <class Fn>
struct Target {
    std::string label;  // "j5_kzrsSqr_32f_I", or the unprefixed name
    Fn fn;
};

// The builds of `name` this processor runs (checking which builds export
// it), plus the dispatched entry when `dispatched`.
template <class Fn>
std::vector<Target<Fn>> Targets(const char* name, const char* builds, bool dispatched) {
    std::vector<Target<Fn>> out;
    for (auto& b : kzrtest::Builds<Fn>(name, builds))
        out.push_back({std::string(b.build.name) + "_" + name, b.fn});
    if (dispatched) {
        void* p = kzrtest::Symbol(name);
        EXPECT_NE(nullptr, p) << name << " is not exported";
        if (p != nullptr) out.push_back({name, reinterpret_cast<Fn>(p)});
    }
    return out;
}

// Memory that ends at an inaccessible page, reused by many Placed vectors
// (mapping a guard page for each would dominate the sweeps).
class Arena {
public:
    explicit Arena(size_t bytes) : bytes_(bytes), region_(bytes) {}
    unsigned char* End() const { return static_cast<unsigned char*>(region_.data()) + bytes_; }
    size_t Bytes() const { return bytes_; }

private:
    size_t bytes_;
    kzrtest::GuardedRegion region_;
};

// n elements of T starting `offset` bytes past a 16-byte boundary (a
// multiple of the element size), followed by fewer than 16 canary bytes and
// then an inaccessible page: reads or writes past the canaries fault, and
// writes into them are seen. Placed in an arena of its own or in the end of
// a shared one (one vector per arena at a time).
template <class T>
class Placed {
public:
    Placed(size_t n, size_t offset) : Placed(n, offset, nullptr) {}
    Placed(size_t n, size_t offset, Arena* arena)
        : n_(n), tail_((32 - (offset + sizeof(T) * n) % 16) % 16) {
        const size_t bytes = sizeof(T) * n + tail_;
        if (arena == nullptr || arena->Bytes() < bytes) {
            own_.reset(new Arena(bytes));
            arena = own_.get();
        }
        bytes_ = arena->End() - bytes;
        memset(bytes_, kCanary, bytes);
    }
    T* ptr() { return reinterpret_cast<T*>(bytes_); }
    T& operator[](size_t i) { return ptr()[i]; }
    void Fill(const std::vector<T>& v) { memcpy(bytes_, v.data(), sizeof(T) * n_); }
    std::vector<T> Get() const {
        std::vector<T> v(n_);
        memcpy(v.data(), bytes_, sizeof(T) * n_);
        return v;
    }
    bool CanariesIntact() const {
        for (size_t i = 0; i < tail_; ++i)
            if (bytes_[sizeof(T) * n_ + i] != kCanary) return false;
        return true;
    }

private:
    static constexpr unsigned char kCanary = 0xA5;
    size_t n_, tail_;
    std::unique_ptr<Arena> own_;
    unsigned char* bytes_ = nullptr;
};

// Deterministic pseudo-random words.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : s_(seed) {}
    uint32_t Next() {
        s_ = s_ * 1664525u + 1013904223u;
        return s_ ^ (s_ >> 15);
    }
    // Uniform in [lo, hi).
    double Uniform(double lo, double hi) { return lo + (hi - lo) * (Next() / 4294967296.0); }

private:
    uint32_t s_;
};

inline uint64_t Bits64(double d) {
    uint64_t u;
    memcpy(&u, &d, 8);
    return u;
}

// First index where two equal-length vectors differ bitwise, or -1.
template <class T>
long FirstDifference(const std::vector<T>& a, const std::vector<T>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (memcmp(&a[i], &b[i], sizeof(T)) != 0) return (long)i;
    return -1;
}

}  // namespace vecmath

#endif  // VECMATH_TEST_H
