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
#include "kzr_lanes.h"

KZR_BEGIN
namespace fft {
namespace {

using namespace lanes;

typedef float UFloat __attribute__((aligned(1), may_alias));
typedef double UDouble __attribute__((aligned(1), may_alias));

// Complex values as lanes of the layer's registers (D: the register, two
// floats or doubles per complex value) and the product, which is this
// family's own.
struct F128 {
    typedef F32x4 D;
    typedef KzrComplex32f T;
    static constexpr int kLanes = 2;
    static __m128 Product(__m128 a, __m128 b) {
#if KZR_IS_J2
        const __m128 br = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 bi = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 1, 1));
        const __m128 t1 = Mul(a, br);
        const __m128 t2 = Mul(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)), bi);
        return Add(t1, Xor(t2, _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f)));
#else
        const __m128 t1 = Mul(a, DupEven(b));
        const __m128 t2 = Mul(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)), DupOdd(b));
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
    typedef F32x8 D;
    static constexpr int kLanes = 4;
    static __m256 Product(__m256 a, __m256 b) {
        const __m256 t1 = Mul(a, DupEven(b));
        const __m256 t2 = Mul(_mm256_permute_ps(a, _MM_SHUFFLE(2, 3, 0, 1)), DupOdd(b));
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
    typedef F64x2 D;
    typedef KzrComplex64f T;
    static constexpr int kLanes = 1;
    static __m128d Product(__m128d a, __m128d b) {
        const __m128d t1 = Mul(a, _mm_movedup_pd(b));
        const __m128d t2 = Mul(_mm_shuffle_pd(a, a, 1), InterleaveUpper(b, b));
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
    typedef typename O::D D;
    typedef typename D::T E;
    constexpr int kStep = 2 * O::kLanes;
    auto ld = [](const typename O::T* p) { return LoadU(D(), reinterpret_cast<const E*>(p)); };
    auto st = [](typename O::T* p, Vec<D> v) { StoreU(reinterpret_cast<E*>(p), v); };
    int i = 0;
    for (; i + kStep <= n; i += kStep) {
        const Vec<D> a0 = ld(a + i), a1 = ld(a + i + O::kLanes);
        const Vec<D> b0 = ld(b + i), b1 = ld(b + i + O::kLanes);
        st(c + i, O::Product(a0, b0));
        st(c + i + O::kLanes, O::Product(a1, b1));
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
