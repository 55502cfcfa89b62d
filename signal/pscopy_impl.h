// Private interface of the vector zero, fill and copy kernels.
//
// Every kernel works on a byte count of type size_t, so vectors whose byte
// count does not fit in 32 bits are still handled whole. The choice between
// cached and streaming stores asks a cache-size function, passed in, so that
// the streaming paths can be driven with any cache size; it never changes
// the bytes written.
#ifndef PSCOPY_IMPL_H
#define PSCOPY_IMPL_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kzr_build.h"
#include "kzr_lanes.h"

KZR_BEGIN
namespace copy {

using namespace lanes;

// Size in bytes of the largest cache, or 0 when it is not known.
typedef size_t (*CacheSizeFn)();

// Leaf-2 descriptor lookup of the SSE builds, done afresh at every call.
size_t CpuidCacheSize();
#if KZR_IS_J7
// The runtime's cached answer (kzrGetMaxCacheSizeB).
size_t RuntimeCacheSize();
#endif

constexpr size_t KiB = 1024, MiB = 1024 * 1024;

// ownsZero_8u: the streaming kernel of j7, the one kernel of the SSE builds.
void ZeroBytes(uint8_t* d, size_t n, CacheSizeFn cache);
// ownsCopy_8u of the build.
void CopyBytes(const uint8_t* s, uint8_t* d, size_t n, CacheSizeFn cache);
#if !KZR_IS_J4
// ownsSet_32s of the build (count of 32-bit elements).
void Fill32(uint32_t v, uint8_t* d, size_t count, CacheSizeFn cache);
#endif
#if KZR_IS_J2 || KZR_IS_J5 || KZR_IS_J6
void Fill16(uint16_t v, uint8_t* d, size_t count, CacheSizeFn cache);
void Fill64(uint64_t v, uint8_t* d, size_t count, CacheSizeFn cache);
void Fill64c(uint64_t re, uint64_t im, uint8_t* d, size_t count, CacheSizeFn cache);
#endif
#if KZR_IS_J7
// The cached-store kernels of j7 (the *_J7 kernels).
void ZeroBytesJ7(uint8_t* d, size_t n);
void Fill8J7(uint8_t v, uint8_t* d, size_t count);
void Fill16J7(uint16_t v, uint8_t* d, size_t count);
void Fill32J7(uint32_t v, uint8_t* d, size_t count);
void CopyBytesJ7(const uint8_t* s, uint8_t* d, size_t n);
#endif

// ---- small moves and stores ------------------------------------------------

inline void Mv1(const uint8_t* s, uint8_t* d) { *d = *s; }
inline void Mv2(const uint8_t* s, uint8_t* d) { uint16_t x; memcpy(&x, s, 2); memcpy(d, &x, 2); }
inline void Mv4(const uint8_t* s, uint8_t* d) { uint32_t x; memcpy(&x, s, 4); memcpy(d, &x, 4); }
inline void Mv8(const uint8_t* s, uint8_t* d) { StoreN<8>(d, LoadN<8>(U8x16(), s)); }
inline void Mv16(const uint8_t* s, uint8_t* d) { StoreU(d, LoadU(U8x16(), s)); }
inline void Mv32(const uint8_t* s, uint8_t* d) {
    const __m128i a = LoadU(U8x16(), s);
    const __m128i b = LoadU(U8x16(), s + 16);
    StoreU(d, a);
    StoreU(d + 16, b);
}

// count elements of E bytes of a pattern, one by one.
template <int E>
inline void FillEach(uint8_t* d, size_t count, __m128i p) {
    for (size_t i = 0; i < count; ++i) StoreN<E>(d + E * i, p);
}

// Fewer than 16 bytes of a pattern whose period E divides r: two overlapping
// stores of 8 or of 4 bytes, else single elements.
template <int E>
inline void FillShort(uint8_t* d, size_t r, __m128i p) {
    if (r >= 8) {
        if (r > 8) StoreN<8>(d, p);
        StoreN<8>(d + r - 8, p);
    } else if (r >= 4) {
        if (r > 4) StoreN<4>(d, p);
        StoreN<4>(d + r - 4, p);
    } else if (E == 1) {
        for (size_t i = 0; i < r; ++i) StoreN<1>(d + i, p);
    } else if (r == 2) {
        StoreN<2>(d, p);
    }
}

// Reads one byte of every `line` bytes so the lines are in cache before a
// streaming copy reads them again.
inline void TouchForward(const uint8_t* s, size_t n, size_t line) {
    for (size_t i = 0; i < n; i += line) (void)*(const volatile uint8_t*)(s + i);
}
inline void TouchBackward(const uint8_t* s, size_t n, size_t line) {
    for (size_t i = n; i > 0;) {
        i = i > line ? i - line : 0;
        (void)*(const volatile uint8_t*)(s + i);
    }
}

}  // namespace copy
KZR_END

#endif  // PSCOPY_IMPL_H
