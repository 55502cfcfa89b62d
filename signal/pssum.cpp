// Sum and mean of float vectors, and the complex float sums.
//
// Two paths per build. The accurate path adds in double precision (AVX
// build) or in eight x87 extended-precision accumulators (the other builds).
// The fast path adds in single-precision vector lanes and widens once per
// block: 32 float lanes into four double sums in the AVX build; in the
// other builds a block routine of 16 float lanes whose two partial sums go
// into one x87 accumulator. Both group the elements by the address of the
// data, so the last bits of a result may depend on it; each grouping below
// is the defined one, including the order of every addition.
//
// The x87 accumulators are `long double` (80-bit on both targets); the x87
// control word is never touched, so its precision and rounding control
// apply as the caller left them.
#include "psstat_impl.h"

KZR_BEGIN
namespace stat {

// Sequential double sum of x[from..to) onto s.
inline double SeqDouble(const float* x, size_t from, size_t to, double s) {
    for (size_t i = from; i < to; ++i) s = s + (double)U(x)[i];
    return s;
}

#if KZR_IS_J7

// ---- AVX build: double-precision accurate path, 32-lane fast path ---------

inline __m256d Widen(__m128 v) { return _mm256_cvtps_pd(v); }

// A 32-byte-aligned start (after up to seven elements added one by one into
// a double), then two vectors of four double sums over groups of eight.
double SumAccur(const float* x, size_t n) {
    const uintptr_t a = Addr(x);
    if ((a & 3) != 0) return SeqDouble(x, 0, n, 0.0);
    const size_t h = (a & 31) != 0 ? (32 - (a & 31)) / 4 : 0;
    if (n < h + 8) return SeqDouble(x, 0, n, 0.0);
    __m256d A = _mm256_set_pd(0.0, 0.0, 0.0, SeqDouble(x, 0, h, 0.0));
    __m256d B = Zero(F64x4());
    size_t i = h;
    for (; i + 8 <= n; i += 8) {
        A = Add(A, Widen(Load(F32x4(), x + i)));
        B = Add(B, Widen(Load(F32x4(), x + i + 4)));
    }
    const __m256d C = Add(A, B);
    const __m128d lo = _mm256_castpd256_pd128(C), hi = _mm256_extractf128_pd(C, 1);
    const __m128d e = Add(lo, hi);  // (C0 + C2, C1 + C3)
    const double t = LaneD(e, 0) + LaneD(e, 1);
    return SeqDouble(x, i, n, t);
}

// D[k] += (double)c[k] + (double)c[k + 4].
inline __m256d Fold(__m256d D, __m256 c) {
    return Add(D, Add(Widen(_mm256_castps256_ps128(c)),
                                          Widen(_mm256_extractf128_ps(c, 1))));
}

constexpr size_t kBlockJ7 = 8192;

// A float head up to the 32-byte boundary, blocks of 8192 in 32 float lanes
// folded into four double sums, then the remainder by groups of 32, 16, 8,
// 4, 2 and 1.
double SumFast(const float* x, size_t n) {
    const uintptr_t a = Addr(x);
    if ((a & 3) != 0) return SeqDouble(x, 0, n, 0.0);
    __m256d D = Zero(F64x4());
    size_t h = 0;
    if ((a & 31) != 0) {
        h = 8 - (a & 31) / 4;
        if (h > n) h = n;
        float f = 0.0f;
        for (size_t i = 0; i < h; ++i) f = f + U(x)[i];
        D = _mm256_set_pd(0.0, 0.0, 0.0, (double)f);
    }
    const float* p = x + h;
    const size_t r = n - h;
    const __m256 z = Zero(F32x8());
    for (size_t b = 0, blocks = r / kBlockJ7; b < blocks; ++b, p += kBlockJ7) {
        __m256 P[4] = {z, z, z, z};
        Groups4<AddOp, F32x8, true>(p, 0, kBlockJ7, P);
        D = Fold(D, Add(Add(P[0], P[2]), Add(P[1], P[3])));
    }
    const size_t rr = r % kBlockJ7;
    __m256 P[4] = {z, z, z, z};
    p += Groups4<AddOp, F32x8, true>(p, 0, rr, P);
    __m256 c0 = Add(P[0], P[2]), c1 = Add(P[1], P[3]);
    if (rr & 16) {
        c0 = Add(c0, Load(F32x8(), p));
        c1 = Add(c1, Load(F32x8(), p + 8));
        p += 16;
    }
    __m256 c = Add(c0, c1);
    if (rr & 8) c = Add(c, Load(F32x8(), p)), p += 8;
    __m128 lo = _mm256_castps256_ps128(c);
    if (rr & 4) lo = Add(lo, Load(F32x4(), p)), p += 4;
    if (rr & 2) lo = Into2<AddOp>(lo, Load2(p)), p += 2;
    if (rr & 1) lo = _mm_add_ss(lo, LoadN<1>(F32x4(), p));
    c = _mm256_insertf128_ps(c, lo, 0);
    D = Fold(D, c);
    const __m128d d01 = _mm256_castpd256_pd128(D), d23 = _mm256_extractf128_pd(D, 1);
    return (LaneD(d01, 0) + LaneD(d01, 1)) + (LaneD(d23, 0) + LaneD(d23, 1));
}

#else  // SSE builds

// ---- SSE builds: x87 accurate path, block routine and x87 fast path --------

typedef long double Ext;

// Group g (mod 8) of eight elements: element j into accumulator (j - g) mod 8.
template <int G>
inline void Turn(Ext (&R)[8], const UFloat* p) {
    R[(0 - G) & 7] += p[0];
    R[(1 - G) & 7] += p[1];
    R[(2 - G) & 7] += p[2];
    R[(3 - G) & 7] += p[3];
    R[(4 - G) & 7] += p[4];
    R[(5 - G) & 7] += p[5];
    R[(6 - G) & 7] += p[6];
    R[(7 - G) & 7] += p[7];
}

// After K groups (KM = K mod 8): the rest into accumulator (-K) mod 8, then
// H(m) = R((m - K) mod 8) merged as ((H7 + H3) + (H5 + H1)) + ((H6 + H2) + (H4 + H0)).
template <int KM>
inline Ext Finish(Ext (&R)[8], const UFloat* p, size_t rest) {
    Ext& T = R[(8 - KM) & 7];
    for (size_t i = 0; i < rest; ++i) T += p[i];
    const Ext h0 = R[(0 - KM) & 7], h1 = R[(1 - KM) & 7], h2 = R[(2 - KM) & 7],
              h3 = R[(3 - KM) & 7], h4 = R[(4 - KM) & 7], h5 = R[(5 - KM) & 7],
              h6 = R[(6 - KM) & 7], h7 = R[(7 - KM) & 7];
    return ((h7 + h3) + (h5 + h1)) + ((h6 + h2) + (h4 + h0));
}

// Eight x87 accumulators; the assignment of the eight elements of a group
// to the accumulators turns by one from each group to the next.
double SumAccur(const float* x, size_t n) {
    Ext R[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const UFloat* p = U(x);
    const size_t K = n / 8;
    size_t k = 0;
    for (; k + 8 <= K; k += 8, p += 64) {
        Turn<0>(R, p);
        Turn<1>(R, p + 8);
        Turn<2>(R, p + 16);
        Turn<3>(R, p + 24);
        Turn<4>(R, p + 32);
        Turn<5>(R, p + 40);
        Turn<6>(R, p + 48);
        Turn<7>(R, p + 56);
    }
    const size_t g = K - k;  // groups left, the first of them turn 0
    if (g > 0) Turn<0>(R, p);
    if (g > 1) Turn<1>(R, p + 8);
    if (g > 2) Turn<2>(R, p + 16);
    if (g > 3) Turn<3>(R, p + 24);
    if (g > 4) Turn<4>(R, p + 32);
    if (g > 5) Turn<5>(R, p + 40);
    if (g > 6) Turn<6>(R, p + 48);
    p += 8 * g;
    const size_t rest = n % 8;
    Ext t;
    switch (K & 7) {
        case 0: t = Finish<0>(R, p, rest); break;
        case 1: t = Finish<1>(R, p, rest); break;
        case 2: t = Finish<2>(R, p, rest); break;
        case 3: t = Finish<3>(R, p, rest); break;
        case 4: t = Finish<4>(R, p, rest); break;
        case 5: t = Finish<5>(R, p, rest); break;
        case 6: t = Finish<6>(R, p, rest); break;
        default: t = Finish<7>(R, p, rest); break;
    }
    return (double)t;
}

// The fast path's block routine over n floats: four vectors of four float
// sums over groups of 16, merged as (V0 + V2) + (V1 + V3); the rest as
// groups of four, a pair into lanes 0 and 1, a single into lane 0. Gives
// r0 = W0 + W2 and r1 = W1 + W3. Al: p is 16-byte aligned (aligned loads,
// and a prefetch ahead in the builds above SSE2).
template <bool Al>
inline void Block(const float* p, size_t n, float r[2]) {
    const __m128 z = Zero(F32x4());
    __m128 V[4] = {z, z, z, z};
    size_t i = Groups4<AddOp, F32x4, Al, Al && !KZR_IS_J2>(p, 0, n, V);
    __m128 W = Add(Add(V[0], V[2]), Add(V[1], V[3]));
    for (; i + 4 <= n; i += 4) W = Add(W, LoadAs<Al>(F32x4(), p + i));
    if (n - i >= 2) W = Into2<AddOp>(W, Load2(p + i)), i += 2;
    if (i < n) W = _mm_add_ss(W, LoadN<1>(F32x4(), p + i));
    const __m128 s = Add(W, _mm_movehl_ps(W, W));
    r[0] = LaneF(s, 0);
    r[1] = LaneF(s, 1);
}

constexpr size_t kBlock = 32768;

// The x87 fast path over n floats into NAcc accumulators (1: a real sum;
// 2: real and imaginary parts). An address whose bits 2 and 3 are not both
// zero adds every float in order, float i into accumulator i mod NAcc;
// otherwise blocks of 32768 floats and a last block of the rest (possibly
// empty) go to the block routine, whose r0 and r1 are added to
// accumulators 0 and 1 mod NAcc.
template <int NAcc>
inline void FastX87(const float* x, size_t n, Ext (&S)[NAcc]) {
    const uintptr_t a = Addr(x);
    if ((a & 12) != 0) {
        const UFloat* p = U(x);
        size_t i = 0;
        for (; i + NAcc <= n; i += NAcc)
            for (int k = 0; k < NAcc; ++k) S[k] += p[i + k];
        for (int k = 0; i < n; ++i, ++k) S[k] += p[i];
        return;
    }
    for (size_t done = 0;; done += kBlock) {
        const size_t m = n - done < kBlock ? n - done : kBlock;
        float r[2];
        if ((a & 15) == 0)
            Block<true>(x + done, m, r);
        else
            Block<false>(x + done, m, r);
        S[0] += r[0];
        S[1 % NAcc] += r[1];
        if (m < kBlock) break;
    }
}

double SumFast(const float* x, size_t n) {
    Ext S[1] = {0};
    FastX87<1>(x, n, S);
    return (double)S[0];
}

// Complex float sums, results rounded to double part by part.
void Sum32fcAccur(const float* x, size_t n, KzrComplex64f* out) {
    const UFloat* p = U(x);
    Ext re = 0, im = 0;
    size_t i = 0;
    if (n >= 4) {
        // Element c of each group of four: real part into R(2c), imaginary into R(2c + 1).
        Ext R[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (; i + 4 <= n; i += 4) Turn<0>(R, p + 2 * i);
        re = (R[6] + R[2]) + (R[4] + R[0]);
        im = (R[7] + R[3]) + (R[5] + R[1]);
    }
    for (; i < n; ++i) {
        re += p[2 * i];
        im += p[2 * i + 1];
    }
    out->re = (double)re;
    out->im = (double)im;
}

void Sum32fcFast(const float* x, size_t n, KzrComplex64f* out) {
    Ext S[2] = {0, 0};
    FastX87<2>(x, 2 * n, S);
    out->re = (double)S[0];
    out->im = (double)S[1];
}

#endif  // SSE builds

// The hint 1 chooses the fast path, every other value the accurate path.
inline double Sum(const float* x, int len, KzrAlgorithmHint hint) {
    if (len < 1) return 0.0;
    return hint == 1 ? SumFast(x, (size_t)len) : SumAccur(x, (size_t)len);
}

// The double sum divided in double by the length, rounded to float.
inline float Mean(const float* x, int len, KzrAlgorithmHint hint) {
    if (len < 1) return 0.0f;
    return (float)(Sum(x, len, hint) / (double)len);
}

}  // namespace stat
KZR_END

using namespace kzr::KZR_BUILD;

extern "C" {

KZRAPI double KZR_FN(ownkzrsSum_32f_Fast)(const float* pSrc, int len) {
    return stat::Sum(pSrc, len, 1);
}

KZRAPI double KZR_FN(ownkzrsSum_32f_Accur)(const float* pSrc, int len) {
    return stat::Sum(pSrc, len, 0);
}

KZRAPI double KZR_FN(ownkzrsSum_32f)(const float* pSrc, int len, KzrAlgorithmHint hint) {
    return stat::Sum(pSrc, len, hint);
}

#if !KZR_IS_J4
KZRAPI KzrStatusCode KZR_FN(kzrsSum_32f)(const float* pSrc, int len, float* pSum,
                                         KzrAlgorithmHint hint) {
    if (pSrc == nullptr || pSum == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    *pSum = (float)stat::Sum(pSrc, len, hint);
    return kzrStsNoErr;
}
#endif

#if !KZR_IS_J5
KZRAPI float KZR_FN(ownkzrsMean_32f)(const float* pSrc, int len, KzrAlgorithmHint hint) {
    return stat::Mean(pSrc, len, hint);
}

KZRAPI KzrStatusCode KZR_FN(kzrsMean_32f)(const float* pSrc, int len, float* pMean,
                                          KzrAlgorithmHint hint) {
    if (pSrc == nullptr || pMean == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    *pMean = stat::Mean(pSrc, len, hint);
    return kzrStsNoErr;
}
#endif

#if !KZR_IS_J7
// The block routine, aligned and unaligned form: pSums[0] = r0, pSums[1] = r1.
KZRAPI void KZR_FN(ownsSumAlg)(const float* pSrc, int len, float* pSums) {
    stat::Block<true>(pSrc, len > 0 ? (size_t)len : 0, pSums);
}

KZRAPI void KZR_FN(ownsSumNoAlg)(const float* pSrc, int len, float* pSums) {
    stat::Block<false>(pSrc, len > 0 ? (size_t)len : 0, pSums);
}

KZRAPI void KZR_FN(ownkzrsSum_32fc_Accur)(const KzrComplex32f* pSrc, int len, KzrComplex64f* pSum) {
    if (len > 0) stat::Sum32fcAccur(reinterpret_cast<const float*>(pSrc), (size_t)len, pSum);
}

KZRAPI void KZR_FN(ownkzrsSum_32fc_Fast)(const KzrComplex32f* pSrc, int len, KzrComplex64f* pSum) {
    if (len > 0) stat::Sum32fcFast(reinterpret_cast<const float*>(pSrc), (size_t)len, pSum);
}
#endif

}  // extern "C"
