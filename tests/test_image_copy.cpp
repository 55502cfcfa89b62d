// Image copy, fill and zero-padded copy, and the SSE2 row copy and fill
// family: every build (and the dispatched copy) against byte models, at odd
// widths, steps and offsets, around the row-width and size thresholds,
// with NaN and -0 bit patterns, and with canaries and guard pages around
// every region.
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "test_image.h"

namespace {

using imgtest::Region;
using imgtest::Targets;

// Steps in these signatures are byte counts, not element counts: RunCopy passes 4 * w plus
// padding, so a 3-float row with 4 bytes of padding has step 16.
typedef KzrStatusCode (*CopyFn)(const float*, int, float*, int, KzrRoiSize);
typedef KzrStatusCode (*SetFn)(float, float*, int, KzrRoiSize);
typedef void (*ZeroTailFn)(const float*, int, KzrRoiSize, float*, KzrRoiSize);
// The last two arguments are the row width in bytes and the number of rows. Unlike the float
// copies it returns no status, so the test can judge it only by memory.
typedef void (*CopyBytesFn)(const uint8_t*, int, uint8_t*, int, int, int);
typedef void (*RowCopyFn)(const uint8_t*, uint8_t*, int, int);
// The length is in bytes even for the 16s and 32f fills: ten pixels of 12 bytes are passed as 120.
typedef void (*RowFillFn)(const void*, void*, int, int);

const char* const kAll = "j2 j4 j5 j6 j7";

// memcpy moves the bit pattern with no numeric conversion, so 0x80000000 becomes -0.0f and
// 0x3F8CCCCD becomes 1.1f.
float FloatOf(uint32_t bits) {
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

// Rows of `w` floats (steps: 4w + pad bytes, pad 0: dense), first rows at
// the given byte offsets from a 64-byte boundary.
struct CopyCase {
    // Pads and offsets are bytes. The cases keep them multiples of 4, so each row still starts on
    // a float boundary; odd byte offsets belong to ByteEngineAtEveryOffset.
    int w, h, srcPad, dstPad, srcOff, dstOff;
};

void RunCopy(const imgtest::Target<CopyFn>& t, const CopyCase& c) {
    SCOPED_TRACE(testing::Message() << t.label << " " << c.w << "x" << c.h << " pads " << c.srcPad << "/"
                                    << c.dstPad << " offsets " << c.srcOff << "/" << c.dstOff);
    const size_t rb = 4 * (size_t)c.w;
    Region src(rb, c.h, rb + c.srcPad, c.srcOff), dst(rb, c.h, rb + c.dstPad, c.dstOff);
    // The seed depends on the size alone, so each build is given the same input for a case. The
    // special patterns must be stored after this call, or the noise would overwrite them.
    src.Noise((uint32_t)(c.w * 131 + c.h));
    // NaN patterns, -0 and a denormal travel as bits.
    const uint32_t specials[] = {0x7F800001u, 0xFFC00123u, 0x80000000u, 0x00000001u};
    // The test on rb stops the patterns at the end of row 0: a width of 1 takes the first one
    // only, a width of 3 the first three.
    for (size_t k = 0; k < 4 && 4 * k < rb; ++k) memcpy(src.row(0) + 4 * k, &specials[k], 4);
    ASSERT_EQ(kzrStsNoErr, t.fn((const float*)src.data(), src.step(), (float*)dst.data(), dst.step(),
                                KzrRoiSize{c.w, c.h}));
    // Rows are compared as bytes because float comparison would reject a correctly copied NaN and
    // accept +0 in place of -0. The padding between rows is left to OutsideIntact.
    for (int y = 0; y < c.h; ++y) ASSERT_EQ(0, memcmp(src.row(y), dst.row(y), rb)) << "row " << y;
    EXPECT_TRUE(dst.OutsideIntact()) << "wrote outside the rows";
    EXPECT_TRUE(src.OutsideIntact());
}

std::vector<CopyCase> CopyCases() {
    std::vector<CopyCase> v = {
        {1, 1, 0, 0, 0, 0},     {1, 1, 4, 8, 4, 12},    {3, 5, 4, 12, 4, 8},     {15, 3, 0, 4, 0, 4},
        {15, 3, 4, 4, 4, 8},    {16, 4, 0, 0, 0, 0},    {16, 4, 0, 0, 4, 8},     {16, 4, 4, 4, 12, 0},
        {17, 3, 8, 0, 12, 4},   {31, 2, 4, 4, 8, 0},    {7, 9, 0, 0, 0, 4},      {3, 1000, 0, 0, 4, 0},
        {100, 3, 12, 20, 4, 8}, {100, 3, 36, 60, 12, 0}, {100, 3, 0, 16, 8, 8}, {250, 2, 4, 0, 0, 12},
        {1000, 3, 4, 4, 8, 12}, {16, 7, 48, 16, 0, 0},  {129, 5, 60, 4, 4, 4},  {64, 2, 0, 4, 16, 32}};
    // Reduced runs keep only the small cases above, so none of the sizes near the 1 MiB switch is
    // reached there.
    if (!kzrtest::ReducedData()) {
        // Around the 1 MiB total: dense, one row; dense, many rows; rows
        // with gaps; the SSE2 copy streams above it.
        v.push_back({262144, 1, 0, 0, 0, 0});
        // One float past the limit: 262144 * 4 is exactly 1048576 bytes, and this row has 1048580.
        // The pair catches a threshold that is off by one in its comparison.
        v.push_back({262145, 1, 0, 0, 4, 8});
        v.push_back({1024, 256, 0, 0, 0, 0});
        // 512 * 4 * 512 is again exactly 1 MiB of pixels, but the source step is 2064 against 2048
        // in the destination, so the image can't be handled as one long row.
        v.push_back({512, 512, 16, 0, 4, 0});
        // 1200000 bytes of pixels, above the limit, with a source step of 2404 that moves the
        // alignment of each row by 4 bytes.
        v.push_back({600, 500, 4, 0, 4, 8});
        // 1440000 bytes in dense 12-byte rows: the total is above the limit while a single row is
        // shorter than one 16-byte register.
        v.push_back({3, 120000, 0, 0, 0, 4});
    }
    return v;
}

TEST(ImageCopy, EveryBuildCopiesBitForBit) {
    for (const auto& t : Targets<CopyFn>("kzriCopy_32f_C1R", kAll, true))
        for (const CopyCase& c : CopyCases()) {
            RunCopy(t, c);
            // A failed ASSERT inside RunCopy returns from RunCopy only. Without this check the
            // loops would carry on through the remaining cases and builds after the first failure.
            if (HasFatalFailure()) return;
        }
}

// The last row ends exactly at a guard page: no load or store runs past it.
TEST(ImageCopy, LastRowEndsAtAGuardPage) {
    for (const auto& t : Targets<CopyFn>("kzriCopy_32f_C1R", kAll, true))
        for (int w : {1, 3, 16, 17, 33, 100})
            for (int pad : {0, 4, 12}) {
                const int step = 4 * w + pad;
                kzrtest::GuardedImage<float> src(w, 3, step), dst(w, 3, step);
                // With x below 100, y * 1000 + x is different for each pixel, so a shifted or
                // swapped row shows up. The -1 fill never occurs in the source, so a pixel left
                // unwritten shows up too.
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < w; ++x) src.row(y)[x] = (float)(y * 1000 + x), dst.row(y)[x] = -1.0f;
                ASSERT_EQ(kzrStsNoErr, t.fn(src.data(), step, dst.data(), step, KzrRoiSize{w, 3})) << t.label;
                for (int y = 0; y < 3; ++y)
                    ASSERT_EQ(0, memcmp(src.row(y), dst.row(y), 4 * (size_t)w)) << t.label << " w " << w;
            }
}

// Destinations 1 to 160 bytes past the source modulo 4 KiB are copied
// backward, others forward: the bytes are the same either way.
TEST(ImageCopy, AliasingDistancesGiveTheSameBytes) {
    const size_t n = 1000;  // bytes per row
    for (const auto& t : Targets<CopyFn>("kzriCopy_32f_C1R", kAll))
        for (size_t delta : {0, 16, 32, 144, 160, 176, 192, 4080})
            for (size_t extra : {0, 4, 12}) {
                // The distance exceeds n, so source and destination never overlap, and modulo 4096
                // it equals delta + extra. Delta 160 with extra 0 gives 160, the last distance in
                // the backward range; extra 4 gives 164, just outside. Delta 4080 puts the
                // destination 16 bytes before the source modulo 4 KiB.
                const size_t dist = 4096 + delta + extra;
                // Source and destination share one region, since two separate regions would not
                // fix the distance between them. The source takes the first n bytes and the
                // destination the last n.
                Region r(dist + n, 1, dist + n, 0);
                r.Noise((uint32_t)delta);
                // The expected bytes are saved before the call, so that the source can be checked
                // for changes as well as the destination.
                std::vector<uint8_t> want(r.data(), r.data() + n);
                ASSERT_EQ(kzrStsNoErr, t.fn((const float*)r.data(), (int)n, (float*)(r.data() + dist), (int)n,
                                            KzrRoiSize{(int)n / 4, 1}));
                EXPECT_EQ(0, memcmp(want.data(), r.data() + dist, n)) << t.label << " delta " << delta;
                EXPECT_EQ(0, memcmp(want.data(), r.data(), n)) << t.label << " source changed";
            }
}

TEST(ImageCopy, ChecksPointersThenSizes) {
    float a[4] = {1, 2, 3, 4}, b[4] = {9, 9, 9, 9};
    for (const auto& t : Targets<CopyFn>("kzriCopy_32f_C1R", kAll, true)) {
        // The width of 0 is wrong too, so this call has two errors; expecting the pointer status
        // fixes the order of the checks.
        EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, 16, b, 16, KzrRoiSize{0, 1})) << t.label;
        EXPECT_EQ(kzrStsNullPtrErr, t.fn(a, 16, nullptr, 16, KzrRoiSize{4, 1})) << t.label;
        // Zero and negative values are tried in both dimensions. INT32_MIN has no positive
        // counterpart in an int, so it catches a check that negates the size first.
        for (KzrRoiSize r : {KzrRoiSize{0, 1}, KzrRoiSize{4, 0}, KzrRoiSize{-1, 1}, KzrRoiSize{4, INT32_MIN}})
            EXPECT_EQ(kzrStsSizeErr, t.fn(a, 16, b, 16, r)) << t.label;
        // b is shared by all the refused calls of this build, so a single write by one of them
        // would be seen here.
        for (float v : b) EXPECT_EQ(9.0f, v) << t.label << " wrote after a failed check";
    }
}

TEST(ImageCopy, DispatchTable) {
    imgtest::ExpectTable("kzriCopy_32f_C1R", "j4", "j4");
    // Forced tiers reach their slot's build and copy.
    for (const kzrtest::Build& tier : kzrtest::SupportedBuilds()) {
        // The object has a name so that it lives until the end of the loop body; an unnamed
        // temporary would be gone before the copy is called.
        kzrtest::ForcedTier forced(tier);
        const float s[3] = {1, 2, 3};
        // Cleared afresh for each tier, so a copy that does nothing can't pass on the result of
        // the tier before it.
        float d[3] = {0, 0, 0};
        EXPECT_EQ(kzrStsNoErr, kzriCopy_32f_C1R(s, 12, d, 12, KzrRoiSize{3, 1}));
        EXPECT_EQ(0, memcmp(s, d, 12)) << tier.name;
    }
}

// The byte-region engine also takes sources and destinations at any byte
// offset (the realigning loops see every source offset within 16 bytes).
TEST(ImageCopy, ByteEngineAtEveryOffset) {
    const std::vector<int> widths = {1, 7, 63, 64, 65, 80, 95, 127, 200, 333};
    for (const auto& t : Targets<CopyBytesFn>("owniCopy8uas", "j4 j5 j6 j7"))
        for (int wb : widths)
            for (int so = 0; so < 16; ++so)
                for (int dof : {0, 1, 4, 8, 12, 15}) {
                    // The steps exceed the width by 5 and 3 bytes, so the source moves 2 bytes
                    // further than the destination with each row. The three rows of one case
                    // therefore have three different relative alignments, not just the one given
                    // by so and dof.
                    Region src(wb, 3, wb + 5, so), dst(wb, 3, wb + 3, dof);
                    src.Noise((uint32_t)(wb + so));
                    t.fn(src.data(), src.step(), dst.data(), dst.step(), wb, 3);
                    for (int y = 0; y < 3; ++y)
                        ASSERT_EQ(0, memcmp(src.row(y), dst.row(y), wb))
                            << t.label << " width " << wb << " offsets " << so << "/" << dof;
                    ASSERT_TRUE(dst.OutsideIntact()) << t.label << " width " << wb;
                }
}

// ---- fill ---------------------------------------------------------------------

struct SetCase {
    int w, h, pad, off;
};

TEST(ImageSet, EveryBuildFillsWithTheValueBits) {
    std::vector<SetCase> cases = {{1, 1, 0, 0},  {1, 3, 4, 4},  {3, 5, 8, 12},  {15, 2, 0, 8},   {16, 4, 4, 0},
                                  {17, 3, 0, 4}, {31, 2, 12, 12}, {7, 9, 0, 4}, {100, 3, 20, 8}, {3, 500, 0, 0},
                                  {33, 5, 60, 4}};
    // A row of 256 floats is 1024 bytes, so the height reads directly as KiB: 511, 512 and 513
    // straddle the first threshold, and 1024 and 1025 meet and pass the second.
    if (!kzrtest::ReducedData()) {
        // Around the streaming thresholds (512 KiB, 1 MiB), dense and not.
        for (int h : {511, 512, 513, 1024, 1025}) cases.push_back({256, h, 0, 4});
        // The same 1 MiB of pixels as the dense case of height 1024, but with 4 bytes between rows
        // that must survive the fill.
        cases.push_back({256, 1024, 4, 0});
    }
    for (const auto& t : Targets<SetFn>("kzriSet_32f_C1R", kAll))
        for (uint32_t bits : {0x7F800001u, 0x80000000u, 0x3F8CCCCDu})
            for (const SetCase& c : cases) {
                const size_t rb = 4 * (size_t)c.w;
                Region dst(rb, c.h, rb + c.pad, c.off);
                ASSERT_EQ(kzrStsNoErr, t.fn(FloatOf(bits), (float*)dst.data(), dst.step(), KzrRoiSize{c.w, c.h}));
                for (int y = 0; y < c.h; ++y)
                    for (int x = 0; x < c.w; ++x) {
                        uint32_t got;
                        // The stored value is read back as an integer, since a float comparison
                        // would fail on the NaN pattern and could not tell -0 from +0.
                        memcpy(&got, dst.row(y) + 4 * x, 4);
                        ASSERT_EQ(bits, got) << t.label << " " << c.w << "x" << c.h << " at " << x << "," << y;
                    }
                ASSERT_TRUE(dst.OutsideIntact()) << t.label << " " << c.w << "x" << c.h;
            }
}

TEST(ImageSet, ChecksPointerThenSize) {
    float d[2] = {9, 9};
    for (const auto& t : Targets<SetFn>("kzriSet_32f_C1R", kAll)) {
        // The size is invalid as well, so the pointer check has to come first to give this status.
        EXPECT_EQ(kzrStsNullPtrErr, t.fn(1.0f, nullptr, 8, KzrRoiSize{0, 0})) << t.label;
        EXPECT_EQ(kzrStsSizeErr, t.fn(1.0f, d, 8, KzrRoiSize{0, 1})) << t.label;
        EXPECT_EQ(kzrStsSizeErr, t.fn(1.0f, d, 8, KzrRoiSize{2, -3})) << t.label;
        EXPECT_EQ(9.0f, d[0]);
    }
}

// ---- zero-padded copy -------------------------------------------------------------

TEST(ImageZeroTail, SourceInTheCornerZerosElsewhere) {
    // w and h are the source size, W and H the destination size, never smaller than the source.
    // The first case has equal sizes and so no padding at all; others pad only to the right, only
    // below, or on both sides.
    struct Case {
        int w, h, W, H, srcPad;
    } cases[] = {{5, 3, 5, 3, 0}, {5, 3, 8, 3, 4},  {5, 3, 5, 6, 12}, {5, 3, 8, 6, 0},
                 {1, 1, 17, 9, 0}, {16, 16, 32, 32, 20}, {33, 7, 64, 8, 4}};
    for (const auto& t : Targets<ZeroTailFn>("owniClipRectZeroTail_32f_C1R", kAll))
        for (const Case& c : cases) {
            const size_t rb = 4 * (size_t)c.w;
            Region src(rb, c.h, rb + c.srcPad, 4);
            src.Noise((uint32_t)c.W);
            // The destination is dense, W floats per row: the function takes no destination step,
            // which is why only srcPad varies.
            kzrtest::GuardedBuffer<float> dst((size_t)c.W * c.H);
            // A nonzero fill makes the function prove that it writes the zeros itself.
            for (size_t i = 0; i < dst.size(); ++i) dst[i] = 7.0f;
            t.fn((const float*)src.data(), src.step(), KzrRoiSize{c.w, c.h}, dst.data(), KzrRoiSize{c.W, c.H});
            for (int y = 0; y < c.H; ++y)
                for (int x = 0; x < c.W; ++x) {
                    // Outside the source corner the expected bits are all zero, so a -0 there
                    // would fail. In the 5x3 in 8x6 case, x = 5 in row 0 and the whole of row 3
                    // expect zeros.
                    uint32_t want = 0, got;
                    if (x < c.w && y < c.h) memcpy(&want, src.row(y) + 4 * x, 4);
                    memcpy(&got, &dst[(size_t)y * c.W + x], 4);
                    ASSERT_EQ(want, got) << t.label << " " << c.w << "x" << c.h << " in " << c.W << "x" << c.H
                                         << " at " << x << "," << y;
                }
        }
}

// ---- SSE2 row copy and fill family ---------------------------------------------

TEST(ImageRowKernels, RowCopyAtEveryLengthAndOffset) {
    const bool reduced = kzrtest::ReducedData();
    std::vector<int> offsets = reduced ? std::vector<int>{0, 1, 4, 8, 12} : std::vector<int>{0, 1, 3, 4, 8, 12, 15};
    std::vector<int> lens;
    // Every length up to 140 is covered in a full run. Reduced runs go 1, 4, 7 up to 139, and
    // still meet odd and even lengths because the stride is 3.
    for (int n = 1; n <= 140; n += reduced ? 3 : 1) lens.push_back(n);
    lens.push_back(1000);
    for (const auto& t : Targets<RowCopyFn>("owniCopy_8u_C1_J2", kAll))
        for (int nt : {0, 1})
            for (int n : lens)
                for (int so : offsets)
                    for (int dof : offsets) {
                        Region src(n, 1, n, so), dst(n, 1, n, dof);
                        src.Noise((uint32_t)(n * 7 + so));
                        // nt is passed on as the last argument, and both of its values must
                        // produce identical bytes, also for short and misaligned rows.
                        t.fn(src.data(), dst.data(), n, nt);
                        ASSERT_EQ(0, memcmp(src.data(), dst.data(), n))
                            << t.label << " len " << n << " offsets " << so << "/" << dof << " nt " << nt;
                        ASSERT_TRUE(dst.OutsideIntact()) << t.label << " len " << n;
                    }
}

// The fills of every pixel size: whole pixels from the pattern's start, at
// every destination offset, reading no more than 32 pattern bytes (64 for
// the three-channel forms).
TEST(ImageRowKernels, FillsOfEveryPixelSize) {
    struct Form {
        const char* name;
        // Bytes per pixel, not channels: three 16-bit channels make 6, four floats make 16.
        int pixel;
    } forms[] = {{"owniSet_8u_C1_J2", 1},  {"owniSet_8u_C3_J2", 3},  {"owniSet_8u_C4_J2", 4},
                 {"owniSet_16s_C1_J2", 2}, {"owniSet_16s_C3_J2", 6}, {"owniSet_16s_C4_J2", 8},
                 {"owniSet_32f_C3_J2", 12}, {"owniSet_32f_C4_J2", 16}};
    const bool reduced = kzrtest::ReducedData();
    for (const Form& f : forms) {
        // Pixels of 1, 2, 4, 8 or 16 bytes repeat within a 16-byte block and get 32 pattern bytes.
        // Those of 3, 6 and 12 fall back in step with 16-byte blocks only after 48 bytes, and get
        // 64.
        const size_t patBytes = 16 % f.pixel == 0 ? 32 : 64;
        kzrtest::GuardedBuffer<uint8_t> pattern(patBytes);
        uint8_t pixel[16];
        // The cast wraps from k = 8 on (0x81 + 136 becomes 9), but 17 is odd, so the 16 values
        // stay distinct and a fill that is out of phase by a byte is detected.
        for (int k = 0; k < f.pixel; ++k) pixel[k] = (uint8_t)(0x81 + 17 * k);
        for (size_t i = 0; i < patBytes; ++i) pattern[i] = pixel[i % f.pixel];
        for (const auto& t : Targets<RowFillFn>(f.name, kAll))
            for (int nt : {0, 1})
                for (int pixels = 1; pixels <= 90; pixels += reduced ? 4 : 1)
                    for (int off = 0; off < 16; off += reduced ? 5 : 1) {
                        const int n = pixels * f.pixel;
                        Region dst(n, 1, n, off);
                        t.fn(pattern.data(), dst.data(), n, nt);
                        // The expected phase counts from the start of the destination, whatever
                        // its alignment: a fill that first advances to a 16-byte boundary must
                        // advance in the pattern by as much.
                        for (int i = 0; i < n; ++i)
                            ASSERT_EQ(pixel[i % f.pixel], dst.data()[i])
                                << t.label << " len " << n << " offset " << off << " byte " << i;
                        ASSERT_TRUE(dst.OutsideIntact()) << t.label << " len " << n;
                    }
    }
}

// The unit of the length depends on the function: the alpha-keeping copies below are given 4 * n,
// the channel moves n pixels.
typedef void (*Copy3Fn)(const uint8_t*, uint8_t*, int);

TEST(ImageRowKernels, AlphaKeepingCopiesAndChannelMoves) {
    for (int n = 1; n <= 45; ++n)
        for (int off : {0, 1, 2, 4, 6, 8, 12}) {
            // 8u AC4 (len in bytes) and 16s AC4 (len in elements): colour
            // copied, alpha kept.
            for (int e : {1, 2}) {
                const char* name = e == 1 ? "owniCopy8u_AC4_J2" : "owniCopy16s_AC4_J2";
                for (const auto& t : Targets<Copy3Fn>(name, kAll)) {
                    const size_t bytes = 4 * (size_t)e * n;
                    Region src(bytes, 1, bytes, off), dst(bytes, 1, bytes, (off * 3) % 16);
                    // Different seeds keep source and destination alpha from matching throughout,
                    // which would hide a copy that overwrites alpha.
                    src.Noise(n), dst.Noise(n + 99);
                    // The expectation starts as the old destination and only the colour is laid
                    // over it. For 16-bit elements pixel 1 starts at byte 8: bytes 8 to 13 come
                    // from the source, 14 and 15 stay.
                    std::vector<uint8_t> want(dst.data(), dst.data() + bytes);
                    for (size_t p = 0; p < (size_t)n; ++p) memcpy(&want[4 * e * p], src.data() + 4 * e * p, 3 * e);
                    t.fn(src.data(), dst.data(), 4 * n);
                    ASSERT_EQ(0, memcmp(want.data(), dst.data(), bytes)) << t.label << " pixels " << n;
                    ASSERT_TRUE(dst.OutsideIntact()) << t.label;
                }
            }
            for (const auto& t : Targets<Copy3Fn>("owniCopy8u_C1C4_J2", kAll)) {
                Region src(n, 1, n, off), dst(4 * n, 1, 4 * n, (off * 5) % 16);
                src.Noise(n), dst.Noise(2 * n);
                std::vector<uint8_t> want(dst.data(), dst.data() + 4 * n);
                // Only the first byte of each 4-byte pixel is replaced; the other three must keep
                // their noise.
                for (int i = 0; i < n; ++i) want[4 * i] = src.data()[i];
                t.fn(src.data(), dst.data(), n);
                ASSERT_EQ(0, memcmp(want.data(), dst.data(), 4 * n)) << t.label << " len " << n;
                ASSERT_TRUE(dst.OutsideIntact()) << t.label;
            }
            for (const auto& t : Targets<Copy3Fn>("owniCopy8u_C4C1_J2", kAll)) {
                Region src(4 * n, 1, 4 * n, off), dst(n, 1, n, (off * 5) % 16);
                src.Noise(3 * n);
                t.fn(src.data(), dst.data(), n);
                for (int i = 0; i < n; ++i) ASSERT_EQ(src.data()[4 * i], dst.data()[i]) << t.label << " len " << n;
                ASSERT_TRUE(dst.OutsideIntact()) << t.label;
            }
        }
}

// Masked copies and fills: a pixel is written exactly when its mask byte is
// nonzero (any value); runs of zeros, of ones and mixed groups.
TEST(ImageRowKernels, MaskedCopiesAndFills) {
    struct Form {
        const char* name;
        const char* builds;
        int pixel;
        // When set, the first argument is a single pixel repeated over the row; otherwise it is a
        // row with one source pixel per mask byte.
        bool set;
    } forms[] = {
        {"owniCopy_8u_C1M_J2", kAll, 1, false},   {"owniCopy_8u_C3M_J2", kAll, 3, false},
        {"owniSet_8u_C1M_J2", kAll, 1, true},     {"owniSet_8u_C3M_J2", kAll, 3, true},
        {"owniCopy_16s_C1M_J2", "j2", 2, false},  {"owniCopy_16s_C3M_J2", "j2", 6, false},
        {"owniSet_16s_C1M_J2", "j2", 2, true},    {"owniSet_16s_C3M_J2", "j2", 6, true},
        {"owniCopy_32f_C1M_J2", "j2", 4, false},  {"owniCopy_32f_C3M_J2", "j2", 12, false},
        {"owniSet_32f_C1M_J2", "j2", 4, true},    {"owniSet_32f_C3M_J2", "j2", 12, true},
    };
    typedef void (*MaskedFn)(const void*, void*, int, const uint8_t*);
    const bool reduced = kzrtest::ReducedData();
    for (const Form& f : forms) {
        uint8_t pixel[12];
        for (int k = 0; k < f.pixel; ++k) pixel[k] = (uint8_t)(0x40 + 9 * k);
        for (const auto& t : Targets<MaskedFn>(f.name, f.builds))
            for (int n = 1; n <= 70; n += reduced ? 3 : 1)
                for (int off : {0, 2, 4, 8, 12})
                    for (int kind = 0; kind < 4; ++kind) {
                        const size_t bytes = (size_t)n * f.pixel;
                        Region src(bytes, 1, bytes, off), dst(bytes, 1, bytes, (off + 4) % 16);
                        src.Noise(n), dst.Noise(n + 7);
                        int slot;
                        // The mask has exactly n bytes before the guard page, so a kernel that
                        // loads a full group of mask bytes for a short tail faults.
                        uint8_t* const mask = imgtest::Arena::Take(n, &slot);  // ends at a guard page
                        const std::vector<uint32_t> r = imgtest::Words(n, n * 4 + kind);
                        for (int i = 0; i < n; ++i) {
                            // Kinds 0 and 1 are all off and all on, kind 2 turns on about three
                            // pixels in four. Kind 3 alternates runs of nine, off for 0 to 8 and
                            // on for 9 to 17, so the run edges drift across groups of 8 or 16.
                            const bool on = kind == 0 ? false : kind == 1 ? true
                                          : kind == 2 ? (r[i] & 3) != 0
                                                      : ((i / 9) & 1) != 0;  // runs
                            // The remainder plus 1 lies in 1 to 255, so an enabled pixel never
                            // gets a zero mask byte. The value uses bits from 8 up, apart from the
                            // two low bits that decide kind 2.
                            mask[i] = on ? (uint8_t)(1 + (r[i] >> 8) % 255) : 0;
                        }
                        // Taken before the call, so pixels with a zero mask byte are expected to
                        // keep the noise they had.
                        std::vector<uint8_t> want(dst.data(), dst.data() + bytes);
                        for (int i = 0; i < n; ++i)
                            if (mask[i]) memcpy(&want[(size_t)i * f.pixel], f.set ? pixel : src.data() + (size_t)i * f.pixel, f.pixel);
                        t.fn(f.set ? (const void*)pixel : (const void*)src.data(), dst.data(), n, mask);
                        // Released before the checks, because a failing ASSERT returns from the
                        // test and would leave the slot taken. The mask must not be read after
                        // this point.
                        imgtest::Arena::Release(slot);
                        ASSERT_EQ(0, memcmp(want.data(), dst.data(), bytes))
                            << t.label << " len " << n << " offset " << off << " mask kind " << kind;
                        ASSERT_TRUE(dst.OutsideIntact()) << t.label;
                    }
    }
}

}  // namespace
