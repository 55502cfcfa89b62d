// Product of two spectra in the 2-D Pack layout, in place: pSrcDst becomes
// pSrc x pSrcDst, entry by entry as the layout of a W x H region places real
// values and complex numbers (W and H any sizes):
//  - real: P[0][0], P[0][W-1] for even W, and for even H the same two of
//    the last row;
//  - complex across rows, in column 0 and (even W) column W - 1: real part
//    in row 2m - 1, imaginary part in row 2m;
//  - complex within every row: real part in column 2k - 1, imaginary part
//    in column 2k.
// A real entry becomes a*b, a complex number (ar*br - ai*bi, ar*bi + br*ai),
// each product rounded before the sum. The in-row numbers are taken several
// at a time: the vectors of a row are split into real and imaginary parts,
// multiplied lane by lane with the scalar formula, and interleaved again, so
// every lane and every build computes the same bits as the scalar form.
#include <immintrin.h>

#include "kzr_build.h"

KZR_BEGIN
namespace mulpack {
namespace {

typedef float UFloat __attribute__((aligned(1), may_alias));

// The formula once, on scalars or on vectors of parts.
template <class Ops, class T>
inline void Complex(T ar, T ai, T br, T bi, T* re, T* im) {
    *re = Ops::Sub(Ops::Mul(ar, br), Ops::Mul(ai, bi));
    *im = Ops::Add(Ops::Mul(ar, bi), Ops::Mul(br, ai));
}

struct Scalar {
    static float Mul(float a, float b) { return a * b; }
    static float Add(float a, float b) { return a + b; }
    static float Sub(float a, float b) { return a - b; }
};

// Vectors of kFloats floats: two of interleaved parts split into one of
// real and one of imaginary parts (within 128-bit halves), and back.
struct Sse {
    typedef __m128 V;
    static constexpr int kFloats = 4;
    static V Load(const UFloat* p) { return _mm_loadu_ps((const float*)p); }
    static void Store(UFloat* p, V v) { _mm_storeu_ps((float*)p, v); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V Re(V x0, V x1) { return _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(2, 0, 2, 0)); }
    static V Im(V x0, V x1) { return _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(3, 1, 3, 1)); }
    static V Lo(V re, V im) { return _mm_unpacklo_ps(re, im); }
    static V Hi(V re, V im) { return _mm_unpackhi_ps(re, im); }
};
#if KZR_IS_J7
struct Avx {
    typedef __m256 V;
    static constexpr int kFloats = 8;
    static V Load(const UFloat* p) { return _mm256_loadu_ps((const float*)p); }
    static void Store(UFloat* p, V v) { _mm256_storeu_ps((float*)p, v); }
    static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V Add(V a, V b) { return _mm256_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V Re(V x0, V x1) { return _mm256_shuffle_ps(x0, x1, _MM_SHUFFLE(2, 0, 2, 0)); }
    static V Im(V x0, V x1) { return _mm256_shuffle_ps(x0, x1, _MM_SHUFFLE(3, 1, 3, 1)); }
    static V Lo(V re, V im) { return _mm256_unpacklo_ps(re, im); }
    static V Hi(V re, V im) { return _mm256_unpackhi_ps(re, im); }
};
typedef Avx Vec;
#else
typedef Sse Vec;
#endif

// n complex numbers of interleaved parts: b[i] = a[i] x b[i].
void InRow(const UFloat* a, UFloat* b, int n) {
    typedef Vec::V V;
    constexpr int k = Vec::kFloats;  // complex numbers per pass
    int i = 0;
    for (; i + k <= n; i += k) {
        const V a0 = Vec::Load(a + 2 * i), a1 = Vec::Load(a + 2 * i + k);
        const V b0 = Vec::Load(b + 2 * i), b1 = Vec::Load(b + 2 * i + k);
        V re, im;
        Complex<Vec>(Vec::Re(a0, a1), Vec::Im(a0, a1), Vec::Re(b0, b1), Vec::Im(b0, b1), &re, &im);
        Vec::Store(b + 2 * i, Vec::Lo(re, im));
        Vec::Store(b + 2 * i + k, Vec::Hi(re, im));
    }
    for (; i < n; ++i) {
        float re, im;
        Complex<Scalar, float>(a[2 * i], a[2 * i + 1], b[2 * i], b[2 * i + 1], &re, &im);
        b[2 * i] = re;
        b[2 * i + 1] = im;
    }
}

// A row whose column 0 and (even W) column W - 1 are real: the first row,
// and the last one of an even height.
void RealEndsRow(const UFloat* a, UFloat* b, int w) {
    b[0] = a[0] * b[0];
    if ((w & 1) == 0) b[w - 1] = a[w - 1] * b[w - 1];
    InRow(a + 1, b + 1, (w - 1) / 2);
}

// Column c of rows r and r + 1 as one complex number.
inline void AcrossRows(const UFloat* a0, const UFloat* a1, UFloat* b0, UFloat* b1, int c) {
    float re, im;
    Complex<Scalar, float>(a0[c], a1[c], b0[c], b1[c], &re, &im);
    b0[c] = re;
    b1[c] = im;
}

inline const UFloat* RowAt(const float* p, int step, int y) {
    return reinterpret_cast<const UFloat*>(reinterpret_cast<const uint8_t*>(p) + (ptrdiff_t)step * y);
}
inline UFloat* RowAt(float* p, int step, int y) {
    return reinterpret_cast<UFloat*>(reinterpret_cast<uint8_t*>(p) + (ptrdiff_t)step * y);
}

KzrStatusCode MulPack(const float* pA, int aStep, float* pB, int bStep, KzrRoiSize roi) {
    if (pA == nullptr || pB == nullptr) return kzrStsNullPtrErr;
    if (aStep < 1 || bStep < 1) return kzrStsStepErr;
    const int w = roi.width, h = roi.height;
    if (w < 1 || h < 1) return kzrStsSizeErr;
    const int inRow = (w - 1) / 2;
    const bool evenW = (w & 1) == 0;
    RealEndsRow(RowAt(pA, aStep, 0), RowAt(pB, bStep, 0), w);
    // Row pairs up to row H - 1 (odd H) or H - 2 (even H).
    const int lastPaired = (h & 1) ? h - 1 : h - 2;
    for (int r = 1; r + 1 <= lastPaired; r += 2) {
        const UFloat* a0 = RowAt(pA, aStep, r);
        const UFloat* a1 = RowAt(pA, aStep, r + 1);
        UFloat* b0 = RowAt(pB, bStep, r);
        UFloat* b1 = RowAt(pB, bStep, r + 1);
        AcrossRows(a0, a1, b0, b1, 0);
        if (evenW) AcrossRows(a0, a1, b0, b1, w - 1);
        InRow(a0 + 1, b0 + 1, inRow);
        InRow(a1 + 1, b1 + 1, inRow);
    }
    if ((h & 1) == 0) RealEndsRow(RowAt(pA, aStep, h - 1), RowAt(pB, bStep, h - 1), w);
    return kzrStsNoErr;
}

}  // namespace
}  // namespace mulpack
KZR_END

extern "C" {

KZRAPI KzrStatusCode KZR_FN(kzriMulPack_32f_C1IR)(const float* pSrc, int srcStep, float* pSrcDst, int srcDstStep,
                                                  KzrRoiSize roiSize) {
    return kzr::KZR_BUILD::mulpack::MulPack(pSrc, srcStep, pSrcDst, srcDstStep, roiSize);
}

}  // extern "C"
