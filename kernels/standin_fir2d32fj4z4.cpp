// Stand-in: SSSE3-tier 2-D kernels for 32f images (j4, j5, j6). The sums of
// the 8-tap block pass and the width kernels, in their fixed trees.
#include "standin_fir2d32fj4z4.h"

#include "standin_common.h"

#if KZR_IS_J4 || KZR_IS_J5 || KZR_IS_J6
KZR_BEGIN
namespace standin {

// One channel: the same tree at every position.
inline float TreeC1(int n, const float* p, const float* D) {
    const float Q4 = (p[0] + p[3]) + (p[1] + p[2]);
    const float Q6 = n >= 6 ? (Q4 + p[4]) + p[5] : 0.0f;
    if (D == nullptr) {
        switch (n) {
            case 1: return p[0];
            case 2: return p[0] + p[1];
            case 3: return p[0] + (p[1] + p[2]);
            case 4: return Q4;
            case 5: return Q4 + p[4];
            case 6: return Q6;
            case 7: return Q6 + p[6];
            default: return Q6 + (p[6] + p[7]);
        }
    }
    const float v = *D;
    switch (n) {
        case 1: return v + p[0];
        case 2: return (v + p[0]) + p[1];
        case 3: return (v + p[0]) + (p[1] + p[2]);
        case 4: return v + Q4;
        case 5: return (v + p[4]) + Q4;
        case 6: return v + Q6;
        case 7: return (v + p[6]) + Q6;
        default: return ((v + p[7]) + p[6]) + Q6;
    }
}

// Four channels: the same tree at every position.
inline float TreeC4(int n, const float* p, const float* D) {
    const float Q = (p[0] + p[1]) + (p[2] + p[3]);
    if (D == nullptr) {
        switch (n) {
            case 1: return p[0];
            case 2: return p[0] + p[1];
            case 3: return (p[0] + p[1]) + p[2];
            case 4: return Q;
            case 5: return Q + p[4];
            case 6: return Q + (p[4] + p[5]);
            case 7: return (Q + p[6]) + (p[4] + p[5]);
            default: return (p[4] + p[5]) + (p[6] + (p[7] + Q));
        }
    }
    const float v = *D;
    switch (n) {
        case 1: return v + p[0];
        case 2: return (v + p[0]) + p[1];
        case 3: return ((v + p[0]) + p[1]) + p[2];
        case 4: return ((v + p[0]) + p[1]) + (p[2] + p[3]);
        case 5: return (v + Q) + p[4];
        case 6: return (v + Q) + (p[4] + p[5]);
        case 7: return ((v + Q) + p[6]) + (p[4] + p[5]);
        default: return (p[4] + p[5]) + (p[6] + (p[7] + (Q + v)));
    }
}

// Three channels: the store tree with p0 as its first term; an adding group
// puts the running value in front of p0, except in the last pixel of an odd
// width, which adds the whole stored tree to it.
inline float StoreC3(int n, const float* p, float p0) {
    switch (n) {
        case 1: return p0;
        case 2: return p0 + p[1];
        case 3: return p0 + (p[1] + p[2]);
        case 4: return (p0 + p[3]) + (p[1] + p[2]);
        case 5: return ((p0 + p[4]) + p[3]) + (p[1] + p[2]);
        case 6: return (((p0 + p[3]) + (p[1] + p[2])) + p[4]) + p[5];
        case 7: return ((((p0 + p[3]) + (p[1] + p[2])) + p[4]) + p[5]) + p[6];
        default: return ((((p0 + p[3]) + (p[1] + p[2])) + p[4]) + p[5]) + (p[6] + p[7]);
    }
}
inline float TreeC3(int n, bool lastOdd, const float* p, const float* D) {
    if (D == nullptr) return StoreC3(n, p, p[0]);
    if (lastOdd) return *D + StoreC3(n, p, p[0]);
    return StoreC3(n, p, *D + p[0]);
}

// Entries take the first of the last four taps; steps in bytes.
template <int Ch, class Tree>
void Filter(const float* pSrc, int srcStep, int width, int height, const float* pKernel, int kstep, int kW, int kH,
            float* pDst, int dstStep, Tree tree) {
    Scatter2D(pSrc, srcStep >> 2, pDst, dstStep >> 2, Ch * width, height, Ch, pKernel + 3, kstep, kW, kH, tree, All);
}

}  // namespace standin
KZR_END

using namespace kzr::KZR_BUILD::standin;

extern "C" {

void KZR_FN(ownFilter_32f_C1R_j4z4)(const float* pSrc, int srcStep, int width, int height, const float* pKernel,
                                    int kstep, int kW, int kH, float* pDst, int dstStep) {
    Filter<1>(pSrc, srcStep, width, height, pKernel, kstep, kW, kH, pDst, dstStep,
              [](int n, int, const float* p, const float* D) { return TreeC1(n, p, D); });
}

void KZR_FN(ownFilter_32f_C3R_j4z4)(const float* pSrc, int srcStep, int width, int height, const float* pKernel,
                                    int kstep, int kW, int kH, float* pDst, int dstStep) {
    const int lastOdd = (width & 1) ? 3 * (width - 1) : 3 * width;
    Filter<3>(pSrc, srcStep, width, height, pKernel, kstep, kW, kH, pDst, dstStep,
              [=](int n, int e, const float* p, const float* D) { return TreeC3(n, e >= lastOdd, p, D); });
}

void KZR_FN(ownFilter_32f_C4R_j4z4)(const float* pSrc, int srcStep, int width, int height, const float* pKernel,
                                    int kstep, int kW, int kH, float* pDst, int dstStep) {
    Filter<4>(pSrc, srcStep, width, height, pKernel, kstep, kW, kH, pDst, dstStep,
              [](int n, int, const float* p, const float* D) { return TreeC4(n, p, D); });
}

}  // extern "C"
#endif
