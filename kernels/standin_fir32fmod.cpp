// Stand-in: instruction-level float 2-D module kernels. Every output is +0
// plus its products in footprint order, which is the reference loop's sum;
// the alpha-keeping form keeps the destination alpha bit for bit.
#include "standin_fir32fmod.h"

#include <immintrin.h>

#include "../image/pifilter_ref.h"

KZR_BEGIN
namespace standin {

// The broadcast kernel the modules leave in their scratch (aligned stores).
inline void Broadcast(float* buf, const float* pKLast, int taps) {
    for (int q = 0; q < taps; ++q) _mm_store_ps(buf + 4 * q, _mm_set1_ps(pKLast[-q]));
}

template <int Ch, bool Alpha>
int Module2D(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height, const float* pKLast,
             int kW, int kH, float* pBuf) {
    if (kW < 3) return 0;
    if (height <= 0) return 1;
    Broadcast(pBuf, pKLast, kW * kH);
    // One- and three-channel modules decline a source not on a 4-byte
    // boundary (rows lie whole floats apart).
    if (Ch != 4 && (reinterpret_cast<uintptr_t>(pSrc) & 3) != 0) return 0;
    filt::RefLoop<Ch, Alpha>(pSrc, srcStep >> 2, pDst, dstStep >> 2, width, height, pKLast, kW, kH);
    return 1;
}

}  // namespace standin
KZR_END

#define STANDIN_MOD2D(name, ch, alpha)                                                                     \
    int KZR_FN(name)(const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height,        \
                     const float* pKLast, int kW, int kH, float* pBuf) {                                   \
        return kzr::KZR_BUILD::standin::Module2D<ch, alpha>(pSrc, srcStep, pDst, dstStep, width, height,     \
                                                           pKLast, kW, kH, pBuf);                         \
    }
extern "C" {
STANDIN_MOD2D(ownFilter_32f_C1R, 1, false)
STANDIN_MOD2D(ownFilter_32f_C3R, 3, false)
STANDIN_MOD2D(ownFilter_32f_C4R, 4, false)
STANDIN_MOD2D(ownFilter_32f_AC4R, 4, true)
}
#undef STANDIN_MOD2D
