// The FFT methods of the linear convolution at small sizes, called directly
// so that they run on the orders every build serves: single FFT and
// overlap-save against a double-precision sum, overlap-save on the calling
// thread and in threads of any count bit for bit alike (under the caller's
// rounding mode too), block seams, the
// entry's choice of method at each threshold (bit for bit), and the
// order error of a record that cannot be built.
#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kzrtest.h"

// Runs fixed pseudorandom inputs through the two FFT convolution methods of the builds that All
// returns. Two tests judge the output against a plain double sum in ExpectConvolution. The
// threading tests take a run on the calling thread as the reference for bitwise comparison, and
// the threshold test compares the public entry with a direct call of the expected method. The
// thread count is shared library state, so the tests that set it read the old value first and put
// it back after use.
#define KZR_DECLARE_CONV(b)                                                                                  \
    namespace kzr {                                                                                          \
    namespace b {                                                                                            \
    namespace conv {                                                                                         \
    KzrStatusCode SingleFft(const float* lng, int64_t nL, const float* sht, int64_t nS, float* dst);         \
    KzrStatusCode OverlapSave(const float* lng, int64_t nL, const float* sht, int64_t nS, float* dst, bool); \
    }                                                                                                        \
    }                                                                                                        \
    }
// These declarations must agree with the library's definitions in namespace, name and parameter
// types, or the link fails.
KZR_DECLARE_CONV(j2)
KZR_DECLARE_CONV(j4)
KZR_DECLARE_CONV(j6)
KZR_DECLARE_CONV(j7)

namespace {

// The entry takes int lengths while the two methods take int64_t, which lets the last test ask for
// lengths beyond the int range.
struct Methods {
    int id;
    KzrStatusCode (*entry)(const float*, int, const float*, int, float*);
    KzrStatusCode (*single)(const float*, int64_t, const float*, int64_t, float*);
    KzrStatusCode (*os)(const float*, int64_t, const float*, int64_t, float*, bool);
    // An order n transform holds 2^n points, so a single FFT result may have up to 64 values here,
    // or 128 for build 7.
    int MaxRealOrder() const { return id == 7 ? 7 : 6; }  // served on every branch
};

std::vector<Methods> All() {
    const Methods m[] = {{2, j2_kzrsConv_32f, kzr::j2::conv::SingleFft, kzr::j2::conv::OverlapSave},
                         {4, j4_kzrsConv_32f, kzr::j4::conv::SingleFft, kzr::j4::conv::OverlapSave},
                         {6, j6_kzrsConv_32f, kzr::j6::conv::SingleFft, kzr::j6::conv::OverlapSave},
                         {7, j7_kzrsConv_32f, kzr::j7::conv::SingleFft, kzr::j7::conv::OverlapSave}};
    std::vector<Methods> out;
    // A supported build without a row in the table is left out, and the result follows the order
    // of SupportedBuilds.
    for (const kzrtest::Build& b : kzrtest::SupportedBuilds())
        for (const Methods& x : m)
            if (x.id == b.id) out.push_back(x);
    return out;
}

// A linear congruential generator whose uint32_t arithmetic wraps modulo 2^32, so a given seed
// gives the same values on every run.
std::vector<float> Random(int n, uint32_t seed) {
    std::vector<float> v(n);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits, less 2^23, lie in -2^23 to 2^23 - 1. A float holds these exactly and
        // the division by a power of two is exact too, so the values cover [-1, 1) without
        // rounding.
        x = (float)((int32_t)(seed >> 8) - (1 << 23)) / (float)(1 << 23);
    }
    return v;
}

// Both inputs must be non-empty and got must hold a.size() + b.size() - 1 values.
void ExpectConvolution(const std::vector<float>& a, const std::vector<float>& b, const float* got,
                       const std::string& what) {
    std::vector<double> v(a.size() + b.size() - 1, 0.0);
    double scale = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j) v[i + j] += (double)a[i] * b[j];
    for (size_t i = 0; i < a.size(); ++i) scale += fabs(a[i]);
    // The sum of |a| times the largest |b| bounds the magnitude of any output, so the tolerance
    // follows the data rather than a single output that may cancel to nearly zero. With a sum of
    // 10 and a largest |b| of 0.5 it is 5e-6. max_element returns the signed element, hence the
    // fabs that follows.
    scale *= *std::max_element(b.begin(), b.end(), [](float x, float y) { return fabs(x) < fabs(y); });
    scale = fabs(scale);
    for (size_t n = 0; n < v.size(); ++n) ASSERT_NEAR(v[n], got[n], 1e-6 * scale) << what << " output " << n;
}

TEST(ConvMethods, SingleFftIsTheConvolution) {
    for (const Methods& m : All()) {
        // The results have 1, 3, 4, 29, 63, 64 and 32 values, so several fill a power of two
        // exactly and 63 stops one short. The largest, 40 + 25 - 1 = 64, still fits order 6.
        for (auto lens : {std::pair<int, int>{1, 1}, {2, 2}, {3, 2}, {20, 10}, {33, 31}, {40, 25}, {17, 16}}) {
            const int nD = lens.first + lens.second - 1;
            if (nD > (1 << m.MaxRealOrder())) continue;
            const auto a = Random(lens.first, 5), b = Random(lens.second, 9);
            // Buffers of exactly the needed lengths let a memory checker see an access past either
            // input or the output.
            kzrtest::ExactBuffer<float> x(a.size(), 4), h(b.size(), 12), d(nD, 8);
            std::copy(a.begin(), a.end(), x.data());
            std::copy(b.begin(), b.end(), h.data());
            ASSERT_EQ(kzrStsNoErr, m.single(x.data(), a.size(), h.data(), b.size(), d.data()));
            ExpectConvolution(a, b, d.data(), "j" + std::to_string(m.id) + " single " + std::to_string(lens.first));
        }
    }
}

TEST(ConvMethods, OverlapSaveIsTheConvolutionAcrossBlockSeams) {
    // Short 8: block FFT 32, step 25; short 16: 64 and 49; short 1: 8 and 8.
    for (const Methods& m : All()) {
        // The step is the block length less the short length plus 1: 32 - 8 + 1 = 25. Long lengths
        // 24, 25 and 26 therefore lie on both sides of one step, and 100 with 8 gives 107 outputs,
        // four full steps and 7 more.
        for (auto lens : {std::pair<int, int>{24, 8}, {25, 8}, {26, 8}, {100, 8}, {333, 16}, {50, 1}, {49, 3}}) {
            const int nD = lens.first + lens.second - 1;
            const auto a = Random(lens.first, 3), b = Random(lens.second, 4);
            kzrtest::ExactBuffer<float> x(a.size(), 8), h(b.size(), 4), d(nD, 4);
            std::copy(a.begin(), a.end(), x.data());
            std::copy(b.begin(), b.end(), h.data());
            ASSERT_EQ(kzrStsNoErr, m.os(x.data(), a.size(), h.data(), b.size(), d.data(), false));
            ExpectConvolution(a, b, d.data(), "j" + std::to_string(m.id) + " overlap-save " + std::to_string(lens.first));
        }
    }
}

TEST(ConvMethods, ThreadedOverlapSaveEqualsTheCallingThreadBitForBit) {
    int saved = 1;
    kzrGetNumThreads(&saved);
    // The direct call asks for threads itself, so even the reduced length of 1500, below the
    // entry's threading threshold, takes the threaded path.
    const int nL = kzrtest::ReducedData() ? 1500 : 9000, nS = 12;
    const auto a = Random(nL, 21), b = Random(nS, 22);
    for (const Methods& m : All()) {
        std::vector<float> want(nL + nS - 1);
        ASSERT_EQ(kzrStsNoErr, m.os(a.data(), nL, b.data(), nS, want.data(), false));
        // Bitwise equality alone would accept the same wrong result from both paths, so the
        // reference is checked first.
        ExpectConvolution(a, b, want.data(), "j" + std::to_string(m.id));
        for (int threads : {1, 2, 5}) {
            kzrSetNumThreads(threads);
            kzrtest::ExactBuffer<float> d(want.size());
            ASSERT_EQ(kzrStsNoErr, m.os(a.data(), nL, b.data(), nS, d.data(), true));
            // Bit patterns are compared because float equality takes -0 and +0 as equal.
            for (size_t n = 0; n < want.size(); ++n)
                ASSERT_EQ(kzrtest::Bits(want[n]), kzrtest::Bits(d[n])) << "j" << m.id << " threads " << threads << " " << n;
        }
    }
    kzrSetNumThreads(saved);
}

TEST(ConvMethods, WorkersRoundAsTheCaller) {
    KZR_REQUIRE_EXACT_FP();
    int saved = 1;
    kzrGetNumThreads(&saved);
    const int nL = kzrtest::ReducedData() ? 1500 : 9000, nS = 12;
    const auto a = Random(nL, 41), b = Random(nS, 42);
    for (const Methods& m : All()) {
        std::vector<float> nearest(nL + nS - 1), down(nearest.size()), threaded(nearest.size());
        // The workers exist before the rounding mode changes (new threads would
        // inherit it).
        kzrSetNumThreads(4);
        ASSERT_EQ(kzrStsNoErr, m.os(a.data(), nL, b.data(), nS, nearest.data(), true));
        {
            kzrtest::MxcsrScope scope;
            // Bits 13 and 14 of MXCSR select the rounding. Both are cleared first, since setting
            // 0x2000 over an old 0x4000 would give 0x6000, which is toward zero.
            kzrtest::SetMxcsr((kzrtest::GetMxcsr() & ~0x6000u) | 0x2000u);  // toward minus infinity
            ASSERT_EQ(kzrStsNoErr, m.os(a.data(), nL, b.data(), nS, down.data(), false));
            ASSERT_EQ(kzrStsNoErr, m.os(a.data(), nL, b.data(), nS, threaded.data(), true));
        }
        kzrSetNumThreads(saved);
        // Shows that the rounding mode changes these outputs at all. Otherwise workers that
        // ignored the caller's mode could pass the comparison below.
        EXPECT_NE(nearest, down) << "j" << m.id;
        for (size_t n = 0; n < down.size(); ++n)
            ASSERT_EQ(kzrtest::Bits(down[n]), kzrtest::Bits(threaded[n])) << "j" << m.id << " " << n;
    }
}

TEST(ConvMethods, TheEntryChoosesTheMethodByTheThresholds) {
    // Result 512; long 3 short - 1 and 3 short; short 64; long 4096 and 4097.
    struct Case {
        // The threaded flag matters only when single is false, because SingleFft has no such
        // argument.
        int nL, nS;
        bool single, threaded;
    };
    // With short 200 the boundary is 3 * 200 = 600: long 599 takes the single FFT and 600 takes
    // overlap-save. 257 + 256 - 1 and 449 + 64 - 1 both give 512 outputs, yet the methods differ
    // because 449 is more than three times 64.
    const Case cases[] = {{257, 256, true, false}, {449, 64, false, false}, {599, 200, true, false},
                          {600, 200, false, false}, {4096, 64, false, false}, {4097, 64, false, true}};
    for (const Methods& m : All())
        for (const Case& c : cases) {
            const auto a = Random(c.nL, 31), b = Random(c.nS, 32);
            // Equal fills keep the comparison valid when both calls return the order error:
            // untouched outputs match, and a write by only one of them shows unless it stores 5.
            std::vector<float> want(c.nL + c.nS - 1, 5.0f), got(want.size(), 5.0f);
            // The direct methods get the long input first and the entry gets the short one first,
            // so the entry must also sort its operands to match bit for bit.
            const KzrStatusCode st = c.single ? m.single(a.data(), c.nL, b.data(), c.nS, want.data())
                                              : m.os(a.data(), c.nL, b.data(), c.nS, want.data(), c.threaded);
            // Either both run, or both return the record's order error.
            ASSERT_EQ(st, m.entry(b.data(), c.nS, a.data(), c.nL, got.data())) << "j" << m.id << " " << c.nL;
            for (size_t n = 0; n < want.size(); ++n)
                ASSERT_EQ(kzrtest::Bits(want[n]), kzrtest::Bits(got[n])) << "j" << m.id << " " << c.nL << "x" << c.nS;
        }
}

TEST(ConvMethods, AnOrderBeyondEveryRecordIsTheOrderError) {
    std::vector<float> a(4, 1.0f), d(4, 7.0f);
    for (const Methods& m : All()) {
        // Lengths are not read before the record exists: 2^31 outputs need order 31.
        EXPECT_EQ(kzrStsFftOrderErr, m.single(a.data(), (int64_t)1 << 30, a.data(), ((int64_t)1 << 30) + 1, d.data()));
        // A block cannot be shorter than the short input, so 2^29 values ask for at least order
        // 29. The shifts are done in int64_t because 2^31 does not fit an int.
        EXPECT_EQ(kzrStsFftOrderErr, m.os(a.data(), (int64_t)1 << 31, a.data(), (int64_t)1 << 29, d.data(), true));
        for (float v : d) EXPECT_EQ(7.0f, v);
    }
}

}  // namespace
