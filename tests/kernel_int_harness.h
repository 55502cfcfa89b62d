// Harness of the AVX integer kernel tests (2-D gather kernels, row and
// column kernels): sample types, a scalar model of every grouping of
// additions and of the finalisers, memory that ends at guard pages, a frame
// of source and destination rows whose every destination element is checked
// against the model, and the drivers that the test programs share.
#ifndef KERNEL_INT_HARNESS_H
#define KERNEL_INT_HARNESS_H

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "kzrtest.h"

namespace kernelint {

enum Type { U8, S8, U16, S16, S32 };

inline int Bytes(Type t) { return t == U8 || t == S8 ? 1 : t == S32 ? 4 : 2; }

// Samples through memcpy: rows need not lie at whole elements.
inline int64_t Load(Type t, const uint8_t* p) {
    switch (t) {
        case U8: return *p;
        case S8: return (int8_t)*p;
        case U16: { uint16_t v; memcpy(&v, p, 2); return v; }
        case S16: { int16_t v; memcpy(&v, p, 2); return v; }
        default: { int32_t v; memcpy(&v, p, 4); return v; }
    }
}
inline void Store(Type t, uint8_t* p, int64_t v) {
    const int32_t w = (int32_t)v;
    const int16_t h = (int16_t)v;
    if (Bytes(t) == 1) *p = (uint8_t)v;
    else if (Bytes(t) == 2) memcpy(p, &h, 2);
    else memcpy(p, &w, 4);
}

// ---------------------------------------------------------------------------
// Scalar model
// ---------------------------------------------------------------------------

// a + x, or x alone where the group stores (a null).
template <class T>
T J(const T* a, T x) { return a != nullptr ? *a + x : x; }

// The serial one-element sum: (p0 + p1) + (p2 + p3), then one at a time.
inline float Serial(int n, const float* p) {
    if (n == 1) return p[0];
    if (n == 2) return p[0] + p[1];
    if (n == 3) return (p[0] + p[1]) + p[2];
    float s = (p[0] + p[1]) + (p[2] + p[3]);
    for (int j = 4; j < n; ++j) s = s + p[j];
    return s;
}

// Kinds of place in a row, as they decide the grouping.
enum Kind { Body, Quad, Single };

// One channel: 8-output steps below width & ~7; the 4-output step when
// width & 4 for workers 1, 5, 6, 7 and the 8-tap blocks (workers 2, 3, 4
// have none); single outputs.
inline Kind KindC1(int n, int x, int w) {
    if (x < (w & ~7)) return Body;
    const bool quad = (n == 1 || n >= 5) && (w & 4) && x < (w & ~3);
    return quad ? Quad : Single;
}
// One-channel groups: width workers n = 1..7, tap blocks n = 8.
inline float GroupC1(int n, Kind kind, const float* p, const float* a) {
    const float q = (p[0] + p[3]) + (p[1] + p[2]), d = (p[0] + p[1]) + (p[2] + p[3]);
    if (kind == Single) return J(a, Serial(n, p));
    if (n == 8) {
        if (kind == Body) return (((J(a, q) + p[4]) + p[7]) + (p[5] + p[6]));
        return (J(a, d) + p[5]) + ((p[4] + p[7]) + p[6]);
    }
    if (kind == Quad) {
        switch (n) {
            case 1: return J(a, p[0]);
            case 5: return ((p[0] + p[4]) + J(a, p[1])) + (p[2] + p[3]);
            case 6: return (J(a, d) + p[5]) + p[4];
            case 7: return (J(a, d) + p[5]) + (p[4] + p[6]);
        }
        ADD_FAILURE() << "no 4-output step for worker " << n;
    }
    switch (n) {
        case 1: return J(a, p[0]);
        case 2: return J(a, p[0]) + p[1];
        case 3: return J(a, p[0]) + (p[1] + p[2]);
        case 4: return (J(a, p[0]) + p[3]) + (p[1] + p[2]);
        case 5: return ((J(a, p[4]) + p[0]) + p[3]) + (p[1] + p[2]);
        case 6: return (J(a, q) + p[4]) + p[5];
        default: return (J(a, q) + p[4]) + (p[5] + p[6]);
    }
}

// Three channels, by element: 24-element blocks, the 12-element block
// (elements 8-11 take the running value last), the 6-element block, the
// last pixel's three single elements.
inline Kind KindC3(int e, int w) {
    const int e8 = 24 * (w / 8), e4 = 12 * (w / 4), e2 = 6 * (w / 2);
    if (e < e8 || (e < e4 && e < e8 + 8) || (e >= e4 && e < e2)) return Body;
    return e < e4 ? Quad : Single;
}
inline float VectorC3(int n, const float* p, const float* a) {
    const float q = (p[0] + p[3]) + (p[1] + p[2]);
    switch (n) {
        case 1: return J(a, p[0]);
        case 2: return J(a, p[0]) + p[1];
        case 3: return J(a, p[0]) + (p[1] + p[2]);
        case 4: return (J(a, p[0]) + p[3]) + (p[1] + p[2]);
        case 5: return J(a, q) + p[4];
        case 6: return (J(a, q) + p[4]) + p[5];
        case 7: return ((J(a, q) + p[4]) + p[5]) + p[6];
        default: return ((J(a, q) + p[4]) + p[5]) + (p[6] + p[7]);
    }
}
inline float GroupC3(int n, Kind kind, const float* p, const float* a) {
    if (kind == Single) return J(a, Serial(n, p));
    if (kind == Quad) return J(a, VectorC3(n, p, nullptr));
    return VectorC3(n, p, a);
}

// Four channels, single precision: one grouping wherever the element lies.
inline float GroupC4(int n, const float* p, const float* a) {
    const float d = (p[0] + p[1]) + (p[2] + p[3]);
    switch (n) {
        case 1: return J(a, p[0]);
        case 2: return J(a, p[0]) + p[1];
        case 3: return (J(a, p[0]) + p[1]) + p[2];
        case 4: return (J(a, p[0]) + p[1]) + (p[2] + p[3]);
        case 5: return J(a, d) + p[4];
        case 6: return J(a, d) + (p[4] + p[5]);
        case 7: return (J(a, d) + p[6]) + (p[4] + p[5]);
        default: return ((J(a, d) + p[7]) + p[6]) + (p[4] + p[5]);
    }
}

// 32s, double precision. One and four channels group every output as the
// vector steps do; three channels as the step holding the sample's pixel:
// the last two samples of a 2-pixel step take acc last when adding, the
// last pixel of an odd width pairs its first four products in order.
enum Kind64 { Vec, PairHi, Last };
inline Kind64 KindOf(int ch, int e, int w) {
    if (ch != 3) return Vec;
    if ((w & 1) && e >= 3 * (w - 1)) return Last;
    const int e2 = 3 * (w & ~3);
    if ((w & 2) && e >= e2 + 4 && e < e2 + 6) return PairHi;
    return Vec;
}
inline double Group64(int k, Kind64 kind, const double* p, const double* a) {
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
inline int64_t Finish(Type t, float v) {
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
inline int64_t Finish64(double v) {
    if (!(v < 2147483647.0)) return 2147483647;
    volatile double half = 0.5;
    const double m = trunc(fabs(v) + half);
    const double r = v < 0 ? -m : m;
    return r < -2147483648.0 ? -2147483648LL : (int64_t)r;
}

// ---------------------------------------------------------------------------
// Guarded memory
// ---------------------------------------------------------------------------

// Memory ending at a guard page, carved from the end of one mapping per
// use (source, destination, accumulator) that every case reuses: mapping
// and protecting pages per case is slow under emulation and in some VMs.
enum Arena { SrcArena, DstArena, AccArena };
inline uint8_t* TailAt(Arena a, size_t bytes) {
    static const size_t kMax = (size_t)4 << 20;
    static kzrtest::GuardedRegion* regions[3];
    if (regions[a] == nullptr) regions[a] = new kzrtest::GuardedRegion(kMax);
    if (bytes > kMax) {
        ADD_FAILURE() << "case too large for the arena";
        bytes = kMax;
    }
    return static_cast<uint8_t*>(regions[a]->data()) + (kMax - bytes);
}

// Footprint rows each between two inaccessible pages, rows two pages apart:
// a row of up to a page starts right after one guard page (Head) or ends
// right before the next (Tail). A read past either end of any row faults.
// One mapping of kRows row spans serves every case.
struct RowGuarded {
    enum Place { Head, Tail };
    static const int kRows = 64;
    static size_t Page() { return (size_t)sysconf(_SC_PAGESIZE); }
    static uint8_t* Map() {
        static uint8_t* map = [] {
            const size_t page = Page(), bytes = (size_t)(2 * kRows + 1) * page;
            void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m == MAP_FAILED) return (uint8_t*)nullptr;
            for (int r = 0; r <= kRows; ++r) mprotect(static_cast<uint8_t*>(m) + (size_t)r * 2 * page, page, PROT_NONE);
            return static_cast<uint8_t*>(m);
        }();
        return map;
    }
    // First row of `rows` rows of `rowBytes`, and the step between them.
    static uint8_t* First(int rows, size_t rowBytes, Place place, int* step) {
        const size_t page = Page();
        *step = (int)(2 * page);
        if (Map() == nullptr || rows > kRows || rowBytes > page) {
            ADD_FAILURE() << "row-guarded source not made";
            return nullptr;
        }
        return Map() + page + (place == Head ? 0 : page - rowBytes);
    }
};

// ---------------------------------------------------------------------------
// A frame: the rows of one call
// ---------------------------------------------------------------------------

// The footprint (its last row ending at a guard page, or every row between
// guard pages), the destination (ending at a guard page; 0xa5 outside what
// the caller sets), the accumulator row (exactly the elements the kernel
// may use, NaN, then a guard page) and the taps. Rows lie at whole
// elements: a step acts as the next lower whole one.
struct Frame {
    enum Layout { Packed, RowHead, RowTail };
    Type src, dst;
    bool alpha;            // every fourth destination element is kept
    int h;                 // output rows
    int rows, rowElems;    // footprint rows and samples per row
    int outElems;          // destination elements per row
    int srcStep, dstStep;  // bytes
    uint8_t* src0;
    uint8_t* dst0;
    void* acc0;
    size_t dstBytes;
    std::vector<uint8_t> dstBefore;  // the destination as the kernel found it
    std::vector<float> taps;

    Frame(Type src_, Type dst_, bool alpha_, int h_, int rows_, int rowElems_, int outElems_)
        : src(src_), dst(dst_), alpha(alpha_), h(h_), rows(rows_), rowElems(rowElems_), outElems(outElems_) {}

    // Places the rows (srcPad and dstPad bytes after each), samples 0;
    // accElem: bytes of one accumulator element (4: float, 8: double).
    void Place(int srcPad, int dstPad, Layout layout, int accElem) {
        const int sb = Bytes(src), db = Bytes(dst);
        const int srcRows = rows > 0 ? rows : 1;
        if (layout == Packed) {
            srcStep = rowElems * sb + srcPad;
            src0 = TailAt(SrcArena, (size_t)(srcRows - 1) * (size_t)SrcRow() + (size_t)rowElems * sb);
        } else {
            src0 = RowGuarded::First(srcRows, (size_t)rowElems * sb, layout == RowHead ? RowGuarded::Head : RowGuarded::Tail,
                                     &srcStep);
        }
        dstStep = outElems * db + dstPad;
        dstBytes = (size_t)(h > 0 ? h - 1 : 0) * (size_t)DstRow() + (size_t)outElems * db;
        dst0 = TailAt(DstArena, dstBytes);
        memset(dst0, 0xa5, dstBytes);
        Snapshot();
        const size_t accBytes = (size_t)outElems * accElem;
        acc0 = TailAt(AccArena, accBytes);
        if (accElem == 4)  // never read before written
            for (int i = 0; i < outElems; ++i) static_cast<float*>(acc0)[i] = kzrtest::FromBits(0x7fc01234u);
        else
            memset(acc0, 0xff, accBytes);
        SetAll([](int, int) { return 0; });
    }
    void Snapshot() { dstBefore.assign(dst0, dst0 + dstBytes); }

    int SrcRow() const { return srcStep / Bytes(src) * Bytes(src); }
    int DstRow() const { return dstStep / Bytes(dst) * Bytes(dst); }
    uint8_t* At(int row, int i) const { return src0 + (size_t)row * SrcRow() + (size_t)i * Bytes(src); }
    uint8_t* DstAt(int y, int e) const { return dst0 + (size_t)y * DstRow() + (size_t)e * Bytes(dst); }
    int64_t Sample(int row, int i) const { return Load(src, At(row, i)); }
    int64_t Out(int y, int e) const { return Load(dst, DstAt(y, e)); }
    void Set(int row, int i, int64_t v) { Store(src, At(row, i), v); }
    template <class F>
    void SetAll(F f) {
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < rowElems; ++i) Set(r, i, f(r, i));
    }
    bool Kept(int e) const { return alpha && e % 4 == 3; }

    // Random samples over the type's range (32s: up to 2^30) and taps
    // scaled so that sums of n products use much of the destination range.
    void FillRandom(unsigned seed, int n) {
        std::mt19937 rng(seed);
        SetAll([&](int, int) { return src == S32 ? (int32_t)rng() >> 1 : (int32_t)rng(); });
        const double range = Bytes(dst) == 1 ? 300.0 : dst == S32 ? 3e9 : 40000.0;
        const double mean = Bytes(src) == 1 ? 100.0 : src == S32 ? 5e8 : 30000.0;
        const float scale = (float)(range / (mean * sqrt((double)n) + 1.0));
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (float& t : taps) t = u(rng) * scale;
    }
    // Taps whose sums the grouping decides: small positive taps and pairs
    // +B, -B (B = 2^e0 to 2^(e0 + 3), far above the small products) at
    // random places among n taps, tap i at taps[at(i)]. A pair cancels
    // exactly when its products meet and absorbs the small products when
    // they meet it first, so different groupings give results whole units
    // apart.
    template <class At>
    void CancellingTaps(std::mt19937& rng, int n, int e0, At at) {
        const float scale = n > 16 ? 16.0f / (float)n : 1.0f;
        std::uniform_real_distribution<float> u(0.0f, 2.0f);
        for (float& t : taps) t = u(rng) * scale;
        for (int pair = 0; pair < (n + 3) / 4; ++pair) {
            const float big = ldexpf(1.0f, e0 + (int)(rng() % 4));
            const int i = (int)(rng() % n), j = (int)(rng() % n);
            if (i == j) continue;
            taps[at(i)] = big;
            taps[at(j)] = -big;
        }
    }

    // Every destination element against expected(y, e), kept elements and
    // the bytes between rows as they were.
    template <class Model>
    void CheckAgainst(const std::string& what, Model expected) const {
        const int db = Bytes(dst);
        int bad = 0;
        for (int y = 0; y < h && bad < 4; ++y) {
            for (int e = 0; e < outElems && bad < 4; ++e) {
                const uint8_t* p = DstAt(y, e);
                const int64_t got = Load(dst, p);
                const int64_t want = Kept(e) ? Load(dst, &dstBefore[(size_t)(p - dst0)]) : expected(y, e);
                if (got != want)
                    ++bad, ADD_FAILURE() << what << ": row " << y << " element " << e << " got " << got << " want "
                                         << want;
            }
            const size_t rowEnd = (size_t)y * DstRow() + (size_t)outElems * db;
            for (size_t i = rowEnd; y + 1 < h && i < (size_t)(y + 1) * DstRow(); ++i)
                if (dst0[i] != dstBefore[i]) {
                    ++bad, ADD_FAILURE() << what << ": byte " << i - rowEnd << " after row " << y << " written";
                    break;
                }
        }
    }
};

// ---------------------------------------------------------------------------
// Drivers shared by every kernel shape (a band type B has Run, Check, Fill,
// FillCancelling and Label)
// ---------------------------------------------------------------------------

// Runs the band and checks that MXCSR comes back as it was.
template <class B, class Fn>
void RunKeepingMxcsr(const B& b, Fn fn, const std::string& what) {
    kzrtest::MxcsrScope keep;
    const uint32_t before = kzrtest::GetMxcsr();
    b.Run(fn);
    EXPECT_EQ(before, kzrtest::GetMxcsr()) << what;
}

// Runs and checks the band under the rounding bits rc of MXCSR, which both
// the kernel's sums and its finaliser's +-0.5 use; the model rounds under
// the same mode.
template <class B, class Fn>
void RunUnderRounding(const B& b, Fn fn, uint32_t rc) {
    const std::string what = b.Label() + " rc " + std::to_string(rc >> 13);
    kzrtest::MxcsrScope keep;
    kzrtest::SetMxcsr((kzrtest::GetMxcsr() & ~0x6000u) | rc);
    RunKeepingMxcsr(b, fn, what);
    b.Check(what);
}

// Every width widths(k) gives with every kernel length 1 to 25 (each worker
// under flag 1, and the blocks of eight with each worker under flag 0);
// make(k, w, K, seed) sizes the band from the case's seed. Every third case
// has the cancelling data that make each grouping visible; MXCSR as it was.
template <class C, class Widths, class Make>
void SweepWidthsAndLengths(const std::vector<C>& cs, Widths widths, Make make) {
    const bool reduced = kzrtest::ReducedData();
    for (const C& c : cs) {
        unsigned seed = 1;
        for (int w : widths(c.k))
            for (int K = 1; K <= 25; ++K) {
                ++seed;
                if (reduced && (w * 7 + K * 3) % 5 != 0 && w > 17) continue;
                auto b = make(c.k, w, K, seed);
                if (seed % 3 == 0) b.FillCancelling(seed);
                else b.Fill(seed);
                RunKeepingMxcsr(b, c.fn, b.Label());
                b.Check(b.Label());
                if (::testing::Test::HasFailure()) return;
            }
    }
}

// Every footprint row between guard pages, starting right after one and,
// again, ending right before one: no load reaches outside any row, whatever
// the width's low bits, the worker or the blocks. make(k, w, K, layout)
// builds the band; kernel lengths 1 to 25 (every reducedStep-th when the
// data are reduced).
template <class C, class Make>
void SweepRowGuarded(const std::vector<C>& cs, const std::vector<int>& widths, int reducedStep, Make make) {
    const bool reduced = kzrtest::ReducedData();
    for (const C& c : cs)
        for (Frame::Layout layout : {Frame::RowHead, Frame::RowTail})
            for (int w : widths)
                for (int K = 1; K <= 25; K += reduced ? reducedStep : 1) {
                    auto b = make(c.k, w, K, layout);
                    b.Fill((unsigned)(w * 100 + K));
                    b.Run(c.fn);
                    b.Check(b.Label() + (layout == Frame::RowHead ? " rows after guards" : " rows before guards"));
                    if (::testing::Test::HasFailure()) return;
                }
}

// One tap per case over the given samples (the band's sample i of row r is
// samples[(5r + i) mod n]); make(k) builds the band.
template <class C, class Make>
void SingleTaps(const C& c, const std::vector<float>& taps, const std::vector<int64_t>& samples, Make make) {
    const size_t n = samples.size();
    for (float tap : taps) {
        auto b = make(c.k);
        b.SetAll([&](int r, int i) { return samples[(size_t)(r * 5 + i) % n]; });
        b.taps[0] = tap;
        b.Run(c.fn);
        b.Check(std::string(c.k.name) + " tap " + std::to_string(tap));
    }
}

// ---------------------------------------------------------------------------
// 2-D gather kernels
// ---------------------------------------------------------------------------

// The drivers' common shape; the accumulator row is float or double.
typedef void (*GatherFn)(const void*, int, int, int, const float*, int, int, int, void*, int, void*);

struct GatherKernel {
    const char* name;
    Type src, dst;
    int ch;
    bool alpha = false;  // the fourth element of every destination pixel is kept
};

struct GatherCallable {
    GatherKernel k;
    GatherFn fn;
};

template <size_t N>
std::vector<GatherCallable> GatherKernels(const GatherKernel (&ks)[N]) {
    std::vector<GatherCallable> out;
    for (const GatherKernel& k : ks)
        for (auto& b : kzrtest::Builds<GatherFn>(k.name, "j7")) out.push_back({k, b.fn});
    return out;
}

// A band of a 2-D kernel: h rows of w pixels, a kernel of kH rows of kStep
// taps of which the first kW are used, as the drivers read it (the last tap
// is taps.back()); alpha elements of the destination hold a pattern.
struct Gather : Frame {
    GatherKernel k;
    int w, kW, kH, kStep;

    Gather(const GatherKernel& k_, int w_, int h_, int kW_, int kH_, int srcPad, int dstPad, int kStepExtra = 0,
           Layout layout = Packed)
        : Frame(k_.src, k_.dst, k_.alpha, h_, h_ + kH_ - 1, (w_ + kW_ - 1) * k_.ch, w_ * k_.ch),
          k(k_), w(w_), kW(kW_), kH(kH_), kStep(kW_ + kStepExtra) {
        taps.assign((size_t)kStep * (kH - 1) + kW, 0.0f);
        Place(srcPad, dstPad, layout, k.dst == S32 ? 8 : 4);
        if (k.alpha) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) Store(k.dst, DstAt(y, 4 * x + 3), (x * 7 + y * 13) % 251 - (k.dst == S16 ? 120 : 0));
            Snapshot();
        }
    }
    // Tap at kernel row r (0 = the last one in memory), column c from the row's end.
    float Tap(int r, int c) const { return taps[taps.size() - 1 - ((size_t)r * kStep + c)]; }

    void Fill(unsigned seed) { FillRandom(seed, kW * kH); }
    // Every footprint row holds one value per channel (1 to 6; drawn for
    // three channels, or four for four-channel and 32s kernels), then
    // cancelling taps (single precision: B = 2^21 to 2^24; double: 2^51 to
    // 2^54).
    void FillCancelling(unsigned seed) {
        std::mt19937 rng(seed);
        int c[4];
        const int draws = k.ch == 4 || k.src == S32 ? 4 : 3;
        for (int i = 0; i < draws; ++i) c[i] = 1 + (int)(rng() % 6);
        SetAll([&](int, int i) { return c[i % k.ch]; });
        CancellingTaps(rng, kW * kH, k.dst == S32 ? 51 : 21, [&](int i) { return (size_t)(i / kW) * kStep + i % kW; });
    }

    void Run(GatherFn fn) const { fn(src0, srcStep, w, h, &taps.back(), kStep, kW, kH, dst0, dstStep, acc0); }

    // The model's value of element e of output row y: the passes in order
    // (tap blocks of every kernel row, then the remaining taps of every
    // row; or kernel kW < 8 row by row), each in its grouping.
    int64_t Expected(int y, int e) const {
        const int x = e / k.ch;
        const int nb = kW >= 8 ? kW / 8 : 0, rest = kW >= 8 ? kW % 8 : kW;
        const bool wide = k.dst == S32;
        float acc = 0.0f;
        double acc64 = 0.0;
        bool have = false;
        auto pass = [&](int r, int c0, int n) {
            const int kk = c0 < 8 * nb ? 8 : n;  // a tap block, or width worker n
            if (wide) {
                double p[8];
                for (int j = 0; j < n; ++j) p[j] = (double)Sample(y + r, e + k.ch * (c0 + j)) * (double)Tap(r, c0 + j);
                acc64 = Group64(kk, KindOf(k.ch, e, w), p, have ? &acc64 : nullptr);
            } else {
                float p[8];
                for (int j = 0; j < n; ++j) p[j] = (float)Sample(y + r, e + k.ch * (c0 + j)) * Tap(r, c0 + j);
                const float* a = have ? &acc : nullptr;
                acc = k.ch == 1 ? GroupC1(kk, KindC1(kk, x, w), p, a)
                      : k.ch == 3 ? GroupC3(kk, KindC3(e, w), p, a)
                                  : GroupC4(kk, p, a);
            }
            have = true;
        };
        for (int r = 0; r < kH; ++r)
            for (int b = 0; b < nb; ++b) pass(r, 8 * b, 8);
        if (rest > 0)
            for (int r = 0; r < kH; ++r) pass(r, 8 * nb, rest);
        return wide ? Finish64(acc64) : Finish(k.dst, acc);
    }

    void Check(const std::string& what) const {
        CheckAgainst(what, [this](int y, int e) { return Expected(y, e); });
    }
    std::string Label() const {
        return std::string(k.name) + " " + std::to_string(w) + "x" + std::to_string(h) + " kernel " +
               std::to_string(kW) + "x" + std::to_string(kH);
    }
};

// Widths wMin to 40 with kernel widths 1 to 25; kernel heights 1 to 4 and
// band heights 1 to 5 vary with the case, so bands lower than the kernel
// occur. Footprint steps padded by 0, 3 or 6 bytes (16- and 32-bit steps
// that are not whole elements among them), destination rows by an odd
// number of bytes.
inline void GatherSweep(const std::vector<GatherCallable>& cs, int wMin) {
    SweepWidthsAndLengths(
        cs,
        [wMin](const GatherKernel&) {
            std::vector<int> ws;
            for (int w = wMin; w <= 40; ++w) ws.push_back(w);
            return ws;
        },
        [](const GatherKernel& k, int w, int kW, unsigned seed) {
            const int kH = 1 + (int)(seed * 2654435761u >> 7) % 4;
            const int h = 1 + (int)(seed * 40503u >> 5) % 5;
            return Gather(k, w, h, kW, kH, (int)(seed % 3) * 3, 2 * (int)(seed % 2) + 1);
        });
}

// The footprint-row guard sweep over the given widths, kernel heights and
// band heights 1 to 3.
inline void GatherRowGuarded(const std::vector<GatherCallable>& cs, const std::vector<int>& widths) {
    SweepRowGuarded(cs, widths, 3, [](const GatherKernel& k, int w, int kW, Frame::Layout layout) {
        const int kH = 1 + (w + kW) % 3, h = 1 + (w * kW) % 3;
        return Gather(k, w, h, kW, kH, 0, 0, 0, layout);
    });
}

// Rows wide enough that the width workers keep converted source rows in the
// accumulator row: each width with every worker 1 to 7, kernel heights 2
// to 6 and band heights 1 to 9 varying with the case, so rows split into
// one to several chunks, bands run past the kernel height (rows reused
// round the ring), every width's tail blocks follow, and the narrowest rows
// with the tallest kernels fall back to passes over the accumulator row.
// Kernel rows of some cases lie further apart than their width. Packed
// footprints, or every row ending right before a guard page; every other
// case cancelling.
inline void GatherWideRows(const std::vector<GatherCallable>& cs, const std::vector<int>& widths) {
    for (const GatherCallable& c : cs)
        for (int w : widths)
            for (int kW = 1; kW <= 7; ++kW) {
                const int kH = 2 + (w + kW) % 5, h = 1 + (w * kW) % 9;
                const Frame::Layout layout = (w + kW) % 3 == 0 ? Frame::RowTail : Frame::Packed;
                Gather b(c.k, w, h, kW, kH, kW % 3, 1, (w * kW) % 3, layout);
                if (kW % 2 == 0) b.FillCancelling((unsigned)(w + kW));
                else b.Fill((unsigned)(w * 7 + kW));
                b.Run(c.fn);
                b.Check(b.Label());
                if (::testing::Test::HasFailure()) return;
            }
}

// Sized cases (extra: taps in each kernel row beyond the kernel width) under
// the given rounding bits.
struct GatherCase {
    int w, h, kW, kH, extra;
    uint32_t rc;  // MXCSR rounding bits
};
inline void GatherCases(const std::vector<GatherCallable>& cs, const std::vector<GatherCase>& cases) {
    for (const GatherCallable& c : cs)
        for (const GatherCase& t : cases) {
            Gather b(c.k, t.w, t.h, t.kW, t.kH, 0, 0, t.extra);
            b.Fill((unsigned)(t.w * 31 + t.kW));
            RunUnderRounding(b, c.fn, t.rc);
        }
}

// Wide rows and many rows (smaller under emulation and the checkers).
inline void GatherLargeBands(const std::vector<GatherCallable>& cs) {
    const bool reduced = kzrtest::ReducedData();
    for (const GatherCallable& c : cs)
        for (int kW : {3, 5, 8, 13}) {
            Gather b(c.k, reduced ? 150 : 1021, reduced ? 5 : 37, kW, 5, 1, 0);
            b.Fill((unsigned)kW);
            b.Run(c.fn);
            b.Check(b.Label());
        }
}

// One tap per case: a one-row kernel on bands of 12 x 2 pixels, and the tap
// in one row of a two-row kernel (the other row zero) on rows of 40 pixels,
// wide enough for the width workers that convert their sums in registers.
inline void GatherSingleTaps(const std::vector<GatherCallable>& cs, const std::vector<float>& taps,
                             const std::vector<int64_t>& samples) {
    for (const GatherCallable& c : cs) {
        SingleTaps(c, taps, samples, [](const GatherKernel& k) { return Gather(k, 12, 2, 1, 1, 0, 0); });
        SingleTaps(c, taps, samples, [](const GatherKernel& k) { return Gather(k, 40, 2, 1, 2, 0, 0); });
    }
}

}  // namespace kernelint

#endif  // KERNEL_INT_HARNESS_H
