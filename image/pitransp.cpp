// Image transpose of 32-bit elements: destination row x, column y receives
// source row y, column x.
//
// Large aligned images that do not fit in the cache (with their transpose)
// go through 128 x 128 blocks: each block's source is read once before it
// is written, in whole 64-byte destination lines with streaming stores.
// Everything else is cut into strips of source rows (32, or 64 in the SSE2
// build) whose columns become destination row pieces; the AVX build
// transposes aligned strips 16 x 4 elements at a time, the others through
// 4 x 4 tiles. The SSE2 build streams narrow destination pieces with 4-byte
// non-temporal stores when the image exceeds the cache.
#include "kzr_lanes.h"
#include "picopy_impl.h"

#if !KZR_IS_J5

KZR_BEGIN
namespace img {
namespace {

typedef const uint32_t* Src;
typedef uint32_t* Dst;

inline __m128i Load(Src p, bool aligned) {
    return aligned ? lanes::Load(lanes::U32x4(), p) : lanes::LoadU(lanes::U32x4(), p);
}

// 4 x 4 transpose of rows a, b, c, e into columns.
inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& e) {
    using lanes::InterleaveLower;
    using lanes::InterleaveUpper;
    typedef lanes::U32x4 D32;
    typedef lanes::U64x2 D64;
    const __m128i t0 = InterleaveLower(D32(), a, b), t1 = InterleaveUpper(D32(), a, b);
    const __m128i t2 = InterleaveLower(D32(), c, e), t3 = InterleaveUpper(D32(), c, e);
    a = InterleaveLower(D64(), t0, t2), b = InterleaveUpper(D64(), t0, t2);
    c = InterleaveLower(D64(), t1, t3), e = InterleaveUpper(D64(), t1, t3);
}

inline bool Aligned(const void* p, uintptr_t a) { return ((uintptr_t)p & (a - 1)) == 0; }

// ---- strips (byte steps) ------------------------------------------------------

// Groups of four columns in 4 x 4 tiles: with 8-byte aligned source rows
// and 16-byte aligned destination rows, source rows read in 8-byte halves
// and aligned stores, else unaligned loads and stores; the last H mod 4
// rows one element at a time.
template <bool Aligned16>
void StripGroups(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t W, size_t H, size_t& c) {
    auto at = [&](size_t r, size_t col) { return (Src)(s + ss * (ptrdiff_t)r) + col; };
    auto row = [&](size_t col) { return (Dst)(d + ds * (ptrdiff_t)col); };
    for (; c + 4 <= W; c += 4) {
        size_t r = 0;
        for (; r + 4 <= H; r += 4) {
            __m128i v[4];
            for (int k = 0; k < 4; ++k)
                v[k] = Aligned16 ? lanes::LoadHalves(lanes::U8x16(), (const uint8_t*)at(r + k, c))
                                 : Load(at(r + k, c), false);
            Transpose4(v[0], v[1], v[2], v[3]);
            for (int k = 0; k < 4; ++k) {
                lanes::StoreAs<Aligned16>(row(c + k) + r, v[k]);
            }
        }
        for (; r < H; ++r)
            for (size_t k = 0; k < 4; ++k) row(c + k)[r] = at(r, c)[k];
    }
}

// Destination row c (c < W) receives source column c of H rows.
void StripJ2(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t W, size_t H) {
    size_t c = 0;
    if (Aligned(s, 8) && ss % 8 == 0 && Aligned(d, 16) && ds % 16 == 0) StripGroups<true>(s, ss, d, ds, W, H, c);
    else StripGroups<false>(s, ss, d, ds, W, H, c);
    // The last W mod 4 columns one by one: single elements up to a 16-byte
    // destination boundary, four rows gathered per aligned store, the rest
    // singly.
    for (; c < W; ++c) {
        Dst p = (Dst)(d + ds * (ptrdiff_t)c);
        auto at = [&](size_t r) { return ((Src)(s + ss * (ptrdiff_t)r))[c]; };
        size_t r = 0;
        for (; r < H && !Aligned(p + r, 16); ++r) p[r] = at(r);
        for (; r + 4 <= H; r += 4)
            lanes::Store(p + r, _mm_setr_epi32((int)at(r), (int)at(r + 1), (int)at(r + 2), (int)at(r + 3)));
        for (; r < H; ++r) p[r] = at(r);
    }
}

// Streaming strips: pairs of columns, two 4-byte non-temporal stores per
// source row, a last odd column alone; one store fence.
void StripJ2Nt(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t W, size_t H) {
    size_t c = 0;
    for (; c + 2 <= W; c += 2) {
        int* p0 = (int*)(d + ds * (ptrdiff_t)c);
        int* p1 = (int*)(d + ds * (ptrdiff_t)(c + 1));
        for (size_t r = 0; r < H; ++r) {
            const int* q = (const int*)(s + ss * (ptrdiff_t)r) + c;
            lanes::Stream(p0 + r, q[0]);
            lanes::Stream(p1 + r, q[1]);
        }
    }
    if (c < W) {
        int* p0 = (int*)(d + ds * (ptrdiff_t)c);
        for (size_t r = 0; r < H; ++r) lanes::Stream(p0 + r, ((const int*)(s + ss * (ptrdiff_t)r))[c]);
    }
    _mm_sfence();
}

#if !KZR_IS_J2

// ---- blocks (element steps) -------------------------------------------------

// One block of H source rows (a multiple of 16) by W columns (a multiple of
// 4): the source is read once (every 16th element of each row) before the
// 16 x 4 tiles are written as four 64-byte destination lines each, with
// streaming stores. Returns the OR of the pre-read elements.
uint32_t BlockWxH(Src s, ptrdiff_t ss, Dst d, ptrdiff_t ds, size_t W, size_t H) {
    constexpr bool kAlignedLoads = !KZR_IS_J7;
    uint32_t touched = 0;
    for (size_t r = 0; r < H; ++r)
        for (size_t k = 0; k < W; k += 16) touched |= *(const volatile uint32_t*)(s + ss * (ptrdiff_t)r + k);
    for (size_t c = 0; c < W; c += 4) {
        for (size_t r = 0; r < H; r += 16) {
            __m128i v[16];
            for (int k = 0; k < 16; ++k) v[k] = Load(s + ss * (ptrdiff_t)(r + k) + c, kAlignedLoads);
            for (int q = 0; q < 4; ++q) Transpose4(v[4 * q], v[4 * q + 1], v[4 * q + 2], v[4 * q + 3]);
            for (int k = 0; k < 4; ++k) {
                Dst p = d + ds * (ptrdiff_t)(c + k) + r;
                for (int q = 0; q < 4; ++q) lanes::Stream(p + 4 * q, v[4 * q + k]);
            }
        }
    }
    _mm_sfence();
    return touched;
}

// 128 x 128 blocks, band of source rows by band, left to right; the right
// and bottom remainders as smaller blocks.
void Blocked(Src s, ptrdiff_t ss, Dst d, ptrdiff_t ds, size_t W, size_t H) {
    constexpr size_t B = 128;
    uint32_t touched = 0;
    for (size_t r0 = 0; r0 < H; r0 += B) {
        const size_t bh = H - r0 < B ? H - r0 : B;
        for (size_t c0 = 0; c0 < W; c0 += B) {
            const size_t bw = W - c0 < B ? W - c0 : B;
            touched |= BlockWxH(s + ss * (ptrdiff_t)r0 + c0, ss, d + ds * (ptrdiff_t)c0 + r0, ds, bw, bh);
        }
    }
    __asm__ volatile("" : : "r"(touched));
}

#endif

#if KZR_IS_J7

// Aligned strips of H source rows (a multiple of 16), W columns (a multiple
// of 4): 16 x 4 tiles, rows k and k + 8 joined into one 256-bit vector, so
// that each destination row piece of 16 elements is two 32-byte stores.
void StripAvx(Src s, ptrdiff_t ss, Dst d, ptrdiff_t ds, size_t W, size_t H) {
    for (size_t c = 0; c < W; c += 4) {
        for (size_t r = 0; r < H; r += 16) {
            __m256 y[8];
            for (int k = 0; k < 8; ++k) {
                const __m128 lo = lanes::Load(lanes::F32x4(), (const float*)(s + ss * (ptrdiff_t)(r + k) + c));
                const __m128 hi = lanes::Load(lanes::F32x4(), (const float*)(s + ss * (ptrdiff_t)(r + k + 8) + c));
                y[k] = lanes::Join(lo, hi);
            }
            // y[j] then holds column j of rows r .. r + 7 and y[j + 4]
            // column j of rows r + 8 .. r + 15.
            lanes::Transpose8x8(y);
            for (int j = 0; j < 4; ++j) {
                float* p = (float*)(d + ds * (ptrdiff_t)(c + j) + r);
                lanes::Store(p, y[j]);
                lanes::Store(p + 8, y[j + 4]);
            }
        }
    }
}

#endif

// The strip loop: strips of s0 source rows (the last one shorter), each
// filling the next 4 * rows bytes of every destination row.
template <class Kernel>
void Strips(const uint8_t* s, ptrdiff_t ss, uint8_t* d, size_t W, size_t H, size_t s0, Kernel kernel) {
    for (size_t done = 0; done < H; done += s0) {
        const size_t rows = H - done < s0 ? H - done : s0;
        kernel(s + ss * (ptrdiff_t)done, d + 4 * done, W, rows);
    }
}

// The largest cache, 0 when the query fails.
inline uint64_t CacheBytes() {
    int c = 0;
    (void)kzrGetMaxCacheSizeB(&c);
    return c > 0 ? (uint64_t)c : 0;
}

KzrStatusCode Transpose(const uint32_t* pSrc, int srcStep, uint32_t* pDst, int dstStep, KzrRoiSize roi) {
    const KzrStatusCode st = CheckRegion(pSrc, pDst, roi);
    if (st != kzrStsNoErr) return st;
    const size_t W = (size_t)roi.width, H = (size_t)roi.height;
    const uint64_t bothBytes = 8 * (uint64_t)W * H;
    const uint8_t* s = (const uint8_t*)pSrc;
    uint8_t* d = (uint8_t*)pDst;
    const ptrdiff_t ss = srcStep, ds = dstStep;
#if KZR_IS_J2
    bool stream = false;
    if ((W < H ? W : H) > 256) {
        const uint64_t C = CacheBytes();
        stream = C != 0 && bothBytes >= C - C / 16;
    }
    const size_t s0 = stream && W % 16 != 0 ? H : (H < 64 ? H : 64);
    if (stream)
        Strips(s, ss, d, W, H, s0, [&](const uint8_t* a, uint8_t* b, size_t w, size_t h) { StripJ2Nt(a, ss, b, ds, w, h); });
    else
        Strips(s, ss, d, W, H, s0, [&](const uint8_t* a, uint8_t* b, size_t w, size_t h) { StripJ2(a, ss, b, ds, w, h); });
#else
    const bool shape16x4 = W % 4 == 0 && H % 16 == 0 && srcStep % 16 == 0 && Aligned(pSrc, 16);
    if (W > 512 && shape16x4 && dstStep % 64 == 0 && Aligned(pDst, 64) && CacheBytes() < bothBytes) {
        Blocked(pSrc, ss / 4, pDst, ds / 4, W, H);
        return kzrStsNoErr;
    }
    const size_t s0 = H < 32 ? H : 32;
#if KZR_IS_J7
    if (shape16x4 && dstStep % 32 == 0 && Aligned(pDst, 32)) {
        Strips(s, ss, d, W, H, s0, [&](const uint8_t* a, uint8_t* b, size_t w, size_t h) {
            StripAvx((Src)a, ss / 4, (Dst)b, ds / 4, w, h);
        });
        return kzrStsNoErr;
    }
#endif
    Strips(s, ss, d, W, H, s0, [&](const uint8_t* a, uint8_t* b, size_t w, size_t h) { StripJ2(a, ss, b, ds, w, h); });
#endif
    return kzrStsNoErr;
}

// Four-channel (16-byte pixel) transpose.
void TransposeC4(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t W, size_t H) {
    for (size_t c = 0; c < W; ++c)
        for (size_t r = 0; r < H; ++r)
            Mv<16>(s + ss * (ptrdiff_t)r + 16 * c, d + ds * (ptrdiff_t)c + 16 * r);
}

// (row r, column c) from a with (row c, column r) from b, pixels of P bytes.
template <size_t P>
void ExchangeTransposed(uint8_t* a, uint8_t* b, ptrdiff_t step, size_t W, size_t H) {
    for (size_t r = 0; r < H; ++r)
        for (size_t c = 0; c < W; ++c) {
            uint8_t* x = a + step * (ptrdiff_t)r + P * c;
            uint8_t* y = b + step * (ptrdiff_t)c + P * r;
            uint8_t t[P];
            memcpy(t, x, P);
            memcpy(x, y, P);
            memcpy(y, t, P);
        }
}

}  // namespace
}  // namespace img
KZR_END

using namespace kzr::KZR_BUILD::img;

extern "C" {

KZRAPI KzrStatusCode KZR_FN(kzriTranspose_32s_C1R)(const int32_t* pSrc, int srcStep, int32_t* pDst, int dstStep,
                                                   KzrRoiSize roiSize) {
    return Transpose((Src)pSrc, srcStep, (Dst)pDst, dstStep, roiSize);
}

KZRAPI KzrStatusCode KZR_FN(kzriTranspose_32f_C1R)(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                                   KzrRoiSize roiSize) {
    return KZR_FN(kzriTranspose_32s_C1R)((const int32_t*)pSrc, srcStep, (int32_t*)pDst, dstStep, roiSize);
}

#if !KZR_IS_J2
KZRAPI void KZR_FN(owniTranspose32s_C1R_gen2t)(const int32_t* pSrc, int srcStep, int32_t* pDst, int dstStep,
                                               int width, int height) {
    if (width > 0 && height > 0) Blocked((Src)pSrc, srcStep, (Dst)pDst, dstStep, (size_t)width, (size_t)height);
}

KZRAPI int KZR_FN(owniTransposeWxH_32sC1)(const int32_t* pSrc, int srcStep, int32_t* pDst, int dstStep, int W,
                                          int H) {
    if (W < 1 || H < 1) return 0;
    return (int)BlockWxH((Src)pSrc, srcStep, (Dst)pDst, dstStep, (size_t)W, (size_t)H);
}
#endif

#if KZR_IS_J7
KZRAPI void KZR_FN(owniTranspose_32s_C1R_AVX)(const int32_t* pSrc, int srcStep, int32_t* pDst, int dstStep, int W,
                                              int H) {
    if (W > 0 && H > 0) StripAvx((Src)pSrc, srcStep, (Dst)pDst, dstStep, (size_t)W, (size_t)H);
}
#endif

KZRAPI void KZR_FN(owniTranspose_32s_C1R_J2)(const int32_t* pSrc, int srcStep, int32_t* pDst, int dstStep, int W,
                                             int H) {
    if (W > 0 && H > 0) StripJ2((const uint8_t*)pSrc, srcStep, (uint8_t*)pDst, dstStep, (size_t)W, (size_t)H);
}

KZRAPI void KZR_FN(owniTranspose_32s_C1R_J2_NT)(const int32_t* pSrc, int srcStep, int32_t* pDst, int dstStep,
                                                int W, int H) {
    if (W > 0 && H > 0) StripJ2Nt((const uint8_t*)pSrc, srcStep, (uint8_t*)pDst, dstStep, (size_t)W, (size_t)H);
}

KZRAPI void KZR_FN(owniTranspose_32s_C4R_J2)(const int32_t* pSrc, int srcStep, int32_t* pDst, int dstStep, int W,
                                             int H) {
    if (W > 0 && H > 0) TransposeC4((const uint8_t*)pSrc, srcStep, (uint8_t*)pDst, dstStep, (size_t)W, (size_t)H);
}

KZRAPI void KZR_FN(owniTranspose_32s_C1IR_J2)(int32_t* pA, int32_t* pB, int step, int W, int H) {
    if (W > 0 && H > 0) ExchangeTransposed<4>((uint8_t*)pA, (uint8_t*)pB, step, (size_t)W, (size_t)H);
}

KZRAPI void KZR_FN(owniTranspose_32s_C4IR_J2)(int32_t* pA, int32_t* pB, int step, int W, int H) {
    if (W > 0 && H > 0) ExchangeTransposed<16>((uint8_t*)pA, (uint8_t*)pB, step, (size_t)W, (size_t)H);
}

}  // extern "C"

#endif  // !KZR_IS_J5
