// AVX 2-D float filter kernels (one, three, four channels, alpha kept)
// against their scalar models, bit for bit: region and kernel sizes across
// every step kind and block/tail split, heights below the kernel height,
// padded kernel rows, guard pages after the footprint and the region,
// markers around every row, alpha bit patterns, the caller's rounding.
#include "test_kernel32f_j7_models.h"

namespace {

using namespace k32;

typedef void (*Fir2DFn)(const float* pSrc, int srcStep, int width, int height, const float* pKLast,
                        int kstep, int kW, int kH, float* pDst, int dstStep);

const Form kForms[] = {kC1, kC3, kC4, kAC4};

std::string KernelName(Form f) { return std::string("ownFilter_32f_") + FormName(f) + "_j7z7"; }

struct Case {
    int width, height, kW, kH;
    int kPad;        // floats between kernel rows beyond kW
    DataKind data;
    int lead, trail;  // marker floats around each source and destination row
};

std::string Describe(Form f, const Case& c) {
    char buf[160];
    snprintf(buf, sizeof buf, "%s width %d height %d kernel %dx%d (kstep %d) data %s lead %d trail %d",
             FormName(f), c.width, c.height, c.kW, c.kH, c.kW + c.kPad,
             c.data == kMixed ? "mixed" : "cancelling", c.lead, c.trail);
    return buf;
}

// One call of the kernel on fresh data; the destination starts as NaN
// markers (alpha: the patterns it must keep). Fails the test on the first
// wrong float, a changed margin or a changed alpha.
void Check(Form form, Fir2DFn fn, const Case& c, uint32_t seed) {
    SCOPED_TRACE(Describe(form, c));
    const int ch = Channels(form);
    const bool alpha = form == kAC4;
    Rng rng(seed);
    Image src((c.width + c.kW - 1) * ch, c.height + c.kH - 1, c.lead, c.trail, kSourceMarker);
    for (int y = 0; y < src.rows(); ++y)
        for (int f = 0; f < src.rowFloats(); ++f)
            src.row(y)[f] = alpha && f % 4 == 3 ? kzrtest::FromBits(AlphaPattern(rng.Next()))
                                                : rng.Value(c.data, 20);
    const int kstep = c.kW + c.kPad;
    Kernel k(kstep * (c.kH - 1) + c.kW, 2);
    for (int r = 0; r < c.kH; ++r)
        for (int m = 0; m < kstep && r * kstep + m < kstep * (c.kH - 1) + c.kW; ++m)
            k.taps()[r * kstep + m] = m < c.kW ? rng.Value(c.data, 8) : kzrtest::FromBits(kSourceMarker);
    Image dst(c.width * ch, c.height, c.lead, c.trail, kDestMarker);
    for (int y = 0; y < c.height; ++y)
        for (int f = 0; f < c.width * ch; ++f)
            if (alpha && f % 4 == 3) dst.row(y)[f] = kzrtest::FromBits(AlphaPattern((size_t)(y + f)));

    fn(src.origin(), src.stepBytes(), c.width, c.height, k.last(), kstep, c.kW, c.kH, dst.origin(),
       dst.stepBytes());

    const std::vector<float> want =
        Model2D(form, src.origin(), src.stepF(), c.width, c.height, k.last(), kstep, c.kW, c.kH);
    const std::string diff = FirstDifference(dst, want, c.width * ch, c.height,
                                             [&](int f) { return alpha && f % 4 == 3; });
    ASSERT_EQ("", diff);
    if (alpha)
        for (int y = 0; y < c.height; ++y)
            for (int f = 3; f < c.width * ch; f += 4)
                ASSERT_EQ(AlphaPattern((size_t)(y + f)), kzrtest::Bits(dst.row(y)[f])) << "alpha, row " << y;
    ASSERT_TRUE(dst.MarginsIntact()) << "a float outside the region was written";
}

template <class F>
void ForEachKernel(F f) {
    for (Form form : kForms)
        for (auto& b : kzrtest::Builds<Fir2DFn>(KernelName(form).c_str(), "j7")) f(form, b.fn);
}

void SweepFilters(const std::vector<Case>& cases) {
    ForEachKernel([&](Form form, Fir2DFn fn) {
        Sweep(cases, [&](const Case& c, uint32_t seed) { Check(form, fn, c, seed); });
    });
}

// Every width from 1 to 40 (every step kind, alone and together) with
// kernels on both sides of the 8-tap blocks.
TEST(Fir2D32fJ7, WidthsOneToForty) {
    const int kernels[][2] = {{1, 1}, {2, 3}, {3, 1}, {4, 2}, {5, 5}, {7, 2}, {8, 1}, {8, 3},
                              {9, 2}, {13, 1}, {15, 2}, {16, 2}, {17, 1}, {24, 1}, {25, 2}};
    std::vector<Case> cases;
    int i = 0;
    for (int w = 1; w <= 40; ++w)
        for (auto& k : kernels) {
            ++i;
            cases.push_back({w, 2, k[0], k[1], 0, kMixed, 1 + i % 7, i % 5});
        }
    SweepFilters(Reduce(cases));
}

// Every kernel width from 1 to 25, with several heights and region widths.
TEST(Fir2D32fJ7, KernelWidthsOneToTwentyFive) {
    std::vector<Case> cases;
    int i = 0;
    for (int kW = 1; kW <= 25; ++kW)
        for (int kH : {1, 2, 3, 6})
            for (int w : {1, 6, 8, 15, 21, 37}) {
                ++i;
                cases.push_back({w, 1 + i % 3, kW, kH, 0, kMixed, 1 + i % 7, i % 5});
            }
    SweepFilters(Reduce(cases));
}

// Heights 1 to 6 against kernel heights 1 to 7: below, equal to and above
// the kernel height, where the last source rows feed several destination
// rows.
TEST(Fir2D32fJ7, HeightsAgainstKernelHeights) {
    std::vector<Case> cases;
    int i = 0;
    for (int h = 1; h <= 6; ++h)
        for (int kH = 1; kH <= 7; ++kH)
            for (int kW : {3, 10}) {
                ++i;
                cases.push_back({11 + i % 9, h, kW, kH, 0, kMixed, 1 + i % 7, i % 5});
            }
    SweepFilters(Reduce(cases));
}

// Several destination rows per kernel row sweep: heights that are and are
// not multiples of the rows done together, against kernel heights from 2,
// kernel widths with and without a block (and from 16 taps, which keep the
// one-row schedule), region widths with several vectors per row and narrow
// steps after them; kernels just inside and just past the size whose taps
// are held broadcast.
TEST(Fir2D32fJ7, RowGroups) {
    std::vector<Case> cases;
    int i = 0;
    for (int h : {4, 5, 6, 7, 9})
        for (int kH : {2, 3, 4, 5})
            for (int kW : {3, 5, 8, 11, 15, 17})
                for (int w : {9, 27, 43}) {
                    ++i;
                    cases.push_back({w, h, kW, kH, i % 4 == 0 ? 2 : 0, i % 5 == 0 ? kCancelling : kMixed, 1 + i % 7,
                                     i % 5});
                }
    cases.push_back({13, 5, 15, 34, 1, kMixed, 2, 1});
    cases.push_back({13, 5, 15, 35, 0, kMixed, 1, 2});
    SweepFilters(Reduce(cases));
}

// Data whose sums depend on the grouping entirely (large terms of either
// sign that cancel), and kernel rows with padding between them that must not
// be read.
TEST(Fir2D32fJ7, CancellingDataAndPaddedKernelRows) {
    std::vector<Case> cases;
    int i = 0;
    for (int w : {3, 8, 12, 15, 16, 27})
        for (int kW : {2, 3, 5, 7, 8, 11, 19})
            for (int kH : {1, 3}) {
                ++i;
                cases.push_back({w, 3, kW, kH, i % 2 ? 3 : 0, kCancelling, 1 + i % 7, i % 5});
            }
    SweepFilters(Reduce(cases));
}

// A 1080p-wide band: the wide-step loop over many segments.
TEST(Fir2D32fJ7, WideRows) {
    std::vector<Case> cases = {{1920, 2, 5, 5, 0, kMixed, 3, 1}, {963, 3, 11, 3, 0, kMixed, 0, 0}};
    if (kzrtest::ReducedData()) cases = {{131, 2, 11, 3, 0, kMixed, 0, 0}};
    SweepFilters(cases);
}

// A height of 0 or less reads and writes nothing.
TEST(Fir2D32fJ7, NoRowsTouchNothing) {
    ForEachKernel([](Form form, Fir2DFn fn) {
        for (int h : {0, -1, INT32_MIN}) {
            fn(nullptr, 64, 9, h, nullptr, 3, 3, 3, nullptr, 64);
            SUCCEED() << FormName(form);
        }
    });
}

// The additions round as the caller's MXCSR says, and the kernels leave it
// as it was.
TEST(Fir2D32fJ7, FollowsTheCallersRounding) {
    const Case c = {21, 3, 10, 3, 0, kMixed, 1, 1};
    ForEachKernel([&](Form form, Fir2DFn fn) { UnderEachRounding([&](uint32_t csr) { Check(form, fn, c, csr); }); });
}

}  // namespace
