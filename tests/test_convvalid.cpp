// Valid 2-D convolution on every build: the three methods on both sides of
// their thresholds and the FFT tile edges against a double-precision
// convolution, swapped inputs, the argument checks in their order with the
// destination untouched, steps that are not whole floats, the thread split,
// a failing allocator at each allocation, and the dispatched entry.
#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "kzrtest.h"
#include "test_image.h"

namespace {

typedef KzrStatusCode (*ConvFn)(const float*, int, KzrRoiSize, const float*, int, KzrRoiSize, float*, int);

std::vector<kzrtest::BuildFn<ConvFn>> AllBuilds() { return kzrtest::Builds<ConvFn>("kzriConvValid_32f_C1R"); }

// A float image with rows `step` bytes apart, values in [-1, 1).
struct Image {
    int w, h, step;
    std::vector<float> v;
    Image(int w_, int h_, uint32_t seed, int padFloats = 0) : w(w_), h(h_), step(4 * (w_ + padFloats)) {
        v.assign((size_t)(w + padFloats) * h, 0.0f);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (float& x : v) x = d(rng);
    }
    KzrRoiSize size() const { return {w, h}; }
    float at(int x, int y) const { return v[(size_t)y * (step / 4) + x]; }
};

// The valid convolution in double precision, and per output the bound
// sum |K| |I| of its terms (the scale of the float error).
void Reference(const Image& img, const Image& ker, std::vector<double>* out, std::vector<double>* scale) {
    const int dW = img.w - ker.w + 1, dH = img.h - ker.h + 1;
    out->assign((size_t)dW * dH, 0.0);
    scale->assign((size_t)dW * dH, 0.0);
    for (int y = 0; y < dH; ++y)
        for (int x = 0; x < dW; ++x) {
            double s = 0, a = 0;
            for (int r = 0; r < ker.h; ++r)
                for (int c = 0; c < ker.w; ++c) {
                    const double t = (double)ker.at(c, r) * img.at(x + ker.w - 1 - c, y + ker.h - 1 - r);
                    s += t, a += fabs(t);
                }
            (*out)[(size_t)y * dW + x] = s;
            (*scale)[(size_t)y * dW + x] = a;
        }
}

// The reference of one case, computed once for every build.
struct Expected {
    int dW, dH;
    std::vector<double> ref, scale;
    double maxScale;
    Expected(const Image& img, const Image& ker) : dW(img.w - ker.w + 1), dH(img.h - ker.h + 1) {
        Reference(img, ker, &ref, &scale);
        maxScale = *std::max_element(scale.begin(), scale.end());
    }
};

// Runs one build into a destination whose rows are followed by two guard
// floats; checks the result against the reference and the guards kept.
// The FFT's error follows the whole tile's energy, not one output's terms:
// the tolerance also counts the largest term bound.
void ExpectConvolves(ConvFn fn, const char* build, const Image& a, const Image& b, const Expected& e,
                     const std::string& label) {
    const int dW = e.dW, dH = e.dH, dStride = e.dW + 2;
    kzrtest::GuardedBuffer<float> dst((size_t)dStride * dH);
    for (size_t i = 0; i < dst.size(); ++i) dst[i] = -7.0f;
    ASSERT_EQ(kzrStsNoErr, fn(a.v.data(), a.step, a.size(), b.v.data(), b.step, b.size(), dst.data(), 4 * dStride))
        << build << " " << label;
    int bad = 0;
    for (int y = 0; y < dH && bad < 5; ++y) {
        for (int x = 0; x < dW && bad < 5; ++x) {
            const double got = dst[(size_t)y * dStride + x], want = e.ref[(size_t)y * dW + x];
            const double tol = 1e-6 * e.scale[(size_t)y * dW + x] + 2e-6 * e.maxScale;
            if (!(fabs(got - want) <= tol)) {
                ++bad;
                ADD_FAILURE() << build << " " << label << " at (" << x << ", " << y << "): " << got << " vs " << want;
            }
        }
        for (int x = dW; x < dStride; ++x)
            if (dst[(size_t)y * dStride + x] != -7.0f) {
                ++bad;
                ADD_FAILURE() << build << " " << label << ": wrote past the result row " << y;
            }
    }
}

struct SizeCase {
    const char* what;
    int W1, H1, W2, H2;
};

// Both sides of each threshold and the FFT tile edges: direct below 225
// taps, rows below 144 result pixels, FFT tiles with partial last columns
// and rows, a width raise that lifts the Y order, an X order of 10 with
// four-row tiles, and equal inputs (one output).
const SizeCase kSizes[] = {
    {"direct 15x14", 40, 30, 15, 14},
    {"direct 1x1 kernel", 9, 7, 1, 1},
    {"fft 15x15", 40, 30, 15, 15},
    {"rows 12x11 result", 26, 25, 15, 15},
    {"fft 12x12 result", 26, 26, 15, 15},
    {"rows equal 20x20", 20, 20, 20, 20},
    {"fft wide result, Y order raised", 314, 24, 15, 15},
    {"fft 300x1 kernel, four-row tiles", 1000, 10, 300, 1},
    {"fft 2x2 grid of partial tiles", 200, 150, 17, 17},
    {"fft tall kernel", 60, 200, 9, 40},
};

TEST(ConvValid, MethodsAndTilesAgainstDoubleReference) {
    const auto builds = AllBuilds();
    for (const SizeCase& c : kSizes) {
        const Image img(c.W1, c.H1, 11, 3), ker(c.W2, c.H2, 12, 1);
        const Expected e(img, ker);
        for (auto& b : builds) ExpectConvolves(b.fn, b.build.name, img, ker, e, c.what);
    }
}

// A 31x31 kernel on 1000x1000: 128x128 tiles in a 10x10 grid, dealt to the
// library's threads.
TEST(ConvValid, LargeImageThroughTiles) {
    if (kzrtest::ReducedData()) GTEST_SKIP() << "large case runs natively";
    const Image img(1000, 1000, 21), ker(31, 31, 22);
    const Expected e(img, ker);
    for (auto& b : AllBuilds()) ExpectConvolves(b.fn, b.build.name, img, ker, e, "31x31 on 1000x1000");
}

// The input that contains the other is the image whichever comes first;
// swapping the arguments gives the same bits.
TEST(ConvValid, SwappedInputs) {
    const Image small(5, 5, 31), big(100, 100, 32);
    const Image bigK(17, 16, 33), mid(40, 30, 34);
    const Expected e(big, small);
    for (auto& b : AllBuilds()) {
        ExpectConvolves(b.fn, b.build.name, small, big, e, "5x5 first");
        for (auto* p : {&small, &bigK}) {
            const Image& k = *p;
            const Image& im = p == &small ? big : mid;
            const int dW = im.w - k.w + 1, dH = im.h - k.h + 1;
            std::vector<float> d1((size_t)dW * dH), d2((size_t)dW * dH);
            ASSERT_EQ(kzrStsNoErr, b.fn(k.v.data(), k.step, k.size(), im.v.data(), im.step, im.size(), d1.data(), 4 * dW));
            ASSERT_EQ(kzrStsNoErr, b.fn(im.v.data(), im.step, im.size(), k.v.data(), k.step, k.size(), d2.data(), 4 * dW));
            EXPECT_EQ(0, memcmp(d1.data(), d2.data(), d1.size() * 4)) << b.build.name << " " << k.w << "x" << k.h;
        }
    }
}

// Checks in order, each leaving the destination untouched: null pointers,
// sizes, steps below 1, a pair where neither contains the other, then steps
// below a row of the image, the kernel or the result (the exact row passes).
TEST(ConvValid, ArgumentChecks) {
    float img[12 * 10], ker[3 * 3], dst[10 * 8 + 1];
    for (float& x : img) x = 1.0f;
    for (float& x : ker) x = 1.0f;
    const KzrRoiSize I{10, 8}, K{3, 3}, bad0{0, 3}, tall{3, 9};
    struct Case {
        const char* what;
        const float *a, *b;
        float* d;
        KzrRoiSize sa, sb;
        int stepA, stepB, stepD;
        KzrStatusCode want;
    };
    const Case cases[] = {
        {"null first", nullptr, ker, dst, I, K, 40, 12, 32, kzrStsNullPtrErr},
        {"null second", img, nullptr, dst, bad0, K, 40, 12, 32, kzrStsNullPtrErr},
        {"null destination", img, ker, nullptr, bad0, K, 0, 12, 32, kzrStsNullPtrErr},
        {"zero width", img, ker, dst, bad0, K, 0, 12, 32, kzrStsSizeErr},
        {"zero second height", img, ker, dst, I, KzrRoiSize{3, 0}, 0, 12, 32, kzrStsSizeErr},
        {"zero first step", img, ker, dst, I, K, 0, 12, 32, kzrStsStepErr},
        {"negative destination step", img, ker, dst, I, K, 40, 12, -32, kzrStsStepErr},
        {"neither contains the other", img, ker, dst, KzrRoiSize{10, 2}, tall, 40, 12, 1, kzrStsSizeErr},
        {"image step one byte short", img, ker, dst, I, K, 39, 12, 32, kzrStsStepErr},
        {"kernel step one byte short", img, ker, dst, I, K, 40, 11, 32, kzrStsStepErr},
        {"result step one byte short", img, ker, dst, I, K, 40, 12, 31, kzrStsStepErr},
        {"swapped, kernel step short", ker, img, dst, K, I, 11, 40, 32, kzrStsStepErr},
        {"exact rows", img, ker, dst, I, K, 40, 12, 32, kzrStsNoErr},
    };
    for (auto& b : AllBuilds())
        for (const Case& c : cases) {
            for (float& x : dst) x = -3.0f;
            EXPECT_EQ(c.want, b.fn(c.a, c.stepA, c.sa, c.b, c.stepB, c.sb, c.d, c.stepD)) << b.build.name << " " << c.what;
            const bool wrote = dst[0] != -3.0f;
            EXPECT_EQ(c.want == kzrStsNoErr, wrote) << b.build.name << " " << c.what;
            EXPECT_EQ(-3.0f, dst[8 * 6]) << b.build.name << " " << c.what << ": wrote past the result";
        }
}

// Steps that are not whole floats act as the next smaller whole number on
// every method; a kernel with padded rows (compacted for the direct method)
// gives the same bits as a dense one. Inputs lie alone in heap blocks.
TEST(ConvValid, StepsAndPaddedKernel) {
    const SizeCase cases[] = {{"direct", 30, 20, 7, 5}, {"rows", 22, 21, 15, 16}, {"fft", 60, 40, 16, 15}};
    for (auto& b : AllBuilds())
        for (const SizeCase& c : cases) {
            const Image img(c.W1, c.H1, 41, 2), ker(c.W2, c.H2, 42, 3);
            Image dense(c.W2, c.H2, 0);
            for (int y = 0; y < c.H2; ++y)
                for (int x = 0; x < c.W2; ++x) dense.v[(size_t)y * c.W2 + x] = ker.at(x, y);
            kzrtest::ExactBuffer<float> ib(img.v.size(), 4), kb(ker.v.size(), 8);
            std::copy(img.v.begin(), img.v.end(), ib.data());
            std::copy(ker.v.begin(), ker.v.end(), kb.data());
            const int dW = c.W1 - c.W2 + 1, dH = c.H1 - c.H2 + 1;
            std::vector<float> want((size_t)dW * dH), got((size_t)(dW + 1) * dH, 5.0f);
            ASSERT_EQ(kzrStsNoErr, b.fn(img.v.data(), img.step, img.size(), dense.v.data(), dense.step, dense.size(),
                                        want.data(), 4 * dW));
            ASSERT_EQ(kzrStsNoErr, b.fn(ib.data(), img.step + 3, img.size(), kb.data(), ker.step + 2, ker.size(),
                                        got.data(), 4 * (dW + 1) + 1));
            for (int y = 0; y < dH; ++y)
                EXPECT_EQ(0, memcmp(&want[(size_t)y * dW], &got[(size_t)y * (dW + 1)], 4 * (size_t)dW))
                    << b.build.name << " " << c.what << " row " << y;
        }
}

// One to nine threads, and more threads than tiles or rows, give the same
// bits and leave the same MXCSR, under a round-up control that the workers
// must inherit. In the overflow cases the image's last two rows hold the
// largest float under positive taps: only the last band or the last row of
// tiles overflows, and the caller sees that flag at every thread count.
TEST(ConvValid, ThreadCountsAgree) {
    struct Case {
        SizeCase size;
        bool overflow;
    };
    const Case cases[] = {{{"direct", 90, 80, 5, 5}, false},         {{"rows", 22, 21, 15, 16}, false},
                          {{"fft", 150, 90, 16, 15}, false},         {{"direct overflow", 70, 75, 5, 5}, true},
                          {{"fft overflow", 150, 90, 16, 15}, true}};
    for (auto& b : AllBuilds())
        for (const Case& k : cases) {
            const SizeCase& c = k.size;
            Image img(c.W1, c.H1, 51), ker(c.W2, c.H2, 52);
            if (k.overflow) {
                for (float& x : ker.v) x = 0.5f + 0.4f * fabsf(x);
                std::fill(img.v.end() - 2 * (img.step / 4), img.v.end(), FLT_MAX);
            }
            const int dW = c.W1 - c.W2 + 1, dH = c.H1 - c.H2 + 1;
            std::vector<float> dst((size_t)dW * dH);
            const std::string label = std::string(b.build.name) + " " + c.what;
            const uint32_t csr = kzrtest::ExpectSameAtThreadCounts(
                true, reinterpret_cast<uint8_t*>(dst.data()), dst.size() * 4,
                [&] {
                    return b.fn(img.v.data(), img.step, img.size(), ker.v.data(), ker.step, ker.size(), dst.data(),
                                4 * dW);
                },
                label);
            if (k.overflow && kzrtest::ExactFpEnvironment()) EXPECT_NE(0u, csr & 0x8) << label << ": no overflow";
        }
}

// Allocator hooks that fail every allocation of at least `failFrom` bytes,
// counting what succeeds and what is freed.
struct SizeFailingAllocator {
    static std::atomic<size_t>& FailFrom() {
        static std::atomic<size_t> v{SIZE_MAX};
        return v;
    }
    static std::atomic<size_t>& Largest() {
        static std::atomic<size_t> v{0};
        return v;
    }
    static std::atomic<int>& Live() {
        static std::atomic<int> v{0};
        return v;
    }
    static void* Malloc(size_t n) {
        if (n >= FailFrom()) return nullptr;
        size_t l = Largest();
        while (n > l && !Largest().compare_exchange_weak(l, n)) {
        }
        ++Live();
        return malloc(n);
    }
    static void Free(void* p) {
        if (p != nullptr) --Live();
        free(p);
    }
    KzrMallocHook m = q_malloc;
    KzrFreeHook f = q_free;
    SizeFailingAllocator() {
        FailFrom() = SIZE_MAX, Largest() = 0, Live() = 0;
        q_malloc = Malloc, q_free = Free;
    }
    ~SizeFailingAllocator() { q_malloc = m, q_free = f; }
};

// Each method's own allocation failing: the direct method's kernel copy and
// the FFT record or scratch block leave the destination untouched, the row
// block leaves it zeroed; all report a memory error and nothing leaks. The
// FFT scratch block is the call's largest allocation.
TEST(ConvValid, AllocationFailure) {
    struct Case {
        const char* what;
        int W1, H1, W2, H2, kPad;
        bool failLargestOnly;
        float untouched;  // value the destination keeps (0: zeroed)
    };
    const Case cases[] = {
        {"direct kernel copy", 20, 20, 5, 5, 1, false, 9.0f},
        {"row block", 20, 20, 15, 15, 0, false, 0.0f},
        {"fft record", 60, 60, 15, 15, 0, false, 9.0f},
        {"fft scratch block", 60, 60, 15, 15, 0, true, 9.0f},
    };
    int saved;
    kzrGetNumThreads(&saved);
    for (auto& b : AllBuilds())
        for (const Case& c : cases)
            for (int threads : {1, 3}) {
                kzrSetNumThreads(threads);
                const Image img(c.W1, c.H1, 61), ker(c.W2, c.H2, 62, c.kPad);
                const int dW = c.W1 - c.W2 + 1, dH = c.H1 - c.H2 + 1;
                std::vector<float> dst((size_t)dW * dH, 9.0f);
                auto run = [&] {
                    return b.fn(img.v.data(), img.step, img.size(), ker.v.data(), ker.step, ker.size(), dst.data(),
                                4 * dW);
                };
                const std::string label = std::string(b.build.name) + " " + c.what + " threads " +
                                          std::to_string(threads);
                SizeFailingAllocator hooks;
                if (c.failLargestOnly) {
                    ASSERT_EQ(kzrStsNoErr, run()) << label;
                    SizeFailingAllocator::FailFrom() = SizeFailingAllocator::Largest().load();
                    std::fill(dst.begin(), dst.end(), 9.0f);
                } else {
                    SizeFailingAllocator::FailFrom() = 0;
                }
                EXPECT_EQ(kzrStsMemAllocErr, run()) << label;
                EXPECT_EQ(0, SizeFailingAllocator::Live().load()) << label << ": leaked";
                EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [&](float v) { return v == c.untouched; })) << label;
            }
    kzrSetNumThreads(saved);
}

// The unprefixed entry jumps to its tier's build: the table, and each forced
// tier giving that build's bits on the FFT method.
TEST(ConvValid, Dispatched) {
    imgtest::ExpectTable("kzriConvValid_32f_C1R", "j4", "j5");
    const Image img(70, 50, 71), ker(15, 15, 72);
    const int dW = 56, dH = 36;
    for (auto& b : AllBuilds()) {
        std::vector<float> want((size_t)dW * dH), got((size_t)dW * dH);
        ASSERT_EQ(kzrStsNoErr,
                  b.fn(img.v.data(), img.step, img.size(), ker.v.data(), ker.step, ker.size(), want.data(), 4 * dW));
        kzrtest::ForcedTier forced(b.build);
        ASSERT_EQ(kzrStsNoErr, kzriConvValid_32f_C1R(img.v.data(), img.step, img.size(), ker.v.data(), ker.step,
                                                     ker.size(), got.data(), 4 * dW));
        EXPECT_EQ(0, memcmp(want.data(), got.data(), want.size() * 4)) << b.build.name;
    }
}

}  // namespace
