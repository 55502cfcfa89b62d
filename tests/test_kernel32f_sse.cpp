// SSSE3-tier float 2-D kernels (ownFilter_32f_C1R/C3R/C4R_j4z4, builds j4,
// j5, j6), called directly: every destination float bit for bit against a
// scalar model of its family's association (the trees of each group size,
// 8-tap blocks before the remaining taps, the single last pixel of an odd
// three-channel row), over widths that select every step, kernel widths on
// both sides of 8, kernel heights above and below the region height, and
// the aligned and unaligned worker sets (on guarded images, in aligned
// buffers, and one float off). The destination starts as NaN, which must
// leave no trace, and nothing past a row is written.
#include <math.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "kzrtest.h"

namespace {

using kzrtest::Bits;

typedef void (*Fn)(const float*, int, int, int, const float*, int, int, int, float*, int);

// The association of one group of n products, stored (no v) or entering v.
struct Trees {
    int ch;
    float Q4(const float* p) const { return (p[0] + p[3]) + (p[1] + p[2]); }
    float Q6(const float* p) const { return (Q4(p) + p[4]) + p[5]; }
    float Q(const float* p) const { return (p[0] + p[1]) + (p[2] + p[3]); }
    // Three channels: terms p0, p3, (p1 + p2), p4, p5, p6 or (p6 + p7), and
    // for five taps p0, p4, p3, (p1 + p2).
    float Chain3(int n, float a, const float* p) const {
        switch (n) {
            case 1: return a;
            case 2: return a + p[1];
            case 3: return a + (p[1] + p[2]);
            case 4: return (a + p[3]) + (p[1] + p[2]);
            case 5: return ((a + p[4]) + p[3]) + (p[1] + p[2]);
            case 6: return (((a + p[3]) + (p[1] + p[2])) + p[4]) + p[5];
            case 7: return ((((a + p[3]) + (p[1] + p[2])) + p[4]) + p[5]) + p[6];
            default: return ((((a + p[3]) + (p[1] + p[2])) + p[4]) + p[5]) + (p[6] + p[7]);
        }
    }
    float Store(int n, const float* p) const {
        if (ch == 3) return Chain3(n, p[0], p);
        if (ch == 1) {
            switch (n) {
                case 1: return p[0];
                case 2: return p[0] + p[1];
                case 3: return p[0] + (p[1] + p[2]);
                case 4: return Q4(p);
                case 5: return Q4(p) + p[4];
                case 6: return Q6(p);
                case 7: return Q6(p) + p[6];
                default: return Q6(p) + (p[6] + p[7]);
            }
        }
        switch (n) {
            case 1: return p[0];
            case 2: return p[0] + p[1];
            case 3: return (p[0] + p[1]) + p[2];
            case 4: return Q(p);
            case 5: return Q(p) + p[4];
            case 6: return Q(p) + (p[4] + p[5]);
            case 7: return (Q(p) + p[6]) + (p[4] + p[5]);
            default: return (p[4] + p[5]) + (p[6] + (p[7] + Q(p)));
        }
    }
    float Add(int n, float v, const float* p, bool single) const {
        if (ch == 3) return single ? v + Chain3(n, p[0], p) : Chain3(n, v + p[0], p);
        if (ch == 1) {
            switch (n) {
                case 1: return v + p[0];
                case 2: return (v + p[0]) + p[1];
                case 3: return (v + p[0]) + (p[1] + p[2]);
                case 4: return v + Q4(p);
                case 5: return (v + p[4]) + Q4(p);
                case 6: return v + Q6(p);
                case 7: return (v + p[6]) + Q6(p);
                default: return ((v + p[7]) + p[6]) + Q6(p);
            }
        }
        switch (n) {
            case 1: return v + p[0];
            case 2: return (v + p[0]) + p[1];
            case 3: return ((v + p[0]) + p[1]) + p[2];
            case 4: return ((v + p[0]) + p[1]) + (p[2] + p[3]);
            case 5: return (v + Q(p)) + p[4];
            case 6: return (v + Q(p)) + (p[4] + p[5]);
            case 7: return ((v + Q(p)) + p[6]) + (p[4] + p[5]);
            default: return (p[4] + p[5]) + (p[6] + (p[7] + (Q(p) + v)));
        }
    }
};

// Output float f of destination row d: the groups (kernel-row pass q =
// footprint row d + q, window columns j0 .. j0 + n - 1) in the order they
// enter it. src is the footprint origin, sF its step in floats, k the
// packed kernel of kW x kH taps.
float Model(const Trees& tr, const float* src, int sF, int width, int d, int f, const float* k, int kW, int kH) {
    const int ch = tr.ch;
    const bool single = ch == 3 && (width & 1) && f >= 3 * (width - 1);
    float v = 0.0f;
    bool first = true;
    auto group = [&](int q, int j0, int n) {
        float p[8];
        for (int i = 0; i < n; ++i)
            p[i] = src[(ptrdiff_t)(d + q) * sF + f + ch * (j0 + i)] * k[(kH - 1 - q) * kW + kW - 1 - j0 - i];
        v = first ? tr.Store(n, p) : tr.Add(n, v, p, single);
        first = false;
    };
    if (kW < 8) {
        for (int q = 0; q < kH; ++q) group(q, 0, kW);
    } else {
        for (int q = 0; q < kH; ++q)
            for (int b = 0; b < kW / 8; ++b) group(q, 8 * b, 8);
        if (kW & 7)
            for (int q = 0; q < kH; ++q) group(q, kW & ~7, kW & 7);
    }
    return v;
}

// Random floats over a wide range of exponents, so that every grouping
// shows in the last bits.
float Wide(std::mt19937& rng) {
    const float m = std::uniform_real_distribution<float>(1.0f, 2.0f)(rng);
    const int e = (int)(rng() % 17) - 8;
    return ((rng() & 1) ? -m : m) * ldexpf(1.0f, e);
}

struct Layout {
    const char* name;
    int srcOff, dstOff;  // bytes from a 16-byte boundary
    int srcPad, dstPad;  // bytes after each row, before rounding the step to 16
};

// One problem: footprint and kernel; every build runs it in each layout.
struct Problem {
    int ch, w, h, kW, kH;
    std::vector<float> src;  // footprint, packed (step = row floats)
    std::vector<float> kernel;
    int rowF() const { return ch * (w + kW - 1); }
};

// Runs one problem on one build in one layout and checks every float.
void Check(const Problem& p, const Trees& tr, Fn fn, const std::string& what, int srcOff, int dstOff, int srcStepB,
           int dstStepB, bool guarded) {
    const int rowF = p.rowF(), rows = p.h + p.kH - 1, outF = p.ch * p.w;
    // Source and destination memory: guarded (the last row ends at a
    // guard page) or in plain buffers at the given offsets.
    std::unique_ptr<kzrtest::GuardedImage<float>> gs, gd;
    std::vector<uint8_t> bs, bd;
    uint8_t *s8, *d8;
    const size_t sBytes = (size_t)(rows - 1) * srcStepB + 4 * (size_t)rowF;
    const size_t dBytes = p.h > 0 ? (size_t)(p.h - 1) * dstStepB + 4 * (size_t)outF : 0;
    if (guarded) {
        gs.reset(new kzrtest::GuardedImage<float>(rowF, rows, srcStepB));
        gd.reset(new kzrtest::GuardedImage<float>(outF, p.h, dstStepB));
        s8 = reinterpret_cast<uint8_t*>(gs->data());
        d8 = reinterpret_cast<uint8_t*>(gd->data());
    } else {
        bs.assign(sBytes + 32, 0);
        bd.assign((size_t)p.h * dstStepB + 32, 0);
        s8 = bs.data() + ((16 - ((uintptr_t)bs.data() & 15)) & 15) + srcOff;
        d8 = bd.data() + ((16 - ((uintptr_t)bd.data() & 15)) & 15) + dstOff;
    }
    for (int r = 0; r < rows; ++r) memcpy(s8 + (size_t)r * srcStepB, &p.src[(size_t)r * rowF], 4 * (size_t)rowF);
    const uint32_t nan = 0x7fc12345u;
    for (size_t i = 0; i + 4 <= dBytes; i += 4) memcpy(d8 + i, &nan, 4);
    fn(reinterpret_cast<const float*>(s8), srcStepB, p.w, p.h, p.kernel.data() + p.kW * p.kH - 4, p.kW, p.kW, p.kH,
       reinterpret_cast<float*>(d8), dstStepB);
    int bad = 0;
    for (int d = 0; d < p.h && bad < 3; ++d) {
        const float* out = reinterpret_cast<const float*>(d8 + (size_t)d * dstStepB);
        for (int f = 0; f < outF && bad < 3; ++f) {
            const float want = Model(tr, p.src.data(), rowF, p.w, d, f, p.kernel.data(), p.kW, p.kH);
            if (Bits(out[f]) != Bits(want))
                ++bad, ADD_FAILURE() << what << " row " << d << " float " << f << ": " << out[f] << " want " << want;
        }
        // Floats between this row's end and the next row keep the fill.
        for (size_t i = 4 * (size_t)outF; d + 1 < p.h && i + 4 <= (size_t)dstStepB; i += 4)
            if (memcmp(d8 + (size_t)d * dstStepB + i, &nan, 4) != 0) {
                ++bad, ADD_FAILURE() << what << " wrote past row " << d;
                break;
            }
    }
}

const char* kNames[] = {"ownFilter_32f_C1R_j4z4", "ownFilter_32f_C3R_j4z4", "ownFilter_32f_C4R_j4z4"};
const int kCh[] = {1, 3, 4};

TEST(KernelSse, MatchesTheFamilyTrees) {
    const bool reduced = kzrtest::ReducedData();
    std::mt19937 rng(42);
    const int kWs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 15, 16, 17, 23, 24};
    const int kHs[] = {1, 2, 3, 5};
    const int hs[] = {1, 2, 4, 3};
    const Layout layouts[] = {{"aligned", 0, 0, 0, 0}, {"src+4", 4, 0, 0, 0}, {"dst+8", 0, 8, 0, 0},
                              {"odd steps", 0, 0, 4, 12}};
    for (int fam = 0; fam < 3; ++fam) {
        const Trees tr{kCh[fam]};
        auto builds = kzrtest::Builds<Fn>(kNames[fam], "j4 j5 j6");
        int turn = 0;
        const int maxW = reduced ? 19 : 41;
        for (int w = 1; w <= maxW; ++w) {
            for (int kW : kWs) {
                if (reduced && (turn++ % 3) != 0) continue;
                ++turn;
                Problem p;
                p.ch = kCh[fam];
                p.w = w;
                p.kW = kW;
                p.kH = kHs[(w + kW) % 4];
                p.h = hs[(w * 7 + kW) % 4];
                p.src.resize((size_t)p.rowF() * (p.h + p.kH - 1));
                for (float& x : p.src) x = Wide(rng);
                p.kernel.resize((size_t)kW * p.kH);
                for (float& x : p.kernel) x = Wide(rng);
                for (auto& b : builds) {
                    const std::string what = std::string(b.build.name) + "_" + kNames[fam] + " w" +
                                             std::to_string(w) + " k" + std::to_string(kW) + "x" +
                                             std::to_string(p.kH) + " h" + std::to_string(p.h);
                    // Guarded: rows packed, the footprint and the region end
                    // at guard pages (the set follows from the row lengths).
                    Check(p, tr, b.fn, what + " guarded", 0, 0, 4 * p.rowF(), 4 * p.ch * w, true);
                    const Layout& l = layouts[(w + kW) % 4];
                    const int ss = ((4 * p.rowF() + 15) & ~15) + l.srcPad;
                    const int ds = ((4 * p.ch * w + 15) & ~15) + l.dstPad + 16;
                    Check(p, tr, b.fn, what + " " + l.name, l.srcOff, l.dstOff, ss, ds, false);
                }
                if (HasFailure()) return;
            }
        }
    }
}

// Kernels with more groups per destination row than the kernels sum in one
// go (the remaining groups then enter through the destination) or than
// they plan for two rows at once, each in guarded and unaligned memory.
TEST(KernelSse, TallKernelsMatchTheTrees) {
    struct Case {
        int kW, kH, w, h;
    };
    const Case cases[] = {{3, 40, 13, 4}, {9, 33, 20, 3}, {33, 33, 11, 2}};
    std::mt19937 rng(7);
    for (int fam = 0; fam < 3; ++fam) {
        const Trees tr{kCh[fam]};
        auto builds = kzrtest::Builds<Fn>(kNames[fam], "j4 j5 j6");
        for (const Case& c : cases) {
            Problem p;
            p.ch = kCh[fam];
            p.w = c.w + (fam == 0 ? 8 : 0);
            p.h = c.h;
            p.kW = c.kW;
            p.kH = c.kH;
            p.src.resize((size_t)p.rowF() * (p.h + p.kH - 1));
            for (float& x : p.src) x = Wide(rng);
            p.kernel.resize((size_t)p.kW * p.kH);
            for (float& x : p.kernel) x = Wide(rng);
            for (auto& b : builds) {
                const std::string what = std::string(b.build.name) + "_" + kNames[fam] + " w" + std::to_string(p.w) +
                                         " k" + std::to_string(p.kW) + "x" + std::to_string(p.kH);
                Check(p, tr, b.fn, what + " guarded", 0, 0, 4 * p.rowF(), 4 * p.ch * p.w, true);
                const int ss = ((4 * p.rowF() + 15) & ~15) + 4, ds = ((4 * p.ch * p.w + 15) & ~15) + 16;
                Check(p, tr, b.fn, what + " src+4", 4, 0, ss, ds, false);
            }
            if (HasFailure()) return;
        }
    }
}

// The grouping examples: one kernel row of ones, source floats chosen so a
// left-to-right sum would differ.
TEST(KernelSse, GroupingIsObservable) {
    struct Case {
        int fam, kW;
        std::vector<float> window;  // source floats x .. x + kW - 1 (one channel)
        float want;
    };
    const float big = 16777216.0f;  // 2^24
    const Case cases[] = {
        {0, 4, {big, 1, 1, -big}, 2.0f},
        {0, 3, {big, 1, 1}, big + 2},
        {0, 8, {big, 1, 1, -big, 1, 1, 1, 1}, 6.0f},  // Q6 + (p6 + p7)
        {1, 4, {big, 1, 1, -big}, 2.0f},
        {1, 5, {big, 1, 1, 1, -big}, 3.0f},
        {1, 6, {big, 1, 1, -big, 1, big}, big + 4},
        {1, 7, {big, 1, 1, -big, 1, 0, big}, big + 4},
        {2, 4, {big, 1, 1, -big}, 1.0f},  // (p0 + p1) + (p2 + p3)
    };
    for (const Case& c : cases) {
        const int ch = kCh[c.fam];
        const int w = 12;  // wider than the kernel (by more than 8 for one channel)
        const int wide = w + (c.fam == 0 ? 8 : 0);
        const int rowF = ch * (wide + c.kW - 1);
        // Window columns meet kernel taps kW - 1 - j; with ones every product
        // is the source float itself.
        std::vector<float> src((size_t)rowF, 0.0f), k((size_t)c.kW, 1.0f), dst((size_t)ch * wide, 0.0f);
        for (int j = 0; j < c.kW; ++j) src[(size_t)ch * j] = c.window[j];
        for (auto& b : kzrtest::Builds<Fn>(kNames[c.fam], "j4 j5 j6")) {
            b.fn(src.data(), 4 * rowF, wide, 1, k.data() + c.kW - 4, c.kW, c.kW, 1, dst.data(), 4 * ch * wide);
            EXPECT_EQ(c.want, dst[0]) << b.build.name << "_" << kNames[c.fam] << " kW " << c.kW;
        }
    }
}

// A region of no rows reads nothing (source and kernel on a guard page) and
// writes nothing.
TEST(KernelSse, NoRowsTouchesNothing) {
    kzrtest::GuardedRegion none(0);
    const float* nothing = static_cast<const float*>(none.data());
    for (int fam = 0; fam < 3; ++fam)
        for (auto& b : kzrtest::Builds<Fn>(kNames[fam], "j4 j5 j6"))
            for (int kW : {3, 8, 11}) b.fn(nothing, 64, 20, 0, nothing, kW, kW, 3, const_cast<float*>(nothing), 64);
}

// -0.0 everywhere with positive taps stays -0.0: the first group stores.
TEST(KernelSse, FirstGroupStores) {
    for (int fam = 0; fam < 3; ++fam) {
        const int ch = kCh[fam], w = 20, kW = 11, kH = 2;
        std::vector<float> src((size_t)ch * (w + kW - 1) * (kH), -0.0f), k((size_t)kW * kH, 0.5f),
            dst((size_t)ch * w, 1.0f);
        for (auto& b : kzrtest::Builds<Fn>(kNames[fam], "j4 j5 j6")) {
            b.fn(src.data(), 4 * ch * (w + kW - 1), w, 1, k.data() + kW * kH - 4, kW, kW, kH, dst.data(), 4 * ch * w);
            for (float x : dst) ASSERT_EQ(0x80000000u, Bits(x)) << b.build.name << "_" << kNames[fam];
        }
    }
}

}  // namespace
