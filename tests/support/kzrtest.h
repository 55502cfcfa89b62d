// Test support shared by every test program.
//
//  - Builds(): the builds of a function that this processor can run, found
//    through their exported prefixed names, with a check that exactly the
//    expected builds export it.
//  - ForcedTier: dispatch forced to one build's tier for a scope.
//  - GuardedBuffer: elements placed so that the first byte past them is an
//    inaccessible page; reading or writing past the end faults.
//  - ExactBuffer: elements on the heap with nothing addressable before or
//    after them, for the memory checker (any misalignment).
//  - ReducedData, ExactFpEnvironment: what the environment can afford and
//    emulate.
//  - Mxcsr helpers, and ExpectSameAtThreadCounts: a forked call against
//    the one-thread call, results and MXCSR.
#ifndef KZRTEST_H
#define KZRTEST_H

#include <gtest/gtest.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <functional>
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
bool CpuCanRun(const Build& b);
// KZR_TEST_OWN_TIER=1 (the tier sweep): tests run only the build of the
// processor's own tier, the one the library picked at start-up. Each build
// then runs once in the sweep, on the lowest emulated processor that has its
// instructions, not again on every processor above it; every build still
// runs natively and under the default emulated processor.
bool OwnTierOnly();
// Whether the tests run a build here: the processor can run it and, under
// OwnTierOnly(), it is the start-up tier's build.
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

// The builds of `name` (without prefix) that this processor can run (one
// under OwnTierOnly()).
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
        if (p != nullptr && CpuCanRun(b)) out.push_back({b, reinterpret_cast<Fn>(p)});
    }
    if (OwnTierOnly() && !out.empty()) {
        // The start-up tier's build, or where it lacks `name` the highest
        // build here that has it.
        BuildFn<Fn> one = out.back();
        for (const BuildFn<Fn>& x : out)
            if (CpuSupports(x.build)) one = x;
        out.assign(1, one);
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

// Heap memory whose first byte lies `offset` bytes (0 to 63) past a 64-byte
// boundary and whose last byte ends the allocation. Natively nothing guards
// it; under the memory checker the bytes before and after it are not
// addressable, so a read or write of even one byte outside (a partial
// aligned load included) is reported. It catches what GuardedRegion cannot:
// over-reads that stay within the last 16-byte block.
class ExactRegion {
public:
    explicit ExactRegion(size_t bytes, size_t offset = 0);
    ~ExactRegion();
    ExactRegion(const ExactRegion&) = delete;
    ExactRegion& operator=(const ExactRegion&) = delete;
    void* data() const { return data_; }

private:
    void* block_ = nullptr;
    void* data_ = nullptr;
    size_t offset_ = 0;
};

// n elements of T in a region (the region's further arguments follow n).
template <class T, class Region>
class RegionBuffer {
public:
    template <class... Args>
    explicit RegionBuffer(size_t n, Args... args)
        : region_(n * sizeof(T), args...), n_(n), data_(static_cast<T*>(region_.data())) {}
    T* data() { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    size_t size() const { return n_; }

private:
    Region region_;
    size_t n_;
    T* data_;
};

// n elements of T ending exactly at a guard page (naturally aligned, since the
// page boundary is).
template <class T>
using GuardedBuffer = RegionBuffer<T, GuardedRegion>;

// n elements of T alone in a heap block, starting `offset` bytes past a
// 64-byte boundary: ExactBuffer<float> b(n, offset).
template <class T>
using ExactBuffer = RegionBuffer<T, ExactRegion>;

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

// True when MXCSR acts as on the processor: operations raise the exception
// flags, denormals-are-zero takes effect and the rounding control governs
// arithmetic. The memory checker's emulation does none of the three (it
// rounds to nearest and raises no flag), so tests whose values or MXCSR
// results depend on them skip there with KZR_REQUIRE_EXACT_FP(); the
// footprint tests check those functions' memory accesses instead.
bool ExactFpEnvironment();
#define KZR_REQUIRE_EXACT_FP()                                                              \
    do {                                                                                    \
        if (!::kzrtest::ExactFpEnvironment())                                               \
            GTEST_SKIP() << "MXCSR flags, denormals-are-zero and rounding control are not " \
                            "emulated here";                                                \
    } while (0)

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

// MXCSR control bits a caller may set: rounding (one of the four),
// flush-to-zero, denormals-are-zero.
constexpr uint32_t kRoundNearest = 0x0000, kRoundDown = 0x2000, kRoundUp = 0x4000, kRoundTowardZero = 0x6000;
constexpr uint32_t kFlushToZero = 0x8000, kDenormalsAreZero = 0x0040;
// MXCSR exception flags.
constexpr uint32_t kFlagInvalid = 0x01, kFlagDivideByZero = 0x04, kFlagOverflow = 0x08, kFlagUnderflow = 0x10,
                   kFlagInexact = 0x20, kFlagsAll = 0x3f;

// Runs `run`, which writes the `bytes` bytes at `dst` (filled with 0x5a
// before each run; a call in place restores its input inside `run`), at one
// to nine library threads (under emulation and the checkers 1, 2, 3, 5, 7
// and 9) and, natively when `many`, at 100, each time from an MXCSR that
// holds the caller's `control` bits (rounding, flush-to-zero,
// denormals-are-zero; rounding up unless told) and the caller's own
// divide-by-zero flag, which none of the callers' functions raises. The
// results must agree bit for bit with the one-thread result; the control
// bits and the caller's flag come back, and where MXCSR acts as on the
// processor every count leaves the flags the one-thread call left: the
// workers' flags reach the caller as the serial path's do. Returns the
// MXCSR the one-thread call left.
inline uint32_t ExpectSameAtThreadCounts(bool many, uint8_t* dst, size_t bytes,
                                         const std::function<KzrStatusCode()>& run, const std::string& label,
                                         uint32_t control = kRoundUp) {
    const uint32_t kControl = 0x6000u | kFlushToZero | kDenormalsAreZero, kCallerFlag = kFlagDivideByZero;
    int saved;
    kzrGetNumThreads(&saved);
    MxcsrScope scope;
    const uint32_t csr = (GetMxcsr() & ~(kControl | kFlagsAll)) | (control & kControl) | kCallerFlag;
    std::vector<int> counts = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    if (ReducedData()) counts = {1, 2, 3, 5, 7, 9};
    else if (many) counts.push_back(100);
    std::vector<uint8_t> first;
    uint32_t firstCsr = 0;
    for (int threads : counts) {
        kzrSetNumThreads(threads);
        memset(dst, 0x5a, bytes);
        SetMxcsr(csr);
        EXPECT_EQ(kzrStsNoErr, run()) << label;
        const uint32_t after = GetMxcsr();
        SetMxcsr(csr);
        const std::string at = label + " threads " + std::to_string(threads);
        EXPECT_EQ(csr & ~kFlagsAll, after & ~kFlagsAll) << at;
        if (ExactFpEnvironment()) EXPECT_EQ(kCallerFlag, after & kCallerFlag) << at;
        std::vector<uint8_t> got(dst, dst + bytes);
        if (first.empty()) {
            first = got;
            firstCsr = after;
            continue;
        }
        EXPECT_TRUE(first == got) << at;
        if (ExactFpEnvironment()) EXPECT_EQ(firstCsr, after) << at << ": MXCSR";
    }
    kzrSetNumThreads(saved);
    return firstCsr;
}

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
