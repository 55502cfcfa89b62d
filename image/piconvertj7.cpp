// The AVX build's region kernel of the 8u AC4 conversion: rows of floats to
// 8u in the current rounding mode, every fourth destination byte (alpha)
// kept.
//
// Each float is limited above by 255 (the bound as the minimum's second
// operand, so a NaN gives 255 in every position), converted to int32 and
// narrowed with signed 16-bit, then unsigned 8-bit saturation (negative
// values end as 0). Rows go in blocks of 64 floats, one of 32, blocks of 8
// and a last block of 4; every access stays inside the row.
#include "kzr_build.h"

#if KZR_IS_J7

#include <stddef.h>
#include <stdint.h>

#include "../signal/psconvfin_impl.h"
#include "kzr_lanes.h"

KZR_BEGIN
namespace imgcvt {
namespace {

using namespace lanes;

inline __m256i Lanes8(const float* s) {
    return RoundToInt(Min(LoadU(F32x8(), s), Set1(F32x8(), 255.0f)));
}

inline __m128i Bytes8(const float* s) {
    const __m256i q = Lanes8(s);
    return Narrow<uint8_t>::Pack(LowerHalf(q), UpperHalf(q));
}

// 16 floats to 16 bytes, alpha bytes kept.
inline void Block16(const float* s, uint8_t* d) {
    const __m128i v = InterleaveLower(U64x2(), Bytes8(s), Bytes8(s + 8));
    StoreResults<uint8_t, true>(d, v, 16);
}

void Row(const float* s, uint8_t* d, size_t n) {
    for (; n >= 64; n -= 64, s += 64, d += 64)
        for (int k = 0; k < 64; k += 16) Block16(s + k, d + k);
    if (n >= 32) {
        Block16(s, d);
        Block16(s + 16, d + 16);
        n -= 32, s += 32, d += 32;
    }
    for (; n >= 8; n -= 8, s += 8, d += 8) StoreResults<uint8_t, true>(d, Bytes8(s), 8);
    if (n & 4) {
        const __m128i q = RoundToInt(Min(LoadU(F32x4(), s), Set1(F32x4(), 255.0f)));
        StoreResults<uint8_t, true>(d, Narrow<uint8_t>::Pack(q, q), 4);
    }
}

}  // namespace
}  // namespace imgcvt
KZR_END

extern "C" {

KZRAPI void KZR_FN(owniConvert_32f8uA_AVX)(const float* pSrc, int srcStep, uint8_t* pDst, int dstStep, int width,
                                           int height, int channels) {
    if (width < 1 || height < 1 || channels < 1) return;
    const size_t n = (size_t)width * (size_t)channels;
    const uint8_t* s = (const uint8_t*)pSrc;
    for (int y = 0; y < height; ++y, s += srcStep, pDst += dstStep)
        kzr::KZR_BUILD::imgcvt::Row((const float*)s, pDst, n);
}

}  // extern "C"

#endif  // KZR_IS_J7
