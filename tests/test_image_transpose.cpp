// Image transpose: every build of the 32s and 32f operations (and the
// dispatched 32f entry) against the definition, through the strip paths
// (odd shapes, last strips shorter, aligned AVX strips, unaligned ones) and
// the blocked path; the kernels on their own, the streaming strip kernel,
// the four-channel transpose and the in-place exchanges included.
#include <string.h>

#include <string>
#include <vector>

#include "test_image.h"

namespace {

using imgtest::Region;

typedef KzrStatusCode (*TransposeFn)(const void*, int, void*, int, KzrRoiSize);
typedef void (*KernelFn)(const void*, int, void*, int, int, int);
typedef void (*ExchangeFn)(void*, void*, int, int, int);

const char* const kBuilds = "j2 j4 j6 j7";

std::vector<imgtest::Target<TransposeFn>> Entries() {
    auto v = imgtest::Targets<TransposeFn>("kzriTranspose_32s_C1R", kBuilds);
    for (auto& t : imgtest::Targets<TransposeFn>("kzriTranspose_32f_C1R", kBuilds, true)) v.push_back(t);
    return v;
}

// Destination row x, column y = source row y, column x, for a W x H source
// of P-byte pixels (steps in bytes).
void ExpectTransposed(Region& src, Region& dst, int W, int H, size_t P, const std::string& what) {
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            ASSERT_EQ(0, memcmp(dst.row(x) + P * y, src.row(y) + P * x, P)) << what << " at " << x << "," << y;
    ASSERT_TRUE(dst.OutsideIntact()) << what << ": wrote outside the destination";
}

struct Case {
    int w, h, srcPad, dstPad, srcOff, dstOff;
};

void RunEntry(const imgtest::Target<TransposeFn>& t, const Case& c) {
    const std::string what = t.label + " " + std::to_string(c.w) + "x" + std::to_string(c.h);
    Region src(4 * (size_t)c.w, c.h, 4 * (size_t)c.w + c.srcPad, c.srcOff);
    Region dst(4 * (size_t)c.h, c.w, 4 * (size_t)c.h + c.dstPad, c.dstOff);
    src.Noise((uint32_t)(c.w * 7 + c.h));
    ASSERT_EQ(kzrStsNoErr, t.fn(src.data(), src.step(), dst.data(), dst.step(), KzrRoiSize{c.w, c.h})) << what;
    ExpectTransposed(src, dst, c.w, c.h, 4, what);
}

TEST(ImageTranspose, StripShapes) {
    const Case cases[] = {
        {1, 1, 0, 0, 0, 0},    {1, 7, 0, 4, 4, 0},    {7, 1, 4, 0, 0, 8},    {5, 3, 0, 0, 4, 4},
        {4, 4, 0, 0, 0, 0},    {8, 16, 0, 0, 0, 0},   {12, 32, 16, 32, 0, 0}, {12, 48, 0, 0, 0, 0},
        {4, 40, 0, 0, 0, 0},   {8, 16, 0, 0, 4, 0},   {8, 16, 0, 16, 0, 16}, {33, 65, 4, 8, 8, 12},
        {64, 64, 0, 0, 0, 0},  {67, 31, 12, 4, 0, 4}, {100, 70, 8, 8, 0, 0}, {3, 130, 0, 0, 4, 0},
        {512, 16, 0, 0, 0, 0}, {20, 96, 12, 0, 0, 0}};
    for (const auto& t : Entries())
        for (const Case& c : cases) {
            RunEntry(t, c);
            if (HasFatalFailure()) return;
        }
}

// Widths above 512 that are multiples of 4, heights of 16, a 16-byte
// aligned source and a 64-byte aligned destination take the blocked path
// (the cache query fails on these processors, or the images exceed it).
TEST(ImageTranspose, BlockedShapes) {
    std::vector<Case> cases = {{516, 16, 0, 0, 0, 0}, {516, 32, 16, 64, 0, 0}};
    if (!kzrtest::ReducedData()) {
        cases.push_back({1024, 256, 0, 0, 0, 0});
        cases.push_back({708, 144, 0, 64, 0, 0});
    }
    for (const auto& t : Entries())
        for (const Case& c : cases) {
            RunEntry(t, c);
            if (HasFatalFailure()) return;
        }
}

TEST(ImageTranspose, ChecksPointersThenSizes) {
    int32_t a[4] = {1, 2, 3, 4}, b[4] = {9, 9, 9, 9};
    for (const auto& t : Entries()) {
        EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, 8, b, 8, KzrRoiSize{0, 0})) << t.label;
        EXPECT_EQ(kzrStsNullPtrErr, t.fn(a, 8, nullptr, 8, KzrRoiSize{2, 2})) << t.label;
        EXPECT_EQ(kzrStsSizeErr, t.fn(a, 8, b, 8, KzrRoiSize{0, 2})) << t.label;
        EXPECT_EQ(kzrStsSizeErr, t.fn(a, 8, b, 8, KzrRoiSize{2, -1})) << t.label;
        for (int v : b) EXPECT_EQ(9, v) << t.label;
    }
}

TEST(ImageTranspose, DispatchTable) { imgtest::ExpectTable("kzriTranspose_32f_C1R", "j4", "j4"); }

// The kernels on their own: steps in bytes (J2 forms) or elements.
TEST(ImageTranspose, Kernels) {
    struct Kernel {
        const char* name;
        const char* builds;
        bool elementSteps;
        int wMult, hMult;  // shape the kernel takes
        size_t align;      // buffer and step alignment it takes
    } kernels[] = {{"owniTranspose_32s_C1R_J2", kBuilds, false, 1, 1, 4},
                   {"owniTranspose_32s_C1R_J2_NT", kBuilds, false, 1, 1, 4},
                   {"owniTranspose_32s_C1R_AVX", "j7", true, 4, 16, 32},
                   {"owniTranspose32s_C1R_gen2t", "j4 j6 j7", true, 4, 16, 64},
                   {"owniTransposeWxH_32sC1", "j4 j6 j7", true, 4, 16, 64}};
    const int shapes[][2] = {{1, 1}, {3, 5}, {4, 16}, {13, 7}, {8, 32}, {12, 48}, {36, 144}, {200, 144}, {132, 16}};
    for (const Kernel& k : kernels)
        for (const auto& t : imgtest::Targets<KernelFn>(k.name, k.builds))
            for (const auto& s : shapes) {
                const int W = s[0], H = s[1];
                if (W % k.wMult != 0 || H % k.hMult != 0) continue;
                // Steps rounded up to the kernel's alignment, with a gap.
                auto stepFor = [&](int n) { return (4 * (size_t)n + 4 + k.align - 1) / k.align * k.align; };
                Region src(4 * (size_t)W, H, stepFor(W), 0);
                Region dst(4 * (size_t)H, W, stepFor(H), 0);
                src.Noise((uint32_t)(W + H));
                const int div = k.elementSteps ? 4 : 1;
                t.fn(src.data(), src.step() / div, dst.data(), dst.step() / div, W, H);
                ExpectTransposed(src, dst, W, H, 4, t.label + " " + std::to_string(W) + "x" + std::to_string(H));
                if (HasFatalFailure()) return;
            }
}

TEST(ImageTranspose, FourChannelPixels) {
    for (const auto& t : imgtest::Targets<KernelFn>("owniTranspose_32s_C4R_J2", kBuilds))
        for (const auto& s : {std::pair<int, int>{1, 1}, {3, 5}, {9, 4}}) {
            Region src(16 * (size_t)s.first, s.second, 16 * (size_t)s.first + 4, 4);
            Region dst(16 * (size_t)s.second, s.first, 16 * (size_t)s.second + 8, 0);
            src.Noise(3);
            t.fn(src.data(), src.step(), dst.data(), dst.step(), s.first, s.second);
            ExpectTransposed(src, dst, s.first, s.second, 16, t.label);
        }
}

// (row r, column c) from A exchanged with (row c, column r) from B.
TEST(ImageTranspose, InPlaceExchanges) {
    for (size_t P : {4, 16}) {
        const char* name = P == 4 ? "owniTranspose_32s_C1IR_J2" : "owniTranspose_32s_C4IR_J2";
        for (const auto& t : imgtest::Targets<ExchangeFn>(name, kBuilds)) {
            const int W = 5, H = 3, cols = 12, rows = 9;
            Region img(P * cols, rows, P * cols + 4, 0);
            img.Noise((uint32_t)P);
            uint8_t* a = img.row(0) + P * 1;  // H x W at (1, 0)
            uint8_t* b = img.row(4) + P * 6;  // W x H at (6, 4)
            std::vector<uint8_t> want(img.row(0), img.row(rows - 1) + P * cols);
            const ptrdiff_t base = img.row(0) - img.data();
            auto at = [&](uint8_t* p, int r, int c) { return &want[(p - img.data()) - base + (size_t)r * img.step() + P * c]; };
            for (int r = 0; r < H; ++r)
                for (int c = 0; c < W; ++c) {
                    uint8_t tmp[16];
                    memcpy(tmp, at(a, r, c), P);
                    memcpy(at(a, r, c), at(b, c, r), P);
                    memcpy(at(b, c, r), tmp, P);
                }
            t.fn(a, b, img.step(), W, H);
            EXPECT_EQ(0, memcmp(want.data(), img.row(0), want.size())) << t.label;
            EXPECT_TRUE(img.OutsideIntact()) << t.label;
        }
    }
}

}  // namespace
