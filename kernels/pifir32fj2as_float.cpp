// Float 2-D module kernels (every build): one, three and four channels and
// four with the destination alpha kept. Every output is +0.0 plus its kW x kH
// products, footprint row by footprint row, tap by tap, one single-precision
// addition at a time, so its value depends neither on the output's place in
// the row nor on any alignment or build. The kernel is broadcast into the
// caller's scratch once per call.
//
// Declines (answer 0, the caller's reference loop redoes the slice): fewer
// than three taps (nothing written); one and three channels: with four taps
// or more a source step that is not a multiple of 4 bytes (after the
// broadcast kernel, before any row), and a row whose footprint origin is not
// on a 4-byte boundary (when that row is reached).
#include "module_impl.h"

KZR_BEGIN
namespace mod {

template <int Ch, bool Alpha>
int Module2D(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height, const float* pKLast,
             int kW, int kH, float* pBuf) {
    if (Declines(kW)) return 0;
    const bool stepDeclines = Ch != 4 && kW >= 4 && (srcStep & 3) != 0;
    if (NoRows(height)) return stepDeclines ? 0 : 1;
    Broadcast(pBuf, pKLast, kW * kH);
    if (stepDeclines) return 0;
    const int sF = srcStep >> 2;
    const int n = Ch * width;
    for (int y = 0; y < height; ++y) {
        const float* s = RowAt(pSrc, y, srcStep);
        if (Ch != 4 && RowMisaligned(s)) return 0;
        OrderedRun<Ch, Alpha, false>(s, sF, RowAt(pDst, y, dstStep), 0, n, pBuf, kW, kH);
    }
    return 1;
}

}  // namespace mod
KZR_END

#define MODULE2D_ENTRY(name, ch, alpha)                                                                       \
    KZRAPI int KZR_FN(name)(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height,   \
                            const float* pKLast, int kW, int kH, float* pBuf) {                               \
        return kzr::KZR_BUILD::mod::Module2D<ch, alpha>(pSrc, srcStep, pDst, dstStep, width, height, pKLast, kW, \
                                                       kH, pBuf);                                             \
    }

extern "C" {
MODULE2D_ENTRY(ownFilter_32f_C1R, 1, false)
MODULE2D_ENTRY(ownFilter_32f_C3R, 3, false)
MODULE2D_ENTRY(ownFilter_32f_C4R, 4, false)
MODULE2D_ENTRY(ownFilter_32f_AC4R, 4, true)
}
