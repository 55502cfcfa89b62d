// Perm spectrum product and its complex-multiply kernels.
//
// The product of a and b is re = ar*br - ai*bi, im = ai*br + ar*bi, each
// product rounded and the two sums formed as written. The vector form takes
// a times (br, br), swapped a times (bi, bi), and subtracts in the real slot
// and adds in the imaginary one (one SSE3 instruction, or a sign flip and an
// add in the SSE2 build): the same operations, so every lane, every build
// and the scalar tail give the same bits.
#include <immintrin.h>

#include "kzr_build.h"

KZR_BEGIN
namespace fft {
namespace {

typedef float UFloat __attribute__((aligned(1), may_alias));
typedef double UDouble __attribute__((aligned(1), may_alias));

// Complex floats, two per SSE vector or four per AVX vector.
struct F128 {
    typedef __m128 V;
    typedef KzrComplex32f T;
    static constexpr int kLanes = 2;
    static V Load(const T* p) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }
    static void Store(T* p, V v) { _mm_storeu_ps(reinterpret_cast<float*>(p), v); }
    static V Product(V a, V b) {
#if KZR_IS_J2
        const V br = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 2, 0, 0));
        const V bi = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 1, 1));
        const V t1 = _mm_mul_ps(a, br);
        const V t2 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)), bi);
        return _mm_add_ps(t1, _mm_xor_ps(t2, _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f)));
#else
        const V t1 = _mm_mul_ps(a, _mm_moveldup_ps(b));
        const V t2 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)), _mm_movehdup_ps(b));
        return _mm_addsub_ps(t1, t2);
#endif
    }
    static void Scalar(const T* a, const T* b, T* c) {
        const float ar = a->re, ai = a->im, br = b->re, bi = b->im;
        c->re = ar * br - ai * bi;
        c->im = ai * br + ar * bi;
    }
};

#if KZR_IS_J7
struct F256 : F128 {
    typedef __m256 V;
    static constexpr int kLanes = 4;
    static V Load(const T* p) { return _mm256_loadu_ps(reinterpret_cast<const float*>(p)); }
    static void Store(T* p, V v) { _mm256_storeu_ps(reinterpret_cast<float*>(p), v); }
    static V Product(V a, V b) {
        const V t1 = _mm256_mul_ps(a, _mm256_moveldup_ps(b));
        const V t2 = _mm256_mul_ps(_mm256_permute_ps(a, _MM_SHUFFLE(2, 3, 0, 1)), _mm256_movehdup_ps(b));
        return _mm256_addsub_ps(t1, t2);
    }
};
typedef F256 FloatOps;
#else
typedef F128 FloatOps;
#endif

#if !KZR_IS_J2
// Complex doubles, one per SSE vector.
struct D128 {
    typedef __m128d V;
    typedef KzrComplex64f T;
    static constexpr int kLanes = 1;
    static V Load(const T* p) { return _mm_loadu_pd(reinterpret_cast<const double*>(p)); }
    static void Store(T* p, V v) { _mm_storeu_pd(reinterpret_cast<double*>(p), v); }
    static V Product(V a, V b) {
        const V t1 = _mm_mul_pd(a, _mm_movedup_pd(b));
        const V t2 = _mm_mul_pd(_mm_shuffle_pd(a, a, 1), _mm_unpackhi_pd(b, b));
        return _mm_addsub_pd(t1, t2);
    }
    static void Scalar(const T* a, const T* b, T* c) {
        const double ar = a->re, ai = a->im, br = b->re, bi = b->im;
        c->re = ar * br - ai * bi;
        c->im = ai * br + ar * bi;
    }
};
#endif

// c[k] = a[k] * b[k]; c may be b. Two vectors per step, the rest one value
// at a time.
template <class O>
void Multiply(const typename O::T* a, const typename O::T* b, typename O::T* c, int n) {
    constexpr int kStep = 2 * O::kLanes;
    int i = 0;
    for (; i + kStep <= n; i += kStep) {
        const typename O::V a0 = O::Load(a + i), a1 = O::Load(a + i + O::kLanes);
        const typename O::V b0 = O::Load(b + i), b1 = O::Load(b + i + O::kLanes);
        O::Store(c + i, O::Product(a0, b0));
        O::Store(c + i + O::kLanes, O::Product(a1, b1));
    }
    for (; i < n; ++i) O::Scalar(a + i, b + i, c + i);
}

}  // namespace
}  // namespace fft
KZR_END

namespace f = kzr::KZR_BUILD::fft;

#if !KZR_IS_J5
extern "C" {

KZRAPI void KZR_FN(ownps_Mpy2_32fc)(const KzrComplex32f* a, KzrComplex32f* b, int n) {
    f::Multiply<f::FloatOps>(a, b, b, n);
}

KZRAPI void KZR_FN(ownps_Mpy3_32fc)(const KzrComplex32f* a, const KzrComplex32f* b, KzrComplex32f* c, int n) {
    f::Multiply<f::FloatOps>(a, b, c, n);
}

#if !KZR_IS_J2
KZRAPI void KZR_FN(ownps_Mpy2_64fc)(const KzrComplex64f* a, KzrComplex64f* b, int n) {
    f::Multiply<f::D128>(a, b, b, n);
}

KZRAPI void KZR_FN(ownps_Mpy3_64fc)(const KzrComplex64f* a, const KzrComplex64f* b, KzrComplex64f* c, int n) {
    f::Multiply<f::D128>(a, b, c, n);
}
#endif

// Perm spectra: the real terms (position 0, and 1 for even len) multiply
// alone, the complex terms behind them pairwise.
KZRAPI KzrStatusCode KZR_FN(kzrsMulPerm_32f_I)(const float* pSrc, float* pSrcDst, int len) {
    if (pSrc == nullptr || pSrcDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    f::UFloat* d = reinterpret_cast<f::UFloat*>(pSrcDst);
    const f::UFloat* s = reinterpret_cast<const f::UFloat*>(pSrc);
    d[0] = d[0] * s[0];
    int start = 1;
    if ((len & 1) == 0) {
        d[1] = d[1] * s[1];
        start = 2;
    }
    const int count = (len - start) / 2;
    if (count > 0)
        KZR_FN(ownps_Mpy2_32fc)(reinterpret_cast<const KzrComplex32f*>(pSrc + start),
                                reinterpret_cast<KzrComplex32f*>(pSrcDst + start), count);
    return kzrStsNoErr;
}

}  // extern "C"
#endif
