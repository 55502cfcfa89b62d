// Private interface of the image copy and fill row engines.
//
// A row is a byte range; every engine reads and writes exactly the bytes of
// the rows it is given (no load reaches past a row's end, none starts before
// its first byte), so regions next to unmapped memory are safe. Byte counts
// are size_t: a region whose total does not fit in 32 bits is still handled.
// Streaming (non-temporal) stores are weakly ordered: every path that issues
// them ends with one store fence.
#ifndef PICOPY_IMPL_H
#define PICOPY_IMPL_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kzr_build.h"
#include "kzr_lanes.h"

KZR_BEGIN
namespace img {

using namespace lanes;

constexpr size_t KiB = 1024, MiB = 1024 * 1024;

// ---- small moves -----------------------------------------------------------

// N bytes, any alignment; the whole piece is loaded before it is stored.
template <size_t N>
inline void Mv(const uint8_t* s, uint8_t* d) {
    uint8_t t[N];
    memcpy(t, s, N);
    memcpy(d, t, N);
}

// Fewer than 64 bytes, forward, one piece for each set bit of n.
inline void PiecesFwd(const uint8_t*& s, uint8_t*& d, size_t n) {
    if (n & 32) Mv<32>(s, d), s += 32, d += 32;
    if (n & 16) Mv<16>(s, d), s += 16, d += 16;
    if (n & 8) Mv<8>(s, d), s += 8, d += 8;
    if (n & 4) Mv<4>(s, d), s += 4, d += 4;
    if (n & 2) Mv<2>(s, d), s += 2, d += 2;
    if (n & 1) Mv<1>(s, d), s += 1, d += 1;
}

// n bytes one at a time.
inline void Bytes1(const uint8_t* s, uint8_t* d, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        __asm__ volatile("");  // keep it a byte loop
        d[i] = s[i];
    }
}

// Reads one byte of every 64-byte line, so that the lines are in cache
// before a streaming copy reads them again.
inline void TouchForward(const uint8_t* s, size_t n) {
    for (size_t i = 0; i < n; i += 64) (void)*(const volatile uint8_t*)(s + i);
}
inline void TouchBackward(const uint8_t* s, size_t n) {
    for (size_t i = n; i > 0;) {
        i = i > 64 ? i - 64 : 0;
        (void)*(const volatile uint8_t*)(s + i);
    }
}

// ---- row engines -----------------------------------------------------------

// Size in bytes of the largest cache, or 0 when it is not known.
typedef size_t (*CacheSizeFn)();

// From CPUID leaf 2 of a "GenuineDravn" processor (the first table
// descriptor among the leaf's bytes), or 0. Asked afresh on every call.
size_t Leaf2CacheSize();

// owniCopy8uas of the build: a byte region (rows of widthBytes bytes, any
// steps). The SSSE3, SSE4 and AVX builds share one form, the low-power
// build has its own. The streaming choice asks `cache` (Leaf2CacheSize in
// the library), so that tests can drive the streaming paths; it never
// changes the bytes written.
void CopyRegion(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t widthBytes, size_t height,
                CacheSizeFn cache);

// owniCopy_8u_C1_J2: one row.
void CopyRowJ2(const uint8_t* s, uint8_t* d, size_t n, bool stream);

// The fill row kernels: n bytes (whole pixels of P bytes) from a pattern of
// the pixel repeated (at least 32 bytes; 64 for the three-channel forms).
template <int P>
void FillRow(const uint8_t* pattern, uint8_t* d, size_t n, bool stream);

// Instances the exports use.
extern template void FillRow<1>(const uint8_t*, uint8_t*, size_t, bool);
extern template void FillRow<2>(const uint8_t*, uint8_t*, size_t, bool);
extern template void FillRow<3>(const uint8_t*, uint8_t*, size_t, bool);
extern template void FillRow<4>(const uint8_t*, uint8_t*, size_t, bool);
extern template void FillRow<6>(const uint8_t*, uint8_t*, size_t, bool);
extern template void FillRow<8>(const uint8_t*, uint8_t*, size_t, bool);
extern template void FillRow<12>(const uint8_t*, uint8_t*, size_t, bool);
extern template void FillRow<16>(const uint8_t*, uint8_t*, size_t, bool);

// The checks of most image entries: null pointers, then sizes below 1.
inline KzrStatusCode CheckRegion(const void* a, const void* b, KzrRoiSize roi) {
    if (a == nullptr || b == nullptr) return kzrStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1) return kzrStsSizeErr;
    return kzrStsNoErr;
}

// Row pointer y rows down a region.
template <class T>
inline T* RowAt(T* p, ptrdiff_t step, size_t y) {
    return (T*)((uint8_t*)p + step * (ptrdiff_t)y);
}
template <class T>
inline const T* RowAt(const T* p, ptrdiff_t step, size_t y) {
    return (const T*)((const uint8_t*)p + step * (ptrdiff_t)y);
}

}  // namespace img
KZR_END

#endif  // PICOPY_IMPL_H
