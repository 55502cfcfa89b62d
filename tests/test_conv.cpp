// Linear convolution: the direct kernels against a scalar model of their
// per-output sums (bit for bit, any lengths, destination alignment and
// previous contents), the AVX parts against the whole, the double kernel,
// the cyclic kernels, and the checked entry: argument checks, the direct
// method bit for bit against the chunked model, the FFT methods at their
// thresholds against a double-precision sum, swapped inputs, thread counts
// (results and the flags the caller gets), memory failure and dispatch.
#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "kzrtest.h"

namespace {

using kzrtest::Bits;
using kzrtest::Build;

typedef KzrStatusCode (*ConvFn)(const float*, int, const float*, int, float*);
typedef void (*KernelFn)(const float*, int, const float*, int, float*);
typedef void (*Kernel64Fn)(const double*, int, const double*, int, double*);
typedef KzrStatusCode (*AllocRFn)(KzrFftRealSpec**, int, KzrFftFlag, KzrAlgorithmHint);
typedef KzrStatusCode (*FreeRFn)(KzrFftRealSpec*);

template <class T>
T Ld(const T* p) {
    T v;
    memcpy(&v, p, sizeof(T));
    return v;
}
template <class T>
void St(T* p, T v) {
    memcpy(p, &v, sizeof(T));
}

uint32_t g_seed = 777u;
float Rand() {
    g_seed = g_seed * 1664525u + 1013904223u;
    return (float)((int32_t)(g_seed >> 8) - (1 << 23)) / (float)(1 << 23);
}
template <class T>
void Fill(T* p, size_t n) {
    for (size_t i = 0; i < n; ++i) St(p + i, (T)Rand());
}

// The kernels' sums: the longer input as signal (the first when equally
// long), per output s = 0, taps from the highest valid down, then y += s.
template <class T>
void ModelKernel(const T* x, int64_t xLen, const T* h, int64_t hLen, T* y) {
    if (xLen < hLen) {
        std::swap(x, h);
        std::swap(xLen, hLen);
    }
    for (int64_t n = 0; n < xLen + hLen - 1; ++n) {
        T s = 0;
        for (int64_t j = std::min(n, hLen - 1); j >= std::max<int64_t>(0, n - xLen + 1); --j)
            s = s + Ld(h + j) * Ld(x + n - j);
        St(y + n, Ld(y + n) + s);
    }
}

// The entry's direct method: whole, or chunks of 4096 long samples that add
// onto the previous chunk's last outputs.
std::vector<float> ModelDirect(const float* a, int la, const float* b, int lb) {
    const float* x = la >= lb ? a : b;
    const float* h = la >= lb ? b : a;
    const int nL = std::max(la, lb), nS = std::min(la, lb);
    std::vector<float> y((size_t)nL + nS - 1, 0.0f);
    for (int p = 0; p < nL; p += 4096)
        ModelKernel(x + p, std::min(4096, nL - p), h, nS, y.data() + p);
    return y;
}

// Double-precision sums and, per output, the sum of absolute products.
struct Exact {
    std::vector<double> v, mag;
};
Exact Reference(const float* a, int la, const float* b, int lb) {
    Exact e;
    e.v.assign((size_t)la + lb - 1, 0.0);
    e.mag.assign(e.v.size(), 0.0);
    for (int i = 0; i < la; ++i)
        for (int j = 0; j < lb; ++j) {
            const double p = (double)a[i] * b[j];
            e.v[i + j] += p;
            e.mag[i + j] += fabs(p);
        }
    return e;
}

// The FFT methods' error grows with the whole spectrum, not per output: the
// bound is relative to the largest output magnitude.
void ExpectNear(const Exact& e, const float* got, double rel, const std::string& what) {
    const double scale = *std::max_element(e.mag.begin(), e.mag.end());
    int bad = 0;
    for (size_t n = 0; n < e.v.size() && bad < 5; ++n)
        if (!(fabs(got[n] - e.v[n]) <= rel * scale)) {
            ADD_FAILURE() << what << " output " << n << ": " << got[n] << " vs " << e.v[n];
            ++bad;
        }
}

// --- direct kernels ---------------------------------------------------------

struct KernelCase {
    int xLen, hLen;
    size_t yOffset;  // bytes past a 64-byte boundary
};
const KernelCase kKernelCases[] = {
    {1, 1, 0},     {1, 6, 4},    {6, 1, 0},      {7, 3, 0},     {3, 7, 4},    {5, 40, 8},  {8, 8, 0},
    {9, 4, 12},    {17, 16, 4},  {40, 9, 0},     {33, 33, 4},   {100, 63, 0}, {64, 65, 4}, {257, 256, 0},
    {1000, 17, 4}, {131, 5, 2},  {4096, 10, 0},  {77, 200, 4},  {45, 45, 2},
};

// One build's direct kernel on every case of the table: x and h alone in
// their heap blocks (xOff and hOff bytes past 64), y holding start x n
// before the call (the kernel adds to it); every output has the model's bits.
template <class T>
void ExpectKernelAddsModel(const kzrtest::BuildFn<void (*)(const T*, int, const T*, int, T*)>& k, size_t xOff,
                           size_t hOff, size_t yAlignMask, T start) {
    for (const KernelCase& c : kKernelCases) {
        const size_t nY = (size_t)c.xLen + c.hLen - 1;
        kzrtest::ExactBuffer<T> x(c.xLen, xOff), h(c.hLen, hOff);
        Fill(x.data(), c.xLen);
        Fill(h.data(), c.hLen);
        const size_t yOffset = c.yOffset & yAlignMask;
        kzrtest::ExactRegion yr(nY * sizeof(T), yOffset);
        T* y = static_cast<T*>(yr.data());
        std::vector<T> want(nY);
        for (size_t n = 0; n < nY; ++n) St(y + n, want[n] = (T)n * start);
        ModelKernel(x.data(), c.xLen, h.data(), c.hLen, want.data());
        k.fn(x.data(), c.xLen, h.data(), c.hLen, y);
        for (size_t n = 0; n < nY; ++n) {
            const T got = Ld(y + n);
            ASSERT_EQ(0, memcmp(&want[n], &got, sizeof(T)))
                << k.build.name << " " << c.xLen << "x" << c.hLen << " offset " << yOffset << " output " << n
                << ": " << want[n] << " vs " << got;
        }
    }
}

TEST(ConvKernel, EveryBuildAddsTheModelSums) {
    for (auto& k : kzrtest::Builds<KernelFn>("ownConv_32f", "j2 j4 j6 j7"))
        ExpectKernelAddsModel(k, 4, 8, ~(size_t)0, 0.25f);
}

TEST(ConvKernel, ModelIsTheConvolution) {
    std::vector<float> x(300), h(70), y(369, 0.0f);
    Fill(x.data(), x.size());
    Fill(h.data(), h.size());
    ModelKernel(x.data(), 300, h.data(), 70, y.data());
    const Exact e = Reference(x.data(), 300, h.data(), 70);
    for (size_t n = 0; n < y.size(); ++n) ASSERT_NEAR(e.v[n], y[n], 1e-6 * e.mag[n] + 1e-30) << n;
}

TEST(ConvKernel, AvxPartsGiveTheBitsOfTheWhole) {
    typedef void (*TriFn)(const float*, const float*, float*, int);
    typedef void (*FullFn)(const float*, const float*, float*, int, int);
    auto whole = kzrtest::Builds<KernelFn>("ownConv_32f", "j2 j4 j6 j7");
    auto lt = kzrtest::Builds<TriFn>("ownconvLTriangle_32f", "j7");
    auto mid = kzrtest::Builds<FullFn>("ownconvFilter_32f", "j7");
    auto rt = kzrtest::Builds<TriFn>("ownconvRTriangle_32f", "j7");
    if (lt.empty()) GTEST_SKIP() << "no AVX";
    for (auto c : {KernelCase{1, 1, 0}, KernelCase{20, 1, 0}, KernelCase{9, 9, 0}, KernelCase{50, 13, 0},
                   KernelCase{300, 64, 0}, KernelCase{41, 40, 0}}) {
        const int nY = c.xLen + c.hLen - 1;
        std::vector<float> x(c.xLen), h(c.hLen), want(nY, 1.0f), got(nY, 1.0f);
        Fill(x.data(), x.size());
        Fill(h.data(), h.size());
        whole.back().fn(x.data(), c.xLen, h.data(), c.hLen, want.data());
        const int m = c.hLen - 1;
        kzrtest::ExactBuffer<float> xs(c.xLen), hs(c.hLen);
        memcpy(xs.data(), x.data(), sizeof(float) * c.xLen);
        memcpy(hs.data(), h.data(), sizeof(float) * c.hLen);
        if (m > 0) {
            kzrtest::ExactBuffer<float> xl(m), hl(m);
            memcpy(xl.data(), x.data(), sizeof(float) * m);
            memcpy(hl.data(), h.data(), sizeof(float) * m);
            lt[0].fn(xl.data(), hl.data(), got.data(), m);
            kzrtest::ExactBuffer<float> xr(m);
            memcpy(xr.data(), x.data() + c.xLen - m, sizeof(float) * m);
            rt[0].fn(xr.data(), hs.data(), got.data() + c.xLen, m);
        }
        mid[0].fn(xs.data(), hs.data(), got.data() + m, c.xLen - m, c.hLen);
        for (int n = 0; n < nY; ++n)
            ASSERT_EQ(Bits(want[n]), Bits(got[n])) << c.xLen << "x" << c.hLen << " output " << n;
    }
}

TEST(ConvKernel, DoubleKernelAddsTheModelSums) {
    for (auto& k : kzrtest::Builds<Kernel64Fn>("ownConv_64f", "j2")) ExpectKernelAddsModel(k, 8, 0, ~(size_t)3, 0.5);
}

// --- cyclic kernels -----------------------------------------------------------

TEST(ConvCyclic, FloatKernelsRotateAndSum) {
    typedef void (*C8Fn)(const float*, const float*, float*);
    typedef void (*C4Fn)(const float*, const KzrComplex32f*, KzrComplex32f*);
    auto c8 = kzrtest::Builds<C8Fn>("ownConvCyclic8x8_32f", "j2");
    auto c4 = kzrtest::Builds<C4Fn>("ownConvCyclic4x4_32f32fc", "j2");
    if (c8.empty()) GTEST_SKIP();
    for (size_t off : {0, 4}) {
        kzrtest::ExactBuffer<float> a(8, off), b(8, off), c(8, off);
        Fill(b.data(), 8);
        // Unit taps copy and rotate.
        for (int k = 0; k < 8; ++k) {
            for (int i = 0; i < 8; ++i) a[i] = i == k ? 1.0f : 0.0f;
            c8[0].fn(a.data(), b.data(), c.data());
            for (int n = 0; n < 8; ++n) EXPECT_EQ(b[(n - k + 8) % 8], c[n]) << "tap " << k;
        }
        // Random taps: products summed in increasing tap order.
        Fill(a.data(), 8);
        c8[0].fn(a.data(), b.data(), c.data());
        for (int n = 0; n < 8; ++n) {
            float s = a[0] * b[n];
            for (int k = 1; k < 8; ++k) s = s + a[k] * b[(n - k + 8) % 8];
            EXPECT_EQ(Bits(s), Bits(c[n])) << n;
        }
        kzrtest::ExactBuffer<float> a4(4, off);
        kzrtest::ExactBuffer<KzrComplex32f> b4(4, off), c4v(4, off);
        Fill(reinterpret_cast<float*>(b4.data()), 8);
        for (int i = 0; i < 4; ++i) a4[i] = i == 3 ? 1.0f : 0.0f;
        c4[0].fn(a4.data(), b4.data(), c4v.data());
        for (int n = 0; n < 4; ++n) {
            EXPECT_EQ(b4[(n + 1) % 4].re, c4v[n].re);
            EXPECT_EQ(b4[(n + 1) % 4].im, c4v[n].im);
        }
        Fill(a4.data(), 4);
        c4[0].fn(a4.data(), b4.data(), c4v.data());
        for (int n = 0; n < 4; ++n) {
            float re = a4[0] * b4[n].re, im = a4[0] * b4[n].im;
            for (int k = 1; k < 4; ++k) {
                re = re + a4[k] * b4[(n - k + 4) % 4].re;
                im = im + a4[k] * b4[(n - k + 4) % 4].im;
            }
            EXPECT_EQ(Bits(re), Bits(c4v[n].re)) << n;
            EXPECT_EQ(Bits(im), Bits(c4v[n].im)) << n;
        }
    }
}

TEST(ConvCyclic, SixteenBitKernelSumsWideShiftsAndSaturates) {
    typedef void (*C16Fn)(const int16_t*, const int16_t*, int16_t*, int);
    auto f = kzrtest::Builds<C16Fn>("ownConvCyclic8x8_16s_Sfs", "j2");
    if (f.empty()) GTEST_SKIP();
    struct Case {
        int16_t a0, b;  // a = (a0, 0, ..., 0), b all equal
        int sf;
        int16_t want;
    };
    const Case cases[] = {
        {1000, 1000, 0, 32767},  {1000, 1000, 5, 31250}, {-3, 1, 1, -2},     {-3, 1, 0, -3},
        {5, 1, -2, 20},          {5, 1, -40, 32767},     {-5, 1, -40, -32768}, {0, 7, -40, 0},
        {-5, 1, 40, -1},         {5, 1, 40, 0},          {5, 1, 2147483647, 0}, {-5, 1, -2147483647 - 1, -32768},
    };
    for (size_t off : {0, 2}) {
        kzrtest::ExactBuffer<int16_t> a(8, off), b(8, off), c(8, off);
        for (const Case& k : cases) {
            for (int i = 0; i < 8; ++i) {
                a[i] = i == 0 ? k.a0 : 0;
                b[i] = k.b;
            }
            f[0].fn(a.data(), b.data(), c.data(), k.sf);
            for (int n = 0; n < 8; ++n) EXPECT_EQ(k.want, c[n]) << k.a0 << "*" << k.b << " sf " << k.sf;
        }
        // Eight products of 2^30: a 32-bit sum would wrap to 0.
        for (int i = 0; i < 8; ++i) a[i] = b[i] = -32768;
        f[0].fn(a.data(), b.data(), c.data(), 19);
        for (int n = 0; n < 8; ++n) EXPECT_EQ(16384, c[n]);
        f[0].fn(a.data(), b.data(), c.data(), 0);
        for (int n = 0; n < 8; ++n) EXPECT_EQ(32767, c[n]);
        // Rotation with mixed signs.
        for (int i = 0; i < 8; ++i) {
            a[i] = (int16_t)(i * 37 - 100);
            b[i] = (int16_t)(1000 - i * 300);
        }
        f[0].fn(a.data(), b.data(), c.data(), 3);
        for (int n = 0; n < 8; ++n) {
            int64_t s = 0;
            for (int k = 0; k < 8; ++k) s += (int64_t)a[k] * b[(n - k + 8) % 8];
            s >>= 3;
            EXPECT_EQ((int16_t)std::max<int64_t>(-32768, std::min<int64_t>(32767, s)), c[n]) << n;
        }
    }
}

// --- the checked entry --------------------------------------------------------

std::vector<kzrtest::BuildFn<ConvFn>> Entries() {
    return kzrtest::Builds<ConvFn>("kzrsConv_32f", "j2 j4 j6 j7");
}

TEST(Conv, ChecksPointersThenLengthsAndWritesNothing) {
    float a[4] = {1, 2, 3, 4}, d[8];
    for (auto& e : Entries()) {
        for (float& v : d) v = 9.0f;
        EXPECT_EQ(kzrStsNullPtrErr, e.fn(nullptr, 0, a, 4, d));
        EXPECT_EQ(kzrStsNullPtrErr, e.fn(a, 4, nullptr, 0, d));
        EXPECT_EQ(kzrStsNullPtrErr, e.fn(a, 4, a, 4, nullptr));
        EXPECT_EQ(kzrStsSizeErr, e.fn(a, 0, a, 4, d));
        EXPECT_EQ(kzrStsSizeErr, e.fn(a, 4, a, -1, d));
        EXPECT_EQ(kzrStsSizeErr, e.fn(a, -2147483647 - 1, a, 0, d));
        for (float v : d) EXPECT_EQ(9.0f, v);
    }
}

// Runs one build's entry on fresh inputs of the given lengths in exact
// buffers and returns its status and output.
struct Result {
    KzrStatusCode st;
    std::vector<float> a, b, out;
};
Result Convolve(ConvFn f, int la, int lb, uint32_t seed = 99u) {
    Result r;
    g_seed = seed;
    kzrtest::ExactBuffer<float> a(la, 4), b(lb, 8), d((size_t)la + lb - 1, 12);
    Fill(a.data(), la);
    Fill(b.data(), lb);
    for (size_t i = 0; i < d.size(); ++i) d[i] = 12345.0f;
    r.st = f(a.data(), la, b.data(), lb, d.data());
    r.a.assign(a.data(), a.data() + la);
    r.b.assign(b.data(), b.data() + lb);
    r.out.assign(d.data(), d.data() + d.size());
    return r;
}

TEST(Conv, DirectMethodIsTheChunkedKernelBitForBit) {
    struct Case {
        int la, lb;
    };
    // Direct when the result is under 512 or the short input under 64, with
    // chunks of 4096 long samples from 4096 on.
    std::vector<Case> cases = {{1, 1}, {1, 100}, {100, 1}, {3, 10}, {256, 256}, {255, 256}, {300, 211},
                               {5000, 63}, {63, 5000}, {4095, 10}, {4096, 10}, {4097, 10}, {10000, 10},
                               {8192, 1}, {4100, 33}};
    if (!kzrtest::ReducedData()) cases.push_back({70000, 63});
    for (auto& e : Entries())
        for (const Case& c : cases) {
            const Result r = Convolve(e.fn, c.la, c.lb);
            ASSERT_EQ(kzrStsNoErr, r.st);
            const std::vector<float> want = ModelDirect(r.a.data(), c.la, r.b.data(), c.lb);
            for (size_t n = 0; n < want.size(); ++n)
                ASSERT_EQ(Bits(want[n]), Bits(r.out[n])) << e.build.name << " " << c.la << "x" << c.lb << " output " << n;
        }
}

TEST(Conv, ChunkSeamsEqualTheUnchunkedSums) {
    for (auto& e : Entries()) {
        const Result r = Convolve(e.fn, 10000, 10);
        const Exact x = Reference(r.a.data(), 10000, r.b.data(), 10);
        for (int seam : {4096, 8192})
            for (int n = seam - 10; n <= seam + 10; ++n)
                EXPECT_NEAR(x.v[n], r.out[n], 4e-7 * x.mag[n]) << e.build.name << " output " << n;
        EXPECT_EQ(r.a[0] * r.b[0], r.out[0]);
    }
}

// Whether a build's real FFT serves an order (issue-dependent: orders not
// yet enabled give the order error, which the convolution returns).
KzrStatusCode FftStatus(const Build& b, int order) {
    auto alloc = reinterpret_cast<AllocRFn>(kzrtest::Symbol(std::string(b.name) + "_kzrsFFTInitAlloc_R_32f"));
    auto release = reinterpret_cast<FreeRFn>(kzrtest::Symbol(std::string(b.name) + "_kzrsFFTFree_R_32f"));
    KzrFftRealSpec* spec = nullptr;
    const KzrStatusCode st = alloc(&spec, order, kzrFftScaleInv, 0);
    if (st == kzrStsNoErr) release(spec);
    return st;
}
int OrderAtLeast(int64_t n) {
    int o = 2;
    while (((int64_t)1 << o) < n) ++o;
    return o;
}

struct FftCase {
    int la, lb;
    bool single;  // single FFT (else overlap-save)
};
// At the thresholds: result 512, long = 3 short - 1 and 3 short, short 64
// (block order 8, step 193), long 4096 (calling thread) and 4097 (threads).
const FftCase kFftCases[] = {
    {257, 256, true}, {256, 257, true}, {449, 64, false}, {599, 200, true}, {600, 200, false},
    {64, 1000, false}, {4096, 64, false}, {4097, 64, false}, {3000, 1000, true}, {5000, 300, false},
};

int OrderOf(const FftCase& c) {
    const int nS = std::min(c.la, c.lb);
    return c.single ? OrderAtLeast((int64_t)c.la + c.lb - 1) : OrderAtLeast(2 * (int64_t)nS) + 1;
}

TEST(Conv, FftMethodsAtTheirThresholds) {
    int ran = 0;
    for (auto& e : Entries())
        for (const FftCase& c : kFftCases) {
            const KzrStatusCode fft = FftStatus(e.build, OrderOf(c));
            const Result r = Convolve(e.fn, c.la, c.lb);
            const std::string what = std::string(e.build.name) + " " + std::to_string(c.la) + "x" + std::to_string(c.lb);
            if (fft != kzrStsNoErr) {
                // The record's status, before anything is written.
                EXPECT_EQ(fft, r.st) << what;
                for (float v : r.out) ASSERT_EQ(12345.0f, v) << what;
                continue;
            }
            ++ran;
            ASSERT_EQ(kzrStsNoErr, r.st) << what;
            ExpectNear(Reference(r.a.data(), c.la, r.b.data(), c.lb), r.out.data(), 2e-6, what);
            // The same inputs the other way round: the same roles, the same bits.
            kzrtest::ExactBuffer<float> d(r.out.size());
            ASSERT_EQ(kzrStsNoErr, e.fn(r.b.data(), c.lb, r.a.data(), c.la, d.data()));
            if (c.la != c.lb)
                for (size_t n = 0; n < r.out.size(); ++n) ASSERT_EQ(Bits(r.out[n]), Bits(d[n])) << what << " swapped";
            else
                ExpectNear(Reference(r.a.data(), c.la, r.b.data(), c.lb), d.data(), 2e-6, what + " swapped");
        }
    if (ran == 0) GTEST_SKIP() << "no build serves the FFT orders of these methods yet";
}

TEST(Conv, ThreadCountsGiveTheSameBits) {
    int saved = 1;
    kzrGetNumThreads(&saved);
    const int la = kzrtest::ReducedData() ? 6000 : 50000, lb = 150;
    int ran = 0;
    for (auto& e : Entries()) {
        if (FftStatus(e.build, OrderAtLeast(2 * lb) + 1) != kzrStsNoErr) continue;
        ++ran;
        std::vector<float> first;
        for (int threads : {1, 3, 8}) {
            ASSERT_EQ(kzrStsNoErr, kzrSetNumThreads(threads));
            const Result r = Convolve(e.fn, la, lb);
            ASSERT_EQ(kzrStsNoErr, r.st);
            if (first.empty()) {
                first = r.out;
                ExpectNear(Reference(r.a.data(), la, r.b.data(), lb), r.out.data(), 2e-6, e.build.name);
            } else {
                for (size_t n = 0; n < first.size(); ++n)
                    ASSERT_EQ(Bits(first[n]), Bits(r.out[n])) << e.build.name << " threads " << threads << " output " << n;
            }
        }
    }
    kzrSetNumThreads(saved);
    if (ran == 0) GTEST_SKIP() << "no build serves the overlap-save order yet";
}

// The flags of blocks that workers run reach the caller at every thread
// count, as on one thread, under the caller's control bits. Long input just
// above the 4096 samples from which the blocks fork, short input 64: blocks
// of 256 points and 193 new outputs, block b reading long samples 193 b - 63
// to 193 b + 192. Samples 193 to 200 are block 1's alone (thread 1 at every
// count); the last samples are the last two blocks'.
TEST(Conv, ForkedBlocksHandTheirFlagsToTheCaller) {
    KZR_REQUIRE_EXACT_FP();
    const int la = 4200, lb = 64;
    struct Case {
        const char* what;
        int first;  // eight long samples from here hold the largest float
        uint32_t control;
    };
    const Case cases[] = {
        {"block 1 overflows", 193, kzrtest::kRoundUp},
        {"the last blocks overflow", la - 8,
         kzrtest::kRoundTowardZero | kzrtest::kFlushToZero | kzrtest::kDenormalsAreZero},
    };
    for (auto& e : Entries()) {
        if (FftStatus(e.build, OrderAtLeast(2 * lb) + 1) != kzrStsNoErr) continue;
        for (const Case& c : cases) {
            g_seed = 31u;
            kzrtest::ExactBuffer<float> a(la, 4), b(lb, 8), d((size_t)la + lb - 1, 12);
            Fill(a.data(), la);
            Fill(b.data(), lb);
            std::fill(a.data() + c.first, a.data() + c.first + 8, FLT_MAX);
            const std::string label = std::string(e.build.name) + " " + c.what;
            const uint32_t csr = kzrtest::ExpectSameAtThreadCounts(
                false, reinterpret_cast<uint8_t*>(d.data()), 4 * d.size(),
                [&] { return e.fn(a.data(), la, b.data(), lb, d.data()); }, label, c.control);
            EXPECT_EQ(kzrtest::kFlagOverflow, csr & kzrtest::kFlagOverflow) << label;
        }
    }
}

std::atomic<int> g_allocs{0};
std::atomic<int> g_failFrom{0};
void* FailingMalloc(size_t n) { return ++g_allocs >= g_failFrom ? nullptr : malloc(n); }

TEST(Conv, MemoryFailureLeavesTheDestination) {
    const KzrMallocHook saved = q_malloc;
    for (auto& e : Entries())
        for (const FftCase& c : {kFftCases[0], kFftCases[4], kFftCases[7]}) {
            if (FftStatus(e.build, OrderOf(c)) != kzrStsNoErr) continue;
            // Fails the record's allocation, then the scratch.
            for (int failAt : {1, 2}) {
                g_allocs = 0;
                g_failFrom = failAt;
                q_malloc = FailingMalloc;
                const Result r = Convolve(e.fn, c.la, c.lb);
                q_malloc = saved;
                EXPECT_EQ(kzrStsMemAllocErr, r.st) << e.build.name << " " << c.la << "x" << c.lb << " fail " << failAt;
                for (float v : r.out) ASSERT_EQ(12345.0f, v);
            }
        }
    q_malloc = saved;
}

TEST(Conv, DispatchReachesTheTierBuild) {
    for (const Build& b : kzrtest::SupportedBuilds()) {
        if (b.id == 5) continue;  // the low-power tier runs the j4 build
        ConvFn own = reinterpret_cast<ConvFn>(kzrtest::Symbol(std::string(b.name) + "_kzrsConv_32f"));
        kzrtest::ForcedTier tier(b);
        for (const FftCase& c : {FftCase{300, 40, false}, FftCase{600, 200, false}, FftCase{257, 256, true}}) {
            const Result want = Convolve(own, c.la, c.lb);
            const Result got = Convolve(kzrsConv_32f, c.la, c.lb);
            EXPECT_EQ(want.st, got.st);
            for (size_t n = 0; n < want.out.size(); ++n) ASSERT_EQ(Bits(want.out[n]), Bits(got.out[n])) << b.name;
        }
    }
}

}  // namespace
