// Stand-in: AVX 2-D kernels for 32f images. The sums of the kernels' 8-tap
// blocks and tail workers, each in the association of its step kind
// (standin_common.h).
#include "standin_fir2d32fj7.h"

#include "standin_common.h"

#if KZR_IS_J7
// Runs the 2-D float filters by giving Scatter2D a summing callback and a choice of elements to
// write. The callback receives a group of n products and the element index e, and picks the order
// of addition from both. One and three channels find their step kind through StepC1 and StepC3,
// while four channels single out the last pixel of an odd width.
KZR_BEGIN
namespace standin {

// Alpha changes nothing but the final argument, so the sums of both four-channel entries stay
// identical.
template <bool Alpha>
void FilterC4(const float* pSrc, int srcStep, int width, int height, const float* pKLast, int kstep, int kW, int kH,
              float* pDst, int dstStep) {
    // With width 5, e / 4 == 4 holds for elements 16 to 19, so the last pixel gets its own
    // association; an even width has no such pixel.
    const int odd = width & 1;
    // Image steps are converted from bytes to floats, but kstep is passed on unscaled.
    Scatter2D(pSrc, srcStep >> 2, pDst, dstStep >> 2, 4 * width, height, 4, pKLast, kstep, kW, kH,
              [=](int n, int e, const float* P, const float* D) { return AssocC4(n, odd && e / 4 == width - 1, P, D); },
              Alpha ? Colour : All);
}

}  // namespace standin
KZR_END

using namespace kzr::KZR_BUILD::standin;

extern "C" {

void KZR_FN(ownFilter_32f_C1R_j7z7)(const float* pSrc, int srcStep, int width, int height, const float* pKLast,
                                    int kstep, int kW, int kH, float* pDst, int dstStep) {
    Scatter2D(pSrc, srcStep >> 2, pDst, dstStep >> 2, width, height, 1, pKLast, kstep, kW, kH,
              [=](int n, int e, const float* P, const float* D) { return AssocC1(n, StepC1(e, width), P, D); }, All);
}

void KZR_FN(ownFilter_32f_C3R_j7z7)(const float* pSrc, int srcStep, int width, int height, const float* pKLast,
                                    int kstep, int kW, int kH, float* pDst, int dstStep) {
    // The element range is 3 * width, yet StepC3 takes the width in pixels; passing the scaled
    // value would shift its step boundaries.
    Scatter2D(pSrc, srcStep >> 2, pDst, dstStep >> 2, 3 * width, height, 3, pKLast, kstep, kW, kH,
              [=](int n, int e, const float* P, const float* D) { return AssocC3(n, StepC3(e, width), P, D); }, All);
}

void KZR_FN(ownFilter_32f_C4R_j7z7)(const float* pSrc, int srcStep, int width, int height, const float* pKLast,
                                    int kstep, int kW, int kH, float* pDst, int dstStep) {
    FilterC4<false>(pSrc, srcStep, width, height, pKLast, kstep, kW, kH, pDst, dstStep);
}

void KZR_FN(ownFilter_32f_AC4R_j7z7)(const float* pSrc, int srcStep, int width, int height, const float* pKLast,
                                     int kstep, int kW, int kH, float* pDst, int dstStep) {
    FilterC4<true>(pSrc, srcStep, width, height, pKLast, kstep, kW, kH, pDst, dstStep);
}

}  // extern "C"
#endif
