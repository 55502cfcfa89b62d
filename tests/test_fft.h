// Support shared by the 1-D FFT tests: deterministic data, a double-precision
// reference transform of any power-of-two length, the error bound of a float
// FFT, and the path limits of each build.
#ifndef TEST_FFT_H
#define TEST_FFT_H

#include <math.h>
#include <string.h>

#include <complex>
#include <string>
#include <vector>

#include "kzrtest.h"

namespace fftt {

typedef std::complex<double> Cd;

inline uint32_t& Seed() {
    static uint32_t s = 12345u;
    return s;
}
// Uniform in [-1, 1).
inline float Rand() {
    Seed() = Seed() * 1664525u + 1013904223u;
    return (float)((int32_t)(Seed() >> 8) - (1 << 23)) / (float)(1 << 23);
}
inline std::vector<float> RandomFloats(size_t n) {
    std::vector<float> v(n);
    for (float& x : v) x = Rand();
    return v;
}

inline int Log2(size_t n) {
    int l = 0;
    while (((size_t)1 << l) < n) ++l;
    return l;
}

// Unnormalised DFT in double precision (sign -1 forward, +1 inverse): radix-2
// decimation in time with every twiddle from cos and sin of its own angle.
inline std::vector<Cd> RefDft(const std::vector<Cd>& in, int sign) {
    const size_t n = in.size();
    const int bits = Log2(n);
    std::vector<Cd> x(n);
    for (size_t i = 0; i < n; ++i) {
        size_t r = 0;
        for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
        x[r] = in[i];
    }
    for (size_t len = 2; len <= n; len *= 2) {
        std::vector<Cd> w(len / 2);
        for (size_t j = 0; j < len / 2; ++j) {
            const double a = sign * 2.0 * M_PI * (double)j / (double)len;
            w[j] = Cd(cos(a), sin(a));
        }
        for (size_t i = 0; i < n; i += len)
            for (size_t j = 0; j < len / 2; ++j) {
                const Cd u = x[i + j], v = x[i + j + len / 2] * w[j];
                x[i + j] = u + v;
                x[i + j + len / 2] = u - v;
            }
    }
    return x;
}

inline double Norm2(const std::vector<Cd>& v) {
    double s = 0;
    for (const Cd& c : v) s += std::norm(c);
    return sqrt(s);
}

// Error bound of a float FFT of 2^order points whose exact result has the
// given 2-norm: grows with log2 N.
inline double Bound(int order, double norm) { return 3.0 * (order + 1) * ldexp(1.0, -23) * norm + 1e-30; }

inline std::vector<Cd> ToCd(const float* f, size_t n) {
    std::vector<Cd> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = Cd(f[2 * i], f[2 * i + 1]);
    return v;
}

inline bool SameBits(const void* a, const void* b, size_t bytes) { return bytes == 0 || memcmp(a, b, bytes) == 0; }

// Words of a record's header: the first nine are 32-bit on both targets;
// from word 9 on they are pointers (8 bytes, from byte 40, on x86-64).
inline int32_t Word(const void* rec, int i) {
    int32_t w;
    memcpy(&w, static_cast<const uint8_t*>(rec) + 4 * i, 4);
    return w;
}
inline void* PtrWord(const void* rec, int i) {
    void* p;
    memcpy(&p, static_cast<const uint8_t*>(rec) + (sizeof(void*) == 4 ? 4 * i : 40 + 8 * (i - 9)), sizeof p);
    return p;
}

// The complex order from which a build takes the large path,
// and the largest order of its straight-line kernels.
inline int LargeFrom(int id) { return id == 7 ? 19 : (id == 6 || id == 4) ? 18 : 16; }
inline int SmallMax(int id) { return id == 7 ? 6 : 5; }

}  // namespace fftt

#endif  // TEST_FFT_H
