// Reciprocal and the vector-math error handlers: every build and the
// dispatched entry against 1.0f / x under the default MXCSR at every length
// and alignment next to a guard page, the zero-input status, MXCSR before and
// after (rounding, flush to zero, denormals-are-zero, flags), the check order,
// and the flag each handler code raises.
#include <vector>

#include "vecmath_test.h"

namespace {

using namespace vecmath;

typedef KzrStatusCode (*InvFn)(const float*, float*, int);
typedef int (*SErrFn)(int, int, const float*, const float*, float*, float*, const char*);
typedef int (*DErrFn)(int, int, const double*, const double*, double*, double*, const char*);
typedef void (*SpecialFn)(int, const float*, float*, KzrStatusCode*);

std::vector<Target<InvFn>> All() { return Targets<InvFn>("kzrsInv_32f_A24", "j2 j4 j5 j6 j7", true); }

// 1/x correctly rounded to nearest with denormal results kept.
uint32_t Reciprocal(float x) {
    kzrtest::MxcsrScope keep;
    kzrtest::SetMxcsr(kDefaultCsr);
    volatile float one = 1.0f;
    // Stored before the scope ends, so the division runs under this mode.
    volatile float r = one / x;
    return Bits(r);
}

std::vector<float> Data(size_t n, uint32_t seed, bool zeros) {
    vecmath::Lcg g(seed);
    const uint32_t specials[] = {0x7F800000u, 0xFF800000u, 0x7FC00000u, 0x7F7FFFFFu, 0x00800000u,
                                 0xFE800001u, 0x3EAAAAABu, 0x00000001u, 0x80400000u};
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = g.Next();
        if (i % 7 == 3) v[i] = FromBits(specials[r % (sizeof specials / 4)]);
        else v[i] = FromBits((r & 0x80000000u) | ((100 + (r >> 8) % 56) << 23) | (r & 0x7FFFFFu));
    }
    if (zeros && n > 0) v[(seed * 5) % n] = FromBits((seed & 1) ? 0x80000000u : 0u);
    return v;
}

// Lengths 1 to 19, with and without a zero, at every float alignment of both
// operands and in place.
TEST(Inv, EveryLengthAndAlignment) {
    kzrtest::MxcsrScope keep;
    vecmath::Arena sa(128), da(128);
    for (const auto& t : All()) {
        for (size_t n = 1; n <= 19; ++n) {
            for (bool zero : {false, true}) {
                const std::vector<float> in = Data(n, (uint32_t)(n * 3 + zero), zero);
                std::vector<uint32_t> want(n);
                for (size_t i = 0; i < n; ++i) want[i] = Reciprocal(in[i]);
                const KzrStatusCode status = zero ? kzrStsSingularity : kzrStsNoErr;
                for (size_t os : {0, 4, 8, 12}) {
                    for (size_t od : {0, 4, 8, 12, 99}) {
                        Placed<float> s(n, os, &sa), d(n, od == 99 ? os : od, &da);
                        s.Fill(in);
                        float* dst = od == 99 ? s.ptr() : d.ptr();  // 99: in place
                        kzrtest::SetMxcsr(kDefaultCsr);
                        ASSERT_EQ(status, t.fn(s.ptr(), dst, (int)n)) << t.label << " len " << n;
                        const std::vector<float> got = od == 99 ? s.Get() : d.Get();
                        for (size_t i = 0; i < n; ++i)
                            ASSERT_EQ(want[i], Bits(got[i]))
                                << t.label << " len " << n << " offsets " << os << "/" << od << " element " << i;
                        EXPECT_TRUE(d.CanariesIntact() && s.CanariesIntact()) << t.label;
                        if (od != 99) EXPECT_EQ(-1, vecmath::FirstDifference(in, s.Get())) << t.label;
                    }
                }
            }
        }
    }
}

TEST(Inv, ZeroInputGivesInfinityAndTheSingularityStatus) {
    kzrtest::MxcsrScope keep;
    for (const auto& t : All()) {
        const float a[3] = {2.0f, -0.0f, 4.0f}, b[2] = {2.0f, 4.0f};
        float d[3];
        kzrtest::SetMxcsr(kDefaultCsr);
        EXPECT_EQ(kzrStsSingularity, t.fn(a, d, 3)) << t.label;
        EXPECT_EQ(0.5f, d[0]);
        EXPECT_EQ(0xFF800000u, Bits(d[1])) << t.label;
        EXPECT_EQ(0.25f, d[2]);
        if (MxcsrFlagsKept()) EXPECT_EQ(kZE, kzrtest::GetMxcsr() & kZE) << t.label << " no division by zero";
        kzrtest::SetMxcsr(kDefaultCsr);
        EXPECT_EQ(kzrStsNoErr, t.fn(b, d, 2)) << t.label;
        EXPECT_EQ(0u, kzrtest::GetMxcsr() & kZE) << t.label;
        // A zero in a full block and in the tail (of either block width).
        for (size_t at : {0, 5, 9, 16}) {
            std::vector<float> v(17, 3.0f);
            v[at] = 0.0f;
            std::vector<float> out(17);
            EXPECT_EQ(kzrStsSingularity, t.fn(v.data(), out.data(), 17)) << t.label << " zero at " << at;
            EXPECT_EQ(0x7F800000u, Bits(out[at])) << t.label;
        }
    }
}

// Whatever the caller's rounding and flush settings, the result is rounded
// to nearest without flush; those settings come back, the caller's flags
// stay and the flags of the call (division by zero) are added.
TEST(Inv, MxcsrBeforeAndAfter) {
    if (!MxcsrModelled()) GTEST_SKIP() << "MXCSR is not modelled in full here";
    kzrtest::MxcsrScope keep;
    const float third[5] = {3.0f, 3.0f, 3.0f, 3.0f, 3.0f};  // a block and a tail element
    const float big[5] = {1e38f, -1e38f, 1e38f, 1e38f, 3e38f};
    const float withZero[5] = {3.0f, 0.0f, 3.0f, 3.0f, 0.0f};
    for (const auto& t : All()) {
        for (uint32_t csr : {kDefaultCsr, kDefaultCsr | kRcZero, kDefaultCsr | kRcUp | kFTZ,
                             kDefaultCsr | kRcDown | kIE | kUE, kDefaultCsr | kFTZ | kOE}) {
            float d[5];
            kzrtest::SetMxcsr(csr);
            EXPECT_EQ(kzrStsNoErr, t.fn(third, d, 5));
            for (float v : d) EXPECT_EQ(Reciprocal(3.0f), Bits(v)) << t.label << std::hex << csr;
            EXPECT_EQ(csr, kzrtest::GetMxcsr() & ~(kPE | kDE)) << t.label << " mxcsr " << std::hex << csr;

            kzrtest::SetMxcsr(csr);
            EXPECT_EQ(kzrStsNoErr, t.fn(big, d, 5));
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(Reciprocal(big[i]), Bits(d[i])) << t.label << " denormal result, " << std::hex << csr;
            EXPECT_EQ(csr & ~kFlags, kzrtest::GetMxcsr() & ~kFlags) << t.label;

            kzrtest::SetMxcsr(csr);
            EXPECT_EQ(kzrStsSingularity, t.fn(withZero, d, 5));
            const uint32_t after = kzrtest::GetMxcsr();
            EXPECT_EQ(csr | kZE, after & ~(kPE | kDE)) << t.label << " mxcsr " << std::hex << csr;
        }
    }
}

// Under denormals-are-zero a denormal input is a zero for the division, and
// it is treated as one in full blocks and in the tail alike.
TEST(Inv, DenormalInputsUnderDazAreZerosEverywhere) {
    if (!DazHonoured()) GTEST_SKIP() << "denormals-are-zero is not honoured here";
    kzrtest::MxcsrScope keep;
    for (const auto& t : All()) {
        for (size_t at : {0, 3, 8, 12}) {  // full blocks of 4 and 8; the tail of 13
            std::vector<float> v(13, 2.0f), out(13);
            v[at] = FromBits(0x80000005u);
            kzrtest::SetMxcsr(kDefaultCsr | kDAZ);
            EXPECT_EQ(kzrStsSingularity, t.fn(v.data(), out.data(), 13)) << t.label << " at " << at;
            EXPECT_EQ(0xFF800000u, Bits(out[at])) << t.label << " at " << at;
            EXPECT_EQ(kDefaultCsr | kDAZ, kzrtest::GetMxcsr() & ~kFlags) << t.label;
            kzrtest::SetMxcsr(kDefaultCsr);
            EXPECT_EQ(kzrStsNoErr, t.fn(v.data(), out.data(), 13)) << t.label << " at " << at;
            EXPECT_EQ(0xFF800000u, Bits(out[at])) << t.label << " (overflows to -inf without DAZ)";
        }
    }
}

TEST(Inv, ChecksLengthFirstThenPointers) {
    for (const auto& t : All()) {
        float a[2] = {1, 2}, d[2] = {9, 9};
        for (int len : {0, -1, INT32_MIN}) {
            EXPECT_EQ(kzrStsSizeErr, t.fn(nullptr, nullptr, len)) << t.label;
            EXPECT_EQ(kzrStsSizeErr, t.fn(a, d, len)) << t.label;
        }
        EXPECT_EQ(kzrStsNullPtrErr, t.fn(a, nullptr, 1)) << t.label;
        EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, d, 2)) << t.label;
        EXPECT_EQ(9.0f, d[0]);
        EXPECT_EQ(9.0f, d[1]);
    }
}

// Each code raises its exception (and nothing else of the four), other codes
// nothing; the code comes back. The zero handler of the SSE builds sets the
// singularity status and raises division by zero.
TEST(BqmErrors, EachCodeRaisesItsException) {
    if (!MxcsrFlagsKept()) GTEST_SKIP() << "MXCSR flags are not kept here";
    kzrtest::MxcsrScope keep;
    const struct {
        int code;
        uint32_t flags;
    } cases[] = {{12, kOE | kPE}, {17, kUE | kPE}, {18, kZE}, {19, kIE}, {0, 0}, {13, 0}, {-1, 0}};
    auto sFns = kzrtest::Builds<SErrFn>("bqmsError", "j2 j4 j5 j6 j7");
    auto dFns = kzrtest::Builds<DErrFn>("bqmdError", "j2 j4 j5 j6 j7");
    ASSERT_EQ(sFns.size(), dFns.size());
    for (size_t b = 0; b < sFns.size(); ++b) {
        for (const auto& c : cases) {
            kzrtest::SetMxcsr(kDefaultCsr);
            EXPECT_EQ(c.code, sFns[b].fn(c.code, 3, nullptr, nullptr, nullptr, nullptr, "f"));
            EXPECT_EQ(c.flags, kzrtest::GetMxcsr() & kFlags) << sFns[b].build.name << " code " << c.code;
            kzrtest::SetMxcsr(kDefaultCsr);
            EXPECT_EQ(c.code, dFns[b].fn(c.code, 3, nullptr, nullptr, nullptr, nullptr, "f"));
            EXPECT_EQ(c.flags, kzrtest::GetMxcsr() & kFlags) << dFns[b].build.name << " code " << c.code;
        }
    }
    for (auto& s : kzrtest::Builds<SpecialFn>("_bqmsInv_HA_special", "j2 j4 j5 j6")) {
        const float x = 0.0f;
        float y = 0.0f;
        KzrStatusCode status = kzrStsNoErr;
        kzrtest::SetMxcsr(kDefaultCsr);
        s.fn(0, &x, &y, &status);
        EXPECT_EQ(kzrStsSingularity, status) << s.build.name;
        EXPECT_EQ(kZE, kzrtest::GetMxcsr() & kFlags) << s.build.name;
    }
}

}  // namespace
