// 1-D FFT: complex and real (Pack), forward and inverse, orders 1 to 22, on
// every build, next to FFTW single precision when it is installed (planned
// with FFTW_MEASURE, one thread, out of place on the same 32-byte-aligned
// data; its real inverse with FFTW_PRESERVE_INPUT, since ours keeps its
// input too, reading the same spectrum as ours unpacked from the Pack
// layout). Our records scale nothing, get their work buffer from the caller
// and are built, and called, while the library thread count is 1 (so the
// two-thread path of the SSE4 and SSSE3 builds runs on one thread too): a
// call only transforms, on one thread like FFTW's. Each case is checked once
// to agree with FFTW. Rows are named "function oORDER".
//
// The rate column is 5 N log2(N) / t in GF/s for every case (for the real
// transforms this is twice the customary count); peer/ours is FFTW's time
// divided by ours.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

enum class Kind { ComplexFwd, ComplexInv, RealFwd, RealInv };

struct Op {
    const char* name;
    Kind kind;
};
const Op kOps[] = {{"kzrsFFTFwd_CToC_32fc", Kind::ComplexFwd},
                   {"kzrsFFTInv_CToC_32fc", Kind::ComplexInv},
                   {"kzrsFFTFwd_RToPack_32f", Kind::RealFwd},
                   {"kzrsFFTInv_PackToR_32f", Kind::RealInv}};

bool IsComplex(Kind k) { return k == Kind::ComplexFwd || k == Kind::ComplexInv; }

// Input and output of one size (2N + 4 floats each, enough for FFTW's real
// spectra of N/2 + 1 values), 32-byte aligned, shared by every case; and the
// input unpacked from the Pack layout into FFTW's N/2 + 1 complex values,
// for the real inverse.
struct Data {
    float* in;
    float* out;
    float* unpacked;
};

// Pack (R0, R1, I1, ..., R(N/2)) to N/2 + 1 complex values and back.
void Unpack(const float* pack, float* half, int n) {
    half[0] = pack[0], half[1] = 0.0f;
    for (int k = 1; k < n / 2; ++k) half[2 * k] = pack[2 * k - 1], half[2 * k + 1] = pack[2 * k];
    if (n > 1) half[n] = pack[n - 1], half[n + 1] = 0.0f;
}

void Fill(float* p, int n) {
    uint32_t s = 2024u;
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        p[i] = (float)((int32_t)(s >> 8) - (1 << 23)) / (float)(1 << 23);
    }
}

Data& Get(int order) {
    static std::map<int, Data> all;
    auto it = all.find(order);
    if (it != all.end()) return it->second;
    const int floats = (2 << order) + 4;
    Data d = {kzrsMalloc_32f(floats), kzrsMalloc_32f(floats), kzrsMalloc_32f(floats)};
    Fill(d.in, floats);
    memset(d.out, 0, sizeof(float) * floats);
    memset(d.unpacked, 0, sizeof(float) * floats);
    Unpack(d.in, d.unpacked, 1 << order);
    return all[order] = d;
}

typedef KzrStatusCode (*AllocC)(KzrFftComplexSpec**, int, KzrFftFlag, KzrAlgorithmHint);
typedef KzrStatusCode (*AllocR)(KzrFftRealSpec**, int, KzrFftFlag, KzrAlgorithmHint);
typedef KzrStatusCode (*BufC)(const KzrFftComplexSpec*, int*);
typedef KzrStatusCode (*BufR)(const KzrFftRealSpec*, int*);
typedef KzrStatusCode (*CToC)(const KzrComplex32f*, KzrComplex32f*, const KzrFftComplexSpec*, uint8_t*);
typedef KzrStatusCode (*Real)(const float*, float*, const KzrFftRealSpec*, uint8_t*);

template <class Fn>
Fn Sym(const std::string& build, const char* name) {
    return reinterpret_cast<Fn>(kzrbench::Symbol(build + "_" + name));
}

// A record of the build for the kind and order, with its work buffer, made
// once and kept for the process; null when it cannot be built.
struct Prepared {
    void* spec = nullptr;
    uint8_t* work = nullptr;
};
Prepared Prepare(const std::string& build, Kind kind, int order) {
    Prepared p;
    int size = 0;
    if (IsComplex(kind)) {
        KzrFftComplexSpec* s = nullptr;
        if (Sym<AllocC>(build, "kzrsFFTInitAlloc_C_32fc")(&s, order, kzrFftScaleNone, 0) != kzrStsNoErr) return p;
        Sym<BufC>(build, "kzrsFFTGetBufSize_C_32fc")(s, &size);
        p.spec = s;
    } else {
        KzrFftRealSpec* s = nullptr;
        if (Sym<AllocR>(build, "kzrsFFTInitAlloc_R_32f")(&s, order, kzrFftScaleNone, 0) != kzrStsNoErr) return p;
        Sym<BufR>(build, "kzrsFFTGetBufSize_R_32f")(s, &size);
        p.spec = s;
    }
    if (size > 0) p.work = reinterpret_cast<uint8_t*>(kzrsMalloc_32f((size + 3) / 4));
    return p;
}

#ifdef KZR_BENCH_HAVE_FFTW
// FFTW's plan for the kind and order on the shared data, made on the first
// call (planning overwrites the arrays, so the input is filled again).
fftwf_plan Plan(Kind kind, int order) {
    static std::map<std::pair<int, int>, fftwf_plan> plans;
    const auto key = std::make_pair((int)kind, order);
    auto it = plans.find(key);
    if (it != plans.end()) return it->second;
    Data& d = Get(order);
    const int n = 1 << order;
    fftwf_complex* ci = reinterpret_cast<fftwf_complex*>(d.in);
    fftwf_complex* co = reinterpret_cast<fftwf_complex*>(d.out);
    fftwf_plan p = nullptr;
    switch (kind) {
        case Kind::ComplexFwd: p = fftwf_plan_dft_1d(n, ci, co, FFTW_FORWARD, FFTW_MEASURE); break;
        case Kind::ComplexInv: p = fftwf_plan_dft_1d(n, ci, co, FFTW_BACKWARD, FFTW_MEASURE); break;
        case Kind::RealFwd: p = fftwf_plan_dft_r2c_1d(n, d.in, co, FFTW_MEASURE); break;
        case Kind::RealInv:
            p = fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(d.unpacked), d.out,
                                      FFTW_MEASURE | FFTW_PRESERVE_INPUT);
            break;
    }
    Fill(d.in, (2 << order) + 4);
    Unpack(d.in, d.unpacked, n);
    return plans[key] = p;
}

void RunFftw(Kind kind, int order) {
    const fftwf_plan plan = Plan(kind, order);
    Data& d = Get(order);
    switch (kind) {
        case Kind::ComplexFwd:
        case Kind::ComplexInv:
            fftwf_execute_dft(plan, reinterpret_cast<fftwf_complex*>(d.in), reinterpret_cast<fftwf_complex*>(d.out));
            break;
        case Kind::RealFwd:
            fftwf_execute_dft_r2c(plan, d.in, reinterpret_cast<fftwf_complex*>(d.out));
            break;
        case Kind::RealInv:
            fftwf_execute_dft_c2r(plan, reinterpret_cast<fftwf_complex*>(d.unpacked), d.out);
            break;
    }
    kzrbench::DoNotOptimize(d.out[0]);
}

// Runs ours, then FFTW, on the same input; "" when their outputs agree
// within order x 2^-20 of the largest magnitude (FFTW's forward real
// spectrum is compared in the Pack layout).
std::string Agree(const std::function<void()>& ours, Kind kind, int order) {
    Data& d = Get(order);
    const int n = 1 << order;
    const int floats = IsComplex(kind) ? 2 * n : n;
    ours();
    std::vector<float> mine(d.out, d.out + floats);
    RunFftw(kind, order);
    std::vector<float> theirs(d.out, d.out + floats);
    if (kind == Kind::RealFwd) {
        const std::vector<float> half(d.out, d.out + n + 2);
        theirs[0] = half[0];
        for (int k = 1; k < n / 2; ++k) theirs[2 * k - 1] = half[2 * k], theirs[2 * k] = half[2 * k + 1];
        if (n > 1) theirs[n - 1] = half[n];
    }
    double big = 1.0;
    for (float v : theirs) big = std::max(big, (double)std::fabs(v));
    return kzrbench::Within(kzrbench::Compare(mine.data(), theirs.data(), floats), order * std::ldexp(big, -20));
}
#endif

}  // namespace

KZR_BENCH(fft) {
    for (const Op& op : kOps)
        for (int order = 1; order <= 22; ++order) {
            const double flops = 5.0 * (1 << order) * order;
            const Kind kind = op.kind;
            for (auto& b : kzrbench::Builds<void*>(op.name)) {
                // The record is built on the first call (at one thread):
                // every order to 22 exists on every build.
                const std::shared_ptr<Prepared> rec = std::make_shared<Prepared>();
                const std::string build = b.first;
                void* fn = b.second;
                kzrbench::Case c{op.name + std::string(" o") + std::to_string(order), b.first, 1LL << order, 0.0,
                                 kzrbench::AtThreads(1,
                                                     [=] {
                                                         if (rec->spec == nullptr) *rec = Prepare(build, kind, order);
                                                         const Prepared& p = *rec;
                                                         Data& d = Get(order);
                                                         if (IsComplex(kind))
                                                             reinterpret_cast<CToC>(fn)(
                                                                 reinterpret_cast<const KzrComplex32f*>(d.in),
                                                                 reinterpret_cast<KzrComplex32f*>(d.out),
                                                                 static_cast<KzrFftComplexSpec*>(p.spec), p.work);
                                                         else
                                                             reinterpret_cast<Real>(fn)(
                                                                 d.in, d.out, static_cast<KzrFftRealSpec*>(p.spec),
                                                                 p.work);
                                                         kzrbench::DoNotOptimize(d.out[0]);
                                                     }),
                                 {}};
#ifdef KZR_BENCH_HAVE_FFTW
                c.reference = [=] { RunFftw(kind, order); };
                c.peer = "FFTW";
                c.check = [=, run = c.run] { return Agree(run, kind, order); };
#endif
                c.flops = flops;
                c.threads = 1;
                cases.push_back(c);
            }
        }
}
