// 1-D FFT: records (sizes, checks, lifecycle), the transforms of every order
// each build runs (against a double-precision DFT, round trips, in place and
// with or without a work buffer, Pack and Perm), the straight-line kernels
// (identical bits across builds where promised, scaling points, impulses),
// the recombination passes, the table builders and the Perm product.
#include <float.h>
#include <math.h>
#include <string.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "alloc_hooks.h"
#include "fft_api.h"
#include "test_fft.h"

namespace {

using kzrtest::Bits;
using kzrtest::Build;
using fftt::Cd;

using fftapi::Get;
using fftapi::RealFn;

typedef KzrStatusCode (*GetSizeFn)(int, KzrFftFlag, KzrAlgorithmHint, int*, int*, int*);
typedef KzrStatusCode (*InitCFn)(KzrFftComplexSpec**, int, KzrFftFlag, KzrAlgorithmHint, uint8_t*, uint8_t*);
typedef KzrStatusCode (*InitRFn)(KzrFftRealSpec**, int, KzrFftFlag, KzrAlgorithmHint, uint8_t*, uint8_t*);

// The FFT functions of one build.
struct Api : fftapi::Api1d {
    GetSizeFn sizeC, sizeR;
    InitCFn initC;
    InitRFn initR;
    RealFn fwdPerm, invPerm;  // null in j5

    explicit Api(const Build& b) : Api1d(b) {
        fftapi::GetPair(b, "kzrsFFTGetSize", &sizeC, &sizeR);
        fftapi::GetPair(b, "kzrsFFTInit", &initC, &initR);
        fwdPerm = Get<RealFn>(b, "kzrsFFTFwd_RToPerm_32f");
        invPerm = Get<RealFn>(b, "kzrsFFTInv_PermToR_32f");
    }
    // Largest orders served by the straight-line kernels.
    int ComplexMax() const { return fftt::SmallMax(build.id); }
    int RealMax() const { return ComplexMax() + 1; }
    // Largest orders the transform tests run: the first two of the large
    // path (on j6/j4 and j5/j2 the plain and the tiled bit reversal).
    int ComplexTop() const { return fftt::LargeFrom(build.id) + 1; }
    int RealTop() const { return ComplexTop() + 1; }
};

std::vector<Api> Apis() {
    std::vector<Api> out;
    for (const Build& b : kzrtest::SupportedBuilds()) out.emplace_back(b);
    return out;
}

// Bytes every record takes beyond the 32-bit sizes (wider pointer words).
constexpr int kExtra = sizeof(void*) == 4 ? 0 : 64;
constexpr int kFlags[] = {kzrFftScaleFwd, kzrFftScaleInv, kzrFftScaleSqrtBoth, kzrFftScaleNone};

using fftt::Word;
float FactorWord(const void* rec) {
    float f;
    memcpy(&f, static_cast<const uint8_t*>(rec) + 16, 4);
    return f;
}

// A record built in caller memory through GetSize and Init.
template <bool Real>
struct Record {
    std::vector<uint8_t> spec, init;
    void* rec = nullptr;
    KzrStatusCode Make(const Api& a, int order, int flag, int hint = 0) {
        int s = 0, i = 0, w = 0;
        KzrStatusCode st = (Real ? a.sizeR : a.sizeC)(order, flag, hint, &s, &i, &w);
        if (st != kzrStsNoErr) return st;
        spec.assign((size_t)s + 1, 0xCD);
        init.assign((size_t)i + 1, 0xCD);
        // Deliberately not 32-byte aligned: Init rounds up.
        uint8_t* sp = spec.data() + 1;
        uint8_t* ip = i > 0 ? init.data() + 1 : nullptr;
        if (Real) return a.initR(reinterpret_cast<KzrFftRealSpec**>(&rec), order, flag, hint, sp, ip);
        return a.initC(reinterpret_cast<KzrFftComplexSpec**>(&rec), order, flag, hint, sp, ip);
    }
    const KzrFftComplexSpec* c() const { return static_cast<const KzrFftComplexSpec*>(rec); }
    const KzrFftRealSpec* r() const { return static_cast<const KzrFftRealSpec*>(rec); }
};

using fftt::Bound;
using fftt::Norm2;
using fftt::RandomFloats;
using fftt::ToCd;

// Unnormalised DFT in double precision: sign -1 forward, +1 inverse.
std::vector<Cd> Dft(const std::vector<Cd>& x, int sign) { return fftt::RefDft(x, sign); }
int Log2(int n) { return fftt::Log2((size_t)n); }

double ScaleOf(int flag, int order, bool forward) {
    const double n = ldexp(1.0, order);
    if (flag == kzrFftScaleSqrtBoth) return 1.0 / sqrt(n);
    if (flag == (forward ? kzrFftScaleFwd : kzrFftScaleInv)) return 1.0 / n;
    return 1.0;
}

bool SameBits(const float* a, const float* b, size_t n) { return n == 0 || memcmp(a, b, n * sizeof(float)) == 0; }

// The real spectrum of N samples in double (bins 0 .. N/2) from Pack or Perm.
std::vector<Cd> Unpack(const float* p, int n, bool perm) {
    std::vector<Cd> x(n / 2 + 1);
    x[0] = p[0];
    if (n == 1) return x;
    x[n / 2] = perm ? p[1] : p[n - 1];
    for (int k = 1; k < n / 2; ++k) x[k] = perm ? Cd(p[2 * k], p[2 * k + 1]) : Cd(p[2 * k - 1], p[2 * k]);
    return x;
}

// ---------------------------------------------------------------------------
// Which builds export what.
// ---------------------------------------------------------------------------

TEST(Fft, ExportsEveryFunctionInTheBuildsThatHaveIt) {
    const char* all = "j2 j4 j5 j6 j7";
    for (const char* name :
         {"kzrsFFTGetSize_C_32fc", "kzrsFFTGetSize_R_32f", "kzrsFFTInit_C_32fc", "kzrsFFTInit_R_32f",
          "kzrsFFTInitAlloc_C_32fc", "kzrsFFTInitAlloc_R_32f", "kzrsFFTFree_C_32fc", "kzrsFFTFree_R_32f",
          "kzrsFFTGetBufSize_C_32fc", "kzrsFFTGetBufSize_R_32f", "kzrsFFTFwd_CToC_32fc", "kzrsFFTInv_CToC_32fc",
          "kzrsFFTFwd_RToPack_32f", "kzrsFFTInv_PackToR_32f", "kzrs_initTabTwdBase_32f", "kzrs_initTabBitRevNorm",
          "kzrs_initTabBitRev", "kzrs_initTabBitRevLarge", "kzrs_initTabTwd_L1_32f", "kzrs_initTabTwdRealRec_32f",
          "kzrs_initTabTwdCcsRec_32f", "kzrs_getSizesTwd_Large_32f", "kzrs_cRealRecombine_32f",
          "kzrs_cCcsRecombine_32f", "kzrs_cFFT_1_32fc", "kzrs_cFFT_1_scale_32fc", "kzrs_cFFT_2_32fc",
          "kzrs_cFFT_2_scale_32fc", "kzrs_rFFT_1_32f", "kzrs_rFFT_1_scale_32f", "kzrs_rFFT_2_32f",
          "kzrs_rFFT_2_scale_32f"})
        kzrtest::Builds<void*>(name, all);
    for (const char* dir : {"fwd", "inv"})
        for (const char* sfx : {"", "_scale"}) {
            for (int n : {4, 8, 16, 32}) {
                kzrtest::Builds<void*>(("kzrs_cFFT" + std::string(dir) + "_" + std::to_string(n) + sfx + "_32fc").c_str(), all);
                kzrtest::Builds<void*>(("kzrs_rFFT" + std::string(dir) + "_" + std::to_string(n) + sfx + "_32f").c_str(), all);
            }
            kzrtest::Builds<void*>(("kzrs_cFFT" + std::string(dir) + "_64" + sfx + "_32fc").c_str(), "j7");
        }
    for (const char* name : {"kzrsFFTFwd_RToPerm_32f", "kzrsFFTInv_PermToR_32f", "kzrsMulPerm_32f_I",
                             "ownps_Mpy2_32fc", "ownps_Mpy3_32fc"})
        kzrtest::Builds<void*>(name, "j2 j4 j6 j7");
    for (const char* name : {"ownps_Mpy2_64fc", "ownps_Mpy3_64fc"}) kzrtest::Builds<void*>(name, "j4 j6 j7");
    kzrtest::Builds<void*>("kzrs_getSizesTwd_MT_32f", "j4 j6");
    EXPECT_NE(nullptr, kzrtest::Symbol("fft_fix_twiddle_table_32f"));
}

// ---------------------------------------------------------------------------
// Records.
// ---------------------------------------------------------------------------

TEST(FftRecord, SizeQueriesCheckOrderPointersFlagThenLimit) {
    for (const Api& a : Apis()) {
        SCOPED_TRACE(a.build.name);
        int s = -1, i = -1, w = -1;
        for (GetSizeFn fn : {a.sizeC, a.sizeR}) {
            EXPECT_EQ(kzrStsFftOrderErr, fn(31, 1, 0, nullptr, nullptr, nullptr));
            EXPECT_EQ(kzrStsFftOrderErr, fn(-1, 3, 0, nullptr, nullptr, nullptr));
            EXPECT_EQ(kzrStsNullPtrErr, fn(3, 1, 0, &s, nullptr, &w));
            EXPECT_EQ(kzrStsNullPtrErr, fn(30, 3, 0, &s, &i, nullptr));
            EXPECT_EQ(kzrStsFftFlagErr, fn(29, 3, 0, &s, &i, &w));
            EXPECT_EQ(kzrStsFftFlagErr, fn(30, 0, 0, &s, &i, &w));
            EXPECT_EQ(kzrStsFftOrderErr, fn(30, 1, 0, &s, &i, &w));
        }
        EXPECT_EQ(kzrStsFftOrderErr, a.sizeC(29, 1, 0, &s, &i, &w));
        EXPECT_EQ(-1, s);
        // The largest orders of each kind.
        EXPECT_EQ(kzrStsNoErr, a.sizeC(28, 1, 0, &s, &i, &w));
        EXPECT_EQ(kzrStsNoErr, a.sizeR(29, 1, 0, &s, &i, &w));
    }
}

TEST(FftRecord, SizesOfTheStraightLinePaths) {
    for (const Api& a : Apis()) {
        SCOPED_TRACE(a.build.name);
        int s, i, w;
        for (int order = 0; order <= a.ComplexMax(); ++order) {
            ASSERT_EQ(kzrStsNoErr, a.sizeC(order, 8, 77, &s, &i, &w));
            EXPECT_EQ(116 + kExtra, s);
            EXPECT_EQ(0, i);
            EXPECT_EQ(0, w);
        }
        for (int order = 0; order <= a.RealMax(); ++order) {
            ASSERT_EQ(kzrStsNoErr, a.sizeR(order, 4, 0, &s, &i, &w));
            // From order 5 the two recombination tables (2N bytes each).
            EXPECT_EQ((order <= 4 ? 116 : (4 << order) + 128) + kExtra, s) << "real order " << order;
            EXPECT_EQ(0, i);
            EXPECT_EQ(0, w);
        }
    }
}

TEST(FftRecord, InitChecksAndHeaderWords) {
    for (const Api& a : Apis()) {
        SCOPED_TRACE(a.build.name);
        alignas(32) uint8_t mem[512];
        KzrFftComplexSpec* c = reinterpret_cast<KzrFftComplexSpec*>(&mem[0]);
        KzrFftRealSpec* r = nullptr;
        EXPECT_EQ(kzrStsNullPtrErr, a.initC(nullptr, 31, 1, 0, nullptr, nullptr));
        EXPECT_EQ(kzrStsFftOrderErr, a.initC(&c, 31, 1, 0, nullptr, nullptr));
        EXPECT_EQ(kzrStsFftOrderErr, a.initC(&c, 29, 1, 0, mem, nullptr));
        EXPECT_EQ(kzrStsFftOrderErr, a.initR(&r, 30, 1, 0, mem, nullptr));
        EXPECT_EQ(kzrStsNullPtrErr, a.initC(&c, 3, 1, 0, nullptr, nullptr));
        // A bad flag leaves a zeroed header that no function accepts.
        memset(mem, 0xEE, sizeof mem);
        EXPECT_EQ(kzrStsFftFlagErr, a.initC(&c, 3, 5, 0, mem + 3, nullptr));
        EXPECT_EQ(reinterpret_cast<KzrFftComplexSpec*>(&mem[0]), c) << "result written on failure";
        EXPECT_EQ(0, Word(mem + 32, 0));
        int size = -1;
        EXPECT_EQ(kzrStsContextMatchErr, a.bufC(reinterpret_cast<KzrFftComplexSpec*>(mem + 32), &size));

        // The record sits at the memory rounded up to 32; words 1, 5, 7.
        ASSERT_EQ(kzrStsNoErr, a.initC(&c, 3, kzrFftScaleInv, 0x5A5A, mem + 3, nullptr));
        EXPECT_EQ(mem + 32, reinterpret_cast<uint8_t*>(c));
        EXPECT_EQ(4, Word(c, 0));
        EXPECT_EQ(3, Word(c, 1));
        EXPECT_EQ(0, Word(c, 2));
        EXPECT_EQ(1, Word(c, 3));
        EXPECT_EQ(0.125f, FactorWord(c));
        EXPECT_EQ(0x5A5A, Word(c, 5));
        EXPECT_EQ(0, Word(c, 6));
        EXPECT_EQ(0, Word(c, 7));
        ASSERT_EQ(kzrStsNoErr, a.initR(&r, 2, kzrFftScaleNone, 0, mem, nullptr));
        EXPECT_EQ(6, Word(r, 0));
        EXPECT_EQ(0, Word(r, 2) | Word(r, 3) | Word(r, 6));
        EXPECT_EQ(0.0f, FactorWord(r));
        // Orders up to 10 never look at the initialisation memory.
        ASSERT_EQ(kzrStsNoErr, a.initC(&c, a.ComplexMax(), kzrFftScaleFwd, 0, mem, nullptr));
        EXPECT_EQ(1, Word(c, 2));
        EXPECT_EQ(0, Word(c, 3));
        EXPECT_EQ(1.0f / (float)(1 << a.ComplexMax()), FactorWord(c));
    }
}

TEST(FftRecord, SqrtFactorIsOneNewtonStepFromTheEstimate) {
    for (const Api& a : Apis())
        for (int order = 0; order <= a.RealMax(); ++order) {
            Record<true> rec;
            ASSERT_EQ(kzrStsNoErr, rec.Make(a, order, kzrFftScaleSqrtBoth));
            const double want = 1.0 / sqrt(ldexp(1.0, order));
            const float got = FactorWord(rec.rec);
            EXPECT_NEAR(want, got, 4 * ldexp(want, -23)) << a.build.name << " order " << order;
            EXPECT_EQ(1, Word(rec.rec, 2));
            EXPECT_EQ(1, Word(rec.rec, 3));
        }
}

TEST(FftRecord, FreeAndBufSizeCheckPointerThenIdentity) {
    for (const Api& a : Apis()) {
        SCOPED_TRACE(a.build.name);
        KzrFftComplexSpec* c = nullptr;
        KzrFftRealSpec* r = nullptr;
        ASSERT_EQ(kzrStsNoErr, a.allocC(&c, 2, kzrFftScaleFwd, 0));
        ASSERT_EQ(kzrStsNoErr, a.allocR(&r, 4, kzrFftScaleFwd, 0));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(c) % 32);
        EXPECT_EQ(1, Word(c, 7));
        int size = -1;
        EXPECT_EQ(kzrStsNullPtrErr, a.bufC(nullptr, nullptr));
        EXPECT_EQ(kzrStsNullPtrErr, a.bufC(c, nullptr));
        EXPECT_EQ(kzrStsNullPtrErr, a.bufR(nullptr, &size));
        EXPECT_EQ(kzrStsNoErr, a.bufC(c, &size));
        EXPECT_EQ(0, size);
        // A record of the other kind is refused everywhere.
        EXPECT_EQ(kzrStsContextMatchErr, a.bufR(reinterpret_cast<KzrFftRealSpec*>(c), &size));
        EXPECT_EQ(kzrStsContextMatchErr, a.freeC(reinterpret_cast<KzrFftComplexSpec*>(r)));
        EXPECT_EQ(kzrStsContextMatchErr, a.fwdC(nullptr, nullptr, reinterpret_cast<KzrFftComplexSpec*>(r), nullptr));
        EXPECT_EQ(kzrStsContextMatchErr, a.fwdPack(nullptr, nullptr, reinterpret_cast<KzrFftRealSpec*>(c), nullptr));
        EXPECT_EQ(kzrStsNullPtrErr, a.freeC(nullptr));
        EXPECT_EQ(kzrStsNoErr, a.freeC(c));
        EXPECT_EQ(kzrStsNoErr, a.freeR(r));

        // A record in caller memory: Free only clears the identity; the
        // transforms then refuse it before looking at the data pointers.
        Record<false> rec;
        ASSERT_EQ(kzrStsNoErr, rec.Make(a, 3, kzrFftScaleNone));
        KzrFftComplexSpec* cs = static_cast<KzrFftComplexSpec*>(rec.rec);
        EXPECT_EQ(kzrStsNullPtrErr, a.fwdC(nullptr, nullptr, cs, nullptr));
        EXPECT_EQ(kzrStsNoErr, a.freeC(cs));
        EXPECT_EQ(kzrStsContextMatchErr, a.freeC(cs));
        EXPECT_EQ(kzrStsContextMatchErr, a.fwdC(nullptr, nullptr, cs, nullptr));
        EXPECT_EQ(kzrStsContextMatchErr, a.invC(nullptr, nullptr, cs, nullptr));
        EXPECT_EQ(kzrStsContextMatchErr, a.bufC(cs, &size));
        EXPECT_EQ(kzrStsNullPtrErr, a.fwdC(nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(kzrStsNullPtrErr, a.invPack(nullptr, nullptr, nullptr, nullptr));
    }
}

TEST(FftRecord, InitAllocReleasesEverythingWhenAllocationFails) {
    alloctest::CountingAllocator alloc;
    for (const Api& a : Apis()) {
        SCOPED_TRACE(a.build.name);
        KzrFftRealSpec* const untouched = reinterpret_cast<KzrFftRealSpec*>(&alloc);
        KzrFftRealSpec* r = untouched;
        alloc.Allow(0);
        alloc.Reset();
        EXPECT_EQ(kzrStsMemAllocErr, a.allocR(&r, 5, kzrFftScaleInv, 0));
        EXPECT_EQ(untouched, r);
        EXPECT_EQ(0, alloc.live());
        EXPECT_EQ(kzrStsNullPtrErr, a.allocR(nullptr, 5, kzrFftScaleInv, 0));
        EXPECT_EQ(kzrStsFftFlagErr, a.allocR(&r, 5, 0, 0));
        alloc.Allow(1);
        ASSERT_EQ(kzrStsNoErr, a.allocR(&r, 5, kzrFftScaleInv, 0));
        EXPECT_EQ(1, alloc.live());
        EXPECT_EQ(kzrStsNoErr, a.freeR(r));
        EXPECT_EQ(0, alloc.live());
    }
}

// ---------------------------------------------------------------------------
// Transforms.
// ---------------------------------------------------------------------------

// The orders a transform test runs on a build: every order natively; with
// reduced data the small ones and the first order of every path above them.
std::vector<int> TestOrders(const Api& a, bool real) {
    std::vector<int> out;
    const int top = real ? a.RealTop() : a.ComplexTop();
    for (int order = 0; order <= top; ++order) {
        const int c = real ? order - 1 : order;
        const bool pathStart = c == fftt::LargeFrom(a.build.id) ||
                               ((a.build.id == 6 || a.build.id == 4) ? c == 13 : (a.build.id == 5 || a.build.id == 2) && c == 15);
        if (!kzrtest::ReducedData() || order <= 10 || pathStart) out.push_back(order);
    }
    return out;
}

// Every flag for the orders of the cheaper paths; above them the flag that
// scales both directions.
std::vector<int> FlagsOf(int order) {
    if (order > 12) return {kzrFftScaleSqrtBoth};
    return std::vector<int>(std::begin(kFlags), std::end(kFlags));
}

// Complex transforms of every order and flag: forward against the DFT,
// inverse of the forward result, in place and out of place, with and
// without a work buffer; the data end at a guard page.
TEST(FftTransform, ComplexMatchesTheDftAndRoundTrips) {
    for (const Api& a : Apis())
        for (int order : TestOrders(a, false)) {
            const size_t n = (size_t)1 << order;
            const std::vector<float> x = RandomFloats(2 * n);
            const std::vector<Cd> exact = fftt::RefDft(ToCd(x.data(), n), -1);
            for (int flag : FlagsOf(order)) {
                SCOPED_TRACE(std::string(a.build.name) + " order " + std::to_string(order) + " flag " +
                             std::to_string(flag));
                Record<false> rec;
                ASSERT_EQ(kzrStsNoErr, rec.Make(a, order, flag));
                int bufSize = -1;
                ASSERT_EQ(kzrStsNoErr, a.bufC(rec.c(), &bufSize));
                std::vector<uint8_t> buffer((size_t)bufSize + 5);
                kzrtest::GuardedBuffer<float> src(2 * n), dst(2 * n), back(2 * n);
                memcpy(src.data(), x.data(), 8 * n);
                KzrComplex32f* s = reinterpret_cast<KzrComplex32f*>(src.data());
                KzrComplex32f* d = reinterpret_cast<KzrComplex32f*>(dst.data());
                KzrComplex32f* b = reinterpret_cast<KzrComplex32f*>(back.data());
                ASSERT_EQ(kzrStsNoErr, a.fwdC(s, d, rec.c(), buffer.data() + 5));
                EXPECT_TRUE(SameBits(src.data(), x.data(), 2 * n)) << "source written";

                std::vector<Cd> want = exact;
                for (Cd& v : want) v *= ScaleOf(flag, order, true);
                const double bound = Bound(order, Norm2(want));
                const std::vector<Cd> got = ToCd(dst.data(), n);
                for (size_t k = 0; k < n; ++k) ASSERT_LE(std::abs(got[k] - want[k]), bound) << "bin " << k;

                ASSERT_EQ(kzrStsNoErr, a.invC(d, b, rec.c(), nullptr));
                const double back_scale = ScaleOf(flag, order, true) * ScaleOf(flag, order, false) * (double)n;
                const double tol = 2 * Bound(order, Norm2(ToCd(x.data(), n)) * back_scale);
                for (size_t i = 0; i < 2 * n; ++i) ASSERT_NEAR(x[i] * back_scale, back[i], tol) << i;

                // In place and without a buffer: the same bits.
                std::vector<float> inplace(x);
                KzrComplex32f* ip = reinterpret_cast<KzrComplex32f*>(inplace.data());
                ASSERT_EQ(kzrStsNoErr, a.fwdC(ip, ip, rec.c(), nullptr));
                EXPECT_TRUE(SameBits(inplace.data(), dst.data(), 2 * n));
                ASSERT_EQ(kzrStsNoErr, a.invC(ip, ip, rec.c(), buffer.data()));
                EXPECT_TRUE(SameBits(inplace.data(), back.data(), 2 * n));
            }
        }
}

// Real transforms of every order and flag, through Pack and Perm alike.
TEST(FftTransform, RealMatchesTheDftAndRoundTrips) {
    for (const Api& a : Apis())
        for (int order : TestOrders(a, true)) {
            const int n = 1 << order;
            const std::vector<float> x = RandomFloats(n);
            std::vector<Cd> xc(n);
            for (int i = 0; i < n; ++i) xc[i] = x[i];
            const std::vector<Cd> exact = fftt::RefDft(xc, -1);
            for (int flag : FlagsOf(order))
                for (bool perm : {false, true}) {
                    if (perm && a.fwdPerm == nullptr) continue;
                    SCOPED_TRACE(std::string(a.build.name) + (perm ? " Perm" : " Pack") + " order " +
                                 std::to_string(order) + " flag " + std::to_string(flag));
                    const RealFn fwd = perm ? a.fwdPerm : a.fwdPack, inv = perm ? a.invPerm : a.invPack;
                    Record<true> rec;
                    ASSERT_EQ(kzrStsNoErr, rec.Make(a, order, flag));
                    kzrtest::GuardedBuffer<float> src(n), dst(n), back(n);
                    memcpy(src.data(), x.data(), 4 * n);
                    ASSERT_EQ(kzrStsNoErr, fwd(src.data(), dst.data(), rec.r(), nullptr));
                    EXPECT_TRUE(SameBits(src.data(), x.data(), n)) << "source written";

                    std::vector<Cd> want = exact;
                    for (Cd& v : want) v *= ScaleOf(flag, order, true);
                    const double bound = Bound(order, Norm2(want));
                    const std::vector<Cd> got = Unpack(dst.data(), n, perm);
                    for (int k = 0; k <= n / 2; ++k) ASSERT_LE(std::abs(got[k] - want[k]), bound) << "bin " << k;

                    ASSERT_EQ(kzrStsNoErr, inv(dst.data(), back.data(), rec.r(), nullptr));
                    const double backScale = ScaleOf(flag, order, true) * ScaleOf(flag, order, false) * n;
                    const double tol = 2 * Bound(order, Norm2(xc) * backScale);
                    for (int i = 0; i < n; ++i) ASSERT_NEAR(x[i] * backScale, back[i], tol) << i;

                    std::vector<float> inplace(x);
                    int bufSize = 0;
                    ASSERT_EQ(kzrStsNoErr, a.bufR(rec.r(), &bufSize));
                    std::vector<uint8_t> buffer((size_t)bufSize + 1);
                    ASSERT_EQ(kzrStsNoErr, fwd(inplace.data(), inplace.data(), rec.r(), buffer.data() + 1));
                    EXPECT_TRUE(SameBits(inplace.data(), dst.data(), n));
                    ASSERT_EQ(kzrStsNoErr, inv(inplace.data(), inplace.data(), rec.r(), nullptr));
                    EXPECT_TRUE(SameBits(inplace.data(), back.data(), n));
                }
        }
}

// The worked example: (1, 2, 3, 4) has the spectrum 10, -2 + 2i, -2.
TEST(FftTransform, PackAndPermPositions) {
    for (const Api& a : Apis()) {
        SCOPED_TRACE(a.build.name);
        Record<true> rec;
        ASSERT_EQ(kzrStsNoErr, rec.Make(a, 2, kzrFftScaleNone));
        const float x[4] = {1, 2, 3, 4};
        float y[4], z[4];
        ASSERT_EQ(kzrStsNoErr, a.fwdPack(x, y, rec.r(), nullptr));
        EXPECT_EQ(std::vector<float>({10, -2, 2, -2}), std::vector<float>(y, y + 4));
        ASSERT_EQ(kzrStsNoErr, a.invPack(y, z, rec.r(), nullptr));
        EXPECT_EQ(std::vector<float>({4, 8, 12, 16}), std::vector<float>(z, z + 4));
        if (a.fwdPerm != nullptr) {
            ASSERT_EQ(kzrStsNoErr, a.fwdPerm(x, y, rec.r(), nullptr));
            EXPECT_EQ(std::vector<float>({10, -2, -2, 2}), std::vector<float>(y, y + 4));
            ASSERT_EQ(kzrStsNoErr, a.invPerm(y, z, rec.r(), nullptr));
            EXPECT_EQ(std::vector<float>({4, 8, 12, 16}), std::vector<float>(z, z + 4));
        }
        // One and two points: Pack equals Perm.
        Record<true> r1, r0;
        ASSERT_EQ(kzrStsNoErr, r1.Make(a, 1, kzrFftScaleFwd));
        ASSERT_EQ(kzrStsNoErr, r0.Make(a, 0, kzrFftScaleNone));
        ASSERT_EQ(kzrStsNoErr, a.fwdPack(x, y, r1.r(), nullptr));
        EXPECT_EQ(std::vector<float>({1.5f, -0.5f}), std::vector<float>(y, y + 2));
        ASSERT_EQ(kzrStsNoErr, a.fwdPack(x + 3, y, r0.r(), nullptr));
        EXPECT_EQ(4.0f, y[0]);
    }
}

// The Pack transforms of the real-kernel orders give the bits of the build's
// exported kernel (Perm) with R(N/2) moved, both ways.
TEST(FftTransform, PackIsTheRealKernelRearranged) {
    typedef void (*K)(const float*, float*);
    typedef void (*KS)(const float*, float*, float);
    for (const Api& a : Apis())
        for (int order = 0; order <= 4; ++order)
            for (int flag : kFlags) {
                SCOPED_TRACE(std::string(a.build.name) + " order " + std::to_string(order) + " flag " +
                             std::to_string(flag));
                const int n = 1 << order;
                Record<true> rec;
                ASSERT_EQ(kzrStsNoErr, rec.Make(a, order, flag));
                const float factor = FactorWord(rec.rec);
                auto kernel = [&](bool fwd) {
                    const std::string size = n <= 2 ? "_" + std::to_string(n) : std::string(fwd ? "fwd_" : "inv_") + std::to_string(n);
                    const bool scaled = Word(rec.rec, fwd ? 2 : 3) != 0;
                    const std::string name = "kzrs_rFFT" + size + (scaled ? "_scale" : "") + "_32f";
                    return [=](const float* s, float* d) {
                        if (scaled) Get<KS>(a.build, name)(s, d, factor);
                        else Get<K>(a.build, name)(s, d);
                    };
                };
                auto toPack = [n](std::vector<float> v) {
                    if (n > 2) v.push_back(v[1]), v.erase(v.begin() + 1);
                    return v;
                };
                const std::vector<float> x = RandomFloats(n);
                std::vector<float> perm(n), got(n);
                kernel(true)(x.data(), perm.data());
                ASSERT_EQ(kzrStsNoErr, a.fwdPack(x.data(), got.data(), rec.r(), nullptr));
                EXPECT_TRUE(SameBits(toPack(perm).data(), got.data(), n));
                // Inverse: x read as Pack is toPack(x as Perm).
                std::vector<float> want(n);
                kernel(false)(x.data(), want.data());
                const std::vector<float> packed = toPack(x);
                ASSERT_EQ(kzrStsNoErr, a.invPack(packed.data(), got.data(), rec.r(), nullptr));
                EXPECT_TRUE(SameBits(want.data(), got.data(), n));
            }
}

// A record of real order 5 and up runs the half-length complex kernel and the
// recombination: a constant input gives R0 = N c and zeros, a cosine at bin
// k0 gives N/2 there.
TEST(FftTransform, RecombinationOfConstantsAndCosines) {
    for (const Api& a : Apis())
        for (int order = 5; order <= a.RealMax(); ++order) {
            SCOPED_TRACE(std::string(a.build.name) + " order " + std::to_string(order));
            const int n = 1 << order;
            Record<true> rec;
            ASSERT_EQ(kzrStsNoErr, rec.Make(a, order, kzrFftScaleNone));
            std::vector<float> x(n, 1.0f), y(n);
            ASSERT_EQ(kzrStsNoErr, a.fwdPack(x.data(), y.data(), rec.r(), nullptr));
            EXPECT_EQ((float)n, y[0]);
            for (int i = 1; i < n; ++i) EXPECT_NEAR(0.0, y[i], 1e-5) << i;
            const int k0 = 3;
            for (int i = 0; i < n; ++i) x[i] = (float)cos(2 * M_PI * k0 * i / n);
            ASSERT_EQ(kzrStsNoErr, a.fwdPack(x.data(), y.data(), rec.r(), nullptr));
            const std::vector<Cd> s = Unpack(y.data(), n, false);
            for (int k = 0; k <= n / 2; ++k) EXPECT_NEAR(k == k0 ? n / 2.0 : 0.0, std::abs(s[k]), 1e-4) << k;
        }
}

// ---------------------------------------------------------------------------
// Records made by another build.
// ---------------------------------------------------------------------------

// A record of either kind from a build's InitAlloc, released on scope exit.
class AllocRecord {
public:
    AllocRecord(const Api& a, bool real, int order, int flag) : api_(a), real_(real) {
        status = real ? a.allocR(reinterpret_cast<KzrFftRealSpec**>(&rec_), order, flag, 0)
                      : a.allocC(reinterpret_cast<KzrFftComplexSpec**>(&rec_), order, flag, 0);
    }
    ~AllocRecord() {
        if (rec_ == nullptr) return;
        if (real_) api_.freeR(static_cast<KzrFftRealSpec*>(rec_));
        else api_.freeC(static_cast<KzrFftComplexSpec*>(rec_));
    }
    AllocRecord(const AllocRecord&) = delete;
    AllocRecord& operator=(const AllocRecord&) = delete;
    const void* get() const { return rec_; }
    int BufSize() const {
        int n = -1;
        EXPECT_EQ(kzrStsNoErr, real_ ? api_.bufR(static_cast<const KzrFftRealSpec*>(rec_), &n)
                                     : api_.bufC(static_cast<const KzrFftComplexSpec*>(rec_), &n));
        return n;
    }
    KzrStatusCode status;

private:
    const Api& api_;
    bool real_;
    void* rec_ = nullptr;
};

// The transforms a build runs on a record of a kind: complex forward and
// inverse; real to and from Pack, and to and from Perm (none in j5).
std::vector<std::string> TransformsOf(const Api& a, bool real) {
    if (!real) return {"CToC fwd", "CToC inv"};
    if (a.fwdPerm == nullptr) return {"Pack fwd", "Pack inv"};
    return {"Pack fwd", "Pack inv", "Perm fwd", "Perm inv"};
}

KzrStatusCode ApplyTransform(const Api& a, bool real, size_t which, const float* src, float* dst, const void* rec,
                             uint8_t* buffer) {
    if (!real) {
        const KzrComplex32f* s = reinterpret_cast<const KzrComplex32f*>(src);
        KzrComplex32f* d = reinterpret_cast<KzrComplex32f*>(dst);
        return (which == 0 ? a.fwdC : a.invC)(s, d, static_cast<const KzrFftComplexSpec*>(rec), buffer);
    }
    const RealFn fns[] = {a.fwdPack, a.invPack, a.fwdPerm, a.invPerm};
    return fns[which](src, dst, static_cast<const KzrFftRealSpec*>(rec), buffer);
}

// One transform of `in` on a record, out of place or in place, on data alone
// in their heap blocks and with a work buffer of the size the record asks
// for; the destination starts as a pattern. The status and the destination.
std::vector<float> RunTransform(const Api& a, bool real, size_t which, bool inPlace, const std::vector<float>& in,
                                const AllocRecord& rec, KzrStatusCode* st) {
    const size_t n = in.size();
    kzrtest::ExactBuffer<float> src(n, 4), dst(n, 8);
    memcpy(src.data(), in.data(), 4 * n);
    for (size_t i = 0; i < n; ++i) dst[i] = kzrtest::FromBits(0x7FC0DEADu);
    const int bufSize = rec.BufSize();
    std::unique_ptr<kzrtest::ExactBuffer<uint8_t>> buffer;
    if (bufSize > 0) buffer.reset(new kzrtest::ExactBuffer<uint8_t>((size_t)bufSize, 3));
    float* out = inPlace ? src.data() : dst.data();
    *st = ApplyTransform(a, real, which, src.data(), out, rec.get(), buffer ? buffer->data() : nullptr);
    if (!inPlace) EXPECT_TRUE(SameBits(src.data(), in.data(), n)) << "source written";
    return std::vector<float>(out, out + n);
}

// Records of every build used by the transforms of every build, complex and
// real, orders 0 to 12, out of place and in place: each transform either
// computes exactly what it computes with a record of its own build, or
// refuses the record with the context error before writing anything. A
// record without tables serves every build; the AVX build's complex order 6
// and real order 7 records, which hold none for the other builds' cores,
// are refused by them.
TEST(FftRecord, RecordsOfAnotherBuildServeAsTheirOwnOrAreRefused) {
    const std::vector<Api> apis = Apis();
    for (bool real : {false, true})
        for (int order = 0; order <= 12; ++order) {
            const int flag = kFlags[order % 4];
            const std::vector<float> x = RandomFloats((real ? 1 : 2) * ((size_t)1 << order));
            const bool tableless = order <= (real ? 4 : 5);
            for (const Api& user : apis) {
                const std::vector<std::string> names = TransformsOf(user, real);
                // With its own record: every transform, out of place and in place.
                std::vector<std::vector<float>> want;
                {
                    AllocRecord own(user, real, order, flag);
                    ASSERT_EQ(kzrStsNoErr, own.status);
                    for (size_t which = 0; which < names.size(); ++which)
                        for (bool inPlace : {false, true}) {
                            KzrStatusCode st;
                            want.push_back(RunTransform(user, real, which, inPlace, x, own, &st));
                            ASSERT_EQ(kzrStsNoErr, st) << user.build.name << " " << names[which];
                        }
                }
                for (const Api& maker : apis) {
                    SCOPED_TRACE(std::string(real ? "real " : "complex ") + std::to_string(order) + ": " +
                                 maker.build.name + " record, " + user.build.name + " transforms");
                    AllocRecord foreign(maker, real, order, flag);
                    ASSERT_EQ(kzrStsNoErr, foreign.status);
                    KzrStatusCode first = 1;
                    for (size_t which = 0; which < names.size(); ++which)
                        for (bool inPlace : {false, true}) {
                            SCOPED_TRACE(names[which] + (inPlace ? " in place" : ""));
                            KzrStatusCode st;
                            const std::vector<float> got = RunTransform(user, real, which, inPlace, x, foreign, &st);
                            if (st == kzrStsContextMatchErr) {
                                const std::vector<float> before =
                                    inPlace ? x : std::vector<float>(x.size(), kzrtest::FromBits(0x7FC0DEADu));
                                EXPECT_TRUE(SameBits(got.data(), before.data(), x.size())) << "written when refused";
                            } else {
                                ASSERT_EQ(kzrStsNoErr, st);
                                const std::vector<float>& own = want[2 * which + (inPlace ? 1 : 0)];
                                EXPECT_TRUE(SameBits(got.data(), own.data(), x.size())) << "not the own record's result";
                            }
                            if (first == 1) first = st;
                            EXPECT_EQ(first, st) << "every transform of a build takes a record alike";
                        }
                    if (maker.build.id == user.build.id || tableless) EXPECT_EQ(kzrStsNoErr, first);
                    if (maker.build.id == 7 && user.build.id != 7 && order == (real ? 7 : 6))
                        EXPECT_EQ(kzrStsContextMatchErr, first);
                }
            }
        }
}

// ---------------------------------------------------------------------------
// Straight-line kernels.
// ---------------------------------------------------------------------------

typedef void (*KernelFn)(const float*, float*);
typedef void (*KernelScaleFn)(const float*, float*, float);

struct Kernel {
    std::string name;  // without build prefix
    int n;             // points
    bool complex, forward, scaled;
    int Floats() const { return complex ? 2 * n : n; }
};

std::vector<Kernel> Kernels(bool with64) {
    std::vector<Kernel> out;
    for (bool scaled : {false, true}) {
        const std::string sfx = scaled ? "_scale" : "";
        for (int n : {1, 2}) {
            out.push_back({"kzrs_cFFT_" + std::to_string(n) + sfx + "_32fc", n, true, true, scaled});
            out.push_back({"kzrs_rFFT_" + std::to_string(n) + sfx + "_32f", n, false, true, scaled});
        }
        for (bool fwd : {true, false}) {
            const std::string dir = fwd ? "fwd" : "inv";
            for (int n : {4, 8, 16, 32, 64}) {
                if (n < 64 || with64)
                    out.push_back({"kzrs_cFFT" + dir + "_" + std::to_string(n) + sfx + "_32fc", n, true, fwd, scaled});
                if (n < 64) out.push_back({"kzrs_rFFT" + dir + "_" + std::to_string(n) + sfx + "_32f", n, false, fwd, scaled});
            }
        }
    }
    return out;
}

// The kernel of that kind, size and direction (the 1- and 2-point kernels
// serve both directions).
Kernel KernelOf(bool complex, int n, bool forward, bool scaled) {
    for (const Kernel& k : Kernels(true))
        if (k.complex == complex && k.n == n && (k.forward == forward || n <= 2) && k.scaled == scaled) return k;
    ADD_FAILURE() << "no kernel of " << n << " points";
    return {};
}

// A scaled kernel's plain form.
Kernel PlainOf(const Kernel& k) {
    Kernel p = k;
    p.scaled = false;
    p.name.replace(p.name.find("_scale"), 6, "");
    return p;
}

void RunKernel(const Build& b, const Kernel& k, const float* src, float* dst, float factor) {
    void* fn = kzrtest::Symbol(std::string(b.name) + "_" + k.name);
    ASSERT_NE(nullptr, fn) << b.name << "_" << k.name;
    if (k.scaled) reinterpret_cast<KernelScaleFn>(fn)(src, dst, factor);
    else reinterpret_cast<KernelFn>(fn)(src, dst);
}

// Bits equal, or both NaN (whose payloads may differ where two NaNs meet).
bool SameOrBothNan(const std::vector<float>& a, const std::vector<float>& b, size_t* at) {
    for (size_t i = 0; i < a.size(); ++i)
        if (Bits(a[i]) != Bits(b[i]) && !(a[i] != a[i] && b[i] != b[i])) {
            *at = i;
            return false;
        }
    return true;
}

// The four SSE builds give identical bits for every kernel, with infinities
// and NaNs in the same places; the AVX build gives the same bits for every
// real kernel, the complex 1- to 8-point kernels and the plain 16- and
// 32-point ones.
TEST(FftKernels, IdenticalBitsAcrossBuilds) {
    const std::vector<Build> builds = kzrtest::SupportedBuilds();
    for (const Kernel& k : Kernels(false))
        for (bool specials : {false, true}) {
            const bool avxSame = !k.complex || k.n <= 8 || !k.scaled;
            std::vector<float> x = RandomFloats(k.Floats());
            if (specials) {
                x[0] = INFINITY;
                x[x.size() - 1] = -INFINITY;
                x[x.size() / 2] = NAN;
            }
            const float factor = 1.0f / sqrtf(2.0f * k.n);
            std::vector<float> ref;
            std::string refName;
            for (const Build& b : builds) {
                // Infinities and NaNs: the AVX complex 16- and 32-point
                // kernels promise the same bits for finite inputs only.
                if (b.id == 7 && (!avxSame || (specials && k.complex && k.n >= 16))) continue;
                std::vector<float> y(x.size());
                RunKernel(b, k, x.data(), y.data(), factor);
                if (ref.empty()) {
                    ref = y, refName = b.name;
                    continue;
                }
                size_t at = 0;
                EXPECT_TRUE(SameOrBothNan(ref, y, &at))
                    << k.name << (specials ? " with specials" : "") << ": " << b.name << " differs from " << refName
                    << " at " << at << " (" << y[at] << " vs " << ref[at] << ")";
            }
        }
}

// Each kernel against the DFT (real ones through Perm); a factor of 1 gives
// the plain kernel's bits; in place and at any alignment the same bits; no
// byte outside the N outputs is written.
TEST(FftKernels, TransformScaleInPlaceAndBounds) {
    for (const Build& b : kzrtest::SupportedBuilds())
        for (const Kernel& k : Kernels(b.id == 7)) {
            SCOPED_TRACE(std::string(b.name) + "_" + k.name);
            const int n = k.n, floats = k.Floats();
            const std::vector<float> x = RandomFloats(floats);
            std::vector<Cd> xc(n), want;
            if (k.complex) {
                xc = ToCd(x.data(), n);
                want = Dft(xc, k.forward ? -1 : 1);
            } else if (k.forward) {
                for (int i = 0; i < n; ++i) xc[i] = x[i];
                want = Dft(xc, -1);
            } else {
                // x read as a Perm spectrum: its real inverse.
                std::vector<Cd> spec(n);
                const std::vector<Cd> half = Unpack(x.data(), n, true);
                for (int i = 0; i <= n / 2; ++i) spec[i] = half[i];
                for (int i = n / 2 + 1; i < n; ++i) spec[i] = std::conj(half[n - i]);
                want = Dft(spec, 1);
            }
            const float factor = k.scaled ? 0.25f : 1.0f;
            std::vector<float> y(floats + 16, 1234.5f);
            RunKernel(b, k, x.data(), y.data() + 8, factor);
            for (int i = 0; i < 8; ++i) {
                EXPECT_EQ(1234.5f, y[i]);
                EXPECT_EQ(1234.5f, y[floats + 8 + i]);
            }
            const double bound = Bound(Log2(n), Norm2(want)) * factor;
            if (k.complex) {
                const std::vector<Cd> got = ToCd(y.data() + 8, n);
                for (int i = 0; i < n; ++i) EXPECT_LE(std::abs(got[i] - want[i] * (double)factor), bound) << i;
            } else if (k.forward) {
                const std::vector<Cd> got = Unpack(y.data() + 8, n, true);
                for (int i = 0; i <= n / 2; ++i) EXPECT_LE(std::abs(got[i] - want[i] * (double)factor), bound) << i;
            } else {
                for (int i = 0; i < n; ++i) EXPECT_NEAR(want[i].real() * factor, y[8 + i], bound) << i;
            }
            // Factor 1, in place, misaligned.
            std::vector<float> plain(floats), one(floats), inplace(x), shifted(floats + 1);
            if (k.scaled) {
                RunKernel(b, PlainOf(k), x.data(), plain.data(), 1.0f);
                RunKernel(b, k, x.data(), one.data(), 1.0f);
                EXPECT_TRUE(SameBits(plain.data(), one.data(), floats)) << "factor 1";
            }
            RunKernel(b, k, inplace.data(), inplace.data(), factor);
            EXPECT_TRUE(SameBits(inplace.data(), y.data() + 8, floats)) << "in place";
            std::vector<float> src(x.begin(), x.end());
            src.insert(src.begin(), 0.0f);
            RunKernel(b, k, src.data() + 1, shifted.data() + 1, factor);
            EXPECT_TRUE(SameBits(shifted.data() + 1, y.data() + 8, floats)) << "misaligned";
        }
}

// Where a scaled kernel multiplies by its factor: each finished output, each
// input as it is loaded, the values entering the last radix-4 butterflies,
// or the first stage (the forward real kernels' sums and differences of
// samples N/2 apart, the inverse ones' combined and doubled bins).
enum class ScaleAt { Output, Input, LastPass, FirstStage };
constexpr ScaleAt kPlaces[] = {ScaleAt::Output, ScaleAt::Input, ScaleAt::LastPass, ScaleAt::FirstStage};

const char* NameOf(ScaleAt at) {
    static const char* const names[] = {"outputs", "inputs", "last pass", "first stage"};
    return names[(int)at];
}

// The place of each scaled kernel, by log2 of its points.
constexpr ScaleAt kSseComplexAt[] = {ScaleAt::Output, ScaleAt::Output,   ScaleAt::Output,
                                     ScaleAt::Output, ScaleAt::LastPass, ScaleAt::Output};
constexpr ScaleAt kAvxComplexAt[] = {ScaleAt::Output, ScaleAt::Output, ScaleAt::Output, ScaleAt::Output,
                                     ScaleAt::Output, ScaleAt::Input,  ScaleAt::Input};
constexpr ScaleAt kRealAt[] = {ScaleAt::Output,     ScaleAt::Output,     ScaleAt::FirstStage,
                               ScaleAt::FirstStage, ScaleAt::FirstStage, ScaleAt::FirstStage};

ScaleAt PlaceOf(const Build& b, const Kernel& k) {
    const int order = Log2(k.n);
    if (!k.complex) return kRealAt[order];
    return b.id == 7 ? kAvxComplexAt[order] : kSseComplexAt[order];
}

// fn(build, kernel, place, factor) for every scaled kernel of every build
// the processor runs, with the factor 0.2/N (not a power of two).
template <class Fn>
void ForEachScaledKernel(Fn fn) {
    for (const Build& b : kzrtest::SupportedBuilds())
        for (const Kernel& k : Kernels(b.id == 7)) {
            if (!k.scaled) continue;
            const ScaleAt at = PlaceOf(b, k);
            SCOPED_TRACE(std::string(b.name) + "_" + k.name + " scaling at the " + NameOf(at));
            fn(b, k, at, 0.2f / (float)k.n);
        }
}

// Where each build's scaled kernels multiply. At the outputs the result is
// exactly the plain result times the factor, at the inputs exactly the plain
// kernel of the scaled input, in the last pass or the first stage neither of
// the two but within rounding of them. The factor 0.2/N sets the places
// apart (the data are checked to do so); a power of two would not: with 0.25
// every place gives the plain result times it.
TEST(FftKernels, ScalingPoints) {
    ForEachScaledKernel([](const Build& b, const Kernel& k, ScaleAt at, float factor) {
        const Kernel p = PlainOf(k);
        const size_t floats = (size_t)k.Floats();
        bool placesApart = false, offOutputs = false, offInputs = false;
        // On 4 points a random vector gives the same bits at two places
        // about one time in three: a dozen leave it one in a million.
        for (int rep = 0; rep < 12; ++rep) {
            const std::vector<float> x = RandomFloats(floats);
            std::vector<float> xs(x), plain(floats), ofScaled(floats), scaled(floats), quarter(floats);
            for (float& v : xs) v *= factor;
            RunKernel(b, p, x.data(), plain.data(), 1.0f);
            RunKernel(b, p, xs.data(), ofScaled.data(), 1.0f);
            RunKernel(b, k, x.data(), scaled.data(), factor);
            RunKernel(b, k, x.data(), quarter.data(), 0.25f);
            std::vector<float> times(plain), timesQuarter(plain);
            for (float& v : times) v *= factor;
            for (float& v : timesQuarter) v *= 0.25f;
            EXPECT_TRUE(SameBits(timesQuarter.data(), quarter.data(), floats)) << "factor 0.25";

            placesApart |= !SameBits(times.data(), ofScaled.data(), floats);
            offOutputs |= !SameBits(times.data(), scaled.data(), floats);
            offInputs |= !SameBits(ofScaled.data(), scaled.data(), floats);
            if (at == ScaleAt::Output) {
                EXPECT_TRUE(SameBits(times.data(), scaled.data(), floats)) << "not the plain result scaled";
            } else if (at == ScaleAt::Input) {
                EXPECT_TRUE(SameBits(ofScaled.data(), scaled.data(), floats)) << "not the scaled input's result";
            } else {
                double norm = 0;
                for (float v : times) norm += (double)v * v;
                const double tol = 2 * Bound(Log2(k.n), sqrt(norm));
                size_t i = 0;
                while (i < floats && fabs((double)times[i] - scaled[i]) <= tol) ++i;
                EXPECT_EQ(floats, i) << "beyond rounding of the plain result scaled, at " << i;
            }
        }
        if (k.n >= 2) EXPECT_TRUE(placesApart) << "the data give the same bits scaled at outputs and inputs";
        if (at == ScaleAt::LastPass || at == ScaleAt::FirstStage) {
            EXPECT_TRUE(offOutputs) << "the bits of scaling the outputs";
            EXPECT_TRUE(offInputs) << "the bits of scaling the inputs";
        }
    });
}

// Near overflow. The constant inputs of ConstantInput give N v at output 0
// of the plain kernel and zeros elsewhere; before the factor applies, v has
// grown to N v at the outputs, to N/2 v in the sums that the last radix-4
// butterflies take, to 2 v in the first stage, and not at all at the inputs.
double GrowthBefore(ScaleAt at, int n) {
    switch (at) {
        case ScaleAt::Output: return n;
        case ScaleAt::LastPass: return n / 2.0;
        case ScaleAt::FirstStage: return 2;
        case ScaleAt::Input: break;
    }
    return 1;
}

// Whether output 0 stays finite: neither the value before the factor nor the
// scaled result N v f overflows.
bool FiniteAtZero(ScaleAt at, int n, double v, double factor) {
    return GrowthBefore(at, n) * v <= FLT_MAX && n * v * factor <= FLT_MAX;
}

// Complex: v + 0i at every point. Real forward: v at every sample. Real
// inverse: a Perm spectrum of v in every bin (R0, R(N/2) and the real parts
// of the pairs), so that its plain result, N v at sample 0, grows beyond the
// 2 v of the first stage.
std::vector<float> ConstantInput(const Kernel& k, float v) {
    std::vector<float> x((size_t)k.Floats(), 0.0f);
    for (size_t i = 0; i < x.size(); ++i)
        if (k.complex ? i % 2 == 0 : k.forward || i < 2 || i % 2 == 0) x[i] = v;
    return x;
}

// Levels for n points, each at least 4/3 from the overflow boundary of every
// place (growth n, n/2, 2 or 1) and of the scaled result for a factor up to
// 1/sqrt(n).
std::vector<float> NearOverflowLevels(int n) {
    std::vector<float> out;
    for (double v : {1.5 * FLT_MAX / n, 3.0 * FLT_MAX / n, 0.75 * FLT_MAX})
        if (v <= FLT_MAX && (out.empty() || out.back() != (float)v)) out.push_back((float)v);
    return out;
}

// Each scaled kernel near overflow: output 0 is finite or not as its place
// predicts, and the levels tell its place from every place of another growth.
TEST(FftKernels, ScalingPointDecidesOverflow) {
    ForEachScaledKernel([](const Build& b, const Kernel& k, ScaleAt at, float factor) {
        const std::vector<float> levels = NearOverflowLevels(k.n);
        for (ScaleAt other : kPlaces) {
            const bool hasStages = k.n >= 4 || other == ScaleAt::Output || other == ScaleAt::Input;
            if (!hasStages || GrowthBefore(other, k.n) == GrowthBefore(at, k.n)) continue;
            bool apart = false;
            for (float v : levels) apart |= FiniteAtZero(at, k.n, v, factor) != FiniteAtZero(other, k.n, v, factor);
            EXPECT_TRUE(apart) << "no level tells it from scaling at the " << NameOf(other);
        }
        for (float v : levels) {
            const std::vector<float> x = ConstantInput(k, v);
            std::vector<float> y(x.size());
            RunKernel(b, k, x.data(), y.data(), factor);
            EXPECT_EQ(FiniteAtZero(at, k.n, v, factor), std::isfinite(y[0])) << "v = " << v << ": " << y[0];
        }
    });
}

// The transforms of the straight-line orders scale where their kernels do.
// With both directions scaled by 1/sqrt(N), complex orders 4 and 5 give the
// bits of the build's scaled kernel called with the record's factor, and
// near overflow a finite output 0 or not as its place predicts (at order 4
// the factor 1/4 is a power of two, so only overflow tells the SSE builds'
// last pass from the AVX build's outputs). Real order 5 runs the 16-point
// kernel on the 16 sample pairs and folds its output 0 into R0 = re + im.
TEST(FftKernels, TransformsScaleWhereTheirKernelsDo) {
    for (const Api& a : Apis()) {
        for (int order : {4, 5})
            for (bool fwd : {true, false}) {
                const int n = 1 << order;
                const Kernel k = KernelOf(true, n, fwd, true);
                const ScaleAt at = PlaceOf(a.build, k);
                SCOPED_TRACE(std::string(a.build.name) + " complex order " + std::to_string(order) +
                             (fwd ? " forward" : " inverse") + ", scaling at the " + NameOf(at));
                Record<false> rec;
                ASSERT_EQ(kzrStsNoErr, rec.Make(a, order, kzrFftScaleSqrtBoth));
                const float factor = FactorWord(rec.rec);
                // The transform's bits, checked against the kernel's; its output 0.
                auto run = [&](const std::vector<float>& x) {
                    std::vector<float> got(2 * n), want(2 * n);
                    EXPECT_EQ(kzrStsNoErr,
                              ApplyTransform(a, false, fwd ? 0 : 1, x.data(), got.data(), rec.rec, nullptr));
                    RunKernel(a.build, k, x.data(), want.data(), factor);
                    EXPECT_TRUE(SameBits(want.data(), got.data(), 2 * n)) << "not the kernel's bits";
                    return got[0];
                };
                run(RandomFloats(2 * n));
                for (float v : NearOverflowLevels(n)) {
                    const float y0 = run(ConstantInput(k, v));
                    EXPECT_EQ(FiniteAtZero(at, n, v, factor), std::isfinite(y0)) << "v = " << v << ": " << y0;
                }
            }
        // At v = FLT_MAX/10 the pairs (v, v) grow to 8 v (finite) entering
        // the SSE builds' last pass and to 16 v (infinite) at the AVX
        // build's outputs; scaled, R0 = 32 v f stays finite.
        SCOPED_TRACE(std::string(a.build.name) + " real order 5 forward");
        Record<true> rec;
        ASSERT_EQ(kzrStsNoErr, rec.Make(a, 5, kzrFftScaleSqrtBoth));
        const float factor = FactorWord(rec.rec);
        const Kernel k = KernelOf(true, 16, true, true);
        for (bool nearOverflow : {false, true}) {
            const std::vector<float> x = nearOverflow ? std::vector<float>(32, FLT_MAX / 10) : RandomFloats(32);
            std::vector<float> got(32), pairs(32);
            ASSERT_EQ(kzrStsNoErr, a.fwdPack(x.data(), got.data(), rec.r(), nullptr));
            RunKernel(a.build, k, x.data(), pairs.data(), factor);
            EXPECT_EQ(Bits(pairs[1] + pairs[0]), Bits(got[0])) << "R0 " << got[0];
            if (nearOverflow) EXPECT_EQ(a.build.id != 7, std::isfinite(got[0])) << "R0 " << got[0];
        }
    }
}

// A unit impulse at index 1 gives W^k at output k.
TEST(FftKernels, ImpulseGivesTheTwiddles) {
    for (const Build& b : kzrtest::SupportedBuilds())
        for (const Kernel& k : Kernels(b.id == 7)) {
            if (!k.complex || k.scaled || k.n < 2) continue;
            std::vector<float> x(2 * k.n, 0.0f), y(2 * k.n);
            x[2] = 1.0f;
            RunKernel(b, k, x.data(), y.data(), 1.0f);
            for (int i = 0; i < k.n; ++i) {
                const double a = (k.forward ? -2.0 : 2.0) * M_PI * i / k.n;
                EXPECT_NEAR(cos(a), y[2 * i], 1e-7) << b.name << "_" << k.name << " " << i;
                EXPECT_NEAR(sin(a), y[2 * i + 1], 1e-7) << b.name << "_" << k.name << " " << i;
            }
        }
}

// ---------------------------------------------------------------------------
// Recombination passes, also in their two-level form.
// ---------------------------------------------------------------------------

typedef float* (*BaseFn)(int, float*);
typedef KzrComplex32f* (*TableFn)(int, const float*, int, KzrComplex32f*);
typedef void (*RecombineFn)(KzrComplex32f*, int, int, const KzrComplex32f*);
typedef void (*CcsFn)(const KzrComplex32f*, KzrComplex32f*, int, int, const KzrComplex32f*);

int TwoLevelOrder(int id) { return id == 6 ? 20 : (id == 4 || id == 2) ? 19 : 18; }

// The forward pass against X[k] = E + W^k O in double, and the inverse pass
// of its result against twice the input, at real orders on both sides of
// the build's two-level threshold.
TEST(FftRecombine, BothFormsMatchTheModel) {
    for (const Build& b : kzrtest::SupportedBuilds()) {
        const int t = TwoLevelOrder(b.id);
        for (int order : {5, 9, t - 1, t}) {
            if (order > 12 && kzrtest::ReducedData()) continue;
            SCOPED_TRACE(std::string(b.name) + " real order " + std::to_string(order));
            const int n = 1 << order, m = n / 2;
            std::vector<float> base((size_t)n / 4 + 64);
            const float* src = static_cast<const float*>(kzrtest::Symbol("fft_fix_twiddle_table_32f"));
            int baseOrder = 10;
            if (order > 10) {
                Get<BaseFn>(b, "kzrs_initTabTwdBase_32f")(order, base.data());
                src = base.data(), baseOrder = order;
            }
            std::vector<KzrComplex32f> real((size_t)n / 4 + 2048), ccs((size_t)n / 4 + 2048);
            Get<TableFn>(b, "kzrs_initTabTwdRealRec_32f")(order, src, baseOrder, real.data());
            Get<TableFn>(b, "kzrs_initTabTwdCcsRec_32f")(order, src, baseOrder, ccs.data());
            std::vector<float> z = RandomFloats(n);
            const std::vector<float> z0 = z;
            KzrComplex32f* zc = reinterpret_cast<KzrComplex32f*>(z.data());
            Get<RecombineFn>(b, "kzrs_cRealRecombine_32f")(zc, m, 1, real.data());
            double worst = 0;
            for (int k = 1; k < m; ++k) {
                const Cd a(z0[2 * k], z0[2 * k + 1]), c(z0[2 * (m - k)], -z0[2 * (m - k) + 1]);
                const Cd e = (a + c) / 2.0, o = (a - c) / Cd(0, 2);
                const Cd want = e + std::polar(1.0, -2 * M_PI * k / n) * o;
                worst = std::max(worst, std::abs(want - Cd(z[2 * k], z[2 * k + 1])));
            }
            EXPECT_LT(worst, 1e-5);
            std::vector<float> back(n);
            Get<CcsFn>(b, "kzrs_cCcsRecombine_32f")(zc, reinterpret_cast<KzrComplex32f*>(back.data()), m, -1,
                                                    ccs.data());
            worst = 0;
            for (int i = 2; i < n; ++i) worst = std::max(worst, (double)fabsf(back[i] - 2 * z0[i]));
            EXPECT_LT(worst, 1e-5);
        }
    }
}

// ---------------------------------------------------------------------------
// Table builders.
// ---------------------------------------------------------------------------

TEST(FftTables, FixedAndBaseSineTables) {
    const float* fixed = static_cast<const float*>(kzrtest::Symbol("fft_fix_twiddle_table_32f"));
    ASSERT_NE(nullptr, fixed);
    EXPECT_EQ(0x3F3504F3u, Bits(fixed[128]));
    EXPECT_EQ(1.0f, fixed[256]);
    EXPECT_EQ(0u, Bits(fixed[0]));
    for (int j = 0; j <= 256; ++j) EXPECT_EQ((float)sin(2 * M_PI * j / 1024), fixed[j]) << j;
    for (const Build& b : kzrtest::SupportedBuilds()) {
        SCOPED_TRACE(b.name);
        const BaseFn base = Get<BaseFn>(b, "kzrs_initTabTwdBase_32f");
        alignas(32) float t[600];
        EXPECT_EQ(t + 520, base(11, t));  // 513 floats, rounded up to 32 bytes
        EXPECT_EQ((float)sin(M_PI / 4), t[256]);
        EXPECT_EQ((float)cos((512 - 257) * (2 * M_PI / 2048)), t[257]);
        EXPECT_EQ(1.0f, t[512]);
        EXPECT_EQ(t + 24, base(6, t));  // 17 floats
        for (int j = 0; j < 16; ++j) EXPECT_EQ(fixed[16 * j], t[j]);
        EXPECT_EQ(1.0f, t[16]);
    }
}

TEST(FftTables, BitReversalTables) {
    typedef int32_t* (*BitRevFn)(int, int32_t*);
    typedef int32_t* (*BitRevLargeFn)(int, int, int32_t*);
    for (const Build& b : kzrtest::SupportedBuilds()) {
        SCOPED_TRACE(b.name);
        const BitRevFn norm = Get<BitRevFn>(b, "kzrs_initTabBitRevNorm");
        const BitRevFn pairs = Get<BitRevFn>(b, "kzrs_initTabBitRev");
        alignas(32) int32_t t[1200];
        EXPECT_EQ(t, norm(1, t));
        EXPECT_EQ(t + 16, norm(5, t));
        EXPECT_EQ(std::vector<int32_t>({0, 8, 4, 12, 2, 10, 6, 14, 0}), std::vector<int32_t>(t, t + 9));
        norm(4, t);
        EXPECT_EQ(std::vector<int32_t>({0, 4, 2, 6, 0}), std::vector<int32_t>(t, t + 5));
        norm(2, t);
        EXPECT_EQ(std::vector<int32_t>({0, 0}), std::vector<int32_t>(t, t + 2));

        EXPECT_EQ(t, pairs(1, t));
        EXPECT_EQ(t + 8, pairs(4, t));
        EXPECT_EQ(std::vector<int32_t>({4, 8, 0, 12, 0}), std::vector<int32_t>(t, t + 5));
        // Form B of any order: pairs (4m, 4m') with m < m' increasing, a 0, the
        // self-reversed 4m decreasing, a 0: every middle index exactly once.
        for (int order = 2; order <= 12; ++order) {
            const int q = (1 << order) / 4, bits = order - 2;
            pairs(order, t);
            std::vector<int> seen(q, 0);
            int i = 0, last = -1;
            for (; t[i] != 0; i += 2) {
                const int m = t[i] / 4, r = t[i + 1] / 4;
                int rev = 0;
                for (int k = 0; k < bits; ++k) rev |= ((m >> k) & 1) << (bits - 1 - k);
                EXPECT_EQ(rev, r);
                EXPECT_LT(last, m);
                EXPECT_LT(m, r);
                last = m, ++seen[m], ++seen[r];
            }
            for (++i, last = q; t[i] != 0; ++i) {
                EXPECT_LT(t[i] / 4, last);
                last = t[i] / 4, ++seen[last];
            }
            EXPECT_EQ(q, i);
            seen[0]++;
            for (int m = 0; m < q; ++m) EXPECT_EQ(1, seen[m]) << "order " << order << " m " << m;
        }

        // Tiles of order 19 with 64-point sides: 128 entries 64 * rev7(i),
        // then the 4096-point pair table, 4128 bytes with its rounding.
        const BitRevLargeFn large = Get<BitRevLargeFn>(b, "kzrs_initTabBitRevLarge");
        std::vector<int32_t> big(128 + 1100);
        int32_t* bp = reinterpret_cast<int32_t*>(((uintptr_t)big.data() + 31) & ~(uintptr_t)31);
        EXPECT_EQ(bp + 128 + 1032, large(19, 6, bp));
        for (int i = 0; i < 128; ++i) {
            int rev = 0;
            for (int k = 0; k < 7; ++k) rev |= ((i >> k) & 1) << (6 - k);
            EXPECT_EQ(64 * rev, bp[i]);
        }
        pairs(12, t);
        EXPECT_EQ(0, memcmp(t, bp + 128, 1025 * 4));
    }
}

// cos and -sin of 2*pi*k/A within float rounding, zeros always +0.
void ExpectTwiddle(float c, float ns, double k, double a, const std::string& where) {
    const double ang = 2 * M_PI * k / a;
    EXPECT_NEAR(cos(ang), c, 6e-8) << where;
    EXPECT_NEAR(-sin(ang), ns, 6e-8) << where;
    if (fabs(cos(ang)) < 1e-9) EXPECT_EQ(0u, Bits(c)) << where << " cos is -0";
    if (fabs(sin(ang)) < 1e-9) EXPECT_EQ(0u, Bits(ns)) << where << " -sin is -0";
}

// The core twiddle tables: stages, blocks and values of each build's layout.
TEST(FftTables, CoreTwiddleLayouts) {
    const float* fixed = static_cast<const float*>(kzrtest::Symbol("fft_fix_twiddle_table_32f"));
    for (const Build& b : kzrtest::SupportedBuilds()) {
        const TableFn l1 = Get<TableFn>(b, "kzrs_initTabTwd_L1_32f");
        std::vector<float> t(2 * 4096 + 64);
        KzrComplex32f* tp = reinterpret_cast<KzrComplex32f*>(((uintptr_t)t.data() + 31) & ~(uintptr_t)31);
        EXPECT_EQ(tp, l1(3, fixed, 10, tp));
        const bool powersOfFour = b.id == 6 || b.id == 5 || b.id == 4;
        for (int order = 4; order <= 12; ++order) {
            const std::string where = std::string(b.name) + " order " + std::to_string(order);
            std::vector<float> base(1 << order);
            const float* src = fixed;
            int baseOrder = 10;
            if (order > 10) {
                Get<BaseFn>(b, "kzrs_initTabTwdBase_32f")(order, base.data());
                src = base.data(), baseOrder = order;
            }
            EXPECT_EQ(tp + (1 << order), l1(order, src, baseOrder, tp)) << where;
            const float* p = reinterpret_cast<const float*>(tp);
            const int first = powersOfFour ? 4 : 4 + (order & 1);
            const int last = powersOfFour ? order & ~1 : order;
            for (int s = first; s <= last; s += 2) {
                const int a = 1 << s, w = b.id == 7 && s > 4 ? 8 : 4;
                for (int k0 = 0; k0 < a / 4; k0 += w, p += 6 * w)
                    for (int mult = 1; mult <= 3; ++mult)
                        for (int i = 0; i < w; ++i)
                            ExpectTwiddle(p[(2 * mult - 2) * w + i], p[(2 * mult - 1) * w + i],
                                          (double)mult * (k0 + i), a, where + " stage " + std::to_string(s));
            }
            if (powersOfFour && (order & 1))
                for (int k0 = 0; k0 < (1 << order) / 2; k0 += 4, p += 8)
                    for (int i = 0; i < 4; ++i) ExpectTwiddle(p[i], p[4 + i], k0 + i, 1 << order, where + " tail");
            EXPECT_LE(p, reinterpret_cast<const float*>(tp + (1 << order)));
            if (order == 4) EXPECT_EQ(24, p - reinterpret_cast<const float*>(tp));
            if (order == 8 && powersOfFour) EXPECT_EQ(21 * 24, p - reinterpret_cast<const float*>(tp));
            if (order == 9 && powersOfFour) EXPECT_EQ(21 * 24 + 64 * 8, p - reinterpret_cast<const float*>(tp));
            if (order == 9 && b.id == 2) EXPECT_EQ(42 * 24, p - reinterpret_cast<const float*>(tp));
        }
    }
}

TEST(FftTables, RecombinationLayouts) {
    const float* fixed = static_cast<const float*>(kzrtest::Symbol("fft_fix_twiddle_table_32f"));
    for (const Build& b : kzrtest::SupportedBuilds()) {
        SCOPED_TRACE(b.name);
        const bool split = b.id == 5 || b.id == 2;
        const TableFn realRec = Get<TableFn>(b, "kzrs_initTabTwdRealRec_32f");
        const TableFn ccsRec = Get<TableFn>(b, "kzrs_initTabTwdCcsRec_32f");
        alignas(32) KzrComplex32f t[64];
        // Real order 5: entries for k = 2, 1, 4, 3, 6, 5, 8, 7.
        EXPECT_EQ(t + 8, realRec(5, fixed, 10, t));
        const float* f = reinterpret_cast<const float*>(t);
        auto at = [&](int k, float* re, float* im) {
            const int i = (k - 1) ^ 1;
            const float* p = split ? f + (i & ~3) * 2 + (i & 3) : f + 2 * i;
            *re = p[0], *im = p[split ? 4 : 1];
        };
        for (int k = 1; k <= 8; ++k) {
            float re, im;
            at(k, &re, &im);
            // cos and sin of 2*pi*k/32 are entries of the fixed table.
            EXPECT_EQ(0.5f * fixed[32 * (8 - k)], re) << k;
            EXPECT_EQ((float)(0.5 - 0.5 * (double)fixed[32 * k]), im) << k;
        }
        float re, im;
        at(8, &re, &im);
        EXPECT_EQ(0u, Bits(re));
        EXPECT_EQ(0u, Bits(im));
        ccsRec(5, fixed, 10, t);
        at(8, &re, &im);
        EXPECT_EQ(0u, Bits(re));
        EXPECT_EQ(-1.0f, im);
        at(2, &re, &im);
        ExpectTwiddle(re, im, 2, 32, "ccs k 2");

        // One-level below the build's threshold, two-level from it.
        const int two = TwoLevelOrder(b.id);
        std::vector<float> base((1 << two) / 4 + 64);
        std::vector<KzrComplex32f> big((1 << two) / 4 + 64);
        for (int order : {two - 1, two}) {
            Get<BaseFn>(b, "kzrs_initTabTwdBase_32f")(order, base.data());
            KzrComplex32f* bp = reinterpret_cast<KzrComplex32f*>(((uintptr_t)big.data() + 31) & ~(uintptr_t)31);
            const int entries = order < two ? (1 << order) / 4 : 1024 + (1 << order) / 4096;
            EXPECT_EQ(bp + entries, ccsRec(order, base.data(), order, bp)) << order;
            EXPECT_EQ(bp + entries, realRec(order, base.data(), order, bp)) << order;
            if (order == two)
                for (int j = 0; j < (1 << order) / 4096; ++j)
                    ExpectTwiddle(bp[1024 + j].re, bp[1024 + j].im, 1024.0 * j, 1 << order, "coarse");
        }
    }
}

TEST(FftTables, LargeAndTwoThreadSizes) {
    typedef void (*SizesFn)(int, int*, int*, int*);
    // Work bytes of the Part's decomposition rows, and the table bytes that
    // follow from the levels and the bit reversal.
    struct Row {
        int id, order, work;
    };
    const Row rows[] = {{7, 19, 262144}, {7, 23, 262144}, {7, 28, 524288}, {6, 18, 131072}, {6, 26, 131072},
                        {4, 20, 131072}, {5, 20, 131072}, {2, 16, 32768},  {2, 19, 65536}};
    for (const Row& r : rows)
        for (const Build& b : kzrtest::SupportedBuilds()) {
            if (b.id != r.id) continue;
            int twd = -1, init = -1, work = -1;
            Get<SizesFn>(b, "kzrs_getSizesTwd_Large_32f")(r.order, &twd, &init, &work);
            EXPECT_EQ(r.work, work) << b.name << " order " << r.order;
            EXPECT_EQ(0, init);
        }
    for (const Build& b : kzrtest::SupportedBuilds()) {
        int twd, init, work;
        if (b.id == 7) {
            // Order 19: core table of order 15, one level, tiled bit reversal.
            Get<SizesFn>(b, "kzrs_getSizesTwd_Large_32f")(19, &twd, &init, &work);
            EXPECT_EQ((8 << 15) + 32 + (4 << 19) + 4 * (1 << 19) / 4096 + 4128, twd);
        }
        if (b.id == 6) {
            // Order 18: core table of order 14, one level, plain bit reversal.
            Get<SizesFn>(b, "kzrs_getSizesTwd_Large_32f")(18, &twd, &init, &work);
            EXPECT_EQ((8 << 14) + 32 + (4 << 18) + (1 << 18) + 32, twd);
            Get<SizesFn>(b, "kzrs_getSizesTwd_MT_32f")(13, &twd, &init, &work);
            EXPECT_EQ(6 * 8192 + 2 * 8192 + 32, twd);
            EXPECT_EQ(0, init);
            EXPECT_EQ(8 * 8192, work);
        }
    }
}

// ---------------------------------------------------------------------------
// Perm product.
// ---------------------------------------------------------------------------

typedef KzrStatusCode (*MulPermFn)(const float*, float*, int);
typedef void (*Mpy2Fn)(const KzrComplex32f*, KzrComplex32f*, int);
typedef void (*Mpy3Fn)(const KzrComplex32f*, const KzrComplex32f*, KzrComplex32f*, int);
typedef void (*Mpy2dFn)(const KzrComplex64f*, KzrComplex64f*, int);
typedef void (*Mpy3dFn)(const KzrComplex64f*, const KzrComplex64f*, KzrComplex64f*, int);

TEST(FftPermProduct, RealTermsAloneComplexTermsPairwise) {
    for (auto& fn : kzrtest::Builds<MulPermFn>("kzrsMulPerm_32f_I", "j2 j4 j6 j7")) {
        SCOPED_TRACE(fn.build.name);
        float d[5] = {1, 2, 3, 4, 5};
        const float s[5] = {2, 3, 4, 5, 6};
        EXPECT_EQ(kzrStsNullPtrErr, fn.fn(nullptr, d, 0));
        EXPECT_EQ(kzrStsNullPtrErr, fn.fn(s, nullptr, 1));
        EXPECT_EQ(kzrStsSizeErr, fn.fn(s, d, 0));
        ASSERT_EQ(kzrStsNoErr, fn.fn(s, d, 1));
        EXPECT_EQ(std::vector<float>({2, 2, 3, 4, 5}), std::vector<float>(d, d + 5));
        ASSERT_EQ(kzrStsNoErr, fn.fn(s, d, 2));
        EXPECT_EQ(std::vector<float>({4, 6, 3, 4, 5}), std::vector<float>(d, d + 5));
        // len 3: one real term, then (3 + 4i)(6 + 3i).
        float e[3] = {1, 6, 3};
        ASSERT_EQ(kzrStsNoErr, fn.fn(s, e, 3));
        EXPECT_EQ(std::vector<float>({2, 3 * 6 - 4 * 3, 4 * 6 + 3 * 3}), std::vector<float>(e, e + 3));
        float g[4] = {1, 2, 3, 4};
        ASSERT_EQ(kzrStsNoErr, fn.fn(s, g, 4));
        EXPECT_EQ(std::vector<float>({2, 6, 4 * 3 - 5 * 4, 5 * 3 + 4 * 4}), std::vector<float>(g, g + 4));
    }
}

// Every length and offset against the scalar formula, bit for bit.
TEST(FftPermProduct, KernelsMatchTheScalarFormula) {
    auto mpy2 = kzrtest::Builds<Mpy2Fn>("ownps_Mpy2_32fc", "j2 j4 j6 j7");
    auto mpy3 = kzrtest::Builds<Mpy3Fn>("ownps_Mpy3_32fc", "j2 j4 j6 j7");
    auto mpy2d = kzrtest::Builds<Mpy2dFn>("ownps_Mpy2_64fc", "j4 j6 j7");
    auto mpy3d = kzrtest::Builds<Mpy3dFn>("ownps_Mpy3_64fc", "j4 j6 j7");
    for (int n = 0; n <= 19; ++n)
        for (int off : {0, 1, 2}) {
            const std::vector<float> a = RandomFloats(2 * n + 4), b = RandomFloats(2 * n + 4);
            std::vector<float> want(2 * n);
            for (int k = 0; k < n; ++k) {
                const float ar = a[off + 2 * k], ai = a[off + 2 * k + 1], br = b[off + 2 * k], bi = b[off + 2 * k + 1];
                want[2 * k] = ar * br - ai * bi;
                want[2 * k + 1] = ai * br + ar * bi;
            }
            const KzrComplex32f* ac = reinterpret_cast<const KzrComplex32f*>(a.data() + off);
            for (size_t i = 0; i < mpy2.size(); ++i) {
                std::vector<float> d(b), c(2 * n + 4, 7.0f);
                mpy2[i].fn(ac, reinterpret_cast<KzrComplex32f*>(d.data() + off), n);
                EXPECT_TRUE(SameBits(d.data() + off, want.data(), 2 * n)) << mpy2[i].build.name << " n " << n;
                mpy3[i].fn(ac, reinterpret_cast<const KzrComplex32f*>(b.data() + off),
                           reinterpret_cast<KzrComplex32f*>(c.data() + 2 - off), n);
                EXPECT_TRUE(SameBits(c.data() + 2 - off, want.data(), 2 * n)) << mpy3[i].build.name << " n " << n;
                EXPECT_EQ(7.0f, c[2 * n + 2 - off]);
            }
            std::vector<double> ad(a.begin(), a.end()), bd(b.begin(), b.end()), wd(2 * n);
            for (int k = 0; k < n; ++k) {
                wd[2 * k] = ad[2 * k] * bd[2 * k] - ad[2 * k + 1] * bd[2 * k + 1];
                wd[2 * k + 1] = ad[2 * k + 1] * bd[2 * k] + ad[2 * k] * bd[2 * k + 1];
            }
            for (size_t i = 0; i < mpy2d.size(); ++i) {
                std::vector<double> d(bd), c(2 * n);
                const KzrComplex64f* a64 = reinterpret_cast<const KzrComplex64f*>(ad.data());
                mpy2d[i].fn(a64, reinterpret_cast<KzrComplex64f*>(d.data()), n);
                mpy3d[i].fn(a64, reinterpret_cast<const KzrComplex64f*>(bd.data()),
                            reinterpret_cast<KzrComplex64f*>(c.data()), n);
                if (n == 0) continue;
                EXPECT_EQ(0, memcmp(d.data(), wd.data(), 16 * n)) << mpy2d[i].build.name;
                EXPECT_EQ(0, memcmp(c.data(), wd.data(), 16 * n)) << mpy3d[i].build.name;
            }
        }
}

// The product of two spectra, transformed back with the inverse scaled by
// 1/N, is the cyclic convolution.
TEST(FftPermProduct, GivesTheCyclicConvolution) {
    for (const Api& a : Apis()) {
        if (a.fwdPerm == nullptr) continue;
        const MulPermFn mul = Get<MulPermFn>(a.build, "kzrsMulPerm_32f_I");
        for (int order = 0; order <= a.RealMax(); ++order) {
            const int n = 1 << order;
            Record<true> rec;
            ASSERT_EQ(kzrStsNoErr, rec.Make(a, order, kzrFftScaleInv));
            const std::vector<float> x = RandomFloats(n), h = RandomFloats(n);
            std::vector<float> fx(n), fh(n), y(n);
            ASSERT_EQ(kzrStsNoErr, a.fwdPerm(x.data(), fx.data(), rec.r(), nullptr));
            ASSERT_EQ(kzrStsNoErr, a.fwdPerm(h.data(), fh.data(), rec.r(), nullptr));
            ASSERT_EQ(kzrStsNoErr, mul(fx.data(), fh.data(), n));
            ASSERT_EQ(kzrStsNoErr, a.invPerm(fh.data(), y.data(), rec.r(), nullptr));
            for (int i = 0; i < n; ++i) {
                double want = 0;
                for (int j = 0; j < n; ++j) want += (double)x[j] * h[(i - j + n) % n];
                EXPECT_NEAR(want, y[i], 1e-5 * (order + 1)) << a.build.name << " order " << order << " " << i;
            }
        }
    }
}

}  // namespace
