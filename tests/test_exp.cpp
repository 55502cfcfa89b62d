// Vector exponent: the vector path of every build against a scalar model of
// its operations (the model takes its reciprocal estimate from the same
// instruction, which differs between processors), the x87 tail and the
// vector path against a double-precision exp with their ulp bounds printed,
// the limits on both paths, every length and alignment next to a guard page,
// MXCSR before and after, and the checks.
#include <math.h>
#include <stdio.h>
#include <xmmintrin.h>

#include <limits>
#include <vector>

#include "vecmath_test.h"

namespace {

using namespace vecmath;

typedef void (*KernelFn)(const float*, float*, int);
typedef KzrStatusCode (*EntryFn)(const float*, float*, int);
typedef KzrStatusCode (*InPlaceFn)(float*, int);

constexpr uint32_t kLastFinite = 0x42B17217u;  // largest x with e^x below FLT_MAX
constexpr uint32_t kLower = 0xC2AEAC4Au;       // -87.33650207519531: results +0 from here down
constexpr uint32_t kInfBits = 0x7F800000u;

// Every way to run the kernel out of place: the kernel itself, the
// out-of-place entry of each build and its dispatched entry, and the
// in-place entry on a copy.
struct Runner {
    std::string label;
    KernelFn kernel = nullptr;
    EntryFn entry = nullptr;
    InPlaceFn inPlace = nullptr;
    void Run(const float* s, float* d, int n) const {
        if (kernel) {
            kernel(s, d, n);
        } else if (entry) {
            EXPECT_EQ(kzrStsNoErr, entry(s, d, n)) << label;
        } else {
            if (d != s) memcpy(d, s, sizeof(float) * (size_t)n);
            EXPECT_EQ(kzrStsNoErr, inPlace(d, n)) << label;
        }
    }
};

std::vector<Runner> Runners() {
    std::vector<Runner> out;
    for (auto& t : Targets<KernelFn>("kzrsExp_32f_J2", "j2 j4 j5 j6 j7", false))
        out.push_back({t.label, t.fn, nullptr, nullptr});
    for (auto& t : Targets<EntryFn>("kzrsExp_32f", "j2 j4 j6 j7", true))
        out.push_back({t.label, nullptr, t.fn, nullptr});
    for (auto& t : Targets<InPlaceFn>("kzrsExp_32f_I", "j2 j5 j6 j7", true))
        out.push_back({t.label, nullptr, nullptr, t.fn});
    return out;
}

// The vector path of one lane, operation by operation in single precision
// under the current MXCSR, with the reciprocal estimate of this processor.
uint32_t VectorModel(float x) {
    const uint32_t bits = Bits(x);
    if ((bits & 0x7FFFFFFFu) > kInfBits) return bits | 0x00400000u;
    if ((int32_t)bits > (int32_t)kLastFinite) return kInfBits;
    if (bits >= kLower) return 0;
    const float c = 12582912.0f;
    const float t = x * 1.4426950216293335f;
    const float m = t + c;
    const float n = m - c;
    const float r = ((n * -0.693359375f) + x) + (n * 0.00021219444170128554f);
    const float a = r * r + 10.0f;
    const float b = (a + 50.0f) * r;
    const float a12 = a * 12.0f;
    const float p = b + a12, q = a12 - b;
    const float y0 = _mm_cvtss_f32(_mm_rcp_ps(_mm_set1_ps(q)));
    const float y1 = y0 * (2.0f - q * y0);
    const float e = y1 * p;
    if (Bits(m) == 0x4B400080u) return Bits((e * FromBits(0x7F000000u)) * 2.0f);  // 2^128 in two steps
    return Bits(e * FromBits((Bits(m) << 23) + 0x3F800000u));
}

// Distance from `y` to the double `ref` in units of the float spacing at
// `ref` (denormal spacing below the smallest normal).
double UlpError(float y, double ref) {
    if (isinf(ref) || isinf(y)) return (isinf(ref) && isinf(y)) ? 0 : 1e9;
    const double a = fabs(ref);
    int e;
    frexp(a < 1.1754943508222875e-38 ? 1.1754943508222875e-38 : a, &e);
    const double ulp = ldexp(1.0, e - 24);
    return fabs((double)y - ref) / ulp;
}

// Inputs spread over the whole finite range of results, and specials.
std::vector<float> Inputs(size_t n, uint32_t seed) {
    vecmath::Lcg g(seed);
    std::vector<float> v(n);
    const uint32_t specials[] = {0x7FC00000u, 0xFFC00000u, 0x7FA00000u, kInfBits, 0xFF800000u,
                                 0x80000000u, 0u, kLastFinite, kLastFinite + 1, kLower, kLower - 1,
                                 0x42AE3333u, 0x00000001u, 0x3F800000u};
    for (size_t i = 0; i < n; ++i)
        v[i] = i % 37 == 5 ? FromBits(specials[(i / 37) % (sizeof specials / 4)])
                           : (float)g.Uniform(-88.0, 89.0);
    return v;
}

// The kernel on one element: the x87 path.
uint32_t TailOf(KernelFn k, float x) {
    float y = 0;
    k(&x, &y, 1);
    return Bits(y);
}

TEST(Exp, VectorPathMatchesTheModelBitForBit) {
    const size_t n = kzrtest::ReducedData() ? 4096 : 65536;  // a multiple of 4: all vector
    const std::vector<float> in = Inputs(n, 1);
    std::vector<uint32_t> want(n);
    for (size_t i = 0; i < n; ++i) want[i] = VectorModel(in[i]);
    for (const Runner& r : Runners()) {
        std::vector<float> out(n, -1.0f);
        r.Run(in.data(), out.data(), (int)n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(want[i], Bits(out[i])) << r.label << " x=" << in[i] << " (0x" << std::hex
                                             << Bits(in[i]) << ") element " << std::dec << i;
    }
}

// Accuracy of both paths against exp in double precision over the range of
// finite nonzero results; the largest errors seen are printed.
TEST(Exp, BothPathsAgainstDoubleExp) {
    const size_t n = kzrtest::ReducedData() ? 20000 : 400000;
    std::vector<float> in(n);
    vecmath::Lcg g(7);
    for (size_t i = 0; i < n; ++i) in[i] = (float)g.Uniform(-87.33, 88.7228);
    in[0] = 1.0f;
    in[1] = FromBits(kLastFinite);
    in[2] = 87.0999984741211f;
    in[3] = -1.0f;
    for (auto& t : Targets<KernelFn>("kzrsExp_32f_J2", "j2 j4 j5 j6 j7", false)) {
        std::vector<float> out(n);
        t.fn(in.data(), out.data(), (int)n);
        double worstVec = 0, worstTail = 0;
        float atVec = 0, atTail = 0;
        for (size_t i = 0; i < n; ++i) {
            const double ev = UlpError(out[i], exp((double)in[i]));
            if (ev > worstVec) worstVec = ev, atVec = in[i];
            float y;
            t.fn(&in[i], &y, 1);
            const double et = UlpError(y, exp((double)in[i]));
            if (et > worstTail) worstTail = et, atTail = in[i];
        }
        printf("[ %s ] exponent error: vector path %.3f ulp (x=%.9g), x87 path %.3f ulp (x=%.9g)\n",
               t.label.c_str(), worstVec, atVec, worstTail, atTail);
        EXPECT_LE(worstVec, 4.0) << t.label << " vector path at " << atVec;
        EXPECT_LE(worstTail, 0.501) << t.label << " x87 path at " << atTail;
    }
}

// Each anchor at position 0 (vector path) and position 4 (x87 path) of a
// vector of length 5. The x87 path gives the listed bits. The vector path
// gives the model's bits; for finite results those rest on the processor's
// reciprocal estimate, so exp(0) there is 1 or, on processors whose estimate
// of 1/120 refines to one unit below the rounded reciprocal, 1 - 2^-24.
TEST(Exp, AnchorsOnBothPaths) {
    constexpr uint32_t kFinite = 1;  // finite, positive and normal
    struct Case {
        uint32_t in, out;
    } cases[] = {
        {0x00000000u, 0x3F800000u},  // exp(0) = 1
        {0x80000000u, 0x3F800000u},  // exp(-0) = 1
        {kLastFinite, kFinite},      // the last finite input
        {kLastFinite + 1, kInfBits}, // the next one overflows
        {0x42AE3333u, kFinite},      // 87.0999984741211: about 6.7e37
        {0x42B00000u, kFinite},      // 88
        {kLower, 0},                 // the lower limit gives +0
        {0xFF800000u, 0},            // -inf
        {kInfBits, kInfBits},        // +inf
        {0x7FC00000u, 0x7FC00000u},  // a quiet NaN comes back
        {0x7FA00000u, 0x7FE00000u},  // a signalling NaN comes back quiet
        {0xFFC00000u, 0xFFC00000u},  // negative NaNs too
    };
    for (const Runner& r : Runners()) {
        for (const Case& c : cases) {
            float in[5] = {FromBits(c.in), 0.5f, -0.5f, 2.0f, FromBits(c.in)};
            float out[5];
            r.Run(in, out, 5);
            const uint32_t vec = Bits(out[0]), tail = Bits(out[4]);
            EXPECT_EQ(VectorModel(in[0]), vec) << r.label << " 0x" << std::hex << c.in;
            if (c.out == kFinite) {
                EXPECT_TRUE(vec >= 0x00800000u && vec < kInfBits) << r.label << std::hex << c.in;
                EXPECT_TRUE(tail >= 0x00800000u && tail < kInfBits) << r.label << std::hex << c.in;
            } else {
                EXPECT_EQ(c.out, tail) << r.label << " 0x" << std::hex << c.in << " x87 path";
                if (c.out == 0x3F800000u)
                    EXPECT_TRUE(vec == 0x3F800000u || vec == 0x3F7FFFFFu) << r.label;
                else
                    EXPECT_EQ(c.out, vec) << r.label << " 0x" << std::hex << c.in << " vector path";
            }
        }
        // Just above the lower limit: a small positive result on both paths.
        float in[5] = {FromBits(kLower - 1), 0, 0, 0, FromBits(kLower - 1)}, out[5];
        r.Run(in, out, 5);
        EXPECT_TRUE(Bits(out[0]) > 0 && Bits(out[0]) < 0x00900000u) << r.label;
        EXPECT_TRUE(Bits(out[4]) > 0 && Bits(out[4]) < 0x00900000u) << r.label;
    }
}

// Lengths 1 to 21 at every float alignment, out of place and in place, with
// the data ending at a guard page: the first len & ~3 elements follow the
// vector model, the others equal a one-element call (the x87 path).
TEST(Exp, EveryLengthAndAlignment) {
    const std::vector<float> all = Inputs(21, 3);
    auto kernels = Targets<KernelFn>("kzrsExp_32f_J2", "j2 j4 j5 j6 j7", false);
    ASSERT_FALSE(kernels.empty());
    vecmath::Arena sa(128), da(128);
    for (const Runner& r : Runners()) {
        for (size_t n = 1; n <= 21; ++n) {
            const std::vector<float> in(all.begin(), all.begin() + n);
            std::vector<uint32_t> want(n);
            for (size_t i = 0; i < n; ++i)
                want[i] = i < (n & ~(size_t)3) ? VectorModel(in[i]) : TailOf(kernels[0].fn, in[i]);
            for (size_t os : {0, 4, 8, 12}) {
                for (size_t od : {0, 4, 8, 12}) {
                    Placed<float> s(n, os, &sa), d(n, od, &da);
                    s.Fill(in);
                    r.Run(s.ptr(), d.ptr(), (int)n);
                    const std::vector<float> got = d.Get();
                    for (size_t i = 0; i < n; ++i)
                        ASSERT_EQ(want[i], Bits(got[i]))
                            << r.label << " len " << n << " offsets " << os << "/" << od << " element " << i;
                    EXPECT_TRUE(d.CanariesIntact()) << r.label;
                    EXPECT_EQ(-1, vecmath::FirstDifference(in, s.Get())) << r.label << " wrote its source";
                }
                Placed<float> io(n, os, &sa);  // in place
                io.Fill(in);
                r.Run(io.ptr(), io.ptr(), (int)n);
                const std::vector<float> got = io.Get();
                for (size_t i = 0; i < n; ++i) ASSERT_EQ(want[i], Bits(got[i])) << r.label << " in place";
                EXPECT_TRUE(io.CanariesIntact()) << r.label;
            }
        }
    }
}

// MXCSR: the control bits are untouched and the caller's flags all survive
// (the call only adds what it raises); quiet specials raise no invalid
// operation on either path; every rounding mode and flush setting is
// followed by the vector path.
TEST(Exp, MxcsrBeforeAndAfter) {
    if (!MxcsrModelled()) GTEST_SKIP() << "MXCSR is not modelled in full here";
    const float specials[7] = {FromBits(kInfBits), FromBits(0xFF800000u), FromBits(0x7FC00000u),
                               100.0f, -100.0f, FromBits(0xFFC00000u), 1.0f};
    const std::vector<float> in = Inputs(64, 9);
    for (const Runner& r : Runners()) {
        kzrtest::MxcsrScope keep;
        for (uint32_t flags : {kIE | kUE, kIE | kUE | kZE | kOE | kDE | kPE, kPE}) {
            kzrtest::SetMxcsr(kDefaultCsr | flags);
            float out[64];
            r.Run(in.data(), out, 64);
            const uint32_t after = kzrtest::GetMxcsr();
            EXPECT_EQ(flags, after & flags) << r.label << " erased a flag of 0x" << std::hex << flags;
            EXPECT_EQ(kDefaultCsr, after & ~kFlags) << r.label;
        }
        for (int n : {4, 7}) {  // vector path only, and three elements of the x87 path
            kzrtest::SetMxcsr(kDefaultCsr);
            float out[7];
            r.Run(specials, out, n);
            EXPECT_EQ(0u, kzrtest::GetMxcsr() & (kIE | kOE | kZE)) << r.label << " len " << n;
            EXPECT_EQ(kDefaultCsr, kzrtest::GetMxcsr() & ~kFlags) << r.label;
        }
        for (uint32_t csr : {kDefaultCsr | kRcZero, kDefaultCsr | kRcUp, kDefaultCsr | kRcDown,
                             kDefaultCsr | kFTZ | kDAZ}) {
            kzrtest::SetMxcsr(csr);
            const std::vector<float> tiny = Inputs(256, 11);
            std::vector<float> out(256);
            r.Run(tiny.data(), out.data(), 256);
            for (size_t i = 0; i < 256; ++i)
                ASSERT_EQ(VectorModel(tiny[i]), Bits(out[i]))
                    << r.label << " mxcsr 0x" << std::hex << csr << " element " << std::dec << i;
            EXPECT_EQ(csr, kzrtest::GetMxcsr() & ~kFlags) << r.label;
        }
    }
}

TEST(Exp, ChecksPointersThenLength) {
    float a[4] = {1, 2, 3, 4}, d[4] = {9, 9, 9, 9};
    for (auto& t : Targets<EntryFn>("kzrsExp_32f", "j2 j4 j6 j7", true)) {
        for (int len : {0, 4}) {
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, d, len)) << t.label;
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(a, nullptr, len)) << t.label;
        }
        for (int len : {0, -1, INT32_MIN}) EXPECT_EQ(kzrStsSizeErr, t.fn(a, d, len)) << t.label;
    }
    for (auto& t : Targets<InPlaceFn>("kzrsExp_32f_I", "j2 j5 j6 j7", true)) {
        EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, 0)) << t.label;
        EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, 4)) << t.label;
        for (int len : {0, -1, INT32_MIN}) EXPECT_EQ(kzrStsSizeErr, t.fn(d, len)) << t.label;
    }
    for (float v : d) EXPECT_EQ(9.0f, v) << "written after a failed check";
    for (float v : a) EXPECT_NE(0.0f, v);
}

}  // namespace
