// Conversions to 32-bit integers, to and from half floats, and from integers
// to floating point: every build against one scalar model per kernel, the
// tables of specified values, every length and placement, and the MXCSR
// settings each kernel reads or restores.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "elemwise_harness.h"
#include "kzrtest.h"

namespace {

using elemtest::Bits32;
using elemtest::Bits64;
using elemtest::F32;
using elemtest::F64;
using kzrtest::GetMxcsr;
using kzrtest::SetMxcsr;

// These are MXCSR bits: the sticky invalid and inexact flags, denormals-are-zero and
// flush-to-zero. The processor sets the flags but never clears them by itself, so a test has to
// account for the ones the caller had already set.
constexpr uint32_t kIE = 0x0001, kPE = 0x0020, kDAZ = 0x0040, kFTZ = 0x8000;
// The rounding control is a two-bit field in which 0 means to nearest. There is no named constant
// for that mode, and the code below tests it as rc == 0 or (caller & kRcMask) == 0. Toward zero
// sets both bits, so kRcZero equals the mask.
constexpr uint32_t kRcMask = 0x6000, kRcDown = 0x2000, kRcUp = 0x4000, kRcZero = 0x6000;
// All six exceptions masked, no flag set, rounding to nearest, both denormal controls off. Tests
// return to this word before they compare results, so that a mode under test does not reach the
// code that checks it.
constexpr uint32_t kDefaultCsr = 0x1F80;

const double kInf = std::numeric_limits<double>::infinity();

// Nearest integer, ties to even, of a double (no dependence on MXCSR).
double RoundEven(double y) {
    // The fraction d is measured up from the floor, so it lies between 0 and 1 for negative values
    // too: -2.75 has f = -3 and d = 0.25 and gives -3.
    const double f = floor(y), d = y - f;
    if (d > 0.5) return f + 1;
    if (d < 0.5) return f;
    // On a tie the even neighbour wins: 2.5 has f = 2 and stays 2, 3.5 has f = 3 and goes to 4,
    // -2.5 has f = -3 and goes to -2. Infinity also ends here, since d is then NaN and both
    // comparisons fail; f + 1 is the same infinity, which the callers can still saturate.
    return fmod(f, 2.0) == 0 ? f : f + 1;
}

// ===========================================================================
// Floats and doubles to int32 with scale factor
// ===========================================================================
using To32sFn32f = void (*)(const float*, int32_t*, int, int, int);
using To32sFn64f = void (*)(const double*, int32_t*, int, int, int);

// x*2^-sf (exact in double for -127 <= sf <= 126), rounded toward zero
// (flag 0) or to nearest even, saturated; NaN 0.
int32_t Model32s(double x, int sf, int flag) {
    // NaN has to leave first. It would fail both bound checks below and reach the integer cast,
    // which is undefined for it.
    if (isnan(x)) return 0;
    const double y = ldexp(x, -sf);
    // Only flag 0 truncates; any other value, negative ones included, selects nearest.
    const double r = flag == 0 ? trunc(y) : RoundEven(y);
    // Saturation is judged on the rounded value, so the two modes can differ at the edge:
    // -2147483647.5 truncates to -2147483647 but rounds to even as -2147483648. The bounds also
    // keep the cast below inside the int32 range.
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return (int32_t)r;
}

// One row serves both source types, so x is a double. A row in the shared table must also be
// exactly representable as a float, which the float loop asserts. flag1 is the expected result for
// every nonzero flag tried.
struct Case32s {
    double x;
    int sf;
    int32_t flag0, flag1;
};

// Values the model must reproduce (checked against it) and every build too.
const std::vector<Case32s> kCases32s = {
    {2.5, 0, 2, 2},
    {3.5, 0, 3, 4},
    {-2.5, 0, -2, -2},
    {2.75, 0, 2, 3},
    {-2.75, 0, -2, -3},
    {0.4999999701976776, 0, 0, 0},
    {-0.5, 0, 0, 0},
    {2147483520.0, 0, 2147483520, 2147483520},
    {2147483648.0, 0, INT32_MAX, INT32_MAX},
    {-2147483648.0, 0, INT32_MIN, INT32_MIN},
    {-3e9, 0, INT32_MIN, INT32_MIN},
    {ldexp(1.5, 127), 0, INT32_MAX, INT32_MAX},
    {kInf, 0, INT32_MAX, INT32_MAX},
    {-kInf, 0, INT32_MIN, INT32_MIN},
    {40.0, 4, 2, 2},
    {1.25, -1, 2, 2},
    {1.0, -31, INT32_MAX, INT32_MAX},
    {-1.0, -31, INT32_MIN, INT32_MIN},
    {1.0, -30, 1073741824, 1073741824},
    {ldexp(1.0, 126), 126, 1, 1},
    {ldexp(1.0, -127), -127, 1, 1},
};

// Doubles only: the clamp to 2^31 - 1 and values near the bounds.
const std::vector<Case32s> kCases32s64f = {
    {2147483647.4, 0, INT32_MAX, INT32_MAX},
    {2147483647.5, 0, INT32_MAX, INT32_MAX},
    {2147483646.5, 0, 2147483646, 2147483646},
    {-2147483648.5, 0, INT32_MIN, INT32_MIN},
    {-2147483647.5, 0, -2147483647, INT32_MIN},
    {-2147483649.0, 0, INT32_MIN, INT32_MIN},
    {1e300, 0, INT32_MAX, INT32_MAX},
    {-1e300, 0, INT32_MIN, INT32_MIN},
    {4294967294.0, 1, INT32_MAX, INT32_MAX},
    {4294967293.0, 1, 2147483646, 2147483646},
};

// Rows are first compared with the model, so a wrong row or a wrong model is told apart from a
// wrong kernel. The kernels are then called with one element at a time; longer runs are left to
// the sweeps below.
TEST(ConvertTo32s, TableOfValues) {
    for (const Case32s& c : kCases32s) {
        EXPECT_EQ(c.flag0, Model32s(c.x, c.sf, 0)) << "table row " << c.x;
        EXPECT_EQ(c.flag1, Model32s(c.x, c.sf, 1)) << "table row " << c.x;
    }
    for (auto& b : kzrtest::Builds<To32sFn32f>("ownkzrsCnvrt_32f32s_Sfs", "j2 j4 j5 j6 j7")) {
        for (const Case32s& c : kCases32s) {
            const float x = (float)c.x;
            // A value that changed on narrowing would test something other than the row says.
            // 2147483647.4, for example, becomes 2147483648 as a float, which is why such rows sit
            // in the table for doubles.
            ASSERT_EQ((double)x, c.x) << "row not a float";
            // Flags 2 and -1 pin down that the kernels test for zero against nonzero, rather than
            // for the value 1 or for a single bit.
            for (int flag : {0, 1, 2, -1}) {
                // No row expects 99, so a kernel that returns without storing a result fails the
                // comparison.
                int32_t r = 99;
                b.fn(&x, &r, 1, flag, c.sf);
                EXPECT_EQ(flag == 0 ? c.flag0 : c.flag1, r)
                    << b.build.name << " x=" << c.x << " sf " << c.sf << " flag " << flag;
            }
        }
        // NaNs of either sign, quiet or signalling, give 0.
        for (uint32_t nan : {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0xFFBFFFFFu}) {
            const float x = F32(nan);
            for (int flag : {0, 1}) {
                int32_t r = 99;
                b.fn(&x, &r, 1, flag, 3);
                EXPECT_EQ(0, r) << b.build.name << " NaN " << std::hex << nan;
            }
        }
    }
    for (auto& b : kzrtest::Builds<To32sFn64f>("ownkzrsCnvrt_64f32s_Sfs", "j2 j4 j5 j6")) {
        // The double kernels get the shared rows unchanged as well as their own, so both source
        // types are held to the same results wherever a float can express the input.
        for (const auto* table : {&kCases32s, &kCases32s64f}) {
            for (const Case32s& c : *table) {
                EXPECT_EQ(c.flag0, Model32s(c.x, c.sf, 0)) << "table row " << c.x;
                EXPECT_EQ(c.flag1, Model32s(c.x, c.sf, 1)) << "table row " << c.x;
                for (int flag : {0, 1, 2, -1}) {
                    int32_t r = 99;
                    b.fn(&c.x, &r, 1, flag, c.sf);
                    EXPECT_EQ(flag == 0 ? c.flag0 : c.flag1, r)
                        << b.build.name << " x=" << c.x << " sf " << c.sf << " flag " << flag;
                }
            }
        }
        for (uint64_t nan : {0x7FF8000000000000ull, 0xFFF8000000000000ull, 0x7FF0000000000001ull,
                             0xFFF0000000000001ull}) {
            const double x = F64(nan);
            for (int flag : {0, 1}) {
                int32_t r = 99;
                b.fn(&x, &r, 1, flag, 0);
                EXPECT_EQ(0, r) << b.build.name << " NaN " << std::hex << nan;
            }
        }
    }
}

// Sources for a scale factor: any bit pattern, ties and values around the
// int32 range after scaling.
std::vector<float> Sources32f(std::mt19937& rng, int sf, int n) {
    // The four kinds of value are interleaved by index, so any four neighbours hold one of each.
    // Special values therefore share a vector with ordinary ones, which would expose a fix-up that
    // disturbs its neighbours.
    std::vector<float> v(n);
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_real_distribution<double> big(-2.3e9, 2.3e9);
    for (int i = 0; i < n; ++i) {
        switch (i % 4) {
            case 0: v[i] = F32(bits(rng)); break;
            // Dividing by 256 keeps the magnitude below about 9 million. A float can hold a
            // fraction of .5 up to 2^23, about 8.39 million, so most of these stay exact ties once
            // the kernel has divided by 2^sf.
            case 1: v[i] = (float)ldexp(RoundEven(big(rng) / 256) + 0.5, sf); break;
            // The range goes a little past 2^31, about 2.147e9, on both sides, so a small share of
            // the values must saturate. For large sf the product leaves the float range and
            // becomes infinity; callers compute the expected result from the stored float, so this
            // does no harm.
            case 2: v[i] = (float)ldexp(big(rng), sf); break;
            // Quarters from -250 to 250: whole numbers, ties and the fractions .25 and .75, which
            // must round in opposite directions under nearest.
            default: v[i] = (float)ldexp((double)(int)(bits(rng) % 2001) / 4 - 250, sf); break;
        }
    }
    return v;
}

// Same mix as for floats, but the ties are not scaled down: a double holds a .5 well beyond 2^31,
// so ties occur right up to the int32 bounds and past them.
std::vector<double> Sources64f(std::mt19937& rng, int sf, int n) {
    std::vector<double> v(n);
    std::uniform_int_distribution<uint64_t> bits;
    std::uniform_real_distribution<double> big(-2.3e9, 2.3e9);
    for (int i = 0; i < n; ++i) {
        switch (i % 4) {
            case 0: v[i] = F64(bits(rng)); break;
            // RoundEven makes the number whole before .5 is added, and the multiplication by 2^sf
            // is exact, so the kernel sees a true tie after it undoes the scaling.
            case 1: v[i] = ldexp(RoundEven(big(rng)) + 0.5, sf); break;
            case 2: v[i] = ldexp(big(rng), sf); break;
            default: v[i] = ldexp((double)(int)(bits(rng) % 2001) / 4 - 250, sf); break;
        }
    }
    return v;
}

template <class T, class Fn>
void CheckEveryScaleFactor(const char* name, const char* builds,
                           std::vector<T> (*sources)(std::mt19937&, int, int)) {
    // A fixed seed makes a failure come back with the same inputs on the next run.
    std::mt19937 rng(11);
    // 45 is not a multiple of 2, 4, 8 or 16, so a loop working in blocks of any of those sizes has
    // elements left over and both paths see each scale factor.
    const int n = 45;
    const auto fns = kzrtest::Builds<Fn>(name, builds);
    // With random doubles the model's own scaling can leave the double range, which does not alter
    // the answer: 1e300 at sf -127 overflows to infinity and saturates, and a value that
    // underflows rounds to 0 just as the exact one would.
    for (int sf = -127; sf <= 126; ++sf) {
        // Drawn once per scale factor, outside the flag and build loops, so that each build and
        // both roundings are judged on identical data.
        const std::vector<T> src = sources(rng, sf, n);
        for (int flag : {0, 1}) {
            for (auto& b : fns) {
                std::vector<int32_t> got(n);
                b.fn(src.data(), got.data(), n, flag, sf);
                // A failed assertion leaves this helper at the first wrong element, but not the
                // calling test, so the double kernels are still checked after a failure among the
                // float ones.
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(Model32s((double)src[i], sf, flag), got[i])
                        << b.build.name << "_" << name << " sf " << sf << " flag " << flag << " x "
                        << src[i];
            }
        }
    }
}

TEST(ConvertTo32s, EveryScaleFactorAgainstModel) {
    CheckEveryScaleFactor<float, To32sFn32f>("ownkzrsCnvrt_32f32s_Sfs", "j2 j4 j5 j6 j7", Sources32f);
    CheckEveryScaleFactor<double, To32sFn64f>("ownkzrsCnvrt_64f32s_Sfs", "j2 j4 j5 j6", Sources64f);
}

template <class T, class Fn>
void SweepTo32s(const char* name, const char* builds, std::vector<T> (*sources)(std::mt19937&, int, int)) {
    std::mt19937 rng(5);
    // One pass without scaling and one with it, in case a kernel takes a separate path for sf 0.
    for (int sf : {0, 3}) {
        // The arrays are as long as the last sweep length. Elements convert independently, so the
        // expected output for a shorter run is simply a prefix of want.
        const std::vector<T> src = sources(rng, sf, elemtest::SweepLengths().back());
        for (int flag : {0, 1}) {
            std::vector<int32_t> want(src.size());
            for (size_t i = 0; i < src.size(); ++i) want[i] = Model32s((double)src[i], sf, flag);
            for (auto& b : kzrtest::Builds<Fn>(name, builds)) {
                // The lambda fixes flag and sf so that the sweep needs to know only source,
                // destination and length.
                elemtest::Sweep(std::string(b.build.name) + "_" + name, src, want,
                                [&](const T* s, int32_t* d, int len) { b.fn(s, d, len, flag, sf); });
                // A fatal failure inside a called function returns from that function alone, so it
                // has to be checked here to stop the remaining builds. The state belongs to the
                // whole test: once the float sweep has failed, the double sweep ends after its
                // first build.
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

TEST(ConvertTo32s, EveryLengthAndPlacement) {
    SweepTo32s<float, To32sFn32f>("ownkzrsCnvrt_32f32s_Sfs", "j2 j4 j5 j6 j7", Sources32f);
    SweepTo32s<double, To32sFn64f>("ownkzrsCnvrt_64f32s_Sfs", "j2 j4 j5 j6", Sources64f);
}

// MXCSR after a call. Reference form: the caller's whole word when the
// kernel changed the rounding control (to nearest from another mode) or
// raised the invalid flag; else the caller's word plus the flags the
// conversion raised. Low-power form (j5): the caller's rounding control and
// invalid flag, plus every other flag the conversion raised. Denormals-are-
// zero always ends as the caller had it.
template <class T, class Fn>
void CheckMxcsr(const char* name, const char* builds) {
    // Four inputs raise different flags: whole numbers raise none, fractions raise inexact, and a
    // value out of range or a NaN raises invalid as well.
    std::vector<T> exact(21), inexact(21), outOfRange(21), withNaN(21);
    for (int i = 0; i < 21; ++i) {
        exact[i] = (T)(i % 7 - 3);
        inexact[i] = (T)(0.25 + (i % 5));
    }
    outOfRange = withNaN = inexact;
    // Replacing one element leaves the other twenty fractions in place, so inexact is still
    // raised. The bad element also sits inside the run, with ordinary values on both sides.
    outOfRange[9] = (T)-3e10;
    withNaN[13] = std::numeric_limits<T>::quiet_NaN();
    // The caller words cover all four rounding modes, both denormal controls, and flags that are
    // already set on entry, which the kernel must not clear.
    const uint32_t callers[] = {kDefaultCsr,       kDefaultCsr | kRcZero,       kDefaultCsr | kRcUp | kDAZ,
                                kDefaultCsr | kIE, kDefaultCsr | kRcDown | kIE, kDefaultCsr | kDAZ | kPE,
                                kDefaultCsr | kRcZero | kDAZ | kFTZ, kDefaultCsr | kRcZero | kDAZ,
                                kDefaultCsr | kDAZ};
    for (auto& b : kzrtest::Builds<Fn>(name, builds)) {
        const bool lowPower = b.build.id == 5;
        for (int flag : {0, 1}) {
            for (uint32_t caller : callers) {
                for (int data = 0; data < 4; ++data) {
                    const std::vector<T>& src =
                        data == 0 ? exact : data == 1 ? inexact : data == 2 ? outOfRange : withNaN;
                    std::vector<int32_t> dst(src.size());
                    // Both altered arrays are copies of the inexact one, so every data set but the
                    // first raises the inexact flag.
                    uint32_t raised = data == 0 ? 0 : kPE;
                    if (data >= 2) raised |= kIE;
                    // Truncation does not depend on the rounding control, so with flag 0 a kernel
                    // has no reason to touch it. With flag 1 it must switch to nearest unless the
                    // caller is there already.
                    const bool rcChanged = flag != 0 && (caller & kRcMask) != 0;
                    // An invalid flag the caller brought along does not count as raised by the
                    // conversion, so on its own it does not trigger the full restore.
                    const bool ieRaised = (raised & kIE) && !(caller & kIE);
                    // For a caller of 0x1F80 with flag 0 and fractions, both forms give 0x1FA0.
                    // With a value out of range the reference form gives back 0x1F80, dropping
                    // inexact too, while the low-power form keeps 0x1FA0. With caller 0x7F80, flag
                    // 1 and fractions, the results are 0x7F80 and 0x7FA0.
                    const uint32_t want = lowPower                  ? caller | (raised & ~kIE)
                                          : (rcChanged || ieRaised) ? caller
                                                                    : caller | raised;
                    // The control word is set directly before the call and read directly after it.
                    // Floating-point work in between, such as the model's, could raise flags of
                    // its own, and the comparisons below must run under the default word.
                    SetMxcsr(caller);
                    b.fn(src.data(), dst.data(), (int)src.size(), flag, 0);
                    const uint32_t after = GetMxcsr();
                    SetMxcsr(kDefaultCsr);
                    EXPECT_EQ(want, after) << b.build.name << "_" << name << " flag " << flag
                                           << " caller " << std::hex << caller << " data " << data;
                    // Flag 1 rounds to nearest whatever the caller's rounding control.
                    for (size_t i = 0; i < src.size(); ++i)
                        ASSERT_EQ(Model32s((double)src[i], 0, flag), dst[i])
                            << b.build.name << " caller " << std::hex << caller;
                }
            }
        }
    }
}

TEST(ConvertTo32s, MxcsrAfterCall) {
    KZR_REQUIRE_EXACT_FP();
    CheckMxcsr<float, To32sFn32f>("ownkzrsCnvrt_32f32s_Sfs", "j2 j4 j5 j6 j7");
    CheckMxcsr<double, To32sFn64f>("ownkzrsCnvrt_64f32s_Sfs", "j2 j4 j5 j6");
}

// ===========================================================================
// Half floats
// ===========================================================================
using Half16sFn = void (*)(const int16_t*, uint16_t*, int, int);
using HalfTo16sFn = void (*)(const uint16_t*, int16_t*, int, int, int);
using HalfTo32fFn = void (*)(const uint16_t*, float*, int);
using Float16fFn = void (*)(const float*, uint16_t*, int, int);
// Shared by all the half-float tests; unlike the int32 and integer lists, it does not name j5.
constexpr const char* kHalfBuilds = "j2 j4 j6 j7";

// Bits of a positive value that is a normal half exactly.
uint16_t EncodeNormalHalf(double v) {
    // The exponent must lie between -14 and 15, so the biased field is 1 to 30. For 1.5, e is 0
    // and frac is 0.5, giving 15 << 10 | 512 = 0x3E00. Callers round first, so frac * 1024 is
    // whole and the cast drops nothing.
    const int e = ilogb(v);
    const double frac = ldexp(v, -e) - 1.0;
    return (uint16_t)(((e + 15) << 10) | (int)(frac * 1024));
}

// Value of a finite half (no NaN or infinity).
double HalfValue(uint16_t h) {
    // A zero exponent field marks zeros and subnormals, which count in steps of 2^-24. Otherwise
    // the hidden bit adds 1024: 0x3E00 is (1024 + 512) * 2^-10 = 1.5. Negating the magnitude keeps
    // the sign of 0x8000 as -0.
    const int e = (h >> 10) & 31, f = h & 0x3FF;
    const double mag = e == 0 ? ldexp((double)f, -24) : ldexp(1024.0 + f, e - 25);
    return (h & 0x8000) ? -mag : mag;
}

uint16_t ModelInt16ToHalf(int16_t x, bool nearest) {
    // Zero has no exponent for ilogb to return, so it must not reach the step computation.
    if (x == 0) return 0;
    // Taking the magnitude as a double avoids negating -32768 in 16 bits. With the sign added at
    // the end, floor on the magnitude rounds toward zero for negative inputs too.
    const double v = fabs((double)x);
    // A half has 11 significant bits, so integers up to 2047 need no rounding and the step is 1.
    // For 2051 the step is 2 and the quotient 1025.5: nearest even gives 1026, or 2052 (0x6802),
    // and floor gives 1025, or 2050 (0x6801).
    const double step = ldexp(1.0, ilogb(v) - 10 > 0 ? ilogb(v) - 10 : 0);
    const double q = nearest ? RoundEven(v / step) : floor(v / step);
    // Encoding starts again from the rounded value, so a carry into the next power of two is
    // handled: 32767 rounds to 2048 steps of 16, which is 32768 or 0x7800.
    return (uint16_t)((x < 0 ? 0x8000 : 0) | EncodeNormalHalf(q * step));
}

uint32_t ModelHalfToFloat(uint16_t h, bool daz) {
    const uint32_t sign = (uint32_t)(h & 0x8000) << 16;
    const int e = (h >> 10) & 31, f = h & 0x3FF;
    // Infinity and NaN keep their sign. The NaN payload moves up 13 bits and the quiet bit is
    // forced on, so the signalling half 0x7D00 becomes 0x7FE00000.
    if (e == 31) return sign | 0x7F800000u | (f ? 0x400000u | ((uint32_t)f << 13) : 0);
    // With denormals-are-zero a subnormal half counts as a zero of the same sign: 0x83FF gives
    // 0x80000000.
    if (e == 0 && daz) return sign;
    // The narrowing never rounds, since a half has at most 11 significant bits and even its
    // smallest subnormal, 2^-24, is a normal float.
    return Bits32((float)HalfValue(h));
}

// Float to half: the nearest half (ties to even) or the one toward zero over
// the normal range; below 2^-14 the value is first rounded to a multiple of
// 2^-37 (to nearest even: the float subnormal step under default MXCSR),
// then to the half step 2^-24. Overflow: to nearest from 65520 on gives
// infinity, toward zero from 65504 on gives 65504; NaN: 0x7FFF to nearest,
// quiet with payload bits 21..13 toward zero.
uint16_t ModelFloatToHalf(float x, bool nearest) {
    const uint32_t b = Bits32(x);
    const uint16_t sign = (uint16_t)((b >> 16) & 0x8000);
    const uint32_t a = b & 0x7FFFFFFF;
    // Toward zero, the nine payload bits just below the quiet bit survive and the quiet bit is
    // set: 0x7FA00000 gives 0x7F00. To nearest, the payload is replaced by all ones.
    if (a > 0x7F800000) return sign | (nearest ? 0x7FFF : (0x7E00 | ((a >> 13) & 0x1FF)));
    if (a == 0x7F800000) return sign | 0x7C00;
    const double v = (double)F32(a);
    // 65520 is midway between the largest half, 65504, and 65536. The tie goes to the even side,
    // which is infinity.
    if (nearest && v >= 65520) return sign | 0x7C00;
    if (!nearest && v >= 65504) return sign | 0x7BFF;
    if (v >= ldexp(1.0, -14)) {
        // One step is the spacing of halves at this magnitude. For 1 + 3/2048 it is 2^-10 and the
        // quotient is 1025.5, so nearest gives 1026 (0x3C02) and floor gives 1025 (0x3C01).
        const double step = ldexp(1.0, ilogb(v) - 10);
        const double q = nearest ? RoundEven(v / step) : floor(v / step);
        return sign | EncodeNormalHalf(q * step);
    }
    // The division by 2^13 is exact, so any loss comes from the inner rounding. Rounding twice can
    // matter: a value just above a midpoint may land on it in the first step and then go to the
    // even half in the second.
    const double units = RoundEven(ldexp(v, 37)) / 8192;  // in units of 2^-24
    // The count of units is the bit pattern of a subnormal. If it rounds up to 1024, the result is
    // 0x0400, which is the smallest normal half, so the carry needs no special case.
    return sign | (uint16_t)(nearest ? RoundEven(units) : floor(units));
}

// Half to int16 with scale factor (default rounding control for flag 1).
int16_t ModelHalfToInt16(uint16_t h, int flag, int sf) {
    const int a = h & 0x7FFF;
    if (a > 0x7C00) return 0;
    // Infinities saturate whatever the scale factor, so they are handled before the cut-off for
    // large sf.
    if (a == 0x7C00) return (h & 0x8000) ? -32768 : 32767;
    // At sf 17 even 65504 scales to about 0.49976, which both roundings turn into 0. At sf 16 it
    // is about 0.9995 and still rounds to 1 under nearest.
    if (sf > 16) return 0;
    const double y = ldexp(HalfValue(h), -sf);
    const double r = flag == 0 ? trunc(y) : RoundEven(y);
    return (int16_t)(r > 32767 ? 32767 : r < -32768 ? -32768 : r);
}

// Expected bits are written out by hand, so they hold even where a model and a kernel share a
// mistake. Each call converts one element. The float-to-half rows are checked against the model as
// well.
TEST(ConvertHalf, SpecifiedValues) {
    // int16 to half: {x, to nearest, toward zero}.
    const struct { int16_t x; uint16_t nearest, zero; } i2h[] = {
        {0, 0x0000, 0x0000},      {1, 0x3C00, 0x3C00},      {-1, 0xBC00, 0xBC00},
        {2049, 0x6800, 0x6800},   {2051, 0x6802, 0x6801},   {32767, 0x7800, 0x77FF},
        {-32767, 0xF800, 0xF7FF}, {-32768, 0xF800, 0xF800},
    };
    for (auto& b : kzrtest::Builds<Half16sFn>("ownkzrsCnvrt_16s16f", kHalfBuilds))
        for (auto& c : i2h) {
            uint16_t n = 0, z = 0;
            b.fn(&c.x, &n, 1, 1);
            b.fn(&c.x, &z, 1, 0);
            EXPECT_EQ(c.nearest, n) << b.build.name << " " << c.x;
            EXPECT_EQ(c.zero, z) << b.build.name << " " << c.x;
        }
    // Half to float, default MXCSR and with denormals-are-zero.
    const struct { uint16_t h; uint32_t f, daz; } h2f[] = {
        {0x0001, 0x33800000, 0x00000000}, {0x03FF, 0x387FC000, 0x00000000},
        {0x83FF, 0xB87FC000, 0x80000000}, {0x0400, 0x38800000, 0x38800000},
        {0x7BFF, 0x477FE000, 0x477FE000}, {0x8000, 0x80000000, 0x80000000},
        {0x7C00, 0x7F800000, 0x7F800000}, {0xFC00, 0xFF800000, 0xFF800000},
        {0x7E00, 0x7FC00000, 0x7FC00000}, {0x7D00, 0x7FE00000, 0x7FE00000},
        {0xFD55, 0xFFEAA000, 0xFFEAA000},
    };
    for (auto& b : kzrtest::Builds<HalfTo32fFn>("ownkzrsCnvrt_16f32f", kHalfBuilds))
        for (auto& c : h2f) {
            float f = 0, fd = 0;
            b.fn(&c.h, &f, 1);
            // Denormals-are-zero is on for this one call and off again before the results are
            // compared, so the comparisons run under the default word.
            SetMxcsr(kDefaultCsr | kDAZ);
            b.fn(&c.h, &fd, 1);
            SetMxcsr(kDefaultCsr);
            EXPECT_EQ(c.f, Bits32(f)) << b.build.name << " " << std::hex << c.h;
            // The result under denormals-are-zero is compared only if ExactFpEnvironment() holds;
            // the default result is compared either way.
            if (kzrtest::ExactFpEnvironment())
                EXPECT_EQ(c.daz, Bits32(fd)) << b.build.name << " DAZ " << std::hex << c.h;
        }
    // Float to half: {x, to nearest, toward zero}.
    const struct { uint32_t x; uint16_t nearest, zero; } f2h[] = {
        {Bits32(1.0f / 3), 0x3555, 0x3555},
        {Bits32(1.0f + 1.0f / 2048), 0x3C00, 0x3C00},
        {Bits32(1.0f + 3.0f / 2048), 0x3C02, 0x3C01},
        {Bits32(65519.0f), 0x7BFF, 0x7BFF},
        {Bits32(65520.0f), 0x7C00, 0x7BFF},
        {Bits32(1e10f), 0x7C00, 0x7BFF},
        {0x7F800000, 0x7C00, 0x7C00},
        {0xFF800000, 0xFC00, 0xFC00},
        {0x80000000, 0x8000, 0x8000},
        {Bits32(ldexpf(1, -24)), 0x0001, 0x0001},
        {Bits32(ldexpf(1, -25)), 0x0000, 0x0000},
        {Bits32(ldexpf(3, -26)), 0x0001, 0x0000},
        {0x7FC00000, 0x7FFF, 0x7E00},
        {0x7FA00000, 0x7FFF, 0x7F00},
        {0xFFC12345, 0xFFFF, 0xFE09},
        {0x00000001, 0x0000, 0x0000},
    };
    for (auto& b : kzrtest::Builds<Float16fFn>("ownkzrsCnvrt_32f16f_Asm", kHalfBuilds))
        for (auto& c : f2h) {
            const float x = F32(c.x);
            uint16_t n = 0, z = 0;
            b.fn(&x, &n, 1, 1);
            b.fn(&x, &z, 1, 0);
            EXPECT_EQ(c.nearest, n) << b.build.name << " " << std::hex << c.x;
            EXPECT_EQ(c.zero, z) << b.build.name << " " << std::hex << c.x;
            EXPECT_EQ(c.nearest, ModelFloatToHalf(x, true)) << "model " << std::hex << c.x;
            EXPECT_EQ(c.zero, ModelFloatToHalf(x, false)) << "model " << std::hex << c.x;
        }
    // Half to int16: {h, sf, to nearest, toward zero}.
    const struct { uint16_t h; int sf; int16_t nearest, zero; } h2i[] = {
        {0x3800, 0, 0, 0},        {0x3E00, 0, 2, 1},        {0x4100, 0, 2, 2},
        {0xBE00, 0, -2, -1},      {0x7BFF, 0, 32767, 32767}, {0x7BFF, 1, 32752, 32752},
        {0x7BFF, 5, 2047, 2047},  {0x7BFF, 16, 1, 0},       {0x7BFF, 17, 0, 0},
        {0x7C00, 0, 32767, 32767}, {0x7C00, 3, 32767, 32767}, {0x7C00, 20, 32767, 32767},
        {0xFC00, 0, -32768, -32768}, {0xFC00, 3, -32768, -32768}, {0xFC00, 20, -32768, -32768},
        {0x7E00, 0, 0, 0},        {0xFD01, -3, 0, 0},       {0x3555, -15, 10920, 10920},
        {0x0000, -15, 0, 0},      {0x0001, -15, 0, 0},      {0x0001, -24, 1, 1},
        {0x8001, -1000, -32768, -32768}, {0x0000, -1000, 0, 0}, {0x7BFF, INT32_MIN, 32767, 32767},
        {0xFBFF, INT32_MAX, 0, 0},
    };
    for (auto& b : kzrtest::Builds<HalfTo16sFn>("ownkzrsCnvrt_16f16s_Asm", kHalfBuilds))
        for (auto& c : h2i) {
            // No row expects 7, so a missing store shows up even in the many rows whose answer is
            // 0.
            int16_t n = 7, z = 7;
            b.fn(&c.h, &n, 1, 1, c.sf);
            b.fn(&c.h, &z, 1, 0, c.sf);
            EXPECT_EQ(c.nearest, n) << b.build.name << " " << std::hex << c.h << std::dec << " sf " << c.sf;
            EXPECT_EQ(c.zero, z) << b.build.name << " " << std::hex << c.h << std::dec << " sf " << c.sf;
        }
}

// Each index equals the bit pattern stored there. The int16 test below relies on this when it
// prints the failing index as the half itself.
std::vector<uint16_t> EveryHalf() {
    std::vector<uint16_t> v(65536);
    for (int i = 0; i < 65536; ++i) v[i] = (uint16_t)i;
    return v;
}

// Both 16-bit input types are small enough to try every value. Results are compared as raw
// elements of the given byte size, so the sign of a zero and the payload of a NaN count as well.
TEST(ConvertHalf, EveryInt16AndEveryHalf) {
    std::vector<int16_t> ints(65536);
    for (int i = 0; i < 65536; ++i) ints[i] = (int16_t)(i - 32768);
    const std::vector<uint16_t> halves = EveryHalf();
    // Flag 7 stands for the nonzero values other than 1, which must also select nearest.
    for (int flag : {0, 1, 7}) {
        std::vector<uint16_t> want(65536), got(65536);
        for (int i = 0; i < 65536; ++i) want[i] = ModelInt16ToHalf(ints[i], flag != 0);
        for (auto& b : kzrtest::Builds<Half16sFn>("ownkzrsCnvrt_16s16f", kHalfBuilds)) {
            b.fn(ints.data(), got.data(), 65536, flag);
            const long bad = elemtest::FirstDifference(got.data(), want.data(), 65536, 2);
            EXPECT_EQ(-1, bad) << b.build.name << " flag " << flag << " x " << ints[bad < 0 ? 0 : bad];
        }
    }
    // In order, and shuffled so that subnormals, infinities and NaNs share
    // blocks with other values.
    std::vector<uint16_t> shuffled = halves;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(1));
    const std::vector<uint16_t>* inputs[] = {&halves, &shuffled};
    for (const std::vector<uint16_t>* in : inputs) {
        for (bool daz : {false, true}) {
            if (daz && !kzrtest::ExactFpEnvironment()) continue;
            std::vector<uint32_t> want(65536);
            std::vector<float> got(65536);
            for (int i = 0; i < 65536; ++i) want[i] = ModelHalfToFloat((*in)[i], daz);
            for (auto& b : kzrtest::Builds<HalfTo32fFn>("ownkzrsCnvrt_16f32f", kHalfBuilds)) {
                // The mode is set for the kernel call alone; the expected values were computed
                // beforehand under the default word.
                SetMxcsr(daz ? kDefaultCsr | kDAZ : kDefaultCsr);
                b.fn(in->data(), got.data(), 65536);
                SetMxcsr(kDefaultCsr);
                const long bad = elemtest::FirstDifference(got.data(), want.data(), 65536, 4);
                EXPECT_EQ(-1, bad) << b.build.name << " daz " << daz << " half " << std::hex
                                   << (*in)[bad < 0 ? 0 : bad];
            }
        }
    }
    // The list is dense around the points where behaviour changes: -24 lifts the smallest
    // subnormal to 1, -15 takes 1.0 to 32768 and so into saturation, and 15, 16 and 17 surround
    // the cut-off above which finite values give 0. The values of 1000 on either side lie far
    // beyond any half's exponent range.
    for (int sf : {-1000, -40, -24, -15, -1, 0, 1, 2, 5, 10, 15, 16, 17, 30, 1000}) {
        for (int flag : {0, 1}) {
            std::vector<int16_t> want(65536), got(65536);
            for (int i = 0; i < 65536; ++i) want[i] = ModelHalfToInt16(halves[i], flag, sf);
            for (auto& b : kzrtest::Builds<HalfTo16sFn>("ownkzrsCnvrt_16f16s_Asm", kHalfBuilds)) {
                b.fn(halves.data(), got.data(), 65536, flag, sf);
                const long bad = elemtest::FirstDifference(got.data(), want.data(), 65536, 2);
                EXPECT_EQ(-1, bad) << b.build.name << " sf " << sf << " flag " << flag << " half "
                                   << std::hex << bad;
            }
        }
    }
}

// Floats at every finite half, at the midpoints between neighbouring halves
// and one float step either side of each midpoint, both signs; plus random
// patterns.
std::vector<float> FloatToHalfProbes() {
    std::vector<float> v;
    // With reduced data one half in 37 is probed, and the random patterns shrink by the same
    // factor.
    const int stride = kzrtest::ReducedData() ? 37 : 1;
    for (int h = 0; h < 0x7C00; h += stride) {
        // For positive halves the next bit pattern is the next larger value, even across an
        // exponent change. 0x7BFF is followed by infinity, so 65536 stands in for it, and the
        // midpoint becomes the overflow threshold 65520.
        const double lo = HalfValue((uint16_t)h), hi = h == 0x7BFF ? 65536.0 : HalfValue((uint16_t)(h + 1));
        // The midpoint needs just one bit more than a half has, so the float holds it exactly and
        // it is a true tie.
        const float mid = (float)((lo + hi) / 2);
        // The neighbours of a midpoint must fall to opposite sides for normal halves. Among
        // subnormals the one above can still round down: the float after 2^-25 first rounds back
        // to 2^-25 in units of 2^-37, and that tie goes to 0.
        for (float f : {(float)lo, mid, nextafterf(mid, 0.0f), nextafterf(mid, 1e30f)}) {
            v.push_back(f);
            v.push_back(-f);
        }
    }
    std::mt19937 rng(3);
    std::uniform_int_distribution<uint32_t> bits;
    for (int i = 0; i < 20000 / stride; ++i) v.push_back(F32(bits(rng)));
    return v;
}

// This is where a wrong tie rule, a carry or an early overflow would show. Truncation is tested on
// the same probes, where a value one float step below a half boundary must not be rounded up to
// it.
TEST(ConvertHalf, FloatToHalfAtRoundingBoundaries) {
    const std::vector<float> src = FloatToHalfProbes();
    for (int flag : {0, 1}) {
        std::vector<uint16_t> want(src.size()), got(src.size());
        for (size_t i = 0; i < src.size(); ++i) want[i] = ModelFloatToHalf(src[i], flag != 0);
        for (auto& b : kzrtest::Builds<Float16fFn>("ownkzrsCnvrt_32f16f_Asm", kHalfBuilds)) {
            b.fn(src.data(), got.data(), (int)src.size(), flag);
            const long bad = elemtest::FirstDifference(got.data(), want.data(), src.size(), 2);
            EXPECT_EQ(-1, bad) << b.build.name << " flag " << flag << " x "
                               << std::hex << Bits32(src[bad < 0 ? 0 : bad]) << " gives " << got[bad < 0 ? 0 : bad]
                               << " expected " << want[bad < 0 ? 0 : bad];
        }
    }
}

// The MXCSR settings that the half kernels read: flush-to-zero and the
// rounding control for results below the smallest normal half (float to
// half), the rounding control for the conversion to int16 to nearest.
TEST(ConvertHalf, ProcessorControlsTheyRead) {
    KZR_REQUIRE_EXACT_FP();
    // 143359.25 * 2^-37 becomes 143359.25 float steps below 2^-126 when
    // scaled: to nearest 143359 (half 0x0011), rounded up 143360 (0x0012).
    const float tiny[] = {ldexpf(3, -26), ldexpf(1, -24), ldexpf(143359.25f, -37)};
    for (auto& b : kzrtest::Builds<Float16fFn>("ownkzrsCnvrt_32f16f_Asm", kHalfBuilds)) {
        uint16_t out[3];
        // 2^-24 is a half exactly, yet it is expected to become 0 here too: flush-to-zero acts on
        // the small intermediate result, not on whether the half could hold the value.
        SetMxcsr(kDefaultCsr | kFTZ);
        b.fn(tiny, out, 3, 1);
        SetMxcsr(kDefaultCsr);
        EXPECT_EQ(0, out[0]) << b.build.name;
        EXPECT_EQ(0, out[1]) << b.build.name;
        EXPECT_EQ(0, out[2]) << b.build.name;
        b.fn(tiny, out, 3, 1);
        EXPECT_EQ(0x0001, out[0]) << b.build.name;
        EXPECT_EQ(0x0001, out[1]) << b.build.name;
        EXPECT_EQ(0x0011, out[2]) << b.build.name;
        EXPECT_EQ(0x0011, ModelFloatToHalf(tiny[2], true));
        // The first two inputs are whole multiples of 2^-37, so the rounding control has nothing
        // to change in them. The third goes up to 143360 / 8192 = 17.5, and the second rounding,
        // still to nearest even, makes that 18.
        SetMxcsr(kDefaultCsr | kRcUp);
        b.fn(tiny, out, 3, 1);
        SetMxcsr(kDefaultCsr);
        EXPECT_EQ(0x0001, out[0]) << b.build.name;
        EXPECT_EQ(0x0001, out[1]) << b.build.name;
        EXPECT_EQ(0x0012, out[2]) << b.build.name;
        // Normal results ignore the controls.
        const float one = 1.0f + 3.0f / 2048;
        uint16_t r = 0;
        // If the kernel followed this rounding control, 1025.5 steps would be cut to 1025 and the
        // result would be 0x3C01.
        SetMxcsr(kDefaultCsr | kFTZ | kRcZero);
        b.fn(&one, &r, 1, 1);
        SetMxcsr(kDefaultCsr);
        EXPECT_EQ(0x3C02, r) << b.build.name;
    }
    // The values are 1.5, -1.5, 2.5, 1 + 2^-10 and 2^-24. Flag 1 in this kernel follows the
    // caller's rounding control, unlike the int32 kernels, which force nearest; these inputs tell
    // the three directed modes apart.
    const uint16_t halves[] = {0x3E00, 0xBE00, 0x4100, 0x3C01, 0x0001};
    for (auto& b : kzrtest::Builds<HalfTo16sFn>("ownkzrsCnvrt_16f16s_Asm", kHalfBuilds)) {
        struct { uint32_t csr; int16_t want[5]; } modes[] = {
            {kDefaultCsr | kRcZero, {1, -1, 2, 1, 0}},
            {kDefaultCsr | kRcUp, {2, -1, 3, 2, 1}},
            {kDefaultCsr | kRcDown, {1, -2, 2, 1, 0}},
        };
        for (auto& m : modes) {
            int16_t out[5];
            SetMxcsr(m.csr);
            b.fn(halves, out, 5, 1, 0);
            const uint32_t after = GetMxcsr();
            SetMxcsr(kDefaultCsr);
            // The comparison is limited to the rounding control bits, since the conversions may
            // set exception flags in the same word.
            EXPECT_EQ(m.csr & kRcMask, after & kRcMask) << b.build.name;
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(m.want[i], out[i]) << b.build.name << " csr " << std::hex << m.csr << " element " << i;
        }
        // Scale factors above 16 convert nothing, so no rounding control
        // can lift a finite value to 1.
        int16_t out = 7;
        const uint16_t big = 0x7BFF;
        SetMxcsr(kDefaultCsr | kRcUp);
        b.fn(&big, &out, 1, 1, 17);
        SetMxcsr(kDefaultCsr);
        EXPECT_EQ(0, out) << b.build.name;
    }
}

TEST(ConvertHalf, EveryLengthAndPlacement) {
    std::mt19937 rng(9);
    std::uniform_int_distribution<uint32_t> bits;
    const size_t n = (size_t)elemtest::SweepLengths().back();
    std::vector<int16_t> ints(n);
    std::vector<uint16_t> halves(n);
    std::vector<float> floats(n);
    for (size_t i = 0; i < n; ++i) {
        ints[i] = (int16_t)bits(rng);
        halves[i] = (uint16_t)bits(rng);
        // The mask clears the lowest exponent bit, so the field is never 31 and HalfValue gets a
        // finite half. The factor 1.0001 moves a normal half by roughly a tenth to a fifth of a
        // step, which forces rounding. Odd indices take arbitrary patterns, NaN included.
        floats[i] = i % 2 ? F32(bits(rng)) : (float)HalfValue((uint16_t)(bits(rng) & 0xFBFF)) * 1.0001f;
    }
    for (int flag : {0, 1}) {
        std::vector<uint16_t> w16f(n), w32f16(n);
        std::vector<int16_t> w16s(n);
        for (size_t i = 0; i < n; ++i) {
            w16f[i] = ModelInt16ToHalf(ints[i], flag != 0);
            w32f16[i] = ModelFloatToHalf(floats[i], flag != 0);
            // The scale factor 4 must match the one passed in the sweep below.
            w16s[i] = ModelHalfToInt16(halves[i], flag, 4);
        }
        for (auto& b : kzrtest::Builds<Half16sFn>("ownkzrsCnvrt_16s16f", kHalfBuilds))
            elemtest::Sweep(std::string(b.build.name) + " 16s16f", ints, w16f,
                            [&](const int16_t* s, uint16_t* d, int len) { b.fn(s, d, len, flag); });
        for (auto& b : kzrtest::Builds<Float16fFn>("ownkzrsCnvrt_32f16f_Asm", kHalfBuilds))
            elemtest::Sweep(std::string(b.build.name) + " 32f16f", floats, w32f16,
                            [&](const float* s, uint16_t* d, int len) { b.fn(s, d, len, flag); });
        for (auto& b : kzrtest::Builds<HalfTo16sFn>("ownkzrsCnvrt_16f16s_Asm", kHalfBuilds))
            elemtest::Sweep(std::string(b.build.name) + " 16f16s", halves, w16s,
                            [&](const uint16_t* s, int16_t* d, int len) { b.fn(s, d, len, flag, 4); });
    }
    std::vector<float> w32f(n);
    for (size_t i = 0; i < n; ++i) w32f[i] = F32(ModelHalfToFloat(halves[i], false));
    for (auto& b : kzrtest::Builds<HalfTo32fFn>("ownkzrsCnvrt_16f32f", kHalfBuilds))
        elemtest::Sweep(std::string(b.build.name) + " 16f32f", halves, w32f,
                        [&](const uint16_t* s, float* d, int len) { b.fn(s, d, len); });
}

// ===========================================================================
// Integers to floating point
// ===========================================================================
constexpr const char* kIntBuilds = "j2 j4 j5 j6";

// Unlike the other kernel types, these take no flag: any rounding follows the MXCSR in force.
template <class S, class D>
using IntFn = void (*)(const S*, D*, int);

// int32 to float under a rounding control: exact up to 2^24; above, the
// 24-bit significand rounded by the mode.
float ModelInt32ToFloat(int32_t x, uint32_t rc) {
    // The wider type lets INT32_MIN be negated without overflow.
    const int64_t v = x;
    const uint64_t a = (uint64_t)(v < 0 ? -v : v);
    // Returning here also guarantees a shift of at least 1 below, without which shift - 1 would be
    // negative.
    if (a <= (1u << 24)) return (float)v;
    int shift = 0;
    while ((a >> shift) >= (1u << 24)) ++shift;
    // q holds the top 24 bits, rem the bits shifted out, and half the value of rem at a tie. For
    // 16777219 the shift is 1, q is 8388609 and rem equals half.
    const uint64_t q = a >> shift, rem = a & ((1ull << shift) - 1), half = 1ull << (shift - 1);
    uint64_t r = q;
    const bool neg = v < 0;
    // Nearest adds 1 above a tie, or on a tie if q is odd: 8388609 becomes 8388610, giving
    // 16777220. The directed modes look at the sign because r is a magnitude: up enlarges positive
    // values, down enlarges negative ones. Toward zero keeps q.
    if (rc == 0) r = q + (rem > half || (rem == half && (q & 1)));
    else if (rc == kRcUp) r = q + (!neg && rem != 0);
    else if (rc == kRcDown) r = q + (neg && rem != 0);
    // A carry may bring r to 2^24, which is still an exact float: INT32_MAX has q = 2^24 - 1 and
    // shift 7, and to nearest becomes 2^24 * 128 = 2^31.
    const double mag = ldexp((double)r, shift);
    return (float)(neg ? -mag : mag);
}

template <class S, class D>
void SweepIntToFloat(const char* name) {
    std::mt19937 rng(13);
    std::uniform_int_distribution<uint32_t> bits;
    const size_t n = (size_t)elemtest::SweepLengths().back();
    std::vector<S> src(n);
    std::vector<D> want(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = bits(rng);
        // Shifting by 7 leaves 25 bits, so about half of these lie above 2^24 and lose one bit to
        // rounding, often as a tie. Fully random values are mostly much larger and would seldom do
        // so.
        if (i % 3 == 0) u = (u >> 7) ^ 0x1000000u;  // around 2^24
        // Narrow types take the first bytes of the random word, so each of their bit patterns can
        // occur and no range conversion is involved.
        memcpy(&src[i], &u, sizeof(S));
        // int32 to float is the one pair that can round, so it uses the model. Elsewhere a plain
        // cast is exact: 16 bits fit a float's 24-bit significand and 32 bits fit a double's 53.
        want[i] = std::is_same<S, int32_t>::value && std::is_same<D, float>::value
                      ? (D)ModelInt32ToFloat((int32_t)src[i], 0)
                      : (D)src[i];
    }
    for (auto& b : kzrtest::Builds<IntFn<S, D>>(name, kIntBuilds))
        elemtest::Sweep(std::string(b.build.name) + "_" + name, src, want,
                        [&](const S* s, D* d, int len) { b.fn(s, d, len); });
}

TEST(ConvertInt, EveryLengthAndPlacement) {
    SweepIntToFloat<int8_t, float>("ownkzrsCnvrt_8s32f");
    SweepIntToFloat<uint8_t, float>("ownkzrsCnvrt_8u32f");
    SweepIntToFloat<int16_t, float>("ownkzrsCnvrt_16s32f");
    SweepIntToFloat<uint16_t, float>("ownkzrsCnvrt_16u32f");
    SweepIntToFloat<int32_t, float>("ownkzrsCnvrt_32s32f");
    SweepIntToFloat<int32_t, double>("ownkzrsCnvrt_32s64f");
}

template <class S, class D>
void CheckIntExtremes(const char* name, std::vector<S> src) {
    for (auto& b : kzrtest::Builds<IntFn<S, D>>(name, kIntBuilds)) {
        std::vector<D> got(src.size());
        b.fn(src.data(), got.data(), (int)src.size());
        // Both sides are widened to double, which holds each source type exactly. The source must
        // therefore also be exact in D, which rules out large int32 values with a float
        // destination.
        for (size_t i = 0; i < src.size(); ++i) EXPECT_EQ((double)src[i], (double)got[i]) << b.build.name << " " << name;
    }
}

TEST(ConvertInt, ExtremesAndRoundingAbove2To24) {
    CheckIntExtremes<int8_t, float>("ownkzrsCnvrt_8s32f", {-128, 127, 0, -1, 1});
    CheckIntExtremes<uint8_t, float>("ownkzrsCnvrt_8u32f", {255, 0, 128, 127});
    CheckIntExtremes<int16_t, float>("ownkzrsCnvrt_16s32f", {-32768, 32767, 0, -1});
    CheckIntExtremes<uint16_t, float>("ownkzrsCnvrt_16u32f", {65535, 0, 32768, 32767});
    CheckIntExtremes<int32_t, double>("ownkzrsCnvrt_32s64f", {INT32_MAX, INT32_MIN, 0, -1, 16777217});
    // {x, nearest, toward zero, up, down}
    const struct { int32_t x; float near, zero, up, down; } cases[] = {
        {16777216, 16777216.0f, 16777216.0f, 16777216.0f, 16777216.0f},
        {16777217, 16777216.0f, 16777216.0f, 16777218.0f, 16777216.0f},
        {16777219, 16777220.0f, 16777218.0f, 16777220.0f, 16777218.0f},
        {16777221, 16777220.0f, 16777220.0f, 16777222.0f, 16777220.0f},
        {-16777219, -16777220.0f, -16777218.0f, -16777218.0f, -16777220.0f},
        {INT32_MAX, 2147483648.0f, 2147483520.0f, 2147483648.0f, 2147483520.0f},
        {-INT32_MAX, -2147483648.0f, -2147483520.0f, -2147483520.0f, -2147483648.0f},
        {INT32_MIN, -2147483648.0f, -2147483648.0f, -2147483648.0f, -2147483648.0f},
    };
    // The eight rows are repeated in order until there are 77 elements, so element i always
    // belongs to row i % 8. The literal 8 here and below has to follow the number of rows.
    std::vector<int32_t> src;
    for (auto& c : cases) src.push_back(c.x);
    // Enough elements for the main loop and every tail to see each case.
    while (src.size() < 77) src.push_back(cases[src.size() % 8].x);
    for (auto& b : kzrtest::Builds<IntFn<int32_t, float>>("ownkzrsCnvrt_32s32f", kIntBuilds)) {
        // 0 is nearest, the default mode. Each mode has its own column because the same input can
        // give different floats: 16777217 gives 16777216 except when rounding up, where it gives
        // 16777218.
        for (uint32_t rc : {0u, kRcZero, kRcUp, kRcDown}) {
            std::vector<float> got(src.size());
            SetMxcsr(kDefaultCsr | rc);
            b.fn(src.data(), got.data(), (int)src.size());
            const uint32_t after = GetMxcsr();
            SetMxcsr(kDefaultCsr);
            // The kernel may add the inexact flag, which is masked off here. Any other change, to
            // the rounding control or to another flag, fails.
            EXPECT_EQ(kDefaultCsr | rc, after & ~kPE) << b.build.name;
            for (size_t i = 0; i < src.size(); ++i) {
                const auto& c = cases[i % 8];
                const float want = rc == 0 ? c.near : rc == kRcZero ? c.zero : rc == kRcUp ? c.up : c.down;
                ASSERT_EQ(want, got[i]) << b.build.name << " x " << c.x << " rc " << std::hex << rc;
                // The model is checked on the same rows in all four modes; the length sweep above
                // uses it for nearest alone.
                ASSERT_EQ(want, ModelInt32ToFloat(c.x, rc)) << "model, x " << c.x;
            }
        }
    }
}

}  // namespace
