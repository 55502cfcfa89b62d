// The narrow-image AVX path (j7_ownCFilter32f_{8u,16u,16s}_C1R) against a
// scalar model of its steps: the 8-pixel, 4-pixel and last-pixels steps of
// every width, the kernel-width members (paired and chained orders of the
// additions), the conversion of each step (current rounding mode, what a
// NaN gives), guarded source, destination and work row; and through the 2-D
// filters, the AVX build's widths below 8.
#include <math.h>
#include <string.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kzrtest.h"

namespace {

typedef KzrStatusCode (*RowLoop)(const void*, int, void*, int, int, int, const float*, int, int, int, int, float*);

struct Type {
    const char* tag;
    int bytes;
    bool sign;
};
const Type kTypes[] = {{"8u", 1, false}, {"16u", 2, false}, {"16s", 2, true}};

RowLoop Find(const Type& t) {
    if (!kzrtest::CpuSupports(kzrtest::AllBuilds().back())) return nullptr;
    return reinterpret_cast<RowLoop>(kzrtest::Symbol(std::string("j7_ownCFilter32f_") + t.tag + "_C1R"));
}

double Get(const Type& t, const uint8_t* p, int i) {
    if (t.bytes == 1) return p[i];
    return t.sign ? (double)reinterpret_cast<const int16_t*>(p)[i] : (double)reinterpret_cast<const uint16_t*>(p)[i];
}
void Put(const Type& t, uint8_t* p, int i, int v) {
    if (t.bytes == 1) p[i] = (uint8_t)v;
    else if (t.sign) reinterpret_cast<int16_t*>(p)[i] = (int16_t)v;
    else reinterpret_cast<uint16_t*>(p)[i] = (uint16_t)v;
}

// ---------------------------------------------------------------------------
// The model. Steps: 8 (8-pixel), 4 (4-pixel), 1 (last pixels).

int StepOf(int x, int w) {
    if (x < (w & ~7)) return 8;
    if ((w & 4) && x < (w & ~7) + 4) return 4;
    return 1;
}
// Whether a step takes a kernel width as one paired block.
bool Specialised(const Type& t, int step, int kW) {
    if (step == 1) return kW == 5;
    return kW == 3 || kW == 5 || (step == 8 && kW == 7 && t.bytes == 1);
}
float Paired(float a, const float* q, int m) {
    a = a + q[0];
    if (m >= 3) a = a + (q[1] + q[2]);
    if (m >= 5) a = a + (q[3] + q[4]);
    if (m >= 7) a = a + (q[5] + q[6]);
    if (m == 8) a = a + q[7];
    return a;
}
float Chained(float a, const float* q, int r) {
    for (int j = 0; j < r && j < 3; ++j) a = a + q[j];
    if (r >= 5) a = a + (q[3] + q[4]);
    else if (r == 4) a = a + q[3];
    if (r == 7) a = a + (q[5] + q[6]);
    else if (r == 6) a = a + q[5];
    return a;
}

// The current-mode conversion of the path (nearest even under the default
// control, or toward zero), with each step's clamp.
double Convert(const Type& t, int step, float v, bool towardZero) {
    if (v != v) {
        if (step == 8) return t.bytes == 1 ? 0 : t.sign ? -32768 : 65535;
        if (step == 4) return t.bytes == 1 ? 255 : t.sign ? 32767 : 0;
        return t.bytes == 1 ? 0 : t.sign ? 32767 : 0;
    }
    const float c = t.bytes == 2 && !t.sign ? (v > 0.0f ? v : 0.0f) : (v < (t.bytes == 1 ? 255.0f : 32767.0f) ? v : (t.bytes == 1 ? 255.0f : 32767.0f));
    int64_t i;
    if (c >= 2147483648.0f || c < -2147483648.0f) {
        i = INT32_MIN;
    } else if (towardZero) {
        i = (int64_t)c;
    } else {
        const double f = floor((double)c), d = (double)c - f;
        i = (int64_t)(d > 0.5 ? f + 1 : d < 0.5 ? f : fmod(f, 2.0) == 0.0 ? f : f + 1);
    }
    auto sat = [](int64_t x, int64_t lo, int64_t hi) { return x < lo ? lo : x > hi ? hi : x; };
    if (t.bytes == 1) return (double)sat(sat(i, -32768, 32767), 0, 255);
    if (t.sign) return (double)sat(i, -32768, 32767);
    const int32_t biased = (int32_t)(uint32_t)((uint32_t)(int32_t)i - 32768u);
    return (double)((sat(biased, -32768, 32767) + 32768) & 0xffff);
}

// A narrow-path call on guarded images: the source footprint, destination
// and (for widths from 8) the work row each end at a guard page.
struct Case {
    Type t;
    int w, h, kW, kH, ax, ay;
    std::vector<float> k;
    int srcStep, dstStep;
    kzrtest::GuardedRegion src, dst;
    std::unique_ptr<kzrtest::GuardedBuffer<float>> work;
    Case(const Type& t_, int w_, int h_, int kW_, int kH_, int ax_, int ay_)
        : t(t_), w(w_), h(h_), kW(kW_), kH(kH_), ax(ax_), ay(ay_), k((size_t)kW_ * kH_),
          srcStep((w_ + kW_ - 1 + 3) * t_.bytes), dstStep((w_ + 1) * t_.bytes),
          src((size_t)(h_ + kH_ - 2) * srcStep + (size_t)(w_ + kW_ - 1) * t_.bytes),
          dst((size_t)(h_ - 1) * dstStep + (size_t)w_ * t_.bytes) {
        if (w >= 8) work.reset(new kzrtest::GuardedBuffer<float>((size_t)(w & ~7)));
    }
    uint8_t* S() const { return static_cast<uint8_t*>(src.data()); }
    uint8_t* D() const { return static_cast<uint8_t*>(dst.data()); }
    const uint8_t* SrcPtr() const { return S() + (size_t)(kH - 1 - ay) * srcStep + (size_t)(kW - 1 - ax) * t.bytes; }
    KzrStatusCode Run(RowLoop f, bool withWork = true) const {
        return f(SrcPtr(), srcStep, D(), dstStep, w, h, k.data(), kW, kH, ax, ay,
                 withWork && work ? work->data() : nullptr);
    }
    // The model's value of output (x, y).
    double Model(int x, int y, bool towardZero) const {
        const int step = StepOf(x, w);
        const bool spec = Specialised(t, step, kW);
        float acc = 0.0f, q[8];
        const float* last = k.data() + k.size() - 1;
        for (int i = 0; i < kH; ++i) {
            const uint8_t* row = S() + (size_t)(y + i) * srcStep;
            const float* tp = last - (size_t)i * kW;
            auto prod = [&](int j) { return (float)Get(t, row, x + j) * tp[-j]; };
            if (spec) {
                for (int j = 0; j < kW; ++j) q[j] = prod(j);
                acc = Paired(acc, q, kW);
                continue;
            }
            int c = 0;
            for (; c + 8 <= kW; c += 8) {
                for (int j = 0; j < 8; ++j) q[j] = prod(c + j);
                acc = Paired(acc, q, 8);
            }
            if (c < kW) {
                for (int j = 0; j < kW - c; ++j) q[j] = prod(c + j);
                acc = Chained(acc, q, kW - c);
            }
        }
        return Convert(t, step, acc, towardZero);
    }
    void Check(bool towardZero, const std::string& what) const {
        int bad = 0;
        for (int y = 0; y < h && bad < 3; ++y) {
            for (int x = 0; x < w && bad < 3; ++x) {
                const double want = Model(x, y, towardZero), got = Get(t, D() + (size_t)y * dstStep, x);
                if (want != got)
                    ++bad, ADD_FAILURE() << what << " at (" << x << "," << y << "): " << got << " want " << want;
            }
            if (y + 1 < h)
                for (int b = w * t.bytes; b < dstStep; ++b)
                    if (D()[(size_t)y * dstStep + b] != 0x5a) ++bad, ADD_FAILURE() << what << " wrote past row";
        }
    }
    // ties = false: samples over the type's range, inexact taps around a
    // total of 1, some negative. ties = true: taps of 0.1 and small samples,
    // so that many sums lie at a half up to the rounding of their additions,
    // which their order decides.
    void Randomise(unsigned seed, bool ties = false) {
        std::mt19937 rng(seed);
        const size_t n = ((size_t)(h + kH - 2) * srcStep + (size_t)(w + kW - 1) * t.bytes) / t.bytes;
        for (size_t i = 0; i < n; ++i) {
            int v;
            if (ties) v = (int)(rng() % 21) - (t.sign ? 10 : 0);
            else v = t.bytes == 1 ? (int)(rng() % 256) : t.sign ? (int)(rng() % 65536) - 32768 : (int)(rng() % 65536);
            Put(t, S(), (int)i, v);
        }
        std::uniform_real_distribution<float> u(-0.4f, 1.0f);
        for (float& v : k) v = ties ? 0.1f : u(rng) * 2.0f / (float)k.size();
        memset(D(), 0x5a, (size_t)(h - 1) * dstStep + (size_t)w * t.bytes);
    }
};

// Whether the SSE unit honours the rounding control (not under the memory
// checker, which rounds to nearest whatever MXCSR says).
bool RoundingControlHonoured() {
    kzrtest::MxcsrScope scope;
    kzrtest::SetMxcsr(kzrtest::GetMxcsr() | 0x6000u);
    volatile float a = 1.0f, b = 3.0f;
    const float q = a / b;
    return kzrtest::Bits(q) == 0x3eaaaaaau;
}

// Every width from 1 to 17 (the 8-pixel step from 8, the 4-pixel step when
// bit 2 is set, 1 to 3 last pixels), every member's kernel width, several
// heights and anchors, in the default rounding mode and toward zero.
TEST(FilterNarrow, MatchesModelOfItsSteps) {
    const bool reduced = kzrtest::ReducedData();
    for (const Type& t : kTypes) {
        RowLoop f = Find(t);
        if (f == nullptr) return;
        unsigned seed = 1;
        for (int w = 1; w <= 17; ++w)
            for (int kW : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 15, 16, 19}) {
                if (reduced && w > 8 && kW > 9) continue;
                for (int kH : {1, 3})
                    for (bool ties : {false, true}) {
                        Case c(t, w, 3, kW, kH, kW / 2, kH - 1);
                        c.Randomise(seed++, ties);
                        const uint32_t csr = kzrtest::GetMxcsr();
                        ASSERT_EQ(kzrStsNoErr, c.Run(f));
                        EXPECT_EQ(csr, kzrtest::GetMxcsr());
                        c.Check(false, std::string(t.tag) + " w " + std::to_string(w) + " kW " + std::to_string(kW) +
                                           " kH " + std::to_string(kH) + (ties ? " ties" : ""));
                    }
            }
        if (RoundingControlHonoured()) {
            kzrtest::MxcsrScope scope;
            kzrtest::SetMxcsr(kzrtest::GetMxcsr() | 0x6000u);
            for (int w : {5, 13})
                for (int kW : {3, 5, 7, 10}) {
                    Case c(t, w, 3, kW, 2, 0, 0);
                    c.Randomise(100 + w + kW);
                    ASSERT_EQ(kzrStsNoErr, c.Run(f));
                    c.Check(true, std::string(t.tag) + " toward zero");
                }
        }
        if (HasFailure()) return;
    }
}

// The order of additions matters: a 3 x 1 kernel of 0.1 on footprints
// (2, 10, 13) gives 2.5000002 in the paired order (4-pixel step) and 2.5 in
// the chained order (last pixels): 3 and 2.
TEST(FilterNarrow, PairedAndChainedOrders) {
    RowLoop f = Find(kTypes[0]);
    if (f == nullptr) return;
    const uint8_t src[7] = {2, 10, 13, 0, 2, 10, 13};
    const float k[3] = {0.1f, 0.1f, 0.1f};
    uint8_t dst[5];
    ASSERT_EQ(kzrStsNoErr, f(src, 7, dst, 5, 5, 1, k, 3, 1, 2, 0, nullptr));
    const uint8_t want[5] = {3, 2, 2, 1, 2};
    EXPECT_EQ(0, memcmp(want, dst, 5)) << (int)dst[0] << (int)dst[1] << (int)dst[2] << (int)dst[3] << (int)dst[4];
}

// Saturation and what a NaN gives in each step (width 13: pixels 0-7 the
// 8-pixel step, 8-11 the 4-pixel step, 12 the last); a height of 0 writes
// nothing; without a work row a band of 8 or more pixels takes the
// reference loop (ties to even, NaN to 0).
TEST(FilterNarrow, ConversionsByStep) {
    for (const Type& t : kTypes) {
        RowLoop f = Find(t);
        if (f == nullptr) return;
        const float sums[] = {-3.0f, 300.0f, 40000.0f, -40000.0f, 65536.0f, 3e9f, -0.7f, 65535.6f, INFINITY,
                              -INFINITY, NAN, 2.5f, 3.5f, -2.5f, 254.5f};
        for (float v : sums) {
            Case c(t, 13, 2, 1, 1, 0, 0);
            for (int i = 0; i < c.srcStep / t.bytes + 13; ++i) Put(t, c.S(), i, 1);
            c.k[0] = v;
            memset(c.D(), 0x5a, (size_t)c.dstStep + 13 * t.bytes);
            ASSERT_EQ(kzrStsNoErr, c.Run(f));
            c.Check(false, std::string(t.tag) + " sum " + std::to_string(v));
            // No work row: the reference loop.
            ASSERT_EQ(kzrStsNoErr, c.Run(f, false));
            for (int x = 0; x < 13; ++x) {
                const double lo = t.bytes == 1 ? 0 : t.sign ? -32768 : 0, hi = t.bytes == 1 ? 255 : t.sign ? 32767 : 65535;
                double want;
                if (v != v) want = 0;
                else if (v >= hi) want = hi;
                else if (v <= lo) want = lo;
                else want = Convert(t, 4, v, false);
                EXPECT_EQ(want, Get(t, c.D(), x)) << t.tag << " reference loop, sum " << v;
            }
        }
        Case c(t, 5, 1, 3, 1, 1, 0);
        memset(c.D(), 0x5a, 5 * t.bytes);
        ASSERT_EQ(kzrStsNoErr, f(c.SrcPtr(), c.srcStep, c.D(), c.dstStep, 5, 0, c.k.data(), 3, 1, 1, 0, nullptr));
        for (int b = 0; b < 5 * t.bytes; ++b) EXPECT_EQ(0x5a, c.D()[b]);
    }
}

}  // namespace
