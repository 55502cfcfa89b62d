// Stand-in: instruction-level float row module kernels (not in j7). Every
// output adds its products in tap order; main-block outputs of the
// three-tap path (and of the SSE2 one-channel form) start from the first
// product, all others from +0, which shows only in the sign of a zero. The
// alpha-keeping form keeps the destination alpha bit for bit.
#include "standin_frow32fmod.h"

#include <immintrin.h>

#include "../image/pifilter_ref.h"

#if !KZR_IS_J7
KZR_BEGIN
namespace standin {

template <int Ch, bool Alpha>
int ModuleRow(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height, const float* pKLast,
              int K, float* pBuf) {
    if (K < 3) return 0;
    if (height <= 0) return 1;
    for (int q = 0; q < K; ++q) _mm_store_ps(pBuf + 4 * q, _mm_set1_ps(pKLast[-q]));
    const int sF = srcStep >> 2, dF = dstStep >> 2;
    const bool firstStart = K == 3 || (KZR_IS_J2 && Ch == 1);
    const int n = Ch * width;
    for (int y = 0; y < height; ++y) {
        const float* s = pSrc + (ptrdiff_t)y * sF;
        float* d = pDst + (ptrdiff_t)y * dF;
        const uintptr_t m = reinterpret_cast<uintptr_t>(s) & 15;
        if ((m & 3) != 0) return 0;
        filt::RefLoop<Ch, Alpha>(s, 0, d, 0, width, 1, pKLast, K, 1);
        if (!firstStart) continue;
        // Main blocks: from the head (to a 16-byte source boundary) in
        // blocks of eight. A sum of -0 products stays -0 there.
        const int h = m != 0 ? (int)(16 - m) / 4 : 0;
        const int blockEnd = h + ((n - h) & ~7);
        for (int e = h; e < blockEnd; ++e) {
            if (d[e] != 0.0f || (Alpha && (e & 3) == 3)) continue;
            bool negZero = true;
            for (int j = 0; j < K && negZero; ++j) {
                const float p = s[e + Ch * j] * pKLast[-j];
                negZero = p == 0.0f && __builtin_signbit(p);
            }
            if (negZero) d[e] = -0.0f;
        }
    }
    return 1;
}

}  // namespace standin
KZR_END

#define STANDIN_MODROW(name, ch, alpha)                                                                  \
    int KZR_FN(name)(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height,      \
                     const float* pKLast, int K, float* pBuf) {                                          \
        return kzr::KZR_BUILD::standin::ModuleRow<ch, alpha>(pSrc, srcStep, pDst, dstStep, width, height,  \
                                                            pKLast, K, pBuf);                           \
    }
extern "C" {
STANDIN_MODROW(ownFilterRow_32f_C1R, 1, false)
STANDIN_MODROW(ownFilterRow_32f_C3R, 3, false)
STANDIN_MODROW(ownFilterRow_32f_C4R, 4, false)
STANDIN_MODROW(ownFilterRow_32f_AC4R, 4, true)
}
#undef STANDIN_MODROW
#endif
