// Plain loops of the exponent, reciprocal, normalisation, square and value
// threshold, and a textbook Gaussian generator, compiled per build with -O3
// and the build's flags: the baselines of bench_vecmath.cpp.
#include <math.h>
#include <stdint.h>

#include <random>

namespace kzrbench {
namespace KZR_BUILD {

void RefExp(const float* s, float* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = expf(s[i]);
}

void RefInv(const float* s, float* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = 1.0f / s[i];
}

void RefNormalize(const float* s, float* d, int n, float sub, float div) {
    const float r = 1.0f / div;
    for (int i = 0; i < n; ++i) d[i] = (s[i] - sub) * r;
}

void RefSqr(float* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = d[i] * d[i];
}

void RefThreshold(const float* s, float* d, int n, float lt, float vlt, float gt, float vgt) {
    for (int i = 0; i < n; ++i) {
        const float x = s[i];
        d[i] = x < lt ? vlt : x > gt ? vgt : x;
    }
}

// What a caller would write without the library: the standard engine and
// normal distribution.
void RefRandGauss(float* d, int n, float mean, float sd, uint32_t* seed) {
    std::mt19937 engine(*seed);
    std::normal_distribution<float> dist(mean, sd);
    for (int i = 0; i < n; ++i) d[i] = dist(engine);
    *seed = engine();
}

}  // namespace KZR_BUILD
}  // namespace kzrbench
