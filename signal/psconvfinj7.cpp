// AVX finalisers of the AVX filter kernels: a float accumulator row to 8- or
// 16-bit pixels, rounded half away from zero and saturated, no scale factor.
//
// Each value gets +-0.5 added in the caller's rounding mode and is then
// truncated; MXCSR is neither read nor written. Under round-to-nearest the
// largest float below one half therefore gives 1 (its sum with one half rounds
// to 1.0); under toward-zero rounding the result is exact half-away rounding.
//
// The A forms serve four-channel rows with alpha: element 3 of every four is
// read back and kept.
#include "kzr_build.h"

#if KZR_IS_J7

#include <stdint.h>

#include "kzr_lanes.h"
#include "psconvfin_avx.h"
#include "psconvfin_impl.h"

KZR_BEGIN
namespace {

using namespace lanes;

// n = 4, 2 or 1 elements, loaded and stored exactly; the loaded elements are
// repeated over the spare lanes, so they raise no extra flag.
template <class T, bool KeepAlpha>
inline void DoTail(const float* s, T* d, int n) {
    const __m128 x = LoadFloats(s, n);
    const __m128i r = LowerHalf(Round8<T>(Join(x, x)));
    StoreResults<T, KeepAlpha>(d, Narrow<T>::Pack(r, r), n);
}

// Blocks of 64 while they last, one of 32, blocks of 8, then by the bits of
// the rest 4, 2 and 1 (the A forms only 4: a row of pixels is a multiple of
// four). All accesses unaligned; nothing outside the count is touched.
template <class T, bool KeepAlpha>
void AvxFin(const float* s, T* d, int len) {
    if (len <= 0) return;  // the tail tests below read the bits of len
    for (; len >= 64; len -= 64, s += 64, d += 64)
        for (int k = 0; k < 64; k += 8) Fin8<T, KeepAlpha>(LoadU(F32x8(), s + k), d + k);
    if (len >= 32) {
        for (int k = 0; k < 32; k += 8) Fin8<T, KeepAlpha>(LoadU(F32x8(), s + k), d + k);
        len -= 32, s += 32, d += 32;
    }
    for (; len >= 8; len -= 8, s += 8, d += 8) Fin8<T, KeepAlpha>(LoadU(F32x8(), s), d);
    if (len & 4) {
        DoTail<T, KeepAlpha>(s, d, 4);
        s += 4, d += 4;
    }
    if (KeepAlpha) return;
    if (len & 2) {
        DoTail<T, false>(s, d, 2);
        s += 2, d += 2;
    }
    if (len & 1) DoTail<T, false>(s, d, 1);
}

}  // namespace
KZR_END

extern "C" {

#define KZR_AVX_FIN(suffix, T, keepAlpha)                                         \
    KZRAPI void KZR_FN(ownkzrsCnvrtFin_32f##suffix##_AVX)(const float* pSrc, T* pDst, \
                                                          int len) {               \
        kzr::KZR_BUILD::AvxFin<T, keepAlpha>(pSrc, pDst, len);                     \
    }

KZR_AVX_FIN(8u, uint8_t, false)
KZR_AVX_FIN(8uA, uint8_t, true)
KZR_AVX_FIN(8s, int8_t, false)
KZR_AVX_FIN(8sA, int8_t, true)
KZR_AVX_FIN(16u, uint16_t, false)
KZR_AVX_FIN(16uA, uint16_t, true)
KZR_AVX_FIN(16s, int16_t, false)
KZR_AVX_FIN(16sA, int16_t, true)

#undef KZR_AVX_FIN

}  // extern "C"

#endif  // KZR_IS_J7
