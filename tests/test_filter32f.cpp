// Float-kernel filters (2-D, row and column; 32f images, and 16-bit images
// for the column form) on every build: results against a double-precision
// convolution over guarded images, destination bytes outside the region and
// alpha kept, the argument checks in their order, the thread split, the
// caller's floating-point control in the workers, steps that are not whole
// elements, and a failing allocator.
#include <float.h>
#include <math.h>
#include <omp.h>
#include <stdlib.h>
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

using kzrtest::Bits;

using filttest::Form;

// One entry under test: its name, form, sample type, floats per pixel and
// whether the fourth channel is kept.
struct Entry {
    const char* name;
    Form form;
    int elem;  // bytes per sample: 4 float, 2 (16s), -2 (16u)
    int ch;
    bool alpha;
};

const Entry kEntries[] = {
    {"kzriFilter_32f_C1R", Form::TwoD, 4, 1, false},
    {"kzriFilter_32f_C3R", Form::TwoD, 4, 3, false},
    {"kzriFilter_32f_C4R", Form::TwoD, 4, 4, false},
    {"kzriFilter_32f_AC4R", Form::TwoD, 4, 4, true},
    {"kzriFilterRow_32f_C1R", Form::Row, 4, 1, false},
    {"kzriFilterRow_32f_C3R", Form::Row, 4, 3, false},
    {"kzriFilterRow_32f_C4R", Form::Row, 4, 4, false},
    {"kzriFilterRow_32f_AC4R", Form::Row, 4, 4, true},
    {"kzriFilterColumn_32f_C1R", Form::Column, 4, 1, false},
    {"kzriFilterColumn_32f_C3R", Form::Column, 4, 3, false},
    {"kzriFilterColumn_32f_C4R", Form::Column, 4, 4, false},
    {"kzriFilterColumn_32f_AC4R", Form::Column, 4, 4, true},
    {"kzriFilterColumn32f_16s_C1R", Form::Column, 2, 1, false},
    {"kzriFilterColumn32f_16s_C3R", Form::Column, 2, 3, false},
    {"kzriFilterColumn32f_16s_C4R", Form::Column, 2, 4, false},
    {"kzriFilterColumn32f_16s_AC4R", Form::Column, 2, 4, true},
    {"kzriFilterColumn32f_16u_C1R", Form::Column, -2, 1, false},
    {"kzriFilterColumn32f_16u_C3R", Form::Column, -2, 3, false},
    {"kzriFilterColumn32f_16u_C4R", Form::Column, -2, 4, false},
    {"kzriFilterColumn32f_16u_AC4R", Form::Column, -2, 4, true},
};

using Callable = filttest::Callable<Entry>;
using filttest::Label;

std::vector<Callable> AllCallables() { return filttest::AllCallables(kEntries); }

int Bytes(const Entry& e) { return e.elem < 0 ? -e.elem : e.elem; }

// A filter problem: the source footprint (placed so that its last row ends
// at a guard page), the destination (its last row too), kernel and anchor.
struct Problem {
    Entry entry;
    int w, h, kW, kH, ax, ay;
    int srcPad, dstPad;  // bytes after each row
    std::vector<float> kernel;
    std::unique_ptr<kzrtest::GuardedRegion> src, dst;
    int srcStep = 0, dstStep = 0;
    size_t srcBytes = 0, dstBytes = 0;

    Problem(const Entry& e, int w_, int h_, int kW_, int kH_, int ax_, int ay_, unsigned seed, int srcPad_ = 0,
            int dstPad_ = 8)
        : entry(e), w(w_), h(h_), kW(kW_), kH(kH_), ax(ax_), ay(ay_), srcPad(srcPad_), dstPad(dstPad_) {
        const int b = Bytes(e);
        srcStep = (w + kW - 1) * e.ch * b + srcPad;
        dstStep = w * e.ch * b + dstPad;
        srcBytes = (size_t)(h + kH - 2) * srcStep + (size_t)(w + kW - 1) * e.ch * b;
        dstBytes = (size_t)(h - 1) * dstStep + (size_t)w * e.ch * b;
        src.reset(new kzrtest::GuardedRegion(srcBytes));
        dst.reset(new kzrtest::GuardedRegion(dstBytes));
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        uint8_t* s = static_cast<uint8_t*>(src->data());
        for (size_t i = 0; i < srcBytes / b; ++i) {
            if (e.elem == 4) reinterpret_cast<float*>(s)[i] = u(rng);
            else if (e.elem == 2) reinterpret_cast<int16_t*>(s)[i] = (int16_t)(rng() % 2001) - 1000;
            else reinterpret_cast<uint16_t*>(s)[i] = (uint16_t)(rng() % 3001);
        }
        kernel.resize((size_t)kW * kH);
        for (float& k : kernel) k = u(rng);
        memset(dst->data(), 0x5a, dstBytes);
    }
    // Source pointer: the footprint origin moved by the anchor.
    const uint8_t* SrcPtr() const {
        return static_cast<const uint8_t*>(src->data()) + (size_t)(kH - 1 - ay) * srcStep +
               (size_t)(kW - 1 - ax) * entry.ch * Bytes(entry);
    }
    uint8_t* DstPtr() const { return static_cast<uint8_t*>(dst->data()); }
    double Sample(const uint8_t* row, int i) const {
        if (entry.elem == 4) return reinterpret_cast<const float*>(row)[i];
        if (entry.elem == 2) return reinterpret_cast<const int16_t*>(row)[i];
        return reinterpret_cast<const uint16_t*>(row)[i];
    }
    KzrStatusCode Run(const Callable& c) const {
        return c(SrcPtr(), srcStep, DstPtr(), dstStep, {w, h}, kernel.data(), kW, kH, ax, ay);
    }
    // Output (x, y, channel) in double, with the sum of the absolute products.
    double Expected(int x, int y, int c, double* mag) const {
        const uint8_t* base = static_cast<const uint8_t*>(src->data());
        double s = 0.0, m = 0.0;
        for (int i = 0; i < kH; ++i)
            for (int j = 0; j < kW; ++j) {
                const double p = Sample(base + (size_t)(y + i) * srcStep, (x + j) * entry.ch + c) *
                                 kernel[(size_t)kW * kH - 1 - (i * kW + j)];
                s += p;
                m += fabs(p);
            }
        *mag = m;
        return s;
    }
};

// Checks every destination sample against the double-precision result;
// bytes past each row and, for AC4, the alpha samples keep the fill.
void CheckResult(const Problem& p, const std::string& what) {
    const Entry& e = p.entry;
    auto sample = [&](const uint8_t* row, int x, int y, int c) {
        double mag;
        const double want = p.Expected(x, y, c, &mag);
        const double got = p.Sample(row, x * e.ch + c);
        double tol;
        double expect = want;
        if (e.elem == 4) {
            tol = 1e-6 * (p.kW * p.kH + 2) * mag + 1e-30;
        } else {
            const double lo = e.elem == 2 ? -32768 : 0, hi = e.elem == 2 ? 32767 : 65535;
            expect = want < lo ? lo : want > hi ? hi : want;
            tol = 1.0;
        }
        if (fabs(got - expect) <= tol) return true;
        ADD_FAILURE() << what << " at (" << x * e.ch + c << ", " << y << "): " << got << " want " << expect;
        return false;
    };
    filttest::CheckRows(p.DstPtr(), p.dstStep, p.w, p.h, e.ch, Bytes(e), e.alpha, 0x5a, what, sample);
}

// Region and kernel shapes around every path's thresholds: AVX kernels from
// 8 wide (and 4 taps one-channel 2-D), SSSE3-tier kernels wider than the
// kernel (by more than 8 for one channel), modules from 16 / 6 / 4 wide and
// 3 taps, row modules from 16 wide, stack and heap kernel copies.
struct Shape {
    int w, h, kW, kH;
};
const Shape k2D[] = {{1, 1, 1, 1}, {3, 2, 2, 3}, {7, 3, 3, 3}, {8, 2, 4, 1},  {12, 2, 3, 3}, {16, 2, 3, 2},
                     {13, 2, 5, 2}, {14, 2, 5, 2}, {15, 2, 10, 1}, {18, 2, 10, 2}, {19, 3, 10, 2}, {6, 2, 7, 2},
                     {8, 2, 7, 1},  {5, 1, 7, 2},  {21, 3, 9, 3},  {33, 4, 17, 2}, {9, 2, 16, 1}};
const Shape k1D[] = {{1, 2, 1, 1},  {1, 2, 2, 1},  {2, 2, 3, 1},  {4, 2, 3, 1},  {7, 3, 3, 1},  {8, 2, 3, 1},
                     {15, 2, 3, 1}, {16, 2, 3, 1}, {16, 2, 2, 1}, {17, 2, 8, 1}, {20, 3, 19, 1}, {9, 2, 10, 1},
                     {3, 2, 7, 1},  {33, 2, 65, 1}, {5, 2, 17, 1}, {24, 2, 5, 1}};

TEST(Filter32f, ResultsMatchDoubleConvolution) {
    unsigned seed = 1;
    for (const Callable& c : AllCallables()) {
        auto run = [&](int w, int h, int kW, int kH, int ax, int ay, int srcPad) {
            Problem p(c.entry, w, h, kW, kH, ax, ay, seed++, srcPad);
            ASSERT_EQ(kzrStsNoErr, p.Run(c)) << Label(c);
            CheckResult(p, Label(c) + " " + std::to_string(w) + "x" + std::to_string(h) + " k" +
                               std::to_string(kW) + "x" + std::to_string(kH) + " a" + std::to_string(ax) + "," +
                               std::to_string(ay));
        };
        if (c.entry.form == Form::TwoD) {
            for (const Shape& s : k2D) {
                run(s.w, s.h, s.kW, s.kH, s.kW - 1, s.kH - 1, 0);
                run(s.w, s.h, s.kW, s.kH, s.kW / 2, s.kH / 2, 16);
            }
        } else {
            for (const Shape& s : k1D) {
                const bool row = c.entry.form == Form::Row;
                const int L = s.kW;
                run(s.w, s.h, row ? L : 1, row ? 1 : L, row ? L - 1 : 0, row ? 0 : L - 1, 0);
                run(s.w, s.h, row ? L : 1, row ? 1 : L, row ? L / 2 : 0, row ? 0 : L / 2, 4);
            }
        }
        if (HasFailure()) return;
    }
}

// The frame's checks: null pointers (source, destination, kernel), sizes,
// then steps; the exact minimum steps pass and one byte less fails.
TEST(Filter32f, ChecksInOrder) {
    for (const Callable& c : AllCallables()) {
        const bool twoD = c.entry.form == Form::TwoD;
        const int kW = twoD ? 3 : c.entry.form == Form::Row ? 3 : 1;
        const int kH = twoD ? 2 : c.entry.form == Form::Row ? 1 : 3;
        Problem p(c.entry, 5, 2, kW, kH, kW - 1, kH - 1, 7);
        const void* s = p.SrcPtr();
        void* d = p.DstPtr();
        const float* k = p.kernel.data();
        const int b = Bytes(c.entry) * c.entry.ch;
        const int minSrc = (c.entry.form == Form::Column ? 5 : 5 + kW - 1) * b, minDst = 5 * b;
        const std::string l = Label(c);
        EXPECT_EQ(kzrStsNullPtrErr, c(nullptr, minSrc, d, minDst, {5, 2}, k, kW, kH, 0, 0)) << l;
        EXPECT_EQ(kzrStsNullPtrErr, c(s, minSrc, nullptr, minDst, {5, 2}, k, kW, kH, 0, 0)) << l;
        EXPECT_EQ(kzrStsNullPtrErr, c(s, minSrc, d, minDst, {5, 2}, nullptr, kW, kH, 0, 0)) << l;
        const bool wide = c.entry.ch != 4 && c.entry.ch != 1 && c.entry.form == Form::Column;
        // C3R/C4R column wrappers test the width before the pointers.
        EXPECT_EQ(wide || (c.entry.form == Form::Column && c.entry.ch == 4 && !c.entry.alpha) ? kzrStsSizeErr
                                                                                            : kzrStsNullPtrErr,
                  c(s, 0, d, 0, {0, 2}, nullptr, kW, kH, 0, 0))
            << l;
        EXPECT_EQ(kzrStsSizeErr, c(s, 0, d, 0, {0, 2}, k, kW, kH, 0, 0)) << l;
        EXPECT_EQ(kzrStsSizeErr, c(s, 0, d, 0, {5, 0}, k, kW, kH, 0, 0)) << l;
        if (c.entry.form == Form::Column) {
            EXPECT_EQ(kzrStsSizeErr, c(s, 0, d, 0, {5, 2}, k, 1, 0, 0, 0)) << l;
        } else {
            EXPECT_EQ(kzrStsSizeErr, c(s, 0, d, 0, {5, 2}, k, 0, kH, 0, 0)) << l;
            if (twoD) EXPECT_EQ(kzrStsSizeErr, c(s, 0, d, 0, {5, 2}, k, kW, 0, 0, 0)) << l;
        }
        EXPECT_EQ(kzrStsStepErr, c(s, minSrc - 1, d, minDst, {5, 2}, k, kW, kH, kW - 1, kH - 1)) << l;
        EXPECT_EQ(kzrStsStepErr, c(s, minSrc, d, minDst - 1, {5, 2}, k, kW, kH, kW - 1, kH - 1)) << l;
        EXPECT_EQ(kzrStsNoErr, c(s, minSrc, d, minDst, {5, 2}, k, kW, kH, kW - 1, kH - 1)) << l;
        // A width too large to count in bytes is a step error, never a wrap.
        EXPECT_EQ(kzrStsStepErr, c(s, INT32_MAX, d, INT32_MAX, {INT32_MAX / 2 + 1, 2}, k, kW, kH, 0, 0)) << l;
    }
}

// Steps that are not whole elements act as the next smaller whole number on
// every path: the result equals the call with the rounded steps.
TEST(Filter32f, StepsRoundDownToWholeElements) {
    for (const Callable& c : AllCallables()) {
        const int b = Bytes(c.entry);
        if (b == 1) continue;
        for (const Shape& s : {Shape{20, 3, 3, 3}, Shape{9, 3, 5, 1}}) {
            const int kW = c.entry.form == Form::Column ? 1 : s.kW;
            const int kH = c.entry.form == Form::TwoD ? s.kH : c.entry.form == Form::Row ? 1 : s.kW;
            Problem p(c.entry, s.w, s.h, kW, kH, kW - 1, kH - 1, 3, 4 * b, 4 * b);
            ASSERT_EQ(kzrStsNoErr, p.Run(c));
            std::vector<uint8_t> want(static_cast<uint8_t*>(p.dst->data()),
                                      static_cast<uint8_t*>(p.dst->data()) + p.dstBytes);
            memset(p.dst->data(), 0x5a, p.dstBytes);
            ASSERT_EQ(kzrStsNoErr, c(p.SrcPtr(), p.srcStep + b - 1, p.DstPtr(), p.dstStep + b - 1,
                                     {s.w, s.h}, p.kernel.data(), kW, kH, kW - 1, kH - 1));
            EXPECT_EQ(0, memcmp(want.data(), p.dst->data(), p.dstBytes)) << Label(c);
        }
    }
}

// Bands: one to nine threads, and more threads than rows, give the same
// bits and leave the same MXCSR, on 65 rows (every band but the last has
// an even row count, the last an odd one). The float entries' last two
// source rows hold the largest float under positive taps, so only the last
// band raises the overflow flag, which the caller must see as after a
// one-thread call.
TEST(Filter32f, ThreadSplitDoesNotChangeResults) {
    const int h = 65;
    for (const Callable& c : AllCallables()) {
        const int kW = c.entry.form == Form::Column ? 1 : 3;
        const int kH = c.entry.form == Form::Row ? 1 : 5;
        Problem p(c.entry, 64, h, kW, kH, kW / 2, kH / 2, 11);
        const bool overflow = c.entry.elem == 4;
        if (overflow) {
            for (float& k : p.kernel) k = 0.6f + 0.35f * fabsf(k);
            float* s = reinterpret_cast<float*>(p.src->data());
            const size_t rowFloats = (size_t)p.srcStep / 4, last = (size_t)(h + kH - 2);
            for (size_t y = last - 1; y <= last; ++y)
                for (size_t i = 0; i < (size_t)(p.w + kW - 1) * c.entry.ch; ++i) s[y * rowFloats + i] = FLT_MAX;
        }
        // More threads than rows for one entry of each form.
        const bool many = c.build.id == kzrtest::SupportedBuilds().back().id && c.entry.ch == 1;
        const uint32_t csr =
            kzrtest::ExpectSameAtThreadCounts(many, p.DstPtr(), p.dstBytes, [&] { return p.Run(c); }, Label(c));
        if (overflow && kzrtest::ExactFpEnvironment()) EXPECT_NE(0u, csr & 0x8) << Label(c) << ": no overflow";
    }
}

// A failing allocator: no scratch block and no heap kernel copy. Every entry
// still filters the whole region and reports success, and frees nothing it
// did not get.
TEST(Filter32f, AllocationFailureFallsBackToReferenceLoop) {
    for (const Callable& c : AllCallables()) {
        const bool row = c.entry.form == Form::Row, col = c.entry.form == Form::Column;
        // Heap kernel copies from 65 taps (row and column modules), slices
        // for the 2-D modules and the 16-bit column paths.
        const int L = row || col ? 65 : 3;
        const int kW = col ? 1 : L, kH = row ? 1 : col ? L : 3;
        Problem p(c.entry, 20, 70, kW, kH, kW - 1, kH - 1, 5);
        KzrStatusCode st, st2;
        int allocs, frees;
        {
            alloctest::CountingAllocator alloc;
            alloc.Fail(true);
            st = p.Run(c);
            alloc.Fail(false);
            st2 = p.Run(c);
            allocs = alloc.allocs();
            frees = alloc.frees();
        }
        EXPECT_EQ(kzrStsNoErr, st) << Label(c);
        EXPECT_EQ(kzrStsNoErr, st2) << Label(c);
        EXPECT_EQ(allocs, frees) << Label(c);
        CheckResult(p, Label(c) + " without scratch");
    }
}

// The column C3R and C4R forms are the C1R form on three or four times as
// many samples; C4R writes the fourth channel, AC4R keeps it.
TEST(Filter32f, WideColumnFormsEqualOneChannel) {
    for (const Callable& c : AllCallables()) {
        if (c.entry.form != Form::Column || c.entry.ch == 1 || c.entry.alpha) continue;
        const Entry one = {"", Form::Column, c.entry.elem, 1, false};
        std::string name = c.entry.name;
        name.replace(name.size() - 3, 3, "C1R");
        void* fn1 = kzrtest::Symbol(std::string(c.build.name) + "_" + name);
        ASSERT_NE(nullptr, fn1);
        const Callable c1 = {one, c.build, fn1};
        for (int w : {3, 22}) {
            Problem p(c.entry, w, 3, 1, 4, 0, 2, 9);
            ASSERT_EQ(kzrStsNoErr, p.Run(c));
            std::vector<uint8_t> want(static_cast<uint8_t*>(p.dst->data()),
                                      static_cast<uint8_t*>(p.dst->data()) + p.dstBytes);
            memset(p.dst->data(), 0x5a, p.dstBytes);
            ASSERT_EQ(kzrStsNoErr, c1(p.SrcPtr(), p.srcStep, p.DstPtr(), p.dstStep, {w * c.entry.ch, 3},
                                      p.kernel.data(), 1, 4, 0, 2));
            EXPECT_EQ(0, memcmp(want.data(), p.dst->data(), p.dstBytes)) << Label(c);
        }
    }
}

// 16-bit results at ties: the reference loops (and modules under the default
// control) round to even; the AVX kernels half away from zero.
TEST(Filter32f, SixteenBitTiesByPath) {
    const float half = 0.5f;
    for (const Callable& c : AllCallables()) {
        if (c.entry.form != Form::Column || c.entry.elem == 4 || c.entry.ch != 1) continue;
        const bool avx = c.build.id == 7;
        if (c.entry.elem == 2) {
            const int16_t s[4] = {1, 3, -1, -3};
            int16_t d[4];
            ASSERT_EQ(kzrStsNoErr, c(s, 8, d, 8, {4, 1}, &half, 1, 1, 0, 0));
            const int16_t even[4] = {0, 2, 0, -2}, away[4] = {1, 2, -1, -2};
            EXPECT_EQ(0, memcmp(avx ? away : even, d, 8)) << Label(c) << " " << d[0] << d[1] << d[2] << d[3];
        } else {
            const uint16_t s[3] = {1, 3, 5};
            uint16_t d[3];
            ASSERT_EQ(kzrStsNoErr, c(s, 6, d, 6, {3, 1}, &half, 1, 1, 0, 0));
            const uint16_t even[3] = {0, 2, 2}, away[3] = {1, 2, 3};
            EXPECT_EQ(0, memcmp(avx ? away : even, d, 6)) << Label(c);
        }
    }
}

// AC4: alpha bit patterns (negative zero, NaN payloads) survive every path.
TEST(Filter32f, AlphaKeepsItsBits) {
    const uint32_t patterns[] = {0x80000000u, 0x7fa00001u, 0xffc00002u, 0x00000001u};
    for (const Callable& c : AllCallables()) {
        if (!c.entry.alpha || c.entry.elem != 4) continue;
        for (int w : {1, 4, 9, 20}) {
            const int kW = c.entry.form == Form::Column ? 1 : 3, kH = c.entry.form == Form::Row ? 1 : 3;
            Problem p(c.entry, w, 2, kW, kH, kW - 1, kH - 1, 13);
            float* d = reinterpret_cast<float*>(p.DstPtr());
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < w; ++x)
                    memcpy(d + (size_t)y * p.dstStep / 4 + 4 * x + 3, &patterns[(x + y) % 4], 4);
            ASSERT_EQ(kzrStsNoErr, p.Run(c));
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < w; ++x)
                    EXPECT_EQ(patterns[(x + y) % 4], Bits(d[(size_t)y * p.dstStep / 4 + 4 * x + 3])) << Label(c);
        }
    }
}

}  // namespace
