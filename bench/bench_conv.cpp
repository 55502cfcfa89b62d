// Linear convolution at lengths around each method's threshold (result 512,
// short input 64, long input three times the short one, long input 4096), on
// every build, one library thread, next to two peers on the same data: a
// plain direct loop (the reference of the "direct" cases) and, when FFTW is
// installed, an FFTW convolution planned once with FFTW_MEASURE, one thread:
// one real FFT of the whole result when the long input is under three times
// the short one, else overlap-save with the same block length (at least four
// times the short input), the kernel spectrum computed in every call as ours
// is (the "fftw" cases).
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kzr.h"
#include "kzrbench.h"

#ifdef KZR_BENCH_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

typedef KzrStatusCode (*ConvFn)(const float*, int, const float*, int, float*);

struct Lengths {
    int nL, nS;
};
const Lengths kLengths[] = {
    {255, 256},   {257, 256},     // result 510 (direct) and 512 (single FFT)
    {1000, 63},   {1000, 64},     // short 63 (direct) and 64 (overlap-save)
    {599, 200},   {600, 200},     // long 3 short - 1 (single FFT) and 3 short (overlap-save)
    {4096, 64},   {4097, 64},     // overlap-save on the calling thread / in the region
    {3000, 1000}, {20000, 1000},  // single FFT, overlap-save with a long filter
    {100000, 32}, {100000, 63},   // long direct (chunked)
    {100000, 64}, {100000, 500},  // long overlap-save
};

void Fill(float* p, int n, uint32_t s) {
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        p[i] = (float)((int32_t)(s >> 8) - (1 << 23)) / (float)(1 << 23);
    }
}

struct Data {
    float *a, *b, *d;
};
Data& Get(const Lengths& l) {
    static std::map<std::pair<int, int>, Data> all;
    auto key = std::make_pair(l.nL, l.nS);
    auto it = all.find(key);
    if (it != all.end()) return it->second;
    Data x = {kzrsMalloc_32f(l.nL), kzrsMalloc_32f(l.nS), kzrsMalloc_32f(l.nL + l.nS - 1)};
    Fill(x.a, l.nL, 11u);
    Fill(x.b, l.nS, 12u);
    return all[key] = x;
}

// The direct loop: every product added into its output, written so that the
// compiler vectorises the inner loop.
void DirectLoop(const float* a, int na, const float* b, int nb, float* y) {
    memset(y, 0, sizeof(float) * (na + nb - 1));
    for (int j = 0; j < nb; ++j) {
        const float t = b[j];
        float* yj = y + j;
        for (int i = 0; i < na; ++i) yj[i] += t * a[i];
    }
}

#ifdef KZR_BENCH_HAVE_FFTW
// FFTW convolution of one pair of lengths: plans and buffers made once.
class FftwConv {
public:
    explicit FftwConv(const Lengths& l) : l_(l) {
        const int nD = l.nL + l.nS - 1;
        single_ = l.nL < 3 * l.nS;
        L_ = 4;
        while (L_ < (single_ ? nD : 4 * l.nS)) L_ *= 2;
        x_ = fftwf_alloc_real(L_);
        k_ = fftwf_alloc_real(L_);
        X_ = fftwf_alloc_complex(L_ / 2 + 1);
        K_ = fftwf_alloc_complex(L_ / 2 + 1);
        fwd_ = fftwf_plan_dft_r2c_1d(L_, x_, X_, FFTW_MEASURE);
        inv_ = fftwf_plan_dft_c2r_1d(L_, X_, x_, FFTW_MEASURE);
    }
    ~FftwConv() {
        fftwf_destroy_plan(fwd_);
        fftwf_destroy_plan(inv_);
        fftwf_free(x_);
        fftwf_free(k_);
        fftwf_free(X_);
        fftwf_free(K_);
    }
    void Run(const float* a, const float* b, float* y) {
        const int nD = l_.nL + l_.nS - 1;
        const float scale = 1.0f / (float)L_;
        std::fill(k_, k_ + L_, 0.0f);
        std::copy(b, b + l_.nS, k_);
        fftwf_execute_dft_r2c(fwd_, k_, K_);
        if (single_) {
            Block(a, l_.nL, 0, y, nD, scale);
            return;
        }
        const int S = L_ - l_.nS + 1;
        for (int p = 0; p < nD; p += S) {
            const int h = p == 0 ? 0 : l_.nS - 1;
            const int n = std::min(std::min(S + h, l_.nL - p + h), l_.nL);
            Block(a + (p - h), n, h, y + p, std::min(S, nD - p), scale);
        }
    }

private:
    // One cyclic convolution of n samples with the kernel; outputs from h.
    void Block(const float* src, int n, int h, float* y, int m, float scale) {
        std::copy(src, src + n, x_);
        std::fill(x_ + n, x_ + L_, 0.0f);
        fftwf_execute_dft_r2c(fwd_, x_, X_);
        for (int i = 0; i <= L_ / 2; ++i) {
            const float re = X_[i][0] * K_[i][0] - X_[i][1] * K_[i][1];
            const float im = X_[i][0] * K_[i][1] + X_[i][1] * K_[i][0];
            X_[i][0] = re * scale;
            X_[i][1] = im * scale;
        }
        fftwf_execute_dft_c2r(inv_, X_, x_);
        std::copy(x_ + h, x_ + h + m, y);
    }

    Lengths l_;
    bool single_;
    int L_;
    float *x_, *k_;
    fftwf_complex *X_, *K_;
    fftwf_plan fwd_, inv_;
};

FftwConv& Peer(const Lengths& l) {
    static std::map<std::pair<int, int>, std::unique_ptr<FftwConv>> all;
    auto& p = all[std::make_pair(l.nL, l.nS)];
    if (!p) p.reset(new FftwConv(l));
    return *p;
}
#endif

}  // namespace

KZR_BENCH(conv) {
    for (const Lengths& l : kLengths) {
        const int nD = l.nL + l.nS - 1;
        for (auto& b : kzrbench::Builds<ConvFn>("kzrsConv_32f")) {
            const ConvFn fn = b.second;
            Data& d = Get(l);
            if (fn(d.a, l.nL, d.b, l.nS, d.d) != kzrStsNoErr) continue;
            const auto run = kzrbench::AtThreads(1, [=] {
                Data& x = Get(l);
                fn(x.a, l.nL, x.b, l.nS, x.d);
                kzrbench::DoNotOptimize(x.d[0]);
            });
            kzrbench::Case direct{"kzrsConv_32f direct", b.first, nD, 0.0, run, [=] {
                                      Data& x = Get(l);
                                      DirectLoop(x.a, l.nL, x.b, l.nS, x.d);
                                      kzrbench::DoNotOptimize(x.d[0]);
                                  }};
            direct.function += " " + std::to_string(l.nL) + "x" + std::to_string(l.nS);
            cases.push_back(direct);
#ifdef KZR_BENCH_HAVE_FFTW
            kzrbench::Case fftw{"kzrsConv_32f fftw", b.first, nD, 0.0, run, [=] {
                                    Data& x = Get(l);
                                    Peer(l).Run(x.a, x.b, x.d);
                                    kzrbench::DoNotOptimize(x.d[0]);
                                }};
            fftw.function += " " + std::to_string(l.nL) + "x" + std::to_string(l.nS);
            fftw.peer = "FFTW";
            cases.push_back(fftw);
#endif
        }
    }
}
