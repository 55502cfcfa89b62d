// The planar radix-4 cores: point for point and bit for bit the values of
// their interleaved twins (which the core tests hold against a DFT), at
// every order the callers use, in place and out of place, with arrays
// aligned to 16 bytes or to 4 only, and with no access outside the arrays.
#include <string.h>

#include <string>
#include <vector>

#include "test_fft.h"

namespace {

using kzrtest::Build;

typedef void (*NormFn)(const KzrComplex32f*, KzrComplex32f*, int, const float*, const int32_t*, KzrComplex32f*);
typedef void (*InPlaceFn)(KzrComplex32f*, int, const float*, KzrComplex32f*, int);
typedef void (*PlanarNormFn)(const float*, const float*, float*, float*, int, const float*, const int32_t*, float*);
typedef void (*PlanarInPlaceFn)(float*, float*, int, const float*, float*);

template <class Fn>
Fn Get(const Build& b, const std::string& name) {
    return reinterpret_cast<Fn>(kzrtest::Symbol(std::string(b.name) + "_" + name));
}

// The planar cores of one build with their interleaved twins and the
// builders of the tables they read.
struct Planar {
    Build build;
    PlanarNormFn norm[2];  // forward, inverse
    PlanarInPlaceFn inPlace[2];
    NormFn twinNorm[2];
    InPlaceFn twinInPlace[2];

    // The core twiddle table and the bit-reversal table of an order.
    void Tables(int order, std::vector<float>& tw, std::vector<int32_t>& br) const {
        typedef float* (*BaseFn)(int, float*);
        typedef int32_t* (*BitRevTabFn)(int, int32_t*);
        typedef KzrComplex32f* (*L1Fn)(int, const float*, int, KzrComplex32f*);
        const size_t n = (size_t)1 << order;
        tw.assign(2 * n, 0.0f);
        br.assign(n / 4 + 1, 0);
        const float* src = static_cast<const float*>(kzrtest::Symbol("fft_fix_twiddle_table_32f"));
        int baseOrder = 10;
        std::vector<float> base(n / 4 + 16);
        if (order > 10) {
            Get<BaseFn>(build, "kzrs_initTabTwdBase_32f")(order, base.data());
            src = base.data(), baseOrder = order;
        }
        Get<L1Fn>(build, "kzrs_initTabTwd_L1_32f")(order, src, baseOrder, reinterpret_cast<KzrComplex32f*>(tw.data()));
        Get<BitRevTabFn>(build, "kzrs_initTabBitRevNorm")(order, br.data());
    }
};

std::vector<Planar> PlanarCores() {
    std::vector<Planar> out;
    for (const Build& b : kzrtest::SupportedBuilds()) {
        if (b.id == 7) continue;
        Planar p;
        p.build = b;
        const char* dir[2] = {"Fwd", "Inv"};
        for (int d = 0; d < 2; ++d) {
            const std::string D = dir[d];
            p.norm[d] = Get<PlanarNormFn>(b, "kzrs_crRadix4" + D + "Norm_32f");
            p.inPlace[d] = Get<PlanarInPlaceFn>(b, "kzrs_crRadix4" + D + "_32f");
            p.twinNorm[d] = Get<NormFn>(b, "kzrs_cRadix4" + D + "Norm_32fc");
            p.twinInPlace[d] = Get<InPlaceFn>(b, "kzrs_cRadix4" + D + "_32fc");
        }
        out.push_back(p);
    }
    return out;
}

// Up to 2^15: the fused first pass at 2^14 and 2^15, the largest in-place
// core of the SSSE3 builds' own paths.
int MaxOrder() { return kzrtest::ReducedData() ? 11 : 15; }

typedef kzrtest::ExactBuffer<float> Floats;

// The two planar arrays of n points, each alone in its heap block,
// `offset` bytes past a 64-byte boundary.
struct Arrays {
    Floats re, im;
    Arrays(size_t n, size_t offset) : re(n, offset), im(n, offset) {}
    void Set(const std::vector<float>& interleaved) {
        for (size_t p = 0; p < re.size(); ++p) re[p] = interleaved[2 * p], im[p] = interleaved[2 * p + 1];
    }
    // Interleaved again, to compare with the twin.
    std::vector<float> Get() {
        std::vector<float> v(2 * re.size());
        for (size_t p = 0; p < re.size(); ++p) v[2 * p] = re[p], v[2 * p + 1] = im[p];
        return v;
    }
};

// Runs fn(core, order, direction, tw, br) for every planar build, order from
// `first` and direction.
template <class Fn>
void EveryOrder(int first, Fn fn) {
    for (const Planar& c : PlanarCores())
        for (int order = first; order <= MaxOrder(); ++order) {
            std::vector<float> tw;
            std::vector<int32_t> br;
            c.Tables(order, tw, br);
            for (int dir = 0; dir < 2; ++dir) {
                SCOPED_TRACE(std::string(c.build.name) + (dir ? " inverse" : " forward") + " order " +
                             std::to_string(order));
                fn(c, order, dir, tw, br);
            }
        }
}

TEST(FftPlanar, ExportedByTheSseBuilds) {
    for (const char* name :
         {"kzrs_crRadix4FwdNorm_32f", "kzrs_crRadix4InvNorm_32f", "kzrs_crRadix4Fwd_32f", "kzrs_crRadix4Inv_32f"})
        kzrtest::Builds<void*>(name, "j2 j4 j5 j6");
}

// The in-cache core gives its interleaved twin's bits out of place (aligned
// and 4-byte-aligned arrays) and in place; the source stays unchanged; the
// buffer is the work area from 16 points on and untouched at 8.
TEST(FftPlanar, InCacheCoreEqualsItsInterleavedTwin) {
    EveryOrder(3, [](const Planar& c, int order, int dir, std::vector<float>& tw, std::vector<int32_t>& br) {
        const size_t n = (size_t)1 << order;
        const std::vector<float> x = fftt::RandomFloats(2 * n);
        kzrtest::ExactBuffer<KzrComplex32f> src(n), want(n), cbuf(n);
        memcpy(src.data(), x.data(), 8 * n);
        c.twinNorm[dir](src.data(), want.data(), (int)n, tw.data(), br.data(), cbuf.data());
        const float* w = reinterpret_cast<const float*>(want.data());

        const std::vector<float> pattern(2 * n, -7.5f);
        for (size_t srcOff : {0, 4})
            for (size_t dstOff : {0, 4, 12}) {
                SCOPED_TRACE("source offset " + std::to_string(srcOff) + ", destination offset " +
                             std::to_string(dstOff));
                Arrays s(n, srcOff), d(n, dstOff);
                Floats buf(2 * n);
                s.Set(x);
                memcpy(buf.data(), pattern.data(), 8 * n);
                c.norm[dir](s.re.data(), s.im.data(), d.re.data(), d.im.data(), (int)n, tw.data(), br.data(),
                            buf.data());
                EXPECT_TRUE(fftt::SameBits(d.Get().data(), w, 8 * n));
                EXPECT_TRUE(fftt::SameBits(s.Get().data(), x.data(), 8 * n)) << "source written";
                EXPECT_EQ(n == 8, fftt::SameBits(buf.data(), pattern.data(), 8 * n)) << "buffer use";
            }
        Arrays s(n, 4);
        Floats buf(2 * n);
        s.Set(x);
        c.norm[dir](s.re.data(), s.im.data(), s.re.data(), s.im.data(), (int)n, tw.data(), br.data(), buf.data());
        EXPECT_TRUE(fftt::SameBits(s.Get().data(), w, 8 * n)) << "in place";
    });
}

// The in-place core on bit-reversed points gives the interleaved in-place
// core's bits (lastStage 1), on aligned and on 4-byte-aligned arrays.
TEST(FftPlanar, InPlaceCoreEqualsItsInterleavedTwin) {
    EveryOrder(5, [](const Planar& c, int order, int dir, std::vector<float>& tw, std::vector<int32_t>&) {
        const size_t n = (size_t)1 << order;
        const std::vector<float> rev = fftt::RandomFloats(2 * n);
        kzrtest::ExactBuffer<KzrComplex32f> want(n), cbuf(n);
        memcpy(want.data(), rev.data(), 8 * n);
        c.twinInPlace[dir](want.data(), (int)n, tw.data(), cbuf.data(), 1);
        const float* w = reinterpret_cast<const float*>(want.data());
        for (size_t off : {0, 4, 8}) {
            SCOPED_TRACE("array offset " + std::to_string(off));
            Arrays a(n, off);
            Floats buf(2 * n);
            a.Set(rev);
            c.inPlace[dir](a.re.data(), a.im.data(), (int)n, tw.data(), buf.data());
            EXPECT_TRUE(fftt::SameBits(a.Get().data(), w, 8 * n));
        }
    });
}

// Values the twins would agree on even if both were wrong: forward then
// inverse returns N times the input, and an impulse at 1 gives the powers of
// w. Order 14 is the fused first pass, odd orders the radix-8 or radix-2 tail.
TEST(FftPlanar, RoundTripAndImpulse) {
    for (const Planar& c : PlanarCores())
        for (int order : {3, 4, 5, 7, 10, kzrtest::ReducedData() ? 11 : 14}) {
            SCOPED_TRACE(std::string(c.build.name) + " order " + std::to_string(order));
            const size_t n = (size_t)1 << order;
            std::vector<float> tw;
            std::vector<int32_t> br;
            c.Tables(order, tw, br);
            const std::vector<float> x = fftt::RandomFloats(2 * n);
            Arrays a(n, 0), b(n, 0);
            Floats buf(2 * n);
            a.Set(x);
            c.norm[0](a.re.data(), a.im.data(), b.re.data(), b.im.data(), (int)n, tw.data(), br.data(), buf.data());
            c.norm[1](b.re.data(), b.im.data(), b.re.data(), b.im.data(), (int)n, tw.data(), br.data(), buf.data());
            const std::vector<float> y = b.Get();
            for (size_t i = 0; i < 2 * n; ++i) ASSERT_NEAR(y[i], x[i] * (double)n, 1e-5 * n * (order + 1)) << i;

            std::vector<float> impulse(2 * n, 0.0f);
            impulse[2] = 1.0f;
            a.Set(impulse);
            c.norm[0](a.re.data(), a.im.data(), b.re.data(), b.im.data(), (int)n, tw.data(), br.data(), buf.data());
            for (size_t k = 0; k < n; ++k) {
                const double t = -2.0 * M_PI * (double)k / (double)n;
                ASSERT_NEAR(b.re[k], cos(t), 1e-6 * (order + 1)) << k;
                ASSERT_NEAR(b.im[k], sin(t), 1e-6 * (order + 1)) << k;
            }
        }
}

}  // namespace
