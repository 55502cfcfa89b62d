// Stand-in: AVX row kernels for 32f images. Block 0 stores, later blocks and
// the remainder add, each in the association of the step that covers the
// output (standin_common.h).
#include "standin_filterrow32fj7.h"

#include "standin_common.h"

#if KZR_IS_J7
KZR_BEGIN
namespace standin {

// One channel: the 2- to 7-tap workers run rows narrower than 16 in 4-wide
// steps; the 1-tap, block and 1-tap remainder workers always start with
// 8-wide steps.
inline int StepC1Row(int x, int width, int n) {
    if (n >= 2 && n <= 7 && width <= 15) return (width & 1) && x == width - 1 ? 1 : 4;
    return StepC1(x, width);
}

}  // namespace standin
KZR_END

using namespace kzr::KZR_BUILD::standin;

extern "C" {

int KZR_FN(piFilterRow_32f_C1R_j7z7)(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height,
                                     const float* pKLast, int K) {
    Scatter2D(pSrc, srcStep >> 2, pDst, dstStep >> 2, width, height, 1, pKLast, K, K, 1,
              [=](int n, int e, const float* P, const float* D) { return AssocC1(n, StepC1Row(e, width, n), P, D); },
              All);
    return 0;
}

int KZR_FN(piFilterRow_32f_C3R_j7z7)(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height,
                                     const float* pKLast, int K) {
    Scatter2D(pSrc, srcStep >> 2, pDst, dstStep >> 2, 3 * width, height, 3, pKLast, K, K, 1,
              [=](int n, int e, const float* P, const float* D) { return AssocC3(n, StepC3(e, width), P, D); }, All);
    return 0;
}

#define STANDIN_ROW_C4(name, written)                                                                           \
    int KZR_FN(name)(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height,             \
                     const float* pKLast, int K) {                                                                \
        const int single = (width & 1) ? width - 1 : width;                                                       \
        Scatter2D(pSrc, srcStep >> 2, pDst, dstStep >> 2, 4 * width, height, 4, pKLast, K, K, 1,                 \
                  [=](int n, int e, const float* P, const float* D) { return AssocC4(n, e / 4 == single, P, D); }, \
                  written);                                                                                       \
        return 0;                                                                                                 \
    }
STANDIN_ROW_C4(piFilterRow_32f_C4R_j7z7, All)
STANDIN_ROW_C4(piFilterRow_32f_AC4R_j7z7, Colour)
#undef STANDIN_ROW_C4

}  // extern "C"
#endif
