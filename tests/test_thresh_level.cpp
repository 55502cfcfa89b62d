// Level, absolute-value and complex magnitude thresholds: every build of
// every kernel against a scalar model of its rule (bit for bit, NaN payloads
// and signed zeros included), over every length and placement, out of place,
// with the destination equal to the source, and in place; the direction
// flags; the specified examples; and the 32fc level kernels, whose factor
// comes from the reciprocal square-root estimate, against the exact scaling
// with a tolerance and across builds bit for bit.
#include <math.h>
#include <string.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "elemwise_harness.h"
#include "kzrtest.h"

namespace {

using elemtest::Bits32;
using elemtest::Bits64;
using elemtest::F32;
using elemtest::F64;

// Plain C++ comparisons as the rules state them (the element first).
template <class T>
T Min(T a, T b) { return a < b ? a : b; }
// Ties and NaN operands fail the comparison in Min and in Max, so both then return the second
// argument. With the element first, a NaN element becomes the level, and -0.0 against a level of
// +0.0 becomes +0.0. Swapping the arguments would change those expected bits.
template <class T>
T Max(T a, T b) { return a > b ? a : b; }

// Floating-point negation is written as 0 - level so that a level of 0.0 yields +0.0, where unary
// minus would yield -0.0. Integers are negated in unsigned arithmetic, which wraps instead of
// overflowing: -32768 as int16_t and INT32_MIN as int32_t both come back unchanged.
template <class T>
T Negated(T level) {
    if constexpr (std::is_floating_point<T>::value) return (T)0 - level;
    else return (T)(0u - (uint32_t)level);
}

// Upper caps elements at the level and Lower raises them to it. GTAbs limits the magnitude from
// above and LTAbs from below, both treating the two signs separately.
enum class Rule { Upper, Lower, GTAbs, LTAbs };

// Reference result for one element. It is compared bit for bit, so operand order and the handling
// of sign bits matter as much as the numeric value.
template <class T>
T Model(Rule rule, T x, T level) {
    switch (rule) {
        case Rule::Upper: return Min(x, level);
        case Rule::Lower: return Max(x, level);
        // The upper bound is applied before the lower one, which decides the outcome for a
        // negative level: with level -2, Min gives at most -2 and Max then lifts everything to 2.
        case Rule::GTAbs: return Max(Min(x, level), Negated(level));
        default: break;
    }
    if constexpr (std::is_floating_point<T>::value) {
        using U = typename std::conditional<sizeof(T) == 4, uint32_t, uint64_t>::type;
        // The floating-point LTAbs rule works on the bit pattern: clear the sign, raise the
        // magnitude to the level, then put the sign back. With level 2, -0.0 becomes -2.0 and -3.5
        // stays -3.5. A NaN magnitude loses the comparison and becomes the level, carrying the
        // element's sign bit.
        const U sign = (U)1 << (8 * sizeof(T) - 1);
        U bx, bl;
        memcpy(&bx, &x, sizeof x);
        const T m = [&] { U b = bx & ~sign; T v; memcpy(&v, &b, sizeof v); return v; }();
        const T r = Max(m, level);
        memcpy(&bl, &r, sizeof r);
        // The sign is ORed in, not assigned, so a negative level that wins the Max stays negative
        // even for an element with a clear sign bit.
        bl |= bx & sign;
        T out;
        memcpy(&out, &bl, sizeof out);
        return out;
    } else {
        // Zero belongs to the non-negative side, so 0 with level 5 gives 5, while -3 gives Min(-3,
        // -5) = -5. A level of -32768 negates to itself, which sends each negative int16_t element
        // to -32768 and leaves the others alone.
        return x >= 0 ? Max(x, level) : Min(x, Negated(level));
    }
}

// ---------------------------------------------------------------------------
// Real kernels: one table, calls bound to a uniform (src, dst, len).
// ---------------------------------------------------------------------------
enum class Shape { FlagOut, FlagIn, LevelOut, LevelIn, PtrOut };

// One row per kernel. The shape must match the kernel's real argument list, because Bind casts an
// untyped pointer on the strength of it alone.
struct RealKernel {
    const char* name;
    const char* builds;
    Shape shape;
    Rule rule;  // for the flag kernels: the rule of the upper direction
    // gtFlag values giving the upper threshold: "1" (32f) or "nonzero".
    bool upperOnlyForOne;
};

// Common call form for the sweeps. Kernels that work in place ignore the source argument, so their
// input must already be in the destination buffer.
template <class T>
using Call = std::function<void(const T*, T*, int)>;

// Wraps an untyped kernel pointer in the common call form, with level and flag stored in the
// closure by copy. The returned object therefore stays usable after this function's parameters are
// gone.
template <class T>
Call<T> Bind(void* fn, Shape shape, T level, int flag) {
    switch (shape) {
        case Shape::FlagOut:
            return [=](const T* s, T* d, int n) { reinterpret_cast<void (*)(T, const T*, T*, int, int)>(fn)(level, s, d, n, flag); };
        case Shape::FlagIn:
            return [=](const T*, T* d, int n) { reinterpret_cast<void (*)(T, T*, int, int)>(fn)(level, d, n, flag); };
        case Shape::LevelOut:
            return [=](const T* s, T* d, int n) { reinterpret_cast<void (*)(const T*, T*, int, T)>(fn)(s, d, n, level); };
        case Shape::LevelIn:
            return [=](const T*, T* d, int n) { reinterpret_cast<void (*)(T*, int, T)>(fn)(d, n, level); };
        default:
            // The address taken here is that of the closure's own copy of the level, which lives
            // as long as the callable does. Capturing by reference would leave the kernel reading
            // a dead parameter.
            return [=](const T* s, T* d, int n) { reinterpret_cast<void (*)(const T*, T*, int, const T*)>(fn)(s, d, n, &level); };
    }
}

bool InPlaceShape(Shape s) { return s == Shape::FlagIn || s == Shape::LevelIn; }

// The primary template is left undefined, so using an element type without its own table is a
// compile error rather than an empty test.
template <class T>
struct RealTable;

template <>
struct RealTable<float> {
    static std::vector<RealKernel> Kernels() {
        return {{"ownkzrsThresh_32f", "j2 j5 j6", Shape::FlagOut, Rule::Upper, true},
                {"ownkzrsThresh_32f_I", "j2 j5 j6", Shape::FlagIn, Rule::Upper, true},
                {"ownkzrsThreshold_GTAbs_32f", "j2 j5 j6", Shape::PtrOut, Rule::GTAbs, false},
                {"ownkzrsThreshold_LTAbs_32f", "j2 j5 j6", Shape::PtrOut, Rule::LTAbs, false}};
    }
    // The last level is a quiet NaN. Each comparison with it fails, so the Upper and Lower rules
    // turn all elements into the level itself.
    static std::vector<float> Levels() { return {0.5f, 0.0f, 3.0f, -2.0f, F32(0x7FC00000)}; }
};
template <>
struct RealTable<double> {
    static std::vector<RealKernel> Kernels() {
        return {{"ownkzrsThresh_64f", "j2 j5 j6 j7", Shape::FlagOut, Rule::Upper, false},
                {"ownkzrsThresh_64f_I", "j2 j5 j6 j7", Shape::FlagIn, Rule::Upper, false},
                {"ownkzrsThreshold_GTAbs_64f", "j2 j5 j6", Shape::PtrOut, Rule::GTAbs, false},
                {"ownkzrsThreshold_LTAbs_64f", "j2 j5 j6", Shape::PtrOut, Rule::LTAbs, false}};
    }
    static std::vector<double> Levels() { return {0.5, 0.0, 3.0, -2.0, F64(0x7FF8000000000000ull)}; }
};
template <>
struct RealTable<int16_t> {
    static std::vector<RealKernel> Kernels() {
        return {{"ownkzrsThresh_16s", "j2 j5 j6 j7", Shape::FlagOut, Rule::Upper, false},
                {"ownkzrsThreshold_GTAbs_16s", "j2 j5 j6 j7", Shape::LevelOut, Rule::GTAbs, false},
                {"ownkzrsThreshold_LTAbs_16s", "j2 j5 j6 j7", Shape::LevelOut, Rule::LTAbs, false}};
    }
    // The two extremes matter most: -32768 has no positive counterpart, and 32767 makes -32768 the
    // one value whose magnitude exceeds the level.
    static std::vector<int16_t> Levels() { return {5, 0, 1, 32767, -32768, -5}; }
};
template <>
struct RealTable<int32_t> {
    static std::vector<RealKernel> Kernels() {
        return {{"ownkzrsThreshold_LT_32s", "j2 j5 j6 j7", Shape::LevelOut, Rule::Lower, false},
                {"ownkzrsThreshold_GT_32s", "j2 j5 j6 j7", Shape::LevelOut, Rule::Upper, false},
                {"ownkzrsThreshold_LT_32s_I", "j2 j5 j6 j7", Shape::LevelIn, Rule::Lower, false},
                {"ownkzrsThreshold_GT_32s_I", "j2 j5 j6 j7", Shape::LevelIn, Rule::Upper, false},
                {"ownkzrsThreshold_GTAbs_32s", "j2 j5 j6 j7", Shape::LevelOut, Rule::GTAbs, false},
                {"ownkzrsThreshold_LTAbs_32s", "j2 j5 j6 j7", Shape::LevelOut, Rule::LTAbs, false}};
    }
    // As for 16 bits, INT32_MIN covers the level whose negation wraps to itself, and the negative
    // level -5 covers bounds that cross over in the GTAbs rule.
    static std::vector<int32_t> Levels() { return {5, 0, 1, INT32_MAX, INT32_MIN, -5}; }
};

// Data around the level with the type's special values mixed in.
template <class T>
std::vector<T> RealData(size_t n, T level, uint32_t seed) {
    // A fixed seed makes the data repeatable, so a failing element can be reproduced by running
    // the same test again.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<double> around(-4.0, 4.0);
    std::uniform_int_distribution<uint64_t> bits;
    std::vector<T> v(n);
    for (size_t i = 0; i < n; ++i) {
        const int p = pick(rng);
        if constexpr (std::is_floating_point<T>::value) {
            using L = std::numeric_limits<T>;
            // The level and its negative are included because exact ties are where the operand
            // order of the comparison shows, notably for zeros of opposite sign.
            const T specials[] = {L::quiet_NaN(), -L::quiet_NaN(), L::signaling_NaN(), L::infinity(),
                                  -L::infinity(), (T)0, -(T)0, L::denorm_min(), -L::max(), level,
                                  -level, L::min()};
            if (p < 2) {
                T s = specials[bits(rng) % (sizeof specials / sizeof specials[0])];
                // Half of the zeros drawn have their sign flipped, so both signs also turn up for
                // entries that are zero only because the level is.
                if (s == (T)0 && (bits(rng) & 1)) s = -s;
                v[i] = s;
            } else if (p == 2) {
                // Random bits of the element's own size reach NaN payloads, denormals and extreme
                // exponents that the fixed list does not hold.
                uint64_t b = bits(rng);
                memcpy(&v[i], &b, sizeof(T));
            } else {
                // level == level is false only for NaN. A NaN or zero scale would make all the
                // ordinary values NaN or zero, so 1.0 replaces it. With level 3 the values spread
                // over -12 to 12, on both sides of both bounds.
                const double l = level == level && level != 0 ? (double)level : 1.0;
                v[i] = (T)(around(rng) * l);
            }
        } else {
            using L = std::numeric_limits<T>;
            // The neighbours of the level are computed in 64 bits, so the step past a type's limit
            // does not overflow. The cast back then wraps: for int16_t, 32767 + 1 becomes -32768.
            const T specials[] = {L::min(), L::max(), 0, level, Negated(level), (T)((int64_t)level + 1),
                                  (T)((int64_t)level - 1), (T)-1, 1};
            if (p < 3) {
                v[i] = specials[bits(rng) % (sizeof specials / sizeof specials[0])];
            } else if (p < 5) {
                v[i] = (T)bits(rng);
            } else {
                const double x = around(rng) * (level != 0 ? (double)level : 8.0);
                // Clamping comes before the cast because converting an out-of-range double to an
                // integer is undefined. With level 32767 the product can reach about 131068, far
                // outside int16_t.
                v[i] = (T)(x < L::min() ? L::min() : x > L::max() ? L::max() : x);
            }
        }
    }
    return v;
}

// Runs each kernel in the type's table with each level, each flag value where it has one, and each
// build. The expected output is computed once per flag and shared by the builds, so agreement with
// the model also means agreement between builds.
template <class T>
void CheckRealKernels() {
    const std::vector<T> levels = RealTable<T>::Levels();
    // Data is made for the last sweep length, which has to be the longest one, since src and want
    // are sized from it.
    const size_t n = (size_t)elemtest::SweepLengths().back();
    uint32_t seed = 1;
    for (const RealKernel& k : RealTable<T>::Kernels()) {
        // Builds are fetched as void pointers because the signatures differ from row to row; Bind
        // restores the type.
        const auto builds = kzrtest::Builds<void*>(k.name, k.builds);
        const bool flagged = k.shape == Shape::FlagOut || k.shape == Shape::FlagIn;
        for (T level : levels) {
            const std::vector<T> src = RealData<T>(n, level, seed++);
            // Flags 2 and -1 tell the two conventions apart: a kernel that tests for exactly 1
            // treats them as lower, one that tests for nonzero treats them as upper. Kernels
            // without a flag run once with a dummy 0.
            for (int flag : flagged ? std::vector<int>{0, 1, 2, -1} : std::vector<int>{0}) {
                const bool upper = k.upperOnlyForOne ? flag == 1 : flag != 0;
                // For flag kernels the rule follows from the direction just worked out; the rule
                // in the table decides only for the others.
                const Rule rule = flagged ? (upper ? Rule::Upper : Rule::Lower) : k.rule;
                std::vector<T> want(n);
                for (size_t i = 0; i < n; ++i) want[i] = Model(rule, src[i], level);
                for (auto& b : builds) {
                    const std::string label = std::string(b.build.name) + "_" + k.name + " level " +
                                              std::to_string((double)level) + " flag " + std::to_string(flag);
                    const Call<T> call = Bind<T>(b.fn, k.shape, level, flag);
                    // The final true asks the sweep for source and destination in the same buffer,
                    // the only arrangement an in-place kernel can have.
                    if (InPlaceShape(k.shape)) {
                        elemtest::Sweep(label, src, want, call, true);
                    } else {
                        elemtest::Sweep(label, src, want, call);
                        // The destination may be the source.
                        elemtest::Sweep(label + " dst=src", src, want, call, true);
                    }
                    // Leaving at the first fatal failure keeps one broken kernel from repeating
                    // its failure across the remaining levels and flags.
                    if (testing::Test::HasFatalFailure()) return;
                }
            }
        }
    }
}

TEST(ThreshLevel, EveryRealKernelAgainstItsRule32f) { CheckRealKernels<float>(); }
TEST(ThreshLevel, EveryRealKernelAgainstItsRule64f) { CheckRealKernels<double>(); }
TEST(ThreshLevel, EveryRealKernelAgainstItsRule16s) { CheckRealKernels<int16_t>(); }
TEST(ThreshLevel, EveryRealKernelAgainstItsRule32s) { CheckRealKernels<int32_t>(); }

// The specified examples, and what the direction flag selects.
TEST(ThreshLevel, SpecifiedExamples) {
    using Fn32f = void (*)(float, const float*, float*, int, int);
    using Fn64f = void (*)(double, const double*, double*, int, int);
    const float nan = F32(0x7FC00000);
    const float src[3] = {-1.0f, nan, 2.0f};
    for (auto& b : kzrtest::Builds<Fn32f>("ownkzrsThresh_32f", "j2 j5 j6")) {
        for (int flag : {0, 1, 2, -1}) {
            float d[3];
            b.fn(0.5f, src, d, 3, flag);
            // The single-precision kernel takes only flag 1 as upper, unlike the double-precision
            // one further down, where any nonzero flag is upper.
            const bool upper = flag == 1;
            // Upper keeps -1 and cuts 2 to 0.5; lower raises -1 to 0.5 and keeps 2. The NaN in the
            // middle becomes the level in both directions.
            EXPECT_EQ(upper ? -1.0f : 0.5f, d[0]) << b.build.name << " flag " << flag;
            EXPECT_EQ(0.5f, d[1]) << b.build.name << " flag " << flag;
            EXPECT_EQ(upper ? 0.5f : 2.0f, d[2]) << b.build.name << " flag " << flag;
        }
        // -0.0 with a level of +0.0 becomes +0.0 either way.
        const float mz = -0.0f;
        for (int flag : {0, 1}) {
            float d = 1;
            b.fn(0.0f, &mz, &d, 1, flag);
            // The bits are compared because -0.0 == +0.0 holds, so a value comparison would accept
            // the wrong zero. Starting d at 1 also exposes a kernel that writes nothing.
            EXPECT_EQ(0u, Bits32(d)) << b.build.name;
        }
    }
    for (auto& b : kzrtest::Builds<Fn64f>("ownkzrsThresh_64f", "j2 j5 j6 j7")) {
        const double s[3] = {-1.0, (double)nan, 2.0};
        for (int flag : {0, 1, 2, -1}) {
            double d[3];
            b.fn(0.5, s, d, 3, flag);
            // Flags 2 and -1 select the upper threshold here, so they share their expected values
            // with flag 1.
            const bool upper = flag != 0;
            EXPECT_EQ(upper ? -1.0 : 0.5, d[0]) << b.build.name << " flag " << flag;
            EXPECT_EQ(0.5, d[1]) << b.build.name << " flag " << flag;
            EXPECT_EQ(upper ? 0.5 : 2.0, d[2]) << b.build.name << " flag " << flag;
        }
    }
    using Fn16s = void (*)(const int16_t*, int16_t*, int, int16_t);
    for (auto& b : kzrtest::Builds<Fn16s>("ownkzrsThreshold_LTAbs_16s", "j2 j5 j6 j7")) {
        const int16_t s[5] = {0, -3, 3, -5, -32768};
        int16_t d[5];
        b.fn(s, d, 5, 5);
        // Zero moves to +5 and -3 to -5, while -5 is a tie and stays. The magnitude of -32768 does
        // not fit in int16_t, so a plain absolute value would wrap; the element must come through
        // untouched.
        const int16_t want[5] = {5, -5, 5, -5, -32768};
        EXPECT_EQ(0, memcmp(d, want, sizeof d)) << b.build.name;
        // No magnitude is below zero, so level 0 has to act as a plain copy.
        b.fn(s, d, 5, 0);
        EXPECT_EQ(0, memcmp(d, s, sizeof d)) << b.build.name;
    }
    for (auto& b : kzrtest::Builds<Fn16s>("ownkzrsThreshold_GTAbs_16s", "j2 j5 j6 j7")) {
        const int16_t s[3] = {-32768, 32767, -7};
        int16_t d[3];
        // The bounds are -32767 and 32767, which makes -32768 the single value that has to move.
        b.fn(s, d, 3, 32767);
        EXPECT_EQ(-32767, d[0]) << b.build.name;
        EXPECT_EQ(32767, d[1]) << b.build.name;
        EXPECT_EQ(-7, d[2]) << b.build.name;
    }
    using Fn32s = void (*)(const int32_t*, int32_t*, int, int32_t);
    for (auto& b : kzrtest::Builds<Fn32s>("ownkzrsThreshold_GTAbs_32s", "j2 j5 j6 j7")) {
        const int32_t s[4] = {INT32_MIN, 11, -10, 7};
        int32_t d[4];
        b.fn(s, d, 4, 10);
        // INT32_MIN has to be clamped to -10 like any other large negative number, although its
        // magnitude does not fit in 32 bits.
        const int32_t want[4] = {-10, 10, -10, 7};
        EXPECT_EQ(0, memcmp(d, want, sizeof d)) << b.build.name;
    }
    using FnAbs32f = void (*)(const float*, float*, int, const float*);
    for (auto& b : kzrtest::Builds<FnAbs32f>("ownkzrsThreshold_LTAbs_32f", "j2 j5 j6")) {
        const float s[5] = {-0.0f, 0.0f, -3.5f, F32(0x80000001), 7.0f};
        float d[5];
        const float zero = 0.0f, two = 2.0f;
        // Level 0 must return the input bit for bit. This includes -0.0 and the smallest negative
        // denormal, which a kernel flushing denormals to zero would lose.
        b.fn(s, d, 5, &zero);
        EXPECT_EQ(0, memcmp(d, s, sizeof d)) << b.build.name;
        b.fn(s, d, 5, &two);
        // Even the negative zero and the negative denormal keep their sign when raised, giving -2
        // and not 2.
        const float want[5] = {-2.0f, 2.0f, -3.5f, -2.0f, 7.0f};
        EXPECT_EQ(0, memcmp(d, want, sizeof d)) << b.build.name;
    }
}

// ===========================================================================
// Complex thresholds
// ===========================================================================
template <class C>
struct Comp;
template <>
struct Comp<KzrComplex16s> { using T = int16_t; };
template <>
struct Comp<KzrComplex32f> { using T = float; };
template <>
struct Comp<KzrComplex64f> { using T = double; };

template <class C>
C Make(typename Comp<C>::T re, typename Comp<C>::T im) {
    C c;
    c.re = re;
    c.im = im;
    return c;
}

// Comparing bytes lets a NaN match an identical NaN and tells -0.0 from +0.0, neither of which ==
// does.
template <class C>
bool SameBits(const C& a, const C& b) { return memcmp(&a, &b, sizeof a) == 0; }

// Squared magnitude in the element's precision (16sc exact).
double SquaredMagnitude(const KzrComplex16s& c) { return (double)c.re * c.re + (double)c.im * c.im; }
// The arithmetic stays in float on purpose, so that overflow and underflow enter the expected
// decision: a part of 1e25 gives an infinite square, and one of 1e-30 gives zero.
float SquaredMagnitude(const KzrComplex32f& c) {
    const float a = c.re * c.re, b = c.im * c.im;
    return a + b;
}
// Double precision has the same limits further out: a part of 3e200 squares to infinity.
double SquaredMagnitude(const KzrComplex64f& c) {
    const double a = c.re * c.re, b = c.im * c.im;
    return a + b;
}

// Squaring drops the sign of the level, so -7 selects the same elements as 7. For 16sc the product
// is formed in double, matching the type of the squared magnitude.
template <class C, class L>
auto SquaredLevel(L level) {
    if constexpr (std::is_same<C, KzrComplex16s>::value) return (double)level * level;
    else return level * level;
}

// Value thresholds: LT replaces when s < t, GT when s > t; an unordered
// comparison (a NaN s or level) counts as above the level, or as below it
// where `unorderedBelow` (the j2 64fc kernels).
template <class C, class L>
C ModelValue(bool gt, const C& x, L level, const C& value, bool unorderedBelow) {
    const auto s = SquaredMagnitude(x);
    const auto t = SquaredLevel<C>(level);
    // A value unequal to itself is NaN, and one such operand is enough to make the comparison
    // unordered.
    const bool unordered = s != s || t != t;
    // Both comparisons are strict, so an element exactly on the level is kept by LT and GT alike:
    // (3, 4) with level 5 compares 25 with 25. In the unordered case GT replaces and LT keeps, and
    // unorderedBelow reverses both.
    const bool replace = unordered ? gt != unorderedBelow : gt ? s > t : s < t;
    return replace ? value : x;
}

template <class C>
std::vector<C> ComplexData(size_t n, double level, uint32_t seed) {
    using T = typename Comp<C>::T;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), scale(0.0, 2.0);
    std::uniform_int_distribution<uint64_t> bits;
    std::vector<C> v(n);
    // The magnitudes are scaled by the absolute level. Zero and NaN give no usable scale, so 4
    // stands in for them.
    const double l = level != 0 && level == level ? fabs(level) : 4.0;
    for (size_t i = 0; i < n; ++i) {
        const int p = pick(rng);
        double re, im;
        // Points are redrawn until they lie inside the unit circle, which gives evenly spread
        // directions, and outside radius 0.01, which keeps the division by r well behaved.
        do {
            re = unit(rng);
            im = unit(rng);
        } while (re * re + im * im > 1 || re * re + im * im < 1e-4);
        // Dividing by r leaves just the direction, and the new length runs from 0 to twice the
        // level. With level 5 that is 0 to 10, so about half of these elements fall on each side.
        const double r = sqrt(re * re + im * im), m = l * scale(rng) / r;
        if constexpr (std::is_floating_point<T>::value) {
            using Lim = std::numeric_limits<T>;
            // Parts 3 and 4 can combine into an exact tie with level 5. Half the largest value
            // overflows when squared in either precision; in float 1e25 does so too, while 1e-30
            // squares to zero although the element is not zero.
            const T specials[] = {Lim::quiet_NaN(), Lim::signaling_NaN(), -Lim::infinity(), Lim::infinity(),
                                  (T)0, -(T)0, Lim::denorm_min(), Lim::max() / 2, (T)3, (T)4, (T)1e-30,
                                  (T)-1e25};
            if (p == 0) {
                const size_t ns = sizeof specials / sizeof specials[0];
                // The two parts are drawn independently, so a NaN or infinity often sits beside an
                // ordinary number.
                v[i] = Make<C>(specials[bits(rng) % ns], specials[bits(rng) % ns]);
            } else if (p == 1) {
                v[i] = Make<C>((T)0, (T)0);
            } else {
                v[i] = Make<C>((T)(re * m), (T)(im * m));
            }
        } else {
            // Two parts of -32768 give the largest squared magnitude, 2^31, one more than a signed
            // 32-bit integer holds. The pairs 3, 4 and 6, 8 tie with levels 5 and 10.
            const T specials[] = {-32768, 32767, 0, -1, 1, 3, 4, 6, 8};
            if (p == 0) {
                v[i] = Make<C>(specials[bits(rng) % 9], specials[bits(rng) % 9]);
            } else if (p == 1) {
                v[i] = Make<C>((T)bits(rng), (T)bits(rng));
            } else {
                const double cre = re * m, cim = im * m;
                // Limiting to the 16-bit range first keeps the cast defined; with level 32767 a
                // part can come close to 65534.
                v[i] = Make<C>((T)fmax(-32768, fmin(32767, cre)), (T)fmax(-32768, fmin(32767, cim)));
            }
        }
    }
    return v;
}

// The replacement value is passed as a struct by value, so this alias must agree with the kernels'
// calling convention exactly.
template <class C, class L>
using ValueFn = void (*)(const C*, C*, int, L, C);
template <class C, class L>
using ValueInFn = void (*)(C*, int, L, C);

// Tests an LT kernel and its GT partner on the same data, and their in-place forms when names are
// given. The two in-place names must be both set or both null, since only the first is tested.
template <class C, class L>
void CheckValueKernels(const char* lt, const char* gt, const char* builds, const char* ltI, const char* gtI,
                       std::vector<L> levels, C value, bool j2UnorderedBelow = false) {
    const size_t n = (size_t)elemtest::SweepLengths().back();
    uint32_t seed = 77;
    for (L level : levels) {
        const std::vector<C> src = ComplexData<C>(n, (double)level, seed++);
        for (bool isGt : {false, true}) {
            // Two expected outputs are kept because the j2 build may treat unordered comparisons
            // differently. They are identical unless j2UnorderedBelow is set and a NaN is
            // involved.
            std::vector<C> wantOthers(n), wantJ2(n);
            for (size_t i = 0; i < n; ++i) {
                wantOthers[i] = ModelValue(isGt, src[i], level, value, false);
                wantJ2[i] = ModelValue(isGt, src[i], level, value, j2UnorderedBelow);
            }
            for (auto& b : kzrtest::Builds<ValueFn<C, L>>(isGt ? gt : lt, builds)) {
                // Build id 2 is the j2 build, the one measured against its own expectation.
                const std::vector<C>& want = b.build.id == 2 ? wantJ2 : wantOthers;
                const std::string label = std::string(b.build.name) + "_" + (isGt ? gt : lt) + " level " +
                                          std::to_string((double)level);
                auto call = [&](const C* s, C* d, int len) { b.fn(s, d, len, level, value); };
                elemtest::Sweep(label, src, want, call);
                elemtest::Sweep(label + " dst=src", src, want, call, true);
                if (testing::Test::HasFatalFailure()) return;
            }
            if (ltI == nullptr) continue;
            for (auto& b : kzrtest::Builds<ValueInFn<C, L>>(isGt ? gtI : ltI, builds)) {
                const std::vector<C>& want = b.build.id == 2 ? wantJ2 : wantOthers;
                const std::string label = std::string(b.build.name) + "_" + (isGt ? gtI : ltI);
                // The source argument is unused: the kernel reads and overwrites d.
                elemtest::Sweep(label, src, want, [&](const C*, C* d, int len) { b.fn(d, len, level, value); },
                                true);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

TEST(ThreshComplex, ValueThresholdsAgainstTheirRule) {
    CheckValueKernels<KzrComplex16s, int16_t>("ownkzrsThreshLTValue_16sc", "ownkzrsThreshGTValue_16sc",
                                              "j2 j5 j6 j7", nullptr, nullptr, {5, 0, 1000, 32767, -32768, -7},
                                              Make<KzrComplex16s>(-11, 22));
    // The imaginary part of the replacement is a signaling NaN with a payload. It must arrive with
    // its bits unchanged, which arithmetic on it would not guarantee.
    CheckValueKernels<KzrComplex32f, float>("ownkzrsThreshLTValue_32fc", "ownkzrsThreshGTValue_32fc",
                                            "j5 j6 j7", nullptr, nullptr, {5.0f, 0.0f, 0.01f, -3.0f, F32(0x7FC00000)},
                                            Make<KzrComplex32f>(-1.5f, F32(0x7FA00001)));
    // Level 1e200 squares to infinity, so LT replaces all elements with a finite squared magnitude
    // and GT finds nothing ordered above it. The -0.0 in the replacement checks that its sign
    // survives.
    CheckValueKernels<KzrComplex64f, double>("ownkzrsThreshLTValue_64fc", "ownkzrsThreshGTValue_64fc",
                                             "j2 j5 j6 j7", "ownkzrsThreshLTValue_64fc_I",
                                             "ownkzrsThreshGTValue_64fc_I",
                                             {5.0, 0.0, 1e-3, -3.0, 1e200, F64(0x7FF8000000000000ull)},
                                             Make<KzrComplex64f>(2.5, -0.0), true);
}

TEST(ThreshComplex, ValueThresholdExamples) {
    using Fn16 = ValueFn<KzrComplex16s, int16_t>;
    const KzrComplex16s v = Make<KzrComplex16s>(9, 9);
    // The squared magnitudes are 25, 18, 32 and 2^31, to be compared with 25: a tie, one below,
    // one above, and one too big for a signed 32-bit sum.
    const KzrComplex16s src[4] = {Make<KzrComplex16s>(3, 4), Make<KzrComplex16s>(3, 3), Make<KzrComplex16s>(4, 4),
                                  Make<KzrComplex16s>(-32768, -32768)};
    for (auto& b : kzrtest::Builds<Fn16>("ownkzrsThreshLTValue_16sc", "j2 j5 j6 j7")) {
        KzrComplex16s d[4];
        b.fn(src, d, 4, 5, v);
        EXPECT_TRUE(SameBits(d[0], src[0]) && SameBits(d[1], v) && SameBits(d[2], src[2]) &&
                    SameBits(d[3], src[3]))
            << b.build.name;
        // A squared magnitude of 2^31 held as a signed 32-bit number would turn negative and look
        // smaller than either squared level, 0 or 2^30. The element has to be kept.
        for (int16_t level : {0, -32768}) {
            b.fn(src, d, 4, level, v);
            EXPECT_TRUE(SameBits(d[3], src[3])) << b.build.name << " level " << level;
        }
        // Nothing is strictly below zero, so LT with level 0 copies its input.
        b.fn(src, d, 4, 0, v);
        EXPECT_EQ(0, memcmp(d, src, sizeof d)) << b.build.name;
    }
    for (auto& b : kzrtest::Builds<Fn16>("ownkzrsThreshGTValue_16sc", "j2 j5 j6 j7")) {
        KzrComplex16s d[4];
        b.fn(src, d, 4, 5, v);
        EXPECT_TRUE(SameBits(d[0], src[0]) && SameBits(d[1], src[1]) && SameBits(d[2], v) && SameBits(d[3], v))
            << b.build.name;
        // Even the largest squared level, 2^30 from -32768, is below 2^31, so GT must replace the
        // extreme element at all three levels.
        for (int16_t level : {0, -32768, 32767}) {
            b.fn(src, d, 4, level, v);
            EXPECT_TRUE(SameBits(d[3], v)) << b.build.name << " level " << level;
        }
        const KzrComplex16s z[2] = {Make<KzrComplex16s>(0, 0), Make<KzrComplex16s>(0, -1)};
        // With level 0 the test is 0 > 0 for the first element and 1 > 0 for the second, so only
        // the second is replaced.
        b.fn(z, d, 2, 0, v);
        EXPECT_TRUE(SameBits(d[0], z[0]) && SameBits(d[1], v)) << b.build.name;
    }
    // 64fc elements with a NaN part: the j2 kernels count them below the
    // level (LT replaces, GT keeps), the other builds above it.
    const double nan = F64(0x7FF8000000000000ull);
    const KzrComplex64f w = Make<KzrComplex64f>(9.0, -9.0);
    const KzrComplex64f odd[3] = {Make<KzrComplex64f>(nan, 0.0), Make<KzrComplex64f>(1.0, nan),
                                  Make<KzrComplex64f>(3.0, 3.0)};
    for (bool gt : {false, true}) {
        using Fn64 = ValueFn<KzrComplex64f, double>;
        using Fn64I = ValueInFn<KzrComplex64f, double>;
        const char* name = gt ? "ownkzrsThreshGTValue_64fc" : "ownkzrsThreshLTValue_64fc";
        for (auto& b : kzrtest::Builds<Fn64>(name, "j2 j5 j6 j7")) {
            // True for GT on the other builds and for LT on j2; in the remaining two combinations
            // the NaN elements are kept with their original bits.
            const bool replaced = gt != (b.build.id == 2);
            KzrComplex64f d[3];
            b.fn(odd, d, 3, 5.0, w);
            for (int i = 0; i < 2; ++i)
                EXPECT_TRUE(SameBits(d[i], replaced ? w : odd[i])) << b.build.name << "_" << name << " " << i;
            // The third element is an ordered control: 18 is below 25, so LT replaces it and GT
            // keeps it on all builds.
            EXPECT_TRUE(SameBits(d[2], gt ? odd[2] : w)) << b.build.name << "_" << name;
        }
        const std::string nameI = std::string(name) + "_I";
        for (auto& b : kzrtest::Builds<Fn64I>(nameI.c_str(), "j2 j5 j6 j7")) {
            const bool replaced = gt != (b.build.id == 2);
            // The input is copied afresh for each build because the in-place call overwrites it.
            KzrComplex64f d[3] = {odd[0], odd[1], odd[2]};
            b.fn(d, 3, 5.0, w);
            for (int i = 0; i < 2; ++i)
                EXPECT_TRUE(SameBits(d[i], replaced ? w : odd[i])) << b.build.name << "_" << nameI << " " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Level thresholds
// ---------------------------------------------------------------------------

// 16sc: exact model.
KzrComplex16s ModelLevel16sc(bool upper, const KzrComplex16s& x, int16_t level) {
    const double s = SquaredMagnitude(x), t = (double)level * level;
    if (!(upper ? s > t : s < t)) return x;
    // Zero has no direction to scale along, so it is placed on the real axis at the level, sign
    // included: level -300 gives (-300, 0).
    if (!upper && s == 0) return Make<KzrComplex16s>(level, 0);
    const double f = sqrt(t / s);
    // The bias decides the rounding direction of the truncation. Upper adds almost nothing and so
    // rounds down: (7, 7) at level 5 gives 3.54, then 3. Lower adds just under 1 and so rounds up:
    // (1, 1) at level 10 gives 7.07, then 8. Staying short of 1 keeps an exact 6 from becoming 7.
    const double bias = upper ? F64(0x3DAB7CDFD9D7BDBBull) : F64(0x3FEFFFFFFFFA4190ull);
    auto comp = [&](int16_t c) {
        const double m = fabs((double)c) * f;
        const double r = trunc(m + bias);
        // A lower threshold of -32768 has magnitude 32768, so (100, 0) scales to 32768 and must be
        // capped at 32767. Rounding and capping act on the magnitude and the sign returns
        // afterwards, so both signs behave alike.
        const int v = r > 32767 ? 32767 : (int)r;
        return (int16_t)(c < 0 ? -v : v);
    };
    return Make<KzrComplex16s>(comp(x.re), comp(x.im));
}

// 32fc and 64fc: the exact decision, and the result as far as the model fixes
// it: `exact` when its bits are fixed (kept, zero elements, and for 64fc the
// sqrt(t/s) products), else the ideal scaling level * x / |x| in long double
// to be met within a tolerance.
template <class C>
struct LevelModel {
    C value;
    bool exact;
    long double ire, iim;  // ideal result when not exact
};

// The difference v - v is 0 for finite numbers and NaN for infinities and NaN, so one comparison
// covers both.
template <class T>
bool FiniteT(T v) { return v - v == 0; }

template <class C, class T>
LevelModel<C> ModelLevelFloat(bool upper, const C& x, T level) {
    // The decision uses squares in the element's own precision, so an overflowing or vanishing
    // square steers it just as it does in the value thresholds.
    const T s = SquaredMagnitude(x), t = level * level;
    LevelModel<C> m{x, true, 0, 0};
    if (!(upper ? t < s : s < t)) return m;
    if (!FiniteT(x.re) || !FiniteT(x.im)) return m;  // NaN or infinite parts stay
    // The test is on the squared magnitude, not on the parts. A 32fc element with parts of 1e-30
    // has squares that vanish, so it too becomes (level, +0.0).
    if (!upper && s == 0) {
        m.value = Make<C>(level, (T)0);
        return m;
    }
    if (std::is_same<T, double>::value) {
        const T f = sqrt(t / s);
        // The direct factor counts only while it is meaningful. An infinite s would give a factor
        // of 0, and level 1e200 an infinite one; both go to the ideal scaling below. A zero factor
        // is accepted when t itself is 0, as for level 1e-200.
        if (FiniteT(s) && FiniteT(f) && (f > 0 || t == 0)) {
            m.value = Make<C>(x.re * f, x.im * f);
            return m;
        }
        // For double the ideal scaling uses the absolute level, in line with the sign-free
        // sqrt(t/s) path. Float does not come through here: (3, 4) at level -3 under the upper
        // threshold has the ideal (-1.8, -2.4) in 32fc but (1.8, 2.4) in 64fc.
        level = fabs(level);
    }
    // hypot finds the length without overflowing on the squares, so (3e200, -4e200) has length
    // 5e200. The length cannot be zero here, because a zero element has already returned.
    const long double len = hypot((double)x.re, (double)x.im);
    m.exact = false;
    m.ire = (long double)x.re / len * level;
    m.iim = (long double)x.im / len * level;
    return m;
}

template <class T>
bool Near(T got, long double ideal, long double mag, long double rel) {
    // Within rel of the result's magnitude (so a component near 0 is judged
    // against the whole vector).
    if (!FiniteT(got)) return false;
    long double tol = rel * mag;
    // A floor of four smallest denormals keeps the tolerance from shrinking to nothing when the
    // level is 0 or extremely small.
    const long double tiny = (long double)std::numeric_limits<T>::denorm_min() * 4;
    if (tol < tiny) tol = tiny;
    return fabsl((long double)got - ideal) <= tol;
}

template <class C, class L>
using LevelFn = void (*)(L, const C*, C*, int, int);
template <class C, class L>
using LevelInFn = void (*)(L, C*, int, int);

// Runs the level kernels: `want` from the model where it is exact; where it
// is not, the first build's result, checked against the ideal scaling within
// `rel`; then every build over every length and placement against `want`.
template <class C, class L>
void CheckLevelKernel(const char* name, const char* inPlace, const char* builds, bool upperOnlyForOne,
                      std::vector<L> levels, long double rel) {
    const size_t n = (size_t)elemtest::SweepLengths().back();
    uint32_t seed = 300;
    // The builds are fetched once, ahead of the loops, because the first one also supplies the
    // reference result for all levels and flags.
    const auto fns = kzrtest::Builds<LevelFn<C, L>>(name, builds);
    for (L level : levels) {
        const std::vector<C> src = ComplexData<C>(n, (double)level, seed++);
        for (int flag : {0, 1, 2, -1}) {
            const bool upper = upperOnlyForOne ? flag == 1 : flag != 0;
            std::vector<C> want(n);
            std::vector<bool> exact(n, true);
            for (size_t i = 0; i < n; ++i) {
                if constexpr (std::is_same<C, KzrComplex16s>::value) {
                    want[i] = ModelLevel16sc(upper, src[i], level);
                } else {
                    const LevelModel<C> m = ModelLevelFloat(upper, src[i], level);
                    want[i] = m.value;
                    exact[i] = m.exact;
                }
            }
            // Without a build there is no reference result, and fns[0] below would be out of
            // range.
            if (fns.empty()) return;
            std::vector<C> first(n);
            // One call over the full length supplies the bits for the elements the model leaves
            // open. Those are checked for accuracy first and adopted into want afterwards, so want
            // is complete before a sweep begins.
            fns[0].fn(level, src.data(), first.data(), (int)n, flag);
            for (size_t i = 0; i < n; ++i) {
                if (exact[i]) continue;
                if constexpr (!std::is_same<C, KzrComplex16s>::value) {
                    // The first pass kept only the value and the exact flag, so the ideal parts
                    // are worked out again for the message and the comparison.
                    const LevelModel<C> m = ModelLevelFloat(upper, src[i], level);
                    // A scaled element ends up with the length of the level, so that length is the
                    // measure for the relative error.
                    const long double mag = fabsl((long double)level);
                    ASSERT_TRUE(Near(first[i].re, m.ire, mag, rel) && Near(first[i].im, m.iim, mag, rel))
                        << fns[0].build.name << "_" << name << " level " << (double)level << " flag " << flag
                        << ": (" << (double)src[i].re << ", " << (double)src[i].im << ") gives ("
                        << (double)first[i].re << ", " << (double)first[i].im << "), ideal (" << (double)m.ire
                        << ", " << (double)m.iim << ")";
                    // From here on the first build's bits are the standard: other builds, lengths
                    // and placements must reproduce them exactly, not just lie within the
                    // tolerance.
                    want[i] = first[i];
                }
            }
            for (auto& b : fns) {
                const std::string label =
                    std::string(b.build.name) + "_" + name + " level " + std::to_string((double)level) + " flag " +
                    std::to_string(flag);
                auto call = [&](const C* s, C* d, int len) { b.fn(level, s, d, len, flag); };
                elemtest::Sweep(label, src, want, call);
                elemtest::Sweep(label + " dst=src", src, want, call, true);
                if (testing::Test::HasFatalFailure()) return;
            }
            if (inPlace == nullptr) continue;
            for (auto& b : kzrtest::Builds<LevelInFn<C, L>>(inPlace, builds)) {
                // The in-place kernel is held to the same bits as the out-of-place one, including
                // the adopted inexact results.
                elemtest::Sweep(std::string(b.build.name) + "_" + inPlace, src, want,
                                [&](const C*, C* d, int len) { b.fn(level, d, len, flag); }, true);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

TEST(ThreshComplex, LevelThreshold16sc) {
    // The tolerance is 0 because the 16sc model marks all its results as exact, so Near is not
    // called.
    CheckLevelKernel<KzrComplex16s, int16_t>("ownkzrsThresh_16sc_ASM", nullptr, "j2 j5 j6 j7", false,
                                             {5, 10, 0, 1, 32767, -32768, -300}, 0);
}

TEST(ThreshComplex, LevelThreshold64fc) {
    // Levels 1e200 and 1e-200 have squares that overflow to infinity and vanish to zero, which
    // drives both branches of the 64fc model.
    CheckLevelKernel<KzrComplex64f, double>("ownkzrsThresh_64fc_ASM", nullptr, "j2 j5 j6 j7", false,
                                            {2.0, 0.0, 1e-3, 1e200, 1e-200, -3.0}, 8 * 0x1p-53L);
}

// In float the levels 1e30 and 1e-30 play the same part: their squares are infinity and zero. Only
// flag 1 means upper for these kernels.
TEST(ThreshComplex, LevelThreshold32fc) {
    // One estimate step and one Newton-Raphson step: a few units of 2^-24.
    CheckLevelKernel<KzrComplex32f, float>("ownkzrsThresh_32fcJ1", "ownkzrsThresh_32fc_IJ1", "j5 j6 j7", true,
                                           {5.0f, 0.0f, 1e-3f, 1e30f, 1e-30f, -3.0f}, 8 * 0x1p-24L);
}

TEST(ThreshComplex, LevelThresholdExamples) {
    using Fn16 = LevelFn<KzrComplex16s, int16_t>;
    for (auto& b : kzrtest::Builds<Fn16>("ownkzrsThresh_16sc_ASM", "j2 j5 j6 j7")) {
        const KzrComplex16s up[3] = {Make<KzrComplex16s>(6, 8), Make<KzrComplex16s>(-6, 8), Make<KzrComplex16s>(7, 7)};
        // (6, 8) has length 10 and is halved to (3, 4), with the negative part mirrored. (7, 7)
        // scales to 3.54 in both parts and rounds down to 3.
        const KzrComplex16s upWant[3] = {Make<KzrComplex16s>(3, 4), Make<KzrComplex16s>(-3, 4),
                                         Make<KzrComplex16s>(3, 3)};
        KzrComplex16s d[4];
        b.fn(5, up, d, 3, 1);
        EXPECT_EQ(0, memcmp(d, upWant, sizeof upWant)) << b.build.name;
        const KzrComplex16s lo[4] = {Make<KzrComplex16s>(0, 0), Make<KzrComplex16s>(3, 4), Make<KzrComplex16s>(1, 1),
                                     Make<KzrComplex16s>(-32768, -32768)};
        // Zero goes to (10, 0), (3, 4) doubles exactly to (6, 8), and (1, 1) scales to 7.07 and
        // rounds up to 8. The extreme element is already longer than 10 and stays.
        const KzrComplex16s loWant[4] = {Make<KzrComplex16s>(10, 0), Make<KzrComplex16s>(6, 8),
                                         Make<KzrComplex16s>(8, 8), Make<KzrComplex16s>(-32768, -32768)};
        b.fn(10, lo, d, 4, 0);
        EXPECT_EQ(0, memcmp(d, loWant, sizeof loWant)) << b.build.name;
        // The extreme element with level 0 checks once more that 2^31 is not taken for a negative
        // number, which would count as below 0.
        b.fn(0, lo + 3, d, 1, 0);
        EXPECT_TRUE(SameBits(d[0], lo[3])) << b.build.name;
    }
    using Fn64 = LevelFn<KzrComplex64f, double>;
    for (auto& b : kzrtest::Builds<Fn64>("ownkzrsThresh_64fc_ASM", "j2 j5 j6 j7")) {
        const KzrComplex64f s[3] = {Make<KzrComplex64f>(0, 0), Make<KzrComplex64f>(0, 1), Make<KzrComplex64f>(-0.0, -0.0)};
        KzrComplex64f d[3];
        b.fn(2.0, s, d, 3, 0);
        // (0, 1) has the exact factor sqrt(4 / 1) = 2. The element of two negative zeros yields
        // (2, +0.0), so the signs of its parts are not carried over.
        EXPECT_TRUE(SameBits(d[0], Make<KzrComplex64f>(2, 0)) && SameBits(d[1], Make<KzrComplex64f>(0, 2)) &&
                    SameBits(d[2], Make<KzrComplex64f>(2, 0)))
            << b.build.name;
        // Overflowing squares: scaled onto the circle, not to zero or NaN.
        const KzrComplex64f big[2] = {Make<KzrComplex64f>(3e200, -4e200), Make<KzrComplex64f>(INFINITY, 1.0)};
        b.fn(5.0, big, d, 2, 1);
        EXPECT_NEAR(3.0, d[0].re, 1e-15) << b.build.name;
        EXPECT_NEAR(-4.0, d[0].im, 1e-15) << b.build.name;
        // An element with an infinite part is kept as it is, although its magnitude exceeds the
        // level.
        EXPECT_TRUE(SameBits(d[1], big[1])) << b.build.name;
    }
    using Fn32 = LevelFn<KzrComplex32f, float>;
    for (auto& b : kzrtest::Builds<Fn32>("ownkzrsThresh_32fcJ1", "j5 j6 j7")) {
        // A kept element next to a scaled one is stored unchanged, at every
        // placement; a zero element under the lower threshold is exactly
        // (level, +0.0).
        std::vector<KzrComplex32f> s(9, Make<KzrComplex32f>(0.1f, 0.7f));
        // This is the one element longer than 5: its length is 50, so the factor 0.1 takes it to
        // about (3, -4).
        s[1] = Make<KzrComplex32f>(30.0f, -40.0f);
        s[5] = Make<KzrComplex32f>(-0.0f, 0.0f);
        // Moving the start shifts the scaled and the zero element to other positions in the call
        // and changes the source address and the length, so neighbours meet them in different
        // groupings.
        for (int start = 0; start < 4; ++start) {
            KzrComplex32f d[9];
            b.fn(5.0f, s.data() + start, d, 9 - start, 1);
            for (int i = 0; i < 9 - start; ++i) {
                // start + i is the index in the original array, which identifies the scaled
                // element whatever the start; from start 2 on it is no longer in the range.
                if (start + i == 1) {
                    EXPECT_NEAR(3.0f, d[i].re, 3e-6f) << b.build.name;
                    EXPECT_NEAR(-4.0f, d[i].im, 3e-6f) << b.build.name;
                } else {
                    EXPECT_TRUE(SameBits(d[i], s[start + i])) << b.build.name << " element " << i;
                }
            }
            // The lower direction runs on the same data with level 2. The element at index 5 lands
            // at 5 - start, and its negative zero must not show in the result (2, +0.0).
            b.fn(2.0f, s.data() + start, d, 9 - start, 0);
            if (start <= 5) EXPECT_TRUE(SameBits(d[5 - start], Make<KzrComplex32f>(2.0f, 0.0f))) << b.build.name;
        }
    }
}

}  // namespace
