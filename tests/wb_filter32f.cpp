// The filter frame's split and fork rule, and each build's path choice for
// the float-kernel filters at its width and kernel thresholds, checked for
// every build whatever the processor (the choice is plain arithmetic).
#include <string>

#include "kzrtest.h"

#define KZR_DECLARE_PATHS(b)                                            \
    namespace kzr {                                                     \
    namespace b {                                                       \
    namespace filt {                                                    \
    int PathOf2D(int layout, int w, int kW, int slice);                 \
    int PathOfRow(int layout, int w, int len, int scratch);             \
    int PathOfColumn32f(int layout, int w, int len, int scratch);       \
    int PathOfColumn16(int layout, int w, int len, int slice, int bound); \
    int ForkOf(int w, int h, int n);                                    \
    int BandOfThread(int h, int threads, int t, int* start);            \
    }                                                                   \
    }                                                                   \
    }
KZR_DECLARE_PATHS(j2)
KZR_DECLARE_PATHS(j4)
KZR_DECLARE_PATHS(j5)
KZR_DECLARE_PATHS(j6)
KZR_DECLARE_PATHS(j7)

namespace {

enum { C1, C3, C4, AC4 };
enum { Ref, Module, Fast };

struct Paths {
    int (*of2D)(int, int, int, int);
    int (*ofRow)(int, int, int, int);
    int (*ofCol32f)(int, int, int, int);
    int (*ofCol16)(int, int, int, int, int);
};
#define KZR_PATHS(b) \
    { kzr::b::filt::PathOf2D, kzr::b::filt::PathOfRow, kzr::b::filt::PathOfColumn32f, kzr::b::filt::PathOfColumn16 }
const Paths kJ2 = KZR_PATHS(j2), kJ4 = KZR_PATHS(j4), kJ5 = KZR_PATHS(j5), kJ6 = KZR_PATHS(j6), kJ7 = KZR_PATHS(j7);

// Regions from 64 by 64 pixels fork when more than one thread is set. The
// master splits the rows into bands of h / T rows rounded down to even, the
// rest on the last thread: every band starts on an even row, and with
// fewer than 2T rows the last thread takes them all.
TEST(FilterFrame, ForkAndBands) {
    EXPECT_EQ(0, kzr::j2::filt::ForkOf(63, 64, 4));
    EXPECT_EQ(0, kzr::j2::filt::ForkOf(64, 63, 4));
    EXPECT_EQ(0, kzr::j2::filt::ForkOf(64, 64, 1));
    EXPECT_EQ(1, kzr::j2::filt::ForkOf(64, 64, 2));
    EXPECT_EQ(0, kzr::j7::filt::ForkOf(63, 1000, 8));
    struct Case {
        int h, threads, q;
    };
    // q: rows of every band but the last.
    const Case cases[] = {{100, 3, 32}, {97, 5, 18}, {97, 7, 12}, {64, 3, 20}, {64, 1, 64},
                          {65, 1, 64},  {64, 40, 0}, {64, 100, 0}, {1000, 9, 110}};
    for (const Case& c : cases)
        for (int t = 0; t < c.threads; ++t) {
            int start = -1;
            const int rows = kzr::j4::filt::BandOfThread(c.h, c.threads, t, &start);
            const bool last = t == c.threads - 1;
            EXPECT_EQ(last ? c.h - t * c.q : c.q, rows) << c.h << " rows, " << c.threads << " threads, band " << t;
            if (rows > 0) EXPECT_EQ(t * c.q, start) << c.h << " rows, " << c.threads << " threads, band " << t;
        }
    // Every height and thread count: bands cover the rows once, in order,
    // each starting on an even row.
    for (int h = 1; h <= 200; ++h)
        for (int threads = 1; threads <= 70; ++threads) {
            int next = 0;
            for (int t = 0; t < threads; ++t) {
                int start = -1;
                const int rows = kzr::j6::filt::BandOfThread(h, threads, t, &start);
                ASSERT_GE(rows, 0) << h << " " << threads << " " << t;
                if (rows == 0) continue;
                ASSERT_EQ(next, start) << h << " " << threads << " " << t;
                ASSERT_EQ(0, start % 2) << h << " " << threads << " " << t;
                next = start + rows;
            }
            ASSERT_EQ(h, next) << h << " " << threads;
        }
}

TEST(FilterPaths, TwoDimensional) {
    struct Case {
        int layout, w, kW, slice, j2, j4, j7;  // j5 and j6 choose as j4
    };
    const Case cases[] = {
        // One channel: SSSE3-tier kernel when w > kW + 8, AVX from w 8 and
        // kW 4, module from w 16 and kW 3 with a slice.
        {C1, 19, 10, 1, Module, Fast, Fast}, {C1, 18, 10, 1, Module, Module, Fast},
        {C1, 15, 10, 1, Ref, Ref, Fast},     {C1, 18, 10, 0, Ref, Ref, Fast},
        {C1, 13, 5, 1, Ref, Ref, Fast},      {C1, 14, 5, 1, Ref, Fast, Fast},
        {C1, 100, 2, 1, Ref, Fast, Ref},     {C1, 16, 3, 1, Module, Fast, Module},
        {C1, 12, 3, 1, Ref, Fast, Ref},      {C1, 8, 4, 1, Ref, Ref, Fast},
        {C1, 7, 4, 1, Ref, Ref, Ref},
        // Three channels: SSSE3-tier kernel when w > kW, AVX from w 8,
        // module from w 6.
        {C3, 8, 7, 1, Module, Fast, Fast},   {C3, 7, 7, 1, Module, Module, Module},
        {C3, 6, 7, 1, Module, Module, Module}, {C3, 5, 7, 1, Ref, Ref, Ref},
        {C3, 6, 7, 0, Ref, Ref, Ref},        {C3, 3, 2, 1, Ref, Fast, Ref},
        // Four channels: AVX always; module from w 4.
        {C4, 5, 5, 1, Module, Module, Fast}, {C4, 6, 5, 1, Module, Fast, Fast},
        {C4, 3, 5, 1, Ref, Ref, Fast},       {C4, 9, 2, 1, Ref, Fast, Fast},
        {AC4, 9, 2, 1, Ref, Ref, Fast},      {AC4, 40, 3, 1, Module, Module, Fast},
        {AC4, 40, 3, 0, Ref, Ref, Fast},
    };
    for (const Case& c : cases) {
        const std::string at = "layout " + std::to_string(c.layout) + " w " + std::to_string(c.w) + " kW " +
                               std::to_string(c.kW) + " slice " + std::to_string(c.slice);
        EXPECT_EQ(c.j2, kJ2.of2D(c.layout, c.w, c.kW, c.slice)) << "j2 " << at;
        EXPECT_EQ(c.j4, kJ4.of2D(c.layout, c.w, c.kW, c.slice)) << "j4 " << at;
        EXPECT_EQ(c.j4, kJ5.of2D(c.layout, c.w, c.kW, c.slice)) << "j5 " << at;
        EXPECT_EQ(c.j4, kJ6.of2D(c.layout, c.w, c.kW, c.slice)) << "j6 " << at;
        EXPECT_EQ(c.j7, kJ7.of2D(c.layout, c.w, c.kW, c.slice)) << "j7 " << at;
    }
}

TEST(FilterPaths, RowAndColumn) {
    const Paths* below[] = {&kJ2, &kJ4, &kJ5, &kJ6};
    for (const Paths* p : below) {
        // Row module: L of 3 or more, at least 16 wide, with its copy.
        EXPECT_EQ(Module, p->ofRow(C1, 16, 3, 1));
        EXPECT_EQ(Ref, p->ofRow(C1, 15, 3, 1));
        EXPECT_EQ(Ref, p->ofRow(C3, 16, 2, 1));
        EXPECT_EQ(Ref, p->ofRow(AC4, 40, 65, 0));
        // Column modules: C1 from 16 samples, AC4 from 4 pixels.
        EXPECT_EQ(Module, p->ofCol32f(C1, 16, 3, 1));
        EXPECT_EQ(Ref, p->ofCol32f(C1, 15, 3, 1));
        EXPECT_EQ(Module, p->ofCol32f(AC4, 4, 3, 1));
        EXPECT_EQ(Ref, p->ofCol32f(AC4, 4, 2, 1));
        EXPECT_EQ(Module, p->ofCol16(AC4, 4, 3, 1, 1));
        EXPECT_EQ(Ref, p->ofCol16(C1, 64, 3, 1, 0));  // taps beyond the type's range
        EXPECT_EQ(Ref, p->ofCol16(C1, 64, 3, 0, 1));  // no slice
    }
    EXPECT_EQ(Fast, kJ7.ofRow(C1, 1, 1, 0));
    EXPECT_EQ(Ref, kJ7.ofRow(C3, 1, 5, 1));
    EXPECT_EQ(Fast, kJ7.ofRow(AC4, 2, 5, 1));
    EXPECT_EQ(Ref, kJ7.ofCol32f(C1, 7, 5, 1));
    EXPECT_EQ(Fast, kJ7.ofCol32f(C1, 8, 1, 1));
    EXPECT_EQ(Module, kJ7.ofCol32f(AC4, 7, 3, 1));
    EXPECT_EQ(Ref, kJ7.ofCol32f(AC4, 7, 2, 1));
    EXPECT_EQ(Fast, kJ7.ofCol32f(AC4, 8, 2, 1));
    EXPECT_EQ(Fast, kJ7.ofCol16(C1, 1, 1, 1, 0));
    EXPECT_EQ(Ref, kJ7.ofCol16(C1, 64, 3, 0, 1));  // no accumulator row
}

}  // namespace
