// Float row module kernels (j2, j4, j5, j6; the AVX build has its own row
// kernels): one, three and four channels and four with the destination alpha
// kept. Every output adds its K products in tap order, one single-precision
// addition at a time. Each row is split as the module walks it: a head up to
// the source's 16-byte boundary and a tail, both from the edge step, whose
// sums start at +0.0, and the main blocks of 8 outputs between them, whose
// sums start at +0.0 too, except on the three-tap path and in the SSE2
// build's one-channel kernel, which start from the first product. The two
// starts differ only in the sign of a zero sum.
//
// Declines: fewer than three taps (nothing written); a row whose source
// start is not on a 4-byte boundary (when that row is reached).
#include "module_impl.h"

#if !KZR_IS_J7
KZR_BEGIN
namespace mod {

template <int Ch, bool Alpha>
int ModuleRow(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height, const float* pKLast,
              int K, float* pBuf) {
    if (Declines(K)) return 0;
    if (NoRows(height)) return 1;
    Broadcast(pBuf, pKLast, K);
    const bool first = K == 3 || (KZR_IS_J2 && Ch == 1);
    const int n = Ch * width;
    for (int y = 0; y < height; ++y) {
        const float* s = RowAt(pSrc, y, srcStep);
        float* d = RowAt(pDst, y, dstStep);
        if (RowMisaligned(s)) return 0;
        if (!first) {
            OrderedRun<Ch, Alpha, false>(s, 0, d, 0, n, pBuf, K, 1);
            continue;
        }
        int h = Head(s, 4);
        if (h > n) h = n;
        const int end = h + ((n - h) & ~7);
        OrderedRun<Ch, Alpha, false>(s, 0, d, 0, h, pBuf, K, 1);
        OrderedRun<Ch, Alpha, true>(s, 0, d, h, end, pBuf, K, 1);
        OrderedRun<Ch, Alpha, false>(s, 0, d, end, n, pBuf, K, 1);
    }
    return 1;
}

}  // namespace mod
KZR_END

#define MODULEROW_ENTRY(name, ch, alpha)                                                                      \
    KZRAPI int KZR_FN(name)(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height,   \
                            const float* pKLast, int K, float* pBuf) {                                        \
        return kzr::KZR_BUILD::mod::ModuleRow<ch, alpha>(pSrc, srcStep, pDst, dstStep, width, height, pKLast, K, \
                                                        pBuf);                                                \
    }

extern "C" {
MODULEROW_ENTRY(ownFilterRow_32f_C1R, 1, false)
MODULEROW_ENTRY(ownFilterRow_32f_C3R, 3, false)
MODULEROW_ENTRY(ownFilterRow_32f_C4R, 4, false)
MODULEROW_ENTRY(ownFilterRow_32f_AC4R, 4, true)
}
#endif  // !KZR_IS_J7
