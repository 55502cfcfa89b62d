// Vector zero, fill and copy: checked entries, the exported kernels and the
// cache-size lookups that decide between cached and streaming stores.
#include "kzr_cachecodes.h"
#include "pscopy_impl.h"

// Checks arguments, turns lengths into size_t counts and passes them to the zero, fill and copy
// kernels, together with the function those kernels may call for the cache size. The kzrs entries
// test pointers before the length and return an error status without writing anything. The owns
// exports forward straight to one kernel, so a negative len would become a huge size_t there and
// has to be ruled out by the caller.
KZR_BEGIN
namespace copy {

// Leaf 2 of a "GenuineDravn" processor: the first size-code table entry whose
// descriptor appears among the leaf's descriptor bytes; 0 when none does.
size_t CpuidCacheSize() {
    if (!kzr_is_GenuineDravn()) return 0;
    uint32_t r[4];
    ownGetReg(r, 2, 0);
    // Leaf 2 fills four 4-byte registers, and the low byte of EAX is a count rather than a
    // descriptor, which leaves at most 15.
    uint8_t desc[15];
    const int nd = cache::Leaf2Descriptors(r, desc);
    // The table is the outer loop, so with several matching descriptors the table's order decides,
    // not the register order. The entry with descriptor 0 ends the table, hence zero bytes in desc
    // never match.
    for (const cache::DescriptorCode* e = cache::kSizeCodes; e->descriptor != 0; ++e)
        for (int k = 0; k < nd; ++k)
            if (desc[k] == e->descriptor) return cache::SizeOfCode(e->sizeCode);
    return 0;
}

#if KZR_IS_J7
size_t RuntimeCacheSize() {
    int size = 0;
    // Failure and non-positive sizes become 0 before the cast, since a negative int would turn
    // into an enormous cache size. CopyBytes takes 0 as a reason to keep to cached stores.
    if (kzrGetMaxCacheSizeB(&size) != kzrStsNoErr || size <= 0) return 0;
    return (size_t)size;
}
#endif

#if KZR_IS_J7
// Passed as a function, not as a value, so the lookup runs only once a kernel's own length test
// makes the answer matter.
#define KZR_CACHE_SIZE RuntimeCacheSize
#else
#define KZR_CACHE_SIZE CpuidCacheSize
#endif

// Takes the bit pattern, not the converted value: 1.0f gives 0x3F800000, and -0.0f keeps its sign
// bit.
static inline uint32_t FloatBits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// The entries' kernel choice: the AVX build takes its cached-store kernels
// up to 2 MiB (zero, fill) or 1 MiB (copy); the other builds have one kernel.
static inline void Zero(uint8_t* d, size_t n) {
#if KZR_IS_J7
    if (n <= 2 * MiB) return ZeroBytesJ7(d, n);
#endif
    ZeroBytes(d, n, KZR_CACHE_SIZE);
}

static inline void Copy(const uint8_t* s, uint8_t* d, size_t n) {
#if KZR_IS_J7
    // CopyBytes would pick the same kernel for these lengths; exactly 1 MiB still counts as
    // cached.
    if (n <= 1 * MiB) return CopyBytesJ7(s, d, n);
#endif
    CopyBytes(s, d, n, KZR_CACHE_SIZE);
}

}  // namespace copy
KZR_END

using namespace kzr::KZR_BUILD::copy;

extern "C" {

// ---- checked entries -----------------------------------------------------

KZRAPI KzrStatusCode KZR_FN(kzrsZero_8u)(uint8_t* pDst, int len) {
    if (pDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    Zero(pDst, (size_t)len);
    return kzrStsNoErr;
}

KZRAPI KzrStatusCode KZR_FN(kzrsZero_32f)(float* pDst, int len) {
    if (pDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    // The cast comes before the multiplication: 2^29 floats are 2^31 bytes, which an int product
    // could not hold.
    Zero((uint8_t*)pDst, (size_t)len * 4);
    return kzrStsNoErr;
}

#if !KZR_IS_J4
KZRAPI KzrStatusCode KZR_FN(kzrsSet_32f)(float val, float* pDst, int len) {
    if (pDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
#if KZR_IS_J7
    // The limit is in bytes, so 524288 floats are the last length for the cached kernel, while
    // both fill kernels take the count in elements.
    if ((size_t)len * 4 <= 2 * MiB) {
        Fill32J7(FloatBits(val), (uint8_t*)pDst, (size_t)len);
        return kzrStsNoErr;
    }
#endif
    Fill32(FloatBits(val), (uint8_t*)pDst, (size_t)len, KZR_CACHE_SIZE);
    return kzrStsNoErr;
}
#endif

KZRAPI KzrStatusCode KZR_FN(kzrsCopy_8u)(const uint8_t* pSrc, uint8_t* pDst, int len) {
    if (pSrc == nullptr || pDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    Copy(pSrc, pDst, (size_t)len);
    return kzrStsNoErr;
}

KZRAPI KzrStatusCode KZR_FN(kzrsCopy_32f)(const float* pSrc, float* pDst, int len) {
    if (pSrc == nullptr || pDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    Copy((const uint8_t*)pSrc, (uint8_t*)pDst, (size_t)len * 4);
    return kzrStsNoErr;
}

// ---- exported kernels (no checks; counts of at least 1) -------------------

KZRAPI void KZR_FN(ownsZero_8u)(uint8_t* pDst, int len) { ZeroBytes(pDst, (size_t)len, KZR_CACHE_SIZE); }

// Bypasses the length choice in Copy; in the AVX build CopyBytes makes the same test itself.
KZRAPI void KZR_FN(ownsCopy_8u)(const uint8_t* pSrc, uint8_t* pDst, int len) {
    CopyBytes(pSrc, pDst, (size_t)len, KZR_CACHE_SIZE);
}

#if !KZR_IS_J4
KZRAPI void KZR_FN(ownsSet_32s)(int32_t val, int32_t* pDst, int len) {
    Fill32((uint32_t)val, (uint8_t*)pDst, (size_t)len, KZR_CACHE_SIZE);
}
#endif

#if KZR_IS_J2 || KZR_IS_J5 || KZR_IS_J6
KZRAPI void KZR_FN(ownsSet_16u)(uint16_t val, uint16_t* pDst, int len) {
    Fill16(val, (uint8_t*)pDst, (size_t)len, KZR_CACHE_SIZE);
}

KZRAPI void KZR_FN(ownsSet_64s)(int64_t val, int64_t* pDst, int len) {
    Fill64((uint64_t)val, (uint8_t*)pDst, (size_t)len, KZR_CACHE_SIZE);
}

KZRAPI void KZR_FN(ownsSet_64sc)(int64_t re, int64_t im, KzrComplex64s* pDst, int len) {
    Fill64c((uint64_t)re, (uint64_t)im, (uint8_t*)pDst, (size_t)len, KZR_CACHE_SIZE);
}
#endif

#if KZR_IS_J7
KZRAPI void KZR_FN(ownsZero_8u_J7)(uint8_t* pDst, int len) { ZeroBytesJ7(pDst, (size_t)len); }

KZRAPI void KZR_FN(ownsSet_32s_J7)(int32_t val, int32_t* pDst, int len) {
    Fill32J7((uint32_t)val, (uint8_t*)pDst, (size_t)len);
}

// Receives no cache-size function, so even vectors beyond the cache are written with ordinary
// stores.
KZRAPI void KZR_FN(ownsCopy_8u_J7)(const uint8_t* pSrc, uint8_t* pDst, int len) {
    CopyBytesJ7(pSrc, pDst, (size_t)len);
}

KZRAPI void KZR_FN(ownsSet_8u_J7)(uint8_t val, uint8_t* pDst, int len) {
    Fill8J7(val, pDst, (size_t)len);
}

KZRAPI void KZR_FN(ownsSet_16u_J7)(uint16_t val, uint16_t* pDst, int len) {
    Fill16J7(val, (uint8_t*)pDst, (size_t)len);
}
#endif

}  // extern "C"
