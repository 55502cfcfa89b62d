// 2-D real FFT: the record (checks, the one-dimensional records it holds,
// work and buffer sizes, thread rule), the transforms (every 2-D Pack
// position against a double-precision 2-D DFT; bit for bit against the
// same build's 1-D transforms applied row by row and column by column;
// round trips; steps, in place, buffers; thread counts, results and the
// flags the caller gets), the column-group
// moves, and the packed spectrum product (bit for bit against a scalar
// model, and circular convolution through the transforms).
//
// Sizes whose 1-D orders this library does not serve yet are skipped with a
// message: their 2-D records cannot be built.
#include <float.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "alloc_hooks.h"
#include "fft_api.h"
#include "kzrtest.h"

namespace {

using kzrtest::Build;
typedef std::complex<double> Cd;

typedef KzrStatusCode (*Alloc2Fn)(KzrFft2DRealSpec**, int, int, KzrFftFlag, KzrAlgorithmHint);
typedef KzrStatusCode (*Buf2Fn)(const KzrFft2DRealSpec*, int*);
typedef KzrStatusCode (*Free2Fn)(KzrFft2DRealSpec*);
typedef KzrStatusCode (*Xform2Fn)(const float*, int, float*, int, const KzrFft2DRealSpec*, uint8_t*);
typedef void (*MergeFn)(const float*, int, KzrComplex32f*, int);
typedef void (*SplitFn)(float*, int, const KzrComplex32f*, int);
typedef KzrStatusCode (*MulPackFn)(const float*, int, float*, int, KzrRoiSize);

using fftapi::Get;

// The 2-D functions of one build and the 1-D ones they drive.
struct Api : fftapi::Api1d {
    Alloc2Fn alloc;
    Buf2Fn buf;
    Free2Fn free;
    Xform2Fn fwd, inv;
    MergeFn merge;
    SplitFn split;
    MulPackFn mulPack;

    explicit Api(const Build& b) : Api1d(b) {
        alloc = Get<Alloc2Fn>(b, "kzriFFTInitAlloc_R_32f");
        buf = Get<Buf2Fn>(b, "kzriFFTGetBufSize_R_32f");
        free = Get<Free2Fn>(b, "kzriFFTFree_R_32f");
        fwd = Get<Xform2Fn>(b, "kzriFFTFwd_RToPack_32f_C1R");
        inv = Get<Xform2Fn>(b, "kzriFFTInv_PackToR_32f_C1R");
        merge = Get<MergeFn>(b, "kzri_cDftMerge_32fc");
        split = Get<SplitFn>(b, "kzri_cDftSplit_32fc");
        mulPack = Get<MulPackFn>(b, "kzriMulPack_32f_C1IR");
    }
};

std::vector<Api> Apis() {
    std::vector<Api> out;
    for (const Build& b : kzrtest::SupportedBuilds()) out.emplace_back(b);
    return out;
}

constexpr int kFlags[] = {kzrFftScaleFwd, kzrFftScaleInv, kzrFftScaleSqrtBoth, kzrFftScaleNone};

// The record's fields: six int32 words, then four pointers.
struct Fields {
    int32_t id, orderX, orderY, hint, workBytes, threadCount;
    void* reserved;
    KzrFftComplexSpec* colComplex;
    KzrFftRealSpec* row;
    KzrFftRealSpec* colReal;
};
Fields Read(const KzrFft2DRealSpec* s) {
    Fields f;
    memcpy(&f, s, sizeof f);
    return f;
}

// A 2-D record of one build, released on scope exit.
struct Spec {
    const Api& api;
    KzrFft2DRealSpec* spec = nullptr;
    KzrStatusCode status;
    Spec(const Api& a, int orderX, int orderY, int flag, int hint = 0) : api(a) {
        status = a.alloc(&spec, orderX, orderY, flag, hint);
    }
    ~Spec() {
        if (spec != nullptr) api.free(spec);
    }
    Spec(const Spec&) = delete;
    Spec& operator=(const Spec&) = delete;
    int BufSize() const {
        int n = -1;
        EXPECT_EQ(kzrStsNoErr, api.buf(spec, &n));
        return n;
    }
};

uint32_t g_seed = 2718281u;
float Rand() {
    g_seed = g_seed * 1664525u + 1013904223u;
    return (float)((int32_t)(g_seed >> 8) - (1 << 23)) / (float)(1 << 23);
}

// An image of w x h floats, rows `step` bytes apart (a multiple of 4),
// starting `offset` bytes into a block of its exact footprint (the memory
// checker sees any access outside it). Padding between rows holds a canary.
class Image {
public:
    Image(int w, int h, int step, size_t offset = 0)
        : w_(w), h_(h), step_(step), mem_(Footprint(w, h, step) / 4, offset) {
        for (size_t i = 0; i < mem_.size(); ++i) mem_[i] = kzrtest::FromBits(kCanary);
    }
    float* data() { return mem_.data(); }
    int step() const { return step_; }
    int w() const { return w_; }
    int h() const { return h_; }
    float& at(int x, int y) { return mem_[(size_t)y * (step_ / 4) + x]; }
    void Random() {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) at(x, y) = Rand();
    }
    bool PaddingIntact() {
        for (int y = 0; y + 1 < h_; ++y)
            for (int x = w_; x < step_ / 4; ++x)
                if (kzrtest::Bits(at(x, y)) != kCanary) return false;
        return true;
    }
    std::vector<float> Pixels() {
        std::vector<float> v((size_t)w_ * h_);
        for (int y = 0; y < h_; ++y) memcpy(&v[(size_t)y * w_], &at(0, y), 4 * (size_t)w_);
        return v;
    }
    void Assign(const std::vector<float>& v) {
        for (int y = 0; y < h_; ++y) memcpy(&at(0, y), &v[(size_t)y * w_], 4 * (size_t)w_);
    }
    static constexpr uint32_t kCanary = 0x7FC0DEAD;

private:
    static size_t Footprint(int w, int h, int step) { return (size_t)(h - 1) * step + 4 * (size_t)w; }
    int w_, h_, step_;
    kzrtest::ExactBuffer<float> mem_;
};

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size() * 4) == 0;
}

// ---------------------------------------------------------------------------
// Reference models.
// ---------------------------------------------------------------------------

// Unnormalised 1-D DFT in double precision along a strided run of values.
void Dft1(Cd* p, size_t n, size_t stride, int sign) {
    std::vector<Cd> x(n), tw(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = p[i * stride];
        const double a = sign * 2.0 * M_PI * (double)i / (double)n;
        tw[i] = Cd(cos(a), sin(a));
    }
    for (size_t k = 0; k < n; ++k) {
        double re = 0, im = 0;
        for (size_t j = 0, t = 0; j < n; ++j, t = (t + k) % n) {
            re += x[j].real() * tw[t].real() - x[j].imag() * tw[t].imag();
            im += x[j].real() * tw[t].imag() + x[j].imag() * tw[t].real();
        }
        p[k * stride] = Cd(re, im);
    }
}

// F(u, v) of a real w x h image (row-major, F[v * w + u]).
std::vector<Cd> Dft2(const std::vector<float>& f, int w, int h) {
    std::vector<Cd> F(f.begin(), f.end());
    for (int y = 0; y < h; ++y) Dft1(&F[(size_t)y * w], w, 1, -1);
    for (int x = 0; x < w; ++x) Dft1(&F[x], h, w, -1);
    return F;
}

// The 1-D Pack position i of an n-point real spectrum X: (bin, imaginary?).
void PackBin(int n, int i, int* bin, bool* imag) {
    if (i == 0 || (n >= 2 && i == n - 1)) {
        *bin = i == 0 ? 0 : n / 2;
        *imag = false;
    } else {
        *bin = (i + 1) / 2;
        *imag = (i & 1) == 0;
    }
}

// The value the 2-D Pack layout holds at row r, column c.
double PackValue(const std::vector<Cd>& F, int w, int h, int r, int c) {
    int u, v;
    bool imag;
    if (c == 0 || c == w - 1) {
        u = c == 0 ? 0 : w / 2;
        PackBin(h, r, &v, &imag);
    } else {
        u = (c + 1) / 2;
        v = r;
        imag = (c & 1) == 0;
    }
    const Cd z = F[(size_t)v * w + u];
    return imag ? z.imag() : z.real();
}

double ScaleOf(int flag, double n, bool forward) {
    if (flag == kzrFftScaleSqrtBoth) return 1.0 / sqrt(n);
    if (flag == (forward ? kzrFftScaleFwd : kzrFftScaleInv)) return 1.0 / n;
    return 1.0;
}

// The transform as the same build's 1-D functions compute it with the
// record's 1-D records, row by row and column by column on dense images:
// forward rows then columns (real columns 0 and W - 1, complex pairs),
// inverse columns then rows.
std::vector<float> Model(const Api& a, const Spec& spec, bool forward, const std::vector<float>& in) {
    const Fields fields = Read(spec.spec);
    const int w = 1 << fields.orderX, h = 1 << fields.orderY;
    const KzrFftRealSpec* row = fields.row;
    const KzrFftRealSpec* col = fields.colReal != nullptr ? fields.colReal : fields.row;
    const KzrFftComplexSpec* cx = fields.colComplex;
    std::vector<float> img = in;
    auto rows = [&] {
        for (int y = 0; y < h; ++y) {
            float* p = &img[(size_t)y * w];
            EXPECT_EQ(kzrStsNoErr, (forward ? a.fwdPack : a.invPack)(p, p, row, nullptr));
        }
    };
    auto columns = [&] {
        std::vector<float> c(h);
        std::vector<KzrComplex32f> z(h);
        for (int x = 0; x < w; ++x) {
            if (x == 0 || x == w - 1) {
                for (int y = 0; y < h; ++y) c[y] = img[(size_t)y * w + x];
                EXPECT_EQ(kzrStsNoErr, (forward ? a.fwdPack : a.invPack)(c.data(), c.data(), col, nullptr));
                for (int y = 0; y < h; ++y) img[(size_t)y * w + x] = c[y];
            } else if (x & 1) {
                for (int y = 0; y < h; ++y) z[y] = {img[(size_t)y * w + x], img[(size_t)y * w + x + 1]};
                EXPECT_EQ(kzrStsNoErr, (forward ? a.fwdC : a.invC)(z.data(), z.data(), cx, nullptr));
                for (int y = 0; y < h; ++y) img[(size_t)y * w + x] = z[y].re, img[(size_t)y * w + x + 1] = z[y].im;
            }
        }
    };
    if (h == 1) {
        rows();
    } else if (forward) {
        if (w > 1) rows();
        columns();
    } else {
        columns();
        if (w > 1) rows();
    }
    return img;
}

std::vector<float> RandomImage(int w, int h) {
    std::vector<float> v((size_t)w * h);
    for (float& x : v) x = Rand();
    return v;
}

// Runs a transform from a dense image into an Image of the given step, or in
// place, with the caller's buffer at a misalignment or none.
struct Placement {
    int srcStep = 0, dstStep = 0;  // 0: dense
    size_t offset = 0;             // of both images in their blocks
    bool inPlace = false;
    int bufferShift = -1;  // -1: no buffer; else bytes past a 64-byte boundary
};

std::vector<float> Transform(const Api& a, bool forward, const Spec& spec, const std::vector<float>& in, int w,
                             int h, const Placement& run, KzrStatusCode* st, bool* padding) {
    const int dense = 4 * w;
    Image src(w, h, run.srcStep ? run.srcStep : dense, run.offset);
    src.Assign(in);
    Image dst(w, h, run.dstStep ? run.dstStep : dense, run.offset + 4);
    Image& out = run.inPlace ? src : dst;
    std::unique_ptr<kzrtest::ExactBuffer<uint8_t>> buffer;
    uint8_t* b = nullptr;
    if (run.bufferShift >= 0) {
        buffer.reset(new kzrtest::ExactBuffer<uint8_t>((size_t)spec.BufSize(), (size_t)run.bufferShift));
        b = buffer->data();
    }
    *st = (forward ? a.fwd : a.inv)(src.data(), src.step(), out.data(), out.step(), spec.spec, b);
    if (!run.inPlace) EXPECT_TRUE(SameBits(in, src.Pixels())) << "source written";
    *padding = src.PaddingIntact() && out.PaddingIntact();
    return out.Pixels();
}

// ---------------------------------------------------------------------------
// Exports and records.
// ---------------------------------------------------------------------------

TEST(Fft2d, EveryBuildExportsEveryFunction) {
    for (const char* name : {"kzriFFTInitAlloc_R_32f", "kzriFFTGetBufSize_R_32f", "kzriFFTFree_R_32f",
                             "kzriFFTFwd_RToPack_32f_C1R", "kzriFFTInv_PackToR_32f_C1R", "kzri_cDftMerge_32fc",
                             "kzri_cDftSplit_32fc", "kzriMulPack_32f_C1IR"})
        kzrtest::Builds<void*>(name, "j2 j4 j5 j6 j7");
}

TEST(Fft2dRecord, InitAllocChecksInOrderAndWritesNothingOnFailure) {
    for (const Api& a : Apis()) {
        SCOPED_TRACE(a.build.name);
        KzrFft2DRealSpec* const canary = reinterpret_cast<KzrFft2DRealSpec*>(&g_seed);
        KzrFft2DRealSpec* s = canary;
        EXPECT_EQ(kzrStsNullPtrErr, a.alloc(nullptr, -1, 3, 3, 0));
        for (int ox : {-1, 31})
            for (int oy : {2, -1, 31}) EXPECT_EQ(kzrStsFftOrderErr, a.alloc(&s, ox, oy, 3, 0));
        EXPECT_EQ(kzrStsFftOrderErr, a.alloc(&s, 2, 31, 3, 0));
        // The 1-D initialisers decide the rest: the flag first (rows), then
        // the orders they serve (the complex column record: up to 28).
        EXPECT_EQ(kzrStsFftFlagErr, a.alloc(&s, 2, 3, 3, 0));
        EXPECT_EQ(kzrStsFftFlagErr, a.alloc(&s, 2, 2, 0, 0));
        EXPECT_EQ(kzrStsFftOrderErr, a.alloc(&s, 30, 2, kzrFftScaleNone, 0));
        EXPECT_EQ(kzrStsFftOrderErr, a.alloc(&s, 5, 30, kzrFftScaleNone, 0));
        EXPECT_EQ(canary, s);
    }
    // Rows 29: the real column record (about 1.6 GB of tables and
    // initialisation memory) is built before the complex one refuses the
    // order; once, natively on the 64-bit target.
    if (sizeof(void*) == 8 && !kzrtest::ReducedData()) {
        const Api& a = Apis().back();
        KzrFft2DRealSpec* s = nullptr;
        EXPECT_EQ(kzrStsFftOrderErr, a.alloc(&s, 5, 29, kzrFftScaleNone, 0)) << a.build.name;
        EXPECT_EQ(nullptr, s);
    }
}

TEST(Fft2dRecord, FieldsAndOneDimensionalRecords) {
    for (const Api& a : Apis()) {
        SCOPED_TRACE(a.build.name);
        for (int hint : {0, 1, -7}) {
            Spec sq(a, 3, 3, kzrFftScaleFwd, hint);
            ASSERT_EQ(kzrStsNoErr, sq.status);
            const Fields f = Read(sq.spec);
            EXPECT_EQ(26, f.id);
            EXPECT_EQ(3, f.orderX);
            EXPECT_EQ(3, f.orderY);
            EXPECT_EQ(hint, f.hint);
            EXPECT_EQ(nullptr, f.reserved);
            EXPECT_EQ(nullptr, f.colReal) << "a square image's rows record serves its real columns";
            ASSERT_NE(nullptr, f.row);
            ASSERT_NE(nullptr, f.colComplex);
            // The 1-D records carry the flag and hint: words 1 (order), 2
            // (forward scaled), 5 (hint).
            int32_t words[6];
            memcpy(words, f.row, sizeof words);
            EXPECT_EQ(3, words[1]);
            EXPECT_EQ(1, words[2]);
            EXPECT_EQ(hint, words[5]);
            memcpy(words, f.colComplex, sizeof words);
            EXPECT_EQ(4, words[0]) << "complex identity";
            EXPECT_EQ(3, words[1]);
        }
        Spec rect(a, 5, 2, kzrFftScaleInv);
        ASSERT_EQ(kzrStsNoErr, rect.status);
        const Fields f = Read(rect.spec);
        ASSERT_NE(nullptr, f.colReal);
        int32_t words[4];
        memcpy(words, f.colReal, sizeof words);
        EXPECT_EQ(6, words[0]);
        EXPECT_EQ(2, words[1]);
        EXPECT_EQ(1, words[3]) << "inverse scaled";
        memcpy(words, f.row, sizeof words);
        EXPECT_EQ(5, words[1]);
    }
}

// The work area is the largest of 16 W + bX, 64 H + bC and 16 H + bY (the
// 1-D records' buffer sizes); from 256 x 256 it is rounded up to 16 and the
// buffer holds one area per library thread of the moment the record was
// made; the buffer adds 4 bytes per area and 16 for alignment.
void CheckSizes(const Api& a, const Spec& s, int expectThreads) {
    const Fields f = Read(s.spec);
    const int64_t w = (int64_t)1 << f.orderX, h = (int64_t)1 << f.orderY;
    int bX = -1, bY = -1, bC = -1;
    ASSERT_EQ(kzrStsNoErr, a.bufR(f.row, &bX));
    ASSERT_EQ(kzrStsNoErr, a.bufR(f.colReal != nullptr ? f.colReal : f.row, &bY));
    ASSERT_EQ(kzrStsNoErr, a.bufC(f.colComplex, &bC));
    int64_t area = std::max(std::max(16 * w + bX, 64 * h + bC), 16 * h + bY);
    if (w > 140 && h > 140) area = (area + 15) / 16 * 16;
    EXPECT_EQ(area, f.workBytes);
    EXPECT_EQ(expectThreads, f.threadCount);
    EXPECT_EQ((area + 4) * expectThreads + 16, s.BufSize());
}

// Sets the library thread count for a scope.
class Threads {
public:
    explicit Threads(int n) {
        kzrGetNumThreads(&saved_);
        EXPECT_EQ(kzrStsNoErr, kzrSetNumThreads(n));
    }
    ~Threads() { kzrSetNumThreads(saved_); }

private:
    int saved_ = 1;
};

TEST(Fft2dRecord, WorkAndBufferSizesBelowTheThreadedSizes) {
    const Threads threads(4);
    for (const Api& a : Apis()) {
        SCOPED_TRACE(a.build.name);
        for (auto o : {std::make_pair(0, 0), std::make_pair(1, 0), std::make_pair(0, 3), std::make_pair(4, 3),
                       std::make_pair(5, 5), std::make_pair(2, 5), std::make_pair(6, 1)}) {
            SCOPED_TRACE(std::to_string(o.first) + " x " + std::to_string(o.second));
            Spec s(a, o.first, o.second, kzrFftScaleNone);
            ASSERT_EQ(kzrStsNoErr, s.status);
            CheckSizes(a, s, 1);
        }
    }
}

TEST(Fft2dRecord, ThreadRuleFromTwoHundredFiftySix) {
    for (const Api& a : Apis()) {
        SCOPED_TRACE(a.build.name);
        {
            const Threads threads(4);
            Spec s(a, 8, 8, kzrFftScaleInv);
            ASSERT_EQ(kzrStsNoErr, s.status);
            CheckSizes(a, s, 4);
            // Frozen: a later thread count does not change the record.
            kzrSetNumThreads(2);
            CheckSizes(a, s, 4);
        }
        {
            const Threads threads(1);
            Spec s(a, 8, 8, kzrFftScaleInv);
            ASSERT_EQ(kzrStsNoErr, s.status);
            CheckSizes(a, s, 1);
        }
        {
            const Threads threads(5);
            Spec s(a, 7, 12, kzrFftScaleInv);
            ASSERT_EQ(kzrStsNoErr, s.status);
            CheckSizes(a, s, 1);
        }
        {
            // A buffer an int cannot count: the memory error, nothing left
            // allocated.
            const Threads threads(1 << 22);
            KzrFft2DRealSpec* p = nullptr;
            EXPECT_EQ(kzrStsMemAllocErr, a.alloc(&p, 8, 8, kzrFftScaleNone, 0));
            EXPECT_EQ(nullptr, p);
        }
    }
}

TEST(Fft2dRecord, GetBufSizeAndFreeCheckPointersThenIdentity) {
    for (const Api& a : Apis()) {
        SCOPED_TRACE(a.build.name);
        int size = -1;
        EXPECT_EQ(kzrStsNullPtrErr, a.buf(nullptr, nullptr));
        EXPECT_EQ(kzrStsNullPtrErr, a.buf(nullptr, &size));
        EXPECT_EQ(kzrStsNullPtrErr, a.free(nullptr));
        // A record whose identity is not 26 (released, or never made).
        alignas(8) uint8_t dead[64] = {};
        const KzrFft2DRealSpec* d = reinterpret_cast<const KzrFft2DRealSpec*>(dead);
        EXPECT_EQ(kzrStsNullPtrErr, a.buf(d, nullptr)) << "the size pointer is tested first";
        EXPECT_EQ(kzrStsContextMatchErr, a.buf(d, &size));
        EXPECT_EQ(kzrStsContextMatchErr, a.free(const_cast<KzrFft2DRealSpec*>(d)));
        EXPECT_EQ(-1, size);
        KzrFft2DRealSpec* s = nullptr;
        ASSERT_EQ(kzrStsNoErr, a.alloc(&s, 2, 1, kzrFftScaleFwd, 0));
        EXPECT_EQ(kzrStsNullPtrErr, a.buf(s, nullptr));
        EXPECT_EQ(kzrStsNoErr, a.free(s));
    }
}

TEST(Fft2dRecord, FailuresLeaveNothingAllocated) {
    alloctest::CountingAllocator alloc;
    for (const Api& a : Apis()) {
        SCOPED_TRACE(a.build.name);
        // A record of three 1-D records (each one block): every allocation
        // failing in turn.
        for (int allowed = 0; allowed < 4; ++allowed) {
            KzrFft2DRealSpec* s = nullptr;
            alloc.Allow(allowed);
            alloc.Reset();
            EXPECT_EQ(kzrStsMemAllocErr, a.alloc(&s, 6, 4, kzrFftScaleInv, 0)) << allowed;
            EXPECT_EQ(nullptr, s);
            EXPECT_EQ(0, alloc.live());
        }
        alloc.Allow(0);
        alloc.Reset();
        KzrFft2DRealSpec* s = nullptr;
        EXPECT_EQ(kzrStsFftOrderErr, a.alloc(&s, 31, 4, kzrFftScaleInv, 0)) << "orders before any allocation";
        // The flag error comes after the record was made and released.
        alloc.Allow(1);
        EXPECT_EQ(kzrStsFftFlagErr, a.alloc(&s, 3, 4, 5, 0));
        EXPECT_EQ(0, alloc.live());
        alloc.Allow(4);
        ASSERT_EQ(kzrStsNoErr, a.alloc(&s, 6, 4, kzrFftScaleInv, 0));
        EXPECT_EQ(4, alloc.live());
        // A transform without a buffer allocates one and releases it; when
        // that fails, the memory error.
        std::vector<float> img(64 * 16);
        alloc.Allow(0);
        EXPECT_EQ(kzrStsMemAllocErr, a.fwd(img.data(), 256, img.data(), 256, s, nullptr));
        alloc.Allow(1);
        EXPECT_EQ(kzrStsNoErr, a.fwd(img.data(), 256, img.data(), 256, s, nullptr));
        EXPECT_EQ(4, alloc.live());
        EXPECT_EQ(kzrStsNoErr, a.free(s));
        EXPECT_EQ(0, alloc.live());
    }
}

// ---------------------------------------------------------------------------
// Transforms.
// ---------------------------------------------------------------------------

TEST(Fft2dTransform, ChecksInOrderAndWriteNothingOnFailure) {
    for (const Api& a : Apis()) {
        SCOPED_TRACE(a.build.name);
        Spec s(a, 2, 0, kzrFftScaleNone);  // 4 x 1
        ASSERT_EQ(kzrStsNoErr, s.status);
        alignas(8) uint8_t dead[64] = {};
        const KzrFft2DRealSpec* d = reinterpret_cast<const KzrFft2DRealSpec*>(dead);
        for (Xform2Fn fn : {a.fwd, a.inv}) {
            float src[4] = {1, 2, 3, 4}, dst[4] = {9, 9, 9, 9};
            EXPECT_EQ(kzrStsNullPtrErr, fn(nullptr, 0, nullptr, 0, nullptr, nullptr));
            EXPECT_EQ(kzrStsContextMatchErr, fn(nullptr, 0, nullptr, 0, d, nullptr));
            EXPECT_EQ(kzrStsNullPtrErr, fn(nullptr, 16, dst, 16, s.spec, nullptr));
            EXPECT_EQ(kzrStsNullPtrErr, fn(src, 16, nullptr, 16, s.spec, nullptr));
            EXPECT_EQ(kzrStsStepErr, fn(src, 0, dst, 16, s.spec, nullptr));
            EXPECT_EQ(kzrStsStepErr, fn(src, 16, dst, 0, s.spec, nullptr)) << "also for one row";
            EXPECT_EQ(kzrStsStepErr, fn(src, -4, dst, -4, s.spec, nullptr));
            for (float v : dst) EXPECT_EQ(9.0f, v);
            // Any positive step is accepted, whatever the size.
            EXPECT_EQ(kzrStsNoErr, fn(src, 1, dst, 3, s.spec, nullptr));
        }
    }
}

struct Size {
    int ox, oy;
};

// Every 2-D Pack position against the double-precision DFT, for every flag;
// the inverse of the result gives the image back, scaled by the flags'
// product times W H.
TEST(Fft2dTransform, PackPositionsMatchTheDftAndRoundTrip) {
    const Size sizes[] = {{0, 0}, {1, 1}, {0, 3}, {3, 0}, {4, 3}, {2, 5}, {1, 4}, {5, 1}, {3, 3}, {6, 5}};
    for (const Api& a : Apis())
        for (const Size& z : sizes)
            for (int flag : kFlags) {
                const int w = 1 << z.ox, h = 1 << z.oy;
                SCOPED_TRACE(std::string(a.build.name) + " " + std::to_string(w) + " x " + std::to_string(h) +
                             " flag " + std::to_string(flag));
                Spec s(a, z.ox, z.oy, flag);
                ASSERT_EQ(kzrStsNoErr, s.status);
                const std::vector<float> f = RandomImage(w, h);
                const std::vector<Cd> F = Dft2(f, w, h);
                KzrStatusCode st;
                bool padding;
                const std::vector<float> P = Transform(a, true, s, f, w, h, Placement(), &st, &padding);
                ASSERT_EQ(kzrStsNoErr, st);
                const double n = (double)w * h;
                const double sf = ScaleOf(flag, n, true), si = ScaleOf(flag, n, false);
                double err = 0, norm = 0;
                for (int r = 0; r < h; ++r)
                    for (int c = 0; c < w; ++c) {
                        const double want = sf * PackValue(F, w, h, r, c);
                        err += (P[(size_t)r * w + c] - want) * (P[(size_t)r * w + c] - want);
                        norm += want * want;
                    }
                EXPECT_LE(sqrt(err), 3.0 * (z.ox + z.oy + 1) * ldexp(1.0, -23) * sqrt(norm) + 1e-30);

                const std::vector<float> back = Transform(a, false, s, P, w, h, Placement(), &st, &padding);
                ASSERT_EQ(kzrStsNoErr, st);
                err = norm = 0;
                for (size_t i = 0; i < f.size(); ++i) {
                    const double want = sf * si * n * f[i];
                    err += (back[i] - want) * (back[i] - want);
                    norm += want * want;
                }
                EXPECT_LE(sqrt(err), 6.0 * (z.ox + z.oy + 1) * ldexp(1.0, -23) * sqrt(norm) + 1e-30);
            }
}

// The 2 x 2 spectrum is four real sums.
TEST(Fft2dTransform, TwoByTwoIsFourRealSums) {
    for (const Api& a : Apis()) {
        Spec s(a, 1, 1, kzrFftScaleNone);
        ASSERT_EQ(kzrStsNoErr, s.status);
        const float f[4] = {1.0f, 2.0f, 4.0f, 8.0f};  // f(0,0), f(1,0), f(0,1), f(1,1)
        float P[4];
        ASSERT_EQ(kzrStsNoErr, a.fwd(f, 8, P, 8, s.spec, nullptr));
        EXPECT_EQ(15.0f, P[0]) << a.build.name;  // F(0,0)
        EXPECT_EQ(-5.0f, P[1]);                  // F(1,0)
        EXPECT_EQ(-9.0f, P[2]);                  // F(0,1)
        EXPECT_EQ(3.0f, P[3]);                   // F(1,1)
    }
}

// The transform of `in` at every placement of `runs` gives `want` bit for
// bit, without a failure and without writing between the rows.
void ExpectEveryRun(const Api& a, bool forward, const Spec& s, const std::vector<float>& in, int w, int h,
                    const std::vector<Placement>& runs, const std::vector<float>& want) {
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::string(a.build.name) + (forward ? " forward " : " inverse ") + std::to_string(w) + " x " +
                     std::to_string(h) + " run " + std::to_string(i));
        KzrStatusCode st;
        bool padding;
        const std::vector<float> got = Transform(a, forward, s, in, w, h, runs[i], &st, &padding);
        ASSERT_EQ(kzrStsNoErr, st);
        EXPECT_TRUE(SameBits(want, got));
        EXPECT_TRUE(padding) << "written between rows";
    }
}

// Bit for bit the same build's 1-D transforms, row by row and column by
// column, whatever the steps, the placement, in place or not, with the
// caller's buffer at any alignment or none; only the region's floats are
// written.
TEST(Fft2dTransform, BitForBitTheOneDimensionalTransforms) {
    // From {5, 7} on the column pairs run as lanes of the column core (odd
    // and even column orders, every scaling flag, blocked stages at 2048,
    // blocks of blocks at 4096).
    const Size sizes[] = {{0, 4}, {4, 0}, {1, 3}, {2, 2}, {3, 1}, {4, 4}, {5, 3}, {6, 5},
                          {6, 2}, {5, 7}, {6, 6}, {5, 8}, {5, 11}, {5, 12}};
    std::vector<Placement> runs(5);
    runs[1].srcStep = 4 * 64 + 12, runs[1].dstStep = 4 * 64 + 4, runs[1].offset = 4, runs[1].bufferShift = 3;
    runs[2].inPlace = true, runs[2].bufferShift = 0;
    runs[3].inPlace = true, runs[3].srcStep = runs[3].dstStep = 4 * 64 + 16, runs[3].offset = 8;
    runs[4].dstStep = 4 * 64 + 32, runs[4].offset = 12, runs[4].bufferShift = 9;
    for (const Api& a : Apis())
        for (const Size& z : sizes)
            for (bool forward : {true, false}) {
                const int w = 1 << z.ox, h = 1 << z.oy;
                const int flag = kFlags[(z.ox + 3 * z.oy) % 4];
                Spec s(a, z.ox, z.oy, flag);
                ASSERT_EQ(kzrStsNoErr, s.status);
                const std::vector<float> in = RandomImage(w, h);
                ExpectEveryRun(a, forward, s, in, w, h, runs, Model(a, s, forward, in));
            }
}

// Inverses of images from 512 columns wide into another image: bit for bit
// the 1-D transforms whatever the destination's step and alignment (the
// column results pass through rotated rows there), the source's step and
// the buffer, and nothing written between the rows. Heights from 128 run
// the column pairs as lanes in every build; the scale flag reaches the
// lanes' stores.
TEST(Fft2dTransform, WideInversesAtAnyStepAndAlignment) {
    const Size sizes[] = {{9, 7}, {10, 8}};
    for (const Api& a : Apis())
        for (const Size& z : sizes) {
            if (kzrtest::ReducedData() && z.ox > 9) continue;
            const int w = 1 << z.ox, h = 1 << z.oy;
            Spec s(a, z.ox, z.oy, z.ox == 9 ? kzrFftScaleInv : kzrFftScaleSqrtBoth);
            ASSERT_EQ(kzrStsNoErr, s.status);
            const std::vector<float> in = RandomImage(w, h);
            std::vector<Placement> runs(4);
            runs[1].dstStep = 4 * w + 4, runs[1].bufferShift = 3;
            runs[2].srcStep = 4 * w + 64, runs[2].dstStep = 4 * w + 64, runs[2].offset = 12;
            runs[3].dstStep = 8 * w, runs[3].offset = 56, runs[3].bufferShift = 0;
            ExpectEveryRun(a, false, s, in, w, h, runs, Model(a, s, false, in));
        }
}

// Records of every build used by the transforms of every build, both
// directions, out of place (with a buffer of the size the record asks for)
// and in place: the transform either computes exactly what it computes with
// a record of its own build, or, when one of the 1-D records the record
// holds is laid out for another build's path, refuses it with the context
// error before writing anything. The sizes take the rows, the complex
// column pairs and the real columns through orders 0 to 12.
TEST(Fft2dTransform, RecordsOfAnotherBuildServeAsTheirOwnOrAreRefused) {
    const Size sizes[] = {{0, 0}, {4, 0}, {0, 7}, {7, 6}, {6, 7}, {5, 8}, {8, 3}, {2, 9}, {12, 1}, {1, 12}};
    std::vector<Placement> runs(2);
    runs[0].bufferShift = 3;
    runs[1].inPlace = true;
    const std::vector<Api> apis = Apis();
    for (const Size& z : sizes) {
        const int w = 1 << z.ox, h = 1 << z.oy;
        const int flag = kFlags[(z.ox + z.oy) % 4];
        const std::vector<float> in = RandomImage(w, h);
        for (const Api& user : apis) {
            Spec own(user, z.ox, z.oy, flag);
            ASSERT_EQ(kzrStsNoErr, own.status);
            for (const Api& maker : apis) {
                Spec foreign(maker, z.ox, z.oy, flag);
                ASSERT_EQ(kzrStsNoErr, foreign.status);
                KzrStatusCode first = 1;
                for (bool forward : {true, false})
                    for (size_t i = 0; i < runs.size(); ++i) {
                        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ": " + maker.build.name +
                                     " record, " + user.build.name + (forward ? " forward" : " inverse") +
                                     (runs[i].inPlace ? " in place" : ""));
                        KzrStatusCode st, ownSt;
                        bool padding;
                        const std::vector<float> got = Transform(user, forward, foreign, in, w, h, runs[i], &st, &padding);
                        EXPECT_TRUE(padding) << "written between rows";
                        if (st == kzrStsContextMatchErr) {
                            const std::vector<float> before =
                                runs[i].inPlace ? in : std::vector<float>(in.size(), kzrtest::FromBits(Image::kCanary));
                            EXPECT_TRUE(SameBits(before, got)) << "written when refused";
                        } else {
                            ASSERT_EQ(kzrStsNoErr, st);
                            const std::vector<float> want = Transform(user, forward, own, in, w, h, runs[i], &ownSt, &padding);
                            ASSERT_EQ(kzrStsNoErr, ownSt);
                            EXPECT_TRUE(SameBits(want, got)) << "not the own record's result";
                        }
                        if (first == 1) first = st;
                        EXPECT_EQ(first, st) << "a build's transforms take a record alike";
                    }
                if (maker.build.id == user.build.id) EXPECT_EQ(kzrStsNoErr, first);
                // The AVX build's rows of 128 (a half-length straight-line
                // kernel there) hold no tables for the other builds' cores.
                if (maker.build.id == 7 && user.build.id != 7 && z.ox == 7) EXPECT_EQ(kzrStsContextMatchErr, first);
            }
        }
    }
}

// The sizes of the eight-pair groups and of the threaded steps: against the
// DFT once natively, and bit for bit the 1-D transforms with one and with
// three threads, under a directed rounding mode (the workers take the
// caller's), in place and not.
TEST(Fft2dTransform, LargeSizesAndThreadCounts) {
    const bool reduced = kzrtest::ReducedData();
    const Size sizes[] = {{9, 9}, {10, 9}, {9, 10}};
    for (const Api& a : Apis())
        for (const Size& z : sizes) {
            // The rectangular sizes on the highest build only; under
            // emulation or the checker only the square size, on one build.
            const bool top = a.build.id == kzrtest::SupportedBuilds().back().id;
            if ((z.ox != z.oy && !top) || (reduced && (z.ox != z.oy || !top))) continue;
            const int w = 1 << z.ox, h = 1 << z.oy;
            SCOPED_TRACE(std::string(a.build.name) + " " + std::to_string(w) + " x " + std::to_string(h));
            std::unique_ptr<Spec> one, three;
            {
                const Threads t(1);
                one.reset(new Spec(a, z.ox, z.oy, kzrFftScaleInv));
            }
            if (one->status == kzrStsFftOrderErr)
                GTEST_SKIP() << "the 1-D FFT does not serve orders " << z.ox << " and " << z.oy << " yet";
            ASSERT_EQ(kzrStsNoErr, one->status);
            {
                const Threads t(3);
                three.reset(new Spec(a, z.ox, z.oy, kzrFftScaleInv));
            }
            ASSERT_EQ(kzrStsNoErr, three->status);
            EXPECT_EQ(3, Read(three->spec).threadCount);
            const std::vector<float> f = RandomImage(w, h);

            if (!reduced && z.ox == 9 && z.oy == 9 && top) {
                const std::vector<Cd> F = Dft2(f, w, h);
                KzrStatusCode st;
                bool padding;
                const std::vector<float> P = Transform(a, true, *one, f, w, h, Placement(), &st, &padding);
                ASSERT_EQ(kzrStsNoErr, st);
                double err = 0, norm = 0;
                for (int r = 0; r < h; ++r)
                    for (int c = 0; c < w; ++c) {
                        const double want = PackValue(F, w, h, r, c);
                        err += (P[(size_t)r * w + c] - want) * (P[(size_t)r * w + c] - want);
                        norm += want * want;
                    }
                EXPECT_LE(sqrt(err), 3.0 * (z.ox + z.oy + 1) * ldexp(1.0, -23) * sqrt(norm));
            }

            for (uint32_t rounding : {0x0000u, 0x6000u}) {
                if (rounding != 0 && !kzrtest::ExactFpEnvironment()) continue;
                const kzrtest::MxcsrScope keep;
                kzrtest::SetMxcsr((kzrtest::GetMxcsr() & ~0x6000u) | rounding);
                for (bool forward : {true, false}) {
                    const std::vector<float> want = Model(a, *one, forward, f);
                    Placement run;
                    run.bufferShift = 4;
                    run.inPlace = forward;
                    KzrStatusCode st;
                    bool padding;
                    EXPECT_TRUE(SameBits(want, Transform(a, forward, *one, f, w, h, run, &st, &padding)));
                    const Threads t(3);
                    EXPECT_TRUE(SameBits(want, Transform(a, forward, *three, f, w, h, run, &st, &padding)))
                        << "three threads, rounding " << rounding;
                    EXPECT_EQ(kzrStsNoErr, st);
                    // A region that gets fewer threads than the record allows.
                    kzrSetNumThreads(2);
                    run.bufferShift = -1;
                    EXPECT_TRUE(SameBits(want, Transform(a, forward, *three, f, w, h, run, &st, &padding)));
                }
            }
        }
}

// The flags of the rows and column groups that workers transform reach the
// caller at every thread count, as on one thread. 512 x 512, the smallest
// size whose steps fork, record made for nine threads. Forward: the last two
// rows hold the largest float, so only the last thread's row transforms
// overflow; the columns then carry infinities and NaNs on. Inverse: columns
// 480 to 495 hold it, in the last thread's column groups (the columns left
// over after the groups, and the two real ones, run on the calling thread);
// the rows then carry the infinities on. Rounding to nearest keeps every
// overflowed value infinite, so that nothing overflows again later.
TEST(Fft2dTransform, TheCallerGetsTheWorkersFlags) {
    KZR_REQUIRE_EXACT_FP();
    const int order = 9, w = 1 << order, h = 1 << order;
    const uint32_t control = kzrtest::kRoundNearest | kzrtest::kFlushToZero | kzrtest::kDenormalsAreZero;
    for (const Api& a : Apis()) {
        std::unique_ptr<Spec> spec;
        {
            const Threads t(9);
            spec.reset(new Spec(a, order, order, kzrFftScaleInv));
        }
        if (spec->status == kzrStsFftOrderErr) GTEST_SKIP() << "the 1-D FFT does not serve order " << order << " yet";
        ASSERT_EQ(kzrStsNoErr, spec->status);
        ASSERT_EQ(9, Read(spec->spec).threadCount);
        for (bool forward : {true, false}) {
            std::vector<float> src = RandomImage(w, h), dst((size_t)w * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (forward ? y >= h - 2 : x >= 480 && x < 496) src[(size_t)y * w + x] = FLT_MAX;
            const std::string label = std::string(a.build.name) + (forward ? " forward" : " inverse");
            const uint32_t csr = kzrtest::ExpectSameAtThreadCounts(
                false, reinterpret_cast<uint8_t*>(dst.data()), 4 * dst.size(),
                [&] {
                    return (forward ? a.fwd : a.inv)(src.data(), 4 * w, dst.data(), 4 * w, spec->spec, nullptr);
                },
                label, control);
            EXPECT_EQ(kzrtest::kFlagOverflow, csr & kzrtest::kFlagOverflow) << label;
        }
    }
}

// ---------------------------------------------------------------------------
// Column-group moves.
// ---------------------------------------------------------------------------

TEST(Fft2dMoves, MergeAndSplitMoveEightComplexColumns) {
    for (const Api& a : Apis())
        for (int len : {1, 2, 3, 6, 7})
            for (int shift : {0, 4, 12})
                for (int pad : {0, 16, 4, 4096 - 64}) {
                    SCOPED_TRACE(std::string(a.build.name) + " len " + std::to_string(len) + " shift " +
                                 std::to_string(shift) + " pad " + std::to_string(pad));
                    const int step = 64 + pad;
                    Image img(16, len, step, shift);
                    img.Random();
                    kzrtest::ExactBuffer<KzrComplex32f> arrays(8 * (size_t)len, shift);
                    a.merge(img.data(), step, arrays.data(), len);
                    for (int y = 0; y < len; ++y)
                        for (int j = 0; j < 8; ++j) {
                            EXPECT_EQ(kzrtest::Bits(img.at(2 * j, y)), kzrtest::Bits(arrays[(size_t)j * len + y].re));
                            EXPECT_EQ(kzrtest::Bits(img.at(2 * j + 1, y)),
                                      kzrtest::Bits(arrays[(size_t)j * len + y].im));
                        }
                    Image out(16, len, step, shift);
                    for (size_t i = 0; i < arrays.size(); ++i)
                        arrays[i].re = -arrays[i].re, arrays[i].im = kzrtest::FromBits(0x7FA00000u + (uint32_t)i);
                    a.split(out.data(), step, arrays.data(), len);
                    for (int y = 0; y < len; ++y)
                        for (int j = 0; j < 8; ++j) {
                            EXPECT_EQ(kzrtest::Bits(-img.at(2 * j, y)), kzrtest::Bits(out.at(2 * j, y)));
                            EXPECT_EQ(0x7FA00000u + (uint32_t)(j * len + y), kzrtest::Bits(out.at(2 * j + 1, y)))
                                << "a signalling NaN moves unchanged";
                        }
                    EXPECT_TRUE(out.PaddingIntact());
                }
}

// ---------------------------------------------------------------------------
// Packed spectrum product.
// ---------------------------------------------------------------------------

// The product as the layout places real entries and complex numbers.
void MulPackModel(const std::vector<float>& A, std::vector<float>& B, int w, int h) {
    auto at = [w](int r, int c) { return (size_t)r * w + c; };
    auto real = [&](int r, int c) { B[at(r, c)] = A[at(r, c)] * B[at(r, c)]; };
    auto cx = [&](size_t i, size_t j) {
        const float ar = A[i], ai = A[j], br = B[i], bi = B[j];
        B[i] = ar * br - ai * bi;
        B[j] = ar * bi + br * ai;
    };
    for (int r = 0; r < h; ++r) {
        const bool realRow = r == 0 || (r == h - 1 && h % 2 == 0);
        for (int end = 0; end < (w % 2 ? 1 : 2); ++end) {  // column 0, and W - 1 for even W
            const int c = end == 0 ? 0 : w - 1;
            if (realRow) real(r, c);
            else if (r % 2 == 1) cx(at(r, c), at(r + 1, c));
        }
        for (int k = 1; 2 * k < w; ++k) cx(at(r, 2 * k - 1), at(r, 2 * k));
    }
}

TEST(Fft2dMulPack, ChecksPointersStepsThenSizes) {
    for (const Api& a : Apis()) {
        SCOPED_TRACE(a.build.name);
        float x[4] = {1, 2, 3, 4}, y[4] = {5, 6, 7, 8};
        EXPECT_EQ(kzrStsNullPtrErr, a.mulPack(nullptr, 0, y, 0, {0, 0}));
        EXPECT_EQ(kzrStsNullPtrErr, a.mulPack(x, 8, nullptr, 8, {2, 2}));
        EXPECT_EQ(kzrStsStepErr, a.mulPack(x, 0, y, 8, {0, 2})) << "steps before sizes";
        EXPECT_EQ(kzrStsStepErr, a.mulPack(x, 8, y, -8, {2, 2}));
        EXPECT_EQ(kzrStsSizeErr, a.mulPack(x, 8, y, 8, {0, 2}));
        EXPECT_EQ(kzrStsSizeErr, a.mulPack(x, 8, y, 8, {2, -1}));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(5.0f + i, y[i]);
    }
}

// Bit for bit the scalar model at every width and height parity, odd
// sizes included, at any step and placement; only the region is written.
TEST(Fft2dMulPack, BitForBitTheLayoutsProducts) {
    const int sizes[][2] = {{1, 1}, {2, 2}, {4, 4}, {3, 5}, {1, 8}, {8, 1}, {3, 3}, {5, 2}, {2, 7},
                            {16, 6}, {17, 9}, {33, 4}, {40, 3}, {62, 11}};
    for (const Api& a : Apis())
        for (const auto& z : sizes)
            for (int layout = 0; layout < 2; ++layout) {
                const int w = z[0], h = z[1];
                SCOPED_TRACE(std::string(a.build.name) + " " + std::to_string(w) + " x " + std::to_string(h));
                Image A(w, h, 4 * w + (layout ? 20 : 0), layout ? 4 : 0);
                Image B(w, h, 4 * w + (layout ? 8 : 0), layout ? 8 : 12);
                A.Random();
                B.Random();
                std::vector<float> want = B.Pixels();
                const std::vector<float> a0 = A.Pixels();
                MulPackModel(a0, want, w, h);
                ASSERT_EQ(kzrStsNoErr, a.mulPack(A.data(), A.step(), B.data(), B.step(), {w, h}));
                EXPECT_TRUE(SameBits(want, B.Pixels()));
                EXPECT_TRUE(SameBits(a0, A.Pixels())) << "first spectrum written";
                EXPECT_TRUE(B.PaddingIntact());
            }
}

// The spectrum of a unit impulse at the origin changes nothing; infinities
// and NaNs pass through the arithmetic.
TEST(Fft2dMulPack, ImpulseSpectrumIsTheIdentity) {
    for (const Api& a : Apis()) {
        const int w = 6, h = 4;
        Image one(w, h, 4 * w), B(w, h, 4 * w);
        B.Random();
        B.at(3, 1) = INFINITY;
        B.at(0, 2) = NAN;
        std::vector<float> before = B.Pixels();
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                // Real entries and real parts 1, imaginary parts 0.
                const bool realEntry = (r == 0 || r == h - 1) && (c == 0 || c == w - 1);
                const bool imagPart = realEntry ? false : (c == 0 || c == w - 1) ? r % 2 == 0 : c % 2 == 0;
                one.at(c, r) = imagPart ? 0.0f : 1.0f;
            }
        ASSERT_EQ(kzrStsNoErr, a.mulPack(one.data(), one.step(), B.data(), B.step(), {w, h}));
        const std::vector<float> after = B.Pixels();
        for (size_t i = 0; i < after.size(); ++i)
            if (i == (size_t)w || i == (size_t)(2 * w)) {
                EXPECT_TRUE(std::isnan(after[i])) << a.build.name << " " << i;  // the NaN's complex number
            } else if (i == (size_t)w + 3) {
                EXPECT_EQ(INFINITY, after[i]);
            } else if (i == (size_t)w + 4) {
                EXPECT_TRUE(std::isnan(after[i]));  // inf * 0 in the imaginary part
            } else {
                EXPECT_EQ(kzrtest::Bits(before[i]), kzrtest::Bits(after[i])) << a.build.name << " " << i;
            }
    }
}

// Forward transforms of two images, their product, and the inverse give the
// circular convolution of the images.
TEST(Fft2dMulPack, GivesCircularConvolution) {
    const Size sizes[] = {{0, 0}, {1, 1}, {3, 2}, {2, 4}, {4, 4}, {5, 0}, {0, 3}};
    for (const Api& a : Apis())
        for (const Size& z : sizes) {
            const int w = 1 << z.ox, h = 1 << z.oy;
            SCOPED_TRACE(std::string(a.build.name) + " " + std::to_string(w) + " x " + std::to_string(h));
            Spec s(a, z.ox, z.oy, kzrFftScaleInv);
            ASSERT_EQ(kzrStsNoErr, s.status);
            std::vector<float> f = RandomImage(w, h), g = RandomImage(w, h);
            std::vector<float> F(f.size()), G(g.size());
            ASSERT_EQ(kzrStsNoErr, a.fwd(f.data(), 4 * w, F.data(), 4 * w, s.spec, nullptr));
            ASSERT_EQ(kzrStsNoErr, a.fwd(g.data(), 4 * w, G.data(), 4 * w, s.spec, nullptr));
            ASSERT_EQ(kzrStsNoErr, a.mulPack(F.data(), 4 * w, G.data(), 4 * w, {w, h}));
            ASSERT_EQ(kzrStsNoErr, a.inv(G.data(), 4 * w, G.data(), 4 * w, s.spec, nullptr));
            double err = 0, norm = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    double want = 0;
                    for (int v = 0; v < h; ++v)
                        for (int u = 0; u < w; ++u)
                            want += (double)f[(size_t)v * w + u] * g[(size_t)((y - v + h) % h) * w + (x - u + w) % w];
                    const double d = G[(size_t)y * w + x] - want;
                    err += d * d;
                    norm += want * want;
                }
            EXPECT_LE(sqrt(err), 10.0 * (z.ox + z.oy + 1) * ldexp(1.0, -23) * sqrt((double)w * h) * sqrt(norm + 1));
        }
}

}  // namespace
