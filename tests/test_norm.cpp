// Normalisation: the float entry and kernels of every build against a model
// of their arithmetic (blocks of eight in single precision, the rest in x87
// extended precision), the complex and 16-bit kernels against theirs, at every
// length and alignment next to a guard page; the anchors; the divisor check;
// saturation and the SSE rounding mode of the 16-bit kernels.
#include <xmmintrin.h>

#include <limits>
#include <vector>

#include "vecmath_test.h"

namespace {

using namespace vecmath;

typedef KzrStatusCode (*EntryFn)(const float*, float*, int, float, float);
typedef void (*K32fFn)(float, float, const float*, float*, int);
typedef void (*K32fcFn)(KzrComplex32f, float, const KzrComplex32f*, KzrComplex32f*, int);
typedef void (*K16sFn)(int, int, const int16_t*, int16_t*, int, float);
typedef void (*K16scFn)(int, int, int, const KzrComplex16s*, KzrComplex16s*, int, float);

// The kernels of one name in both forms: _ZRB in j2, _J3 in j4, j6 and j7.
template <class Fn>
std::vector<Target<Fn>> Kernels(const std::string& name) {
    auto out = Targets<Fn>((name + "_ZRB").c_str(), "j2", false);
    for (auto& t : Targets<Fn>((name + "_J3").c_str(), "j4 j6 j7", false)) out.push_back(t);
    return out;
}

// Every way to normalise floats: the kernels and the entries.
struct FloatRunner {
    std::string label;
    K32fFn kernel;
    EntryFn entry;
    void Run(const float* s, float* d, int n, float sub, float div) const {
        if (kernel) kernel(sub, div, s, d, n);
        else EXPECT_EQ(kzrStsNoErr, entry(s, d, n, sub, div)) << label;
    }
};

std::vector<FloatRunner> FloatRunners() {
    std::vector<FloatRunner> out;
    for (auto& t : Kernels<K32fFn>("kzrsNrmlz_32f")) out.push_back({t.label, t.fn, nullptr});
    for (auto& t : Targets<EntryFn>("kzrsNormalize_32f", "j2 j4 j6 j7", true))
        out.push_back({t.label, nullptr, t.fn});
    return out;
}

// Blocks of eight: two roundings to float; the rest: x87 extended precision
// with one rounding.
std::vector<uint32_t> FloatModel(const std::vector<float>& x, float sub, float div) {
    const size_t n = x.size(), blocks = n / 8 * 8;
    const float r = 1.0f / div;
    const long double rl = 1.0L / (long double)div;
    std::vector<uint32_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        if (i < blocks) {
            const float d = x[i] - sub;
            out[i] = Bits(d * r);
        } else {
            out[i] = Bits((float)(((long double)x[i] - (long double)sub) * rl));
        }
    }
    return out;
}

std::vector<float> FloatData(size_t n, uint32_t seed) {
    vecmath::Lcg g(seed);
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = (float)g.Uniform(-1000.0, 1000.0);
    if (n > 2) v[1] = std::numeric_limits<float>::infinity();
    return v;
}

TEST(Normalize, EveryLengthAndAlignmentMatchesTheModel) {
    const float sub = 1.75f, div = 3.3f;
    vecmath::Arena sa(160), da(160);
    for (const FloatRunner& r : FloatRunners()) {
        for (size_t n = 1; n <= 27; ++n) {
            const std::vector<float> in = FloatData(n, (uint32_t)n);
            const std::vector<uint32_t> want = FloatModel(in, sub, div);
            for (size_t os : {0, 4, 8, 12}) {
                for (size_t od : {0, 4, 8, 12, 99}) {
                    Placed<float> s(n, os, &sa), d(n, od == 99 ? os : od, &da);
                    s.Fill(in);
                    r.Run(s.ptr(), od == 99 ? s.ptr() : d.ptr(), (int)n, sub, div);
                    const std::vector<float> got = od == 99 ? s.Get() : d.Get();
                    for (size_t i = 0; i < n; ++i)
                        ASSERT_EQ(want[i], Bits(got[i]))
                            << r.label << " len " << n << " offsets " << os << "/" << od << " element " << i;
                    EXPECT_TRUE(s.CanariesIntact() && d.CanariesIntact()) << r.label;
                }
            }
        }
    }
}

TEST(Normalize, Anchors) {
    for (const FloatRunner& r : FloatRunners()) {
        const float a[3] = {1, 2, 3};
        float d[9];
        r.Run(a, d, 3, 1.0f, 2.0f);
        EXPECT_EQ(0.0f, d[0]);
        EXPECT_EQ(0.5f, d[1]);
        EXPECT_EQ(1.0f, d[2]) << r.label;
        // Nine 5s divided by 3: the block gives 5 * float(1/3), the tail 5/3.
        const float fives[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
        r.Run(fives, d, 9, 0.0f, 3.0f);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(1.6666667461395264f, d[i]) << r.label << " " << i;
        EXPECT_EQ(1.6666666269302368f, d[8]) << r.label;
        // A subtrahend finer than the data's spacing: the blocks' float
        // difference 1 - 2^-25 rounds to 1 (giving float(1/3)), the tail
        // keeps it and rounds below 1/3.
        const float ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
        r.Run(ones, d, 9, 0x1p-25f, 3.0f);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(0x3EAAAAABu, Bits(d[i])) << r.label << " " << i;
        EXPECT_EQ(0x3EAAAAAAu, Bits(d[8])) << r.label;
        // A NaN divisor is accepted: every result is NaN.
        r.Run(fives, d, 9, 0.0f, std::numeric_limits<float>::quiet_NaN());
        for (float v : d) EXPECT_TRUE(v != v) << r.label;
    }
}

// The divisor is refused below the smallest normal magnitude (after null
// pointers and the length), and nothing is written.
TEST(Normalize, ChecksPointersLengthThenDivisor) {
    for (auto& t : Targets<EntryFn>("kzrsNormalize_32f", "j2 j4 j6 j7", true)) {
        const float a[2] = {1, 2};
        float d[2] = {9, 9};
        for (int len : {0, 2}) {
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, d, len, 0, 1)) << t.label;
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(a, nullptr, len, 0, 0)) << t.label;
        }
        for (int len : {0, -1, INT32_MIN}) EXPECT_EQ(kzrStsSizeErr, t.fn(a, d, len, 0, 0)) << t.label;
        for (uint32_t div : {0u, 0x80000000u, 0x000AE398u /* 1e-39 */, 0x807FFFFFu})
            EXPECT_EQ(kzrStsDivByZeroErr, t.fn(a, d, 2, 0, FromBits(div))) << t.label << std::hex << div;
        EXPECT_EQ(9.0f, d[0]);
        EXPECT_EQ(9.0f, d[1]);
        EXPECT_EQ(kzrStsNoErr, t.fn(a, d, 2, 0, FromBits(0x00800000u))) << t.label;  // 1.1754944e-38
        EXPECT_EQ(kzrStsNoErr, t.fn(a, d, 2, 0, -FromBits(0x00800000u))) << t.label;
    }
}

TEST(Normalize, ComplexKernelEveryLength) {
    const KzrComplex32f sub = {0.5f, -2.25f};
    const float div = -7.1f;
    const float r = 1.0f / div;
    for (auto& t : Kernels<K32fcFn>("kzrsNrmlz_32fc")) {
        for (size_t n = 1; n <= 19; ++n) {
            std::vector<KzrComplex32f> in(n);
            vecmath::Lcg g((uint32_t)n);
            for (auto& c : in) c = {(float)g.Uniform(-50, 50), (float)g.Uniform(-50, 50)};
            for (size_t off : {0, 8}) {
                Placed<KzrComplex32f> s(n, off), d(n, 16 - off);
                s.Fill(in);
                t.fn(sub, div, s.ptr(), d.ptr(), (int)n);
                for (size_t i = 0; i < n; ++i) {
                    const float re = in[i].re - sub.re, im = in[i].im - sub.im;
                    ASSERT_EQ(Bits(re * r), Bits(d[i].re)) << t.label << " len " << n << " " << i;
                    ASSERT_EQ(Bits(im * r), Bits(d[i].im)) << t.label << " len " << n << " " << i;
                }
                EXPECT_TRUE(d.CanariesIntact()) << t.label;
            }
        }
    }
}

// One 16-bit part: to float, times the float reciprocal, times the scale,
// clamped (a NaN to the top), converted in the current rounding mode,
// saturated.
int16_t Part16(int16_t x, int32_t sub, int div, float scale) {
    const float r = 1.0f / (float)div;
    float f = (float)(int32_t)((uint32_t)(int32_t)x - (uint32_t)sub);
    f = f * r;
    f = f * scale;
    f = f < 2147483520.0f ? f : 2147483520.0f;
    f = f > -2147483520.0f ? f : -2147483520.0f;
    const int32_t v = _mm_cvtss_si32(_mm_set_ss(f));
    return (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// Saturation both ways, a NaN intermediate (0 * infinity) to 32767, the
// current rounding mode (ties to even by default), wrapping subtraction.
TEST(Normalize, SixteenBitKernels) {
    kzrtest::MxcsrScope keep;
    struct Case {
        int sub, div;
        float scale;
    } cases[] = {{0, 1, 1.0f},     {3, 2, 1.0f},  {-100, 7, 2.5f},  {0, 1, 1e6f}, {0, -1, 1e6f},
                 {0, 0, 1.0f},     {5, 2, 0.5f},  {INT32_MIN, 1, 1e-9f}, {INT32_MAX, 3, 1e-8f},
                 {1, 4, 2.0f}};
    std::vector<int16_t> in = {0, 1, -1, 2, 3, 5, 7, 32767, -32768, 100, -100, 12345, -23456, 6, 9, 13, -5};
    for (uint32_t csr : {kDefaultCsr, kDefaultCsr | kRcZero, kDefaultCsr | kRcUp}) {
        for (auto& t : Kernels<K16sFn>("kzrsNrmlz_16s")) {
            for (const Case& c : cases) {
                for (size_t n : {in.size(), (size_t)8, (size_t)3}) {
                    Placed<int16_t> d(n, 2);
                    kzrtest::SetMxcsr(csr);
                    t.fn(c.sub, c.div, in.data(), d.ptr(), (int)n, c.scale);
                    for (size_t i = 0; i < n; ++i)
                        ASSERT_EQ(Part16(in[i], c.sub, c.div, c.scale), d[i])
                            << t.label << " sub " << c.sub << " div " << c.div << " scale " << c.scale
                            << " x " << in[i] << " mxcsr " << std::hex << csr;
                    EXPECT_TRUE(d.CanariesIntact()) << t.label;
                }
            }
        }
        for (auto& t : Kernels<K16scFn>("kzrsNrmlz_16sc")) {
            for (const Case& c : cases) {
                const size_t n = in.size() / 2 + 1;  // 9 elements: a block of 8 and one more
                std::vector<int16_t> parts(in);
                parts.push_back(77);
                Placed<KzrComplex16s> d(n, 0);
                kzrtest::SetMxcsr(csr);
                t.fn(c.sub, -c.sub / 3, c.div, reinterpret_cast<const KzrComplex16s*>(parts.data()), d.ptr(),
                     (int)n, c.scale);
                for (size_t i = 0; i < n; ++i) {
                    ASSERT_EQ(Part16(parts[2 * i], c.sub, c.div, c.scale), d[i].re) << t.label << " " << i;
                    ASSERT_EQ(Part16(parts[2 * i + 1], -c.sub / 3, c.div, c.scale), d[i].im) << t.label << " " << i;
                }
                EXPECT_TRUE(d.CanariesIntact()) << t.label;
            }
        }
    }
    // Named cases: 2.5 rounds to 2, 70000 saturates, 0 * infinity gives 32767.
    for (auto& t : Kernels<K16sFn>("kzrsNrmlz_16s")) {
        kzrtest::SetMxcsr(kDefaultCsr);
        const int16_t x[3] = {5, 7000, 0};
        int16_t y[3];
        t.fn(0, 2, x, y, 1, 1.0f);
        EXPECT_EQ(2, y[0]) << t.label;
        t.fn(0, 1, x + 1, y + 1, 1, 10.0f);
        EXPECT_EQ(32767, y[1]) << t.label;
        t.fn(0, 1, x + 1, y + 1, 1, -10.0f);
        EXPECT_EQ(-32768, y[1]) << t.label;
        t.fn(0, 0, x + 2, y + 2, 1, 1.0f);
        EXPECT_EQ(32767, y[2]) << t.label;
    }
}

}  // namespace
