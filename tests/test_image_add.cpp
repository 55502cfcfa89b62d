// In-place image add: every build against the element-wise sum, at odd
// widths, steps and destination offsets (4-byte aligned or not), under
// every rounding mode of the caller, and with rows shared among threads
// (the same sums, and the flags of every thread's rows for the caller).
#include <float.h>
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "test_image.h"

namespace {

using imgtest::Region;

typedef KzrStatusCode (*AddFn)(const float*, int, float*, int, KzrRoiSize);

float Get(const uint8_t* p) {
    float f;
    memcpy(&f, p, 4);
    return f;
}

// Values of mixed magnitudes (most sums inexact), with infinities, -0 and a
// NaN in the addend only.
void FillValues(Region& r, uint32_t seed, bool specials) {
    const std::vector<uint32_t> w = imgtest::Words(r.rowBytes() / 4 * r.height(), seed);
    size_t k = 0;
    for (size_t y = 0; y < r.height(); ++y)
        for (size_t x = 0; x < r.rowBytes() / 4; ++x, ++k) {
            uint32_t bits = (w[k] & 0x807FFFFFu) | ((118u + (w[k] >> 27)) << 23);
            if (specials && k % 11 == 3) bits = k % 3 == 0 ? 0x7FC00042u : k % 3 == 1 ? 0xFF800000u : 0x80000000u;
            memcpy(r.row(y) + 4 * x, &bits, 4);
        }
}

struct Case {
    int w, h, srcPad, dstPad, srcOff, dstOff;
};

void Check(const imgtest::Target<AddFn>& t, const Case& c) {
    SCOPED_TRACE(testing::Message() << t.label << " " << c.w << "x" << c.h << " offsets " << c.srcOff << "/"
                                    << c.dstOff);
    const size_t rb = 4 * (size_t)c.w;
    Region src(rb, c.h, rb + c.srcPad, c.srcOff), dst(rb, c.h, rb + c.dstPad, c.dstOff);
    FillValues(src, (uint32_t)c.w, true);
    FillValues(dst, (uint32_t)c.h + 77, false);
    std::vector<float> want;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) want.push_back(Get(dst.row(y) + 4 * x) + Get(src.row(y) + 4 * x));
    ASSERT_EQ(kzrStsNoErr,
              t.fn((const float*)src.data(), src.step(), (float*)dst.data(), dst.step(), KzrRoiSize{c.w, c.h}));
    size_t k = 0;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x, ++k)
            ASSERT_EQ(kzrtest::Bits(want[k]), kzrtest::Bits(Get(dst.row(y) + 4 * x))) << "at " << x << "," << y;
    ASSERT_TRUE(dst.OutsideIntact());
}

const Case kCases[] = {{1, 1, 0, 0, 0, 0},    {1, 5, 4, 4, 4, 8},    {7, 3, 0, 12, 8, 4},   {15, 4, 4, 0, 0, 28},
                       {16, 2, 0, 0, 4, 4},   {17, 3, 8, 4, 12, 20}, {23, 5, 0, 0, 0, 16}, {24, 3, 12, 4, 4, 0},
                       {40, 6, 0, 8, 8, 24},  {100, 9, 4, 4, 0, 4},  {31, 3, 1, 3, 3, 1},  {45, 4, 2, 6, 0, 2},
                       {257, 70, 0, 0, 4, 8}};

TEST(ImageAdd, EveryBuildMatchesTheElementSums) {
    for (const auto& t : imgtest::Targets<AddFn>("kzriAdd_32f_C1IR", "j2 j4 j5 j6 j7"))
        for (const Case& c : kCases) {
            Check(t, c);
            if (HasFatalFailure()) return;
        }
}

// Each sum rounds by the caller's rounding control on every thread, so the
// thread count changes nothing.
TEST(ImageAdd, CallersRoundingOnEveryThread) {
    int saved = 1;
    ASSERT_EQ(kzrStsNoErr, kzrGetNumThreads(&saved));
    const Case big = {129, kzrtest::ReducedData() ? 260 : 400, 4, 0, 4, 0};  // several threads' worth
    for (int threads : {1, 3}) {
        ASSERT_EQ(kzrStsNoErr, kzrSetNumThreads(threads));
        for (uint32_t mxcsr : {0x1F80u, 0x3F80u, 0x5F80u, 0x7F80u}) {
            kzrtest::MxcsrScope keep;
            kzrtest::SetMxcsr(mxcsr);
            for (const auto& t : imgtest::Targets<AddFn>("kzriAdd_32f_C1IR", "j2 j4 j5 j6 j7")) {
                SCOPED_TRACE(testing::Message() << threads << " threads, mxcsr " << std::hex << mxcsr);
                Check(t, big);
                if (HasFatalFailure()) break;
            }
        }
    }
    kzrSetNumThreads(saved);
}

// The flags of rows that workers add reach the caller at every thread
// count, as on one thread. 100 x 500 pixels: four threads' worth (one per
// 16 Ki pixels), the last two rows a worker's at every count. Their sums
// overflow, or are infinities of opposite signs, or fall below the normal
// range under flush-to-zero; the other rows only round.
TEST(ImageAdd, TheCallerGetsTheWorkersFlags) {
    KZR_REQUIRE_EXACT_FP();
    const int w = 100, h = 500;
    const size_t rb = 4 * (size_t)w;
    struct Case {
        const char* what;
        float src, dst;  // the last two rows' values
        uint32_t control, raised;
    };
    const Case cases[] = {
        {"overflow", FLT_MAX, FLT_MAX, kzrtest::kRoundUp, kzrtest::kFlagOverflow},
        {"invalid", INFINITY, -INFINITY, kzrtest::kRoundDown, kzrtest::kFlagInvalid},
        {"underflow", 1.5e-38f, -1.4e-38f,
         kzrtest::kRoundTowardZero | kzrtest::kFlushToZero | kzrtest::kDenormalsAreZero, kzrtest::kFlagUnderflow},
    };
    for (const auto& t : imgtest::Targets<AddFn>("kzriAdd_32f_C1IR", "j2 j4 j5 j6 j7"))
        for (const Case& c : cases) {
            Region src(rb, h, rb, 0), dst(rb, h, rb, 0);
            FillValues(src, 5u, false);
            FillValues(dst, 6u, false);
            for (int y = h - 2; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    memcpy(src.row(y) + 4 * x, &c.src, 4);
                    memcpy(dst.row(y) + 4 * x, &c.dst, 4);
                }
            const std::vector<uint8_t> addend(dst.data(), dst.data() + rb * h);
            const std::string label = t.label + " " + c.what;
            const uint32_t csr = kzrtest::ExpectSameAtThreadCounts(
                false, dst.data(), rb * h,
                [&] {
                    memcpy(dst.data(), addend.data(), addend.size());
                    return t.fn((const float*)src.data(), src.step(), (float*)dst.data(), dst.step(),
                                KzrRoiSize{w, h});
                },
                label, c.control);
            EXPECT_EQ(c.raised, csr & c.raised) << label;
        }
}

TEST(ImageAdd, ChecksPointersThenSizes) {
    float a[2] = {1, 2}, b[2] = {9, 9};
    for (const auto& t : imgtest::Targets<AddFn>("kzriAdd_32f_C1IR", "j2 j4 j5 j6 j7")) {
        EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, 8, b, 8, KzrRoiSize{0, 0})) << t.label;
        EXPECT_EQ(kzrStsNullPtrErr, t.fn(a, 8, nullptr, 8, KzrRoiSize{2, 1})) << t.label;
        EXPECT_EQ(kzrStsSizeErr, t.fn(a, 8, b, 8, KzrRoiSize{2, 0})) << t.label;
        EXPECT_EQ(kzrStsSizeErr, t.fn(a, 8, b, 8, KzrRoiSize{-2, 1})) << t.label;
        EXPECT_EQ(9.0f, b[0]) << t.label;
    }
}

}  // namespace
