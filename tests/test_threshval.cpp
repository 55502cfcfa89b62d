// Value thresholds: the checked entry and every kernel of every build that
// has it against the per-element rule (bitwise, NaNs and signed zeros
// included), at lengths around the block sizes and at every element offset
// of source and destination next to a guard page, in place too; levels at
// the elements and at the integer extremes; the entry's checks.
#include <limits>
#include <vector>

#include "vecmath_test.h"

namespace {

using namespace vecmath;

template <class T>
using TwoFn = void (*)(const T*, T*, int, T, T, T, T);
template <class T>
using TwoIFn = void (*)(T*, int, T, T, T, T);
template <class T>
using OneFn = void (*)(const T*, T*, int, T, T);
template <class T>
using OneIFn = void (*)(T*, int, T, T);
typedef KzrStatusCode (*EntryFn)(const float*, float*, int, float, float, float, float);

const char* const kAll = "j2 j5 j6 j7";

// Bitwise composition of the masked terms, as the rules are stated.
template <class T>
T Pick(bool useA, T a, bool useB, T b, bool useC, T c) {
    unsigned char x[sizeof(T)], pa[sizeof(T)], pb[sizeof(T)], pc[sizeof(T)];
    memcpy(pa, &a, sizeof(T));
    memcpy(pb, &b, sizeof(T));
    memcpy(pc, &c, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        x[i] = (unsigned char)((useA ? pa[i] : 0) | (useB ? pb[i] : 0) | (useC ? pc[i] : 0));
    T r;
    memcpy(&r, x, sizeof(T));
    return r;
}

// Levels and values of one call, and the per-element rules.
template <class T>
struct Levels {
    T lvlLT, valLT, lvlGT, valGT;
    T TwoSided(T x) const {
        if (std::numeric_limits<T>::is_integer) {
            const bool below = x < lvlLT, above = x > lvlGT;
            return Pick(below, valLT, above, valGT, !(below || above), x);
        }
        const bool keepLow = lvlLT <= x, keepHigh = !(lvlGT < x);
        return Pick(keepLow && keepHigh, x, !keepLow, valLT, !keepHigh, valGT);
    }
    // One-sided rules use the lower pair for LTValue and the upper for GTValue.
    T LTValue(T x) const {
        const bool keep = std::numeric_limits<T>::is_integer ? !(x < lvlLT) : lvlLT <= x;
        return keep ? x : valLT;
    }
    T GTValue(T x) const {
        const bool repl = std::numeric_limits<T>::is_integer ? x > lvlGT : lvlGT < x;
        return repl ? valGT : x;
    }
};

template <class T>
std::vector<T> Data(size_t n, const Levels<T>& l, uint32_t seed) {
    vecmath::Lcg g(seed);
    std::vector<T> v(n);
    const bool integer = std::numeric_limits<T>::is_integer;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = g.Next();
        switch (r % 9) {
            case 0: v[i] = l.lvlLT; break;  // elements equal to a level stay
            case 1: v[i] = l.lvlGT; break;
            case 2: v[i] = integer ? std::numeric_limits<T>::min() : std::numeric_limits<T>::quiet_NaN(); break;
            case 3: v[i] = integer ? std::numeric_limits<T>::max() : (T)-0.0; break;
            default: v[i] = (T)g.Uniform(-120, 120); break;
        }
    }
    return v;
}

enum class Kind { Two, LT, GT };

template <class T>
T Apply(Kind k, const Levels<T>& l, T x) {
    return k == Kind::Two ? l.TwoSided(x) : k == Kind::LT ? l.LTValue(x) : l.GTValue(x);
}

// Runs `call(src, dst, n)` over lengths around the blocks (1, 2, 3, 5, and
// just above multiples of 8 and 16) at every element offset of both
// pointers, and in place, against the rule.
template <class T, class Call>
void Sweep(const std::string& label, Kind kind, const Levels<T>& l, bool inPlaceOnly, Call call) {
    const size_t lens[] = {1, 2, 3, 5, 8, 9, 16, 17, 25, 33, 70};
    vecmath::Arena srcArena(80 * sizeof(T) + 32), dstArena(80 * sizeof(T) + 32);
    for (size_t n : lens) {
        const std::vector<T> in = Data<T>(n, l, (uint32_t)n * 7 + 1);
        std::vector<T> want(n);
        for (size_t i = 0; i < n; ++i) want[i] = Apply(kind, l, in[i]);
        for (size_t os = 0; os < 16; os += sizeof(T)) {
            for (size_t od = 0; od <= 16; od += sizeof(T)) {  // 16: in place
                if (inPlaceOnly && od != 16) continue;
                Placed<T> s(n, os, &srcArena), d(n, od == 16 ? os : od, &dstArena);
                s.Fill(in);
                T* dst = od == 16 ? s.ptr() : d.ptr();
                call(s.ptr(), dst, (int)n);
                const std::vector<T> got = od == 16 ? s.Get() : d.Get();
                const long at = vecmath::FirstDifference(want, got);
                ASSERT_EQ(-1, at) << label << " len " << n << " offsets " << os << "/" << od;
                EXPECT_TRUE(s.CanariesIntact() && d.CanariesIntact()) << label;
                if (od != 16) EXPECT_EQ(-1, vecmath::FirstDifference(in, s.Get())) << label << " wrote its source";
            }
        }
    }
}

template <class T>
void TwoSidedKernels(const char* name, const std::vector<Levels<T>>& levels) {
    for (const Levels<T>& l : levels) {
        for (auto& t : Targets<TwoFn<T>>(name, kAll, false))
            Sweep<T>(t.label, Kind::Two, l, false,
                     [&](const T* s, T* d, int n) { t.fn(s, d, n, l.lvlLT, l.valLT, l.lvlGT, l.valGT); });
        for (auto& t : Targets<TwoIFn<T>>((std::string(name) + "_I").c_str(), kAll, false))
            Sweep<T>(t.label, Kind::Two, l, true,
                     [&](const T*, T* d, int n) { t.fn(d, n, l.lvlLT, l.valLT, l.lvlGT, l.valGT); });
    }
}

template <class T>
void OneSidedKernel(const char* name, const char* builds, Kind kind, bool inPlace,
                    const std::vector<Levels<T>>& levels) {
    for (const Levels<T>& l : levels) {
        const T lvl = kind == Kind::LT ? l.lvlLT : l.lvlGT, val = kind == Kind::LT ? l.valLT : l.valGT;
        if (inPlace)
            for (auto& t : Targets<OneIFn<T>>(name, builds, false))
                Sweep<T>(t.label, kind, l, true, [&](const T*, T* d, int n) { t.fn(d, n, lvl, val); });
        else
            for (auto& t : Targets<OneFn<T>>(name, builds, false))
                Sweep<T>(t.label, kind, l, false, [&](const T* s, T* d, int n) { t.fn(s, d, n, lvl, val); });
    }
}

template <class T>
std::vector<Levels<T>> FloatLevels() {
    const T nan = std::numeric_limits<T>::quiet_NaN();
    return {{(T)-10, (T)-99.5, (T)20, (T)77.25},
            {(T)0, (T)-1, (T)0, (T)1},              // equal levels: only elements equal to them stay
            {(T)-0.0, (T)5, (T)50, (T)nan},         // a NaN value is written as any other
            {(T)-30, (T)-31, nan, (T)0},            // a NaN upper level sets no upper limit
            // Values beyond the other level: each element is decided by
            // itself, never by the value that replaced it.
            {(T)0, (T)7, (T)0, (T)8},               // below (and NaN) give 7, above 8
            {(T)0, (T)100, (T)50, (T)0},            // below gives 100, above 0
            {(T)-10, nan, (T)20, (T)-99},           // below (and NaN) give NaN, above -99
            // Crossed levels, or a NaN lower one (the entry refuses both):
            // an element both below and above gets both values OR-ed, the
            // same in every build.
            {(T)20, (T)3, (T)-10, (T)5},
            {nan, (T)1, (T)0, (T)2}};
}

template <class T>
std::vector<Levels<T>> IntLevels() {
    const T lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    return {{(T)-10, (T)-99, (T)20, (T)77}, {lo, hi, hi, lo}, {lo, (T)0, (T)(lo + 1), (T)7},
            {(T)(hi - 1), (T)3, hi, (T)4}, {(T)5, (T)5, (T)5, (T)6},
            // Values beyond the other level.
            {(T)0, (T)7, (T)0, (T)8}, {(T)0, (T)100, (T)50, (T)0}, {(T)-10, hi, (T)20, lo},
            // Crossed levels: both values OR-ed where both tests fire.
            {(T)20, (T)3, (T)-10, (T)5}};
}

TEST(ThreshVal, TwoSidedKernels) {
    TwoSidedKernels<float>("ownkzrsThreshGTValLTVal_32f", FloatLevels<float>());
    TwoSidedKernels<double>("ownkzrsThreshGTValLTVal_64f", FloatLevels<double>());
    TwoSidedKernels<int16_t>("ownkzrsThreshGTValLTVal_16s", IntLevels<int16_t>());
    TwoSidedKernels<int32_t>("ownkzrsThreshLTValGTVal_32s", IntLevels<int32_t>());
}

TEST(ThreshVal, OneSidedKernels) {
    OneSidedKernel<float>("ownkzrsThreshLTValue_32f", "j2 j6 j7", Kind::LT, false, FloatLevels<float>());
    OneSidedKernel<float>("ownkzrsThreshGTValue_32f", "j2 j5 j6", Kind::GT, false, FloatLevels<float>());
    OneSidedKernel<double>("ownkzrsThreshLTValue_64f", kAll, Kind::LT, false, FloatLevels<double>());
    OneSidedKernel<double>("ownkzrsThreshGTValue_64f", kAll, Kind::GT, false, FloatLevels<double>());
    OneSidedKernel<double>("ownkzrsThreshLTValue_64f_I", kAll, Kind::LT, true, FloatLevels<double>());
    OneSidedKernel<double>("ownkzrsThreshGTValue_64f_I", kAll, Kind::GT, true, FloatLevels<double>());
    OneSidedKernel<int16_t>("ownkzrsThreshLTValue_16s", kAll, Kind::LT, false, IntLevels<int16_t>());
    OneSidedKernel<int16_t>("ownkzrsThreshGTValue_16s", kAll, Kind::GT, false, IntLevels<int16_t>());
}

TEST(ThreshVal, EntryAppliesTheTwoSidedRule) {
    for (const Levels<float>& l : FloatLevels<float>()) {
        // Crossed levels and a NaN lower level are refused by the entry; a
        // NaN upper level is not.
        if (l.lvlLT != l.lvlLT || l.lvlLT > l.lvlGT) continue;
        for (auto& t : Targets<EntryFn>("kzrsThreshold_LTValGTVal_32f", kAll, true))
            Sweep<float>(t.label, Kind::Two, l, false, [&](const float* s, float* d, int n) {
                ASSERT_EQ(kzrStsNoErr, t.fn(s, d, n, l.lvlLT, l.valLT, l.lvlGT, l.valGT));
            });
    }
    // A NaN element gets valueLT; -0 stays against a +0 lower level; the
    // upper test looks at the element, not at the value that replaced it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto& t : Targets<EntryFn>("kzrsThreshold_LTValGTVal_32f", kAll, true)) {
        const float in[3] = {nan, -0.0f, 1.0f};
        float out[3];
        ASSERT_EQ(kzrStsNoErr, t.fn(in, out, 3, 0.0f, -5.0f, 0.5f, 9.0f));
        EXPECT_EQ(-5.0f, out[0]) << t.label;
        EXPECT_EQ(0x80000000u, Bits(out[1])) << t.label;
        EXPECT_EQ(9.0f, out[2]) << t.label;
        const struct {
            float lvlLT, valLT, lvlGT, valGT, want[5];
        } cases[] = {{0, 7, 0, 8, {7, 7, 0, 8, 7}}, {0, 100, 50, 0, {100, 100, 0, 1, 100}}};
        const float in5[5] = {-1.0f, nan, 0.0f, 1.0f, -50.0f};
        for (const auto& c : cases) {
            float got[5];
            ASSERT_EQ(kzrStsNoErr, t.fn(in5, got, 5, c.lvlLT, c.valLT, c.lvlGT, c.valGT));
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(c.want[i], got[i]) << t.label << " values " << c.valLT << "/" << c.valGT << " element " << i;
        }
    }
}

// Null pointers (also with a bad length), then the length, then crossed
// levels or a NaN lower level: nothing is written. A NaN upper level is
// accepted and applies the lower limit alone.
TEST(ThreshVal, EntryChecks) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto& t : Targets<EntryFn>("kzrsThreshold_LTValGTVal_32f", kAll, true)) {
        const float a[2] = {1, 2};
        float d[2] = {9, 9};
        for (int len : {0, 2}) {
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, d, len, 2, 0, 1, 0)) << t.label;
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(a, nullptr, len, 0, 0, 1, 0)) << t.label;
        }
        for (int len : {0, -1, INT32_MIN}) EXPECT_EQ(kzrStsSizeErr, t.fn(a, d, len, 2, 0, 1, 0)) << t.label;
        EXPECT_EQ(kzrStsThresholdErr, t.fn(a, d, 2, 2.0f, 0, 1.0f, 0)) << t.label;
        EXPECT_EQ(kzrStsThresholdErr, t.fn(a, d, 2, nan, 0, 1.0f, 0)) << t.label;
        EXPECT_EQ(kzrStsThresholdErr, t.fn(a, d, 2, nan, 0, nan, 0)) << t.label;
        EXPECT_EQ(9.0f, d[0]);
        EXPECT_EQ(9.0f, d[1]);
        EXPECT_EQ(kzrStsNoErr, t.fn(a, d, 2, 1.5f, -4.0f, nan, 0)) << t.label;
        EXPECT_EQ(-4.0f, d[0]);
        EXPECT_EQ(2.0f, d[1]) << t.label;
        EXPECT_EQ(kzrStsNoErr, t.fn(a, d, 2, 2.0f, 0, 2.0f, 5)) << t.label;  // equal levels
        EXPECT_EQ(0.0f, d[0]);
        EXPECT_EQ(2.0f, d[1]) << t.label;
    }
}

}  // namespace
