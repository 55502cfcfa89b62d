// Exponent, Gaussian random numbers, reciprocal, normalisation, squares and
// value thresholds: every build of each entry at 1 Ki and 1 Mi elements,
// against a plain loop compiled for the same build (libm expf for the
// exponent, the standard normal distribution for the generator). The
// exponent rows carry the largest error, in ulp against a double-precision
// exp, of the library and of expf over the benchmark data.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "kzr.h"
#include "kzrbench.h"

KZR_BENCH_REF_DECL(void, RefExp, (const float*, float*, int))
KZR_BENCH_REF_DECL(void, RefInv, (const float*, float*, int))
KZR_BENCH_REF_DECL(void, RefNormalize, (const float*, float*, int, float, float))
KZR_BENCH_REF_DECL(void, RefSqr, (float*, int))
KZR_BENCH_REF_DECL(void, RefThreshold, (const float*, float*, int, float, float, float, float))
KZR_BENCH_REF_DECL(void, RefRandGauss, (float*, int, float, float, uint32_t*))

namespace {

constexpr int kMax = 1 << 20;
const int kSizes[] = {1024, kMax};

// Source data in [lo, hi), kept for the life of the program (the cases run
// after registration).
const float* Source(float lo, float hi) {
    static std::vector<std::vector<float>> keep;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(lo, hi);
    keep.emplace_back(kMax);
    for (float& v : keep.back()) v = dist(rng);
    return keep.back().data();
}

float* Buffer() {
    static std::vector<std::vector<float>> keep;
    keep.emplace_back(kMax, 1.0f);
    return keep.back().data();
}

double UlpError(float y, double ref) {
    int e;
    frexp(fabs(ref) < 1.1754943508222875e-38 ? 1.1754943508222875e-38 : fabs(ref), &e);
    return fabs((double)y - ref) / ldexp(1.0, e - 24);
}

// Largest error of the dispatched exponent and of expf on the data.
std::string ExpErrors(const float* x, int n) {
    std::vector<float> ours(n);
    kzrsExp_32f(x, ours.data(), n);
    double worstOurs = 0, worstLibm = 0;
    for (int i = 0; i < n; ++i) {
        const double ref = exp((double)x[i]);
        worstOurs = fmax(worstOurs, UlpError(ours[i], ref));
        worstLibm = fmax(worstLibm, UlpError(expf(x[i]), ref));
    }
    char s[64];
    snprintf(s, sizeof s, " [%.2f ulp; expf %.2f]", worstOurs, worstLibm);
    return s;
}

}  // namespace

KZR_BENCH(vecmath) {
    typedef KzrStatusCode (*SrcDstFn)(const float*, float*, int);
    typedef KzrStatusCode (*InPlaceFn)(float*, int);
    const float* expIn = Source(-87.0f, 88.0f);
    const float* any = Source(-1000.0f, 1000.0f);
    float* dst = Buffer();
    float* io = Buffer();
    float* ones = Buffer();
    const std::string errors = ExpErrors(expIn, 1 << 16);

    for (auto& b : kzrbench::Builds<SrcDstFn>("kzrsExp_32f")) {
        auto ref = KZR_BENCH_REF(b.first, RefExp);
        for (int n : kSizes)
            cases.push_back({"kzrsExp_32f" + errors, b.first, n, 8.0 * n, [=] { b.second(expIn, dst, n); },
                             [=] { ref(expIn, dst, n); }});
    }
    // In place on data that stays in range: e^x of values in [-1, 1]
    // restored from the source before each call would time the copy too, so
    // the in-place form runs on its own output, which converges to a fixed
    // point of exp's range after a few calls.
    for (auto& b : kzrbench::Builds<InPlaceFn>("kzrsExp_32f_I")) {
        auto ref = KZR_BENCH_REF(b.first, RefExp);
        for (int n : kSizes)
            cases.push_back({"kzrsExp_32f_I", b.first, n, 8.0 * n,
                             [=] {
                                 b.second(io, n);
                                 kzrsMulC_32f_I(-1e-3f, io, n);
                             },
                             [=] {
                                 ref(io, io, n);
                                 kzrsMulC_32f_I(-1e-3f, io, n);
                             }});
    }
    typedef KzrStatusCode (*RandFn)(float*, int, float, float, uint32_t*);
    for (auto& b : kzrbench::Builds<RandFn>("kzrsRandGauss_Direct_32f")) {
        auto ref = KZR_BENCH_REF(b.first, RefRandGauss);
        for (int n : kSizes)
            cases.push_back({"kzrsRandGauss_Direct_32f", b.first, n, 4.0 * n,
                             [=] {
                                 uint32_t seed = 3;
                                 b.second(dst, n, 0.0f, 1.0f, &seed);
                             },
                             [=] {
                                 uint32_t seed = 3;
                                 ref(dst, n, 0.0f, 1.0f, &seed);
                             }});
    }
    for (auto& b : kzrbench::Builds<SrcDstFn>("kzrsInv_32f_A24")) {
        auto ref = KZR_BENCH_REF(b.first, RefInv);
        for (int n : kSizes)
            cases.push_back({"kzrsInv_32f_A24", b.first, n, 8.0 * n, [=] { b.second(any, dst, n); },
                             [=] { ref(any, dst, n); }});
    }
    typedef KzrStatusCode (*NormFn)(const float*, float*, int, float, float);
    for (auto& b : kzrbench::Builds<NormFn>("kzrsNormalize_32f")) {
        auto ref = KZR_BENCH_REF(b.first, RefNormalize);
        for (int n : kSizes)
            cases.push_back({"kzrsNormalize_32f", b.first, n, 8.0 * n,
                             [=] { b.second(any, dst, n, 1.5f, 3.0f); },
                             [=] { ref(any, dst, n, 1.5f, 3.0f); }});
    }
    // Squares of ones stay ones.
    for (auto& b : kzrbench::Builds<InPlaceFn>("kzrsSqr_32f_I")) {
        auto ref = KZR_BENCH_REF(b.first, RefSqr);
        for (int n : kSizes)
            cases.push_back({"kzrsSqr_32f_I", b.first, n, 8.0 * n, [=] { b.second(ones, n); },
                             [=] { ref(ones, n); }});
    }
    typedef KzrStatusCode (*ThreshFn)(const float*, float*, int, float, float, float, float);
    for (auto& b : kzrbench::Builds<ThreshFn>("kzrsThreshold_LTValGTVal_32f")) {
        auto ref = KZR_BENCH_REF(b.first, RefThreshold);
        for (int n : kSizes)
            cases.push_back({"kzrsThreshold_LTValGTVal_32f", b.first, n, 8.0 * n,
                             [=] { b.second(any, dst, n, -500.0f, -1.0f, 500.0f, 1.0f); },
                             [=] { ref(any, dst, n, -500.0f, -1.0f, 500.0f, 1.0f); }});
    }
}
