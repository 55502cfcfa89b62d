// Linear convolution: the direct kernel's scheme and the three methods of
// the checked entry, shared by the kernel source, the entry and the
// white-box tests.
//
// Every output of the direct kernel is one sequential sum: with a the longer
// input and b the shorter (a the first when both are equally long),
//     s = +0; for j from its highest valid tap down to its lowest: s += b[j] * a[n - j];
//     y[n] += s
// The vector body keeps that order per lane, so the result does not depend
// on the build, the vector width, the alignment or on how outputs are grouped
// into blocks, and the rising, full and falling parts give the bits of the
// whole.
#ifndef PSCONV_IMPL_H
#define PSCONV_IMPL_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kzr_build.h"

KZR_BEGIN
namespace conv {

// Scalar access through memcpy: callers may pass element pointers that are
// not multiples of the element size.
template <class T>
inline T Ld(const T* p) {
    T v;
    memcpy(&v, p, sizeof(T));
    return v;
}
template <class T>
inline void St(T* p, T v) {
    memcpy(p, &v, sizeof(T));
}

// Vector lanes of one element type.
struct SseF {
    typedef float T;
    typedef __m128 V;
    static constexpr int W = 4;
    static V Zero() { return _mm_setzero_ps(); }
    static V Set1(T v) { return _mm_set1_ps(v); }
    static V LoadU(const T* p) { return _mm_loadu_ps(p); }
    static void StoreU(T* p, V v) { _mm_storeu_ps(p, v); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
};
struct SseD {
    typedef double T;
    typedef __m128d V;
    static constexpr int W = 2;
    static V Zero() { return _mm_setzero_pd(); }
    static V Set1(T v) { return _mm_set1_pd(v); }
    static V LoadU(const T* p) { return _mm_loadu_pd(p); }
    static void StoreU(T* p, V v) { _mm_storeu_pd(p, v); }
    static V Add(V a, V b) { return _mm_add_pd(a, b); }
    static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
};
#if KZR_IS_J7
struct AvxF {
    typedef float T;
    typedef __m256 V;
    static constexpr int W = 8;
    static V Zero() { return _mm256_setzero_ps(); }
    static V Set1(T v) { return _mm256_set1_ps(v); }
    static V LoadU(const T* p) { return _mm256_loadu_ps(p); }
    static void StoreU(T* p, V v) { _mm256_storeu_ps(p, v); }
    static V Add(V a, V b) { return _mm256_add_ps(a, b); }
    static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
};
typedef AvxF FloatLanes;
#else
typedef SseF FloatLanes;
#endif

// Methods of the checked entry (long: nL samples, short: nS <= nL samples;
// dst holds nL + nS - 1 floats). Each returns the entry's status.
KzrStatusCode Direct(const float* lng, int64_t nL, const float* sht, int64_t nS, float* dst);
KzrStatusCode SingleFft(const float* lng, int64_t nL, const float* sht, int64_t nS, float* dst);
KzrStatusCode OverlapSave(const float* lng, int64_t nL, const float* sht, int64_t nS, float* dst, bool threaded);

}  // namespace conv
KZR_END

#endif  // PSCONV_IMPL_H
