// AVX integer 2-D kernel drivers (one and three channels, every source and
// destination type): results against a scalar model of every specified
// grouping of additions and of the finalisers, bit for bit, over widths 8 to
// 40 and kernel widths 1 to 25, with the footprint, the destination and the
// accumulator row each ending at a guard page; destination bytes outside the
// band kept; the caller's rounding mode used and MXCSR left as it was; the
// association examples, ties and saturation.
#include <string>
#include <vector>

#include "kernel_int_harness.h"
#include "kzrtest.h"

namespace {

using namespace kernelint;

const GatherKernel kKernels[] = {
    {"ownFilter32f_8u_C1R_j7z7", U8, U8, 1},     {"ownFilter32f_8u16s_C1R_j7z7", U8, S16, 1},
    {"ownFilter32f_8s_C1R_j7z7", S8, S8, 1},     {"ownFilter32f_8s16s_C1R_j7z7", S8, S16, 1},
    {"ownFilter32f_16u_C1R_j7z7", U16, U16, 1},  {"ownFilter32f_16s_C1R_j7z7", S16, S16, 1},
    {"ownFilter32f_8u_C3R_j7z7", U8, U8, 3},     {"ownFilter32f_8u16s_C3R_j7z7", U8, S16, 3},
    {"ownFilter32f_8s_C3R_j7z7", S8, S8, 3},     {"ownFilter32f_8s16s_C3R_j7z7", S8, S16, 3},
    {"ownFilter32f_16u_C3R_j7z7", U16, U16, 3},  {"ownFilter32f_16s_C3R_j7z7", S16, S16, 3},
};

std::vector<GatherCallable> AllKernels() { return GatherKernels(kKernels); }

// ---------------------------------------------------------------------------
// Tests
// ---------------------------------------------------------------------------

// Every width from 8 to 40 with every kernel width from 1 to 25 (each width
// worker under flag 1, and the tap blocks with each worker under flag 0), for
// every kernel; kernel heights 1 to 4 and band heights 1 to 5 vary with the
// case, so bands lower than the kernel occur. Every third case has the
// cancelling data that make each grouping visible. Footprint rows padded by a
// few bytes (odd ones too), destination rows padded and checked.
TEST(GatherKernelInt, MatchesTheModel) { GatherSweep(AllKernels(), 8); }

// Every footprint row between guard pages, the row starting right after one
// and, again, ending right before one: no load reaches outside any row of the
// footprint, whatever the width's low bits, the worker or the tap blocks.
TEST(GatherKernelInt, ReadsOnlyTheFootprintRows) {
    GatherRowGuarded(AllKernels(), {8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 23, 31});
}

// Taller kernels and bands, a kernel step larger than the kernel width (a
// window of a wider tap array), wide rows; under a rounding mode other than
// the default, which both the kernel's sums and its finaliser's +-0.5 use.
TEST(GatherKernelInt, TallKernelsWiderTapArraysAndRoundingModes) {
    GatherCases(AllKernels(), {{8, 3, 3, 9, 0, 0},       {29, 7, 5, 6, 0, 0},     {67, 4, 7, 3, 0, 0x6000},
                               {35, 3, 11, 5, 3, 0},     {18, 9, 2, 2, 5, 0x2000}, {131, 3, 17, 2, 1, 0x4000},
                               {45, 5, 4, 7, 0, 0x6000}, {13, 2, 24, 3, 0, 0x2000}, {200, 6, 5, 5, 0, 0}});
}

// Rows from a few dozen to a few hundred pixels, every worker, taller
// kernels and bands: the schedules of wide rows; widths of every residue
// mod 8, so every kind of tail.
TEST(GatherKernelInt, WideRowsEveryWorker) {
    GatherWideRows(AllKernels(), {61, 100, 203, 258, 262, 264, 273, 319});
}

// Large images: rows wide enough for many body blocks and chunks, and bands
// of many rows (smaller under emulation and the checkers).
TEST(GatherKernelInt, LargeBands) { GatherLargeBands(AllKernels()); }

// One tap per case over samples that include every type's extremes: ties
// (+-0.5, 2.5, 254.5, ...) go away from zero, sums past the range saturate,
// the largest float below one half gives 1.
TEST(GatherKernelInt, TiesAndSaturation) {
    GatherSingleTaps(AllKernels(),
                     {0.5f, -0.5f, 1.0f, -1.0f, 300.0f, 1e30f, -1e30f, 0.49999997f, 2.5f, 254.5f, -128.5f, 126.5f,
                      32766.5f, -32767.5f, 65534.5f, 0.3f},
                     {0, 1, -1, 2, -2, 3, 127, -128, 255, 32767, -32768, 65535});
}

// Where sums cancel, the grouping decides the result: the same neighbourhood
// converts differently in different kinds of x-block. The cases follow the
// worked examples of the groupings (products of about 2^25 against 1),
// scaled to every source type; besides the model, the values themselves.
TEST(GatherKernelInt, GroupingsDecideResults) {
    const float P = 524288.0f;  // 2^19: a sample of 100 makes a product of about 2^25.6
    for (const GatherCallable& c : AllKernels()) {
        const int ch = c.k.ch;
        auto set = [&](Gather& b, int row, int pixel, int v) {
            b.Set(row, pixel * ch, v);
        };
        auto out = [&](const Gather& b, int pixel) { return b.Out(0, pixel * ch); };
        // Width worker 3 (flag 1), width 9: a vector float sums 1 + (P - P), the
        // last pixel (1 + P) - P.
        {
            Gather b(c.k, 9, 1, 3, 1, 0, 0);
            b.taps = {-P, P, 1.0f};
            for (int x : {0, 8}) set(b, 0, x, 1), set(b, 0, x + 1, 100), set(b, 0, x + 2, 100);
            b.Run(c.fn);
            b.Check(std::string(c.k.name) + " worker 3");
            EXPECT_EQ(1, out(b, 0)) << c.k.name;
            EXPECT_EQ(0, out(b, 8)) << c.k.name;
        }
        // Width worker 2 over two kernel rows, width 15 (one channel: single
        // pixels from 8; three channels: pixels 12 and 13 in the 6-float
        // block, 14 single): the body adds (1 + P) - P, single pixels 1 + (P - P).
        {
            Gather b(c.k, 15, 1, 2, 2, 0, 0);
            b.taps = {-P, P, 0.0f, 1.0f};
            for (int x : {0, 14}) set(b, 0, x, 1), set(b, 1, x, 100), set(b, 1, x + 1, 100);
            b.Run(c.fn);
            b.Check(std::string(c.k.name) + " worker 2");
            EXPECT_EQ(0, out(b, 0)) << c.k.name;
            EXPECT_EQ(1, out(b, 14)) << c.k.name;
        }
        // A tap block, width 13 for one channel (0-7 body, 8-11 four-pixel
        // group, 12 single), width 9 for three: taps (from the last) 1, P, -P,
        // 1 give 2 in the body and 0 where the first four pair as (p0 + p1) +
        // (p2 + p3).
        {
            const int w = ch == 1 ? 13 : 9;
            Gather b(c.k, w, 1, 8, 1, 0, 0);
            b.taps = {0, 0, 0, 0, 1.0f, -P, P, 1.0f};
            for (int x : {0, 8, w - 1}) set(b, 0, x, 1), set(b, 0, x + 1, 100), set(b, 0, x + 2, 100), set(b, 0, x + 3, 1);
            b.Run(c.fn);
            b.Check(std::string(c.k.name) + " tap block");
            EXPECT_EQ(2, out(b, 0)) << c.k.name;
            EXPECT_EQ(0, out(b, 8)) << c.k.name;
            EXPECT_EQ(0, out(b, w - 1)) << c.k.name;
        }
        // One channel, tap block, width 13: products p4 = P, p5 = 1, p7 = -P
        // give 1 in the body and the four-pixel group, 0 for the single pixel.
        if (ch == 1) {
            Gather b(c.k, 13, 1, 8, 1, 0, 0);
            b.taps = {-P, 0, 1.0f, P, 0, 0, 0, 0};
            for (int x : {0, 8, 12}) set(b, 0, x + 4, 100), set(b, 0, x + 5, 1), set(b, 0, x + 7, 100);
            b.Run(c.fn);
            b.Check(std::string(c.k.name) + " tap block tails");
            EXPECT_EQ(1, out(b, 0)) << c.k.name;
            EXPECT_EQ(1, out(b, 8)) << c.k.name;
            EXPECT_EQ(0, out(b, 12)) << c.k.name;
        }
    }
}

}  // namespace
