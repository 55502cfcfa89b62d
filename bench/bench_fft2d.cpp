// 2-D real FFT: forward (real image to the 2-D Pack layout) and inverse, W x H
// = 64², 256², 512² and 1024², on every build, with one thread and with the
// library's thread count, next to FFTW single precision's 2-D r2c and c2r
// when it is installed (FFTW_MEASURE; one thread, or as many threads as ours
// with fftw3f_threads). Both run out of place on the same 64-byte-aligned
// data; our records scale nothing and get their work buffer from the caller.
// Both inverses read the spectrum of the same image, each in its own layout
// (ours from our forward transform, FFTW's from its r2c), and each inverse
// case is checked once to agree with FFTW's. FFTW's multi-dimensional c2r
// overwrites its input, so its input is put back before every call, outside
// its time. Rows are named "function WxH tT" (tN: the library's thread
// count), and ours runs at that library thread count.
//
// The rate column is 5 N log2(N) / t in GF/s, N = W H (as in the 1-D
// benchmark); peer/ours is FFTW's time divided by ours. Sizes whose 1-D
// orders this library does not serve yet are left out.
#include <string.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "kzr.h"
#include "kzrbench.h"

#ifdef KZR_BENCH_HAVE_FFTW
#include <fftw3.h>
// The threads library is linked when it is installed.
#pragma weak fftwf_init_threads
#pragma weak fftwf_plan_with_nthreads
#endif

namespace {

typedef KzrStatusCode (*Alloc2)(KzrFft2DRealSpec**, int, int, KzrFftFlag, KzrAlgorithmHint);
typedef KzrStatusCode (*Buf2)(const KzrFft2DRealSpec*, int*);
typedef KzrStatusCode (*Xform2)(const float*, int, float*, int, const KzrFft2DRealSpec*, uint8_t*);

template <class Fn>
Fn Sym(const std::string& build, const char* name) {
    return reinterpret_cast<Fn>(kzrbench::Symbol(build + "_" + name));
}

void Fill(float* p, size_t n) {
    uint32_t s = 4242u;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        p[i] = (float)((int32_t)(s >> 8) - (1 << 23)) / (float)(1 << 23);
    }
}

// The image of an order and its spectrum in our layout (made by the first
// build whose inverse is measured), shared by every case of that order.
struct Data {
    float* image;
    float* spectrum;
    float* out;
};
Data& GetData(int order) {
    static std::map<int, Data> all;
    auto it = all.find(order);
    if (it != all.end()) return it->second;
    const size_t n = (size_t)1 << (2 * order);
    Data d = {kzrsMalloc_32f((int)n), kzrsMalloc_32f((int)n), kzrsMalloc_32f((int)n)};
    Fill(d.image, n);
    Fill(d.spectrum, n);
    memset(d.out, 0, 4 * n);
    return all[order] = d;
}

// A record of a build with its work buffer, made with the given library
// thread count; kept for the process. Null when it cannot be built.
struct Prepared {
    KzrFft2DRealSpec* spec = nullptr;
    uint8_t* work = nullptr;
};
Prepared& Prepare(const std::string& build, int order, int threads) {
    static std::map<std::tuple<std::string, int, int>, Prepared> all;
    const auto key = std::make_tuple(build, order, threads);
    auto it = all.find(key);
    if (it != all.end()) return it->second;
    Prepared p;
    const kzrbench::ScopedThreads scoped(threads);
    if (Sym<Alloc2>(build, "kzriFFTInitAlloc_R_32f")(&p.spec, order, order, kzrFftScaleNone, 0) == kzrStsNoErr) {
        int size = 0;
        Sym<Buf2>(build, "kzriFFTGetBufSize_R_32f")(p.spec, &size);
        p.work = reinterpret_cast<uint8_t*>(kzrsMalloc_32f((size + 3) / 4));
    } else {
        p.spec = nullptr;
    }
    return all[key] = p;
}

// Our spectrum of the order's image, made once by the forward transform of
// `build` (on the record p of that build).
void Spectrum(const std::string& build, int order, const Prepared& p) {
    static std::map<int, bool> made;
    if (made[order]) return;
    Data& d = GetData(order);
    const int step = 4 << order;
    const kzrbench::ScopedThreads one(1);
    if (Sym<Xform2>(build, "kzriFFTFwd_RToPack_32f_C1R")(d.image, step, d.spectrum, step, p.spec, p.work) ==
        kzrStsNoErr)
        made[order] = true;
}

#ifdef KZR_BENCH_HAVE_FFTW
// FFTW's data and plan for a direction, order and thread count, made on the
// first call: the real image, its half spectrum (and a copy to restore it),
// the output.
struct Peer {
    float* real;
    fftwf_complex* half;
    fftwf_complex* pristine;
    float* out;
    fftwf_plan plan;
};
Peer& GetPeer(bool forward, int order, int threads) {
    static std::map<std::tuple<bool, int, int>, Peer> all;
    const auto key = std::make_tuple(forward, order, threads);
    auto it = all.find(key);
    if (it != all.end()) return it->second;
    static const bool threaded = fftwf_init_threads != nullptr && fftwf_init_threads() != 0;
    if (threaded) fftwf_plan_with_nthreads(threads);
    const int n = 1 << order;
    const size_t halfN = (size_t)n * (n / 2 + 1);
    Peer p;
    p.real = fftwf_alloc_real((size_t)n * n);
    p.out = fftwf_alloc_real((size_t)n * n);
    p.half = fftwf_alloc_complex(halfN);
    p.pristine = fftwf_alloc_complex(halfN);
    p.plan = forward ? fftwf_plan_dft_r2c_2d(n, n, p.real, p.half, FFTW_MEASURE)
                     : fftwf_plan_dft_c2r_2d(n, n, p.half, p.out, FFTW_MEASURE);
    // Planning overwrote the arrays: the image, and its spectrum.
    Fill(p.real, (size_t)n * n);
    fftwf_plan f = fftwf_plan_dft_r2c_2d(n, n, p.real, p.pristine, FFTW_ESTIMATE);
    fftwf_execute(f);
    fftwf_destroy_plan(f);
    memcpy(p.half, p.pristine, sizeof(fftwf_complex) * halfN);
    return all[key] = p;
}

void RunPeer(bool forward, int order, int threads) {
    Peer& p = GetPeer(forward, order, threads);
    if (forward) fftwf_execute_dft_r2c(p.plan, p.real, p.half);
    else fftwf_execute_dft_c2r(p.plan, p.half, p.out);
    kzrbench::DoNotOptimize(p.out[0]);
}

// Puts back the spectrum FFTW's inverse destroyed.
void RestorePeer(int order, int threads) {
    Peer& p = GetPeer(false, order, threads);
    const int n = 1 << order;
    memcpy(p.half, p.pristine, sizeof(fftwf_complex) * (size_t)n * (n / 2 + 1));
}

// Runs our inverse, then FFTW's, on the spectrum of the same image; "" when
// the images agree within 2 x order x 2^-20 of the largest magnitude.
std::string AgreeInverse(const std::function<void()>& ours, int order, int threads) {
    const size_t n = (size_t)1 << (2 * order);
    ours();
    const std::vector<float> mine(GetData(order).out, GetData(order).out + n);
    RestorePeer(order, threads);
    RunPeer(false, order, threads);
    const float* theirs = GetPeer(false, order, threads).out;
    double big = 1.0;
    for (size_t i = 0; i < n; ++i) big = std::max(big, (double)std::fabs(theirs[i]));
    return kzrbench::Within(kzrbench::Compare(mine.data(), theirs, (long long)n), 2 * order * std::ldexp(big, -20));
}
#endif

}  // namespace

KZR_BENCH(fft2d) {
    const int all = kzrbench::AllThreads();
    std::vector<int> threadCounts = {1};
    if (all > 1) threadCounts.push_back(all);
    const struct {
        const char* name;
        bool forward;
    } ops[] = {{"kzriFFTFwd_RToPack_32f_C1R", true}, {"kzriFFTInv_PackToR_32f_C1R", false}};
    for (const auto& op : ops)
        for (int order : {6, 8, 9, 10})
            for (int threads : threadCounts) {
                const std::string side = std::to_string(1 << order);
                const std::string label =
                    op.name + std::string(" ") + side + "x" + side + (threads == 1 ? " t1" : " tN");
                const long long n = 1LL << (2 * order);
                for (auto& b : kzrbench::Builds<Xform2>(op.name)) {
                    const Xform2 fn = b.second;
                    const bool forward = op.forward;
                    const std::string build = b.first;
                    // Record and spectrum are made on the first call.
                    const std::shared_ptr<Prepared> rec = std::make_shared<Prepared>();
                    kzrbench::Case c{label, b.first, n, 0.0, kzrbench::AtThreads(threads, [=] {
                                         if (rec->spec == nullptr) {
                                             *rec = Prepare(build, order, threads);
                                             if (!forward) Spectrum(build, order, *rec);
                                         }
                                         const Prepared& p = *rec;
                                         Data& d = GetData(order);
                                         const int step = 4 << order;
                                         fn(forward ? d.image : d.spectrum, step, d.out, step, p.spec, p.work);
                                         kzrbench::DoNotOptimize(d.out[0]);
                                     }),
                                     {}};
#ifdef KZR_BENCH_HAVE_FFTW
                    c.reference = [=] { RunPeer(forward, order, threads); };
                    c.peer = "FFTW";
                    if (!forward) {
                        c.peerSetup = [=] { RestorePeer(order, threads); };
                        c.check = [=, run = c.run] { return AgreeInverse(run, order, threads); };
                    }
#endif
                    c.flops = 5.0 * n * (2 * order);
                    c.threads = threads;
                    cases.push_back(c);
                }
            }
}
