// AVX integer 2-D kernel drivers, four channels (8u, 8u alpha kept, 8u to
// 16s, 8s, 8s to 16s, 16u, 16u and 16s alpha kept, 16s) and 32s (one, three
// and four channels): results against a scalar model of every specified
// grouping and of the finalisers, bit for bit, over widths 1 to 40 and kernel
// widths 1 to 25, bands lower than the kernel; the footprint, the destination
// and the accumulator row each end at a guard page, or every footprint row
// lies between guard pages; destination alpha and the bytes between rows
// kept; MXCSR unchanged; ties, saturation and the groupings' worked cases.
#include <math.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "kernel_int_guard.h"
#include "kzrtest.h"

namespace {

// The drivers' common shape; the accumulator row is float or double.
typedef void (*Fn)(const void*, int, int, int, const float*, int, int, int, void*, int, void*);

enum Type { U8, S8, U16, S16, S32 };

int Bytes(Type t) { return t == U8 || t == S8 ? 1 : t == S32 ? 4 : 2; }

struct Kernel {
    const char* name;
    Type src, dst;
    int ch;
    bool alpha;  // the fourth element of every destination pixel is kept
};

const Kernel kKernels[] = {
    {"ownFilter32f_8u_C4R_j7z7", U8, U8, 4, false},      {"ownFilter32f_8u_AC4R_j7z7", U8, U8, 4, true},
    {"ownFilter32f_8u16s_C4R_j7z7", U8, S16, 4, false},  {"ownFilter32f_8s_C4R_j7z7", S8, S8, 4, false},
    {"ownFilter32f_8s16s_C4R_j7z7", S8, S16, 4, false},  {"ownFilter32f_16u_C4R_j7z7", U16, U16, 4, false},
    {"ownFilter32f_16u_AC4R_j7z7", U16, U16, 4, true},   {"ownFilter32f_16s_C4R_j7z7", S16, S16, 4, false},
    {"ownFilter32f_16s_AC4R_j7z7", S16, S16, 4, true},   {"ownFilter32f_32s_C1R_j7z7", S32, S32, 1, false},
    {"ownFilter32f_32s_C3R_j7z7", S32, S32, 3, false},   {"ownFilter32f_32s_C4R_j7z7", S32, S32, 4, false},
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

int64_t Load(Type t, const uint8_t* p) {
    switch (t) {
        case U8: return *p;
        case S8: return (int8_t)*p;
        case U16: { uint16_t v; memcpy(&v, p, 2); return v; }
        case S16: { int16_t v; memcpy(&v, p, 2); return v; }
        default: { int32_t v; memcpy(&v, p, 4); return v; }
    }
}
void Store(Type t, uint8_t* p, int64_t v) {
    const int32_t w = (int32_t)v;
    const int16_t h = (int16_t)v;
    if (Bytes(t) == 1) *p = (uint8_t)v;
    else if (Bytes(t) == 2) memcpy(p, &h, 2);
    else memcpy(p, &w, 4);
}

// ---------------------------------------------------------------------------
// Scalar model
// ---------------------------------------------------------------------------

// a + x, or x alone when the pass stores (a null).
template <class A>
A J(const A* a, A x) { return a != nullptr ? *a + x : x; }

// Four channels, single precision: the same grouping in every x-block. k = 1
// to 7: a width worker; k = 8: a tap block of the driver.
float GroupC4(int k, const float* p, const float* a) {
    const float q = (p[0] + p[1]) + (p[2] + p[3]);
    switch (k) {
        case 1: return J(a, p[0]);
        case 2: return J(a, p[0]) + p[1];
        case 3: return (J(a, p[0]) + p[1]) + p[2];
        case 4: return (J(a, p[0]) + p[1]) + (p[2] + p[3]);
        case 5: return J(a, q) + p[4];
        case 6: return J(a, q) + (p[4] + p[5]);
        case 7: return (J(a, q) + p[6]) + (p[4] + p[5]);
        default: return ((J(a, q) + p[7]) + p[6]) + (p[4] + p[5]);
    }
}

// 32s, double precision. One and four channels group every output as the
// vector steps do; three channels as the step holding the sample's pixel:
// the last two samples of a 2-pixel step take acc last when adding, the
// last pixel of an odd width pairs its first four products in order.
enum Kind64 { Vec, PairHi, Last };
Kind64 KindOf(int ch, int e, int w) {
    if (ch != 3) return Vec;
    if ((w & 1) && e >= 3 * (w - 1)) return Last;
    const int e2 = 3 * (w & ~3);
    if ((w & 2) && e >= e2 + 4 && e < e2 + 6) return PairHi;
    return Vec;
}
double Group64(int k, Kind64 kind, const double* p, const double* a) {
    if (kind == PairHi) return J(a, Group64(k, Vec, p, nullptr));
    const double q = kind == Last ? (p[0] + p[1]) + (p[2] + p[3]) : (p[0] + p[3]) + (p[1] + p[2]);
    switch (k) {
        case 1: return J(a, p[0]);
        case 2: return J(a, p[0]) + p[1];
        case 3: return kind == Last ? (J(a, p[0]) + p[1]) + p[2] : J(a, p[0]) + (p[1] + p[2]);
        case 4: return kind == Last ? (J(a, p[0]) + p[1]) + (p[2] + p[3]) : (J(a, p[0]) + p[3]) + (p[1] + p[2]);
        case 5: return J(a, q) + p[4];
        case 6: return (J(a, q) + p[4]) + p[5];
        case 7: return (J(a, q) + p[4]) + (p[5] + p[6]);
        default: return ((J(a, q) + p[4]) + p[7]) + (p[5] + p[6]);
    }
}

// The float finalisers: clamp, +-0.5 in single precision in the current
// rounding mode, truncation, saturation (16u: every negative sum gives 0).
int64_t Finish(Type t, float v) {
    double lo, hi;
    switch (t) {
        case U8: lo = 0, hi = 255, v = fminf(v, 255.0f); break;
        case S8: lo = -128, hi = 127, v = fminf(v, 127.0f); break;
        case U16: lo = 0, hi = 65535, v = fmaxf(v, 0.0f); break;
        default: lo = -32768, hi = 32767, v = fminf(v, 32767.0f); break;
    }
    volatile float half = v < 0.0f ? -0.5f : 0.5f;  // added at run time, in MXCSR's mode
    const float s = v + half;
    const double r = trunc((double)s);
    return (int64_t)(r < lo ? lo : r > hi ? hi : r);
}
// The double finaliser: NaN and values from 2^31 - 1 up give 2^31 - 1; the
// magnitude plus 0.5 in the current mode, truncated, the sign put back.
int64_t Finish64(double v) {
    if (!(v < 2147483647.0)) return 2147483647;
    volatile double half = 0.5;
    const double m = trunc(fabs(v) + half);
    const double r = v < 0 ? -m : m;
    return r < -2147483648.0 ? -2147483648LL : (int64_t)r;
}

using kernelguard::AccArena;
using kernelguard::DstArena;
using kernelguard::RowGuarded;
using kernelguard::SrcArena;
using kernelguard::TailAt;

// A band: footprint, kernel as the drivers read it, destination (alpha
// elements holding a pattern, the rest 0xa5) and accumulator row (exactly
// channels x width elements, NaN-filled, then a guard page).
struct Band {
    Kernel k;
    int w, h, kW, kH, kStep;
    int srcStep, dstStep;  // bytes
    int rows, rowElems;
    uint8_t* src0;
    uint8_t* dst0;
    void* acc0;
    std::vector<uint8_t> dstBefore;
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
            // Rows lie at whole elements: a step acts as the next lower whole one.
            src0 = TailAt(SrcArena, (size_t)(rows - 1) * (size_t)(srcStep / sb * sb) + (size_t)rowElems * sb);
        } else {
            src0 = RowGuarded::First(rows, (size_t)rowElems * sb, layout == RowHead ? RowGuarded::Head : RowGuarded::Tail,
                                     &srcStep);
        }
        dstStep = w * k.ch * db + dstPad;
        const size_t dstBytes = (size_t)(h - 1) * (size_t)DstRow() + (size_t)w * k.ch * db;
        dst0 = TailAt(DstArena, dstBytes);
        memset(dst0, 0xa5, dstBytes);
        if (k.alpha)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) Store(k.dst, DstAt(y, 4 * x + 3), (x * 7 + y * 13) % 251 - (k.dst == S16 ? 120 : 0));
        dstBefore.assign(dst0, dst0 + dstBytes);
        const size_t accBytes = (size_t)w * k.ch * (k.dst == S32 ? 8 : 4);
        acc0 = TailAt(AccArena, accBytes);
        memset(acc0, 0xff, accBytes);  // NaNs: never read before written
        taps.assign((size_t)kStep * (kH - 1) + kW, 0.0f);
        SetAll([](int, int) { return 0; });
    }
    int SrcRow() const { return srcStep / Bytes(k.src) * Bytes(k.src); }
    int DstRow() const { return dstStep / Bytes(k.dst) * Bytes(k.dst); }
    uint8_t* DstAt(int y, int e) const { return dst0 + (size_t)y * DstRow() + (size_t)e * Bytes(k.dst); }
    uint8_t* At(int row, int i) const { return src0 + (size_t)row * SrcRow() + (size_t)i * Bytes(k.src); }
    int64_t Sample(int row, int i) const { return Load(k.src, At(row, i)); }
    void Set(int row, int i, int64_t v) { Store(k.src, At(row, i), v); }
    template <class F>
    void SetAll(F f) {
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < rowElems; ++i) Set(r, i, f(r, i));
    }
    // Tap at kernel row r (0 = the last one in memory), column c from the row's end.
    float Tap(int r, int c) const { return taps[taps.size() - 1 - ((size_t)r * kStep + c)]; }

    // Random samples over the type's range (32s: up to 2^30) and taps scaled
    // so that sums use much of the destination range.
    void Fill(unsigned seed) {
        std::mt19937 rng(seed);
        SetAll([&](int, int) { return k.src == S32 ? (int32_t)rng() >> 1 : (int32_t)rng(); });
        const double range = Bytes(k.dst) == 1 ? 300.0 : k.dst == S32 ? 3e9 : 40000.0;
        const double mean = Bytes(k.src) == 1 ? 100.0 : k.src == S32 ? 5e8 : 30000.0;
        const float scale = (float)(range / (mean * sqrt((double)kW * kH) + 1.0));
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (float& t : taps) t = u(rng) * scale;
    }

    // Sums that the grouping decides: small samples (one value per channel),
    // small positive taps and pairs +B, -B at random places, B far above the
    // small products (single precision: 2^21 to 2^24; double: 2^51 to 2^54).
    // A pair cancels exactly when its products meet and absorbs small ones
    // when they meet it first.
    void FillCancelling(unsigned seed) {
        std::mt19937 rng(seed);
        int c[4];
        for (int& v : c) v = 1 + (int)(rng() % 6);
        SetAll([&](int, int i) { return c[i % k.ch]; });
        const int n = kW * kH, e0 = k.dst == S32 ? 51 : 21;
        const float scale = n > 16 ? 16.0f / (float)n : 1.0f;
        std::uniform_real_distribution<float> u(0.0f, 2.0f);
        for (float& t : taps) t = u(rng) * scale;
        for (int pair = 0; pair < (n + 3) / 4; ++pair) {
            const float big = ldexpf(1.0f, e0 + (int)(rng() % 4));
            const int i = (int)(rng() % n), j = (int)(rng() % n);
            if (i == j) continue;
            taps[(size_t)(i / kW) * kStep + i % kW] = big;
            taps[(size_t)(j / kW) * kStep + j % kW] = -big;
        }
    }

    void Run(Fn fn) const { fn(src0, srcStep, w, h, &taps.back(), kStep, kW, kH, dst0, dstStep, acc0); }

    // The model's value of sample e of output row y: the passes in order
    // (tap blocks of every kernel row, then the remaining taps of every
    // row; or kernel kW < 8 row by row), each in its grouping.
    int64_t Expected(int y, int e) const {
        const int nb = kW >= 8 ? kW / 8 : 0, rest = kW >= 8 ? kW % 8 : kW;
        const bool wide = k.dst == S32;
        float acc = 0.0f;
        double acc64 = 0.0;
        bool have = false;
        auto pass = [&](int r, int c0, int n) {
            const int kk = c0 < 8 * nb ? 8 : n;
            if (wide) {
                double p[8];
                for (int j = 0; j < n; ++j) p[j] = (double)Sample(y + r, e + k.ch * (c0 + j)) * (double)Tap(r, c0 + j);
                acc64 = Group64(kk, KindOf(k.ch, e, w), p, have ? &acc64 : nullptr);
            } else {
                float p[8];
                for (int j = 0; j < n; ++j) p[j] = (float)Sample(y + r, e + k.ch * (c0 + j)) * Tap(r, c0 + j);
                acc = GroupC4(kk, p, have ? &acc : nullptr);
            }
            have = true;
        };
        for (int r = 0; r < kH; ++r)
            for (int b = 0; b < nb; ++b) pass(r, 8 * b, 8);
        if (rest > 0)
            for (int r = 0; r < kH; ++r) pass(r, 8 * nb, rest);
        return wide ? Finish64(acc64) : Finish(k.dst, acc);
    }

    // Every destination value against the model, alpha elements and the
    // bytes between rows as they were.
    void Check(const std::string& what) const {
        const int db = Bytes(k.dst);
        int bad = 0;
        for (int y = 0; y < h && bad < 4; ++y) {
            for (int e = 0; e < w * k.ch && bad < 4; ++e) {
                const uint8_t* p = DstAt(y, e);
                const int64_t got = Load(k.dst, p);
                const int64_t want = k.alpha && e % 4 == 3 ? Load(k.dst, &dstBefore[p - dst0]) : Expected(y, e);
                if (got != want)
                    ++bad, ADD_FAILURE() << what << ": row " << y << " element " << e << " got " << got << " want "
                                         << want;
            }
            const size_t rowEnd = (size_t)y * DstRow() + (size_t)w * k.ch * db;
            for (size_t i = rowEnd; y + 1 < h && i < (size_t)(y + 1) * DstRow(); ++i)
                if (dst0[i] != dstBefore[i]) {
                    ++bad, ADD_FAILURE() << what << ": byte " << i - rowEnd << " after row " << y << " written";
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

// Widths 1 to 40 with kernel widths 1 to 25 (each width worker under flag 1,
// the tap blocks with each worker under flag 0); kernel heights 1 to 4 and
// band heights 1 to 5 vary with the case, so bands lower than the kernel
// occur. Every third case has the cancelling data that make each grouping
// visible. Steps padded by 0 to 6 bytes (16- and 32-bit steps that are not
// whole elements among them).
TEST(GatherKernelC4And32s, MatchesTheModel) {
    const bool reduced = kzrtest::ReducedData();
    for (const Callable& c : AllKernels()) {
        unsigned seed = 1;
        for (int w = 1; w <= 40; ++w) {
            for (int kW = 1; kW <= 25; ++kW) {
                ++seed;
                if (reduced && (w * 7 + kW * 3) % 5 != 0 && w > 17) continue;
                const int kH = 1 + (int)(seed * 2654435761u >> 7) % 4;
                const int h = 1 + (int)(seed * 40503u >> 5) % 5;
                const int srcPad = (int)(seed % 3) * 3;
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

// Every footprint row between guard pages, starting right after one and,
// again, ending right before one: no load reaches outside any row, whatever
// the width's low bits, the worker or the tap blocks.
TEST(GatherKernelC4And32s, ReadsOnlyTheFootprintRows) {
    const bool reduced = kzrtest::ReducedData();
    for (const Callable& c : AllKernels())
        for (Band::Layout layout : {Band::RowHead, Band::RowTail})
            for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 16, 17, 23})
                for (int kW = 1; kW <= 25; kW += reduced ? 3 : 1) {
                    const int kH = 1 + (w + kW) % 3, h = 1 + (w * kW) % 3;
                    Band b(c.k, w, h, kW, kH, 0, 0, 0, layout);
                    b.Fill((unsigned)(w * 100 + kW));
                    b.Run(c.fn);
                    b.Check(Label(c, w, h, kW, kH) + (layout == Band::RowHead ? " rows after guards" : " rows before guards"));
                    if (HasFailure()) return;
                }
}

// Tall kernels and bands, a kernel step larger than the kernel width, wide
// rows, more kernel rows than one run of passes holds; under rounding modes
// other than the default, which the sums and the finalisers both use.
TEST(GatherKernelC4And32s, TallKernelsWiderTapArraysAndRoundingModes) {
    struct Case {
        int w, h, kW, kH, extra;
        uint32_t rc;  // MXCSR rounding bits
    };
    const Case cases[] = {{1, 3, 3, 9, 0, 0},        {29, 7, 5, 6, 0, 0},     {67, 4, 7, 3, 0, 0x6000},
                          {35, 3, 11, 5, 3, 0},      {18, 9, 2, 2, 5, 0x2000}, {131, 3, 17, 2, 1, 0x4000},
                          {45, 5, 4, 7, 0, 0x6000},  {13, 2, 24, 3, 0, 0x2000}, {7, 2, 2, 40, 0, 0},
                          {10, 2, 9, 37, 2, 0x4000}, {200, 6, 5, 5, 0, 0}};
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

// Wide rows and many rows (smaller under emulation and the checkers).
TEST(GatherKernelC4And32s, LargeBands) {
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

// One tap per case over samples that include every type's extremes: ties go
// away from zero, sums past the range saturate (16u: a negative sum gives 0
// however large), the largest float below one half gives 1; 32s samples
// near 2^24 and 2^31 are exact, and their halves tie.
TEST(GatherKernelC4And32s, TiesAndSaturation) {
    const float taps[] = {0.5f,  -0.5f,  1.0f,    -1.0f,    300.0f,   1e30f,     -1e30f,    0.49999997f,
                          2.5f,  254.5f, -128.5f, 126.5f,   32766.5f, -32767.5f, 65534.5f,  0.3f,
                          2.0f,  -2.0f,  1.5f,    0.25f,    -3e9f,    3e9f};
    const int64_t samples[] = {0,     1,      -1,     2,     -2,       3,        127,       -128,     255,
                               32767, -32768, 65535,  40000, 16777215, 16777217, -16777217, 33554433, 2147483647,
                               -2147483647 - 1, 1073741825, -5};
    const int n = (int)(sizeof(samples) / sizeof(samples[0]));
    for (const Callable& c : AllKernels())
        for (float tap : taps) {
            Band b(c.k, 12, 2, 1, 1, 0, 0);
            b.SetAll([&](int r, int i) { return samples[(r * 5 + i) % n]; });
            b.taps[0] = tap;
            b.Run(c.fn);
            b.Check(std::string(c.k.name) + " tap " + std::to_string(tap));
        }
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
    for (const Callable& c : AllKernels())
        for (const Case& t : cases) {
            if (t.wide != (c.k.dst == S32)) continue;
            for (int w : {1, 8, 9, 14, 15}) {
                Band b(c.k, w, 1, t.kW, t.kH, 0, 0);
                b.taps = t.kernel;
                b.SetAll([](int, int) { return 1; });
                b.Run(c.fn);
                const std::string what = Label(c, w, 1, t.kW, t.kH);
                b.Check(what);
                // Three-channel 32s: the last pixel of an odd width and the
                // last two samples of a 2-pixel step group apart (the model
                // holds them); every other element is fixed.
                for (int e = 0; e < w * c.k.ch; ++e)
                    if (!(c.k.alpha && e % 4 == 3) && KindOf(c.k.ch, e, w) == Vec) {
                        EXPECT_EQ(t.want, Load(c.k.dst, b.DstAt(0, e))) << what << " element " << e;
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
    for (auto& b : kzrtest::Builds<Fn>("ownFilter32f_32s_C3R_j7z7", "j7"))
        for (const Case& t : cases) {
            Band band({"ownFilter32f_32s_C3R_j7z7", S32, S32, 3, false}, 11, 1, t.kW, t.kH, 0, 0);
            band.taps = t.kernel;
            band.SetAll([](int, int) { return 1; });
            band.Run(b.fn);
            band.Check("32s C3 width 11");
            for (int e = 0; e < 33; ++e) {
                const Kind64 kind = KindOf(3, e, 11);
                EXPECT_EQ(kind == Vec ? t.vec : kind == PairHi ? t.pairHi : t.last, Load(S32, band.DstAt(0, e)))
                    << "kernel " << t.kW << "x" << t.kH << " element " << e;
            }
        }
}

}  // namespace
