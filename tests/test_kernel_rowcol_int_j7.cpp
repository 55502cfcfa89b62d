// AVX row and column kernels for 8u, 16u and 16s images: results against a
// scalar model of every grouping of additions and of the finalisers, bit for
// bit, over widths 8 to 40 (columns from 1) and kernel lengths 1 to 25, with
// the footprint, the destination and the accumulator row ending at guard
// pages (and, again, every footprint row between guard pages); destination
// bytes between rows and the alpha channel kept; the row kernels against the
// 2-D kernels with a single kernel row; 16-bit odd steps, empty bands, ties,
// saturation and the groupings' worked examples.
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "kernel_int_harness.h"
#include "kzrtest.h"

namespace {

using namespace kernelint;

typedef void (*Fn)(const void*, int, int, int, const float*, int, void*, int, float*);
typedef void (*Fn2D)(const void*, int, int, int, const float*, int, int, int, void*, int, float*);

struct Kernel {
    const char* name;
    Type t;
    bool column;
    int ch;      // row kernels: channels; column kernels: 1, or 4 for AC4R
    bool alpha;  // destination channel 3 kept
    const char* twoD;  // the 2-D kernel with the same groupings, or null
};

const Kernel kKernels[] = {
    {"ownFilterRow32f_8u_C1R_j7z7", U8, false, 1, false, "ownFilter32f_8u_C1R_j7z7"},
    {"ownFilterRow32f_8u_C3R_j7z7", U8, false, 3, false, "ownFilter32f_8u_C3R_j7z7"},
    {"ownFilterRow32f_8u_C4R_j7z7", U8, false, 4, false, nullptr},
    {"ownFilterRow32f_8u_AC4R_j7z7", U8, false, 4, true, nullptr},
    {"ownFilterRow32f_16u_C1R_j7z7", U16, false, 1, false, "ownFilter32f_16u_C1R_j7z7"},
    {"ownFilterRow32f_16u_C3R_j7z7", U16, false, 3, false, "ownFilter32f_16u_C3R_j7z7"},
    {"ownFilterRow32f_16u_C4R_j7z7", U16, false, 4, false, nullptr},
    {"ownFilterRow32f_16u_AC4R_j7z7", U16, false, 4, true, nullptr},
    {"ownFilterRow32f_16s_C1R_j7z7", S16, false, 1, false, "ownFilter32f_16s_C1R_j7z7"},
    {"ownFilterRow32f_16s_C3R_j7z7", S16, false, 3, false, "ownFilter32f_16s_C3R_j7z7"},
    {"ownFilterRow32f_16s_C4R_j7z7", S16, false, 4, false, nullptr},
    {"ownFilterRow32f_16s_AC4R_j7z7", S16, false, 4, true, nullptr},
    {"ownFilterColumn32f_8u_C1R_j7z7", U8, true, 1, false, nullptr},
    {"ownFilterColumn32f_8u_AC4R_j7z7", U8, true, 4, true, nullptr},
    {"ownFilterColumn32f_16u_C1R_j7z7", U16, true, 1, false, nullptr},
    {"ownFilterColumn32f_16u_AC4R_j7z7", U16, true, 4, true, nullptr},
    {"ownFilterColumn32f_16s_C1R_j7z7", S16, true, 1, false, nullptr},
    {"ownFilterColumn32f_16s_AC4R_j7z7", S16, true, 4, true, nullptr},
};

struct Callable {
    Kernel k;
    Fn fn;
};

std::vector<Callable> Kernels(bool column) {
    std::vector<Callable> out;
    for (const Kernel& k : kKernels)
        if (k.column == column)
            for (auto& b : kzrtest::Builds<Fn>(k.name, "j7")) out.push_back({k, b.fn});
    return out;
}

// ---------------------------------------------------------------------------
// Scalar model (the row groupings are the 2-D kernels' ones)
// ---------------------------------------------------------------------------

// Column: steps of 8, 4 and 2 (Body), the steps of 16 of the 5-row worker
// (Quad), the step of 1 (Single).
Kind KindColumn(int n, int x, int w) {
    if ((w & 1) && x == w - 1) return Single;
    return n == 5 && x < (w & ~15) ? Quad : Body;
}
float Column(int n, Kind kind, const float* p, const float* a) {
    if (kind == Single) return J(a, Serial(n, p));
    if (kind == Quad) return (J(a, p[0]) + p[1]) + (p[2] + (p[3] + p[4]));
    if (n <= 4) return J(a, Serial(n, p));
    const float q = J(a, (p[0] + p[1]) + (p[2] + p[3]));
    switch (n) {
        case 5: return p[4] + q;
        case 6: return (p[4] + p[5]) + q;
        case 7: return (p[4] + p[5]) + (p[6] + q);
        default: return (p[4] + p[5]) + (p[6] + (p[7] + q));
    }
}

// ---------------------------------------------------------------------------
// A band
// ---------------------------------------------------------------------------

// Row kernels: h rows of w pixels, footprint rows of (w + K - 1) pixels.
// Column kernels: h rows of w elements (four per pixel for AC4R), h + K - 1
// footprint rows of w elements. The source's last row ends at a guard page
// (or every row lies between guard pages), the destination ends at one and
// the accumulator row is exactly the floats the kernel may use, then a guard
// page.
struct Band : Frame {
    Kernel k;
    int w, K;  // K taps; the kernels get &taps.back()

    Band(const Kernel& k_, int w_, int h_, int K_, int srcPad = 0, int dstPad = 0, Layout layout = Packed)
        : Frame(k_.t, k_.t, k_.alpha, h_, k_.column ? h_ + K_ - 1 : h_, k_.column ? w_ : (w_ + K_ - 1) * k_.ch,
                k_.column ? w_ : w_ * k_.ch),
          k(k_), w(w_), K(K_) {
        taps.assign((size_t)K, 0.0f);
        Place(srcPad, dstPad, layout, 4);
    }
    float* Acc() const { return static_cast<float*>(acc0); }

    void Fill(unsigned seed) { FillRandom(seed, K); }
    // Small samples (1 to 6), then cancelling taps (B = 2^21 to 2^24).
    void FillCancelling(unsigned seed) {
        std::mt19937 rng(seed);
        SetAll([&](int, int) { return 1 + (int)(rng() % 6); });
        CancellingTaps(rng, K, 21, [](int i) { return (size_t)i; });
    }

    void Run(Fn fn) const { fn(src0, srcStep, w, h, &taps.back(), K, dst0, dstStep, Acc()); }

    // The model's value of element e of output row y: 8-tap blocks (row
    // entry) or passes of eight rows (column entry), then the worker of K
    // mod 8 taps, each in its grouping.
    int64_t Expected(int y, int e) const {
        const int nb = K >= 8 ? K / 8 : 0, rest = K >= 8 ? K % 8 : K;
        const int x = k.column ? e : e / k.ch;
        float sum = 0.0f, p[8];
        bool have = false;
        auto stage = [&](int j0, int n) {
            for (int j = 0; j < n; ++j) {
                const float s = (float)(k.column ? Sample(y + j0 + j, e) : Sample(y, e + k.ch * (j0 + j)));
                p[j] = s * taps[(size_t)(K - 1 - j0 - j)];
            }
            const float* a = have ? &sum : nullptr;
            if (k.column) sum = Column(n, KindColumn(n, x, w), p, a);
            else if (k.ch == 1) sum = GroupC1(n, KindC1(n, x, w), p, a);
            else if (k.ch == 3) sum = GroupC3(n, KindC3(e, w), p, a);
            else sum = GroupC4(n, p, a);
            have = true;
        };
        for (int b = 0; b < nb; ++b) stage(8 * b, 8);
        if (rest > 0) stage(8 * nb, rest);
        return Finish(k.t, sum);
    }

    // Every destination element against the model (alpha elements and the
    // bytes between rows keep 0xa5).
    void Check(const std::string& what) const {
        CheckAgainst(what, [this](int y, int e) { return Expected(y, e); });
    }
    std::string Label() const {
        return std::string(k.name) + " " + std::to_string(w) + "x" + std::to_string(h) + " K " + std::to_string(K);
    }
};

// Widths of a sweep: row kernels 8 to 40 pixels; column kernels 1 to 40
// elements, or 1 to 10 pixels for AC4R.
std::vector<int> Widths(const Kernel& k) {
    std::vector<int> out;
    if (k.column && k.alpha)
        for (int p = 1; p <= 10; ++p) out.push_back(4 * p);
    else
        for (int w = k.column ? 1 : 8; w <= 40; ++w) out.push_back(w);
    return out;
}

// Every width with every kernel length from 1 to 25 (each worker under flag
// 1, and the blocks or passes of eight with each worker under flag 0); band
// heights 1 to 4; every third case with the cancelling data that make each
// grouping visible. Source rows padded by 0 to 3 bytes (odd 16-bit steps
// act one byte shorter), destination rows padded and checked; MXCSR as it was.
void Sweep(bool column) {
    SweepWidthsAndLengths(Kernels(column), Widths, [](const Kernel& k, int w, int K, unsigned seed) {
        const int h = 1 + (int)(seed * 40503u >> 5) % 4;
        return Band(k, w, h, K, (int)(seed % 4), 2 * (int)(seed % 2) + 1);
    });
}

TEST(RowKernelInt, MatchesTheModel) { Sweep(false); }
TEST(ColumnKernelInt, MatchesTheModel) { Sweep(true); }

// Every footprint row between guard pages, starting right after one and,
// again, ending right before one: no load reaches outside any row, whatever
// the width's low bits, the worker or the blocks.
TEST(RowColumnKernelInt, ReadsOnlyTheFootprintRows) {
    std::vector<Callable> all = Kernels(false);
    for (const Callable& c : Kernels(true)) all.push_back(c);
    SweepRowGuarded(all, {8, 9, 10, 11, 12, 13, 14, 15, 16, 23, 31}, 4,
                    [](const Kernel& k, int w, int K, Frame::Layout layout) {
                        const int h = 1 + (w * K) % 3;
                        const int width = k.column && k.alpha ? 4 * (w - 7) : k.column ? w - 7 : w;
                        return Band(k, width, h, K, 0, 0, layout);
                    });
}

// The row kernels do the arithmetic of the 2-D kernels with one kernel row:
// the same data through both give the same bytes (one and three channels).
TEST(RowKernelInt, EqualsThe2DKernelWithOneKernelRow) {
    const bool reduced = kzrtest::ReducedData();
    for (const Callable& c : Kernels(false)) {
        if (c.k.twoD == nullptr) continue;
        auto twoD = kzrtest::Builds<Fn2D>(c.k.twoD, "j7");
        ASSERT_EQ(1u, twoD.size());
        for (int w = 8; w <= 40; w += reduced ? 5 : 1)
            for (int K = 1; K <= 25; ++K) {
                const int h = 1 + (w + K) % 3;
                Band b(c.k, w, h, K);
                if ((w + K) % 2) b.FillCancelling((unsigned)(w * 31 + K));
                else b.Fill((unsigned)(w * 31 + K));
                b.Run(c.fn);
                const std::vector<uint8_t> rowOut(b.dst0, b.dst0 + b.dstBytes);
                memset(b.dst0, 0xa5, b.dstBytes);
                twoD[0].fn(b.src0, b.srcStep, w, h, &b.taps.back(), K, K, 1, b.dst0, b.dstStep, b.Acc());
                ASSERT_EQ(0, memcmp(rowOut.data(), b.dst0, b.dstBytes)) << b.Label();
            }
    }
}

// Longer rows and bands (many body blocks and column chunks per row, many rows),
// and a rounding mode other than the default, which both the sums and the
// finalisers' +-0.5 use.
TEST(RowColumnKernelInt, LargeBandsAndRoundingModes) {
    const bool reduced = kzrtest::ReducedData();
    struct Case {
        int w, h, K;
        uint32_t rc;  // MXCSR rounding bits
    };
    const Case cases[] = {{reduced ? 150 : 1021, reduced ? 5 : 29, 7, 0},
                          {reduced ? 97 : 613, reduced ? 4 : 17, 19, 0},
                          {67, 4, 5, 0x6000},
                          {131, 3, 17, 0x2000},
                          {45, 5, 12, 0x4000},
                          {2100, 3, 5, 0}};  // column rows held in more than one chunk
    for (bool column : {false, true})
        for (const Callable& c : Kernels(column))
            for (const Case& t : cases) {
                const int w = column && c.k.alpha ? t.w & ~3 : t.w;
                Band b(c.k, w, t.h, t.K, 1, 0);
                b.Fill((unsigned)(t.w + t.K));
                RunUnderRounding(b, c.fn, t.rc);
            }
}

// A band of no rows writes nothing, neither the destination nor the
// accumulator row, whatever the kernel length.
TEST(RowColumnKernelInt, EmptyBandsWriteNothing) {
    for (bool column : {false, true})
        for (const Callable& c : Kernels(column))
            for (int K : {1, 5, 8, 13, 16}) {
                Band b(c.k, 12, 1, K);
                b.Fill((unsigned)K);
                b.h = 0;
                b.Run(c.fn);
                b.h = -1;
                b.Run(c.fn);
                for (int e = 0; e < b.outElems; ++e) {
                    ASSERT_EQ(0x7fc01234u, kzrtest::Bits(b.Acc()[e])) << c.k.name << " K " << K;
                    ASSERT_EQ(Bytes(c.k.t) == 1 ? 0xa5 : Load(c.k.t, (const uint8_t*)"\xa5\xa5"), b.Out(0, e))
                        << c.k.name << " K " << K;
                }
            }
}

// Single taps over extreme samples: ties go away from zero, sums past the
// range saturate, 16u results clamp by the sign of the exact sum (two taps
// whose products cancel but for one unit), 16s keeps negative samples.
TEST(RowColumnKernelInt, TiesSaturationAndSigns) {
    const std::vector<float> taps = {0.5f, -0.5f, 1.0f, -1.0f, 2.5f, 300.0f, 1e30f, -1e30f, 0.49999997f, 65534.5f, -32767.5f};
    const std::vector<int64_t> samples = {0, 1, -1, 2, 3, 127, 255, 32767, -32768, 65535, 65534, -2};
    for (bool column : {false, true})
        for (const Callable& c : Kernels(column)) {
            SingleTaps(c, taps, samples, [](const Kernel& k) { return Band(k, 12, 2, 1); });
            // Taps 1 and -1 over neighbours (along the filter's direction)
            // one unit apart: +1 in one place, -1 in the other.
            Band b(c.k, 16, 1, 2);
            b.taps = {-1.0f, 1.0f};
            const int big = c.k.t == U8 ? 200 : c.k.t == U16 ? 65535 : 32767;
            b.SetAll([&](int r, int i) { return big - (column ? r : i / c.k.ch) % 2; });
            b.Run(c.fn);
            b.Check(std::string(c.k.name) + " +-1");
        }
}

// The groupings' worked examples, where adding in tap order would give 1:
// products of 2^24 (sample 128, tap 131072) and 1.
TEST(RowColumnKernelInt, GroupingExamples) {
    const float B = 131072.0f;
    struct Example {
        bool column;
        int ch, w, K;
        std::vector<float> last;  // taps from the last one backwards
        std::vector<int> at;      // pixels (rows, for columns) from the output's first with 128, then one with 1
        int want;
    };
    const Example examples[] = {
        // Three channels, 8-tap block, vector lanes: (2^24 + 1) rounds before -2^24 joins.
        {false, 3, 8, 8, {B, -B, 0, 1, 0, 0, 0, 0}, {0, 1, 3}, 0},
        // Four channels, 7 taps: P6 joins 2^24 before P4 + P5 = -2^24.
        {false, 4, 8, 7, {B, 0, 0, 0, -B, 0, 1}, {0, 4, 6}, 0},
        // Four channels, 8-tap block: P7 joins before P6 and P4 + P5.
        {false, 4, 9, 8, {B, 0, 0, 0, -B, 0, 0, 1}, {0, 4, 7}, 0},
        // Column, 7 rows, step of 8: (P4 + P5) + (P6 + Q) with Q = 2^24, P6 = 1, P4 = -2^24.
        {true, 1, 8, 7, {B, 0, 0, 0, -B, 0, 1}, {0, 4, 6}, 0},
    };
    for (const Example& ex : examples)
        for (const Callable& c : Kernels(ex.column)) {
            if (c.k.ch != ex.ch || c.k.alpha) continue;
            Band b(c.k, ex.w, 1, ex.K);
            for (int j = 0; j < ex.K; ++j) b.taps[(size_t)(ex.K - 1 - j)] = ex.last[(size_t)j];
            for (size_t i = 0; i < ex.at.size(); ++i)
                for (int ch = 0; ch < ex.ch; ++ch) {
                    const int v = i + 1 < ex.at.size() ? 128 : 1;
                    if (ex.column) b.Set(ex.at[i], ch, v);
                    else b.Set(0, ex.ch * ex.at[i] + ch, v);
                }
            b.Run(c.fn);
            b.Check(std::string(c.k.name) + " example");
            EXPECT_EQ(ex.want, b.Out(0, 0)) << c.k.name << " K " << ex.K;
        }
}

}  // namespace
