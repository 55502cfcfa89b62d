// AVX float row kernels (one, three, four channels, alpha kept) and column
// kernels (one channel, four with alpha kept) against their scalar models,
// bit for bit: widths and kernel lengths across every step kind and
// block/remainder split, steps that are not whole floats, guard pages after
// the footprint and the region, markers around every row, alpha bit
// patterns, the caller's rounding; and worked sums of the kernels written
// out term by term.
#include <functional>

#include "test_kernel32f_j7_models.h"

namespace {

using namespace k32;

// Both steps are in bytes, while the models take theirs in floats. pKLast points at the last of
// the K taps, and tap m of a sum is pKLast[-m], so the kernel array is walked backwards as the
// source is walked forwards.
typedef int (*RowFn)(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height,
                     const float* pKLast, int K);
// The destination comes last here, unlike in RowFn, and there is no result, so a call is judged by
// the memory it leaves.
typedef void (*ColumnFn)(const float* pSrc, int srcStep, int width, int height, const float* pKLast,
                         int K, float* pDst, int dstStep);

struct Case {
    int width, height, K;
    DataKind data;
    int lead, trail;  // marker floats around each source and destination row
    // The images are laid out without these bytes, so results match only if a kernel drops them: a
    // step of 40 passed as 42 must still advance 10 floats.
    int stepExtra;    // bytes added to both steps (2: not a whole number of floats)
};

std::string Describe(const char* what, const Case& c) {
    char buf[160];
    snprintf(buf, sizeof buf, "%s width %d height %d K %d data %s lead %d trail %d step +%d", what, c.width,
             c.height, c.K, c.data == kMixed ? "mixed" : "cancelling", c.lead, c.trail, c.stepExtra);
    return buf;
}

// Fills the footprint (alpha floats of the source with NaNs and infinities,
// which no colour result may see), the kernel, and the destination (NaN
// markers; alpha floats with the patterns they must keep).
void Fill(Rng& rng, Image& src, Kernel& k, int K, Image& dst, int height, bool alpha, DataKind data) {
    // The exponent limits, 20 here and 8 for the taps, keep products below 2^30 and their sums
    // finite, so a NaN in a colour result points to a marker or alpha float having been read. The
    // draws run source first, then taps, and changing that order changes the data behind each
    // seed.
    for (int y = 0; y < src.rows(); ++y)
        for (int f = 0; f < src.rowFloats(); ++f)
            src.row(y)[f] = alpha && f % 4 == 3 ? kzrtest::FromBits(AlphaPattern(rng.Next())) : rng.Value(data, 20);
    for (int i = 0; i < K; ++i) k.taps()[i] = rng.Value(data, 8);
    // The pattern depends on y + f alone, so Verify can recompute it without a saved copy. Along a
    // row two patterns alternate (row 0 has indices 3, 7, 3, ...), and four rows of two or more
    // pixels go through all eight.
    for (int y = 0; y < height; ++y)
        for (int f = 3; alpha && f < dst.rowFloats(); f += 4) dst.row(y)[f] = kzrtest::FromBits(AlphaPattern((size_t)(y + f)));
}

// The region against the model, the alpha floats against their patterns,
// the margins against their markers.
void Verify(Image& dst, const std::vector<float>& want, int height, bool alpha) {
    const std::string diff = FirstDifference(dst, want, dst.rowFloats(), height,
                                             [&](int f) { return alpha && f % 4 == 3; });
    // An ASSERT leaves just this function. The callers make Verify their last step, and Sweep or
    // UnderEachRounding then sees the fatal failure and stops.
    ASSERT_EQ("", diff);
    for (int y = 0; alpha && y < height; ++y)
        for (int f = 3; f < dst.rowFloats(); f += 4)
            ASSERT_EQ(AlphaPattern((size_t)(y + f)), kzrtest::Bits(dst.row(y)[f])) << "alpha, row " << y;
    ASSERT_TRUE(dst.MarginsIntact()) << "a float outside the region was written";
}

// ---------------------------------------------------------------------------
// Row kernels.
// ---------------------------------------------------------------------------
std::string RowName(Form f) { return std::string("piFilterRow_32f_") + FormName(f) + "_j7z7"; }

void CheckRow(Form form, RowFn fn, const Case& c, uint32_t seed) {
    SCOPED_TRACE(Describe(FormName(form), c));
    const int ch = Channels(form);
    const bool alpha = form == kAC4;
    Rng rng(seed);
    // An output at pixel x reads pixels x to x + K - 1, so a row needs width + K - 1 of them:
    // width 23 with K 11 makes 33. The last row has no trail floats and ends at the guard page, so
    // reading one float too many there faults.
    Image src((c.width + c.K - 1) * ch, c.height, c.lead, c.trail, kSourceMarker);
    // Two NaN markers stand before the first tap and the guard page follows the last one, so a
    // read off either end of the taps shows up.
    Kernel k(c.K, 2);
    Image dst(c.width * ch, c.height, c.lead, c.trail, kDestMarker);
    Fill(rng, src, k, c.K, dst, c.height, alpha, c.data);
    ASSERT_EQ(0, fn(src.origin(), src.stepBytes() + c.stepExtra, dst.origin(), dst.stepBytes() + c.stepExtra,
                    c.width, c.height, k.last(), c.K));
    // The model runs after the kernel, on the same source and under the same control word, which
    // is what lets the rounding tests compare bit for bit. It takes stepF(), without the extra
    // bytes.
    Verify(dst, ModelRow(form, src.origin(), src.stepF(), c.width, c.height, k.last(), c.K), c.height, alpha);
}

template <class F>
void ForEachRowKernel(F f) {
    // A name for which Builds returns nothing runs no check and reports no failure.
    for (Form form : {kC1, kC3, kC4, kAC4})
        for (auto& b : kzrtest::Builds<RowFn>(RowName(form).c_str(), "j7")) f(form, b.fn);
}

// A fatal failure stays set for the rest of the test, so after one, each later kernel still runs
// its first case before Sweep returns. The seed is the index in the list given, so a reduced list
// pairs the same case with a different seed.
void SweepRows(const std::vector<Case>& cases) {
    ForEachRowKernel([&](Form form, RowFn fn) {
        Sweep(cases, [&](const Case& c, uint32_t seed) { CheckRow(form, fn, c, seed); });
    });
}

// Every width from 1 to 40 (the one-channel rows below 16 group their
// remainder taps as 4-wide steps) with kernels on both sides of the blocks.
TEST(FilterRow32fJ7, WidthsOneToForty) {
    std::vector<Case> cases;
    int i = 0;
    for (int w = 1; w <= 40; ++w)
        for (int K : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 19, 25}) {
            // The counter spreads layouts over the cases. As the list holds 15 lengths, a multiple
            // of 3 and 5, a given K keeps one height and one trail at every width, while lead
            // (period 7) and the extra step bytes (period 4) shift as the width grows.
            ++i;
            cases.push_back({w, 1 + i % 3, K, kMixed, 1 + i % 7, i % 5, i % 4 == 0 ? 2 : 0});
        }
    SweepRows(Reduce(cases));
}

// Every kernel length from 1 to 25 at a spread of widths, and data whose
// sums depend on the grouping entirely.
TEST(FilterRow32fJ7, KernelLengthsOneToTwentyFive) {
    std::vector<Case> cases;
    int i = 0;
    for (int K = 1; K <= 25; ++K)
        for (int w : {1, 2, 3, 4, 7, 12, 13, 15, 16, 17, 23, 37}) {
            // With 12 widths per length, i % 3 and i % 4 depend on the width alone: 3, 12, 16 and
            // 37 get the cancelling data at each K, and 1, 7 and 16 get the uneven step. Adding or
            // removing a width moves these pairings.
            ++i;
            cases.push_back({w, 2, K, i % 3 == 0 ? kCancelling : kMixed, 1 + i % 7, i % 5, i % 4 == 1 ? 2 : 0});
        }
    SweepRows(Reduce(cases));
}

TEST(FilterRow32fJ7, WideRows) {
    // K 7 is a remainder without a block, and K 19 is two blocks and three taps. The odd widths
    // end in a single-pixel step.
    std::vector<Case> cases = {{1920, 2, 7, kMixed, 1, 0, 0}, {1001, 2, 19, kMixed, 0, 1, 0}};
    if (kzrtest::ReducedData()) cases = {{203, 2, 19, kMixed, 0, 1, 0}};
    SweepRows(cases);
}

// A height of 0 or less reads and writes nothing; the result is 0.
TEST(FilterRow32fJ7, NoRowsTouchNothing) {
    ForEachRowKernel([](Form form, RowFn fn) {
        // Width and K are positive and the pointers null, so the height has to be tested before
        // anything is read. INT32_MIN covers a count that would overflow if it were decremented.
        for (int h : {0, -1, INT32_MIN}) EXPECT_EQ(0, fn(nullptr, 64, nullptr, 64, 9, h, nullptr, 10)) << FormName(form);
    });
}

TEST(FilterRow32fJ7, FollowsTheCallersRounding) {
    // Width 23 splits into 16 + 4 + 2 + 1 and K 11 into a block and three taps, so one case
    // reaches each one-channel step size. The control word doubles as the seed.
    const Case c = {23, 2, 11, kMixed, 1, 1, 0};
    ForEachRowKernel([&](Form form, RowFn fn) { UnderEachRounding([&](uint32_t csr) { CheckRow(form, fn, c, csr); }); });
}

// ---------------------------------------------------------------------------
// Column kernels.
// ---------------------------------------------------------------------------
void CheckColumn(bool alpha, ColumnFn fn, const Case& c, uint32_t seed) {
    SCOPED_TRACE(Describe(alpha ? "AC4R" : "C1R", c));
    const int rowFloats = c.width * (alpha ? 4 : 1);
    Rng rng(seed);
    // A column sum reads straight down, so the footprint grows in rows, not in width: height 3
    // with K 12 needs 14 rows.
    Image src(rowFloats, c.height + c.K - 1, c.lead, c.trail, kSourceMarker);
    Kernel k(c.K, 2);
    Image dst(rowFloats, c.height, c.lead, c.trail, kDestMarker);
    Fill(rng, src, k, c.K, dst, c.height, alpha, c.data);
    fn(src.origin(), src.stepBytes() + c.stepExtra, c.width, c.height, k.last(), c.K, dst.origin(),
       dst.stepBytes() + c.stepExtra);
    Verify(dst, ModelColumn(src.origin(), src.stepF(), rowFloats, c.height, k.last(), c.K), c.height, alpha);
}

template <class F>
void ForEachColumnKernel(F f) {
    for (bool alpha : {false, true}) {
        const char* name = alpha ? "ownFilterColumn_32f_AC4R_j7z7" : "ownFilterColumn_32f_C1R_j7z7";
        for (auto& b : kzrtest::Builds<ColumnFn>(name, "j7")) f(alpha, b.fn);
    }
}

void SweepColumns(const std::vector<Case>& cases) {
    ForEachColumnKernel([&](bool alpha, ColumnFn fn) {
        Sweep(cases, [&](const Case& c, uint32_t seed) { CheckColumn(alpha, fn, c, seed); });
    });
}

TEST(FilterColumn32fJ7, WidthsKernelLengthsHeights) {
    std::vector<Case> cases;
    int i = 0;
    for (int w = 1; w <= 40; ++w)
        for (int K : {1, 3, 8, 9, 15, 17}) {
            ++i;
            // Six lengths against 1 + i % 6 tie each K to one height here, for example K 17 to
            // height 1. The second loop runs the lengths again at other heights, K 17 at 2, 3 and
            // 4.
            cases.push_back({w, 1 + i % 6, K, kMixed, 1 + i % 7, i % 5, i % 4 == 0 ? 2 : 0});
        }
    for (int K = 1; K <= 25; ++K)
        for (int w : {8, 13, 31}) {
            ++i;
            // Three widths per length make i % 3 follow the width, so width 31 is the one that
            // gets the cancelling data.
            cases.push_back({w, 1 + i % 6, K, i % 3 == 0 ? kCancelling : kMixed, 1 + i % 7, i % 5, 0});
        }
    SweepColumns(Reduce(cases));
}

TEST(FilterColumn32fJ7, WideRows) {
    std::vector<Case> cases = {{1920, 2, 7, kMixed, 1, 0, 0}, {1001, 3, 19, kMixed, 0, 1, 0}};
    if (kzrtest::ReducedData()) cases = {{203, 2, 19, kMixed, 0, 1, 0}};
    SweepColumns(cases);
}

TEST(FilterColumn32fJ7, NoRowsTouchNothing) {
    ForEachColumnKernel([](bool, ColumnFn fn) {
        // There is no result to check, so a fault on the null pointers is the sign of a failure.
        for (int h : {0, -1, INT32_MIN}) fn(nullptr, 64, 9, h, nullptr, 10, nullptr, 64);
    });
}

TEST(FilterColumn32fJ7, FollowsTheCallersRounding) {
    const Case c = {19, 3, 12, kMixed, 1, 1, 0};
    ForEachColumnKernel([&](bool alpha, ColumnFn fn) {
        UnderEachRounding([&](uint32_t csr) { CheckColumn(alpha, fn, c, csr); });
    });
}

// ---------------------------------------------------------------------------
// Worked sums, term by term: one output of one call,
// against the literal expression over its products F[j] (tap j, counted
// from the kernel's last element, times the source float it multiplies).
// ---------------------------------------------------------------------------
struct Worked {
    const char* what;
    Form form;      // row kernels; kC1 with column = true for the column kernel
    // With this set, the channel count of form picks the kernel: kC1 runs the one-channel one and
    // kC4 the alpha-keeping one.
    bool column;
    int K, width;
    int pixel, channel;
    std::function<float(const float* F)> sum;
};

// These helpers spell out the first block, which has no earlier sum to take in. The parentheses
// are the thing under test and must not be regrouped: rounding to nearest, (2^24 + 1) + 1 gives
// 2^24, but 2^24 + (1 + 1) gives 2^24 + 2.
float Block0Wide(const float* F) { return (((((F[0] + (F[1] + F[2])) + F[4]) + F[3]) + F[6]) + F[5]) + F[7]; }
float Block0Narrow(const float* F) { return ((((F[0] + F[1]) + (F[2] + F[3])) + F[5]) + (F[4] + F[6])) + F[7]; }
float Block0C3(const float* F) { return ((((F[0] + F[3]) + (F[1] + F[2])) + F[4]) + F[5]) + (F[6] + F[7]); }
float Block0Pair(const float* F) { return ((((F[0] + F[1]) + (F[2] + F[3])) + F[7]) + F[6]) + (F[4] + F[5]); }
float Block0Single(const float* F) { return ((((F[0] + F[1]) + (F[2] + F[3])) + F[7]) + F[4]) + (F[5] + F[6]); }
// A column group is summed completely before the earlier total is added, so this one helper serves
// any group, as in Group(p + 8) + Group(p). Row blocks take the earlier total in midway, so their
// later blocks are written out in full.
float Group(const float* p) {
    const float q = (p[0] + p[1]) + (p[2] + p[3]);
    return (p[4] + p[5]) + (p[6] + (p[7] + q));
}

// The entries sit on either side of the step boundaries. At width 15 with K 11, output 5 takes the
// 8-wide grouping for its block but the 4-wide one for the three taps left, because the row is
// narrower than 16.
const Worked kWorked[] = {
    {"C1 K=19 width 20 output 3", kC1, false, 19, 20, 3, 0,
     [](const float* F) {
         // Output 3 lies below 20 & ~7 = 16, so the 8-wide grouping holds throughout, and b0
         // enters just before the block's last product.
         const float b0 = Block0Wide(F);
         const float b1 = ((((((F[8] + (F[9] + F[10])) + F[12]) + F[11]) + F[14]) + F[13]) + b0) + F[15];
         return ((F[16] + F[18]) + b1) + F[17];
     }},
    {"C1 K=19 width 20 output 17", kC1, false, 19, 20, 17, 0,
     [](const float* F) {
         // Output 17 is past the 8-wide steps and the width is even, so both blocks and the
         // remainder use the 4- and 2-wide grouping.
         const float b0 = Block0Narrow(F);
         const float b1 = (((((F[8] + F[9]) + (F[10] + F[11])) + F[13]) + (F[12] + F[14])) + b0) + F[15];
         return (F[16] + F[17]) + (F[18] + b1);
     }},
    {"C1 K=11 width 15 output 5", kC1, false, 11, 15, 5, 0,
     [](const float* F) { return (F[8] + F[9]) + (F[10] + Block0Wide(F)); }},
    {"C1 K=11 width 15 output 14", kC1, false, 11, 15, 14, 0,
     [](const float* F) { return (F[8] + F[10]) + (F[9] + Block0Narrow(F)); }},
    {"C1 K=10 width 1", kC1, false, 10, 1, 0, 0,
     [](const float* F) { return (F[8] + Block0Narrow(F)) + F[9]; }},
    {"C1 K=3 width 15 output 14", kC1, false, 3, 15, 14, 0, [](const float* F) { return (F[0] + F[2]) + F[1]; }},
    {"C1 K=3 width 15 output 13", kC1, false, 3, 15, 13, 0, [](const float* F) { return (F[0] + F[1]) + F[2]; }},
    {"C1 K=3 width 16 output 15", kC1, false, 3, 16, 15, 0, [](const float* F) { return (F[0] + F[2]) + F[1]; }},
    {"C3 K=19 width 12 float 10", kC3, false, 19, 12, 3, 1,
     [](const float* F) {
         const float b1 = (((((F[8] + F[11]) + (F[9] + F[10])) + Block0C3(F)) + F[12]) + F[13]) + (F[14] + F[15]);
         return (F[16] + b1) + (F[17] + F[18]);
     }},
    {"C3 K=19 width 12 float 33", kC3, false, 19, 12, 11, 0,
     [](const float* F) {
         // Float 33 is among the last four of the 12-float step (floats 24 to 35), where the
         // earlier sum is added last; float 10 above takes it in midway.
         const float b1 = (((((F[8] + F[11]) + (F[9] + F[10])) + F[12]) + F[13]) + (F[14] + F[15])) + Block0C3(F);
         return (F[16] + (F[17] + F[18])) + b1;
     }},
    {"C3 K=11 width 13 float 34", kC3, false, 11, 13, 11, 1,
     [](const float* F) { return (F[8] + (F[9] + F[10])) + Block0C3(F); }},
    {"C3 K=11 width 13 float 37", kC3, false, 11, 13, 12, 1,
     [](const float* F) { return (F[8] + Block0C3(F)) + (F[9] + F[10]); }},
    {"C3 K=10 width 2 float 4", kC3, false, 10, 2, 1, 1, [](const float* F) { return (F[8] + Block0C3(F)) + F[9]; }},
    {"C4 K=10 two-pixel step", kC4, false, 10, 2, 0, 1, [](const float* F) { return (F[8] + Block0Pair(F)) + F[9]; }},
    {"C4 K=10 single step", kAC4, false, 10, 3, 2, 0, [](const float* F) { return (F[8] + F[9]) + Block0Single(F); }},
    {"C4 K=19 two-pixel step", kC4, false, 19, 4, 1, 2,
     [](const float* F) {
         const float b1 = (((((F[8] + F[9]) + (F[10] + F[11])) + Block0Pair(F)) + F[15]) + F[14]) + (F[12] + F[13]);
         return (F[16] + (F[18] + b1)) + F[17];
     }},
    {"C4 K=7 width 3 pixel 1", kC4, false, 7, 3, 1, 3,
     [](const float* F) { return (((F[0] + F[1]) + (F[2] + F[3])) + F[6]) + (F[4] + F[5]); }},
    {"C4 K=7 width 3 pixel 2", kC4, false, 7, 3, 2, 3,
     [](const float* F) { return (((F[0] + F[1]) + (F[2] + F[3])) + F[4]) + (F[5] + F[6]); }},
    {"column K=17", kC1, true, 17, 15, 14, 0, [](const float* p) { return p[16] + (Group(p + 8) + Group(p)); }},
    {"column K=12", kC1, true, 12, 9, 3, 0,
     [](const float* p) { return ((p[8] + p[9]) + (p[10] + p[11])) + Group(p); }},
    {"column K=15", kC4, true, 15, 3, 2, 1,
     [](const float* p) { return ((p[12] + p[13]) + (p[14] + ((p[8] + p[9]) + (p[10] + p[11])))) + Group(p); }},
    {"column K=3", kC1, true, 3, 8, 7, 0, [](const float* p) { return (p[0] + p[1]) + p[2]; }},
};

TEST(FilterRowColumn32fJ7, WorkedSums) {
    for (const Worked& w : kWorked) {
        SCOPED_TRACE(w.what);
        const int ch = Channels(w.form);
        const int f = w.pixel * ch + w.channel;
        Rng rng(77);
        const int rows = w.column ? w.K : 1;
        const int rowFloats = w.column ? w.width * ch : (w.width + w.K - 1) * ch;
        Image src(rowFloats, rows, 0, 0, kSourceMarker);
        for (int y = 0; y < rows; ++y)
            for (int i = 0; i < rowFloats; ++i) src.row(y)[i] = rng.Value(kMixed, 3);
        Kernel k(w.K, 0);
        for (int i = 0; i < w.K; ++i) k.taps()[i] = rng.Value(kMixed, 3);
        std::vector<float> F(w.K);
        // F must pair taps and floats as the kernels do. For K 3 and output 14 of a one-channel
        // row, F[2] is source float 16 times the first tap in memory.
        for (int j = 0; j < w.K; ++j)
            F[j] = (w.column ? src.row(j)[f] : src.row(0)[f + ch * j]) * k.last()[-j];
        Image dst(w.width * ch, 1, 0, 0, kDestMarker);
        bool ran = false;
        if (w.column) {
            const char* name = ch == 1 ? "ownFilterColumn_32f_C1R_j7z7" : "ownFilterColumn_32f_AC4R_j7z7";
            for (auto& b : kzrtest::Builds<ColumnFn>(name, "j7")) {
                b.fn(src.origin(), src.stepBytes(), w.width, 1, k.last(), w.K, dst.origin(), dst.stepBytes());
                ran = true;
            }
        } else {
            for (auto& b : kzrtest::Builds<RowFn>(RowName(w.form).c_str(), "j7")) {
                b.fn(src.origin(), src.stepBytes(), dst.origin(), dst.stepBytes(), w.width, 1, k.last(), w.K);
                ran = true;
            }
        }
        // If no build ran, dst still holds its NaN markers, and comparing them would fail for no
        // reason.
        if (ran) EXPECT_EQ(kzrtest::Bits(w.sum(F.data())), kzrtest::Bits(dst.row(0)[f]));
    }
}

}  // namespace
