// The large-order FFT path: its gather and scatter, its radix-4 factor
// passes against scalar models of their arithmetic, its record tables, and
// whole transforms of the orders that take its other branches (copy first,
// column blocks of other widths, two levels) against a double-precision FFT.
// The first orders of the path on every build run with the other transforms
// in test_fft.cpp.
// kzrtest: no-sweep
#include <math.h>
#include <string.h>

#include <complex>
#include <map>
#include <string>
#include <vector>

#include "fft_api.h"
#include "test_fft.h"

namespace {

using fftt::Cd;
using kzrtest::Bits;
using kzrtest::Build;

typedef void (*MergeFn)(const KzrComplex32f*, KzrComplex32f*, int, int, int);
typedef void (*SplitFn)(KzrComplex32f*, const KzrComplex32f*, int, int, int, int);
typedef void (*PMergeFn)(const float*, const float*, float*, int, int, int);
typedef void (*PSplitFn)(float*, float*, const float*, int, int, int);
typedef void (*Fact4Fn)(float*, const float*, int, int, const float*);
using fftapi::Get;

// Points per split block of the path's intermediate data.
int BlockOf(const Build& b) { return b.id == 7 ? 8 : 4; }

// Float index of the real part of point p in the split layout of block v.
size_t SplitAt(size_t p, int v) { return 2 * (p - p % v) + p % v; }

std::vector<float> Floats(size_t n, uint32_t seed) {
    fftt::Seed() = seed;
    return fftt::RandomFloats(n);
}

TEST(FftLarge, ExportsEveryPieceInTheBuildsThatHaveIt) {
    for (const char* name : {"kzrs_cFftFwd_Large_32fc", "kzrs_cFftInv_Large_32fc", "kzrs_initTabTwd_Large_32f",
                             "kzrs_cFft_BlkMerge_32fc", "kzrs_cFft_BlkSplit_32fc", "kzrs_cFftFwd_Fact4_32fc",
                             "kzrs_cFftInv_Fact4_32fc"})
        kzrtest::Builds<void*>(name);
    for (const char* name : {"kzrs_crFft_BlkMerge_32f", "kzrs_crFft_BlkSplit_32f"})
        kzrtest::Builds<void*>(name, "j2 j4 j5 j6");
}

// Gather then scatter restores the strided rows exactly and touches nothing
// between them; scatter with conversion writes interleaved points; the
// planar forms fill and empty the split-4 layout.
TEST(FftLarge, GatherAndScatter) {
    for (const auto& m : kzrtest::Builds<MergeFn>("kzrs_cFft_BlkMerge_32fc")) {
        SCOPED_TRACE(m.build.name);
        const SplitFn split = Get<SplitFn>(m.build, "kzrs_cFft_BlkSplit_32fc");
        const int v = BlockOf(m.build);
        for (int t : {64, 32}) {
            const int stride = 3 * t, rows = t, cols = t;
            const std::vector<float> x = Floats(2 * (size_t)stride * rows, 7);
            kzrtest::GuardedBuffer<float> tile(2 * (size_t)rows * cols);
            m.fn(reinterpret_cast<const KzrComplex32f*>(x.data()), reinterpret_cast<KzrComplex32f*>(tile.data()),
                 stride, rows, cols);
            for (int r = 0; r < rows; ++r)
                ASSERT_EQ(0, memcmp(tile.data() + 2 * r * cols, x.data() + 2 * r * stride, 8 * (size_t)cols)) << r;
            std::vector<float> back(x.size(), -7.0f);
            split(reinterpret_cast<KzrComplex32f*>(back.data()), reinterpret_cast<const KzrComplex32f*>(tile.data()),
                  stride, rows, cols, 0);
            for (size_t i = 0; i < back.size(); ++i) {
                const bool inRow = (i / 2) % stride < (size_t)cols;
                ASSERT_EQ(Bits(inRow ? x[i] : -7.0f), Bits(back[i])) << i;
            }
            // Interleaving: each run of v points goes from v real parts and v
            // imaginary parts to pairs.
            split(reinterpret_cast<KzrComplex32f*>(back.data()), reinterpret_cast<const KzrComplex32f*>(tile.data()),
                  stride, rows, cols, 1);
            for (int r = 0; r < rows; ++r)
                for (int p = 0; p < cols; ++p) {
                    const float* run = tile.data() + 2 * (size_t)r * cols;
                    ASSERT_EQ(Bits(run[SplitAt(p, v)]), Bits(back[2 * ((size_t)r * stride + p)]));
                    ASSERT_EQ(Bits(run[SplitAt(p, v) + v]), Bits(back[2 * ((size_t)r * stride + p) + 1]));
                }
        }
    }
    for (const auto& m : kzrtest::Builds<PMergeFn>("kzrs_crFft_BlkMerge_32f", "j2 j4 j5 j6")) {
        SCOPED_TRACE(m.build.name);
        const PSplitFn split = Get<PSplitFn>(m.build, "kzrs_crFft_BlkSplit_32f");
        const int stride = 40, rows = 3, cols = 16;
        const std::vector<float> re = Floats(stride * rows, 3), im = Floats(stride * rows, 4);
        kzrtest::GuardedBuffer<float> blk(2 * rows * cols);
        m.fn(re.data(), im.data(), blk.data(), stride, rows, cols);
        for (int r = 0; r < rows; ++r)
            for (int p = 0; p < cols; ++p) {
                ASSERT_EQ(Bits(re[r * stride + p]), Bits(blk.data()[2 * r * cols + SplitAt(p, 4)]));
                ASSERT_EQ(Bits(im[r * stride + p]), Bits(blk.data()[2 * r * cols + SplitAt(p, 4) + 4]));
            }
        std::vector<float> re2(re.size(), 0.5f), im2(im.size(), 0.5f);
        split(re2.data(), im2.data(), blk.data(), stride, rows, cols);
        for (int i = 0; i < stride * rows; ++i) {
            const bool in = i % stride < cols;
            ASSERT_EQ(Bits(in ? re[i] : 0.5f), Bits(re2[i]));
            ASSERT_EQ(Bits(in ? im[i] : 0.5f), Bits(im2[i]));
        }
    }
}

// ---------------------------------------------------------------------------
// Factor passes.
// ---------------------------------------------------------------------------

typedef std::complex<float> Cf;

// Product with a twiddle given as (cos, -sin): (a.re c - a.im s, a.im c +
// a.re s) forward; the conjugate twiddle inverse.
Cf Mul(Cf a, float c, float s, bool fwd) {
    if (fwd) return Cf(a.real() * c - a.imag() * s, a.imag() * c + a.real() * s);
    return Cf(a.real() * c + a.imag() * s, a.imag() * c - a.real() * s);
}
// a + r b, r = -i forward, +i inverse.
Cf AddRot(Cf a, Cf b, bool fwd) {
    return fwd ? Cf(a.real() + b.imag(), a.imag() - b.real()) : Cf(a.real() - b.imag(), a.imag() + b.real());
}
Cf SubRot(Cf a, Cf b, bool fwd) { return AddRot(a, b, !fwd); }
float Neg(float x) { return kzrtest::FromBits(Bits(x) ^ 0x80000000u); }

// Scalar model of one pass on a block in the split layout of v points.
void ModelPass(std::vector<float>& blk, int v, int len, int count, const float* tw, bool fwd) {
    auto at = [&](size_t p) { return Cf(blk[SplitAt(p, v)], blk[SplitAt(p, v) + v]); };
    auto put = [&](size_t p, Cf x) { blk[SplitAt(p, v)] = x.real(), blk[SplitAt(p, v) + v] = x.imag(); };
    for (int g = 0; g < count; ++g) {
        const size_t o = (size_t)g * 4 * len;
        for (int q = 0; q < (count > 1 ? len : len / 2); ++q) {
            if (count > 1) {
                const float* rec = tw + (q / v) * 6 * v + q % v;
                const Cf b = Mul(at(o + q + len), rec[2 * v], rec[3 * v], fwd);
                const Cf c = Mul(at(o + q + 2 * len), rec[0], rec[v], fwd);
                const Cf d = Mul(at(o + q + 3 * len), rec[4 * v], rec[5 * v], fwd);
                const Cf a = at(o + q), u = a + b, w = a - b, s = c + d, t = c - d;
                put(o + q, u + s);
                put(o + q + 2 * len, u - s);
                put(o + q + len, AddRot(w, t, fwd));
                put(o + q + 3 * len, SubRot(w, t, fwd));
                continue;
            }
            const float* rec = tw + (q / v) * 4 * v + q % v;
            const float c1 = rec[0], s1 = rec[v], c2 = rec[2 * v], s2 = rec[3 * v];
            const float h = 0.70710677f;
            for (int half = 0; half < 2; ++half) {
                const float w1c = half ? (c1 + s1) * h : c1, w1s = half ? (s1 - c1) * h : s1;
                const float w2c = half ? s2 : c2, w2s = half ? Neg(c2) : s2;
                const size_t p = o + q + half * (len / 2);
                const Cf a = at(p), bt = Mul(at(p + len), w2c, w2s, fwd), dt = Mul(at(p + 3 * len), w2c, w2s, fwd);
                const Cf c = at(p + 2 * len);
                const Cf x = Mul(c + dt, w1c, w1s, fwd), y = Mul(c - dt, w1c, w1s, fwd);
                const Cf u = a + bt, w = a - bt;
                put(p, u + x);
                put(p + 2 * len, u - x);
                put(p + len, AddRot(w, y, fwd));
                put(p + 3 * len, SubRot(w, y, fwd));
            }
        }
    }
}

// The passes equal the model bit for bit in both directions (every group
// reading the same twiddles; the last pass deriving its second half), and
// the SSE builds give one another's bits. The last pass also equals the
// textbook radix-4 butterfly with every twiddle stored, within rounding.
TEST(FftLarge, FactorPassesFollowTheirArithmetic) {
    std::map<std::string, std::vector<float>> sseResults;
    for (bool fwd : {true, false})
        for (const auto& f : kzrtest::Builds<Fact4Fn>(fwd ? "kzrs_cFftFwd_Fact4_32fc" : "kzrs_cFftInv_Fact4_32fc")) {
            const int v = BlockOf(f.build);
            for (int len : {2 * v, 32, 64})
                for (int count : {1, 4, 16}) {
                    SCOPED_TRACE(std::string(f.build.name) + (fwd ? " fwd" : " inv") + " len " +
                                 std::to_string(len) + " count " + std::to_string(count));
                    const size_t n = (size_t)4 * len * count;
                    std::vector<float> blk = Floats(2 * n, 11 + len + count);
                    // Twiddles of a DIT stage of span len (P = 4 len): as the
                    // level tables store them.
                    std::vector<float> tw;
                    const int recs = count > 1 ? 3 : 2;
                    for (int q0 = 0; q0 < (count > 1 ? len : len / 2); q0 += v)
                        for (int t = 1; t <= recs; ++t) {
                            for (int u = 0; u < v; ++u) tw.push_back((float)cos(2 * M_PI * t * (q0 + u) / (4.0 * len)));
                            for (int u = 0; u < v; ++u)
                                tw.push_back((float)-sin(2 * M_PI * t * (q0 + u) / (4.0 * len)));
                        }
                    kzrtest::GuardedBuffer<float> data(2 * n);
                    memcpy(data.data(), blk.data(), 8 * n);
                    kzrtest::GuardedBuffer<float> table(tw.size());
                    memcpy(table.data(), tw.data(), 4 * tw.size());
                    f.fn(data.data(), data.data(), len, count, table.data());
                    std::vector<float> model = blk;
                    ModelPass(model, v, len, count, tw.data(), fwd);
                    ASSERT_EQ(0, memcmp(model.data(), data.data(), 8 * n));
                    if (v == 4) {
                        const std::string key = std::to_string(fwd) + "/" + std::to_string(len) + "/" + std::to_string(count);
                        auto it = sseResults.find(key);
                        if (it == sseResults.end()) sseResults[key] = model;
                        else EXPECT_EQ(0, memcmp(it->second.data(), data.data(), 8 * n));
                    }
                    if (count != 1) continue;
                    // Textbook: X = a0 + W^2q a1 ... with W = e^(-+2 pi i / 4len).
                    for (int q = 0; q < len; ++q) {
                        Cd in[4], out[4];
                        for (int i = 0; i < 4; ++i)
                            in[i] = Cd(blk[SplitAt(q + i * len, v)], blk[SplitAt(q + i * len, v) + v]);
                        const double sg = fwd ? -1 : 1;
                        auto w = [&](int e) { return std::polar(1.0, sg * 2 * M_PI * e / (4.0 * len)); };
                        const Cd b = in[1] * w(2 * q), c = in[2] * w(q), d = in[3] * w(3 * q);
                        const Cd r(0, sg);
                        out[0] = in[0] + b + c + d;
                        out[2] = in[0] + b - c - d;
                        out[1] = in[0] - b + r * (c - d);
                        out[3] = in[0] - b - r * (c - d);
                        for (int i = 0; i < 4; ++i) {
                            const size_t p = SplitAt(q + i * len, v);
                            EXPECT_NEAR(out[i].real(), data.data()[p], 1e-5) << q << " " << i;
                            EXPECT_NEAR(out[i].imag(), data.data()[p + v], 1e-5) << q << " " << i;
                        }
                    }
                }
        }
}

// ---------------------------------------------------------------------------
// Records and whole transforms.
// ---------------------------------------------------------------------------

typedef fftapi::Api1d Api;

std::vector<Api> Apis() {
    std::vector<Api> out;
    for (const Build& b : kzrtest::SupportedBuilds()) out.emplace_back(b);
    return out;
}

class Spec {
public:
    Spec(const Api& a, int order, int flag) : a_(a) { status = a.allocC(&s, order, flag, 0); }
    ~Spec() {
        if (s != nullptr) a_.freeC(s);
    }
    KzrFftComplexSpec* s = nullptr;
    KzrStatusCode status;

private:
    const Api& a_;
};

using fftt::PtrWord;
using fftt::Word;

// The record words the path owns: the work bytes of the worked examples, one
// level table (two from the orders that split twice), the tile table and the
// first twiddles of the level table.
TEST(FftLarge, RecordTables) {
    struct Row {
        int id, order, k, workBytes, tile;  // k: log2 of the sub-transforms
    };
    const Row rows[] = {{7, 19, 4, 262144, 64}, {6, 18, 4, 131072, 0}, {4, 20, 6, 131072, 64},
                        {5, 20, 6, 131072, 32}, {2, 16, 4, 32768, 0},  {2, 19, 6, 65536, 64},
                        {5, 17, 4, 65536, 32}};
    for (const Api& a : Apis())
        for (const Row& row : rows) {
            if (row.id != a.build.id) continue;
            SCOPED_TRACE(std::string(a.build.name) + " order " + std::to_string(row.order));
            Spec spec(a, row.order, kzrFftScaleNone);
            ASSERT_EQ(kzrStsNoErr, spec.status);
            EXPECT_EQ(row.workBytes, Word(spec.s, 6));
            int buf = 0;
            ASSERT_EQ(kzrStsNoErr, a.bufC(spec.s, &buf));
            EXPECT_EQ(row.workBytes + 32, buf);
            EXPECT_NE(nullptr, PtrWord(spec.s, 18));
            EXPECT_EQ(nullptr, PtrWord(spec.s, 19));
            const int32_t* bitRev = static_cast<const int32_t*>(PtrWord(spec.s, 9));
            if (row.tile != 0) {
                const int t = fftt::Log2(row.tile), bits = row.order - 2 * t;
                for (int i = 0; i < (1 << bits); ++i) {
                    int r = 0;
                    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
                    ASSERT_EQ(r * row.tile, bitRev[i]) << i;
                }
            }
            // Level 0's first pass, first row: W_P^(t u), P = 4M, for the
            // first run of columns.
            const int v = BlockOf(a.build);
            const double P = 4.0 * (double)(1 << (row.order - row.k));
            const float* lv = static_cast<const float*>(PtrWord(spec.s, 18));
            for (int t = 1; t <= 3; ++t)
                for (int u = 0; u < v; ++u) {
                    EXPECT_NEAR(cos(2 * M_PI * t * u / P), lv[(t - 1) * 2 * v + u], 1e-7) << t << " " << u;
                    EXPECT_NEAR(-sin(2 * M_PI * t * u / P), lv[(t - 1) * 2 * v + v + u], 1e-7) << t << " " << u;
                }
        }
}

// Orders past the first two of each build's path: column blocks of other
// widths (k = 6), the copy before an out-of-place reversal, and natively the
// 8-way split and two levels. Forward against the exact spectrum, the same
// bits in place and out of place with the source unchanged, forward scaled
// by 1/N and back to the input.
std::vector<int> OrdersOf(int id) {
    const bool sse = id == 5 || id == 2;
    if (kzrtest::ReducedData()) return id == 4 ? std::vector<int>{20} : sse ? std::vector<int>{19} : std::vector<int>{};
    if (sizeof(void*) == 4) return {};
    if (id == 7) return {21, 22, 23};
    if (sse) return {19, 20, 21, 24};
    return {20, 21, 23};
}

// A test signal and its spectrum: random points (spectrum from the double
// FFT) up to order 22; above, where that reference gets slow, a sum of five
// complex exponentials whose spectrum is five spikes.
struct Signal {
    std::vector<float> x;
    std::vector<Cd> spectrum;
};
Signal SignalOf(int order) {
    const size_t n = (size_t)1 << order;
    Signal s;
    if (order <= 22) {
        s.x = Floats(2 * n, 100 + order);
        s.spectrum = fftt::RefDft(fftt::ToCd(s.x.data(), n), -1);
        return s;
    }
    s.x.assign(2 * n, 0.0f);
    s.spectrum.assign(n, Cd(0, 0));
    // e^(2 pi i m / n) as the product of the turns of m's high and low 12 bits.
    std::vector<Cd> lo(4096), hi(n / 4096);
    for (size_t m = 0; m < lo.size(); ++m) lo[m] = std::polar(1.0, 2 * M_PI * (double)m / (double)n);
    for (size_t m = 0; m < hi.size(); ++m) hi[m] = std::polar(1.0, 2 * M_PI * (double)(m * 4096) / (double)n);
    std::vector<Cd> sum(n);
    const size_t bins[5] = {0, 1, 12345, n / 2 + 3, n - 1};
    for (int j = 0; j < 5; ++j) {
        const Cd amp(fftt::Rand(), fftt::Rand());
        s.spectrum[bins[j]] += amp * (double)n;
        for (size_t i = 0; i < n; ++i) {
            const size_t m = (bins[j] * i) % n;
            sum[i] += amp * hi[m / 4096] * lo[m % 4096];
        }
    }
    for (size_t i = 0; i < n; ++i) s.x[2 * i] = (float)sum[i].real(), s.x[2 * i + 1] = (float)sum[i].imag();
    return s;
}

TEST(FftLarge, TransformsOfTheOtherBranches) {
    const std::vector<Api> apis = Apis();
    for (int order = 17; order <= 28; ++order) {
        std::vector<const Api*> runs;
        for (const Api& a : apis)
            for (int o : OrdersOf(a.build.id))
                if (o == order) runs.push_back(&a);
        if (runs.empty()) continue;
        const size_t n = (size_t)1 << order;
        const Signal sig = SignalOf(order);
        const std::vector<float>& x = sig.x;
        double bound = fftt::Bound(order, fftt::Norm2(sig.spectrum));
        bound *= bound;
        std::vector<float> src(2 * n), dst(2 * n), inplace(2 * n);
        for (const Api* a : runs) {
            SCOPED_TRACE(std::string(a->build.name) + " order " + std::to_string(order));
            Spec spec(*a, order, kzrFftScaleNone);
            ASSERT_EQ(kzrStsNoErr, spec.status);
            if (order >= 24) EXPECT_NE(nullptr, PtrWord(spec.s, 19)) << "two levels";
            src = x;
            inplace = x;
            KzrComplex32f* s = reinterpret_cast<KzrComplex32f*>(src.data());
            ASSERT_EQ(kzrStsNoErr, a->fwdC(s, reinterpret_cast<KzrComplex32f*>(dst.data()), spec.s, nullptr));
            ASSERT_EQ(0, memcmp(src.data(), x.data(), 8 * n)) << "source written";
            double worst = 0;
            for (size_t k = 0; k < n; ++k) worst = std::max(worst, std::norm(Cd(dst[2 * k], dst[2 * k + 1]) - sig.spectrum[k]));
            EXPECT_LE(worst, bound);
            KzrComplex32f* ip = reinterpret_cast<KzrComplex32f*>(inplace.data());
            ASSERT_EQ(kzrStsNoErr, a->fwdC(ip, ip, spec.s, nullptr));
            EXPECT_EQ(0, memcmp(inplace.data(), dst.data(), 8 * n)) << "in place differs";

            // Scaling by 1/N (a power of two) on the sub-transforms gives the
            // unscaled bits times the factor; the inverse brings back the input.
            Spec scaled(*a, order, kzrFftScaleFwd);
            ASSERT_EQ(kzrStsNoErr, scaled.status);
            ASSERT_EQ(kzrStsNoErr, a->fwdC(s, s, scaled.s, nullptr));
            for (size_t k = 0; k < 2 * n; ++k) ASSERT_EQ(Bits(dst[k] * (1.0f / (float)n)), Bits(src[k])) << k;
            ASSERT_EQ(kzrStsNoErr, a->invC(s, s, spec.s, nullptr));
            double back = 0;
            for (size_t i = 0; i < 2 * n; ++i) back = std::max(back, (double)fabsf(src[i] - x[i]));
            EXPECT_LE(back, 1e-5);
        }
    }
}

}  // namespace
