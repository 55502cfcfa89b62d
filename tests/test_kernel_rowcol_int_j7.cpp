// AVX row and column kernels for 8u, 16u and 16s images: results against a
// scalar model of every grouping of additions and of the finalisers, bit for
// bit, over widths 8 to 40 (columns from 1) and kernel lengths 1 to 25, with
// the footprint, the destination and the accumulator row ending at guard
// pages (and, again, every footprint row between guard pages); destination
// bytes between rows and the alpha channel kept; the row kernels against the
// 2-D kernels with a single kernel row; 16-bit odd steps, empty bands, ties,
// saturation and the groupings' worked examples.
#include <math.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "kzrtest.h"

namespace {

typedef void (*Fn)(const void*, int, int, int, const float*, int, void*, int, float*);
typedef void (*Fn2D)(const void*, int, int, int, const float*, int, int, int, void*, int, float*);

enum Type { U8, U16, S16 };
int Bytes(Type t) { return t == U8 ? 1 : 2; }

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

int Load(Type t, const uint8_t* p) {
    if (t == U8) return *p;
    if (t == U16) {
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    int16_t v;
    memcpy(&v, p, 2);
    return v;
}
void Store(Type t, uint8_t* p, int v) {
    if (t == U8) *p = (uint8_t)v;
    else {
        const uint16_t w = (uint16_t)v;
        memcpy(p, &w, 2);
    }
}

// ---------------------------------------------------------------------------
// Scalar model
// ---------------------------------------------------------------------------

// a + x, or x alone where the group stores (a null).
float A(const float* a, float x) { return a != nullptr ? *a + x : x; }

// The serial one-element sum: (p0 + p1) + (p2 + p3), then one at a time.
float Serial(int n, const float* p) {
    if (n == 1) return p[0];
    if (n == 2) return p[0] + p[1];
    if (n == 3) return (p[0] + p[1]) + p[2];
    float s = (p[0] + p[1]) + (p[2] + p[3]);
    for (int j = 4; j < n; ++j) s = s + p[j];
    return s;
}

enum Kind { Body, Quad, Single };

// Row, one channel: 8-output steps below width & ~7; the 4-output step for
// workers 1, 5, 6, 7 and the 8-tap blocks; single outputs.
Kind KindRowC1(int n, int x, int w) {
    if (x < (w & ~7)) return Body;
    const bool quad = (n == 1 || n >= 5) && (w & 4) && x < (w & ~3);
    return quad ? Quad : Single;
}
float RowC1(int n, Kind kind, const float* p, const float* a) {
    const float q = (p[0] + p[3]) + (p[1] + p[2]), d = (p[0] + p[1]) + (p[2] + p[3]);
    if (kind == Single) return A(a, Serial(n, p));
    if (n == 8) {
        if (kind == Body) return (((A(a, q) + p[4]) + p[7]) + (p[5] + p[6]));
        return (A(a, d) + p[5]) + ((p[4] + p[7]) + p[6]);
    }
    if (kind == Quad) {
        switch (n) {
            case 1: return A(a, p[0]);
            case 5: return ((p[0] + p[4]) + A(a, p[1])) + (p[2] + p[3]);
            case 6: return (A(a, d) + p[5]) + p[4];
            default: return (A(a, d) + p[5]) + (p[4] + p[6]);
        }
    }
    switch (n) {
        case 1: return A(a, p[0]);
        case 2: return A(a, p[0]) + p[1];
        case 3: return A(a, p[0]) + (p[1] + p[2]);
        case 4: return (A(a, p[0]) + p[3]) + (p[1] + p[2]);
        case 5: return ((A(a, p[4]) + p[0]) + p[3]) + (p[1] + p[2]);
        case 6: return (A(a, q) + p[4]) + p[5];
        default: return (A(a, q) + p[4]) + (p[5] + p[6]);
    }
}

// Row, three channels, by element: 24-element blocks, the 12-element block
// (elements 8-11 take the running value last), the 6-element block, the last
// pixel's three single elements.
Kind KindRowC3(int e, int w) {
    const int e8 = 24 * (w / 8), e4 = 12 * (w / 4), e2 = 6 * (w / 2);
    if (e < e8 || (e < e4 && e < e8 + 8) || (e >= e4 && e < e2)) return Body;
    return e < e4 ? Quad : Single;
}
float RowC3Vector(int n, const float* p, const float* a) {
    const float q = (p[0] + p[3]) + (p[1] + p[2]);
    switch (n) {
        case 1: return A(a, p[0]);
        case 2: return A(a, p[0]) + p[1];
        case 3: return A(a, p[0]) + (p[1] + p[2]);
        case 4: return (A(a, p[0]) + p[3]) + (p[1] + p[2]);
        case 5: return A(a, q) + p[4];
        case 6: return (A(a, q) + p[4]) + p[5];
        case 7: return ((A(a, q) + p[4]) + p[5]) + p[6];
        default: return ((A(a, q) + p[4]) + p[5]) + (p[6] + p[7]);
    }
}
float RowC3(int n, Kind kind, const float* p, const float* a) {
    if (kind == Single) return A(a, Serial(n, p));
    if (kind == Quad) return A(a, RowC3Vector(n, p, nullptr));
    return RowC3Vector(n, p, a);
}

// Row, four channels: one grouping wherever the element lies.
float RowC4(int n, const float* p, const float* a) {
    const float d = (p[0] + p[1]) + (p[2] + p[3]);
    switch (n) {
        case 1: return A(a, p[0]);
        case 2: return A(a, p[0]) + p[1];
        case 3: return (A(a, p[0]) + p[1]) + p[2];
        case 4: return (A(a, p[0]) + p[1]) + (p[2] + p[3]);
        case 5: return A(a, d) + p[4];
        case 6: return A(a, d) + (p[4] + p[5]);
        case 7: return (A(a, d) + p[6]) + (p[4] + p[5]);
        default: return ((A(a, d) + p[7]) + p[6]) + (p[4] + p[5]);
    }
}

// Column: steps of 8, 4 and 2 (Body), the steps of 16 of the 5-row worker
// (Quad), the step of 1 (Single).
Kind KindColumn(int n, int x, int w) {
    if ((w & 1) && x == w - 1) return Single;
    return n == 5 && x < (w & ~15) ? Quad : Body;
}
float Column(int n, Kind kind, const float* p, const float* a) {
    if (kind == Single) return A(a, Serial(n, p));
    if (kind == Quad) return (A(a, p[0]) + p[1]) + (p[2] + (p[3] + p[4]));
    if (n <= 4) return A(a, Serial(n, p));
    const float q = A(a, (p[0] + p[1]) + (p[2] + p[3]));
    switch (n) {
        case 5: return p[4] + q;
        case 6: return (p[4] + p[5]) + q;
        case 7: return (p[4] + p[5]) + (p[6] + q);
        default: return (p[4] + p[5]) + (p[6] + (p[7] + q));
    }
}

// The finalisers: clamp, +-0.5 in single precision in the current rounding
// mode, truncation, saturation.
int Finish(Type t, float v) {
    double lo, hi;
    switch (t) {
        case U8: lo = 0, hi = 255, v = fminf(v, 255.0f); break;
        case U16: lo = 0, hi = 65535, v = fmaxf(v, 0.0f); break;
        default: lo = -32768, hi = 32767, v = fminf(v, 32767.0f); break;
    }
    volatile float half = v < 0.0f ? -0.5f : 0.5f;  // added at run time, in MXCSR's mode
    const float s = v + half;
    const double r = trunc((double)s);
    return (int)(r < lo ? lo : r > hi ? hi : r);
}

// ---------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------

// Memory ending at a guard page, carved from the end of one mapping per use
// that every case reuses (mapping pages per case is slow under emulation).
enum Arena { SrcArena, DstArena, AccArena };
uint8_t* TailAt(Arena a, size_t bytes) {
    static const size_t kMax = (size_t)2 << 20;
    static kzrtest::GuardedRegion* regions[3];
    if (regions[a] == nullptr) regions[a] = new kzrtest::GuardedRegion(kMax);
    if (bytes > kMax) {
        ADD_FAILURE() << "case too large for the arena";
        bytes = kMax;
    }
    return static_cast<uint8_t*>(regions[a]->data()) + (kMax - bytes);
}

// Footprint rows each between two inaccessible pages, two pages apart: a row
// starts right after one guard page (Head) or ends right before the next
// (Tail), so a read past either end of any row faults.
uint8_t* RowGuardedFirst(int rows, size_t rowBytes, bool head, int* step) {
    static const int kRows = 48;
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    static uint8_t* map = [&] {
        const size_t bytes = (size_t)(2 * kRows + 1) * page;
        void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return (uint8_t*)nullptr;
        for (int r = 0; r <= kRows; ++r) mprotect(static_cast<uint8_t*>(m) + (size_t)r * 2 * page, page, PROT_NONE);
        return static_cast<uint8_t*>(m);
    }();
    *step = (int)(2 * page);
    if (map == nullptr || rows > kRows || rowBytes > page) {
        ADD_FAILURE() << "row-guarded source not made";
        return nullptr;
    }
    return map + page + (head ? 0 : page - rowBytes);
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
struct Band {
    Kernel k;
    int w, h, K;
    int srcStep, dstStep;  // bytes
    int rows, rowElems, outElems;
    uint8_t* src0;
    uint8_t* dst0;
    float* acc;
    size_t dstBytes;
    std::vector<float> taps;  // K taps; the kernels get &taps.back()

    enum Layout { Packed, RowHead, RowTail };
    Band(const Kernel& k_, int w_, int h_, int K_, int srcPad = 0, int dstPad = 0, Layout layout = Packed)
        : k(k_), w(w_), h(h_), K(K_), taps((size_t)K_, 0.0f) {
        const int b = Bytes(k.t);
        outElems = k.column ? w : w * k.ch;
        rows = k.column ? h + K - 1 : h;
        rowElems = k.column ? w : (w + K - 1) * k.ch;
        const int srcRows = rows > 0 ? rows : 1;
        if (layout == Packed) {
            srcStep = rowElems * b + srcPad;
            src0 = TailAt(SrcArena, (size_t)(srcRows - 1) * (size_t)SrcRow() + (size_t)rowElems * b);
        } else {
            src0 = RowGuardedFirst(srcRows, (size_t)rowElems * b, layout == RowHead, &srcStep);
        }
        dstStep = outElems * b + dstPad;
        dstBytes = (size_t)(h > 0 ? h - 1 : 0) * (size_t)DstRow() + (size_t)outElems * b;
        dst0 = TailAt(DstArena, dstBytes);
        acc = reinterpret_cast<float*>(TailAt(AccArena, (size_t)outElems * sizeof(float)));
        memset(dst0, 0xa5, dstBytes);
        for (int i = 0; i < outElems; ++i) acc[i] = kzrtest::FromBits(0x7fc01234u);  // never read first
        SetAll([](int, int) { return 0; });
    }
    // Row distances in whole elements: a 16-bit step acts as the next lower even one.
    int SrcRow() const { return srcStep / Bytes(k.t) * Bytes(k.t); }
    int DstRow() const { return dstStep / Bytes(k.t) * Bytes(k.t); }
    uint8_t* At(int row, int i) const { return src0 + (size_t)row * SrcRow() + (size_t)i * Bytes(k.t); }
    float Sample(int row, int i) const { return (float)Load(k.t, At(row, i)); }
    void Set(int row, int i, int v) { Store(k.t, At(row, i), v); }
    template <class F>
    void SetAll(F f) {
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < rowElems; ++i) Set(r, i, f(r, i));
    }
    int Out(int y, int e) const { return Load(k.t, dst0 + (size_t)y * DstRow() + (size_t)e * Bytes(k.t)); }

    // Random samples over the type's range and taps scaled so that sums use
    // much of the destination range.
    void Fill(unsigned seed) {
        std::mt19937 rng(seed);
        SetAll([&](int, int) { return (int)rng(); });
        const double range = k.t == U8 ? 300.0 : 40000.0, mean = k.t == U8 ? 100.0 : 30000.0;
        const float scale = (float)(range / (mean * sqrt((double)K) + 1.0));
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (float& t : taps) t = u(rng) * scale;
    }
    // Sums that the grouping decides: small samples, small positive taps and
    // pairs +B, -B (B = 2^21 to 2^24) at random places. A pair cancels where
    // its products meet and absorbs the small products where they meet it
    // first, so different groupings give results whole units apart.
    void FillCancelling(unsigned seed) {
        std::mt19937 rng(seed);
        SetAll([&](int, int) { return 1 + (int)(rng() % 6); });
        const float scale = K > 16 ? 16.0f / (float)K : 1.0f;
        std::uniform_real_distribution<float> u(0.0f, 2.0f);
        for (float& t : taps) t = u(rng) * scale;
        for (int pair = 0; pair < (K + 3) / 4; ++pair) {
            const float big = ldexpf(1.0f, 21 + (int)(rng() % 4));
            const int i = (int)(rng() % K), j = (int)(rng() % K);
            if (i != j) taps[i] = big, taps[j] = -big;
        }
    }

    void Run(Fn fn) { fn(src0, srcStep, w, h, &taps.back(), K, dst0, dstStep, acc); }

    // The model's value of element e of output row y: 8-tap blocks (row
    // entry) or passes of eight rows (column entry), then the worker of K
    // mod 8 taps, each in its grouping.
    int Expected(int y, int e) const {
        const int nb = K >= 8 ? K / 8 : 0, rest = K >= 8 ? K % 8 : K;
        const int x = k.column ? e : e / k.ch;
        float sum = 0.0f, p[8];
        bool have = false;
        auto stage = [&](int j0, int n) {
            for (int j = 0; j < n; ++j) {
                const float s = k.column ? Sample(y + j0 + j, e) : Sample(y, e + k.ch * (j0 + j));
                p[j] = s * taps[(size_t)(K - 1 - j0 - j)];
            }
            const float* a = have ? &sum : nullptr;
            if (k.column) sum = Column(n, KindColumn(n, x, w), p, a);
            else if (k.ch == 1) sum = RowC1(n, KindRowC1(n, x, w), p, a);
            else if (k.ch == 3) sum = RowC3(n, KindRowC3(e, w), p, a);
            else sum = RowC4(n, p, a);
            have = true;
        };
        for (int b = 0; b < nb; ++b) stage(8 * b, 8);
        if (rest > 0) stage(8 * nb, rest);
        return Finish(k.t, sum);
    }

    bool Alpha(int e) const { return k.alpha && e % 4 == 3; }

    // Every destination element against the model (alpha elements and the
    // bytes between rows keep 0xa5).
    void Check(const std::string& what) const {
        const int b = Bytes(k.t);
        const int untouched = b == 1 ? 0xa5 : Load(k.t, (const uint8_t*)"\xa5\xa5");
        int bad = 0;
        for (int y = 0; y < h && bad < 4; ++y) {
            for (int e = 0; e < outElems && bad < 4; ++e) {
                const int got = Out(y, e), want = Alpha(e) ? untouched : Expected(y, e);
                if (got != want)
                    ++bad, ADD_FAILURE() << what << ": row " << y << " element " << e << " got " << got << " want "
                                         << want;
            }
            const uint8_t* row = dst0 + (size_t)y * DstRow();
            for (int i = outElems * b; y + 1 < h && i < DstRow(); ++i)
                if (row[i] != 0xa5) {
                    ++bad, ADD_FAILURE() << what << ": byte " << i << " after row " << y << " written";
                    break;
                }
        }
    }
};

std::string Label(const Callable& c, int w, int h, int K) {
    return std::string(c.k.name) + " " + std::to_string(w) + "x" + std::to_string(h) + " K " + std::to_string(K);
}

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
    const bool reduced = kzrtest::ReducedData();
    for (const Callable& c : Kernels(column)) {
        unsigned seed = 1;
        for (int w : Widths(c.k))
            for (int K = 1; K <= 25; ++K) {
                ++seed;
                if (reduced && (w * 7 + K * 3) % 5 != 0 && w > 17) continue;
                const int h = 1 + (int)(seed * 40503u >> 5) % 4;
                Band b(c.k, w, h, K, (int)(seed % 4), 2 * (int)(seed % 2) + 1);
                if (seed % 3 == 0) b.FillCancelling(seed);
                else b.Fill(seed);
                {
                    kzrtest::MxcsrScope keep;
                    const uint32_t before = kzrtest::GetMxcsr();
                    b.Run(c.fn);
                    EXPECT_EQ(before, kzrtest::GetMxcsr()) << Label(c, w, h, K);
                }
                b.Check(Label(c, w, h, K));
                if (::testing::Test::HasFailure()) return;
            }
    }
}

TEST(RowKernelInt, MatchesTheModel) { Sweep(false); }
TEST(ColumnKernelInt, MatchesTheModel) { Sweep(true); }

// Every footprint row between guard pages, starting right after one and,
// again, ending right before one: no load reaches outside any row, whatever
// the width's low bits, the worker or the blocks.
TEST(RowColumnKernelInt, ReadsOnlyTheFootprintRows) {
    const bool reduced = kzrtest::ReducedData();
    for (bool column : {false, true})
        for (const Callable& c : Kernels(column))
            for (Band::Layout layout : {Band::RowHead, Band::RowTail})
                for (int w : {8, 9, 10, 11, 12, 13, 14, 15, 16, 23, 31})
                    for (int K = 1; K <= 25; K += reduced ? 4 : 1) {
                        const int h = 1 + (w * K) % 3;
                        const int width = column && c.k.alpha ? 4 * (w - 7) : column ? w - 7 : w;
                        Band b(c.k, width, h, K, 0, 0, layout);
                        b.Fill((unsigned)(w * 100 + K));
                        b.Run(c.fn);
                        b.Check(Label(c, width, h, K) + (layout == Band::RowHead ? " rows after guards" : " rows before guards"));
                        if (HasFailure()) return;
                    }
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
                twoD[0].fn(b.src0, b.srcStep, w, h, &b.taps.back(), K, K, 1, b.dst0, b.dstStep, b.acc);
                ASSERT_EQ(0, memcmp(rowOut.data(), b.dst0, b.dstBytes)) << Label(c, w, h, K);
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
                const std::string what = Label(c, w, t.h, t.K) + " rc " + std::to_string(t.rc >> 13);
                kzrtest::MxcsrScope keep;
                kzrtest::SetMxcsr((kzrtest::GetMxcsr() & ~0x6000u) | t.rc);
                b.Run(c.fn);
                b.Check(what);  // the model rounds under the same mode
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
                    ASSERT_EQ(0x7fc01234u, kzrtest::Bits(b.acc[e])) << c.k.name << " K " << K;
                    ASSERT_EQ(Bytes(c.k.t) == 1 ? 0xa5 : Load(c.k.t, (const uint8_t*)"\xa5\xa5"), b.Out(0, e))
                        << c.k.name << " K " << K;
                }
            }
}

// Single taps over extreme samples: ties go away from zero, sums past the
// range saturate, 16u results clamp by the sign of the exact sum (two taps
// whose products cancel but for one unit), 16s keeps negative samples.
TEST(RowColumnKernelInt, TiesSaturationAndSigns) {
    const float taps[] = {0.5f, -0.5f, 1.0f, -1.0f, 2.5f, 300.0f, 1e30f, -1e30f, 0.49999997f, 65534.5f, -32767.5f};
    const int samples[] = {0, 1, -1, 2, 3, 127, 255, 32767, -32768, 65535, 65534, -2};
    for (bool column : {false, true})
        for (const Callable& c : Kernels(column)) {
            for (float tap : taps) {
                Band b(c.k, 12, 2, 1);
                b.SetAll([&](int r, int i) { return samples[(r * 5 + i) % 12]; });
                b.taps[0] = tap;
                b.Run(c.fn);
                b.Check(std::string(c.k.name) + " tap " + std::to_string(tap));
            }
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
