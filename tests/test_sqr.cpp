// Squares: the in-place float entry and the float, double and complex
// kernels against element loops (the complex ones with each build's
// formula), the integer kernels against exact integer arithmetic with
// rounding to nearest even over every scale-factor class, every length and
// alignment next to a guard page, the anchors, and the checks.
#include <math.h>

#include <functional>
#include <limits>
#include <vector>

#include "vecmath_test.h"

namespace {

using namespace vecmath;

// The entry squares one array in place and returns a status. The kernel types below it take
// separate source and destination pointers and return nothing, so a test can judge a kernel by its
// output alone. The last int of IntFn is the scale factor.
typedef KzrStatusCode (*EntryFn)(float*, int);
template <class T>
using KernelFn = void (*)(const T*, T*, int);
template <class T>
using IntFn = void (*)(const T*, T*, int, int);

const char* const kFloatKernels = "j2 j5 j6";
const char* const kIntKernels = "j2 j6";

// The same n and seed give the same data, so a failing length can be rerun. Specials land on
// indices 2, 7, 12, 17, 22 and 27 in list order, so a vector needs 13 elements to contain the NaN
// and 28 to contain all six. The fourth special is 2^64, whose square overflows to infinity in
// float but stays finite in double.
template <class T>
std::vector<T> Data(size_t n, uint32_t seed) {
    vecmath::Lcg g(seed);
    std::vector<T> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = (T)g.Uniform(-1e4, 1e4);
    const T specials[] = {(T)-3, (T)-0.0, std::numeric_limits<T>::quiet_NaN(), (T)18446744073709551616.0,
                          std::numeric_limits<T>::infinity(), std::numeric_limits<T>::denorm_min()};
    for (size_t i = 2; i < n; i += 5) v[i] = specials[(i / 5) % 6];
    return v;
}

// The callback hides the difference between the in-place entry and the two-pointer kernels, so one
// sweep serves both. Each length is run from source offsets below 16 bytes in steps of one
// element, combined with several destination offsets. The value 99 is no offset but the mark for
// an in-place run.
template <class T>
void CheckRealSquares(const std::string& label, const std::function<void(const T*, T*, int)>& run,
                      size_t maxLen) {
    vecmath::Arena sa(sizeof(T) * maxLen + 32), da(sizeof(T) * maxLen + 32);
    for (size_t n = 1; n <= maxLen; ++n) {
        const std::vector<T> in = Data<T>(n, (uint32_t)n);
        for (size_t os = 0; os < 16; os += sizeof(T)) {
            for (size_t od : {(size_t)0, sizeof(T), (size_t)8, (size_t)12, (size_t)99}) {
                // For double the offset 12 would split an element, since 12 % 8 is 4, and is
                // skipped. For float the four real offsets 0, 4, 8 and 12 all pass.
                if (od != 99 && od % sizeof(T) != 0) continue;
                Placed<T> s(n, os, &sa), d(n, od == 99 ? os : od, &da);
                s.Fill(in);
                run(s.ptr(), od == 99 ? s.ptr() : d.ptr(), (int)n);
                const std::vector<T> got = od == 99 ? s.Get() : d.Get();
                for (size_t i = 0; i < n; ++i) {
                    const T want = in[i] * in[i];
                    // Comparing bytes rather than values lets a NaN match itself and tells +0 from
                    // -0, so the square of -0.0 has to come out as +0.
                    ASSERT_EQ(0, memcmp(&want, &got[i], sizeof(T)))
                        << label << " len " << n << " offsets " << os << "/" << od << " element " << i;
                }
                EXPECT_TRUE(d.CanariesIntact() && s.CanariesIntact()) << label;
            }
        }
    }
}

TEST(Sqr, FloatAndDoubleEveryLengthAndAlignment) {
    for (auto& t : Targets<EntryFn>("kzrsSqr_32f_I", "j2 j5 j6 j7", true))
        CheckRealSquares<float>(t.label, [&](const float* s, float* d, int n) {
            // The entry has no source argument, so the input is first copied to the destination
            // and squared there. When both pointers are equal the copy is skipped, because memcpy
            // does not allow overlapping ranges. A failed ASSERT_EQ here leaves only the lambda,
            // and the caller's comparison still runs.
            if (d != s) memcpy(d, s, sizeof(float) * n);
            ASSERT_EQ(kzrStsNoErr, t.fn(d, n));
        }, 45);
    for (auto& t : Targets<KernelFn<float>>("ownkzrsSqr_32f", kFloatKernels, false))
        CheckRealSquares<float>(t.label, [&](const float* s, float* d, int n) { t.fn(s, d, n); }, 45);
    for (auto& t : Targets<KernelFn<double>>("ownkzrsSqr_64f", kFloatKernels, false))
        CheckRealSquares<double>(t.label, [&](const double* s, double* d, int n) { t.fn(s, d, n); }, 25);
}

#if defined(__x86_64__)
// Long vectors, starting one element past the allocation's alignment.
TEST(Sqr, LongVectors) {
    const size_t n = 100003;
    for (auto& t : Targets<EntryFn>("kzrsSqr_32f_I", "j2 j5 j6 j7", true)) {
        std::vector<float> v = Data<float>(n, 5), want(n);
        for (size_t i = 0; i < n; ++i) want[i] = v[i] * v[i];
        ASSERT_EQ(kzrStsNoErr, t.fn(v.data() + 1, (int)(n - 1)));
        // The loop squared element 0 as well, but the call starts at element 1. Putting the raw
        // value back makes the comparison also prove that nothing was written before the start.
        want[0] = v[0];
        EXPECT_EQ(-1, vecmath::FirstDifference(want, v)) << t.label;
    }
}
#endif

// A null pointer with length 0 breaks both rules, and the expected null-pointer status fixes the
// order: pointer first, then length. The final comparison shows that the refused lengths left the
// data alone.
TEST(Sqr, EntryChecks) {
    for (auto& t : Targets<EntryFn>("kzrsSqr_32f_I", "j2 j5 j6 j7", true)) {
        float d[1] = {3};
        EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, 0)) << t.label;
        EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, 1)) << t.label;
        for (int len : {0, -1, INT32_MIN}) EXPECT_EQ(kzrStsSizeErr, t.fn(d, len)) << t.label;
        EXPECT_EQ(3.0f, d[0]);
    }
}

// The complex formula of a build: j5 computes the real part as
// (re + im) * (re - im) and the imaginary part as re * (im + im) in its
// groups (four complex floats or two complex doubles from the start) and as
// re*im + re*im for the last elements; j2 and j6 as re*re - im*im and
// re*im + re*im throughout.
template <class T>
void ComplexModel(const std::string& build, const T* x, T* y, size_t n) {
    // The integer division rounds n down to whole groups. With float and n = 7, group is 4 and
    // grouped is 4, so elements 4 to 6 take the tail formula. With double, group is 2 and grouped
    // is 6.
    const size_t group = 16 / sizeof(T), grouped = n / group * group;
    for (size_t i = 0; i < n; ++i) {
        const T re = x[2 * i], im = x[2 * i + 1];
        const T p = re * im;
        if (build == "j5") {
            y[2 * i] = (re + im) * (re - im);
            // Doubling before or after the product matters once re * im is denormal. For 3e-20 and
            // 5e-21 in float, p is about 1.5e-40 and has already lost bits when it is doubled,
            // while re * (im + im) is rounded once, near 3e-40.
            y[2 * i + 1] = i < grouped ? re * (im + im) : p + p;
        } else {
            y[2 * i] = re * re - im * im;
            y[2 * i + 1] = p + p;
        }
    }
}

template <class T, class C>
void CheckComplex(const char* name) {
    for (auto& t : Targets<KernelFn<C>>(name, kFloatKernels, false)) {
        // The first two characters of the label must be the build name, because ComplexModel
        // chooses its formula by comparing them with j5.
        const std::string build = t.label.substr(0, 2);
        for (size_t n = 1; n <= 19; ++n) {
            std::vector<T> raw = Data<T>(2 * n, (uint32_t)n + 40);
            // Products that overflow or are denormal tell the two
            // imaginary-part formulas apart.
            if (n > 3) raw[2] = (T)3e-20, raw[3] = (T)5e-21, raw[4] = std::numeric_limits<T>::max() / 4, raw[5] = (T)3;
            std::vector<C> in(n);
            // The byte copy, and the byte comparison further down, rely on C being exactly two T
            // values, real part first, without padding.
            memcpy(in.data(), raw.data(), sizeof(C) * n);
            std::vector<T> want(2 * n);
            ComplexModel<T>(build, raw.data(), want.data(), n);
            for (size_t os : {0, 8}) {
                for (size_t od : {0, 8, 99}) {
                    // For double this drops the separate-buffer runs that use offset 8. In-place
                    // runs survive because 8 | 99 is 107 and not 8, which leaves the pairs 0/0,
                    // 0/99 and 8/99.
                    if (sizeof(T) == 8 && (os | od) == 8) continue;
                    Placed<C> s(n, os), d(n, od == 99 ? os : od);
                    s.Fill(in);
                    t.fn(s.ptr(), od == 99 ? s.ptr() : d.ptr(), (int)n);
                    const std::vector<C> got = od == 99 ? s.Get() : d.Get();
                    ASSERT_EQ(0, memcmp(want.data(), got.data(), sizeof(C) * n))
                        << t.label << " len " << n << " offsets " << os << "/" << od;
                    EXPECT_TRUE(d.CanariesIntact()) << t.label;
                }
            }
        }
        // (1.000244140625, 1): the formulas differ in the real part in single
        // precision; in double both are exact.
        const C one[1] = {{(T)1.000244140625, (T)1}};
        C out[1];
        t.fn(one, out, 1);
        // The input is 1 + 2^-12, whose square is 1 + 2^-11 + 2^-24. Float drops the last term as
        // a tie to even, so re*re - im*im gives 2^-11. The product form (2 + 2^-12) * 2^-12 keeps
        // it and gives 2^-11 + 2^-24.
        const bool exact = build == "j5" || sizeof(T) == 8;
        EXPECT_EQ((T)(exact ? 0.000488340854644775390625 : 0.00048828125), out[0].re) << t.label;
        EXPECT_EQ((T)2.00048828125, out[0].im) << t.label;
    }
}

TEST(Sqr, ComplexFloatAndDouble) {
    CheckComplex<float, KzrComplex32f>("ownkzrsSqr_32fc");
    CheckComplex<double, KzrComplex64f>("ownkzrsSqr_64fc");
}

// v * 2^-sf rounded to nearest, ties to even, saturated to [lo, hi].
int64_t Scaled(int64_t v, int sf, int64_t lo, int64_t hi) {
    int64_t r;
    // Zero has to be taken out first, because the large left shifts below saturate by sign and
    // would turn it into lo.
    if (v == 0) {
        r = 0;
    } else if (sf <= 0) {
        // The clamp comes before the negation because -INT32_MIN does not fit an int. From a shift
        // of 31 on, any nonzero v is outside the 8-bit and 16-bit ranges, so the limit is returned
        // without multiplying. At 30 or less, a v below 2^32 stays below 2^62.
        const int s = sf < -40 ? 40 : -sf;
        r = s >= 31 ? (v > 0 ? hi : lo) : v * ((int64_t)1 << s);
    } else if (sf > 40) {
        // The values passed in are below 2^32 in magnitude, less than half of 2^41, so they round
        // to zero. Returning here also keeps the shifts below under the width of int64_t.
        r = 0;
    } else {
        // Negative values are shifted as positives to get a true floor, which keeps rem between 0
        // and 2^sf - 1. For v = -3 and sf = 1, q is -2 and rem is 1, equal to half; q is even, so
        // -1.5 becomes -2.
        const int64_t q = v >= 0 ? v >> sf : -((-v + ((int64_t)1 << sf) - 1) >> sf);  // floor
        const int64_t rem = v - q * ((int64_t)1 << sf), half = (int64_t)1 << (sf - 1);
        r = q + ((rem > half || (rem == half && (q & 1))) ? 1 : 0);
    }
    return r < lo ? lo : r > hi ? hi : r;
}

// The factors reach each branch of Scaled: the clamp, direct saturation, multiplication, the
// unscaled case, rounding, and the shift to zero. The two int limits would expose a kernel that
// negates or shifts by the raw factor.
const int kFactors[] = {INT32_MIN, -1000, -33, -32, -31, -17, -16, -15, -9, -8, -2, -1, 0, 1, 2, 3,
                        7, 15, 16, 17, 30, 31, 32, 33, 40, 1000, INT32_MAX};

// The lower bound passed to Scaled is 0 because a square is never negative. Operands are widened
// to int64_t before multiplying, since 65535 * 65535 overflows int. The list must hold at least 19
// values for the prefix loop.
template <class T>
void CheckRealInt(const char* name, const std::vector<T>& values, int64_t hi) {
    for (auto& t : Targets<IntFn<T>>(name, kIntKernels, false)) {
        for (int sf : kFactors) {
            Placed<T> d(values.size(), sizeof(T));
            t.fn(values.data(), d.ptr(), (int)values.size(), sf);
            for (size_t i = 0; i < values.size(); ++i)
                ASSERT_EQ(Scaled((int64_t)values[i] * values[i], sf, 0, hi), (int64_t)d[i])
                    << t.label << " x " << (int64_t)values[i] << " sf " << sf;
            EXPECT_TRUE(d.CanariesIntact()) << t.label;
        }
        // Every length up to two blocks and a bit, in place too.
        for (size_t n = 1; n <= 19; ++n) {
            const std::vector<T> in(values.begin(), values.begin() + n);
            Placed<T> io(n, 0);
            io.Fill(in);
            t.fn(io.ptr(), io.ptr(), (int)n, 1);
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(Scaled((int64_t)in[i] * in[i], 1, 0, hi), (int64_t)io[i]) << t.label << " len " << n;
            EXPECT_TRUE(io.CanariesIntact()) << t.label;
        }
    }
}

// Chosen values stay in front, so the short-prefix runs meet them first, and a fixed seed fills
// the rest from lo to hi inclusive. A list that already has n values is returned unchanged.
template <class T>
std::vector<T> IntValues(std::vector<T> v, int64_t lo, int64_t hi, size_t n) {
    vecmath::Lcg g(99);
    while (v.size() < n) v.push_back((T)(lo + (int64_t)(g.Next() % (uint64_t)(hi - lo + 1))));
    return v;
}

// Eight-bit inputs are tested exhaustively. The 16-bit lists sit on limits: 181 squared is 32761
// and fits int16_t while 182 squared is 33124 and does not, and 46340 and 46341 lie on either side
// of the square root of 2^31.
TEST(Sqr, IntegerKernelsAgainstExactArithmetic) {
    std::vector<uint8_t> all8(256);
    for (int i = 0; i < 256; ++i) all8[i] = (uint8_t)i;
    CheckRealInt<uint8_t>("ownkzrsSqr_8u", all8, 255);
    CheckRealInt<uint16_t>("ownkzrsSqr_16u",
                           IntValues<uint16_t>({0, 1, 3, 5, 7, 181, 182, 255, 256, 46340, 46341, 65535, 65534,
                                                32768, 40000},
                                               0, 65535, 300),
                           65535);
    CheckRealInt<int16_t>("ownkzrsSqr_16s_ASM",
                          IntValues<int16_t>({0, 1, -1, 3, -5, 7, 181, -181, 182, -32768, 32767, -32767,
                                              46, -300},
                                             -32768, 32767, 300),
                          32767);
}

TEST(Sqr, ComplexInt16AgainstExactArithmetic) {
    // The pair (-32768, -32768) has the imaginary part 2^31, one more than a 32-bit signed integer
    // holds, so the expected values are computed in int64_t. Its real part cancels to 0.
    std::vector<int16_t> parts = {3,      4,      1,     2,     200,    200,    -32768, -32768, -32768, 32767,
                                  32767,  -32768, 0,     -32768, -32768, 0,     181,    -181,   1,      1,
                                  -1,     1};
    parts = IntValues<int16_t>(parts, -32768, 32767, 402);
    const size_t n = parts.size() / 2;
    for (auto& t : Targets<IntFn<KzrComplex16s>>("ownkzrsSqr_16sc_ASM", kIntKernels, false)) {
        for (int sf : kFactors) {
            for (size_t len : {n, (size_t)1, (size_t)3, (size_t)5}) {
                Placed<KzrComplex16s> d(len, 4);
                t.fn(reinterpret_cast<const KzrComplex16s*>(parts.data()), d.ptr(), (int)len, sf);
                for (size_t i = 0; i < len; ++i) {
                    const int64_t re = parts[2 * i], im = parts[2 * i + 1];
                    ASSERT_EQ(Scaled(re * re - im * im, sf, -32768, 32767), d[i].re)
                        << t.label << " (" << re << ", " << im << ") sf " << sf;
                    ASSERT_EQ(Scaled(2 * re * im, sf, -32768, 32767), d[i].im)
                        << t.label << " (" << re << ", " << im << ") sf " << sf;
                }
                EXPECT_TRUE(d.CanariesIntact()) << t.label;
            }
        }
    }
}

// The named cases of the integer squares.
TEST(Sqr, IntegerAnchors) {
    // The rows with factor 1 are ties: 9/2, 25/2 and 49/2 go to the even 4, 12 and 24. With factor
    // 16, 181 gives 32761/65536, just below one half, and 182 gives 33124/65536, just above it.
    struct Case8 {
        uint8_t x;
        int sf;
        uint8_t y;
    } c8[] = {{15, 0, 225}, {16, 0, 255}, {3, 1, 4},   {5, 1, 12},   {7, 1, 24}, {3, 2, 2},
              {181, 16, 0}, {182, 16, 1}, {255, 17, 0}, {0, -8, 0}, {1, -8, 255}};
    for (auto& t : Targets<IntFn<uint8_t>>("ownkzrsSqr_8u", kIntKernels, false))
        for (const Case8& c : c8) {
            // The start value 77 is not an expected result in the table, so a kernel that writes
            // nothing fails.
            uint8_t y = 77;
            t.fn(&c.x, &y, 1, c.sf);
            EXPECT_EQ(c.y, y) << t.label << " " << (int)c.x << " sf " << c.sf;
        }
    for (auto& t : Targets<IntFn<uint16_t>>("ownkzrsSqr_16u", kIntKernels, false)) {
        const uint16_t x[4] = {255, 256, 46340, 46341};
        uint16_t y[4];
        t.fn(x, y, 2, 0);
        // Divided by 2^32, the square of 46340 is just under one half and that of 46341 just over,
        // so they round to 0 and 1.
        t.fn(x + 2, y + 2, 2, 32);
        EXPECT_EQ(65025, y[0]);
        EXPECT_EQ(65535, y[1]);
        EXPECT_EQ(0, y[2]);
        EXPECT_EQ(1, y[3]) << t.label;
    }
    for (auto& t : Targets<IntFn<int16_t>>("ownkzrsSqr_16s_ASM", kIntKernels, false)) {
        const int16_t x[3] = {-32768, 181, -32768};
        int16_t y[3];
        t.fn(x, y, 2, 0);
        // The square of -32768 is 2^30, and divided by 2^31 it is exactly one half. The tie goes
        // to the even 0.
        t.fn(x + 2, y + 2, 1, 31);
        EXPECT_EQ(32767, y[0]);
        EXPECT_EQ(32761, y[1]);
        EXPECT_EQ(0, y[2]) << t.label;
    }
    for (auto& t : Targets<IntFn<KzrComplex16s>>("ownkzrsSqr_16sc_ASM", kIntKernels, false)) {
        const KzrComplex16s x[3] = {{3, 4}, {1, 2}, {200, 200}};
        KzrComplex16s y[3];
        t.fn(x, y, 1, 0);
        // For (1, 2) the real part is -3, halved to -1.5 and rounded to the even -2, and the
        // imaginary part 4 becomes 2. The next call gives 2 * 200 * 200 = 80000, which saturates.
        t.fn(x + 1, y + 1, 1, 1);
        t.fn(x + 2, y + 2, 1, 0);
        EXPECT_EQ(-7, y[0].re);
        EXPECT_EQ(24, y[0].im);
        EXPECT_EQ(-2, y[1].re);
        EXPECT_EQ(2, y[1].im);
        EXPECT_EQ(0, y[2].re);
        EXPECT_EQ(32767, y[2].im) << t.label;
    }
}

}  // namespace
