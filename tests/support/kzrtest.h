// Test support shared by every test program.
//
//  - Builds(): the builds of a function that this processor can run, found
//    through their exported prefixed names, with a check that exactly the
//    expected builds export it.
//  - ForcedTier: dispatch forced to one build's tier for a scope.
//  - GuardedBuffer: elements placed so that the first byte past them is an
//    inaccessible page; reading or writing past the end faults.
//  - Mxcsr helpers.
#ifndef KZRTEST_H
#define KZRTEST_H

#include <gtest/gtest.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "kzr.h"

namespace kzrtest {

struct Build {
    const char* name;       // "j2" .. "j7"
    int id;                 // 2, 4, 5, 6, 7
    KzrCpuTypeCode code;    // type code that forces the tier of this build
    int index;              // jump index of that tier
};

// The five builds, lowest first.
const std::vector<Build>& AllBuilds();
// The processor's feature word, computed here from CPUID and XGETBV
// independently of the library (bit 9: AVX with its operating-system state).
uint64_t ProcessorFeatureWord();
// Whether this processor (and its operating system) can run a build.
bool CpuSupports(const Build& b);
// The builds this processor can run.
std::vector<Build> SupportedBuilds();

// Address of an exported symbol, or null.
void* Symbol(const std::string& name);

template <class Fn>
struct BuildFn {
    Build build;
    Fn fn;
};

// The builds of `name` (without prefix) that this processor can run.
// `expected` lists the builds that must export it ("j2 j4 j6 j7"); a build
// that is missing, or present though not listed, fails the test.
template <class Fn>
std::vector<BuildFn<Fn>> Builds(const char* name, const char* expected = "j2 j4 j5 j6 j7") {
    std::vector<BuildFn<Fn>> out;
    const std::string want = std::string(" ") + expected + " ";
    for (const Build& b : AllBuilds()) {
        void* p = Symbol(std::string(b.name) + "_" + name);
        const bool listed = want.find(std::string(" ") + b.name + " ") != std::string::npos;
        EXPECT_EQ(listed, p != nullptr) << b.name << "_" << name
                                        << (listed ? " is not exported" : " should not exist");
        if (p != nullptr && CpuSupports(b)) out.push_back({b, reinterpret_cast<Fn>(p)});
    }
    return out;
}

// Forces dispatch to the tier of one build while in scope; restores the
// automatic choice afterwards.
class ForcedTier {
public:
    explicit ForcedTier(const Build& b);
    ~ForcedTier();
    ForcedTier(const ForcedTier&) = delete;
    ForcedTier& operator=(const ForcedTier&) = delete;
};

// Memory whose last usable byte is followed by a PROT_NONE page.
class GuardedRegion {
public:
    explicit GuardedRegion(size_t bytes);
    ~GuardedRegion();
    GuardedRegion(const GuardedRegion&) = delete;
    GuardedRegion& operator=(const GuardedRegion&) = delete;
    // Start of `bytes` bytes that end exactly at the guard page.
    void* data() const { return data_; }

private:
    void* map_ = nullptr;
    size_t mapBytes_ = 0;
    void* data_ = nullptr;
};

// n elements of T ending exactly at a guard page (naturally aligned, since the
// page boundary is).
template <class T>
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t n)
        : region_(n * sizeof(T)), n_(n), data_(static_cast<T*>(region_.data())) {}
    T* data() { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    size_t size() const { return n_; }

private:
    GuardedRegion region_;
    size_t n_;
    T* data_;
};

// An image of `height` rows of `rowElems` elements, `stepBytes` apart, whose
// last row ends exactly at a guard page: a read or write past the footprint
// of the last row faults.
template <class T>
class GuardedImage {
public:
    GuardedImage(int rowElems, int height, int stepBytes)
        : region_(Bytes(rowElems, height, stepBytes)),
          step_(stepBytes),
          base_(static_cast<uint8_t*>(region_.data())) {}
    T* data() { return reinterpret_cast<T*>(base_); }
    int step() const { return step_; }
    T* row(int y) { return reinterpret_cast<T*>(base_ + (size_t)y * (size_t)step_); }

private:
    static size_t Bytes(int rowElems, int height, int stepBytes) {
        return height < 1 ? 0 : (size_t)(height - 1) * (size_t)stepBytes + (size_t)rowElems * sizeof(T);
    }
    GuardedRegion region_;
    int step_;
    uint8_t* base_;
};

// True where tests should shrink their largest cases: on the 32-bit target
// (run under emulation) and under the memory checker or a sanitizer, which
// the test command marks with KZR_TEST_REDUCED=1. The large cases still run
// natively.
bool ReducedData();

uint32_t GetMxcsr();
void SetMxcsr(uint32_t v);

// Restores MXCSR on scope exit.
class MxcsrScope {
public:
    MxcsrScope() : saved_(GetMxcsr()) {}
    ~MxcsrScope() { SetMxcsr(saved_); }

private:
    uint32_t saved_;
};

// Bit pattern of a float, for exact comparisons (NaN payloads, -0). Inline,
// so that on i386 a signalling NaN never passes through the x87 unit as a
// function result (which would quieten it).
inline uint32_t Bits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}
inline float FromBits(uint32_t u) {
    float f;
    memcpy(&f, &u, 4);
    return f;
}

}  // namespace kzrtest

#endif  // KZRTEST_H
