// Image fill: kzriSet_32f_C1R and the fill row kernels of every pixel size.
//
// One scheme fills a row with a repeated pixel of P bytes. Pixel sizes that
// divide 16 repeat within one 16-byte vector; the three-channel sizes (3, 6
// and 12 bytes) within three (48 bytes). The first vector is stored
// unaligned, then the destination moves to its next 16-byte boundary and the
// pattern pointer by the same amount (which keeps the pixel phase), and
// blocks of 64 (48) bytes are stored aligned, or streaming on request. The
// last bytes are whole pixels written from the end of the run backward.
#include "picopy_impl.h"

KZR_BEGIN
namespace img {

namespace {

// Pixel of P bytes at d, from the start of the pattern.
template <int P>
inline void StorePixel(const uint8_t* pattern, uint8_t* d) {
    if (P == 12) {
        Mv<8>(pattern, d);
        Mv<4>(pattern + 8, d + 8);
    } else if (P == 6) {
        Mv<4>(pattern, d);
        Mv<2>(pattern + 4, d + 4);
    } else if (P == 3) {
        Mv<2>(pattern, d);
        Mv<1>(pattern + 2, d + 2);
    } else {
        Mv<P>(pattern, d);
    }
}

}  // namespace

template <int P>
void FillRow(const uint8_t* pattern, uint8_t* d, size_t n, bool stream) {
    constexpr int V = 16 % P == 0 ? 1 : 3;         // pattern vectors
    constexpr size_t kBlock = V == 1 ? 64 : 48;    // bytes per block
    constexpr int kTailStores = V == 1 ? 3 : 2;    // 16-byte stores after the blocks
    uint8_t* const end = d + n;
    const uint8_t* p = pattern;
    __m128i v[3];
    for (int k = 0; k < V; ++k) v[k] = LoadU(U8x16(), p + 16 * k);
    if (n >= kBlock) {
        if ((uintptr_t)d & 15) {
            StoreU(d, v[0]);
            const size_t a = 16 - ((uintptr_t)d & 15);
            d += a, n -= a;
            if (P > 1) {
                p += a;
                for (int k = 0; k < V; ++k) v[k] = LoadU(U8x16(), p + 16 * k);
            }
        }
        if (stream) {
            for (; n >= kBlock; n -= kBlock, d += kBlock)
                for (size_t k = 0; k < kBlock / 16; ++k) Stream(d + 16 * k, v[k % V]);
            FlushStream();
        } else {
            for (; n >= kBlock; n -= kBlock, d += kBlock)
                for (size_t k = 0; k < kBlock / 16; ++k) Store(d + 16 * k, v[k % V]);
        }
    }
    for (int k = 0; k < kTailStores && n >= 16; ++k, n -= 16, d += 16) StoreU(d, v[k % V]);
    if (P == 1) {
        for (size_t i = 0; i < n; ++i) d[i] = pattern[0];
    } else {
        for (uint8_t* e = end; n > 0; n = n > (size_t)P ? n - P : 0) {
            e -= P;
            StorePixel<P>(pattern, e);
        }
    }
}

template void FillRow<1>(const uint8_t*, uint8_t*, size_t, bool);
template void FillRow<2>(const uint8_t*, uint8_t*, size_t, bool);
template void FillRow<3>(const uint8_t*, uint8_t*, size_t, bool);
template void FillRow<4>(const uint8_t*, uint8_t*, size_t, bool);
template void FillRow<6>(const uint8_t*, uint8_t*, size_t, bool);
template void FillRow<8>(const uint8_t*, uint8_t*, size_t, bool);
template void FillRow<12>(const uint8_t*, uint8_t*, size_t, bool);
template void FillRow<16>(const uint8_t*, uint8_t*, size_t, bool);

}  // namespace img
KZR_END

using namespace kzr::KZR_BUILD::img;

// Streaming threshold of the image fill.
#if KZR_IS_J5 || KZR_IS_J2
static constexpr uint64_t kSetStreamAbove = 512 * KiB;
#else
static constexpr uint64_t kSetStreamAbove = 1 * MiB;
#endif

extern "C" {

KZRAPI KzrStatusCode KZR_FN(kzriSet_32f_C1R)(float value, float* pDst, int dstStep, KzrRoiSize roiSize) {
    const KzrStatusCode st = CheckRegion(pDst, pDst, roiSize);
    if (st != kzrStsNoErr) return st;
    size_t n = 4 * (size_t)roiSize.width, h = (size_t)roiSize.height;
    const uint64_t total = (uint64_t)n * h;
    if ((int64_t)dstStep == (int64_t)n) n = (size_t)total, h = 1;
    bool stream = false;
    int cache = 0;
    if (total > kSetStreamAbove && kzrGetMaxCacheSizeB(&cache) == kzrStsNoErr) stream = total >= (uint64_t)cache;
    uint32_t pattern[8];
    memcpy(&pattern[0], &value, 4);
    for (int k = 1; k < 8; ++k) pattern[k] = pattern[0];
    uint8_t* d = (uint8_t*)pDst;
    for (size_t y = 0; y < h; ++y, d += dstStep) FillRow<4>((const uint8_t*)pattern, d, n, stream);
    return kzrStsNoErr;
}

// The exported fill row kernels: (pattern, destination, byte count, streaming).
#define KZR_FILL_ROW(name, T, P)                                                       \
    KZRAPI void KZR_FN(name)(const T* pPattern, T* pDst, int len, int nonTemporal) {  \
        if (len > 0) FillRow<P>((const uint8_t*)pPattern, (uint8_t*)pDst, (size_t)len, nonTemporal != 0); \
    }

KZR_FILL_ROW(owniSet_8u_C1_J2, uint8_t, 1)
KZR_FILL_ROW(owniSet_8u_C3_J2, uint8_t, 3)
KZR_FILL_ROW(owniSet_8u_C4_J2, uint8_t, 4)
KZR_FILL_ROW(owniSet_16s_C1_J2, int16_t, 2)
KZR_FILL_ROW(owniSet_16s_C3_J2, int16_t, 6)
KZR_FILL_ROW(owniSet_16s_C4_J2, int16_t, 8)
KZR_FILL_ROW(owniSet_32f_C3_J2, float, 12)
KZR_FILL_ROW(owniSet_32f_C4_J2, float, 16)

#undef KZR_FILL_ROW

}  // extern "C"
