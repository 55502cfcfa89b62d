// Gaussian random numbers by the polar method.
//
// The uniform source is a subtract-with-borrow generator (modulus 2^32 - 18)
// whose outputs are offset by a linear congruential sequence. The caller's
// seed word is the only state between calls: each call rebuilds the
// generator from it and hands back the y2 of the last pair it generated. All
// arithmetic is integer or double precision with the system logarithm, so
// every build gives the same numbers.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "kzr_build.h"

KZR_BEGIN
namespace rng {

constexpr uint32_t kLcgMul = 69069u;
constexpr uint32_t kLcgAdd = 1013904243u;
constexpr uint32_t kOffsetStart = 1131199209u;
constexpr uint32_t kModulusGap = 18u;  // 2^32 - 18
// 4.656612873077e-10, slightly below 2^-31.
constexpr uint64_t kScaleBits = 0x3DFFFFFFFFFFFD09ull;

inline double ScaleFactor() {
    double d;
    memcpy(&d, &kScaleBits, 8);
    return d;
}

inline bool Negative(uint32_t v) { return (v & 0x80000000u) != 0; }

struct Generator {
    uint32_t s, a, b, c, e;

    explicit Generator(uint32_t seed) : s(seed), c(0xFFFFFFFFu), e(kOffsetStart) {
        a = seed * kLcgMul + kLcgAdd;
        b = a * kLcgMul + kLcgAdd;
    }

    // One attempt: advances the state and gives the two uniforms (in
    // (-1, 1)) and the y2 that becomes the seed.
    void Attempt(double& u1, double& u2, uint32_t& y2) {
        const uint32_t d1 = a - b + c;
        const uint32_t t1 = Negative(d1) ? 0xFFFFFFFFu : 0u;
        const uint32_t y1 = Negative(d1) ? d1 - kModulusGap : d1;
        const uint32_t d2 = s + t1 - a;
        const uint32_t t2 = Negative(d2) ? 0xFFFFFFFFu : 0u;
        y2 = Negative(d2) ? d2 - kModulusGap : d2;
        const uint32_t e1 = e * kLcgMul + kLcgAdd;
        const uint32_t e2 = e1 * kLcgMul + kLcgAdd;
        b = s;
        a = y1;
        s = y2;
        c = t2;
        e = e2;
        const double scale = ScaleFactor();
        u1 = (double)(int32_t)(y1 + e1) * scale;
        u2 = (double)(int32_t)(y2 + e2) * scale;
    }
};

// One accepted attempt: the uniforms, their squared radius and the y2.
struct Accepted {
    double u1, u2, w;
    uint32_t seed;
};

inline Accepted NextAccepted(Generator& g) {
    Accepted a;
    do {
        g.Attempt(a.u1, a.u2, a.seed);
        const double s1 = a.u1 * a.u1;
        const double s2 = a.u2 * a.u2;
        a.w = s1 + s2;
    } while (!(a.w > 0.0 && a.w < 1.0));
    return a;
}

// The pair's outputs, in writing order: the one from u2, then from u1.
inline void Outputs(const Accepted& a, float mean, double sd, float out[2]) {
    const double f = sqrt((log(a.w) * -2.0) / a.w);
    const double p2 = (sd * a.u2) * f;
    const double p1 = (sd * a.u1) * f;
    const float o2 = (float)p2;
    const float o1 = (float)p1;
    out[0] = mean + o2;
    out[1] = mean + o1;
}

// The call generates len/2 + 1 pairs, one ahead of the writes: pairs
// 0 .. len/2 - 1 are written whole, pair len/2 gives its first output when
// len is odd, and its y2 is the new seed. The generator runs a batch of
// pairs ahead of their logarithms, so that those overlap.
inline void Fill(float* dst, size_t len, float mean, float stdDev, uint32_t* pSeed) {
    constexpr size_t kBatch = 8;
    Generator g(*pSeed);
    const double sd = (double)stdDev;
    const size_t pairs = len / 2 + 1;
    Accepted batch[kBatch];
    uint32_t seed = 0;
    for (size_t k = 0; k < pairs; k += kBatch) {
        const size_t count = pairs - k < kBatch ? pairs - k : kBatch;
        for (size_t j = 0; j < count; ++j) batch[j] = NextAccepted(g);
        for (size_t j = 0; j < count; ++j) {
            float out[2];
            Outputs(batch[j], mean, sd, out);
            const size_t i = 2 * (k + j);
            if (i < len) dst[i] = out[0];
            if (i + 1 < len) dst[i + 1] = out[1];
        }
        seed = batch[count - 1].seed;
    }
    *pSeed = seed;
}

}  // namespace rng
KZR_END

extern "C" {

#if KZR_IS_J2 || KZR_IS_J5 || KZR_IS_J6 || KZR_IS_J7
KZRAPI KzrStatusCode KZR_FN(kzrsRandGauss_Direct_32f)(float* pDst, int len, float mean,
                                                      float stdDev, uint32_t* pSeed) {
    if (pDst == nullptr || pSeed == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    kzr::KZR_BUILD::rng::Fill(pDst, (size_t)len, mean, stdDev, pSeed);
    return kzrStsNoErr;
}
#endif

}  // extern "C"
