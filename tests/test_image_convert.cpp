// Float-to-integer image conversions and the row conversion kernels: every
// build against rounding models (to nearest even, toward zero, half away,
// and each MXCSR rounding control for the kernels that use it), saturation
// and NaN, alpha kept, dense regions, the argument checks, and MXCSR after
// the call.
#include <math.h>
#include <string.h>

#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "test_image.h"

namespace {

using imgtest::Region;
using kzrtest::Bits;
using kzrtest::FromBits;

// Rounding-control values in their place in MXCSR, bits 13 and 14, so they can be ORed into a
// control word or compared after masking without a shift.
constexpr uint32_t kRcMask = 0x6000, kRcNearest = 0, kRcDown = 0x2000, kRcUp = 0x4000, kRcZero = 0x6000;
// Two exception flags, which the processor sets and leaves set until they are cleared, and the
// denormals-are-zero control bit.
constexpr uint32_t kInvalid = 0x1, kPrecision = 0x20, kDaz = 0x40;

// ---- models -------------------------------------------------------------------

template <class T>
double Lo() { return (double)std::numeric_limits<T>::min(); }
// The ends of the 8- and 16-bit ranges used here are exact in double, so clamping to them adds no
// rounding.
template <class T>
double Hi() { return (double)std::numeric_limits<T>::max(); }

// Works with floor, ceil and trunc so that the expected value does not hang on the MXCSR in force.
// In the nearest case a tie goes to the even neighbour: 2.5 has floor 2, which is even, and gives
// 2; 3.5 has floor 3 and gives 4; -2.5 has floor -3 and gives -2.
double RoundBy(double v, uint32_t rc) {
    switch (rc) {
        case kRcDown: return floor(v);
        case kRcUp: return ceil(v);
        case kRcZero: return trunc(v);
        default: {
            const double f = floor(v), d = v - f;
            if (d != 0.5) return d < 0.5 ? f : f + 1;
            return fmod(f, 2.0) == 0 ? f : f + 1;
        }
    }
}

// Clamp, then round by the rounding control; a NaN gives the upper end.
template <class T>
T ModelCurrent(float x, uint32_t rc) {
    if (x != x) return (T)Hi<T>();
    // Clamping comes first so that the cast stays in the range of T: 1e10 becomes 255 for uint8_t.
    // As both ends are whole numbers, rounding cannot leave the range again.
    const double v = fmin(fmax((double)x, Lo<T>()), Hi<T>());
    return (T)RoundBy(v, rc);
}

// Half away from zero: the magnitude plus one half in single precision
// under the toward-zero control (as the conversions set it), truncated,
// the sign put back, saturated.
template <class T>
T ModelHalfAway(float x) {
    if (x != x) return (T)Hi<T>();
    // Just the upper end is clamped before the addition; the lower end is applied to the finished
    // result. For uint8_t, -2.5 first becomes -3 and then 0.
    const float t = (float)fmin((double)x, Hi<T>());
    float m = fabsf(t), half = 0.5f, sum;
    {
        // The scope puts the caller's MXCSR back at the closing brace, so a model called in the
        // middle of a sweep does not disturb the setting under test.
        kzrtest::MxcsrScope keep;
        kzrtest::SetMxcsr((kzrtest::GetMxcsr() & ~kRcMask) | kRcZero);
        // The empty asm statements make the operands and the sum opaque to the compiler, which
        // could otherwise fold the addition or move it out of the toward-zero section.
        __asm__ volatile("" : "+x"(m), "+x"(half));
        // The direction matters just below a half: 0.49999997 + 0.5 lies midway between 1 and the
        // float below it. To nearest it would become 1 and convert to 1; toward zero it stays
        // below 1 and gives 0.
        sum = m + half;
        __asm__ volatile("" : "+x"(sum));
    }
    const double r = t < 0 ? -trunc((double)sum) : trunc((double)sum);
    return (T)fmax(fmin(r, Hi<T>()), Lo<T>());
}

// The conversion of an image entry by its mode.
template <class T>
T ModelMode(float x, int mode) {
    // The caller's rounding control is not a parameter: an image entry has to give the same
    // elements whatever it is. Modes other than 0 and 1, negative ones included, mean half away
    // from zero.
    if (mode == 1) return ModelCurrent<T>(x, kRcNearest);
    if (mode == 0) return ModelCurrent<T>(x, kRcZero);
    return ModelHalfAway<T>(x);
}

// ---- data -----------------------------------------------------------------------

// Values over the whole range and past it: halves (ties), values just off
// halves, fractions, and specials.
template <class T>
std::vector<float> Values(size_t n, uint32_t seed) {
    const std::vector<uint32_t> w = imgtest::Words(n, seed);
    const float specials[] = {0.5f, 1.5f, 2.5f, -2.5f, 0.49999997f, -0.4f, -0.6f, 255.5f, 254.5f,
                              65535.4f, -32768.6f, 32767.5f, -128.5f, 127.5f, 1e10f, -1e10f, -3e9f, -0.0f,
                              FromBits(0x7F800000u), FromBits(0xFF800000u), FromBits(0x7FC00000u),
                              FromBits(0xFFC12345u), FromBits(0x00000001u)};
    // A quarter wider than the range of T, so that part of the values has to saturate. For uint8_t
    // it is 318.75.
    const double span = (Hi<T>() - Lo<T>()) * 1.25;
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = w[i];
        switch (r % 5) {
            case 0: v[i] = specials[(r >> 8) % (sizeof(specials) / sizeof(specials[0]))]; break;
            // Whole number plus one half. For uint8_t the remainder runs from 0 to 333, which
            // gives -7.5 up to 325.5; halves of this size are exact in a float, so they are true
            // ties.
            case 1: v[i] = (float)(floor(Lo<T>() - 8 + (r >> 8) % (uint32_t)(span + 16)) + 0.5); break;
            // Dropping three bits leaves 29, and dividing by 2 to the 29th gives a fraction from 0
            // up to but not including 1. For uint8_t the values start at -4 and end near 314.75.
            default: v[i] = (float)(Lo<T>() * 1.1 - 4 + span * ((r >> 3) / 536870912.0)); break;
        }
    }
    return v;
}

template <class T>
void Put(uint8_t* p, T v) { memcpy(p, &v, sizeof(T)); }
// Copies the bytes because a row may start at an odd address, where reading through a T pointer
// would not be allowed.
template <class T>
T Take(const uint8_t* p) {
    T v;
    memcpy(&v, p, sizeof(T));
    return v;
}

// ---- image entries ----------------------------------------------------------------

template <class T>
using ConvertFn = KzrStatusCode (*)(const float*, int, T*, int, KzrRoiSize, KzrRoundingMode);

// Width and height count pixels; pads and offsets count bytes, so a destination of 16-bit elements
// can be misaligned for its own type.
struct Shape {
    int w, h, srcPad, dstPad, srcOff, dstOff;
};

// Converts a region and compares every element with the model; alpha
// elements (AC4) must keep their values. Returns MXCSR after the call.
template <class T>
uint32_t CheckEntry(const imgtest::Target<ConvertFn<T>>& t, int channels, const Shape& s, int mode, uint32_t mxcsr,
                    uint32_t seed) {
    const size_t len = (size_t)s.w * channels;
    Region src(4 * len, s.h, 4 * len + s.srcPad, s.srcOff), dst(sizeof(T) * len, s.h, sizeof(T) * len + s.dstPad, s.dstOff);
    // Noise in the destination makes a kept alpha distinguishable from one that was overwritten.
    dst.Noise(seed + 1);
    const std::vector<float> v = Values<T>(len * s.h, seed);
    for (int y = 0; y < s.h; ++y) memcpy(src.row(y), &v[y * len], 4 * len);
    // The copy runs from the first row to the end of the last one with the gaps in between, which
    // is why it is indexed by the destination step below.
    std::vector<uint8_t> before(dst.row(0), dst.row(0) + (size_t)(s.h - 1) * dst.step() + sizeof(T) * len);
    uint32_t after;
    {
        kzrtest::MxcsrScope keep;
        kzrtest::SetMxcsr(mxcsr);
        // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that
        // returns void.
        EXPECT_EQ(kzrStsNoErr, t.fn((const float*)src.data(), src.step(), (T*)dst.data(), dst.step(),
                                    KzrRoiSize{s.w, s.h}, mode));
        // Read before the scope ends and before the comparison, whose own floating-point work
        // could raise flags.
        after = kzrtest::GetMxcsr();
    }
    for (int y = 0; y < s.h; ++y)
        for (size_t i = 0; i < len; ++i) {
            const T got = Take<T>(dst.row(y) + sizeof(T) * i);
            const T want = channels == 4 && i % 4 == 3 ? Take<T>(&before[(size_t)y * dst.step() + sizeof(T) * i])
                                                       : ModelMode<T>(v[y * len + i], mode);
            // One mismatch is reported and the rest of the region skipped, so a broken build does
            // not flood the log.
            if (got != want) {
                ADD_FAILURE() << t.label << " mode " << mode << " " << s.w << "x" << s.h << " element " << i << " row "
                              << y << ": " << v[y * len + i] << " (" << std::hex << Bits(v[y * len + i]) << std::dec
                              << ") gave " << (int64_t)got << ", expected " << (int64_t)want;
                return after;
            }
        }
    EXPECT_TRUE(dst.OutsideIntact()) << t.label;
    return after;
}

template <class T>
void EveryBuildEveryMode(const char* name, const char* builds, int channels) {
    // Pads of 0 on both sides give regions without gaps; the other shapes have a gap or an offset
    // on at least one side. The odd widths leave remainders after any even block size.
    const Shape shapes[] = {{1, 1, 0, 0, 0, 0},  {1, 3, 4, 1, 4, 1},   {5, 2, 8, 3, 8, 2},  {16, 3, 0, 0, 0, 0},
                            {17, 2, 4, 4, 12, 4}, {33, 3, 0, 0, 4, 0}, {40, 2, 12, 8, 0, 6}, {3, 4, 0, 0, 0, 0}};
    // Every other shape with denormals-are-zero set, where MXCSR is emulated
    // in full.
    const uint32_t daz = kzrtest::ExactFpEnvironment() ? kDaz : 0u;
    for (const auto& t : imgtest::Targets<ConvertFn<T>>(name, builds))
        for (int mode : {0, 1, 2, 7, -1})
            for (uint32_t rc : {kRcNearest, kRcUp, kRcZero, kRcDown})
                for (size_t k = 0; k < sizeof shapes / sizeof shapes[0]; ++k) {
                    const Shape& s = shapes[k];
                    // All exceptions are masked and all flags clear on entry, so a flag found set
                    // afterwards comes from the call.
                    const uint32_t entry = 0x1F80u | rc | (k % 2 ? daz : 0u);
                    const uint32_t after = CheckEntry<T>(t, channels, s, mode, entry, (uint32_t)(s.w * 13 + mode));
                    if (testing::Test::HasFailure()) return;
                    // The caller's rounding control and denormals-are-zero
                    // setting are back; when the rounding control had to be
                    // changed, the whole entry MXCSR is.
                    const uint32_t needed = mode == 1 ? kRcNearest : kRcZero;
                    EXPECT_EQ(entry & (kRcMask | kDaz), after & (kRcMask | kDaz))
                        << t.label << " mode " << mode << " entry " << std::hex << entry;
                    // The entry word has no flags set, so equality also means that flags raised by
                    // the conversion are gone. Without a change of rounding control they may
                    // remain, and only the control bits are compared above.
                    if (rc != needed) EXPECT_EQ(entry, after) << t.label << " mode " << mode;
                }
}

// Of these four entries, the AC4 one for 8u is the one also run in a j7 build.
TEST(ImageConvert, Entry8uC1) { EveryBuildEveryMode<uint8_t>("kzriConvert_32f8u_C1R", "j2 j4 j5 j6", 1); }
TEST(ImageConvert, Entry8uAC4) { EveryBuildEveryMode<uint8_t>("kzriConvert_32f8u_AC4R", "j2 j4 j5 j6 j7", 4); }
TEST(ImageConvert, Entry16uAC4) { EveryBuildEveryMode<uint16_t>("kzriConvert_32f16u_AC4R", "j2 j4 j5 j6", 4); }
TEST(ImageConvert, Entry16sAC4) { EveryBuildEveryMode<int16_t>("kzriConvert_32f16s_AC4R", "j2 j4 j5 j6", 4); }

// The documented examples, one pixel at a time through the AC4 entries
// (channel 0) and the 8u C1 entry.
TEST(ImageConvert, RoundingTable) {
    // One input with its result for each destination type. 255.5 in mode 1 shows why they differ:
    // uint8_t saturates at 255, while the 16-bit types resolve the tie to the even 256.
    struct Row {
        float x;
        int mode;
        int u8, u16, s16;
    } rows[] = {
        {2.5f, 1, 2, 2, 2},           {3.5f, 1, 4, 4, 4},          {254.5f, 1, 254, 254, 254},
        {255.4f, 1, 255, 255, 255},   {-0.6f, 1, 0, 0, -1},        {2.7f, 0, 2, 2, 2},
        {-2.7f, 0, 0, 0, -2},         {1.9f, 0, 1, 1, 1},          {2.5f, 2, 3, 3, 3},
        {254.5f, 2, 255, 255, 255},   {0.49999997f, 2, 0, 0, 0},   {-2.5f, 2, 0, 0, -3},
        {-0.4f, 0, 0, 0, 0},          {-0.4f, 1, 0, 0, 0},         {-0.4f, 5, 0, 0, 0},
        {255.5f, 0, 255, 255, 255},   {255.5f, 1, 255, 256, 256},  {255.5f, -1, 255, 256, 256},
        {65535.4f, 1, 255, 65535, 32767}, {-32768.6f, 3, 0, 0, -32768}, {1e10f, 1, 255, 65535, 32767},
        {-1e10f, 1, 0, 0, -32768},    {-3e9f, 9, 0, 0, -32768},    {FromBits(0x7FC00000u), 1, 255, 65535, 32767},
    };
    auto one = [](auto fn, auto* dst, float x, int mode) {
        // Alpha is a NaN, which would convert to the upper end of the range, so converting it by
        // mistake would show in the kept element. With a single row the step of 16 is never taken.
        const float src[4] = {x, 0, 0, FromBits(0x7FC00000u)};
        return fn(src, 16, dst, 16, KzrRoiSize{1, 1}, mode);
    };
    const bool honoured = imgtest::MxcsrArithmeticHonoured();
    for (const Row& r : rows) {
        if (!honoured && r.x == 0.49999997f) continue;  // needs the toward-zero sum
        for (const auto& t : imgtest::Targets<ConvertFn<uint8_t>>("kzriConvert_32f8u_AC4R", "j2 j4 j5 j6 j7")) {
            // 9 is not an expected result in the table, so an element that was not written fails
            // the comparison.
            uint8_t d[4] = {9, 9, 9, 0x5A};
            ASSERT_EQ(kzrStsNoErr, one(t.fn, d, r.x, r.mode));
            EXPECT_EQ(r.u8, d[0]) << t.label << " " << r.x << " mode " << r.mode;
            EXPECT_EQ(0x5A, d[3]) << t.label << " alpha";
        }
        for (const auto& t : imgtest::Targets<ConvertFn<uint8_t>>("kzriConvert_32f8u_C1R", "j2 j4 j5 j6")) {
            uint8_t d[1] = {9};
            ASSERT_EQ(kzrStsNoErr, t.fn(&r.x, 4, d, 1, KzrRoiSize{1, 1}, r.mode));
            EXPECT_EQ(r.u8, d[0]) << t.label << " " << r.x << " mode " << r.mode;
        }
        for (const auto& t : imgtest::Targets<ConvertFn<uint16_t>>("kzriConvert_32f16u_AC4R", "j2 j4 j5 j6")) {
            uint16_t d[4] = {9, 9, 9, 0x5A5A};
            ASSERT_EQ(kzrStsNoErr, one(t.fn, d, r.x, r.mode));
            EXPECT_EQ(r.u16, d[0]) << t.label << " " << r.x << " mode " << r.mode;
            EXPECT_EQ(0x5A5A, d[3]) << t.label << " alpha";
        }
        for (const auto& t : imgtest::Targets<ConvertFn<int16_t>>("kzriConvert_32f16s_AC4R", "j2 j4 j5 j6")) {
            int16_t d[4] = {9, 9, 9, 0x5A5A};
            ASSERT_EQ(kzrStsNoErr, one(t.fn, d, r.x, r.mode));
            EXPECT_EQ(r.s16, d[0]) << t.label << " " << r.x << " mode " << r.mode;
            EXPECT_EQ(0x5A5A, d[3]) << t.label << " alpha";
        }
    }
}

// Regions stored without gaps are converted as one row: the same bytes as
// the same rows with gaps.
TEST(ImageConvert, DenseRegionsGiveTheSameBytes) {
    for (const auto& t : imgtest::Targets<ConvertFn<int16_t>>("kzriConvert_32f16s_AC4R", "j2 j4 j5 j6"))
        for (int mode : {0, 1, 2}) {
            // Both calls use seed 5 and therefore the same values, once without gaps and once with
            // 16 and 8 bytes between rows. Each is held against the model, which makes them equal
            // to each other.
            CheckEntry<int16_t>(t, 4, Shape{7, 5, 0, 0, 0, 0}, mode, 0x1F80u, 5);
            CheckEntry<int16_t>(t, 4, Shape{7, 5, 16, 8, 0, 0}, mode, 0x1F80u, 5);
        }
    for (const auto& t : imgtest::Targets<ConvertFn<uint8_t>>("kzriConvert_32f8u_C1R", "j2 j4 j5 j6"))
        for (int mode : {0, 1, 2}) {
            CheckEntry<uint8_t>(t, 1, Shape{13, 6, 0, 0, 4, 0}, mode, 0x1F80u, 6);
            // Here only the source has a gap; a dense destination alone must not lead to the
            // one-row path.
            CheckEntry<uint8_t>(t, 1, Shape{13, 6, 4, 0, 4, 0}, mode, 0x1F80u, 6);
        }
}

// The rounding control already as needed: MXCSR is not reloaded, so the
// precision flag that the conversion raised stays set.
TEST(ImageConvert, FlagsStayWithoutAReload) {
    if (!imgtest::MxcsrArithmeticHonoured()) GTEST_SKIP() << "MXCSR flags are not kept here";
    // 1.25 is what makes the result inexact in all three modes. 2.5 would not do for mode 2, where
    // 2.5 + 0.5 is exactly 3.
    const float src[4] = {2.5f, 1.25f, 3.0f, 0.0f};
    for (const auto& t : imgtest::Targets<ConvertFn<uint8_t>>("kzriConvert_32f8u_AC4R", "j2 j4 j5 j6 j7")) {
        for (int mode : {1, 0, 2}) {
            kzrtest::MxcsrScope keep;
            const uint32_t entry = 0x1F80u | (mode == 1 ? kRcNearest : kRcZero);
            kzrtest::SetMxcsr(entry);
            uint8_t d[4] = {0, 0, 0, 0};
            ASSERT_EQ(kzrStsNoErr, t.fn(src, 16, d, 4, KzrRoiSize{1, 1}, mode));
            // Exact equality also rules out the invalid flag and any change to the control bits.
            EXPECT_EQ(entry | kPrecision, kzrtest::GetMxcsr()) << t.label << " mode " << mode;
        }
    }
}

// Nulls before sizes, sizes before steps; nothing written on an error.
TEST(ImageConvert, ChecksInTheirOrder) {
    const float s[4] = {1, 2, 3, 4};
    for (const auto& t : imgtest::Targets<ConvertFn<uint8_t>>("kzriConvert_32f8u_AC4R", "j2 j4 j5 j6 j7")) {
        uint8_t d[4] = {9, 9, 9, 9};
        EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, 16, d, 4, KzrRoiSize{0, 1}, 1)) << t.label;
        EXPECT_EQ(kzrStsNullPtrErr, t.fn(s, 16, nullptr, 4, KzrRoiSize{1, 1}, 1)) << t.label;
        // The source step is 0 too, yet the size error wins; the border functions report the step
        // first.
        EXPECT_EQ(kzrStsSizeErr, t.fn(s, 0, d, 4, KzrRoiSize{0, 1}, 1)) << t.label;
        EXPECT_EQ(kzrStsSizeErr, t.fn(s, 16, d, 4, KzrRoiSize{1, -1}, 1)) << t.label;
        EXPECT_EQ(kzrStsStepErr, t.fn(s, 0, d, 4, KzrRoiSize{1, 1}, 1)) << t.label;
        EXPECT_EQ(kzrStsStepErr, t.fn(s, 16, d, -4, KzrRoiSize{1, 1}, 7)) << t.label;
        for (uint8_t v : d) EXPECT_EQ(9, v) << t.label;
    }
}

// ---- row kernels --------------------------------------------------------------

template <class S, class D>
using RowFn = void (*)(const S*, D*, int);
// Row kernels with a fourth argument, tried with 0 and 1; the elements written have to be the same
// for both.
template <class S, class D>
using RowNtFn = void (*)(const S*, D*, int, int);

const char* const kSse = "j2 j4 j5 j6";

// Runs a row kernel over lengths and offsets and compares element by
// element: `model`(source element, old destination element, index).
template <class S, class D, class Call>
void SweepRow(const std::string& label, size_t step, const std::vector<S>& data, Call call,
              std::function<D(S, D, size_t)> model) {
    const bool reduced = kzrtest::ReducedData();
    // Starting at step and advancing by multiples of it keeps AC4 lengths at whole pixels. Going
    // up to 72 one step at a time covers short rows and many different tails; reduced data takes
    // every third length.
    for (size_t n = step; n <= 72; n += reduced ? 3 * step : step)
        for (size_t so : {0, 4, 8, 12})
            for (size_t dof : {0, 2, 4, 8}) {
                // The offset is scaled by the element size, so the source stays aligned for S: 4
                // means 4 bytes for a float and 1 byte for an 8-bit element.
                Region src(sizeof(S) * n, 1, sizeof(S) * n, so * sizeof(S) / 4);
                Region dst(sizeof(D) * n, 1, sizeof(D) * n, dof * sizeof(D) / 2 % 16);
                dst.Noise((uint32_t)n);
                // The start moves with the length so that values change position within a block.
                // It is at most 63, and 63 + 72 = 135, so data must hold at least 135 elements;
                // the callers pass 160.
                memcpy(src.data(), &data[(n * 7) % 64], sizeof(S) * n);
                std::vector<D> old(n);
                memcpy(old.data(), dst.data(), sizeof(D) * n);
                call((const S*)src.data(), (D*)dst.data(), (int)n);
                for (size_t i = 0; i < n; ++i) {
                    const D want = model(data[(n * 7) % 64 + i], old[i], i);
                    const D got = Take<D>(dst.data() + sizeof(D) * i);
                    // Widening to 64 bits makes a failure print 8-bit elements as numbers and not
                    // as characters.
                    ASSERT_EQ((int64_t)want, (int64_t)got)
                        << label << " len " << n << " offsets " << so << "/" << dof << " element " << i;
                }
                ASSERT_TRUE(dst.OutsideIntact()) << label << " len " << n;
            }
}

// Every build of a row kernel under one rounding control: the model, and
// the rounding control unchanged afterwards.
template <class S, class D>
void SweepKernel(const std::string& name, const char* builds, uint32_t rc, size_t step, const std::vector<S>& data,
                 std::function<D(S, D, size_t)> model) {
    for (const auto& t : imgtest::Targets<RowFn<S, D>>(name.c_str(), builds)) {
        kzrtest::MxcsrScope keep;
        kzrtest::SetMxcsr(0x1F80u | rc);
        SweepRow<S, D>(t.label, step, data, t.fn, model);
        // Only the rounding field is compared, as conversions in the sweep may have raised flags.
        EXPECT_EQ(rc, kzrtest::GetMxcsr() & kRcMask) << t.label;
        // A fatal assertion inside SweepRow returns from that function alone, so the failure has
        // to be checked here to stop the remaining builds.
        if (testing::Test::HasFatalFailure()) return;
    }
}

// AC4 models keep every fourth destination element.
template <class S, class D, class F>
std::function<D(S, D, size_t)> KeepAlpha(bool ac4, F f) {
    // Captures by value because the returned function outlives this call's arguments.
    return [=](S x, D old, size_t i) { return ac4 && i % 4 == 3 ? old : f(x); };
}

template <class T>
void NarrowFromFloat(const char* base) {
    const std::vector<float> data = Values<T>(160, 3);
    // Unlike the image entries, these kernels round by whatever control is in force, so the model
    // gets the same rc as MXCSR.
    for (bool ac4 : {false, true})
        for (uint32_t rc : {kRcNearest, kRcDown, kRcUp, kRcZero})
            SweepKernel<float, T>(std::string(base) + (ac4 ? "_AC4_J2" : "_J2"), kSse, rc, ac4 ? 4 : 1, data,
                                  KeepAlpha<float, T>(ac4, [rc](float x) { return ModelCurrent<T>(x, rc); }));
}

TEST(ImageRowConvert, NarrowingFromFloatInTheCurrentMode) {
    NarrowFromFloat<uint8_t>("owniConvert_32f8u");
    NarrowFromFloat<int8_t>("owniConvert_32f8s");
    NarrowFromFloat<uint16_t>("owniConvert_32f16u");
    NarrowFromFloat<int16_t>("owniConvert_32f16s");
}

// The finalisers round half away from zero under the toward-zero control
// that their callers set.
template <class T>
void Finaliser(const char* name) {
    // The toward-zero control is a precondition of these kernels: SweepKernel sets it in place of
    // the caller.
    SweepKernel<float, T>(name, kSse, kRcZero, 4, Values<T>(160, 4),
                          KeepAlpha<float, T>(true, [](float x) { return ModelHalfAway<T>(x); }));
}

TEST(ImageRowConvert, Finalisers) {
    Finaliser<uint8_t>("owniConvertFin_32f8u_AC4");
    Finaliser<uint16_t>("owniConvertFin_32f16u_AC4");
    Finaliser<int16_t>("owniConvertFin_32f16s_AC4");
    Finaliser<int8_t>("owniConvertFin_32f8s_AC4");
}

// The signed finalisers: a value below the int32 range in a block raises
// the invalid-operation flag, which they answer by loading the entry MXCSR
// back whole (denormals-are-zero included); in a single-pixel tail the value
// is clamped first and nothing is reloaded.
TEST(ImageRowConvert, SignedFinalisersPutMxcsrBack) {
    if (!imgtest::MxcsrArithmeticHonoured()) GTEST_SKIP() << "MXCSR flags are not kept here";
    typedef void (*Fin16s)(const float*, int16_t*, int);
    for (const char* name : {"owniConvertFin_32f16s_AC4", "owniConvertFin_32f8s_AC4"})
        for (const auto& t : imgtest::Targets<Fin16s>(name, kSse))
            for (int len : {16, 4}) {
                std::vector<float> src(len, 1.0f);
                // Below -2147483648, so converting it to int32 without a clamp is an invalid
                // operation.
                src[0] = -3e9f;
                int16_t d[16] = {};
                kzrtest::MxcsrScope keep;
                // Denormals-are-zero is set so that a reload which restored the rounding control
                // alone would be noticed.
                const uint32_t entry = 0x1F80u | kRcZero | kDaz;
                kzrtest::SetMxcsr(entry);
                t.fn(src.data(), d, len);
                const uint32_t after = kzrtest::GetMxcsr();
                const bool is16 = strstr(name, "16s") != nullptr;
                const int16_t low = is16 ? -32768 : -128;
                // The 8s kernels are called through the same pointer type, so their first result
                // is the first byte of d.
                const int16_t got = is16 ? d[0] : (int16_t)((int8_t*)d)[0];
                EXPECT_EQ(low, got) << t.label << " len " << len;
                EXPECT_EQ(0u, after & kInvalid) << t.label << " len " << len;
                // The reload for 16 elements drops the precision flag as well, so the whole word
                // matches. With 4 elements that flag may stay and is masked out.
                if (len == 16) EXPECT_EQ(entry, after) << t.label;
                else EXPECT_EQ(entry, after & ~kPrecision) << t.label;
            }
}

template <class S>
std::vector<S> IntValues(size_t n, uint32_t seed) {
    const std::vector<uint32_t> w = imgtest::Words(n, seed);
    std::vector<S> v(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t r = w[i];
        // The subtraction wraps for small remainders and the cast to S makes it negative: 3
        // becomes -497. The result lies from -500 to 499, on both sides of the 8-bit limits, which
        // full 32-bit words would rarely approach.
        if (sizeof(S) == 4 && i % 3 == 0) r = (r % 1000) - 500;  // near the narrow ranges
        v[i] = (S)r;
    }
    return v;
}

template <class S, class D>
void Widening(const char* suffix, bool ac4 = true) {
    const std::vector<S> data = IntValues<S>(160, 5);
    const std::string plain = std::string("owniConvert_") + suffix + "_J2";
    // These kernels have the extra argument and so bypass SweepKernel, whose function type has
    // three; the AC4 kernels below fit it.
    for (const auto& t : imgtest::Targets<RowNtFn<S, D>>(plain.c_str(), kSse))
        for (int nt : {0, 1})
            SweepRow<S, D>(t.label + (nt ? " nt" : ""), 1, data,
                           [&](const S* s, D* d, int n) { t.fn(s, d, n, nt); }, [](S x, D, size_t) { return (D)x; });
    if (ac4)
        SweepKernel<S, D>(std::string("owniConvert_") + suffix + "_AC4_J2", kSse, kRcNearest, 4, data,
                          KeepAlpha<S, D>(true, [](S x) { return (D)x; }));
}

TEST(ImageRowConvert, WideningIsExact) {
    // With false, just the plain kernel is swept for this pair.
    Widening<uint8_t, int16_t>("8u16s", false);
    Widening<uint8_t, float>("8u32f");
    Widening<int8_t, float>("8s32f");
    Widening<uint16_t, float>("16u32f");
    Widening<int16_t, float>("16s32f");
    Widening<uint8_t, int32_t>("8u32s");
    Widening<int8_t, int32_t>("8s32s");
}

template <class S, class D>
D Saturate(S x) {
    // An int32 is exact in double, so the comparison with the ends is exact: 300 becomes 255 for
    // uint8_t and -500 becomes -128 for int8_t.
    return (D)fmax(fmin((double)x, Hi<D>()), Lo<D>());
}

TEST(ImageRowConvert, IntegerNarrowingSaturates) {
    const std::vector<int32_t> data = IntValues<int32_t>(160, 7);
    for (bool ac4 : {false, true}) {
        const std::string sfx = ac4 ? "_AC4_J2" : "_J2";
        // Integers have no fraction to round, so one rounding control is enough here.
        SweepKernel<int32_t, uint8_t>("owniConvert_32s8u" + sfx, kSse, kRcNearest, ac4 ? 4 : 1, data,
                                      KeepAlpha<int32_t, uint8_t>(ac4, Saturate<int32_t, uint8_t>));
        SweepKernel<int32_t, int8_t>("owniConvert_32s8s" + sfx, kSse, kRcNearest, ac4 ? 4 : 1, data,
                                     KeepAlpha<int32_t, int8_t>(ac4, Saturate<int32_t, int8_t>));
    }
    SweepKernel<int16_t, uint8_t>("owniConvert_16s8u_J2", "j2", kRcNearest, 1, IntValues<int16_t>(160, 8),
                                  KeepAlpha<int16_t, uint8_t>(false, Saturate<int16_t, uint8_t>));
}

// The AVX region kernel: blocks of 64, 32, 8 and 4 floats per row, every
// row walked with its steps, a NaN giving 255 in every position.
TEST(ImageRowConvert, AvxRegionKernel) {
    typedef void (*RegionFn)(const float*, int, uint8_t*, int, int, int, int);
    for (const auto& t : imgtest::Targets<RegionFn>("owniConvert_32f8uA_AVX", "j7"))
        for (int w : {1, 2, 3, 9, 16, 17, 25, 41})
            for (uint32_t rc : {kRcNearest, kRcUp}) {
                const int h = 3;
                // Four floats a pixel: width 41 gives 164 = 2 * 64 + 32 + 4, width 3 gives 8 + 4,
                // and width 16 is exactly one block of 64.
                const size_t len = 4 * (size_t)w;
                Region src(4 * len, h, 4 * len + 4, 4), dst(len, h, len + 3, 1);
                dst.Noise(w);
                std::vector<float> v = Values<uint8_t>(len * h, w);
                // A stride of 5 over pixels of 4 moves the NaN to the next channel each time, so
                // it reaches every position in a block; those that land on alpha must be ignored.
                for (size_t i = 0; i < v.size(); i += 5) v[i] = FromBits(0x7FC00000u);
                for (int y = 0; y < h; ++y) memcpy(src.row(y), &v[y * len], 4 * len);
                // Holds the gaps between the rows too, so that an old alpha value is found with
                // the destination step.
                std::vector<uint8_t> before(dst.row(0), dst.row(h - 1) + len);
                {
                    kzrtest::MxcsrScope keep;
                    kzrtest::SetMxcsr(0x1F80u | rc);
                    t.fn((const float*)src.data(), src.step(), dst.data(), dst.step(), w, h, 4);
                }
                for (int y = 0; y < h; ++y)
                    for (size_t i = 0; i < len; ++i) {
                        const uint8_t want = i % 4 == 3 ? before[(size_t)y * dst.step() + i]
                                                        : ModelCurrent<uint8_t>(v[y * len + i], rc);
                        ASSERT_EQ(want, dst.row(y)[i]) << t.label << " width " << w << " row " << y << " element " << i;
                    }
                ASSERT_TRUE(dst.OutsideIntact()) << t.label;
            }
}

}  // namespace
