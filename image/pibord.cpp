// Constant and wrapped border extension of one-channel images of 32-bit
// elements (integers or floats, moved as bit patterns).
//
// Every copy and fill is defined element by element in a fixed order, so
// that a source that lies inside the destination (the destination's own
// centre, filled in place) gives a defined result. A copy runs as 16-byte
// vector moves only when its source and destination ranges do not overlap
// (then the order cannot matter); the periodic parts of the wrapped border,
// which read the destination row itself, are copied one period at a time,
// which never overlaps and reads only finished elements.
#include "picopy_impl.h"

KZR_BEGIN
namespace img {
namespace {

inline bool Overlap(const uint32_t* a, const uint32_t* b, size_t n) {
    const uintptr_t x = (uintptr_t)a, y = (uintptr_t)b, bytes = 4 * n;
    return x < y + bytes && y < x + bytes;
}

// One element stored straight from the register (the layer's StoreN<1>
// passes it through a general register).
inline void Store1(uint32_t* d, __m128i v) { _mm_storeu_si32(d, v); }

// Vector body of a copy or fill of n elements: single elements up to a
// 16-byte destination boundary, 16-byte stores, the last elements singly.
template <class Load>
inline void Vector32(uint32_t* d, size_t n, Load load) {
    size_t i = 0;
    for (; i < n && ((uintptr_t)(d + i) & 15) != 0; ++i) Store1(d + i, load(i, true));
    for (; i + 4 <= n; i += 4) Store(d + i, load(i, false));
    for (; i < n; ++i) Store1(d + i, load(i, true));
}

// d[k] = s[k] for k < n: ascending, or descending when Down; vector moves
// when the ranges are apart and n > 6.
template <bool Down>
void Move32(uint32_t* d, const uint32_t* s, size_t n) {
    if (n > 6 && !Overlap(d, s, n)) {
        Vector32(d, n, [s](size_t i, bool one) {
            return one ? LoadN<1>(U32x4(), s + i) : LoadU(U32x4(), s + i);
        });
    } else if (Down) {
        for (size_t k = n; k-- > 0;) d[k] = s[k];
    } else {
        for (size_t k = 0; k < n; ++k) d[k] = s[k];
    }
}

[[maybe_unused]] void Fill32(uint32_t* d, size_t n, uint32_t value) {
    const __m128i v = Set1(U32x4(), value);
    if (n > 6) Vector32(d, n, [v](size_t, bool) { return v; });
    else
        for (size_t k = 0; k < n; ++k) d[k] = value;
}

struct Region {
    const uint32_t* src;
    ptrdiff_t srcStep;
    size_t srcW, srcH;
    uint32_t* dst;
    ptrdiff_t dstStep;
    size_t dstW, dstH, top, left;
    const uint32_t* SrcRow(size_t y) const { return RowAt(src, srcStep, y); }
    uint32_t* DstRow(size_t y) const { return RowAt(dst, dstStep, y); }
};

// Null pointers, then steps, then sizes (the sums in 64 bits).
KzrStatusCode Check(const void* pSrc, int srcStep, KzrRoiSize srcRoi, const void* pDst, int dstStep,
                    KzrRoiSize dstRoi, int top, int left) {
    if (pSrc == nullptr || pDst == nullptr) return kzrStsNullPtrErr;
    if (srcStep < 1 || dstStep < 1) return kzrStsStepErr;
    if (srcRoi.width < 1 || srcRoi.height < 1 || dstRoi.width < 1 || dstRoi.height < 1 || top < 0 || left < 0 ||
        (int64_t)left + srcRoi.width > dstRoi.width || (int64_t)top + srcRoi.height > dstRoi.height)
        return kzrStsSizeErr;
    return kzrStsNoErr;
}

Region MakeRegion(const void* pSrc, int srcStep, KzrRoiSize srcRoi, void* pDst, int dstStep, KzrRoiSize dstRoi,
                  int top, int left) {
    return {(const uint32_t*)pSrc, srcStep, (size_t)srcRoi.width, (size_t)srcRoi.height, (uint32_t*)pDst,
            dstStep, (size_t)dstRoi.width, (size_t)dstRoi.height, (size_t)top, (size_t)left};
}

#if !KZR_IS_J5
void ConstBorder(const Region& r, uint32_t value) {
    const size_t right = r.dstW - r.left - r.srcW;
    for (size_t y = 0; y < r.top; ++y) Fill32(r.DstRow(y), r.dstW, value);
    for (size_t i = 0; i < r.srcH; ++i) {
        uint32_t* d = r.DstRow(r.top + i);
        Fill32(d, r.left, value);
        Move32<false>(d + r.left, r.SrcRow(i), r.srcW);
        Fill32(d + r.left + r.srcW, right, value);
    }
    for (size_t y = r.top + r.srcH; y < r.dstH; ++y) Fill32(r.DstRow(y), r.dstW, value);
}

#endif

#if !KZR_IS_J4
void WrapBorder(const Region& r) {
    const size_t w = r.srcW, L = r.left;
    for (size_t i = 0; i < r.srcH; ++i) {
        uint32_t* d = r.DstRow(r.top + i);
        const uint32_t* s = r.SrcRow(i);
        // Left part, from column L - 1 down to 0.
        if (L < w) {
            Move32<true>(d, s + (w - L), L);
        } else {
            Move32<true>(d + (L - w), s, w);
            for (size_t hi = L - w; hi > 0;) {
                const size_t n = hi < w ? hi : w;
                Move32<true>(d + (hi - n), d + (hi - n) + w, n);
                hi -= n;
            }
        }
        Move32<false>(d + L, s, w);
        // Right part, forward.
        for (size_t x = L + w; x < r.dstW;) {
            const size_t n = r.dstW - x < w ? r.dstW - x : w;
            Move32<false>(d + x, d + x - w, n);
            x += n;
        }
    }
    for (size_t y = r.top + r.srcH; y < r.dstH; ++y) Move32<false>(r.DstRow(y), r.DstRow(y - r.srcH), r.dstW);
    for (size_t y = r.top; y-- > 0;) Move32<false>(r.DstRow(y), r.DstRow(y + r.srcH), r.dstW);
}
#endif

}  // namespace
}  // namespace img
KZR_END

using namespace kzr::KZR_BUILD::img;

extern "C" {

#if !KZR_IS_J5
KZRAPI KzrStatusCode KZR_FN(kzriCopyConstBorder_32s_C1R)(const int32_t* pSrc, int srcStep, KzrRoiSize srcRoi,
                                                         int32_t* pDst, int dstStep, KzrRoiSize dstRoi,
                                                         int topBorderHeight, int leftBorderWidth, int32_t value) {
    const KzrStatusCode st =
        Check(pSrc, srcStep, srcRoi, pDst, dstStep, dstRoi, topBorderHeight, leftBorderWidth);
    if (st != kzrStsNoErr) return st;
    ConstBorder(MakeRegion(pSrc, srcStep, srcRoi, pDst, dstStep, dstRoi, topBorderHeight, leftBorderWidth),
                (uint32_t)value);
    return kzrStsNoErr;
}

KZRAPI KzrStatusCode KZR_FN(kzriCopyConstBorder_32f_C1R)(const float* pSrc, int srcStep, KzrRoiSize srcRoi,
                                                         float* pDst, int dstStep, KzrRoiSize dstRoi,
                                                         int topBorderHeight, int leftBorderWidth, float value) {
    int32_t bits;
    memcpy(&bits, &value, 4);
    return KZR_FN(kzriCopyConstBorder_32s_C1R)((const int32_t*)pSrc, srcStep, srcRoi, (int32_t*)pDst, dstStep,
                                               dstRoi, topBorderHeight, leftBorderWidth, bits);
}
#endif

#if !KZR_IS_J4
KZRAPI KzrStatusCode KZR_FN(kzriCopyWrapBorder_32s_C1R)(const int32_t* pSrc, int srcStep, KzrRoiSize srcRoi,
                                                        int32_t* pDst, int dstStep, KzrRoiSize dstRoi,
                                                        int topBorderHeight, int leftBorderWidth) {
    const KzrStatusCode st =
        Check(pSrc, srcStep, srcRoi, pDst, dstStep, dstRoi, topBorderHeight, leftBorderWidth);
    if (st != kzrStsNoErr) return st;
    WrapBorder(MakeRegion(pSrc, srcStep, srcRoi, pDst, dstStep, dstRoi, topBorderHeight, leftBorderWidth));
    return kzrStsNoErr;
}

KZRAPI KzrStatusCode KZR_FN(kzriCopyWrapBorder_32f_C1R)(const float* pSrc, int srcStep, KzrRoiSize srcRoi,
                                                        float* pDst, int dstStep, KzrRoiSize dstRoi,
                                                        int topBorderHeight, int leftBorderWidth) {
    return KZR_FN(kzriCopyWrapBorder_32s_C1R)((const int32_t*)pSrc, srcStep, srcRoi, (int32_t*)pDst, dstStep,
                                              dstRoi, topBorderHeight, leftBorderWidth);
}
#endif

}  // extern "C"
