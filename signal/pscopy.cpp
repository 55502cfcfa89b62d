// Vector copy kernels.
//
// Each build has its own way to memory bandwidth: j4/j6 realign a source
// that is a multiple of 4 with byte shifts and choose the copy direction
// from the low address bits of aligned buffers (avoiding loads that alias
// earlier stores within a 4 KiB page); j2 reads misaligned sources in 8-byte
// halves; j5 copies forward in 128-byte blocks; j7 uses unaligned 32-byte
// moves and, for vectors larger than the cache, 32-byte non-temporal stores. Vectors
// larger than the cache are streamed in the SSE builds too, after reading
// each 256 KiB chunk of the source once line by line.
#include "pscopy_impl.h"

KZR_BEGIN
namespace copy {

#if !KZR_IS_J7

// 16 source bytes: one load, or two 8-byte loads where unaligned 16-byte
// loads are slow (j2, j5).
template <bool Aligned>
static inline __m128i Load16(const uint8_t* s) {
    if (Aligned) return Load(U8x16(), s);
#if KZR_IS_J2 || KZR_IS_J5
    return LoadHalves(U8x16(), s);
#else
    return LoadU(U8x16(), s);
#endif
}

// 64-byte blocks into a 16-byte-aligned destination.
template <bool Aligned>
static inline void Blocks64(const uint8_t*& s, uint8_t*& d, size_t& n) {
    for (; n >= 64; n -= 64, s += 64, d += 64) {
        const __m128i a = Load16<Aligned>(s), b = Load16<Aligned>(s + 16);
        const __m128i c = Load16<Aligned>(s + 32), e = Load16<Aligned>(s + 48);
        Store(d, a);
        Store(d + 16, b);
        Store(d + 32, c);
        Store(d + 48, e);
    }
}

#endif

#if KZR_IS_J2 || KZR_IS_J4 || KZR_IS_J6

// Below 64 bytes.
static inline void CopyShort(const uint8_t* s, uint8_t* d, size_t n) {
#if KZR_IS_J2
    // 4-byte words from the end backwards, then the first 0 to 3 bytes.
    const size_t r = n & 3;
    for (size_t e = n; e >= r + 4; e -= 4) Mv4(s + e - 4, d + e - 4);
    for (size_t i = r; i > 0; --i) Mv1(s + i - 1, d + i - 1);
#else
    // 32, 16, 8 and 4 bytes by the bits of n, then the last bytes from the end.
    if (n & 32) Mv32(s, d), s += 32, d += 32;
    if (n & 16) Mv16(s, d), s += 16, d += 16;
    if (n & 8) Mv8(s, d), s += 8, d += 8;
    if (n & 4) Mv4(s, d), s += 4, d += 4;
    for (size_t i = n & 3; i > 0; --i) Mv1(s + i - 1, d + i - 1);
#endif
}

// Both pointers 16-byte aligned, forward.
static void CopyAlignedForward(const uint8_t* s, uint8_t* d, size_t n) {
    Blocks64<true>(s, d, n);
    if (n & 32) {
        const __m128i a = Load(U8x16(), s);
        const __m128i b = Load(U8x16(), s + 16);
        Store(d, a);
        Store(d + 16, b);
        s += 32, d += 32;
    }
    if (n & 16) Store(d, Load(U8x16(), s)), s += 16, d += 16;
    if (n & 8) Mv8(s, d), s += 8, d += 8;
    if (n & 4) Mv4(s, d), s += 4, d += 4;
    if (n & 2) Mv2(s, d), s += 2, d += 2;
    if (n & 1) Mv1(s, d);
}

// Non-temporal copy of n bytes into a 16-byte-aligned destination: the
// source is read once per `line` bytes ahead of each 256 KiB chunk (the last
// partial chunk from its end backwards), then copied 16 bytes at a time.
static void StreamCopy(const uint8_t* s, uint8_t* d, size_t n, size_t line) {
    const size_t kChunk = 256 * KiB;
    size_t part = kChunk;
    for (bool last = false; !last; s += part, d += part, n -= part) {
        if (n >= kChunk) {
            TouchForward(s, kChunk, line);
        } else {
            last = true;
            part = n & ~(size_t)15;
            TouchBackward(s, n, line);
        }
        for (size_t i = 0; i < part; i += 16)
            Stream(d + i, LoadU(U8x16(), s + i));
    }
    FlushStream();
    CopyShort(s, d, n);
}

#endif  // j2, j4, j6

#if KZR_IS_J4 || KZR_IS_J6

// Both aligned, backward: the odd end by the bits of n, then 64-byte blocks
// from the end toward the start.
static void CopyAlignedBackward(const uint8_t* s, uint8_t* d, size_t n) {
    size_t m = n;
    if (m & 1) m -= 1, Mv1(s + m, d + m);
    if (m & 2) m -= 2, Mv2(s + m, d + m);
    if (m & 4) m -= 4, Mv4(s + m, d + m);
    if (m & 8) m -= 8, Mv8(s + m, d + m);
    if (m & 16) m -= 16, Store(d + m, Load(U8x16(), s + m));
    if (m & 32) {
        m -= 32;
        const __m128i a = Load(U8x16(), s + m);
        const __m128i b = Load(U8x16(), s + m + 16);
        Store(d + m, a);
        Store(d + m + 16, b);
    }
    while (m != 0) {
        m -= 64;
        const __m128i a = Load(U8x16(), s + m);
        const __m128i b = Load(U8x16(), s + m + 16);
        const __m128i c = Load(U8x16(), s + m + 32);
        const __m128i e = Load(U8x16(), s + m + 48);
        Store(d + m, a);
        Store(d + m + 16, b);
        Store(d + m + 32, c);
        Store(d + m + 48, e);
    }
}

// Destination aligned, source K bytes past a 16-byte boundary (K = 4, 8,
// 12): the first 16 bytes unaligned, then aligned loads joined by a byte
// shift. Each step's last aligned load reaches 16 - K bytes past the step's
// 64 source bytes, so the steps run only while those bytes are still the
// caller's; a last block of 64 takes unaligned loads instead.
template <int K>
static void CopyRealigned(const uint8_t* s, uint8_t* d, size_t n) {
    Mv16(s, d);
    s += 16, d += 16, n -= 16;
    const uint8_t* sa = s - K;
    __m128i prev = Load(U8x16(), sa);
    for (; n >= 64 + 16 - K; n -= 64, sa += 64, d += 64) {
        const __m128i a = Load(U8x16(), sa + 16);
        const __m128i b = Load(U8x16(), sa + 32);
        const __m128i c = Load(U8x16(), sa + 48);
        const __m128i e = Load(U8x16(), sa + 64);
        Store(d, CombineShiftRightBytes<K>(a, prev));
        Store(d + 16, CombineShiftRightBytes<K>(b, a));
        Store(d + 32, CombineShiftRightBytes<K>(c, b));
        Store(d + 48, CombineShiftRightBytes<K>(e, c));
        prev = e;
    }
    s = sa + K;
    Blocks64<false>(s, d, n);
    CopyShort(s, d, n);
}

#endif  // j4, j6

#if KZR_IS_J2 || KZR_IS_J4 || KZR_IS_J6

void CopyBytes(const uint8_t* s, uint8_t* d, size_t n, CacheSizeFn cache) {
    if (n < 64) {
        CopyShort(s, d, n);
        return;
    }
    const bool dstAligned = ((uintptr_t)d & 15) == 0;
    if (!dstAligned) {
        const size_t a = 16 - ((uintptr_t)d & 15);
        Mv16(s, d);
        s += a, d += a, n -= a;
        if (n < 64) {
            CopyShort(s, d, n);
            return;
        }
    }
    const bool srcAligned = ((uintptr_t)s & 15) == 0;
#if KZR_IS_J2
    const size_t streamMin = 128 * KiB + 1, touchLine = 32;
#else
    const size_t streamMin = 1 * MiB, touchLine = 64;
#endif
    if (n >= streamMin && (dstAligned || !srcAligned)) {
        const size_t S = cache();
        if (S != 0 && n >= S / 2) {
            StreamCopy(s, d, n, touchLine);
            return;
        }
    }
    if (srcAligned) {
#if KZR_IS_J2
        CopyAlignedForward(s, d, n);
#else
        // Forward only when the source lies a little above the destination
        // within the page (or far below it); otherwise backward, so that
        // loads do not follow stores to the same page offset.
        const ptrdiff_t delta = (ptrdiff_t)((uintptr_t)s & 0xFFF) - (ptrdiff_t)((uintptr_t)d & 0xFFF);
        if ((delta >= 1 && delta <= 160) || delta < -3936) CopyAlignedForward(s, d, n);
        else CopyAlignedBackward(s, d, n);
#endif
        return;
    }
#if !KZR_IS_J2
    switch ((uintptr_t)s & 15) {
        case 4: CopyRealigned<4>(s, d, n); return;
        case 8: CopyRealigned<8>(s, d, n); return;
        case 12: CopyRealigned<12>(s, d, n); return;
        default: break;
    }
#endif
    Blocks64<false>(s, d, n);
    CopyShort(s, d, n);
}

#endif  // j2, j4, j6

#if KZR_IS_J5

// Below 16 bytes: 8 and 4 by the bits of n, then the last bytes from the end.
static inline void CopyShortJ5(const uint8_t* s, uint8_t* d, size_t n) {
    if (n & 8) Mv8(s, d), s += 8, d += 8;
    if (n & 4) Mv4(s, d), s += 4, d += 4;
    for (size_t i = n & 3; i > 0; --i) Mv1(s + i - 1, d + i - 1);
}

// Below 128 bytes into an aligned destination: 64, 32, 16, then the rest.
template <bool Aligned>
static inline void CopyTailJ5(const uint8_t* s, uint8_t* d, size_t n) {
    for (size_t k = 64; k >= 16; k >>= 1) {
        if (n & k) {
            for (size_t i = 0; i < k; i += 16)
                Store(d + i, Load16<Aligned>(s + i));
            s += k, d += k;
        }
    }
    CopyShortJ5(s, d, n & 15);
}

template <bool Aligned>
static inline void CopyBlocksJ5(const uint8_t* s, uint8_t* d, size_t n) {
    for (; n >= 128; n -= 128, s += 128, d += 128)
        for (int i = 0; i < 128; i += 16) Store(d + i, Load16<Aligned>(s + i));
    CopyTailJ5<Aligned>(s, d, n);
}

void CopyBytes(const uint8_t* s, uint8_t* d, size_t n, CacheSizeFn cache) {
    if (n < 16) {
        CopyShortJ5(s, d, n);
        return;
    }
    const size_t a = (0 - (uintptr_t)d) & 15;
    if (a & 1) Mv1(s, d), s += 1, d += 1;
    if (a & 2) Mv2(s, d), s += 2, d += 2;
    if (a & 4) Mv4(s, d), s += 4, d += 4;
    if (a & 8) Mv8(s, d), s += 8, d += 8;
    n -= a;
    if (n > 128 * KiB) {
        const size_t S = cache();
        if (S != 0 && n > S / 2) {
            const size_t whole = n & ~(size_t)15;
            for (size_t i = 0; i < whole; i += 16)
                Stream(d + i, LoadU(U8x16(), s + i));
            FlushStream();
            CopyShortJ5(s + whole, d + whole, n & 15);
            return;
        }
    }
    if (((uintptr_t)s & 15) == 0) CopyBlocksJ5<true>(s, d, n);
    else CopyBlocksJ5<false>(s, d, n);
}

#endif  // KZR_IS_J5

#if KZR_IS_J7

// Below 64 bytes: 32, 16, 8, 4, 2 and 1 by the bits of n.
static inline void CopySmallJ7(const uint8_t* s, uint8_t* d, size_t n) {
    if (n & 32) Mv32(s, d), s += 32, d += 32;
    if (n & 16) Mv16(s, d), s += 16, d += 16;
    if (n & 8) Mv8(s, d), s += 8, d += 8;
    if (n & 4) Mv4(s, d), s += 4, d += 4;
    if (n & 2) Mv2(s, d), s += 2, d += 2;
    if (n & 1) Mv1(s, d);
}

// Forward 64-byte blocks, all loads of a block before its stores.
void CopyBytesJ7(const uint8_t* s, uint8_t* d, size_t n) {
    for (; n >= 64; n -= 64, s += 64, d += 64) {
        const __m256i a = LoadU(U8x32(), s);
        const __m256i b = LoadU(U8x32(), s + 32);
        StoreU(d, a);
        StoreU(d + 32, b);
    }
    CopySmallJ7(s, d, n);
}

// Above 1 MiB and the cache: 64-byte blocks of 32-byte non-temporal stores.
void CopyBytes(const uint8_t* s, uint8_t* d, size_t n, CacheSizeFn cache) {
    size_t S = 0;
    if (n <= 1 * MiB || (S = cache()) == 0 || n <= S) {
        CopyBytesJ7(s, d, n);
        return;
    }
    const size_t a = (0 - (uintptr_t)d) & 63;
    if (a != 0) {
        Mv32(s, d);
        Mv32(s + 32, d + 32);
        s += a, d += a, n -= a;
    }
    for (; n >= 64; n -= 64, s += 64, d += 64) {
        const __m256i x = LoadU(U8x32(), s);
        const __m256i y = LoadU(U8x32(), s + 32);
        Stream(d, x);
        Stream(d + 32, y);
    }
    if (n & 32) Stream(d, LoadU(U8x32(), s)), s += 32, d += 32;
    if (n & 16) Stream(d, LoadU(U8x16(), s)), s += 16, d += 16;
    if (n & 8) Mv8(s, d), s += 8, d += 8;
    if (n & 4) Mv4(s, d), s += 4, d += 4;
    if (n & 2) Mv2(s, d), s += 2, d += 2;
    if (n & 1) Mv1(s, d);
    FlushStream();
}

#endif  // KZR_IS_J7

}  // namespace copy
KZR_END
