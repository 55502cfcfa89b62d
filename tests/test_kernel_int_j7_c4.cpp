// AVX integer 2-D kernel drivers, four channels (8u, 8u alpha kept, 8u to
// 16s, 8s, 8s to 16s, 16u, 16u and 16s alpha kept, 16s) and 32s (one, three
// and four channels): results against a scalar model of every specified
// grouping and of the finalisers, bit for bit, over widths 1 to 40 and kernel
// widths 1 to 25, bands lower than the kernel; the footprint, the destination
// and the accumulator row each end at a guard page, or every footprint row
// lies between guard pages; destination alpha and the bytes between rows
// kept; MXCSR unchanged; ties, saturation and the groupings' worked cases.
#include <string>
#include <vector>

#include "kernel_int_harness.h"
#include "kzrtest.h"

namespace {

using namespace kernelint;

const GatherKernel kKernels[] = {
    {"ownFilter32f_8u_C4R_j7z7", U8, U8, 4, false},      {"ownFilter32f_8u_AC4R_j7z7", U8, U8, 4, true},
    {"ownFilter32f_8u16s_C4R_j7z7", U8, S16, 4, false},  {"ownFilter32f_8s_C4R_j7z7", S8, S8, 4, false},
    {"ownFilter32f_8s16s_C4R_j7z7", S8, S16, 4, false},  {"ownFilter32f_16u_C4R_j7z7", U16, U16, 4, false},
    {"ownFilter32f_16u_AC4R_j7z7", U16, U16, 4, true},   {"ownFilter32f_16s_C4R_j7z7", S16, S16, 4, false},
    {"ownFilter32f_16s_AC4R_j7z7", S16, S16, 4, true},   {"ownFilter32f_32s_C1R_j7z7", S32, S32, 1, false},
    {"ownFilter32f_32s_C3R_j7z7", S32, S32, 3, false},   {"ownFilter32f_32s_C4R_j7z7", S32, S32, 4, false},
};

std::vector<GatherCallable> AllKernels() { return GatherKernels(kKernels); }

// ---------------------------------------------------------------------------
// Tests
// ---------------------------------------------------------------------------

// Widths 1 to 40 with kernel widths 1 to 25 (each width worker under flag 1,
// the tap blocks with each worker under flag 0); kernel heights 1 to 4 and
// band heights 1 to 5 vary with the case, so bands lower than the kernel
// occur. Every third case has the cancelling data that make each grouping
// visible. Steps padded by 0 to 6 bytes (16- and 32-bit steps that are not
// whole elements among them).
TEST(GatherKernelC4And32s, MatchesTheModel) { GatherSweep(AllKernels(), 1); }

// Every footprint row between guard pages, starting right after one and,
// again, ending right before one: no load reaches outside any row, whatever
// the width's low bits, the worker or the tap blocks.
TEST(GatherKernelC4And32s, ReadsOnlyTheFootprintRows) {
    GatherRowGuarded(AllKernels(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 16, 17, 23});
}

// Tall kernels and bands, a kernel step larger than the kernel width, wide
// rows, more kernel rows than one run of passes holds; under rounding modes
// other than the default, which the sums and the finalisers both use.
TEST(GatherKernelC4And32s, TallKernelsWiderTapArraysAndRoundingModes) {
    GatherCases(AllKernels(), {{1, 3, 3, 9, 0, 0},        {29, 7, 5, 6, 0, 0},     {67, 4, 7, 3, 0, 0x6000},
                               {35, 3, 11, 5, 3, 0},      {18, 9, 2, 2, 5, 0x2000}, {131, 3, 17, 2, 1, 0x4000},
                               {45, 5, 4, 7, 0, 0x6000},  {13, 2, 24, 3, 0, 0x2000}, {7, 2, 2, 40, 0, 0},
                               {10, 2, 9, 37, 2, 0x4000}, {200, 6, 5, 5, 0, 0}});
}

// Wide rows and many rows (smaller under emulation and the checkers).
TEST(GatherKernelC4And32s, LargeBands) { GatherLargeBands(AllKernels()); }

// One tap per case over samples that include every type's extremes: ties go
// away from zero, sums past the range saturate (16u: a negative sum gives 0
// however large), the largest float below one half gives 1; 32s samples
// near 2^24 and 2^31 are exact, and their halves tie.
TEST(GatherKernelC4And32s, TiesAndSaturation) {
    GatherSingleTaps(AllKernels(),
                     {0.5f, -0.5f, 1.0f, -1.0f, 300.0f, 1e30f, -1e30f, 0.49999997f, 2.5f, 254.5f, -128.5f, 126.5f,
                      32766.5f, -32767.5f, 65534.5f, 0.3f, 2.0f, -2.0f, 1.5f, 0.25f, -3e9f, 3e9f},
                     {0, 1, -1, 2, -2, 3, 127, -128, 255, 32767, -32768, 65535, 40000, 16777215, 16777217, -16777217,
                      33554433, 2147483647, -2147483647 - 1, 1073741825, -5});
}

// The groupings' worked cases: all samples 1, kernels (in memory order) whose
// products cancel in one grouping and not in another; the result of every
// output element is fixed.
TEST(GatherKernelC4And32s, GroupingsDecideResults) {
    struct Case {
        int kW, kH;
        std::vector<float> kernel;
        int64_t want;
        bool wide;  // 32s kernels (double sums) rather than the float ones
    };
    const float B = 33554432.0f;             // 2^25
    const float D = 18014398509481984.0f;    // 2^54
    const Case cases[] = {
        // Tap block, storing: ((q + p7) + p6) + (p4 + p5) keeps p4 = 1.
        {8, 1, {-B, B, 0, 1, 0, 0, 0, 0}, 1, false},
        // Tap block, adding: (((1 + q) + p7) + p6) loses the 1.
        {8, 2, {-B, 0, 0, 0, 0, 0, 0, B, 0, 0, 0, 0, 0, 0, 0, 1}, 0, false},
        // Worker 3, storing: (p0 + p1) + p2.
        {3, 1, {1, -B, B}, 1, false},
        // Worker 4, adding: ((1 + p0) + p1) + (p2 + p3) loses the 1.
        {4, 2, {0, 0, -B, B, 0, 0, 0, 1}, 0, false},
        // 32s worker 3, storing p0 + (p1 + p2): 2^54 + (-2^54 + 1) = 0.
        {3, 1, {1, -D, D}, 0, true},
        // 32s worker 4, adding ((acc + p0) + p3) + (p1 + p2): acc = 1 is lost.
        {4, 2, {0, 0, -D, D, 0, 0, 0, 1}, 0, true},
        // 32s tap block, storing ((q + p4) + p7) + (p5 + p6): p7 = 1 meets q = 2^54.
        {8, 1, {1, 0, -D, 0, 0, 0, 0, D}, 0, true},
    };
    for (const GatherCallable& c : AllKernels())
        for (const Case& t : cases) {
            if (t.wide != (c.k.dst == S32)) continue;
            for (int w : {1, 8, 9, 14, 15}) {
                Gather b(c.k, w, 1, t.kW, t.kH, 0, 0);
                b.taps = t.kernel;
                b.SetAll([](int, int) { return 1; });
                b.Run(c.fn);
                const std::string what = b.Label();
                b.Check(what);
                // Three-channel 32s: the last pixel of an odd width and the
                // last two samples of a 2-pixel step group apart (the model
                // holds them); every other element is fixed.
                for (int e = 0; e < w * c.k.ch; ++e)
                    if (!b.Kept(e) && KindOf(c.k.ch, e, w) == Vec) {
                        EXPECT_EQ(t.want, b.Out(0, e)) << what << " element " << e;
                        if (HasFailure()) return;
                    }
            }
        }
}

// Three-channel 32s, width 11 (an 8-step, a 2-step, a last pixel): the last
// pixel pairs its products in order, (p0 + p1) + p2, where the vector steps
// take p0 + (p1 + p2); and in an adding pass the 2-step's last two samples
// add acc last, (p0 + p3) + (p1 + p2) first. Taps 2^54, -2^54, 1 (storing),
// then 1 under 2^54, -2^54 (adding): the groupings give 0 or 1 by place.
TEST(GatherKernelC4And32s, ThreeChannel32sStepsGroupApart) {
    const float D = 18014398509481984.0f;
    struct Case {
        int kW, kH;
        std::vector<float> kernel;
        int vec, pairHi, last;  // results in the vector steps, the 2-step's last two samples, the last pixel
    };
    const Case cases[] = {{3, 1, {1, -D, D}, 0, 0, 1}, {4, 2, {0, 0, -D, D, 0, 0, 0, 1}, 0, 1, 0}};
    for (auto& b : kzrtest::Builds<GatherFn>("ownFilter32f_32s_C3R_j7z7", "j7"))
        for (const Case& t : cases) {
            Gather band({"ownFilter32f_32s_C3R_j7z7", S32, S32, 3, false}, 11, 1, t.kW, t.kH, 0, 0);
            band.taps = t.kernel;
            band.SetAll([](int, int) { return 1; });
            band.Run(b.fn);
            band.Check("32s C3 width 11");
            for (int e = 0; e < 33; ++e) {
                const Kind64 kind = KindOf(3, e, 11);
                EXPECT_EQ(kind == Vec ? t.vec : kind == PairHi ? t.pairHi : t.last, band.Out(0, e))
                    << "kernel " << t.kW << "x" << t.kH << " element " << e;
            }
        }
}

}  // namespace
