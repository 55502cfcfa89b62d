// Bit-reversal permutations: y[rev_n(k)] = x[k] for N = 2^n elements of 4,
// 8 or 16 bytes, in place or out of place, with either table form.
//
// Form A (the plain table of an FFT record, entry i = 2 rev_(n-2)(i)): the
// data are four rows of N/4; an index (r, b, c) with c its two low bits and b
// its n - 4 middle bits goes to (rev2(c), rev_(n-4)(b), rev2(r)), so groups
// b and b' = T[b]/8 exchange 4 x 4 blocks, each transposed with rev2 on rows
// and columns. Form B (pair lists): with H = N/2 and an entry 4m standing
// for elements 2m, 2m + 1 and H + 2m, H + 2m + 1, a pair (4m, 4m') swaps
// four elements, a single 4m one (the top bit exchanged with the lowest).
//
// Elements are moved as integers, whatever their alignment: a permutation
// never changes a value, a signalling NaN included.
#include <string.h>

#include "kzr_build.h"

KZR_BEGIN
namespace bitrev {
namespace {

template <size_t S>
struct Elem {
    uint8_t b[S];
};
template <size_t S>
inline Elem<S> Get(const void* base, int64_t i) {
    Elem<S> e;
    memcpy(&e, static_cast<const uint8_t*>(base) + i * (int64_t)S, S);
    return e;
}
template <size_t S>
inline void Put(void* base, int64_t i, const Elem<S>& e) {
    memcpy(static_cast<uint8_t*>(base) + i * (int64_t)S, &e, S);
}
template <size_t S>
inline void Swap(void* base, int64_t i, int64_t j) {
    const Elem<S> a = Get<S>(base, i), b = Get<S>(base, j);
    Put<S>(base, i, b);
    Put<S>(base, j, a);
}

constexpr int kRev2[4] = {0, 2, 1, 3};

// The 4 x 4 block of group b (rows q apart, four consecutive elements per
// row) of src, written transposed with rev2 to group b2 of dst. The whole
// block is read before any of it is written.
template <size_t S>
inline void Block(const void* src, int64_t b, void* dst, int64_t b2, int64_t q) {
    Elem<S> e[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) e[r][c] = Get<S>(src, r * q + 4 * b + c);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) Put<S>(dst, kRev2[c] * q + 4 * b2 + kRev2[r], e[r][c]);
}

// Fewer than 16 elements: the reversal written out (out of place src and dst
// differ; in place they are the same array). Reads nothing of the table.
template <size_t S>
void FormASmall(const void* src, void* dst, int64_t n) {
    if (n < 1 || n > 8 || (n & (n - 1)) != 0) return;
    int bits = 0;
    while (((int64_t)1 << bits) < n) ++bits;
    Elem<S> e[8];
    for (int64_t k = 0; k < n; ++k) e[k] = Get<S>(src, k);
    for (int64_t k = 0; k < n; ++k) {
        int64_t r = 0;
        for (int i = 0; i < bits; ++i) r |= ((k >> i) & 1) << (bits - 1 - i);
        Put<S>(dst, r, e[k]);
    }
}

// Form A in place: every pair of groups once (the later group of a pair
// finds its partner done), from the last group to the first.
template <size_t S>
void FormAInPlace(void* data, int64_t n, const int32_t* t) {
    if (n < 16) return FormASmall<S>(data, data, n);
    const int64_t q = n / 4;
    for (int64_t b = n / 16 - 1; b >= 0; --b) {
        const int64_t p = b == 0 ? 0 : t[b] / 8;
        if (p < b) continue;
        if (p == b) {
            Block<S>(data, b, data, b, q);
        } else {
            Elem<S> keep[16];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) keep[4 * r + c] = Get<S>(data, r * q + 4 * p + c);
            Block<S>(data, b, data, p, q);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) Put<S>(data, kRev2[c] * q + 4 * b + kRev2[r], keep[4 * r + c]);
        }
    }
}

// Form A out of place: every destination group written once.
template <size_t S>
void FormAOut(const void* src, void* dst, int64_t n, const int32_t* t) {
    if (n < 16) return FormASmall<S>(src, dst, n);
    const int64_t q = n / 4;
    for (int64_t b = 0; b < n / 16; ++b) Block<S>(src, b, dst, b == 0 ? 0 : t[b] / 8, q);
}

// Form B in place: the pairs up to the 0 that ends them, then the singles
// from that 0 up to the next.
template <size_t S>
void FormBInPlace(void* x, int64_t n, const int32_t* t) {
    if (n < 4) return;
    const int64_t h = n / 2;
    int64_t i = 0;
    for (; t[i] != 0; i += 2) {
        const int64_t a = t[i] / 2, b = t[i + 1] / 2;
        Swap<S>(x, a, b);
        Swap<S>(x, a + 1, h + b);
        Swap<S>(x, h + a, b + 1);
        Swap<S>(x, h + a + 1, h + b + 1);
    }
    do {
        const int64_t a = t[i] / 2;
        Swap<S>(x, a + 1, h + a);
    } while (t[++i] != 0);
}

// Form B out of place.
template <size_t S>
void FormBOut(const void* s, void* d, int64_t n, const int32_t* t) {
    if (n < 1) return;
    if (n < 8) {
        Put<S>(d, 0, Get<S>(s, 0));
        Put<S>(d, n - 1, Get<S>(s, n - 1));
        if (n == 4) {
            Put<S>(d, 1, Get<S>(s, 2));
            Put<S>(d, 2, Get<S>(s, 1));
        }
        return;
    }
    const int64_t h = n / 2;
    auto quad = [&](int64_t a, int64_t b) {
        Put<S>(d, b, Get<S>(s, a));
        Put<S>(d, h + b, Get<S>(s, a + 1));
        Put<S>(d, b + 1, Get<S>(s, h + a));
        Put<S>(d, h + b + 1, Get<S>(s, h + a + 1));
    };
    int64_t i = 0;
    for (; t[i] != 0; i += 2) {
        quad(t[i] / 2, t[i + 1] / 2);
        quad(t[i + 1] / 2, t[i] / 2);
    }
    do {
        const int64_t a = t[i] / 2;
        quad(a, a);
    } while (t[++i] != 0);
}

}  // namespace
}  // namespace bitrev
KZR_END

namespace br = kzr::KZR_BUILD::bitrev;

// In place (1) and out of place (2), by element type, table form and size.
#define KZR_BITREV_1(name, type, form, size)                                    \
    KZRAPI void KZR_FN(name)(type * pSrcDst, int len, const int32_t* pTable) { \
        br::form##InPlace<size>(pSrcDst, len, pTable);                          \
    }
#define KZR_BITREV_2(name, type, form, size)                                                      \
    KZRAPI void KZR_FN(name)(const type* pSrc, type* pDst, int len, const int32_t* pTable) { \
        br::form##Out<size>(pSrc, pDst, len, pTable);                                             \
    }

extern "C" {

KZR_BITREV_1(kzrs_BitRev1_4, void, FormB, 4)
KZR_BITREV_1(kzrs_BitRev1_8, void, FormB, 8)
KZR_BITREV_2(kzrs_BitRev2_4, void, FormB, 4)
KZR_BITREV_2(kzrs_BitRev2_8, void, FormB, 8)
KZR_BITREV_1(kzrs_BitRev1_S, float, FormA, 4)
KZR_BITREV_1(kzrs_BitRev1_C, KzrComplex32f, FormA, 8)
KZR_BITREV_1(kzrs_BitRev1_D, double, FormA, 8)
KZR_BITREV_1(kzrs_BitRev1_Z, KzrComplex64f, FormA, 16)
KZR_BITREV_2(kzrs_BitRev2_S, float, FormA, 4)
KZR_BITREV_2(kzrs_BitRev2_C, KzrComplex32f, FormA, 8)
KZR_BITREV_2(kzrs_BitRev2_D, double, FormA, 8)
KZR_BITREV_2(kzrs_BitRev2_Z, KzrComplex64f, FormA, 16)
// The block forms: the pair-list permutation of one tile.
KZR_BITREV_1(kzrs_sBitRev1_Blk, float, FormB, 4)
KZR_BITREV_1(kzrs_cBitRev1_Blk, KzrComplex32f, FormB, 8)
KZR_BITREV_1(kzrs_dBitRev1_Blk, double, FormB, 8)
KZR_BITREV_1(kzrs_zBitRev1_Blk, KzrComplex64f, FormB, 16)

}  // extern "C"

#undef KZR_BITREV_1
#undef KZR_BITREV_2
