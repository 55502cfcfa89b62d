// Stand-in: AVX column kernels for 32f images. Groups of eight rows and the
// remaining rows, each summed in its fixed tree before it meets the value
// held; the same at every position.
#include "standin_filtercol32fj7.h"

#include "standin_common.h"

#if KZR_IS_J7
// Filters float columns one output element at a time. Up to eight source rows are multiplied by
// their taps, summed in a tree chosen by their count, and added to the value carried over from
// earlier groups. Both entries share one template, whose channel count also decides whether
// elements are skipped.
KZR_BEGIN
namespace standin {

// Float addition is not associative, so regrouping these terms can change the last bits of the
// result.
inline float PartialColumn(int n, const float* p) {
    const float Q = (p[0] + p[1]) + (p[2] + p[3]);
    switch (n) {
        case 1: return p[0];
        case 2: return p[0] + p[1];
        case 3: return (p[0] + p[1]) + p[2];
        case 4: return Q;
        case 5: return p[4] + Q;
        case 6: return (p[4] + p[5]) + Q;
        case 7: return (p[4] + p[5]) + (p[6] + Q);
        default: return (p[4] + p[5]) + (p[6] + (p[7] + Q));
    }
}

template <int Ch>
void Column(const float* pSrc, int srcStep, int width, int height, const float* pKLast, int K, float* pDst,
            int dstStep) {
    // Steps arrive in bytes and are used in floats: 64 becomes 16.
    const int sF = srcStep >> 2, dF = dstStep >> 2;
    float p[8];
    for (int y = 0; y < height; ++y)
        for (int e = 0; e < Ch * width; ++e) {
            // An element rejected here keeps its old destination value.
            if (Ch == 4 && !Colour(e)) continue;
            float acc = 0.0f;
            for (int j0 = 0; j0 < K; j0 += 8) {
                // K = 19 gives groups of 8, 8 and 3.
                const int n = K - j0 < 8 ? K - j0 : 8;
                // Taps run backwards while rows run down: with j0 = 8 and i = 1, row y + 9 meets
                // pKLast[-9].
                for (int i = 0; i < n; ++i) p[i] = pSrc[(ptrdiff_t)(y + j0 + i) * sF + e] * pKLast[-(j0 + i)];
                // The first group replaces acc, since adding a sum of -0 to +0 would lose its
                // sign.
                acc = j0 == 0 ? PartialColumn(n, p) : PartialColumn(n, p) + acc;
            }
            pDst[(ptrdiff_t)y * dF + e] = acc;
        }
}

}  // namespace standin
KZR_END

extern "C" {

void KZR_FN(ownFilterColumn_32f_C1R_j7z7)(const float* pSrc, int srcStep, int width, int height,
                                          const float* pKLast, int K, float* pDst, int dstStep) {
    kzr::KZR_BUILD::standin::Column<1>(pSrc, srcStep, width, height, pKLast, K, pDst, dstStep);
}

void KZR_FN(ownFilterColumn_32f_AC4R_j7z7)(const float* pSrc, int srcStep, int width, int height,
                                           const float* pKLast, int K, float* pDst, int dstStep) {
    kzr::KZR_BUILD::standin::Column<4>(pSrc, srcStep, width, height, pKLast, K, pDst, dstStep);
}

}  // extern "C"
#endif
