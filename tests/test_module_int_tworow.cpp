// Two-row accumulation kernels (A and B) for 8u, 16s and 16u sources in
// every build: accumulator rows bit for bit against a scalar model of the
// tap groups, of each pass's order of additions and of the tail (and of the
// low-power build's own 16u one-channel pair), over kernel widths that give
// every group split, widths that give every tail, both flags and source
// alignments; the Part's order anchors; the two-row method built from the
// kernels against the same method built from the model; exact reads of the
// source row and writes of the accumulator rows.
#include <math.h>

#include <algorithm>

#include "test_module_int.h"

namespace {

using namespace modtest;
using kzrtest::Bits;

typedef void (*AFn)(const void*, float*, int, const float*, int, int);
typedef void (*BFn)(const void*, float*, float*, int, const float*, const float*, int, int);

struct Form {
    const char* tag;  // "8u_C1R" ...
    int type;         // 1: 8u, 2: 16s, -2: 16u
    int ch;
};
const Form kForms[] = {{"8u_C1R", 1, 1},  {"8u_C3R", 1, 3},  {"8u_C4R", 1, 4},  {"16s_C1R", 2, 1}, {"16s_C3R", 2, 3},
                       {"16s_C4R", 2, 4}, {"16u_C1R", -2, 1}, {"16u_C3R", -2, 3}, {"16u_C4R", -2, 4}};

int Size(const Form& f) { return f.type == 1 ? 1 : 2; }

float Sample(const Form& f, const uint8_t* row, int i) {
    if (f.type == 1) return F(row[i]);
    if (f.type == 2) {
        int16_t v;
        memcpy(&v, row + 2 * i, 2);
        return F(v);
    }
    uint16_t v;
    memcpy(&v, row + 2 * i, 2);
    return F(v);
}

// The tap groups: 3 and 5 alone; otherwise 4 first and the rest cut the
// same way, where a rest of 0 ends and 2, 3 or 5 is one group.
std::vector<int> Groups(int kW) {
    if (kW == 3 || kW == 5) return {kW};
    std::vector<int> g{4};
    for (int r = kW - 4; r > 0; r -= 4) {
        if (r == 2 || r == 3 || r == 5) {
            g.push_back(r);
            break;
        }
        g.push_back(4);
    }
    return g;
}

float Seq(const float* p, int n) {
    float s = p[0];
    for (int i = 1; i < n; ++i) s = s + p[i];
    return s;
}
float SeqA(float a, const float* p, int n) {
    float s = a + p[0];
    for (int i = 1; i < n; ++i) s = s + p[i];
    return s;
}

// One pass of a group in the common form. row: 0 for A, 1 or 2 for B.
float Common(int row, int G, bool storing, const float* p, float a) {
    if (storing) return Seq(p, G);
    if (row != 0 && G == 5) return ((((p[0] + p[1]) + p[2]) + a) + p[3]) + p[4];
    return SeqA(a, p, G);
}

// The low-power build's 16u one-channel pair, from its tables.
float LowPower(int row, int G, bool storing, bool block, const float* p, float a) {
    if (row == 0) {
        if (storing) return G == 5 ? ((p[0] + p[1]) + (p[2] + p[3])) + p[4] : Seq(p, G);
        if (G == 4) return block ? SeqA(a, p, 4) : ((a + p[0]) + (p[1] + p[2])) + p[3];
        if (G == 3) return (a + p[0]) + (p[1] + p[2]);
        if (G == 5) return block ? ((a + p[0]) + (p[1] + p[2])) + (p[3] + p[4])
                                 : (((a + p[0]) + p[1]) + (p[2] + p[3])) + p[4];
        return (a + p[0]) + p[1];
    }
    if (row == 1) {
        if (G == 4) return block ? SeqA(a, p, 4) : ((a + p[1]) + p[0]) + (p[2] + p[3]);
        if (G == 3) return block ? (a + p[0]) + (p[1] + p[2]) : ((a + p[0]) + p[1]) + p[2];
        if (G == 5) return (((p[0] + p[1]) + a) + (p[2] + p[3])) + p[4];
        return (a + p[0]) + p[1];
    }
    if (storing) return Seq(p, G);
    if (G == 4) return block ? SeqA(a, p, 4) : Seq(p, 4) + a;
    if (G == 3) return block ? ((p[0] + p[1]) + a) + p[2] : Seq(p, 3) + a;
    if (G == 5) return Seq(p, 5) + a;
    return (a + p[0]) + p[1];
}

// A call (acc2 null) or B call, modelled on the accumulator rows.
void Model(const Form& f, bool lowPower, const uint8_t* src, float* acc1, float* acc2, int width, const float* k1,
           const float* k2, int kW, int flag) {
    const bool isB = acc2 != nullptr;
    const bool store1 = !isB && flag == 0, store2 = isB && flag == 1;
    const std::vector<int> groups = Groups(kW);
    const int m = width & ~3, m8 = width & ~7;
    for (int e = 0; e < width; ++e) {
        auto prods = [&](const float* k, int t0, int G, float* p) {
            for (int i = 0; i < G; ++i) p[i] = Sample(f, src, e + f.ch * (t0 + i)) * k[4 * (t0 + i)];
        };
        const bool tail = lowPower ? isB && kW == 5 && store2 && e >= m : e >= m;
        if (tail) {
            float S1 = 0.0f, S2 = 0.0f;
            for (int t = 0; t < kW; ++t) {
                const float x = Sample(f, src, e + f.ch * t);
                S1 = S1 + x * k1[4 * t];
                if (isB) S2 = S2 + x * k2[4 * t];
            }
            acc1[e] = store1 ? S1 : S1 + acc1[e];
            if (isB) acc2[e] = store2 ? S2 : S2 + acc2[e];
            continue;
        }
        int t0 = 0;
        for (size_t gi = 0; gi < groups.size(); ++gi) {
            const int G = groups[gi];
            const bool block = e < (G == 3 ? m8 : m);
            float p[5], q[5];
            prods(k1, t0, G, p);
            if (lowPower) {
                acc1[e] = LowPower(isB ? 1 : 0, G, gi == 0 && store1, block, p, acc1[e]);
            } else {
                acc1[e] = Common(isB ? 1 : 0, G, gi == 0 && store1, p, acc1[e]);
            }
            if (isB) {
                prods(k2, t0, G, q);
                acc2[e] = lowPower ? LowPower(2, G, gi == 0 && store2, block, q, acc2[e])
                                   : Common(2, G, gi == 0 && store2, q, acc2[e]);
            }
            t0 += G;
        }
    }
}

// Floats of widely spread magnitudes, so that a different grouping of the
// additions shows in the bits.
float Spread(Rng& rng) { return rng.Uniform(-1.0f, 1.0f) * ldexpf(1.0f, (int)(rng.Next() % 17) - 8); }

struct Kernels {
    kzrtest::BuildFn<AFn> a;
    kzrtest::BuildFn<BFn> b;
};
std::vector<Kernels> KernelsOf(const Form& f) {
    const auto as = kzrtest::Builds<AFn>((std::string("ownAFilterRow32f_") + f.tag).c_str());
    const auto bs = kzrtest::Builds<BFn>((std::string("ownBFilterRow32f_") + f.tag).c_str());
    std::vector<Kernels> out;
    for (size_t i = 0; i < as.size() && i < bs.size(); ++i) out.push_back({as[i], bs[i]});
    return out;
}
bool LowPowerPair(const Form& f, const kzrtest::Build& b) { return b.id == 5 && f.type == -2 && f.ch == 1; }

// One A or B call against the model; the source row alone in its heap block
// `offset` bytes past a 64-byte boundary, accumulator and kernel rows alone
// in theirs.
void CheckCall(const Form& f, const Kernels& k, int width, int kW, bool isB, int flag, int offset, Rng& rng,
               const std::string& what) {
    const int n = width + f.ch * (kW - 1);
    kzrtest::ExactBuffer<uint8_t> src((size_t)n * Size(f), offset);
    for (size_t i = 0; i < src.size(); ++i) src[i] = (uint8_t)rng.Next();
    kzrtest::ExactBuffer<float> k1(4 * (size_t)kW), k2(4 * (size_t)kW), acc1(width), acc2(width);
    for (int t = 0; t < kW; ++t) {
        const float a = Spread(rng), b = Spread(rng);
        for (int l = 0; l < 4; ++l) k1[4 * t + l] = a, k2[4 * t + l] = b;
    }
    std::vector<float> want1(width), want2(width);
    for (int e = 0; e < width; ++e) acc1[e] = want1[e] = Spread(rng) * 256.0f, acc2[e] = want2[e] = Spread(rng) * 256.0f;
    const bool lp = LowPowerPair(f, k.a.build);
    if (isB) {
        Model(f, lp, src.data(), want1.data(), want2.data(), width, k1.data(), k2.data(), kW, flag);
        k.b.fn(src.data(), acc1.data(), acc2.data(), width, k1.data(), k2.data(), kW, flag);
    } else {
        Model(f, lp, src.data(), want1.data(), nullptr, width, k1.data(), nullptr, kW, flag);
        k.a.fn(src.data(), acc1.data(), width, k1.data(), kW, flag);
    }
    for (int e = 0; e < width; ++e) {
        if (Bits(acc1[e]) != Bits(want1[e]) || Bits(acc2[e]) != Bits(want2[e])) {
            ADD_FAILURE() << what << ": element " << e << " got " << acc1[e] << ", " << acc2[e] << " want "
                          << want1[e] << ", " << want2[e];
            return;
        }
    }
}

TEST(TwoRowKernels, MatchModel) {
    const bool reduced = kzrtest::ReducedData();
    const std::vector<int> kWs = {3, 4, 5, 6, 7, 8, 9, 10, 13};
    std::vector<int> widths = {4, 5, 6, 7, 8, 16, 17, 18, 19, 20, 21, 22, 23, 27, 40};
    if (!reduced) widths.insert(widths.end(), {300, 777, 2300, 4104});  // the last two: several spans
    const int flagsA[] = {0, 1, -5}, flagsB[] = {1, 2, 0};
    for (const Form& f : kForms)
        for (const Kernels& k : KernelsOf(f)) {
            Rng rng(k.a.build.id * 17 + f.ch + f.type);
            int n = 0;
            for (int kW : kWs)
                for (int width : widths) {
                    if (width % f.ch != 0 && f.ch == 4) continue;
                    for (int c = 0; c < 6; ++c, ++n) {
                        const bool isB = c >= 3;
                        const int flag = isB ? flagsB[c - 3] : flagsA[c];
                        CheckCall(f, k, width, kW, isB, flag, (n * 3) % 8, rng,
                                  std::string(k.a.build.name) + (isB ? " B " : " A ") + f.tag + " kW " +
                                      std::to_string(kW) + " width " + std::to_string(width) + " flag " +
                                      std::to_string(flag));
                    }
                }
        }
}

// The Part's anchors, in values: with products 0.75, 0.75, 0.75 and -2^24
// (in the first four taps) and an old value of 2^24, a running value that
// joins after the third product keeps the 2.25 (giving 2), one that comes
// first absorbs it (0). The whole-row tail sums from +0 and adds the old
// value last (2).
TEST(TwoRowKernels, OrderAnchors) {
    const float big = 16777216.0f;
    for (const Form& f : kForms) {
        if (f.ch != 1) continue;
        for (const Kernels& k : KernelsOf(f)) {
            if (LowPowerPair(f, k.a.build)) continue;  // its own pairings: the model sweep covers them
            for (int kW : {4, 5}) {
                const int width = 17;  // elements 16: the tail
                std::vector<uint8_t> src((width + kW - 1) * Size(f));
                for (int i = 0; i < width + kW - 1; ++i) {
                    if (f.type == 1) src[i] = 1;
                    else src[2 * i] = 1;  // 16s: the sample enters as 65536
                }
                const float one = f.type == 2 ? 1.0f / 65536.0f : 1.0f;
                kzrtest::ExactBuffer<float> row(4 * (size_t)kW), acc1(width), acc2(width);
                const float taps[5] = {0.75f * one, 0.75f * one, 0.75f * one, -big * one, 0.0f};
                for (int t = 0; t < kW; ++t)
                    for (int l = 0; l < 4; ++l) row[4 * t + l] = taps[t];
                auto run = [&](bool isB, int flag) {
                    for (int e = 0; e < width; ++e) acc1[e] = acc2[e] = big;
                    if (isB) k.b.fn(src.data(), acc1.data(), acc2.data(), width, row.data(), row.data(), kW, flag);
                    else k.a.fn(src.data(), acc1.data(), width, row.data(), kW, flag);
                };
                const std::string what = std::string(k.a.build.name) + " " + f.tag + " kW " + std::to_string(kW);
                // A, adding: the old value first in the blocks (0), last in the tail (2).
                run(false, 1);
                EXPECT_EQ(0.0f, acc1[0]) << what << " A";
                EXPECT_EQ(2.0f, acc1[16]) << what << " A tail";
                // B, adding both rows: a group of five joins after the third product.
                run(true, 2);
                const float join = kW == 5 ? 2.0f : 0.0f;
                EXPECT_EQ(join, acc1[0]) << what << " B row 1";
                EXPECT_EQ(join, acc2[0]) << what << " B row 2";
                EXPECT_EQ(2.0f, acc1[16]) << what << " B tail";
            }
        }
    }
}

// The method: each pair of destination rows from kH + 1 source rows (A
// stores row y, B adds to it and stores then adds row y + 1, A adds the last
// contribution), an odd last row by A alone; with the kernels and with the
// model, the same accumulator bits.
TEST(TwoRowKernels, MethodMatchesModelMethod) {
    for (const Form& f : kForms)
        for (const Kernels& k : KernelsOf(f)) {
            const bool lp = LowPowerPair(f, k.a.build);
            Rng rng(k.a.build.id + 7 * f.ch);
            for (int kH : {1, 2, 3, 5})
                for (int h : {1, 2, 3, 4}) {
                    const int kW = 3 + (kH + h) % 4, w = f.ch == 1 ? 19 : f.ch == 3 ? 7 : 5, n = w * f.ch;
                    const int rowBytes = (n + f.ch * (kW - 1)) * Size(f), step = rowBytes + 5;
                    Image img(rowBytes, h + kH - 1, step, 3);
                    img.Noise(rng);
                    kzrtest::ExactBuffer<float> kern(4 * (size_t)kW * kH);
                    for (int t = 0; t < kW * kH; ++t) {
                        const float v = Spread(rng);
                        for (int l = 0; l < 4; ++l) kern[4 * t + l] = v;
                    }
                    kzrtest::ExactBuffer<float> A(n), B(n);
                    std::vector<float> mA(n), mB(n), got, want;
                    auto row = [&](int r) { return (const uint8_t*)img.row(r); };
                    auto krow = [&](int r) { return kern.data() + 4 * kW * r; };
                    auto callA = [&](int r, float* acc, std::vector<float>& macc, int kr, int flag) {
                        k.a.fn(row(r), acc, n, krow(kr), kW, flag);
                        Model(f, lp, row(r), macc.data(), nullptr, n, krow(kr), nullptr, kW, flag);
                    };
                    auto keep = [&](const float* acc, const std::vector<float>& macc) {
                        got.insert(got.end(), acc, acc + n);
                        want.insert(want.end(), macc.begin(), macc.end());
                    };
                    int y = 0;
                    for (; y + 1 < h; y += 2) {
                        callA(y, A.data(), mA, 0, 0);
                        for (int r = 1; r < kH; ++r) {
                            k.b.fn(row(y + r), A.data(), B.data(), n, krow(r), krow(r - 1), kW, r);
                            Model(f, lp, row(y + r), mA.data(), mB.data(), n, krow(r), krow(r - 1), kW, r);
                        }
                        callA(y + kH, B.data(), mB, kH - 1, kH - 1);
                        keep(A.data(), mA);
                        keep(B.data(), mB);
                    }
                    if (y < h) {
                        for (int r = 0; r < kH; ++r) callA(y + r, A.data(), mA, r, r);
                        keep(A.data(), mA);
                    }
                    ASSERT_EQ(want.size(), got.size());
                    EXPECT_EQ(BitsOf(want.data(), want.size()), BitsOf(got.data(), got.size()))
                        << k.a.build.name << " " << f.tag << " kH " << kH << " h " << h;
                }
        }
}

}  // namespace
