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
#include "kzr_build.h"
#include "kzr_lanes.h"

KZR_BEGIN
namespace mulpack {
namespace {

typedef float UFloat __attribute__((aligned(1), may_alias));

using namespace lanes;

// The formula once, on scalars or on vectors of parts.
template <class T>
inline void Complex(T ar, T ai, T br, T bi, T* re, T* im) {
    *re = Sub(Mul(ar, br), Mul(ai, bi));
    *im = Add(Mul(ar, bi), Mul(br, ai));
}

// The build's widest float vectors: two of interleaved parts are split into
// one of real and one of imaginary parts (within 128-bit halves), and back.
typedef Wide<float> Vec;

// n complex numbers of interleaved parts: b[i] = a[i] x b[i].
void InRow(const UFloat* a, UFloat* b, int n) {
    typedef Vec::V V;
    constexpr int k = Vec::kLanes;  // complex numbers per pass
    const float* va = (const float*)a;  // the vector accesses are unaligned
    float* vb = (float*)b;
    int i = 0;
    for (; i + k <= n; i += k) {
        const V a0 = LoadU(Vec(), va + 2 * i), a1 = LoadU(Vec(), va + 2 * i + k);
        const V b0 = LoadU(Vec(), vb + 2 * i), b1 = LoadU(Vec(), vb + 2 * i + k);
        V re, im;
        Complex(SplitEven(a0, a1), SplitOdd(a0, a1), SplitEven(b0, b1), SplitOdd(b0, b1), &re, &im);
        StoreU(vb + 2 * i, InterleaveLower(re, im));
        StoreU(vb + 2 * i + k, InterleaveUpper(re, im));
    }
    for (; i < n; ++i) {
        float re, im;
        Complex<float>(a[2 * i], a[2 * i + 1], b[2 * i], b[2 * i + 1], &re, &im);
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
    Complex<float>(a0[c], a1[c], b0[c], b1[c], &re, &im);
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
