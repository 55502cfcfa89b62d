// Vector zero and fill kernels.
//
// The SSE builds bring the destination to a 16-byte boundary and store
// aligned 64-byte blocks; a vector larger than the largest cache is written
// with non-temporal stores instead, so that it does not evict the cache.
// The AVX build has a cached-store kernel per element size and a streaming
// kernel that its entries choose for large vectors.
#include "pscopy_impl.h"

KZR_BEGIN
namespace copy {

#if !KZR_IS_J7

// From a 16-byte-aligned d: 64-byte blocks, 16-byte stores, the short rule.
template <int E>
static inline void AlignedFill(uint8_t* d, size_t n, __m128i p) {
    for (; n >= 64; n -= 64, d += 64) {
        Store(d, p);
        Store(d + 16, p);
        Store(d + 32, p);
        Store(d + 48, p);
    }
    for (; n >= 16; n -= 16, d += 16) Store(d, p);
    FillShort<E>(d, n, p);
}

// From a 16-byte-aligned d: whole 16-byte chunks with non-temporal stores,
// a store fence, the short rule for the rest.
template <int E>
static inline void StreamFill(uint8_t* d, size_t n, __m128i p) {
    uint8_t* const end = d + (n & ~(size_t)15);
    for (; d != end; d += 16) Stream(d, p);
    FlushStream();
    FillShort<E>(d, n & 15, p);
}

// Clears n bytes (any alignment).
void ZeroBytes(uint8_t* d, size_t n, CacheSizeFn cache) {
    const __m128i z = Zero(U8x16());
    if (n < 16) {
        FillShort<1>(d, n, z);
        return;
    }
    const size_t a = (0 - (uintptr_t)d) & 15;
    if (a & 1) StoreN<1>(d, z), d += 1;
    if (a & 2) StoreN<2>(d, z), d += 2;
    if (a & 4) StoreN<4>(d, z), d += 4;
    if (a & 8) StoreN<8>(d, z), d += 8;
    n -= a;
    if (n >= 64) {
        if (n > 512 * KiB) {
            const size_t S = cache();
            if (S != 0 && n >= S) return StreamFill<1>(d, n, z);
        }
    }
    AlignedFill<1>(d, n, z);
}

#endif  // !KZR_IS_J7

#if KZR_IS_J2 || KZR_IS_J5 || KZR_IS_J6

// Fills `bytes` bytes from d, a multiple of the element size E, with the
// pattern p of period E. More than 1 MiB: single elements up to a 16-byte
// boundary, then non-temporal stores when the data exceeds the cache.
template <int E>
static void FillFrom(uint8_t* d, size_t bytes, __m128i p, CacheSizeFn cache) {
    if (bytes > 1 * MiB) {
        for (; ((uintptr_t)d & 15) != 0; d += E, bytes -= E) StoreN<E>(d, p);
        const size_t S = cache();
        if (S != 0 && bytes > S) return StreamFill<E>(d, bytes, p);
    }
    if (bytes < 16) {
        FillShort<E>(d, bytes, p);
        return;
    }
    const size_t a = (0 - (uintptr_t)d) & 15;
    if (a != 0) {
        StoreU(d, p);
        d += a;
        bytes -= a;
    }
    AlignedFill<E>(d, bytes, p);
}

// Fills count elements of E bytes (p: the element repeated). A destination
// that is not a multiple of half an element (for 16-bit elements: an odd
// one) is filled element by element. One half an element off: the first and
// the last element get the value, and the rest is the same fill half an
// element later, with the pattern rotated by half an element.
template <int E>
static void FillElements(uint8_t* d, size_t count, __m128i p, CacheSizeFn cache) {
    const uintptr_t a = (uintptr_t)d;
    if (a & (E == 2 ? 1 : E / 2 - 1)) {
        FillEach<E>(d, count, p);
        return;
    }
    if (E > 2 && (a & (E / 2))) {
        StoreN<E>(d, p);
        StoreN<E>(d + E * (count - 1), p);
        if (--count == 0) return;
        d += E / 2;
        p = Or(ShiftRightBytes<E / 2>(p), ShiftLeftBytes<16 - E / 2>(p));
    }
    FillFrom<E>(d, count * E, p, cache);
}

void Fill16(uint16_t v, uint8_t* d, size_t count, CacheSizeFn cache) {
    FillElements<2>(d, count, Set1(U16x8(), v), cache);
}

void Fill32(uint32_t v, uint8_t* d, size_t count, CacheSizeFn cache) {
    FillElements<4>(d, count, Set1(U32x4(), v), cache);
}

void Fill64(uint64_t v, uint8_t* d, size_t count, CacheSizeFn cache) {
    FillElements<8>(d, count, Set1(U64x2(), v), cache);
}

void Fill64c(uint64_t re, uint64_t im, uint8_t* d, size_t count, CacheSizeFn cache) {
    FillElements<16>(d, count, InterleaveLower(U64x2(), LoadN<1>(U64x2(), &re), LoadN<1>(U64x2(), &im)), cache);
}

#endif  // j2, j5, j6

#if KZR_IS_J7

// The fill pattern travels between the helpers in a 16-byte register, so no
// 32-byte value crosses a call and every function clears the upper register
// halves before it returns (no AVX-to-SSE transition for the caller); each
// helper joins it to a 32-byte pattern.
// The last 8, 4, 2 and 1 bytes by the bits of n.
static inline void FillBitsJ7(uint8_t* d, size_t n, __m128i q) {
    if (n & 8) StoreN<8>(d, q), d += 8;
    if (n & 4) StoreN<4>(d, q), d += 4;
    if (n & 2) StoreN<2>(d, q), d += 2;
    if (n & 1) StoreN<1>(d, q);
}

// Below 256 bytes: one store for each set bit of n, largest first.
static inline void FillSmallJ7(uint8_t* d, size_t n, __m128i q) {
    const __m256i p = Join(q, q);
    if (n & 128) {
        StoreU(d, p);
        StoreU(d + 32, p);
        StoreU(d + 64, p);
        StoreU(d + 96, p);
        d += 128;
    }
    if (n & 64) {
        StoreU(d, p);
        StoreU(d + 32, p);
        d += 64;
    }
    if (n & 32) StoreU(d, p), d += 32;
    if (n & 16) StoreU(d, q), d += 16;
    FillBitsJ7(d, n, q);
}

// n bytes from d, both multiples of the pattern's period.
static void FillJ7(uint8_t* d, size_t n, __m128i q) {
    const __m256i p = Join(q, q);
    if (n < 256) {
        FillSmallJ7(d, n, q);
        return;
    }
    const size_t a = (0 - (uintptr_t)d) & 31;
    if (a != 0) {
        StoreU(d, p);
        d += a;
        n -= a;
    }
    if (n < 32 * KiB) {
        for (; n >= 256; n -= 256, d += 256)
            for (int k = 0; k < 256; k += 32) Store(d + k, p);
        FillSmallJ7(d, n, q);
        return;
    }
    // Large: the odd end first, then aligned 64-byte blocks from the end back.
    if (n & 63) {
        StoreU(d + n - 64, p);
        StoreU(d + n - 32, p);
    }
    for (uint8_t* e = d + (n & ~(size_t)63); e != d;) {
        e -= 64;
        Store(e, p);
        Store(e + 32, p);
    }
}

// Streaming fill of n bytes: one unaligned 64-byte store up to a 64-byte
// boundary, 64-byte non-temporal blocks, the tail by the bits of the count.
static void StreamFillJ7(uint8_t* d, size_t n, __m128i q) {
    const __m256i p = Join(q, q);
    const size_t a = (0 - (uintptr_t)d) & 63;
    if (a != 0) {
        StoreU(d, p);
        StoreU(d + 32, p);
        d += a;
        n -= a;
    }
    for (; n >= 64; n -= 64, d += 64) {
        Stream(d, p);
        Stream(d + 32, p);
    }
    if (n & 32) Stream(d, p), d += 32;
    if (n & 16) Stream(d, q), d += 16;
    FillBitsJ7(d, n, q);
    FlushStream();
}

void ZeroBytesJ7(uint8_t* d, size_t n) { FillJ7(d, n, Zero(U8x16())); }

void Fill8J7(uint8_t v, uint8_t* d, size_t count) { FillJ7(d, count, Set1(U8x16(), v)); }

// A destination that is not a multiple of the element size: element by element.
template <int E>
static inline void FillElementsJ7(uint8_t* d, size_t count, __m128i q) {
    if ((uintptr_t)d & (E - 1)) FillEach<E>(d, count, q);
    else FillJ7(d, count * E, q);
}

void Fill16J7(uint16_t v, uint8_t* d, size_t count) { FillElementsJ7<2>(d, count, Set1(U16x8(), v)); }

void Fill32J7(uint32_t v, uint8_t* d, size_t count) { FillElementsJ7<4>(d, count, Set1(U32x4(), v)); }

// The streaming kernels stream above 2 MiB when the vector also exceeds the
// cache; otherwise they are the cached-store kernels.
static bool StreamsJ7(size_t n, CacheSizeFn cache) {
    if (n <= 2 * MiB) return false;
    const size_t S = cache();
    return S != 0 && n > S;
}

void ZeroBytes(uint8_t* d, size_t n, CacheSizeFn cache) {
    if (StreamsJ7(n, cache)) StreamFillJ7(d, n, Zero(U8x16()));
    else ZeroBytesJ7(d, n);
}

void Fill32(uint32_t v, uint8_t* d, size_t count, CacheSizeFn cache) {
    if (((uintptr_t)d & 3) == 0 && StreamsJ7(count * 4, cache))
        StreamFillJ7(d, count * 4, Set1(U32x4(), v));
    else
        Fill32J7(v, d, count);
}

#endif  // KZR_IS_J7

}  // namespace copy
KZR_END
