// Integer-image filters with float kernels (2-D 8u, 8u16s, 8s16s, 8s, 16u,
// 16s, 32s; row 8u, 16u, 16s; column 8u) on every build, over guarded
// images:
//  - results bit for bit: sums that are exact in single precision (dyadic
//    taps, bounded samples), so the expected integer follows from the exact
//    sum and the tie rule of the path each band takes (halves away from zero
//    on the AVX kernels, to even everywhere else);
//  - one rounding table (ties, saturation, NaN, infinities, signed cases) on
//    every path of every family;
//  - the argument checks, the thread split, odd steps, a failing allocator,
//    the kH = 1 two-row method against the row filter, alpha kept.
#include <math.h>
#include <string.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "alloc_hooks.h"
#include "kzrtest.h"
#include "test_filter.h"

namespace {

using filttest::Fn1D;
using filttest::Fn2D;
using filttest::Form;
enum class Ty { U8, S8, U16, S16, S32 };

struct Entry {
    const char* name;
    Form form;
    Ty src, dst;
    int ch;
    bool alpha;
};

#define E2D(tag, s, d) \
    {"kzriFilter32f_" tag "_C1R", Form::TwoD, s, d, 1, false}, {"kzriFilter32f_" tag "_C3R", Form::TwoD, s, d, 3, false}, \
        {"kzriFilter32f_" tag "_C4R", Form::TwoD, s, d, 4, false}
#define E1D(form, name, t)                                                                                  \
    {"kzriFilter" name "_C1R", form, t, t, 1, false}, {"kzriFilter" name "_C3R", form, t, t, 3, false},     \
        {"kzriFilter" name "_C4R", form, t, t, 4, false}, {"kzriFilter" name "_AC4R", form, t, t, 4, true}
const Entry kEntries[] = {
    E2D("8u", Ty::U8, Ty::U8),
    {"kzriFilter32f_8u_AC4R", Form::TwoD, Ty::U8, Ty::U8, 4, true},
    E2D("8u16s", Ty::U8, Ty::S16),
    E2D("8s16s", Ty::S8, Ty::S16),
    E2D("8s", Ty::S8, Ty::S8),
    E2D("16u", Ty::U16, Ty::U16),
    {"kzriFilter32f_16u_AC4R", Form::TwoD, Ty::U16, Ty::U16, 4, true},
    E2D("16s", Ty::S16, Ty::S16),
    {"kzriFilter32f_16s_AC4R", Form::TwoD, Ty::S16, Ty::S16, 4, true},
    E2D("32s", Ty::S32, Ty::S32),
    E1D(Form::Row, "Row32f_8u", Ty::U8),
    E1D(Form::Row, "Row32f_16u", Ty::U16),
    E1D(Form::Row, "Row32f_16s", Ty::S16),
    E1D(Form::Column, "Column32f_8u", Ty::U8),
};
#undef E2D
#undef E1D

int Size(Ty t) { return t == Ty::U8 || t == Ty::S8 ? 1 : t == Ty::S32 ? 4 : 2; }
double Lo(Ty t) {
    return t == Ty::U8 || t == Ty::U16 ? 0.0 : t == Ty::S8 ? -128.0 : t == Ty::S16 ? -32768.0 : -2147483648.0;
}
double Hi(Ty t) {
    return t == Ty::U8 ? 255.0 : t == Ty::S8 ? 127.0 : t == Ty::U16 ? 65535.0 : t == Ty::S16 ? 32767.0 : 2147483647.0;
}
double Get(Ty t, const uint8_t* row, int i) {
    switch (t) {
        case Ty::U8: return row[i];
        case Ty::S8: return (int8_t)row[i];
        case Ty::U16: return reinterpret_cast<const uint16_t*>(row)[i];
        case Ty::S16: return reinterpret_cast<const int16_t*>(row)[i];
        default: return reinterpret_cast<const int32_t*>(row)[i];
    }
}
void Set(Ty t, uint8_t* row, int i, double v) {
    switch (t) {
        case Ty::U8: row[i] = (uint8_t)v; break;
        case Ty::S8: row[i] = (uint8_t)(int8_t)v; break;
        case Ty::U16: reinterpret_cast<uint16_t*>(row)[i] = (uint16_t)v; break;
        case Ty::S16: reinterpret_cast<int16_t*>(row)[i] = (int16_t)v; break;
        default: reinterpret_cast<int32_t*>(row)[i] = (int32_t)v; break;
    }
}

using Callable = filttest::Callable<Entry>;
using filttest::Label;

std::vector<Callable> AllCallables() { return filttest::AllCallables(kEntries); }

// ---------------------------------------------------------------------------
// Which path a band takes under each family's path rules:
// only what the results depend on (the tie rule, and what a NaN gives).

enum class P { Ref, TwoRow, ThreeRow, Module, Narrow, Fast };

bool SixteenBitBound(const Entry& e, const std::vector<float>& k) {
    if (e.src != Ty::U16 && e.src != Ty::S16) return true;
    float s = 0.0f;
    for (float t : k) s = s + fabsf(t);
    return !(s > (e.src == Ty::U16 ? 65535.0f : 32767.0f));
}

P PathOf(const Entry& e, int build, int w, int kW, int kH, const std::vector<float>& k, bool slice) {
    if (e.form == Form::Row) {
        if (build == 7) return w >= 8 && slice ? P::Fast : P::Ref;
        return kW >= 3 && w >= 16 && slice && SixteenBitBound(e, k) ? P::Module : P::Ref;
    }
    if (e.form == Form::Column) {
        if (build == 7) return slice ? P::Fast : P::Ref;
        const int n = e.alpha ? w : w * e.ch;
        return kH >= 3 && n >= (e.alpha ? 4 : 16) && slice ? P::ThreeRow : P::Ref;
    }
    const bool wide = e.src == Ty::U16 || e.src == Ty::S16 || e.src == Ty::S32;
    const bool twoRowFamily = e.src == Ty::U8 || e.src == Ty::U16 || e.src == Ty::S16;
    const bool accepts = kW >= 3 && w >= (e.ch == 1 ? 16 : e.ch == 3 ? 6 : 4) && slice && SixteenBitBound(e, k);
    if (build == 7) {
        const bool fast = wide ? e.ch == 4 || w >= 8 : w >= (e.ch == 4 ? 9 : 8);
        if (fast) return slice ? P::Fast : P::Ref;
        if (e.ch == 1) return e.src == e.dst && (e.src == Ty::U8 || e.src == Ty::U16 || e.src == Ty::S16) ? P::Narrow : P::Ref;
        return twoRowFamily && accepts ? P::TwoRow : P::Ref;
    }
    return twoRowFamily && accepts ? P::TwoRow : P::Ref;
}

// The integer of a sum that is exact: saturated, then rounded, ties to even
// or half away from zero.
double Rounded(Ty t, bool away, double v) {
    if (v >= Hi(t)) return Hi(t);
    if (v <= Lo(t)) return Lo(t);
    double r;
    if (away) {
        r = v < 0 ? -floor(-v + 0.5) : floor(v + 0.5);
    } else {
        const double f = floor(v), d = v - f;
        r = d > 0.5 ? f + 1 : d < 0.5 ? f : fmod(f, 2.0) == 0.0 ? f : f + 1;
    }
    return r < Lo(t) ? Lo(t) : r > Hi(t) ? Hi(t) : r;
}

// ---------------------------------------------------------------------------
// A filter problem on guarded images: the source footprint and the
// destination each end at a guard page; every destination byte outside the
// region keeps its fill.

const uint8_t kFill = 0x5a;

struct Problem {
    Entry e;
    int w, h, kW, kH, ax, ay;
    std::vector<float> kernel;
    std::unique_ptr<kzrtest::GuardedRegion> src, dst;
    int srcStep = 0, dstStep = 0;
    size_t srcBytes = 0, dstBytes = 0;

    Problem(const Entry& entry, int w_, int h_, int kW_, int kH_, int ax_, int ay_, int srcPad = 0, int dstPad = 3)
        : e(entry), w(w_), h(h_), kW(kW_), kH(kH_), ax(ax_), ay(ay_) {
        const int sb = Size(e.src), db = Size(e.dst);
        srcStep = (w + kW - 1) * e.ch * sb + srcPad * sb;
        dstStep = w * e.ch * db + dstPad * db;
        srcBytes = (size_t)(h + kH - 2) * srcStep + (size_t)(w + kW - 1) * e.ch * sb;
        dstBytes = (size_t)(h - 1) * dstStep + (size_t)w * e.ch * db;
        src.reset(new kzrtest::GuardedRegion(srcBytes));
        dst.reset(new kzrtest::GuardedRegion(dstBytes));
        kernel.assign((size_t)kW * kH, 0.0f);
        memset(dst->data(), kFill, dstBytes);
    }
    uint8_t* S() const { return static_cast<uint8_t*>(src->data()); }
    uint8_t* D() const { return static_cast<uint8_t*>(dst->data()); }
    // Samples whose products with dyadic taps of magnitude up to 2 keep every
    // partial sum exact in single precision.
    void Random(unsigned seed) {
        std::mt19937 rng(seed);
        const int n = (int)(srcBytes / Size(e.src));
        for (int i = 0; i < n; ++i) {
            double v;
            switch (e.src) {
                case Ty::U8: v = rng() % 256; break;
                case Ty::S8: v = (int)(rng() % 256) - 128; break;
                case Ty::U16: v = rng() % 4001; break;
                case Ty::S16: v = (int)(rng() % 4001) - 2000; break;
                default: v = (int)(rng() % 2000001) - 1000000; break;
            }
            Set(e.src, S(), i, v);
        }
        // Taps k/8; mostly small, a few that saturate 8-bit results.
        for (float& t : kernel) t = (float)((int)(rng() % 25) - 10) / 8.0f;
    }
    void Fill(double sample) {
        const int n = (int)(srcBytes / Size(e.src));
        for (int i = 0; i < n; ++i) Set(e.src, S(), i, sample);
    }
    const uint8_t* SrcPtr() const {
        return S() + (size_t)(kH - 1 - ay) * srcStep + (size_t)(kW - 1 - ax) * e.ch * Size(e.src);
    }
    KzrStatusCode Run(const Callable& c) const {
        return c(SrcPtr(), srcStep, D(), dstStep, {w, h}, kernel.data(), kW, kH, ax, ay);
    }
    // The exact sum of output (x, y, channel).
    double Sum(int x, int y, int c) const {
        double s = 0.0;
        for (int i = 0; i < kH; ++i)
            for (int j = 0; j < kW; ++j)
                s += Get(e.src, S() + (size_t)(y + i) * srcStep, (x + j) * e.ch + c) *
                     (double)kernel[(size_t)kW * kH - 1 - (i * kW + j)];
        return s;
    }
    double Out(int x, int y, int c) const { return Get(e.dst, D() + (size_t)y * dstStep, x * e.ch + c); }
};

// Every destination sample against the exact sum under the tie rule of the
// band's path; the alpha samples and the bytes past each row keep the fill.
void CheckExact(const Problem& p, int build, bool slice, const std::string& what) {
    const bool away = PathOf(p.e, build, p.w, p.kW, p.kH, p.kernel, slice) == P::Fast;
    auto sample = [&](const uint8_t*, int x, int y, int c) {
        const double want = Rounded(p.e.dst, away, p.Sum(x, y, c));
        if (p.Out(x, y, c) == want) return true;
        ADD_FAILURE() << what << " at (" << x << "," << y << "," << c << "): " << p.Out(x, y, c)
                      << " want " << want << " (sum " << p.Sum(x, y, c) << ")";
        return false;
    };
    filttest::CheckRows(p.D(), p.dstStep, p.w, p.h, p.e.ch, Size(p.e.dst), p.e.alpha, kFill, what, sample);
}

// Shapes around every threshold: AVX kernels from 8 (four-channel 8-bit 9)
// pixels, the narrow path below, the two-row method from 16 / 6 / 4 pixels
// and 3 taps, row modules from 16 pixels and 3 taps, the three-row method
// from 16 samples or 4 alpha pixels and 3 taps.
struct Shape {
    int w, h, kW, kH;
};
const Shape k2D[] = {{1, 2, 1, 1}, {3, 3, 3, 3},  {4, 2, 3, 2},  {5, 3, 5, 2},  {6, 2, 3, 3},  {7, 3, 7, 2},
                     {7, 2, 9, 1}, {8, 3, 3, 3},  {8, 2, 2, 2},  {9, 3, 5, 3},  {13, 2, 4, 2}, {15, 3, 3, 2},
                     {16, 3, 3, 3}, {17, 4, 3, 1}, {19, 5, 5, 4}, {21, 2, 9, 2}};
const Shape k1D[] = {{1, 2, 1, 0}, {3, 2, 3, 0},  {4, 3, 3, 0},  {5, 2, 5, 0},  {7, 3, 7, 0}, {8, 2, 1, 0},
                     {8, 3, 3, 0}, {15, 2, 3, 0}, {16, 3, 2, 0}, {16, 4, 3, 0}, {17, 5, 5, 0}, {20, 2, 9, 0},
                     {9, 2, 19, 0}};

void ForEachShape(const Callable& c, const std::function<void(int, int, int, int, int, int)>& run) {
    if (c.entry.form == Form::TwoD) {
        for (const Shape& s : k2D) {
            run(s.w, s.h, s.kW, s.kH, s.kW - 1, s.kH - 1);
            run(s.w, s.h, s.kW, s.kH, s.kW / 2, 0);
        }
        return;
    }
    const bool row = c.entry.form == Form::Row;
    for (const Shape& s : k1D) {
        const int L = s.kW;
        run(s.w, s.h, row ? L : 1, row ? 1 : L, row ? L - 1 : 0, row ? 0 : L - 1);
        run(s.w, s.h, row ? L : 1, row ? 1 : L, 0, 0);
    }
}

TEST(FilterInt, ExactSumsOnEveryPath) {
    unsigned seed = 1;
    for (const Callable& c : AllCallables()) {
        ForEachShape(c, [&](int w, int h, int kW, int kH, int ax, int ay) {
            Problem p(c.entry, w, h, kW, kH, ax, ay, (int)(seed % 3));
            p.Random(seed++);
            ASSERT_EQ(kzrStsNoErr, p.Run(c)) << Label(c);
            CheckExact(p, c.build.id, true,
                       Label(c) + " " + std::to_string(w) + "x" + std::to_string(h) + " k" + std::to_string(kW) +
                           "x" + std::to_string(kH) + " a" + std::to_string(ax) + "," + std::to_string(ay));
        });
        if (HasFailure()) return;
    }
}

// ---------------------------------------------------------------------------
// One rounding table for every family and path. Each sum v is made as
// 0 * s + v * 1 + 0 * s with all samples 1 and the kernel {0, v, 0} along
// the filter's direction.

struct Case {
    float v;
    // Ties to even, then half away from zero, by destination type.
    double u8[2], s8[2], u16[2], s16[2], s32[2];
};
const double kMin32 = -2147483648.0, kMax32 = 2147483647.0;
const Case kTable[] = {
    {0.5f, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}},
    {1.5f, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}},
    {2.5f, {2, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3}},
    {3.5f, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}},
    {-0.5f, {0, 0}, {0, -1}, {0, 0}, {0, -1}, {0, -1}},
    {-2.5f, {0, 0}, {-2, -3}, {0, 0}, {-2, -3}, {-2, -3}},
    {-3.5f, {0, 0}, {-4, -4}, {0, 0}, {-4, -4}, {-4, -4}},
    {126.5f, {126, 127}, {126, 127}, {126, 127}, {126, 127}, {126, 127}},
    {127.5f, {128, 128}, {127, 127}, {128, 128}, {128, 128}, {128, 128}},
    {-128.4f, {0, 0}, {-128, -128}, {0, 0}, {-128, -128}, {-128, -128}},
    {-128.5f, {0, 0}, {-128, -128}, {0, 0}, {-128, -129}, {-128, -129}},
    {254.5f, {254, 255}, {127, 127}, {254, 255}, {254, 255}, {254, 255}},
    {254.6f, {255, 255}, {127, 127}, {255, 255}, {255, 255}, {255, 255}},
    {300.0f, {255, 255}, {127, 127}, {300, 300}, {300, 300}, {300, 300}},
    {32766.5f, {255, 255}, {127, 127}, {32766, 32767}, {32766, 32767}, {32766, 32767}},
    {32767.5f, {255, 255}, {127, 127}, {32768, 32768}, {32767, 32767}, {32768, 32768}},
    {-32767.5f, {0, 0}, {-128, -128}, {0, 0}, {-32768, -32768}, {-32768, -32768}},
    {-32768.5f, {0, 0}, {-128, -128}, {0, 0}, {-32768, -32768}, {-32768, -32769}},
    {65534.5f, {255, 255}, {127, 127}, {65534, 65535}, {32767, 32767}, {65534, 65535}},
    {65535.5f, {255, 255}, {127, 127}, {65535, 65535}, {32767, 32767}, {65536, 65536}},
    {1e10f, {255, 255}, {127, 127}, {65535, 65535}, {32767, 32767}, {kMax32, kMax32}},
    {-1e10f, {0, 0}, {-128, -128}, {0, 0}, {-32768, -32768}, {kMin32, kMin32}},
    {INFINITY, {255, 255}, {127, 127}, {65535, 65535}, {32767, 32767}, {kMax32, kMax32}},
    {-INFINITY, {0, 0}, {-128, -128}, {0, 0}, {-32768, -32768}, {kMin32, kMin32}},
};
double Expected(const Case& k, Ty t, bool away) {
    const double* col = t == Ty::U8 ? k.u8 : t == Ty::S8 ? k.s8 : t == Ty::U16 ? k.u16 : t == Ty::S16 ? k.s16 : k.s32;
    return col[away ? 1 : 0];
}

// The two-row and three-row methods finish their rows with the build's
// conversions (rounding mode 1): what they give for a sum, asked directly
// (their own tests hold them to the table; this one holds the methods to
// them, which also keeps it independent of how an emulator runs them).
bool ConvertedBy(const Callable& c, float v, double* out) {
    const Entry& e = c.entry;
    const std::string b = c.build.name;
    const std::string tag = e.dst == Ty::U8 ? "8u" : e.dst == Ty::S16 ? "16s" : "16u";
    uint8_t buf[8];
    memset(buf, 0, sizeof buf);
    typedef KzrStatusCode (*Row)(const float*, void*, int, int, int);
    typedef KzrStatusCode (*Img)(const float*, int, void*, int, KzrRoiSize, int);
    const float px[4] = {v, v, v, v};
    if (e.alpha) {
        Img f = reinterpret_cast<Img>(kzrtest::Symbol(b + "_kzriConvert_32f" + tag + "_AC4R"));
        if (f == nullptr || f(px, 16, buf, 8, {1, 1}, 1) != kzrStsNoErr) return false;
    } else if (e.form == Form::Column) {
        Img f = reinterpret_cast<Img>(kzrtest::Symbol(b + "_kzriConvert_32f8u_C1R"));
        if (f == nullptr || f(px, 4, buf, 1, {1, 1}, 1) != kzrStsNoErr) return false;
    } else {
        Row f = reinterpret_cast<Row>(kzrtest::Symbol(b + "_kzrsConvert_32f" + tag + "_Sfs"));
        if (f == nullptr || f(px, buf, 1, 1, 0) != kzrStsNoErr) return false;
    }
    *out = Get(e.dst, buf, 0);
    return true;
}

// What a sum gives on the path of output x: the table's value by the path's
// tie rule; a NaN gives 0 on the reference loop and a value of its step on
// the narrow path, and is not settled on the AVX kernels and row modules
// (false).
bool Want(const Callable& c, P path, int x, int w, float v, double even, double away, double* out) {
    const Entry& e = c.entry;
    if (path == P::TwoRow || path == P::ThreeRow) return ConvertedBy(c, v, out);
    if (v == v) {
        *out = path == P::Fast ? away : even;
        return true;
    }
    if (path == P::Ref) {
        *out = 0;
        return true;
    }
    if (path == P::Narrow) {
        const bool four = (w & 4) != 0 && x < 4;
        *out = e.src == Ty::U8 ? (four ? 255 : 0) : e.src == Ty::U16 ? 0 : 32767;
        return true;
    }
    return false;
}

TEST(FilterInt, RoundingTableOnEveryPath) {
    const int widths[] = {1, 2, 4, 5, 7, 8, 9, 16, 20};
    for (const Callable& c : AllCallables()) {
        const bool twoD = c.entry.form == Form::TwoD, row = c.entry.form == Form::Row;
        const int kW = twoD || row ? 3 : 1, kH = twoD || row ? 1 : 3;
        for (int w : widths) {
            Problem p(c.entry, w, 2, kW, kH, kW / 2, kH / 2);
            p.Fill(1);
            auto check = [&](float v, double even, double away) {
                p.kernel[1] = v;
                ASSERT_EQ(kzrStsNoErr, p.Run(c));
                const P path = PathOf(c.entry, c.build.id, w, kW, kH, p.kernel, true);
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int ch = 0; ch < (c.entry.alpha ? 3 : c.entry.ch); ++ch) {
                            double want;
                            if (!Want(c, path, x, w, v, even, away, &want)) continue;
                            ASSERT_EQ(want, p.Out(x, y, ch)) << Label(c) << " w " << w << " sum " << v << " path "
                                                             << (int)path << " at " << x;
                        }
            };
            for (const Case& k : kTable) check(k.v, Expected(k, c.entry.dst, false), Expected(k, c.entry.dst, true));
            check(NAN, 0, 0);
            if (HasFailure()) return;
        }
    }
}

// The anchors of the tie rules: kernel {0.5} on samples 1, 3, 5, 7 gives
// 0, 2, 2, 4 on the reference loop and the narrow path, 1, 2, 3, 4 on the
// AVX kernels; a 32s tie far from zero goes to even on the reference loop.
TEST(FilterInt, TieAnchors) {
    const float half = 0.5f;
    for (auto& f : kzrtest::Builds<Fn2D>("kzriFilter32f_8u_C1R")) {
        for (int w : {4, 8}) {
            uint8_t s[8], d[8];
            for (int i = 0; i < 8; ++i) s[i] = (uint8_t)(2 * (i % 4) + 1);
            ASSERT_EQ(kzrStsNoErr, f.fn(s, 8, d, 8, {w, 1}, &half, {1, 1}, {0, 0}));
            static const int kWant[2][4] = {{0, 2, 2, 4}, {1, 2, 3, 4}};
            const int* want = kWant[f.build.id == 7 && w == 8 ? 1 : 0];
            for (int i = 0; i < w; ++i) EXPECT_EQ(want[i % 4], (int)d[i]) << f.build.name << " w " << w << " at " << i;
        }
    }
    for (auto& f : kzrtest::Builds<Fn2D>("kzriFilter32f_8s_C1R")) {
        const int8_t s[3] = {-3, -5, -1};
        int8_t d[3];
        ASSERT_EQ(kzrStsNoErr, f.fn(s, 3, d, 3, {3, 1}, &half, {1, 1}, {0, 0}));
        EXPECT_EQ(-2, d[0]) << f.build.name;
        EXPECT_EQ(-2, d[1]) << f.build.name;
        EXPECT_EQ(0, d[2]) << f.build.name;
        // 0x80 enters as -128.
        const int8_t m[1] = {-128};
        const float one = 1.0f;
        ASSERT_EQ(kzrStsNoErr, f.fn(m, 1, d, 1, {1, 1}, &one, {1, 1}, {0, 0}));
        EXPECT_EQ(-128, d[0]) << f.build.name;
    }
    for (auto& f : kzrtest::Builds<Fn2D>("kzriFilter32f_32s_C1R")) {
        for (int w : {7, 8}) {
            int32_t s[8], d[8];
            for (int i = 0; i < 8; ++i) s[i] = i % 2 ? (1 << 25) + 7 : -((1 << 25) + 5);
            ASSERT_EQ(kzrStsNoErr, f.fn(s, 32, d, 32, {w, 1}, &half, {1, 1}, {0, 0}));
            const bool avx = f.build.id == 7 && w == 8;
            EXPECT_EQ(avx ? -((1 << 24) + 3) : -((1 << 24) + 2), d[0]) << f.build.name << " w " << w;
            EXPECT_EQ((1 << 24) + 4, d[1]) << f.build.name << " w " << w;
        }
    }
}

// ---------------------------------------------------------------------------

// The frame's checks: null pointers (source, destination, kernel), sizes,
// then steps; the exact minimum steps pass and one byte less fails.
TEST(FilterInt, ChecksInOrder) {
    for (const Callable& c : AllCallables()) {
        const Form f = c.entry.form;
        const int kW = f == Form::Column ? 1 : 3, kH = f == Form::Row ? 1 : 2;
        Problem p(c.entry, 5, 2, kW, kH, kW - 1, kH - 1);
        const void* s = p.SrcPtr();
        void* d = p.D();
        const float* k = p.kernel.data();
        const int sp = Size(c.entry.src) * c.entry.ch, dp = Size(c.entry.dst) * c.entry.ch;
        const int minSrc = (f == Form::Column ? 5 : 5 + kW - 1) * sp, minDst = 5 * dp;
        const std::string l = Label(c);
        // The three- and four-channel column forms test the width first.
        const bool widthFirst = f == Form::Column && c.entry.ch != 1 && !c.entry.alpha;
        EXPECT_EQ(kzrStsNullPtrErr, c(nullptr, minSrc, d, minDst, {5, 2}, k, kW, kH, 0, 0)) << l;
        EXPECT_EQ(kzrStsNullPtrErr, c(s, minSrc, nullptr, minDst, {5, 2}, k, kW, kH, 0, 0)) << l;
        EXPECT_EQ(kzrStsNullPtrErr, c(s, minSrc, d, minDst, {5, 2}, nullptr, kW, kH, 0, 0)) << l;
        EXPECT_EQ(widthFirst ? kzrStsSizeErr : kzrStsNullPtrErr, c(s, 0, d, 0, {0, 2}, nullptr, kW, kH, 0, 0)) << l;
        EXPECT_EQ(kzrStsSizeErr, c(s, 0, d, 0, {0, 2}, k, kW, kH, 0, 0)) << l;
        EXPECT_EQ(kzrStsSizeErr, c(s, 0, d, 0, {5, 0}, k, kW, kH, 0, 0)) << l;
        if (f == Form::Column) EXPECT_EQ(kzrStsSizeErr, c(s, 0, d, 0, {5, 2}, k, 1, 0, 0, 0)) << l;
        else EXPECT_EQ(kzrStsSizeErr, c(s, 0, d, 0, {5, 2}, k, 0, kH, 0, 0)) << l;
        if (f == Form::TwoD) EXPECT_EQ(kzrStsSizeErr, c(s, 0, d, 0, {5, 2}, k, kW, 0, 0, 0)) << l;
        EXPECT_EQ(kzrStsStepErr, c(s, minSrc - 1, d, minDst, {5, 2}, k, kW, kH, kW - 1, kH - 1)) << l;
        EXPECT_EQ(kzrStsStepErr, c(s, minSrc, d, minDst - 1, {5, 2}, k, kW, kH, kW - 1, kH - 1)) << l;
        EXPECT_EQ(kzrStsStepErr, c(s, -minSrc, d, minDst, {5, 2}, k, kW, kH, kW - 1, kH - 1)) << l;
        EXPECT_EQ(kzrStsNoErr, c(s, minSrc, d, minDst, {5, 2}, k, kW, kH, kW - 1, kH - 1)) << l;
        // A row too long for any step is a step error, never a wrap (a
        // one-channel 8u column row of INT32_MAX - 1 bytes fits).
        const int big = sp == 1 ? INT32_MAX - 1 : INT32_MAX / 2 + 1;
        if (!(f == Form::Column && c.entry.ch == 1))
            EXPECT_EQ(kzrStsStepErr, c(s, INT32_MAX, d, INT32_MAX, {big, 2}, k, kW, kH, 0, 0)) << l;
    }
}

// A step that is not a whole number of elements acts as the next smaller
// whole number on every path: the result equals the call with that step.
TEST(FilterInt, StepsRoundDownToWholeElements) {
    for (const Callable& c : AllCallables()) {
        const int sb = Size(c.entry.src), db = Size(c.entry.dst);
        if (sb == 1 && db == 1) continue;
        for (const Shape& s : {Shape{20, 3, 3, 3}, Shape{9, 3, 5, 1}, Shape{5, 4, 3, 2}}) {
            const int kW = c.entry.form == Form::Column ? 1 : s.kW;
            const int kH = c.entry.form == Form::TwoD ? s.kH : c.entry.form == Form::Row ? 1 : s.kW;
            Problem p(c.entry, s.w, s.h, kW, kH, kW - 1, kH - 1, 4, 4);
            p.Random(17);
            ASSERT_EQ(kzrStsNoErr, p.Run(c));
            const std::vector<uint8_t> want(p.D(), p.D() + p.dstBytes);
            memset(p.D(), kFill, p.dstBytes);
            ASSERT_EQ(kzrStsNoErr, c(p.SrcPtr(), p.srcStep + sb - 1, p.D(), p.dstStep + db - 1, {s.w, s.h},
                                     p.kernel.data(), kW, kH, kW - 1, kH - 1));
            EXPECT_EQ(0, memcmp(want.data(), p.D(), p.dstBytes)) << Label(c) << " " << s.w;
        }
    }
}

// One to nine threads, and more threads than rows, give the same bits and
// leave the same MXCSR, on 65 rows (every band but the last has an even row
// count, the last an odd one). Kernel rows of five taps: the two-row method
// groups such a row's additions by the output row's place in its pair, and
// pairs start at each band's first row, so a band starting on an odd row
// changes the sums of 16-bit images visibly.
TEST(FilterInt, ThreadSplitDoesNotChangeResults) {
    for (const Callable& c : AllCallables()) {
        const int kW = c.entry.form == Form::Column ? 1 : 5, kH = c.entry.form == Form::Row ? 1 : 5;
        Problem p(c.entry, 64, 65, kW, kH, kW / 2, kH / 2);
        p.Random(11);
        // Taps that make the float sums inexact.
        for (size_t i = 0; i < p.kernel.size(); ++i) p.kernel[i] = 0.1f * (float)(i + 1) - 0.37f;
        const bool many = c.build.id == kzrtest::SupportedBuilds().back().id && c.entry.ch == 1;
        kzrtest::ExpectSameAtThreadCounts(many, p.D(), p.dstBytes, [&] { return p.Run(c); }, Label(c));
    }
}

// A failing allocator: no scratch block, so no slice-using path. Every entry
// still filters the whole region (reference loop, or the narrow path),
// reports success and frees nothing it did not get.
TEST(FilterInt, AllocationFailureFallsBackToReferenceLoop) {
    for (const Callable& c : AllCallables()) {
        const bool row = c.entry.form == Form::Row, col = c.entry.form == Form::Column;
        for (int w : {5, 20}) {
            const int kW = col ? 1 : 3, kH = row ? 1 : 3;
            Problem p(c.entry, w, 70, kW, kH, kW - 1, kH - 1);
            p.Random(5);
            alloctest::CountingAllocator alloc;
            alloc.Fail(true);
            EXPECT_EQ(kzrStsNoErr, p.Run(c)) << Label(c);
            EXPECT_EQ(alloc.allocs(), alloc.frees()) << Label(c);
            CheckExact(p, c.build.id, false, Label(c) + " without scratch, w " + std::to_string(w));
        }
    }
}

// The two-row method with one kernel row adds each output's products in tap
// order, as the row filters' modules and reference loops do: the same bits
// for any taps (builds below AVX, where both take those paths).
TEST(FilterInt, OneRowTwoRowMethodEqualsRowFilter) {
    const char* tags[] = {"8u", "16u", "16s"};
    const Ty tys[] = {Ty::U8, Ty::U16, Ty::S16};
    for (int t = 0; t < 3; ++t)
        for (const char* form : {"C1R", "C3R"}) {
            const std::string twoD = std::string("kzriFilter32f_") + tags[t] + "_" + form;
            const std::string rowName = std::string("kzriFilterRow32f_") + tags[t] + "_" + form;
            for (auto& f2 : kzrtest::Builds<Fn2D>(twoD.c_str())) {
                if (f2.build.id == 7) continue;
                Fn1D f1 = reinterpret_cast<Fn1D>(kzrtest::Symbol(std::string(f2.build.name) + "_" + rowName));
                ASSERT_NE(nullptr, f1);
                const Entry e = {"", Form::Row, tys[t], tys[t], form[1] == '1' ? 1 : 3, false};
                for (int L : {3, 5, 9}) {
                    Problem p(e, 17, 5, L, 1, L / 2, 0);
                    p.Random(23 + L);
                    std::mt19937 rng(L);
                    for (float& k : p.kernel) k = std::uniform_real_distribution<float>(-0.7f, 0.9f)(rng);
                    ASSERT_EQ(kzrStsNoErr, reinterpret_cast<Fn2D>(f2.fn)(p.SrcPtr(), p.srcStep, p.D(), p.dstStep,
                                                                         {17, 5}, p.kernel.data(), {L, 1}, {L / 2, 0}));
                    const std::vector<uint8_t> want(p.D(), p.D() + p.dstBytes);
                    memset(p.D(), kFill, p.dstBytes);
                    ASSERT_EQ(kzrStsNoErr, f1(p.SrcPtr(), p.srcStep, p.D(), p.dstStep, {17, 5}, p.kernel.data(), L, L / 2));
                    EXPECT_EQ(0, memcmp(want.data(), p.D(), p.dstBytes)) << f2.build.name << " " << twoD << " L " << L;
                }
            }
        }
}

// The column C3R and C4R forms are the C1R form on three or four times as
// many samples.
TEST(FilterInt, WideColumnFormsEqualOneChannel) {
    for (auto& f3 : kzrtest::Builds<Fn1D>("kzriFilterColumn32f_8u_C3R")) {
        Fn1D f1 = reinterpret_cast<Fn1D>(kzrtest::Symbol(std::string(f3.build.name) + "_kzriFilterColumn32f_8u_C1R"));
        Fn1D f4 = reinterpret_cast<Fn1D>(kzrtest::Symbol(std::string(f3.build.name) + "_kzriFilterColumn32f_8u_C4R"));
        ASSERT_TRUE(f1 != nullptr && f4 != nullptr);
        for (int ch : {3, 4})
            for (int w : {3, 6, 22}) {
                const Entry e = {"", Form::Column, Ty::U8, Ty::U8, ch, false};
                Problem p(e, w, 4, 1, 5, 0, 2);
                p.Random(31 + w);
                for (size_t i = 0; i < p.kernel.size(); ++i) p.kernel[i] = 0.3f * (float)i - 0.45f;
                ASSERT_EQ(kzrStsNoErr, (ch == 3 ? f3.fn : f4)(p.SrcPtr(), p.srcStep, p.D(), p.dstStep, {w, 4},
                                                              p.kernel.data(), 5, 2));
                const std::vector<uint8_t> want(p.D(), p.D() + p.dstBytes);
                memset(p.D(), kFill, p.dstBytes);
                ASSERT_EQ(kzrStsNoErr, f1(p.SrcPtr(), p.srcStep, p.D(), p.dstStep, {w * ch, 4}, p.kernel.data(), 5, 2));
                EXPECT_EQ(0, memcmp(want.data(), p.D(), p.dstBytes)) << f3.build.name << " C" << ch << " w " << w;
            }
    }
}

}  // namespace
