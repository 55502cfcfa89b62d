// Each build's path choice for the integer-image filters at its width and
// kernel thresholds, the per-thread scratch sizes, the 16-bit tap test, and
// the declines of the two-row method, checked for every build whatever the
// processor (plain arithmetic; the two-row runs only on builds it supports).
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "kzrtest.h"

// Declares by hand the entry points that each build defines in its own namespace, so one program
// can call them all side by side. Parameter types are part of a C++ function's linked name, so a
// signature changed in the builds needs the same change here or the link fails.
#define KZR_DECLARE_INT_PATHS(b)                                                                              \
    namespace kzr {                                                                                           \
    namespace b {                                                                                             \
    namespace filt {                                                                                          \
    int PathOfInt2D(int family, int layout, int w, int slice);                                                \
    long long SliceOfInt2D(int family, int layout, int w, int kW, int kH);                                    \
    int TwoRowOf(int family, int layout);                                                                     \
    int TwoRowRun(int family, int layout, const void* s, int ss, void* d, int ds, int w, int h, const float* k, \
                  int kW, int kH, int ax, int ay, float* buf);                                                \
    int PathOfRowInt(int w, int len, int slice, int taps);                                                    \
    int TapsFit16(int sign, const float* k, int len);                                                         \
    int PathOfColumn8u(int layout, int w, int len, int slice);                                                \
    }                                                                                                         \
    }                                                                                                         \
    }
KZR_DECLARE_INT_PATHS(j2)
KZR_DECLARE_INT_PATHS(j4)
KZR_DECLARE_INT_PATHS(j5)
KZR_DECLARE_INT_PATHS(j6)
KZR_DECLARE_INT_PATHS(j7)

namespace {

// These values go to the builds as plain ints, so their order has to match the numbering used
// there. The membership loops below also count from U8 to S32 and from C1 to AC4, which needs both
// lists free of gaps.
enum { U8, U8S16, S8S16, S8, U16, S16, S32 };
enum { C1, C3, C4, AC4 };
enum { Ref, TwoRow, Narrow, Fast };      // 2-D paths
enum { PRef, PModule, PFast };           // row and column paths

// One row of entry points per build, so that a test body can loop over the builds and call through
// pointers.
struct Build {
    const char* name;
    int id;
    int (*path2D)(int, int, int, int);
    long long (*slice2D)(int, int, int, int, int);
    int (*twoRowOf)(int, int);
    int (*twoRow)(int, int, const void*, int, void*, int, int, int, const float*, int, int, int, int, float*);
    int (*pathRow)(int, int, int, int);
    int (*tapsFit)(int, const float*, int);
    int (*pathCol)(int, int, int, int);
};
// The id comes from the second character of the name: "j7"[1] - '0' is 7, so that character must
// be a digit. The order must follow the fields of Build; path2D, pathRow and pathCol have the same
// type, so swapping them would still compile.
#define KZR_BUILD_PATHS(b)                                                                                     \
    {#b, #b[1] - '0', kzr::b::filt::PathOfInt2D, kzr::b::filt::SliceOfInt2D, kzr::b::filt::TwoRowOf,           \
     kzr::b::filt::TwoRowRun, kzr::b::filt::PathOfRowInt, kzr::b::filt::TapsFit16, kzr::b::filt::PathOfColumn8u}
// The order matters at the front: SixteenBitTaps takes entry 0, which is j2.
const Build kBuilds[] = {KZR_BUILD_PATHS(j2), KZR_BUILD_PATHS(j4), KZR_BUILD_PATHS(j5), KZR_BUILD_PATHS(j6),
                         KZR_BUILD_PATHS(j7)};

// 2-D: the AVX build by family, layout and width; every other build offers
// each band of the 8u, 8u16s, 16u and 16s families to the two-row method and
// runs the reference loop for the others.
TEST(FilterIntPaths, TwoDimensional) {
    // slice is 1 when scratch memory is at hand and 0 when not. The j7 column is the path wanted
    // from that build, below the one wanted from the other four.
    struct Case {
        int family, layout, w, slice, j7, below;
    };
    // Neighbouring widths pin the j7 thresholds: 8u C1 turns from Narrow to Fast at 8, 8u C4 from
    // TwoRow to Fast at 9. Without a slice the 8-pixel C1 band drops to Ref while the 7-pixel one
    // stays Narrow. The other builds still answer TwoRow there, because a missing slice is turned
    // down by the run itself.
    const Case cases[] = {
        {U8, C1, 8, 1, Fast, TwoRow},     {U8, C1, 7, 1, Narrow, TwoRow},   {U8, C1, 7, 0, Narrow, TwoRow},
        {U8, C1, 8, 0, Ref, TwoRow},      {U8, C3, 8, 1, Fast, TwoRow},     {U8, C3, 7, 1, TwoRow, TwoRow},
        {U8, C4, 9, 1, Fast, TwoRow},     {U8, C4, 8, 1, TwoRow, TwoRow},   {U8, AC4, 8, 1, TwoRow, TwoRow},
        {U8, AC4, 9, 1, Fast, TwoRow},    {U8S16, C1, 7, 1, Ref, TwoRow},   {U8S16, C1, 8, 1, Fast, TwoRow},
        {U8S16, C3, 6, 1, TwoRow, TwoRow}, {U8S16, C4, 8, 1, TwoRow, TwoRow}, {S8S16, C1, 7, 1, Ref, Ref},
        {S8S16, C3, 8, 1, Fast, Ref},     {S8S16, C4, 8, 1, Ref, Ref},      {S8S16, C4, 9, 1, Fast, Ref},
        {S8, C3, 7, 1, Ref, Ref},         {S8, C4, 9, 1, Fast, Ref},        {U16, C1, 7, 1, Narrow, TwoRow},
        {U16, C1, 8, 1, Fast, TwoRow},    {U16, C3, 7, 1, TwoRow, TwoRow},  {U16, C4, 1, 1, Fast, TwoRow},
        {U16, C4, 1, 0, Ref, TwoRow},     {S16, AC4, 3, 1, Fast, TwoRow},   {S16, C1, 1, 0, Narrow, TwoRow},
        {S16, C3, 8, 1, Fast, TwoRow},    {S32, C1, 7, 1, Ref, Ref},        {S32, C3, 8, 1, Fast, Ref},
        {S32, C4, 1, 1, Fast, Ref},       {S32, C4, 1, 0, Ref, Ref},
    };
    for (const Case& c : cases)
        for (const Build& b : kBuilds)
            EXPECT_EQ(b.id == 7 ? c.j7 : c.below, b.path2D(c.family, c.layout, c.w, c.slice))
                << b.name << " family " << c.family << " layout " << c.layout << " w " << c.w << " slice " << c.slice;
    // The two-row members each build has.
    for (const Build& b : kBuilds)
        for (int f = U8; f <= S32; ++f)
            for (int l = C1; l <= AC4; ++l) {
                // 8u16s has no AC4 member in any build; the other three families have all four
                // layouts below j7.
                const bool family = (f == U8 || f == U8S16 || f == U16 || f == S16) && !(f == U8S16 && l == AC4);
                // j7 drops every C1 member, and keeps only C3 for 16u and 16s. So 16u C4 is a
                // member on j4 but not on j7, while 8u C4 is one on both.
                const bool member = b.id != 7 ? family
                                              : family && l != C1 && ((f != U16 && f != S16) || l == C3);
                EXPECT_EQ(member ? 1 : 0, b.twoRowOf(f, l)) << b.name << " " << f << " " << l;
            }
}

TEST(FilterIntPaths, ScratchPerThread) {
    // 3 x 3 kernel, w = 100: 244, 644 and 836 floats; the two-row layout of
    // 17 pixels of one channel needs 36 + 2 * 20 floats and gets 80.
    for (const Build& b : kBuilds) {
        EXPECT_EQ(244, b.slice2D(U8, C1, 100, 3, 3)) << b.name;
        EXPECT_EQ(644, b.slice2D(U8, C3, 100, 3, 3)) << b.name;
        // Four floats per tap and two per sample: 4 * 9 + 2 * 100 * 4 = 836. AC4 counts its fourth
        // channel as well.
        EXPECT_EQ(836, b.slice2D(U8, AC4, 100, 3, 3)) << b.name;
        EXPECT_EQ(80, b.slice2D(S16, C1, 17, 3, 3)) << b.name;
        // 16u C1 is no two-row member on j7, and the 8 and 16 floats wanted there are fewer than
        // the 36 that four floats for each of nine taps would take.
        EXPECT_EQ(b.id == 7 ? 8 : 48, b.slice2D(U16, C1, 1, 3, 3)) << b.name;
        EXPECT_EQ(b.id == 7 ? 16 : 60, b.slice2D(U16, C1, 7, 3, 3)) << b.name;
        // 8s and 8s16s below AVX, and 32s below AVX, need none.
        EXPECT_EQ(b.id == 7 ? 244 : 0, b.slice2D(S8, C1, 100, 3, 3)) << b.name;
        // The j7 sizes for 32s are 2 * 100 * channels, so 200, 600 and 800, with no share for the
        // taps.
        EXPECT_EQ(b.id == 7 ? 200 : 0, b.slice2D(S32, C1, 100, 3, 3)) << b.name;
        EXPECT_EQ(b.id == 7 ? 600 : 0, b.slice2D(S32, C3, 100, 3, 3)) << b.name;
        EXPECT_EQ(b.id == 7 ? 800 : 0, b.slice2D(S32, C4, 100, 3, 3)) << b.name;
        // Sizes in 64 bits.
        EXPECT_EQ(4LL * 100000 * 100000 + 8 * 1000, b.slice2D(U8, C4, 1000, 100000, 100000)) << b.name;
    }
}

TEST(FilterIntPaths, RowAndColumn) {
    for (const Build& b : kBuilds) {
        if (b.id == 7) {
            // On j7 a row needs width 8 and a slice; the failed tap test (last argument 0) and a
            // length of 1 do not matter. A column needs only the slice, even at width 1.
            EXPECT_EQ(PFast, b.pathRow(8, 1, 1, 0)) << b.name;
            EXPECT_EQ(PRef, b.pathRow(7, 5, 1, 1)) << b.name;
            EXPECT_EQ(PRef, b.pathRow(8, 5, 0, 1)) << b.name;
            EXPECT_EQ(PFast, b.pathCol(C1, 1, 1, 1)) << b.name;
            EXPECT_EQ(PRef, b.pathCol(AC4, 64, 5, 0)) << b.name;
            continue;
        }
        // Below j7 the module needs width 16, length 3, a slice and a passed tap test together.
        // Each of the four calls after this one breaks a single condition and must fall back to
        // PRef.
        EXPECT_EQ(PModule, b.pathRow(16, 3, 1, 1)) << b.name;
        EXPECT_EQ(PRef, b.pathRow(15, 3, 1, 1)) << b.name;
        EXPECT_EQ(PRef, b.pathRow(16, 2, 1, 1)) << b.name;
        EXPECT_EQ(PRef, b.pathRow(16, 3, 0, 1)) << b.name;
        EXPECT_EQ(PRef, b.pathRow(16, 3, 1, 0)) << b.name;
        // The column limits are 16 pixels for C1 and 4 for AC4, which is 16 samples either way.
        EXPECT_EQ(PModule, b.pathCol(C1, 16, 3, 1)) << b.name;
        EXPECT_EQ(PRef, b.pathCol(C1, 15, 3, 1)) << b.name;
        EXPECT_EQ(PModule, b.pathCol(AC4, 4, 3, 1)) << b.name;
        EXPECT_EQ(PRef, b.pathCol(AC4, 3, 3, 1)) << b.name;
        EXPECT_EQ(PRef, b.pathCol(AC4, 4, 2, 1)) << b.name;
        EXPECT_EQ(PRef, b.pathCol(C1, 64, 3, 0)) << b.name;
    }
}

// The 16-bit tap test: absolute taps summed in index order from +0 within
// the type's maximum (equality passes, a NaN passes, an infinity fails), and
// for 16s no nonzero tap below 2^-110, whose scaled copy would lose bits.
TEST(FilterIntPaths, SixteenBitTaps) {
    const Build& b = kBuilds[0];
    // Absolute values add up to 10000 + 20000 + 2767 = 32767, exactly the 16s maximum. The
    // negative tap matters: a signed sum would be -7233 and would let the over-limit kernel
    // through too.
    const float at16s[3] = {10000.0f, -20000.0f, 2767.0f};
    const float over16s[3] = {10000.0f, -20000.0f, 2767.5f};
    const float at16u[3] = {30000.0f, -30000.0f, 5535.0f};
    const float over16u[3] = {30000.0f, -30000.0f, 5535.5f};
    const float withNaN[3] = {1.0f, NAN, 1.0f};
    const float withInf[3] = {1.0f, INFINITY, 0.0f};
    // One step below the limit of 2^-110, which the next kernel meets exactly; its -0.0 must count
    // as zero, not as a tap that is too small.
    const float tiny[3] = {1.0f, 0x1p-111f, 0.0f};
    const float small[3] = {1.0f, 0x1p-110f, -0.0f};
    // The first argument picks the type: 1 tests against 16s, 0 against 16u. Hence tiny fails with
    // 1 and passes with 0.
    EXPECT_EQ(1, b.tapsFit(1, at16s, 3));
    EXPECT_EQ(0, b.tapsFit(1, over16s, 3));
    EXPECT_EQ(1, b.tapsFit(0, at16u, 3));
    EXPECT_EQ(0, b.tapsFit(0, over16u, 3));
    EXPECT_EQ(1, b.tapsFit(1, withNaN, 3));
    EXPECT_EQ(0, b.tapsFit(0, withInf, 3));
    EXPECT_EQ(0, b.tapsFit(1, tiny, 3));
    EXPECT_EQ(1, b.tapsFit(0, tiny, 3));
    EXPECT_EQ(1, b.tapsFit(1, small, 3));
}

// The two-row method declines before writing anything: kW below 3, a band
// narrower than 16 / 6 / 4 pixels (both -6), a 16-bit kernel out of its tap
// test (-6), a missing slice (-4, after the size tests); otherwise it
// filters. A declined call leaves destination and slice as they were.
TEST(FilterIntPaths, TwoRowDeclines) {
    for (const Build& b : kBuilds) {
        kzrtest::Build kb = {};
        for (const auto& x : kzrtest::AllBuilds())
            if (x.id == b.id) kb = x;
        // Unlike the path queries, this test runs the filter itself, so a build whose instructions
        // the processor lacks has to be skipped.
        if (!kzrtest::CpuSupports(kb)) continue;
        struct Case {
            int family, layout, w, kW;
            float tap;
            bool slice;
            int want;
        };
        // The least widths are the first to reach 16 samples: 16 of C1, 6 of C3 (18) and 4 of C4
        // or AC4. The 15-pixel case without a slice wants -6, which fixes the size test ahead of
        // the slice test.
        const Case cases[] = {
            {U8, C1, 16, 3, 1.0f, true, 0},          {U8, C1, 15, 3, 1.0f, true, -6},
            {U8, C1, 16, 2, 1.0f, true, -6},         {U8, C1, 16, 3, 1.0f, false, -4},
            {U8, C1, 15, 3, 1.0f, false, -6},        {U8, C3, 6, 3, 1.0f, true, 0},
            {U8, C3, 5, 3, 1.0f, true, -6},          {U8, AC4, 4, 3, 1.0f, true, 0},
            {U8S16, C4, 3, 3, 1.0f, true, -6},       {S16, C3, 6, 3, 32767.0f, true, 0},
            {S16, C3, 6, 3, 32767.5f, true, -6},     {S16, C3, 6, 3, 0x1p-111f, true, -6},
            {U16, C3, 6, 3, 65535.0f, true, 0},      {U16, C3, 6, 3, 65535.5f, true, -6},
            {U16, C3, 6, 3, 0x1p-111f, true, 0},     {U16, C3, 6, 3, NAN, true, 0},
        };
        for (const Case& c : cases) {
            if (!b.twoRowOf(c.family, c.layout)) continue;
            const int ch = c.layout == C1 ? 1 : c.layout == C3 ? 3 : 4;
            const int sb = c.family == U8 || c.family == U8S16 ? 1 : 2, db = c.family == U8 ? 1 : 2;
            // A kernel of kW x 3 reaches kW - 1 columns and 2 rows past the band. For 16s C3 with
            // w = 6 and kW = 3 a source row is (6 + 2) * 3 * 2 = 48 bytes, a destination row 36.
            const int h = 3, srcStep = (c.w + c.kW - 1) * ch * sb, dstStep = c.w * ch * db;
            std::vector<uint8_t> src((size_t)(h + 2) * srcStep, 1), dst((size_t)h * dstStep, 0x5a);
            std::vector<float> kernel((size_t)c.kW * 3, 0.0f);
            // A single nonzero tap makes the kernel's absolute sum equal to c.tap, so 32767.5
            // alone decides the 16s case.
            kernel[1] = c.tap;
            std::vector<float> slice(4 * kernel.size() + 8 * (size_t)c.w * ch + 64, -7.0f);
            // Rounds up to a 16-byte boundary. That skips at most 12 bytes, or 3 floats, which the
            // 64 spare floats cover.
            float* buf = reinterpret_cast<float*>(((uintptr_t)slice.data() + 15) & ~(uintptr_t)15);
            // The anchor is the kernel's last column and row, and the source pointer is the
            // buffer's first byte, so the extra columns and rows lie right of and below the band.
            const int got = b.twoRow(c.family, c.layout, src.data(), srcStep, dst.data(), dstStep, c.w, h,
                                     kernel.data(), c.kW, 3, c.kW - 1, 2, c.slice ? buf : nullptr);
            EXPECT_EQ(c.want, got) << b.name << " family " << c.family << " layout " << c.layout << " w " << c.w
                                   << " kW " << c.kW << " tap " << c.tap;
            // On a decline the whole destination must still hold its 0x5a fill, and the first
            // slice float its -7.
            if (got < 0) {
                EXPECT_TRUE(std::vector<uint8_t>(dst.size(), 0x5a) == dst) << b.name;
                EXPECT_EQ(-7.0f, buf[0]) << b.name;
            }
        }
    }
}

}  // namespace
