// AVX integer 2-D kernel drivers (one and three channels, every source and
// destination type): results against a scalar model of every specified
// grouping of additions and of the finalisers, bit for bit, over widths 8 to
// 40 and kernel widths 1 to 25, with the footprint, the destination and the
// accumulator row each ending at a guard page; destination bytes outside the
// band kept; the caller's rounding mode used and MXCSR left as it was; the
// association examples, ties and saturation.
#include <math.h>
#include <sys/mman.h>
#include <unistd.h>
#include <string.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernel_int_guard.h"
#include "kzrtest.h"

namespace {

typedef void (*Fn)(const void*, int, int, int, const float*, int, int, int, void*, int, float*);

enum Type { U8, S8, U16, S16 };

int Bytes(Type t) { return t == U8 || t == S8 ? 1 : 2; }

struct Kernel {
    const char* name;
    Type src, dst;
    int ch;
};

const Kernel kKernels[] = {
    {"ownFilter32f_8u_C1R_j7z7", U8, U8, 1},     {"ownFilter32f_8u16s_C1R_j7z7", U8, S16, 1},
    {"ownFilter32f_8s_C1R_j7z7", S8, S8, 1},     {"ownFilter32f_8s16s_C1R_j7z7", S8, S16, 1},
    {"ownFilter32f_16u_C1R_j7z7", U16, U16, 1},  {"ownFilter32f_16s_C1R_j7z7", S16, S16, 1},
    {"ownFilter32f_8u_C3R_j7z7", U8, U8, 3},     {"ownFilter32f_8u16s_C3R_j7z7", U8, S16, 3},
    {"ownFilter32f_8s_C3R_j7z7", S8, S8, 3},     {"ownFilter32f_8s16s_C3R_j7z7", S8, S16, 3},
    {"ownFilter32f_16u_C3R_j7z7", U16, U16, 3},  {"ownFilter32f_16s_C3R_j7z7", S16, S16, 3},
};

struct Callable {
    Kernel k;
    Fn fn;
};

std::vector<Callable> AllKernels() {
    std::vector<Callable> out;
    for (const Kernel& k : kKernels)
        for (auto& b : kzrtest::Builds<Fn>(k.name, "j7")) out.push_back({k, b.fn});
    return out;
}

double Load(Type t, const uint8_t* p) {
    switch (t) {
        case U8: return *p;
        case S8: return (int8_t)*p;
        case U16: { uint16_t v; memcpy(&v, p, 2); return v; }
        default: { int16_t v; memcpy(&v, p, 2); return v; }
    }
}
void Store(Type t, uint8_t* p, int v) {
    if (Bytes(t) == 1) *p = (uint8_t)v;
    else { const int16_t w = (int16_t)v; memcpy(p, &w, 2); }
}

// ---------------------------------------------------------------------------
// Scalar model
// ---------------------------------------------------------------------------

// Kinds of place in a row, as they decide the grouping.
enum Kind { Body, Quad, Single };

// One channel. Tap blocks: 8-pixel groups below width & ~7, the 4-pixel
// group when width & 4, single pixels. Width workers 1, 5, 6, 7 likewise;
// workers 2, 3, 4 have no 4-pixel step.
Kind KindC1(int k, int x, int width) {
    if (x < (width & ~7)) return Body;
    const bool quad = (k == 8 || k == 1 || k >= 5) && (width & 4) && x < (width & ~3);
    return quad ? Quad : Single;
}
// Three channels, by float: 24-float blocks, the 12-float block (first 8
// floats like the body, last 4 apart), the 6-float block, the last pixel.
Kind KindC3(int f, int width) {
    const int f8 = 24 * (width / 8), f4 = 12 * (width / 4), f2 = 6 * (width / 2);
    if (f < f8) return Body;
    if (f < f4) return f < f8 + 8 ? Body : Quad;
    if (f < f2) return Body;
    return Single;
}

// a + x, or x alone when the group stores (a null).
float A(const float* a, float x) { return a != nullptr ? *a + x : x; }

// One-float sums: the 4-lane dot-product pairs, then one product at a time.
float Serial(int k, const float* p) {
    if (k == 1) return p[0];
    if (k == 2) return p[0] + p[1];
    if (k == 3) return (p[0] + p[1]) + p[2];
    float s = (p[0] + p[1]) + (p[2] + p[3]);
    for (int j = 4; j < k; ++j) s = s + p[j];
    return s;
}

// One-channel groups: width workers k = 1..7, tap blocks k = 8.
float GroupC1(int k, Kind kind, const float* p, const float* a) {
    const float q4 = (p[0] + p[3]) + (p[1] + p[2]);
    const float d4 = (p[0] + p[1]) + (p[2] + p[3]);
    if (k == 8) {
        if (kind == Body) return (((A(a, (p[1] + p[2]) + (p[0] + p[3])) + p[4]) + p[7]) + (p[5] + p[6]));
        if (kind == Quad) return (A(a, d4) + p[5]) + ((p[4] + p[7]) + p[6]);
        return A(a, ((((d4 + p[4]) + p[5]) + p[6]) + p[7]));
    }
    if (kind == Single) return A(a, Serial(k, p));
    if (kind == Quad) {
        switch (k) {
            case 1: return A(a, p[0]);
            case 5: return (A(a, p[1]) + (p[0] + p[4])) + (p[2] + p[3]);
            case 6: return (A(a, d4) + p[5]) + p[4];
            case 7: return (A(a, d4) + p[5]) + (p[4] + p[6]);
        }
        ADD_FAILURE() << "no 4-pixel step for worker " << k;
    }
    switch (k) {
        case 1: return A(a, p[0]);
        case 2: return A(a, p[0]) + p[1];
        case 3: return A(a, p[0]) + (p[1] + p[2]);
        case 4: return (A(a, p[0]) + p[3]) + (p[1] + p[2]);
        case 5: return ((A(a, p[4]) + p[0]) + p[3]) + (p[1] + p[2]);
        case 6: return (A(a, q4) + p[4]) + p[5];
        default: return (A(a, q4) + p[4]) + (p[5] + p[6]);
    }
}

// Three-channel groups: V_k / W_k(a) in the vector blocks, a + V_k in the
// last 4 floats of the 12-float block, a + S_k in the last pixel.
float VectorC3(int k, const float* p, const float* a) {
    const float q4 = (p[0] + p[3]) + (p[1] + p[2]);
    switch (k) {
        case 1: return A(a, p[0]);
        case 2: return A(a, p[0]) + p[1];
        case 3: return A(a, p[0]) + (p[1] + p[2]);
        case 4: return (A(a, p[0]) + p[3]) + (p[1] + p[2]);
        case 5: return A(a, q4) + p[4];
        case 6: return (A(a, q4) + p[4]) + p[5];
        case 7: return ((A(a, q4) + p[4]) + p[5]) + p[6];
        default: return ((A(a, q4) + p[4]) + p[5]) + (p[6] + p[7]);
    }
}
float GroupC3(int k, Kind kind, const float* p, const float* a) {
    if (kind == Single) return A(a, Serial(k, p));
    if (kind == Quad) return A(a, VectorC3(k, p, nullptr));
    return VectorC3(k, p, a);
}

// The finalisers: clamp, +-0.5 in single precision in the current rounding
// mode, truncation, saturation.
int Finish(Type t, float v) {
    double lo, hi;
    float s;
    switch (t) {
        case U8: lo = 0, hi = 255, v = fminf(v, 255.0f); break;
        case S8: lo = -128, hi = 127, v = fminf(v, 127.0f); break;
        case U16: lo = 0, hi = 65535, v = fmaxf(v, 0.0f); break;
        default: lo = -32768, hi = 32767, v = fminf(v, 32767.0f); break;
    }
    volatile float half = v < 0.0f ? -0.5f : 0.5f;  // the addition happens at run time, in MXCSR's mode
    s = v + half;
    const double r = trunc((double)s);
    return (int)(r < lo ? lo : r > hi ? hi : r);
}

using kernelguard::AccArena;
using kernelguard::DstArena;
using kernelguard::RowGuarded;
using kernelguard::SrcArena;
using kernelguard::TailAt;

// A band: the footprint (ending at a guard page, or every row between guard
// pages), the kernel as the drivers read it, the destination (ending at a
// guard page) and the accumulator row (exactly channels x width floats, then
// a guard page).
struct Band {
    Kernel k;
    int w, h, kW, kH, kStep;
    int srcStep, dstStep;  // bytes
    int rows, rowElems;    // footprint rows and samples per row
    uint8_t* src0;
    uint8_t* dst0;
    float* acc0;
    size_t dstBytes;
    std::vector<float> taps;  // kH rows of kStep taps; the last tap is taps.back()

    enum Layout { Packed, RowHead, RowTail };
    Band(const Kernel& k_, int w_, int h_, int kW_, int kH_, int srcPad, int dstPad, int kStepExtra = 0,
         Layout layout = Packed)
        : k(k_), w(w_), h(h_), kW(kW_), kH(kH_), kStep(kW_ + kStepExtra) {
        const int sb = Bytes(k.src), db = Bytes(k.dst);
        rows = h + kH - 1;
        rowElems = (w + kW - 1) * k.ch;
        if (layout == Packed) {
            srcStep = rowElems * sb + srcPad;
            // Rows lie at whole elements: a 16-bit step acts as the next lower even one.
            src0 = TailAt(SrcArena, (size_t)(rows - 1) * (size_t)(srcStep / sb * sb) + (size_t)rowElems * sb);
        } else {
            src0 = RowGuarded::First(rows, (size_t)rowElems * sb, layout == RowHead ? RowGuarded::Head : RowGuarded::Tail,
                                     &srcStep);
        }
        dstStep = w * k.ch * db + dstPad;
        dstBytes = (size_t)(h - 1) * (size_t)(dstStep / db * db) + (size_t)w * k.ch * db;
        dst0 = TailAt(DstArena, dstBytes);
        acc0 = reinterpret_cast<float*>(TailAt(AccArena, (size_t)w * k.ch * sizeof(float)));
        taps.assign((size_t)kStep * (kH - 1) + kW, 0.0f);
        memset(dst0, 0xa5, dstBytes);
        for (int i = 0; i < w * k.ch; ++i) acc0[i] = kzrtest::FromBits(0x7fc01234u);  // never read first
        SetAll([](int, int) { return 0; });
    }
    uint8_t* Dst() const { return dst0; }
    int SrcRow() const { return srcStep / Bytes(k.src) * Bytes(k.src); }
    int DstRow() const { return dstStep / Bytes(k.dst) * Bytes(k.dst); }
    uint8_t* At(int row, int i) const { return src0 + (size_t)row * SrcRow() + (size_t)i * Bytes(k.src); }
    float Sample(int row, int i) const { return (float)Load(k.src, At(row, i)); }
    void Set(int row, int i, int v) { Store(k.src, At(row, i), v); }
    template <class F>
    void SetAll(F f) {
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < rowElems; ++i) Set(r, i, f(r, i));
    }
    // Tap at kernel row r (0 = the last one in memory), column c from the row's end.
    float Tap(int r, int c) const { return taps[taps.size() - 1 - ((size_t)r * kStep + c)]; }

    // Random samples over the type's range and taps scaled so that sums use
    // much of the destination range (16-bit results round in their last bits).
    void Fill(unsigned seed) {
        std::mt19937 rng(seed);
        SetAll([&](int, int) { return (int)rng(); });
        const double range = Bytes(k.dst) == 1 ? 300.0 : 40000.0;
        const double mean = k.src == U8 || k.src == S8 ? 100.0 : 30000.0;
        const float scale = (float)(range / (mean * sqrt((double)kW * kH) + 1.0));
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (float& t : taps) t = u(rng) * scale;
    }

    // Sums that the grouping decides: every row holds one value per channel
    // (1 to 6), the kernel small positive taps and pairs +B, -B (B = 2^21 to
    // 2^24) at random places. A pair cancels exactly when its products meet,
    // and absorbs the small products when they meet it first, so different
    // groupings give results whole units apart.
    void FillCancelling(unsigned seed) {
        std::mt19937 rng(seed);
        int c[3];
        for (int& v : c) v = 1 + (int)(rng() % 6);
        SetAll([&](int, int i) { return c[i % k.ch]; });
        const int n = kW * kH;
        const float scale = n > 16 ? 16.0f / (float)n : 1.0f;
        std::uniform_real_distribution<float> u(0.0f, 2.0f);
        for (float& t : taps) t = u(rng) * scale;
        for (int pair = 0; pair < (n + 3) / 4; ++pair) {
            const float big = ldexpf(1.0f, 21 + (int)(rng() % 4));
            const int i = (int)(rng() % n), j = (int)(rng() % n);
            if (i == j) continue;
            taps[(size_t)(i / kW) * kStep + i % kW] = big;
            taps[(size_t)(j / kW) * kStep + j % kW] = -big;
        }
    }

    void Run(Fn fn) const {
        fn(src0, srcStep, w, h, &taps.back(), kStep, kW, kH, dst0, dstStep, acc0);
    }

    // The model's destination value of float e of output row y.
    int Expected(int y, int e) const {
        const int x = e / k.ch;
        const int nb = kW >= 8 ? kW / 8 : 0, rest = kW >= 8 ? kW % 8 : kW;
        float acc = 0.0f, p[8];
        bool have = false;
        auto group = [&](int r, int c0, int n) {
            for (int j = 0; j < n; ++j) p[j] = Sample(y + r, e + k.ch * (c0 + j)) * Tap(r, c0 + j);
            const int kk = c0 < 8 * nb ? 8 : n;  // a tap block, or width worker n
            const float* a = have ? &acc : nullptr;
            acc = k.ch == 1 ? GroupC1(kk, KindC1(kk, x, w), p, a) : GroupC3(kk, KindC3(e, w), p, a);
            have = true;
        };
        for (int r = 0; r < kH; ++r)
            for (int b = 0; b < nb; ++b) group(r, 8 * b, 8);
        if (rest > 0)
            for (int r = 0; r < kH; ++r) group(r, 8 * nb, rest);
        return Finish(k.dst, acc);
    }

    // Every destination value against the model; every byte between rows kept.
    void Check(const std::string& what) const {
        const int db = Bytes(k.dst);
        int bad = 0;
        for (int y = 0; y < h && bad < 4; ++y) {
            const uint8_t* row = Dst() + (size_t)y * DstRow();
            for (int e = 0; e < w * k.ch && bad < 4; ++e) {
                const int got = (int)Load(k.dst, row + (size_t)e * db);
                const int want = Expected(y, e);
                if (got != want)
                    ++bad, ADD_FAILURE() << what << ": row " << y << " float " << e << " got " << got << " want "
                                         << want;
            }
            for (int i = w * k.ch * db; y + 1 < h && i < DstRow(); ++i)
                if (row[i] != 0xa5) {
                    ++bad, ADD_FAILURE() << what << ": byte " << i << " after row " << y << " written";
                    break;
                }
        }
    }
};

std::string Label(const Callable& c, int w, int h, int kW, int kH) {
    return std::string(c.k.name) + " " + std::to_string(w) + "x" + std::to_string(h) + " kernel " +
           std::to_string(kW) + "x" + std::to_string(kH);
}

// ---------------------------------------------------------------------------
// Tests
// ---------------------------------------------------------------------------

// Every width from 8 to 40 with every kernel width from 1 to 25 (each width
// worker under flag 1, and the tap blocks with each worker under flag 0), for
// every kernel; kernel heights 1 to 4 and band heights 1 to 5 vary with the
// case, so bands lower than the kernel occur. Every third case has the
// cancelling data that make each grouping visible. Footprint rows padded by a
// few bytes (odd ones too), destination rows padded and checked.
TEST(GatherKernelInt, MatchesTheModel) {
    const bool reduced = kzrtest::ReducedData();
    for (const Callable& c : AllKernels()) {
        unsigned seed = 1;
        for (int w = 8; w <= 40; ++w) {
            for (int kW = 1; kW <= 25; ++kW) {
                ++seed;
                if (reduced && (w * 7 + kW * 3) % 5 != 0 && w > 17) continue;
                const int kH = 1 + (int)(seed * 2654435761u >> 7) % 4;
                const int h = 1 + (int)(seed * 40503u >> 5) % 5;
                const int srcPad = (int)(seed % 3) * 3;  // 0, 3, 6 bytes
                Band b(c.k, w, h, kW, kH, srcPad, 2 * (int)(seed % 2) + 1);
                if (seed % 3 == 0) b.FillCancelling(seed);
                else b.Fill(seed);
                {
                    kzrtest::MxcsrScope keep;
                    const uint32_t before = kzrtest::GetMxcsr();
                    b.Run(c.fn);
                    EXPECT_EQ(before, kzrtest::GetMxcsr()) << Label(c, w, h, kW, kH);
                }
                b.Check(Label(c, w, h, kW, kH));
                if (HasFailure()) return;
            }
        }
    }
}

// Every footprint row between guard pages, the row starting right after one
// and, again, ending right before one: no load reaches outside any row of the
// footprint, whatever the width's low bits, the worker or the tap blocks.
TEST(GatherKernelInt, ReadsOnlyTheFootprintRows) {
    const bool reduced = kzrtest::ReducedData();
    for (const Callable& c : AllKernels())
        for (Band::Layout layout : {Band::RowHead, Band::RowTail})
            for (int w : {8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 23, 31})
                for (int kW = 1; kW <= 25; kW += reduced ? 3 : 1) {
                    const int kH = 1 + (w + kW) % 3, h = 1 + (w * kW) % 3;
                    Band b(c.k, w, h, kW, kH, 0, 0, 0, layout);
                    b.Fill((unsigned)(w * 100 + kW));
                    b.Run(c.fn);
                    b.Check(Label(c, w, h, kW, kH) + (layout == Band::RowHead ? " rows after guards" : " rows before guards"));
                    if (HasFailure()) return;
                }
}

// Taller kernels and bands, a kernel step larger than the kernel width (a
// window of a wider tap array), wide rows; under a rounding mode other than
// the default, which both the kernel's sums and its finaliser's +-0.5 use.
TEST(GatherKernelInt, TallKernelsWiderTapArraysAndRoundingModes) {
    struct Case {
        int w, h, kW, kH, extra;
        uint32_t rc;  // MXCSR rounding bits
    };
    const Case cases[] = {{8, 3, 3, 9, 0, 0},       {29, 7, 5, 6, 0, 0},     {67, 4, 7, 3, 0, 0x6000},
                          {35, 3, 11, 5, 3, 0},     {18, 9, 2, 2, 5, 0x2000}, {131, 3, 17, 2, 1, 0x4000},
                          {45, 5, 4, 7, 0, 0x6000}, {13, 2, 24, 3, 0, 0x2000}, {200, 6, 5, 5, 0, 0}};
    for (const Callable& c : AllKernels())
        for (const Case& t : cases) {
            Band b(c.k, t.w, t.h, t.kW, t.kH, 0, 0, t.extra);
            b.Fill((unsigned)(t.w * 31 + t.kW));
            const std::string what = Label(c, t.w, t.h, t.kW, t.kH) + " rc " + std::to_string(t.rc >> 13);
            kzrtest::MxcsrScope keep;
            kzrtest::SetMxcsr((kzrtest::GetMxcsr() & ~0x6000u) | t.rc);
            const uint32_t before = kzrtest::GetMxcsr();
            b.Run(c.fn);
            EXPECT_EQ(before, kzrtest::GetMxcsr()) << what;
            b.Check(what);  // the model rounds under the same mode
        }
}

// Large images: rows wide enough for many body blocks and chunks, and bands
// of many rows (smaller under emulation and the checkers).
TEST(GatherKernelInt, LargeBands) {
    const bool reduced = kzrtest::ReducedData();
    for (const Callable& c : AllKernels())
        for (int kW : {3, 5, 8, 13}) {
            const int w = reduced ? 150 : 1021, h = reduced ? 5 : 37;
            Band b(c.k, w, h, kW, 5, 1, 0);
            b.Fill((unsigned)kW);
            b.Run(c.fn);
            b.Check(Label(c, w, h, kW, 5));
        }
}

// One tap per case over samples that include every type's extremes: ties
// (+-0.5, 2.5, 254.5, ...) go away from zero, sums past the range saturate,
// the largest float below one half gives 1.
TEST(GatherKernelInt, TiesAndSaturation) {
    const float taps[] = {0.5f, -0.5f, 1.0f, -1.0f, 300.0f, 1e30f, -1e30f, 0.49999997f, 2.5f, 254.5f,
                          -128.5f, 126.5f, 32766.5f, -32767.5f, 65534.5f, 0.3f};
    const int samples[] = {0, 1, -1, 2, -2, 3, 127, -128, 255, 32767, -32768, 65535};
    for (const Callable& c : AllKernels())
        for (float tap : taps) {
            Band b(c.k, 12, 2, 1, 1, 0, 0);
            b.SetAll([&](int r, int i) { return samples[(r * 5 + i) % 12]; });
            b.taps[0] = tap;
            b.Run(c.fn);
            b.Check(std::string(c.k.name) + " tap " + std::to_string(tap));
        }
}

// Where sums cancel, the grouping decides the result: the same neighbourhood
// converts differently in different kinds of x-block. The cases follow the
// worked examples of the groupings (products of about 2^25 against 1),
// scaled to every source type; besides the model, the values themselves.
TEST(GatherKernelInt, GroupingsDecideResults) {
    const float P = 524288.0f;  // 2^19: a sample of 100 makes a product of about 2^25.6
    for (const Callable& c : AllKernels()) {
        const int db = Bytes(c.k.dst), ch = c.k.ch;
        auto set = [&](Band& b, int row, int pixel, int v) {
            b.Set(row, pixel * ch, v);
        };
        auto out = [&](Band& b, int pixel) { return (int)Load(c.k.dst, b.Dst() + (size_t)pixel * ch * db); };
        // Width worker 3 (flag 1), width 9: a vector float sums 1 + (P - P), the
        // last pixel (1 + P) - P.
        {
            Band b(c.k, 9, 1, 3, 1, 0, 0);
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
            Band b(c.k, 15, 1, 2, 2, 0, 0);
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
            Band b(c.k, w, 1, 8, 1, 0, 0);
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
            Band b(c.k, 13, 1, 8, 1, 0, 0);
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
