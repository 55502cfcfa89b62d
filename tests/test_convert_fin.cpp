// Float-to-integer finalisers: the scaled half-away family (all builds) and
// the AVX row finalisers of the filter kernels (j7 only).
//
// Scalar models below follow each finaliser's order of operations in single
// (or double) precision under the MXCSR the test sets, so vector results are
// compared bit for bit; the case tables give independent expected values.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <limits>
#include <vector>

#include "kzrtest.h"

namespace {

using kzrtest::GetMxcsr;
using kzrtest::GuardedBuffer;
using kzrtest::MxcsrScope;
using kzrtest::SetMxcsr;

constexpr uint32_t kMasks = 0x1F80;          // all exceptions masked
constexpr uint32_t kRz = 0x6000;             // rounding toward zero
constexpr uint32_t kDaz = 0x0040;
constexpr uint32_t kFlags = 0x003F;
constexpr uint32_t kIE = 0x0001, kPE = 0x0020;

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kBelowHalf = 0.49999997f;  // largest float below one half

template <class T>
using Fin32f = void (*)(const float*, T*, int, int);
template <class T>
using FinAvx = void (*)(const float*, T*, int);
using Fin64f = void (*)(const double*, int32_t*, int, int);
using Fin64s = void (*)(const int64_t*, int32_t*, int, int);

// ---------------------------------------------------------------- header --

// The header's prototypes are those of the exported symbols the tests call
// through these pointer types.
TEST(ConvertFin, HeaderMatchesExports) {
    const std::vector<std::pair<void*, const char*>> fns = {
        {reinterpret_cast<void*>(static_cast<Fin32f<uint8_t>>(&j7_ownkzrsCnvrtFin_32f8u_Sfs)), "j7_ownkzrsCnvrtFin_32f8u_Sfs"},
        {reinterpret_cast<void*>(static_cast<Fin32f<int8_t>>(&j7_ownkzrsCnvrtFin_32f8s_Sfs)), "j7_ownkzrsCnvrtFin_32f8s_Sfs"},
        {reinterpret_cast<void*>(static_cast<Fin32f<int16_t>>(&j7_ownkzrsCnvrtFin_32f16s_Sfs)), "j7_ownkzrsCnvrtFin_32f16s_Sfs"},
        {reinterpret_cast<void*>(static_cast<Fin32f<uint16_t>>(&j7_ownkzrsCnvrtFin_32f16u_Sfs)), "j7_ownkzrsCnvrtFin_32f16u_Sfs"},
        {reinterpret_cast<void*>(static_cast<Fin32f<int32_t>>(&j7_ownkzrsCnvrtFin_32f32s_Sfs)), "j7_ownkzrsCnvrtFin_32f32s_Sfs"},
        {reinterpret_cast<void*>(static_cast<Fin64f>(&j7_ownkzrsCnvrtFin_64f32s_Sfs)), "j7_ownkzrsCnvrtFin_64f32s_Sfs"},
        {reinterpret_cast<void*>(static_cast<Fin64s>(&j7_ownsConvert_64s32s_SfPosFin_J2)), "j7_ownsConvert_64s32s_SfPosFin_J2"},
        {reinterpret_cast<void*>(static_cast<FinAvx<uint8_t>>(&j7_ownkzrsCnvrtFin_32f8u_AVX)), "j7_ownkzrsCnvrtFin_32f8u_AVX"},
        {reinterpret_cast<void*>(static_cast<FinAvx<uint8_t>>(&j7_ownkzrsCnvrtFin_32f8uA_AVX)), "j7_ownkzrsCnvrtFin_32f8uA_AVX"},
        {reinterpret_cast<void*>(static_cast<FinAvx<int8_t>>(&j7_ownkzrsCnvrtFin_32f8s_AVX)), "j7_ownkzrsCnvrtFin_32f8s_AVX"},
        {reinterpret_cast<void*>(static_cast<FinAvx<int8_t>>(&j7_ownkzrsCnvrtFin_32f8sA_AVX)), "j7_ownkzrsCnvrtFin_32f8sA_AVX"},
        {reinterpret_cast<void*>(static_cast<FinAvx<uint16_t>>(&j7_ownkzrsCnvrtFin_32f16u_AVX)), "j7_ownkzrsCnvrtFin_32f16u_AVX"},
        {reinterpret_cast<void*>(static_cast<FinAvx<uint16_t>>(&j7_ownkzrsCnvrtFin_32f16uA_AVX)), "j7_ownkzrsCnvrtFin_32f16uA_AVX"},
        {reinterpret_cast<void*>(static_cast<FinAvx<int16_t>>(&j7_ownkzrsCnvrtFin_32f16s_AVX)), "j7_ownkzrsCnvrtFin_32f16s_AVX"},
        {reinterpret_cast<void*>(static_cast<FinAvx<int16_t>>(&j7_ownkzrsCnvrtFin_32f16sA_AVX)), "j7_ownkzrsCnvrtFin_32f16sA_AVX"}};
    for (const auto& f : fns) EXPECT_EQ(f.first, kzrtest::Symbol(f.second)) << f.second;
}

// ---------------------------------------------------------------- models --

// Per destination type: clamp bound (or, for 16u, the lower bound 0),
// whether the half-away family splits off the sign, whether the AVX form adds
// -0.5 to negatives, and the exported name's type suffix.
template <class T>
struct Traits {
    static constexpr bool kSigned = std::numeric_limits<T>::is_signed;
    static constexpr bool kLower = sizeof(T) == 2 && !kSigned;
    static constexpr float kBound = kLower ? 0.0f : static_cast<float>(std::numeric_limits<T>::max());
    static constexpr bool kSplit = kSigned;
    static constexpr bool kAvxSigned = !kLower;
    static std::string Name() { return std::to_string(8 * sizeof(T)) + (kSigned ? "s" : "u"); }
};

// Scale multiplier, formed as the finalisers form it, under the current MXCSR.
float Multiplier(int sf) {
    volatile float m = 1.0f;
    const float f = sf > 0 ? 0.5f : 2.0f;
    for (int i = 0; i < (sf > 0 ? sf : -sf); ++i) m = m * f;
    return m;
}

// Truncation as the processor does it: out of range and NaN give -2^31.
int32_t Trunc32(float u) { return (u >= -2147483648.0f && u < 2147483648.0f) ? static_cast<int32_t>(u) : INT32_MIN; }
int32_t Trunc32(double u) { return (u > -2147483649.0 && u < 2147483648.0) ? static_cast<int32_t>(u) : INT32_MIN; }

int32_t Sat(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

template <class T>
T NarrowModel(int32_t n) {
    if (sizeof(T) == 2 && !std::numeric_limits<T>::is_signed) {
        const int32_t shifted = static_cast<int32_t>(static_cast<uint32_t>(n) - 32768u);
        return static_cast<T>(static_cast<uint16_t>(Sat(shifted, -32768, 32767) + 32768));
    }
    const int32_t s16 = Sat(n, -32768, 32767);
    return static_cast<T>(Sat(s16, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Minimum / maximum with the bound as the processor's min/max do: a NaN first
// operand gives the bound.
template <class T>
float Clamp(float y) {
    if (Traits<T>::kLower) return y > 0.0f ? y : 0.0f;
    return y < Traits<T>::kBound ? y : Traits<T>::kBound;
}

float AddHalfAway(float t) { return signbit(t) ? -(fabsf(t) + 0.5f) : fabsf(t) + 0.5f; }

// Scaled half-away member for 8u, 8s, 16s, 16u.
template <class T>
T ModelFin(float x, int sf) {
    const float y = sf != 0 ? x * Multiplier(sf) : x;
    const float t = Clamp<T>(y);
    return NarrowModel<T>(Trunc32(Traits<T>::kSplit ? AddHalfAway(t) : t + 0.5f));
}

int32_t ModelFin32s(float x, int sf) {
    const float u = AddHalfAway(sf != 0 ? x * Multiplier(sf) : x);
    int32_t bits;
    memcpy(&bits, &u, 4);
    const int32_t n = Trunc32(u);
    return bits > 0x4EFFFFFF ? ~n : n;
}

// AVX member: clamp, +-0.5 by an ordered comparison, truncation.
template <class T>
T ModelAvx(float x) {
    const float t = Clamp<T>(x);
    const float a = (Traits<T>::kAvxSigned && 0.0f > t) ? -0.5f : 0.5f;
    return NarrowModel<T>(Trunc32(t + a));
}

// Deterministic source values around and beyond the type's range, with many
// exact ties.
std::vector<float> Values(int n, float range, uint32_t seed) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float q = static_cast<float>(static_cast<int32_t>(seed >> 8) % 4096 - 2048) / 2048.0f;
        v[i] = roundf(q * range * 1.2f) + static_cast<float>((seed >> 2) & 3) * 0.25f;
    }
    return v;
}

float RangeOf(float bound) { return bound > 0 ? bound : 65535.0f; }

template <class T>
std::string FinName() { return std::string("ownkzrsCnvrtFin_32f") + Traits<T>::Name() + "_Sfs"; }

const int kLengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 66, 67, 100};

// Runs fn on n elements that end at a guard page on both sides, with sentinels
// before the destination; returns the destination.
template <class T, class Call>
std::vector<T> RunGuarded(const std::vector<float>& in, Call call) {
    const int n = static_cast<int>(in.size());
    GuardedBuffer<float> src(n > 0 ? n : 1);
    for (int i = 0; i < n; ++i) src[i + (src.size() - n)] = in[i];
    GuardedBuffer<T> dst(n + 4);
    for (size_t i = 0; i < dst.size(); ++i) dst[i] = static_cast<T>(0x5A);
    call(src.data() + (src.size() - n), dst.data() + 4, n);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dst[i], static_cast<T>(0x5A)) << "written before the vector";
    return std::vector<T>(dst.data() + 4, dst.data() + 4 + n);
}

// ------------------------------------------------ scaled half-away family --

struct Case {
    float x;
    int sf;
    int64_t want;
};

// Each case alone (count 1, guarded on both sides) under toward-zero rounding,
// as the conversion entries call these; MXCSR afterwards is the caller's word,
// plus the raised flags unless invalid was raised.
template <class T>
void CheckCases(const std::vector<Case>& cases) {
    for (auto& b : kzrtest::Builds<Fin32f<T>>(FinName<T>().c_str())) {
        for (const Case& c : cases) {
            MxcsrScope keep;
            const uint32_t before = kMasks | kRz | kDaz;
            SetMxcsr(before);
            const std::vector<T> out =
                RunGuarded<T>({c.x}, [&](const float* s, T* d, int n) { b.fn(s, d, n, c.sf); });
            const uint32_t after = GetMxcsr();
            EXPECT_EQ(static_cast<int64_t>(out[0]), c.want) << b.build.name << " x=" << c.x << " sf=" << c.sf;
            EXPECT_EQ(after & ~kFlags, before) << b.build.name << " x=" << c.x << ": control bits changed";
            EXPECT_EQ(after & kIE, 0u) << b.build.name << " x=" << c.x << ": invalid flag left set";
        }
    }
}

std::vector<Case> SharedTies(int64_t lo) {
    // Ties both ways, and the largest float below one half under toward-zero
    // rounding; negatives end at the type's floor for the unsigned types.
    auto neg = [lo](int64_t v) { return v < lo ? lo : v; };
    return {{0.5f, 0, 1},         {1.5f, 0, 2},         {2.5f, 0, 3},       {3.5f, 0, 4},
            {-0.5f, 0, neg(-1)},  {-1.5f, 0, neg(-2)},  {-2.5f, 0, neg(-3)}, {-3.5f, 0, neg(-4)},
            {kBelowHalf, 0, 0},   {-kBelowHalf, 0, 0},  {0.0f, 0, 0},       {-0.0f, 0, 0},
            {2.3f, 0, 2},         {-2.7f, 0, neg(-3)},
            // scale factors: 10/4 = 2.5, 1.1*8 = 8.8, 5/2 = 2.5, exact extremes
            {10.0f, 2, 3},        {1.1f, -3, 9},        {5.0f, 1, 3},       {ldexpf(1.0f, 127), 126, 2},
            {ldexpf(1.5f, -126), -127, 3},
            // far outside: multiplier 0 (every value 0) and, under toward-zero
            // rounding, the largest finite float
            {1e30f, 200, 0},      {-1e30f, 200, 0},     {0.0f, -200, 0}};
}

TEST(ConvertFin, Table8u) {
    KZR_REQUIRE_EXACT_FP();
    std::vector<Case> c = SharedTies(0);
    c.insert(c.end(), {{254.5f, 0, 255}, {255.7f, 0, 255}, {255.5f, 0, 255}, {-3.0f, 0, 0}, {300.0f, 0, 255},
                       {kNaN, 0, 255}, {-kNaN, 0, 255}, {kInf, 0, 255}, {-kInf, 0, 0}, {-1e10f, 0, 0},
                       {1e-30f, -200, 255}, {-1e-30f, -200, 0}, {kNaN, 5, 255}});
    CheckCases<uint8_t>(c);
}

TEST(ConvertFin, Table8s) {
    KZR_REQUIRE_EXACT_FP();
    std::vector<Case> c = SharedTies(-128);
    c.insert(c.end(), {{126.5f, 0, 127}, {127.5f, 0, 127}, {-127.5f, 0, -128}, {-128.5f, 0, -128},
                       {kNaN, 0, 127}, {-kNaN, 0, 127}, {kInf, 0, 127}, {-kInf, 0, -128}, {1e10f, 0, 127},
                       {1e-30f, -200, 127}, {-1e-30f, -200, -128}});
    CheckCases<int8_t>(c);
}

TEST(ConvertFin, Table16s) {
    KZR_REQUIRE_EXACT_FP();
    std::vector<Case> c = SharedTies(-32768);
    c.insert(c.end(), {{-32767.5f, 0, -32768}, {-32768.5f, 0, -32768}, {32766.5f, 0, 32767},
                       {100.5f, 0, 101}, {-100.4f, 0, -100}, {40000.0f, 0, 32767}, {-40000.0f, 0, -32768},
                       {kNaN, 0, 32767}, {-kNaN, 0, 32767}, {kInf, 0, 32767}, {-kInf, 0, -32768},
                       {-3e9f, 0, -32768}, {1e-30f, -200, 32767}, {-1e-30f, -200, -32768}});
    CheckCases<int16_t>(c);
}

TEST(ConvertFin, Table16u) {
    KZR_REQUIRE_EXACT_FP();
    std::vector<Case> c = SharedTies(0);
    c.insert(c.end(), {{65534.5f, 0, 65535}, {65535.5f, 0, 65535}, {65533.5f, 0, 65534}, {4.0e9f, 0, 65535},
                       {-1.0f, 0, 0}, {kNaN, 0, 0}, {-kNaN, 0, 0}, {kInf, 0, 65535}, {-kInf, 0, 0},
                       {1e-30f, -200, 65535}, {131070.0f, 1, 65535}, {131069.0f, 1, 65535},
                       {131067.0f, 1, 65534}});
    CheckCases<uint16_t>(c);
}

// Vectors of every tail and block length against the model, with and without
// a scale factor, both ends guarded.
template <class T>
void CheckVectors() {
    for (auto& b : kzrtest::Builds<Fin32f<T>>(FinName<T>().c_str())) {
        MxcsrScope keep;
        SetMxcsr(kMasks | kRz);
        for (int sf : {0, 3, -2}) {
            for (int n : kLengths) {
                const std::vector<float> in = Values(n, RangeOf(Traits<T>::kBound) * ldexpf(1.0f, sf), n * 7 + sf);
                const std::vector<T> out =
                    RunGuarded<T>(in, [&](const float* s, T* d, int len) { b.fn(s, d, len, sf); });
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(out[i], ModelFin<T>(in[i], sf))
                        << b.build.name << " n=" << n << " sf=" << sf << " i=" << i << " x=" << in[i];
            }
        }
        // Source and destination at every relative misalignment.
        const int n = 41;
        const std::vector<float> in = Values(n, RangeOf(Traits<T>::kBound), 99);
        for (int so = 0; so < 4; ++so) {
            for (int dso = 0; dso < 16 / static_cast<int>(sizeof(T)); ++dso) {
                std::vector<float> s(n + 4);
                std::vector<T> d(n + 40, static_cast<T>(0x33));
                memcpy(s.data() + so, in.data(), n * sizeof(float));
                T* dp = reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(d.data()) + 15) & ~uintptr_t{15}) + dso;
                b.fn(s.data() + so, dp, n, 0);
                for (int i = 0; i < n; ++i) ASSERT_EQ(dp[i], ModelFin<T>(in[i], 0)) << b.build.name << " i=" << i;
                EXPECT_EQ(dp[n], static_cast<T>(0x33)) << b.build.name << " written past the count";
            }
        }
    }
}

TEST(ConvertFin, Vectors8u) { CheckVectors<uint8_t>(); }
TEST(ConvertFin, Vectors8s) { CheckVectors<int8_t>(); }
TEST(ConvertFin, Vectors16s) { CheckVectors<int16_t>(); }
TEST(ConvertFin, Vectors16u) { CheckVectors<uint16_t>(); }

// A count of 0 writes nothing (and needs no valid element).
TEST(ConvertFin, CountZeroWritesNothing) {
    GuardedBuffer<float> src(1);
    src[0] = 7.0f;
    GuardedBuffer<int32_t> dst(1);
    for (auto& b : kzrtest::Builds<Fin32f<uint8_t>>("ownkzrsCnvrtFin_32f8u_Sfs")) {
        b.fn(src.data(), reinterpret_cast<uint8_t*>(dst.data()), 0, 0);
        EXPECT_EQ(dst[0], 0) << b.build.name;
    }
    for (auto& b : kzrtest::Builds<Fin32f<int16_t>>("ownkzrsCnvrtFin_32f16s_Sfs")) {
        b.fn(src.data(), reinterpret_cast<int16_t*>(dst.data()), 0, 3);
        EXPECT_EQ(dst[0], 0) << b.build.name;
    }
    for (auto& b : kzrtest::Builds<Fin32f<int32_t>>("ownkzrsCnvrtFin_32f32s_Sfs")) {
        b.fn(src.data(), dst.data(), 0, 0);
        EXPECT_EQ(dst[0], 0) << b.build.name;
    }
    GuardedBuffer<double> srcd(1);
    srcd[0] = 7.0;
    for (auto& b : kzrtest::Builds<Fin64f>("ownkzrsCnvrtFin_64f32s_Sfs")) {
        b.fn(srcd.data(), dst.data(), 0, 0);
        EXPECT_EQ(dst[0], 0) << b.build.name;
    }
}

struct MxcsrCase {
    float x;
    uint32_t before;
    uint32_t after;
};

// One element converted from MXCSR `before`; MXCSR afterwards must be `after`.
template <class T>
void CheckMxcsr(const char* name, const std::vector<MxcsrCase>& cases) {
    for (auto& b : kzrtest::Builds<Fin32f<T>>(name)) {
        for (const MxcsrCase& c : cases) {
            MxcsrScope keep;
            float s = c.x;
            T d = 0;
            SetMxcsr(c.before);
            b.fn(&s, &d, 1, 0);
            const uint32_t after = GetMxcsr();
            SetMxcsr(kMasks);
            EXPECT_EQ(after, c.after) << b.build.name << " x=" << c.x << std::hex << " before " << c.before
                                      << " got " << after;
        }
    }
}

// A member that leaves the rounding control alone: raised flags stay unless
// invalid was raised, which puts the caller's word back whole
// (denormals-are-zero included).
TEST(ConvertFin, MxcsrAfterCall) {
    KZR_REQUIRE_EXACT_FP();
    const uint32_t rzDaz = kMasks | kRz | kDaz;
    CheckMxcsr<uint8_t>("ownkzrsCnvrtFin_32f8u_Sfs",
                        {{2.3f, rzDaz, rzDaz | kPE},           // inexact truncation: precision stays raised
                         {2.5f, rzDaz, rzDaz},                 // exact: nothing raised
                         {kNaN, rzDaz, rzDaz},                 // invalid: caller's word back
                         {kNaN, rzDaz | 0x10, rzDaz | 0x10},   // caller's earlier flag kept
                         {-kInf, rzDaz, rzDaz},                // invalid from the truncation
                         {kNaN, kMasks | kIE, kMasks | kIE | kPE}});  // invalid already set: no reload
}

// --------------------------------------------------------- 32f to 32s --

TEST(ConvertFin, Table32s) {
    KZR_REQUIRE_EXACT_FP();
    const float negNaN = kzrtest::FromBits(0xFFC00000u);
    const std::vector<Case> cases = {
        {0.5f, 0, 1}, {1.5f, 0, 2}, {2.5f, 0, 3}, {-2.5f, 0, -3}, {-0.5f, 0, -1}, {kBelowHalf, 0, 0},
        {-kBelowHalf, 0, 0}, {2147483520.0f, 0, 2147483520}, {2147483648.0f, 0, 2147483647},
        {-2147483648.0f, 0, INT32_MIN}, {-4e9f, 0, INT32_MIN}, {kInf, 0, 2147483647}, {-kInf, 0, INT32_MIN},
        {kNaN, 0, 2147483647}, {negNaN, 0, INT32_MIN}, {10.0f, 2, 3}, {1.1f, -3, 9}, {3.0f, -31, INT32_MAX},
        {-1.0f, -31, INT32_MIN}, {1e30f, 200, 0}};
    // The member sets toward-zero rounding itself: run it under both.
    for (uint32_t rc : {0u, kRz}) {
        for (auto& b : kzrtest::Builds<Fin32f<int32_t>>("ownkzrsCnvrtFin_32f32s_Sfs")) {
            for (const Case& c : cases) {
                MxcsrScope keep;
                SetMxcsr(kMasks | rc);
                const std::vector<int32_t> out = RunGuarded<int32_t>(
                    {c.x}, [&](const float* s, int32_t* d, int n) { b.fn(s, d, n, c.sf); });
                EXPECT_EQ(out[0], c.want) << b.build.name << " rc=" << rc << " x=" << c.x << " sf=" << c.sf;
            }
        }
    }
}

TEST(ConvertFin, Vectors32s) {
    for (auto& b : kzrtest::Builds<Fin32f<int32_t>>("ownkzrsCnvrtFin_32f32s_Sfs")) {
        MxcsrScope keep;
        for (int sf : {0, -20}) {
            for (int n : kLengths) {
                std::vector<float> in = Values(n, 3e9f * ldexpf(1.0f, sf), n + 5);
                SetMxcsr(kMasks);  // the member switches to toward zero itself
                const std::vector<int32_t> out =
                    RunGuarded<int32_t>(in, [&](const float* s, int32_t* d, int len) { b.fn(s, d, len, sf); });
                SetMxcsr(kMasks | kRz);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(out[i], ModelFin32s(in[i], sf)) << b.build.name << " n=" << n << " i=" << i;
            }
        }
    }
}

// The 32s member switches to toward zero itself; on return the caller's
// rounding control, flags and denormals-are-zero are back.
TEST(ConvertFin, Mxcsr32s) {
    KZR_REQUIRE_EXACT_FP();
    CheckMxcsr<int32_t>("ownkzrsCnvrtFin_32f32s_Sfs",
                        {{2.3f, kMasks | kDaz, kMasks | kDaz},        // switched: word reloaded, precision dropped
                         {2.3f, kMasks | 0x4000, kMasks | 0x4000},    // rounding up, likewise
                         {2.3f, kMasks | kRz | kDaz, kMasks | kRz | kDaz | kPE},  // already toward zero
                         {kNaN, kMasks | kRz | kDaz, kMasks | kRz | kDaz},        // invalid: reloaded
                         {3e9f, kMasks | kRz, kMasks | kRz}});                    // out of range: reloaded
}

// Denormals-are-zero inside the call: the 32s member clears it together with
// its switch to toward-zero rounding, so the denormal 2^-127 at scale factor
// -127 gives 1 from a caller at nearest with denormals-are-zero; a caller
// already rounding toward zero keeps it in force, as do the members that
// leave MXCSR alone (the denormal then reads as 0).
TEST(ConvertFin, DenormalsAreZeroClearedWithTheRoundingSwitch) {
    KZR_REQUIRE_EXACT_FP();
    const float tiny = ldexpf(1.0f, -127);
    const struct {
        uint32_t csr;
        int want;
    } cases[] = {{kMasks | kDaz, 1}, {kMasks | kRz | kDaz, 0}, {kMasks | kRz, 1}};
    for (auto& b : kzrtest::Builds<Fin32f<int32_t>>("ownkzrsCnvrtFin_32f32s_Sfs"))
        for (const auto& c : cases) {
            MxcsrScope keep;
            int32_t d = 99;
            SetMxcsr(c.csr);
            b.fn(&tiny, &d, 1, -127);
            SetMxcsr(kMasks);
            EXPECT_EQ(c.want, d) << b.build.name << " caller " << std::hex << c.csr;
        }
    for (auto& b : kzrtest::Builds<Fin32f<uint8_t>>("ownkzrsCnvrtFin_32f8u_Sfs")) {
        MxcsrScope keep;
        uint8_t d = 99;
        SetMxcsr(kMasks | kRz | kDaz);
        b.fn(&tiny, &d, 1, -127);
        SetMxcsr(kMasks);
        EXPECT_EQ(0, d) << b.build.name;
    }
}

// --------------------------------------------------------- 64f to 32s --

TEST(ConvertFin, Table64f32s) {
    KZR_REQUIRE_EXACT_FP();
    struct C {
        double x;
        int sf;
        int32_t want;
        uint32_t rc;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const C cases[] = {
        {2147483647.4, 0, INT32_MAX, kRz}, {2147483647.6, 0, INT32_MAX, kRz}, {-2147483648.4, 0, INT32_MIN, kRz},
        {-2147483648.6, 0, INT32_MIN, kRz}, {nan, 0, INT32_MAX, kRz}, {-nan, 0, INT32_MAX, kRz},
        {inf, 0, INT32_MAX, kRz}, {-inf, 0, INT32_MIN, kRz}, {2.5, 0, 3, kRz}, {-2.5, 0, -3, kRz},
        {-0.5, 0, -1, kRz}, {0.49999999999999994, 0, 0, kRz}, {10.0, 2, 3, kRz}, {1.1, -3, 9, kRz},
        {0.1, -4, 2, kRz}, {1e300, 200, 0, kRz},
        // Under round-to-nearest (how the AVX 32s filters call it) only the
        // largest double below one half differs.
        {0.49999999999999994, 0, 1, 0}, {-0.49999999999999994, 0, -1, 0}, {2.5, 0, 3, 0}, {-3.5, 0, -4, 0}};
    for (auto& b : kzrtest::Builds<Fin64f>("ownkzrsCnvrtFin_64f32s_Sfs")) {
        for (const C& c : cases) {
            MxcsrScope keep;
            SetMxcsr(kMasks | c.rc);
            GuardedBuffer<double> s(1);
            s[0] = c.x;
            GuardedBuffer<int32_t> d(1);
            b.fn(s.data(), d.data(), 1, c.sf);
            const uint32_t after = GetMxcsr();
            EXPECT_EQ(d[0], c.want) << b.build.name << " x=" << c.x << " sf=" << c.sf << " rc=" << c.rc;
            EXPECT_EQ(after & ~kFlags, kMasks | c.rc) << b.build.name << " x=" << c.x;
            EXPECT_EQ(after & kIE, 0u) << b.build.name << " x=" << c.x;
        }
    }
}

TEST(ConvertFin, Vectors64f32s) {
    for (auto& b : kzrtest::Builds<Fin64f>("ownkzrsCnvrtFin_64f32s_Sfs")) {
        MxcsrScope keep;
        SetMxcsr(kMasks | kRz);
        for (int sf : {0, 3}) {
            for (int n : kLengths) {
                for (int off = 0; off < 2; ++off) {
                    const std::vector<float> v = Values(n, 3e9f, n * 3 + sf);
                    GuardedBuffer<double> s(n);
                    std::vector<int32_t> d(n + 2, 0x33);
                    for (int i = 0; i < n; ++i) s[i] = v[i] + 0.125 * (i % 5);
                    b.fn(s.data(), d.data() + off, n, sf);
                    const double m = Multiplier(sf);
                    for (int i = 0; i < n; ++i) {
                        double y = sf ? s[i] * m : s[i];
                        y = y < 2147483647.0 ? y : 2147483647.0;
                        const double u = signbit(y) ? -(fabs(y) + 0.5) : fabs(y) + 0.5;
                        ASSERT_EQ(d[i + off], Trunc32(u)) << b.build.name << " n=" << n << " i=" << i;
                    }
                    EXPECT_EQ(d[n + off], 0x33) << b.build.name << " written past the count";
                }
            }
        }
    }
}

// --------------------------------------------------------- 64s to 32s --

TEST(ConvertFin, Table64s32s) {
    struct C {
        int64_t x;
        int sf;
        int32_t want;
    };
    const int64_t big = INT64_MAX - 2147483647;  // 2^63 - 2^31
    const C cases[] = {
        {5, 1, 3}, {-5, 1, -3}, {4, 1, 2}, {-1, 1, -1}, {-2, 2, -1}, {-1, 2, 0}, {6, 2, 2}, {-6, 2, -2},
        {big, 32, INT32_MAX}, {big - 1, 32, INT32_MAX}, {-1, 32, 0}, {-(int64_t{1} << 31), 32, -1}, {INT64_MIN, 32, INT32_MIN}, {INT64_MIN, 1, INT32_MIN},
        {INT64_MAX, 1, INT32_MAX}, {(int64_t{1} << 32) - 1, 1, INT32_MAX}, {(int64_t{1} << 32) - 3, 1, 2147483647},
        {-(int64_t{1} << 32) - 1, 1, INT32_MIN}, {-(int64_t{1} << 32) + 1, 1, INT32_MIN},
        {(int64_t{1} << 32) - 4, 1, 2147483646}};
    for (auto& b : kzrtest::Builds<Fin64s>("ownsConvert_64s32s_SfPosFin_J2")) {
        for (const C& c : cases) {
            int32_t d = 0x33;
            b.fn(&c.x, &d, 1, c.sf);
            EXPECT_EQ(d, c.want) << b.build.name << " x=" << c.x << " sf=" << c.sf;
        }
        // Four lanes and a single: only the first out of range, each saturated
        // by itself; nothing written past the count.
        GuardedBuffer<int64_t> s(5);
        const int64_t in[5] = {int64_t{1} << 40, 5, -5, 7, -7};
        memcpy(s.data(), in, sizeof in);
        GuardedBuffer<int32_t> d(5);
        b.fn(s.data(), d.data(), 5, 1);
        const int32_t want[5] = {INT32_MAX, 3, -3, 4, -4};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(d[i], want[i]) << b.build.name << " i=" << i;
        d[0] = 0x33;
        b.fn(s.data(), d.data(), 0, 1);
        EXPECT_EQ(d[0], 0x33) << b.build.name << " count 0 wrote";
    }
}

// ------------------------------------------------------- AVX finalisers --

template <class T>
std::string AvxName(bool alpha) {
    return std::string("ownkzrsCnvrtFin_32f") + Traits<T>::Name() + (alpha ? "A" : "") + "_AVX";
}

// Case table run as one row (so the cases land in 8-blocks and tails alike),
// under round-to-nearest and under toward-zero rounding.
struct AvxCase {
    float x;
    int64_t wantNearest;  // under round-to-nearest
    int64_t wantZero;     // under toward-zero rounding
};

template <class T>
void CheckAvxCases(std::vector<AvxCase> cases) {
    const auto lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    auto sat = [&](int64_t v) { return v < lo ? int64_t{lo} : v > hi ? int64_t{hi} : v; };
    const std::vector<AvxCase> shared = {
        {0.5f, 1, 1}, {1.5f, 2, 2}, {2.5f, 3, 3}, {3.5f, 4, 4}, {-0.5f, sat(-1), sat(-1)}, {-1.5f, sat(-2), sat(-2)},
        {-2.5f, sat(-3), sat(-3)}, {-3.5f, sat(-4), sat(-4)}, {kBelowHalf, 1, 0}, {-kBelowHalf, sat(-1), 0},
        {0.0f, 0, 0}, {-0.4f, 0, 0}, {kInf, hi, hi}, {-kInf, lo, lo}, {1e10f, hi, hi}, {-1e10f, lo, lo}};
    cases.insert(cases.begin(), shared.begin(), shared.end());
    for (auto& b : kzrtest::Builds<FinAvx<T>>(AvxName<T>(false).c_str(), "j7")) {
        for (uint32_t rc : {0u, kRz}) {
            std::vector<float> in;
            for (const AvxCase& c : cases) in.push_back(c.x);
            MxcsrScope keep;
            const uint32_t before = kMasks | rc | kDaz;
            SetMxcsr(before);
            const std::vector<T> out = RunGuarded<T>(in, [&](const float* s, T* d, int n) { b.fn(s, d, n); });
            const uint32_t after = GetMxcsr();
            EXPECT_EQ(after & ~kFlags, before) << "MXCSR control changed";
            for (size_t i = 0; i < cases.size(); ++i)
                EXPECT_EQ(static_cast<int64_t>(out[i]), rc ? cases[i].wantZero : cases[i].wantNearest)
                    << AvxName<T>(false) << " rc=" << rc << " x=" << cases[i].x;
        }
        // NaN gives one of the type's bounds.
        const std::vector<T> nan = RunGuarded<T>({kNaN, -kNaN, kNaN}, [&](const float* s, T* d, int n) { b.fn(s, d, n); });
        for (T v : nan) EXPECT_TRUE(v == lo || v == hi) << AvxName<T>(false) << " NaN gave " << +v;
    }
}

TEST(ConvertFinAvx, Table8u) {
    KZR_REQUIRE_EXACT_FP();
    CheckAvxCases<uint8_t>({{254.5f, 255, 255}, {255.0f, 255, 255}, {300.0f, 255, 255}, {-300.0f, 0, 0}});
}
TEST(ConvertFinAvx, Table8s) {
    KZR_REQUIRE_EXACT_FP();
    CheckAvxCases<int8_t>({{-127.6f, -128, -128}, {127.4f, 127, 127}, {1000.0f, 127, 127}, {-128.5f, -128, -128},
                           {126.5f, 127, 127}});
}
TEST(ConvertFinAvx, Table16u) {
    KZR_REQUIRE_EXACT_FP();
    CheckAvxCases<uint16_t>({{65535.4f, 65535, 65535}, {65536.0f, 65535, 65535}, {65534.5f, 65535, 65535},
                             {3.0e9f, 65535, 65535}, {-1.0f, 0, 0}});
}
TEST(ConvertFinAvx, Table16s) {
    KZR_REQUIRE_EXACT_FP();
    CheckAvxCases<int16_t>({{32767.5f, 32767, 32767}, {-32768.4f, -32768, -32768}, {-40000.0f, -32768, -32768},
                            {-32767.5f, -32768, -32768}, {100.5f, 101, 101}});
}

// Every block and tail length against the model, guarded at both ends; the A
// forms keep element 3 of every four and, for counts that are not a multiple
// of four, leave the last one to three elements alone.
template <class T>
void CheckAvxVectors() {
    for (bool alpha : {false, true}) {
        for (auto& b : kzrtest::Builds<FinAvx<T>>(AvxName<T>(alpha).c_str(), "j7")) {
            MxcsrScope keep;
            SetMxcsr(kMasks);
            for (int n : {0, 1, 2, 3, 5, 6, 7, 8, 12, 32, 36, 63, 64, 65, 100, 131}) {
                const std::vector<float> in = Values(n, RangeOf(Traits<T>::kBound), n + 11);
                const std::vector<T> out = RunGuarded<T>(in, [&](const float* s, T* d, int len) { b.fn(s, d, len); });
                const int converted = alpha ? n & ~3 : n;
                for (int i = 0; i < n; ++i) {
                    const bool kept = i >= converted || (alpha && i % 4 == 3);
                    ASSERT_EQ(out[i], kept ? static_cast<T>(0x5A) : ModelAvx<T>(in[i]))
                        << AvxName<T>(alpha) << " n=" << n << " i=" << i << " x=" << in[i];
                }
            }
        }
    }
}

TEST(ConvertFinAvx, Vectors8u) { CheckAvxVectors<uint8_t>(); }
TEST(ConvertFinAvx, Vectors8s) { CheckAvxVectors<int8_t>(); }
TEST(ConvertFinAvx, Vectors16u) { CheckAvxVectors<uint16_t>(); }
TEST(ConvertFinAvx, Vectors16s) { CheckAvxVectors<int16_t>(); }

// Flags raised by the conversion stay set; nothing else in MXCSR changes.
TEST(ConvertFinAvx, FlagsStay) {
    KZR_REQUIRE_EXACT_FP();
    for (auto& b : kzrtest::Builds<FinAvx<uint8_t>>("ownkzrsCnvrtFin_32f8u_AVX", "j7")) {
        MxcsrScope keep;
        float s[2] = {-kInf, 2.3f};
        uint8_t d[2];
        SetMxcsr(kMasks);
        b.fn(s, d, 2);
        EXPECT_EQ(GetMxcsr(), kMasks | kIE | kPE);
    }
}

}  // namespace
