// The planar radix-4 cores (forward, in-cache and in-place) of the SSE
// builds, orders 6 to 15, next to their interleaved twins on the same
// points: peer/ours is the twin's time divided by the planar core's, so it
// shows what the planar layout costs or saves. Out of place into aligned
// arrays; the in-place cores run on the data again and again (the values
// change, the work does not).
#include <string>
#include <vector>

#include "kzr.h"
#include "kzrbench.h"

namespace {

typedef void (*NormFn)(const KzrComplex32f*, KzrComplex32f*, int, const float*, const int32_t*, KzrComplex32f*);
typedef void (*InPlaceFn)(KzrComplex32f*, int, const float*, KzrComplex32f*, int);
typedef void (*PlanarNormFn)(const float*, const float*, float*, float*, int, const float*, const int32_t*, float*);
typedef void (*PlanarInPlaceFn)(float*, float*, int, const float*, float*);

template <class Fn>
Fn Sym(const std::string& build, const char* name) {
    return reinterpret_cast<Fn>(kzrbench::Symbol(build + "_" + name));
}

// The tables and arrays of one build and order, kept for the whole run.
struct Setup {
    std::vector<float> tw;
    std::vector<int32_t> br;
    float* in;    // 2N floats: interleaved input, or real then imaginary parts
    float* out;   // 2N floats
    float* buf;   // 2N floats of scratch
    Setup(const std::string& b, int order) {
        typedef float* (*BaseFn)(int, float*);
        typedef int32_t* (*BitRevTabFn)(int, int32_t*);
        typedef KzrComplex32f* (*L1Fn)(int, const float*, int, KzrComplex32f*);
        const int n = 1 << order;
        tw.assign(2 * (size_t)n, 0.0f);
        br.assign(n / 4 + 1, 0);
        const float* src = static_cast<const float*>(kzrbench::Symbol("fft_fix_twiddle_table_32f"));
        int baseOrder = 10;
        std::vector<float> base(n / 4 + 16);
        if (order > 10) {
            Sym<BaseFn>(b, "kzrs_initTabTwdBase_32f")(order, base.data());
            src = base.data(), baseOrder = order;
        }
        Sym<L1Fn>(b, "kzrs_initTabTwd_L1_32f")(order, src, baseOrder, reinterpret_cast<KzrComplex32f*>(tw.data()));
        Sym<BitRevTabFn>(b, "kzrs_initTabBitRevNorm")(order, br.data());
        in = kzrsMalloc_32f(2 * n);
        out = kzrsMalloc_32f(2 * n);
        buf = kzrsMalloc_32f(2 * n);
        uint32_t s = 2024u;
        for (int i = 0; i < 2 * n; ++i) {
            s = s * 1664525u + 1013904223u;
            in[i] = (float)((int32_t)(s >> 8) - (1 << 23)) / (float)(1 << 23);
        }
    }
};

}  // namespace

KZR_BENCH(fft_planar) {
    for (auto& b : kzrbench::Builds<PlanarNormFn>("kzrs_crRadix4FwdNorm_32f"))
        for (int order = 6; order <= 15; ++order) {
            const std::string build = b.first;
            const Setup* s = new Setup(build, order);  // lives as long as the cases
            const int n = 1 << order;
            const double flops = 5.0 * n * order;
            const PlanarNormFn norm = b.second;
            const NormFn twinNorm = Sym<NormFn>(build, "kzrs_cRadix4FwdNorm_32fc");
            kzrbench::Case c{"kzrs_crRadix4FwdNorm_32f", build, n, 0.0,
                             [=] {
                                 norm(s->in, s->in + n, s->out, s->out + n, n, s->tw.data(), s->br.data(), s->buf);
                                 kzrbench::DoNotOptimize(s->out[0]);
                             },
                             [=] {
                                 twinNorm(reinterpret_cast<const KzrComplex32f*>(s->in),
                                          reinterpret_cast<KzrComplex32f*>(s->out), n, s->tw.data(), s->br.data(),
                                          reinterpret_cast<KzrComplex32f*>(s->buf));
                                 kzrbench::DoNotOptimize(s->out[0]);
                             }};
            c.flops = flops;
            c.peer = "interleaved";
            cases.push_back(c);

            const PlanarInPlaceFn inPlace = Sym<PlanarInPlaceFn>(build, "kzrs_crRadix4Fwd_32f");
            const InPlaceFn twinInPlace = Sym<InPlaceFn>(build, "kzrs_cRadix4Fwd_32fc");
            if (order < 5 || inPlace == nullptr) continue;
            kzrbench::Case d{"kzrs_crRadix4Fwd_32f", build, n, 0.0,
                             [=] {
                                 inPlace(s->out, s->out + n, n, s->tw.data(), s->buf);
                                 kzrbench::DoNotOptimize(s->out[0]);
                             },
                             [=] {
                                 twinInPlace(reinterpret_cast<KzrComplex32f*>(s->out), n, s->tw.data(),
                                             reinterpret_cast<KzrComplex32f*>(s->buf), 1);
                                 kzrbench::DoNotOptimize(s->out[0]);
                             }};
            d.flops = flops;
            d.peer = "interleaved";
            cases.push_back(d);
        }
}
