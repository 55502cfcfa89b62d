// Image copy: kzriCopy_32f_C1R, its row engines and the zero-padded copy.
//
// A float region is copied as bytes, bit for bit. Rows stored without gaps
// are merged into one run. Runs that are large next to the processor's
// largest cache are written with streaming stores, so that they do not
// evict it; the SSSE3, SSE4 and AVX builds (one engine) and the low-power
// build (its own engine) find that size with their own CPUID query, the
// SSE2 build streams above 1 MiB without asking.
//
// The shared engine keeps the loads of a forward copy from trailing its
// stores by 1 to 160 bytes modulo 4 KiB (loads that seem to alias a recent
// store stall): such rows are copied backward. The SSSE3 and SSE4 builds
// move 16-byte vectors and realign sources that are a multiple of 4 bytes
// off with byte shifts instead of unaligned loads; the AVX build moves
// 32-byte vectors, loaded unaligned.
#include "../signal/pscopy_impl.h"
#include "picopy_impl.h"

KZR_BEGIN
namespace img {

// The same leaf-2 lookup as the vector copy kernels'.
size_t Leaf2CacheSize() { return copy::CpuidCacheSize(); }

namespace {

// A region of rows, walked by one row function.
template <class RowFn>
inline void EachRow(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t n, size_t h,
                    RowFn row) {
    for (size_t y = 0; y < h; ++y, s += ss, d += ds) row(s, d, n);
}

// Vectors of bytes (U8x16 in every build, U8x32 in the AVX build), W bytes
// each.
template <class D> constexpr size_t kW = sizeof(Vec<D>);

// Source loads of a block loop.
template <class D>
struct Aligned {
    static Vec<D> Get(const uint8_t* s) { return Load(D(), s); }
};
template <class D>
struct Unaligned {
    static Vec<D> Get(const uint8_t* s) { return LoadU(D(), s); }
};
struct Halves {  // two 8-byte loads
    static __m128i Get(const uint8_t* s) { return LoadHalves(U8x16(), s); }
};
struct Quads {  // four 4-byte loads (which the compiler may merge)
    static __m128i Get(const uint8_t* s) {
        uint32_t w[4];
        memcpy(w, s, 16);
        return LoadU(U8x16(), (const uint8_t*)w);
    }
};

// Blocks of B bytes into an aligned destination while B bytes remain.
template <class D, class Ld, size_t B = 64>
inline void Blocks(const uint8_t*& s, uint8_t*& d, size_t& n) {
    constexpr size_t W = kW<D>;
    for (; n >= B; n -= B, s += B, d += B) {
        Vec<D> v[B / W];
        for (size_t k = 0; k < B / W; ++k) v[k] = Ld::Get(s + W * k);
        for (size_t k = 0; k < B / W; ++k) Store(d + W * k, v[k]);
    }
}

#if KZR_IS_J4 || KZR_IS_J6 || KZR_IS_J7

// ---- the SSSE3, SSE4 and AVX engine ----------------------------------------
//
// The cached rows move vectors of kW<RowVec> bytes: 16 in the SSSE3 and
// SSE4 builds, 32 in the AVX build (where unaligned 32-byte loads need no
// realigning).
#if KZR_IS_J7
typedef U8x32 RowVec;
#else
typedef U8x16 RowVec;
#endif

// Both pointers aligned, backward: the odd end by the low bits of the
// count, then 64-byte blocks from the end toward the start.
template <class D>
void AlignedBackward(const uint8_t* s, uint8_t* d, size_t n) {
    constexpr size_t W = kW<D>;
    if (n & 1) n -= 1, Mv<1>(s + n, d + n);
    if (n & 2) n -= 2, Mv<2>(s + n, d + n);
    if (n & 4) n -= 4, Mv<4>(s + n, d + n);
    if (n & 8) n -= 8, Mv<8>(s + n, d + n);
    if (n & 16) n -= 16, Mv<16>(s + n, d + n);
    if (n & 32) n -= 32, Mv<32>(s + n, d + n);
    while (n != 0) {
        n -= 64;
        Vec<D> v[64 / W];
        for (size_t k = 0; k < 64 / W; ++k) v[k] = Load(D(), s + n + W * k);
        for (size_t k = 0; k < 64 / W; ++k) Store(d + n + W * k, v[k]);
    }
}

#if !KZR_IS_J7
// Destination aligned, source K bytes past a 16-byte boundary (K = 4, 8,
// 12): 16 bytes with an unaligned load, then aligned source loads joined by
// a byte shift while 16 spare bytes of the row remain, so that the last
// aligned load ends inside the row. The rest is left to the caller.
template <int K>
void Realigned(const uint8_t*& s, uint8_t*& d, size_t& n) {
    Store(d, LoadU(U8x16(), s));
    s += 16, d += 16, n -= 16;
    const uint8_t* a = s - K;  // 16-byte aligned, inside the row
    __m128i prev = Load(U8x16(), a);
    for (; n >= 64 + 16; n -= 64, a += 64, d += 64) {
        const __m128i v1 = Load(U8x16(), a + 16), v2 = Load(U8x16(), a + 32), v3 = Load(U8x16(), a + 48),
                      v4 = Load(U8x16(), a + 64);
        Store(d, CombineShiftRightBytes<K>(v1, prev));
        Store(d + 16, CombineShiftRightBytes<K>(v2, v1));
        Store(d + 32, CombineShiftRightBytes<K>(v3, v2));
        Store(d + 48, CombineShiftRightBytes<K>(v4, v3));
        prev = v4;
    }
    s = a + K;
}
#endif

// One row of at least 64 bytes through the cache: the destination to a
// vector boundary (the overlapped bytes written twice with the same
// values), then the direction rule when the source is aligned too (a
// forward copy whose loads would trail its stores by 1 to 160 bytes modulo
// 4 KiB runs backward), else forward.
void CachedRow(const uint8_t* s, uint8_t* d, size_t n) {
    constexpr size_t W = kW<RowVec>;
    if ((uintptr_t)d & (W - 1)) {
        Mv<W>(s, d);
        const size_t a = W - ((uintptr_t)d & (W - 1));
        s += a, d += a, n -= a;
        if (n < 64) return PiecesFwd(s, d, n);
    }
    const uintptr_t so = (uintptr_t)s & (W - 1);
    if (so == 0) {
        const size_t delta = ((uintptr_t)d - (uintptr_t)s) & 4095;
        if (delta >= 1 && delta <= 160) return AlignedBackward<RowVec>(s, d, n);
        Blocks<RowVec, Aligned<RowVec>>(s, d, n);
        return PiecesFwd(s, d, n);
    }
#if !KZR_IS_J7
    if (so == 4) Realigned<4>(s, d, n);
    else if (so == 8) Realigned<8>(s, d, n);
    else if (so == 12) Realigned<12>(s, d, n);
#endif
    Blocks<RowVec, Unaligned<RowVec>>(s, d, n);
    PiecesFwd(s, d, n);
}

// One row with streaming stores: bytes up to a 16-byte destination
// boundary, then chunks of 256 KiB whose source lines are read once ahead
// of the copy (the last partial chunk from its end backward), the last 0 to
// 15 bytes one at a time. The caller fences.
void StreamRow(const uint8_t* s, uint8_t* d, size_t n) {
    size_t a = (0 - (uintptr_t)d) & 15;
    if (a > n) a = n;
    Bytes1(s, d, a);
    s += a, d += a, n -= a;
    const size_t kChunk = 256 * KiB;
    for (;;) {
        const bool last = n < kChunk;
        const size_t part = last ? n & ~(size_t)15 : kChunk;
        if (last) TouchBackward(s, n);
        else TouchForward(s, kChunk);
        for (size_t i = 0; i < part; i += 16) Stream(d + i, LoadU(U8x16(), s + i));
        s += part, d += part, n -= part;
        if (last) break;
    }
    Bytes1(s, d, n);
}

// Whether a run of `total` bytes streams: at least 1 MiB and at least half
// the cache that leaf 2 reports.
bool Streams(uint64_t total, CacheSizeFn cache) {
    if (total < 1 * MiB) return false;
    const uint64_t S = cache();
    return S != 0 && total >= (S >> 1);
}

#elif KZR_IS_J5

// ---- the low-power engine --------------------------------------------------

// One row through the cache, always forward.
void CachedRow(const uint8_t* s, uint8_t* d, size_t n) {
    if (n < 16) return PiecesFwd(s, d, n);
    const uintptr_t a = (0 - (uintptr_t)d) & 15;
    if (a & 1) Mv<1>(s, d), s += 1, d += 1;
    if (a & 2) Mv<2>(s, d), s += 2, d += 2;
    if (a & 4) Mv<4>(s, d), s += 4, d += 4;
    if (a & 8) Mv<8>(s, d), s += 8, d += 8;
    n -= a;
    if (((uintptr_t)s & 15) == 0) Blocks<U8x16, Aligned<U8x16>, 128>(s, d, n);
    else Blocks<U8x16, Halves, 128>(s, d, n);
    if (n & 64) Mv<32>(s, d), Mv<32>(s + 32, d + 32), s += 64, d += 64;
    PiecesFwd(s, d, n & 63);
}

// One row with streaming stores: bytes up to a 64-byte destination
// boundary, 64-byte blocks, the last 0 to 63 bytes one at a time.
void StreamRow(const uint8_t* s, uint8_t* d, size_t n) {
    size_t a = (0 - (uintptr_t)d) & 63;
    if (a > n) a = n;
    Bytes1(s, d, a);
    s += a, d += a, n -= a;
    for (; n >= 64; n -= 64, s += 64, d += 64) {
        const __m128i v0 = LoadU(U8x16(), s), v1 = LoadU(U8x16(), s + 16), v2 = LoadU(U8x16(), s + 32),
                      v3 = LoadU(U8x16(), s + 48);
        Stream(d, v0), Stream(d + 16, v1), Stream(d + 32, v2), Stream(d + 48, v3);
    }
    Bytes1(s, d, n);
}

// More than 128 KiB in rows of at least 64 bytes, and more than half the
// cache that leaf 2 reports.
bool StreamsLp(uint64_t total, size_t widthBytes, CacheSizeFn cache) {
    if (widthBytes < 64 || total <= 128 * KiB) return false;
    const uint64_t S = cache();
    return S != 0 && total > (S >> 1);
}

#endif

}  // namespace

#if !KZR_IS_J2

// Rows merge into one run when both steps equal the row length. A total
// past the 32-bit range streams every run without asking the cache.
void CopyRegion(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t n, size_t h, CacheSizeFn cache) {
    const uint64_t total = (uint64_t)n * h;
    if ((ptrdiff_t)n == ss && (ptrdiff_t)n == ds) n = (size_t)total, h = 1;
    bool stream = total > INT32_MAX;
#if KZR_IS_J5
    stream = stream || StreamsLp(total, n, cache);
#else
    if (!stream && n < 64) {
        EachRow(s, ss, d, ds, n, h, [](const uint8_t* a, uint8_t* b, size_t m) { PiecesFwd(a, b, m); });
        return;
    }
    stream = stream || Streams(total, cache);
#endif
    if (stream) {
        EachRow(s, ss, d, ds, n, h, StreamRow);
        FlushStream();
    } else {
        EachRow(s, ss, d, ds, n, h, CachedRow);
    }
}

#endif

// ---- the SSE2 row kernel ------------------------------------------------------

// Fewer than 64 bytes: 8-byte pieces, then 4, 2 and 1.
static inline void ShortJ2(const uint8_t* s, uint8_t* d, size_t n) {
    for (; n >= 8; n -= 8, s += 8, d += 8) Mv<8>(s, d);
    PiecesFwd(s, d, n);
}


void CopyRowJ2(const uint8_t* s, uint8_t* d, size_t n, bool stream) {
    if (n < 64) return ShortJ2(s, d, n);
    if ((uintptr_t)d & 15) {
        StoreU(d, LoadU(U8x16(), s));
        const size_t a = 16 - ((uintptr_t)d & 15);
        s += a, d += a, n -= a;
        if (n < 64) return ShortJ2(s, d, n);
    }
    if (stream) {
        for (; n >= 64; n -= 64, s += 64, d += 64) {
            const __m128i a = LoadHalves(U8x16(), s), b = LoadHalves(U8x16(), s + 16);
            const __m128i c = LoadHalves(U8x16(), s + 32), e = LoadHalves(U8x16(), s + 48);
            Stream(d, a), Stream(d + 16, b), Stream(d + 32, c), Stream(d + 48, e);
        }
        FlushStream();
    } else if (((uintptr_t)s & 15) == 0) {
        Blocks<U8x16, Aligned<U8x16>>(s, d, n);
    } else if (((uintptr_t)s & 7) == 4) {
        Blocks<U8x16, Quads>(s, d, n);
    } else {
        Blocks<U8x16, Halves>(s, d, n);
    }
    ShortJ2(s, d, n);
}

}  // namespace img
KZR_END

using namespace kzr::KZR_BUILD::img;

extern "C" {

KZRAPI KzrStatusCode KZR_FN(kzriCopy_32f_C1R)(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                              KzrRoiSize roiSize) {
    const KzrStatusCode st = CheckRegion(pSrc, pDst, roiSize);
    if (st != kzrStsNoErr) return st;
    const uint8_t* s = (const uint8_t*)pSrc;
    uint8_t* d = (uint8_t*)pDst;
    size_t n = 4 * (size_t)roiSize.width, h = (size_t)roiSize.height;
#if KZR_IS_J2
    const uint64_t total = (uint64_t)n * h;
    const bool stream = total > 1 * MiB;
    if ((int64_t)srcStep == (int64_t)n && (int64_t)dstStep == (int64_t)n) n = (size_t)total, h = 1;
    for (size_t y = 0; y < h; ++y, s += srcStep, d += dstStep) CopyRowJ2(s, d, n, stream);
#else
    CopyRegion(s, srcStep, d, dstStep, n, h, Leaf2CacheSize);
#endif
    return kzrStsNoErr;
}

#if !KZR_IS_J2
KZRAPI void KZR_FN(owniCopy8uas)(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, int widthBytes,
                                 int height) {
    if (widthBytes > 0 && height > 0)
        CopyRegion(pSrc, srcStep, pDst, dstStep, (size_t)widthBytes, (size_t)height, Leaf2CacheSize);
}
#endif

KZRAPI void KZR_FN(owniCopy_8u_C1_J2)(const uint8_t* pSrc, uint8_t* pDst, int len, int nonTemporal) {
    if (len > 0) CopyRowJ2(pSrc, pDst, (size_t)len, nonTemporal != 0);
}

// The source in the top-left corner of a dense W x H block, zeros elsewhere.
KZRAPI void KZR_FN(owniClipRectZeroTail_32f_C1R)(const float* pSrc, int srcStep, KzrRoiSize srcRoi, float* pDst,
                                                 KzrRoiSize dstRoi) {
    const int W = dstRoi.width, w = srcRoi.width, h = srcRoi.height;
    const int dstStep = (int)(4 * (int64_t)W);
    (void)KZR_FN(kzriCopy_32f_C1R)(pSrc, srcStep, pDst, dstStep, srcRoi);
    if (W > w) (void)KZR_FN(kzriSet_32f_C1R)(0.0f, pDst + w, dstStep, KzrRoiSize{W - w, h});
    if (dstRoi.height > h && W > 0) {
        // The tail rows, in pieces whose float count fits an int.
        const size_t rows = (size_t)(dstRoi.height - h);
        const size_t perCall = (size_t)INT32_MAX / (size_t)W;
        float* p = pDst + (size_t)h * (size_t)W;
        for (size_t done = 0; done < rows;) {
            const size_t k = rows - done < perCall ? rows - done : perCall;
            (void)KZR_FN(kzrsZero_32f)(p, (int)(k * (size_t)W));
            p += k * (size_t)W, done += k;
        }
    }
}

}  // extern "C"
