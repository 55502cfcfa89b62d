// The SSE2 row copy family: alpha-keeping copies, channel insert and
// extract, and masked copies and fills that write only the pixels whose
// mask byte is nonzero. The same code in every build.
//
// A masked kernel brings the destination to a 16-byte (one-channel forms)
// or 8-byte (three-channel forms) boundary pixel by pixel, then works on
// groups: 16 bytes of pixels for the one-channel forms, 24 bytes (three
// 8-byte parts) for the three-channel forms. A group whose mask bytes are
// all zero is skipped, an all-set one written whole, a mixed one blended
// with the destination under lane masks. The 16-bit and 32-bit members of
// the SSE2 build write all-set groups with streaming stores (and the
// three-channel 16-bit ones their mixed groups with masked streaming
// stores), and end with a store fence.
#include "picopy_impl.h"

KZR_BEGIN
namespace img {
namespace {

// a where m, else b: the bitwise select in every build.
inline __m128i Blend(__m128i m, __m128i a, __m128i b) { return Or(And(m, a), AndNot(m, b)); }

// The bytes of v whose mask byte has its top bit set, stored non-temporally
// at p (the other bytes of memory untouched).
inline void MaskedStream(uint8_t* p, __m128i v, __m128i m) { _mm_maskmoveu_si128(v, m, (char*)p); }

// ---- alpha-keeping copies -----------------------------------------------------

// Copies the first P - E bytes of every P-byte pixel (E: bytes per element)
// and keeps the last element of the destination pixel.
template <int P, int E>
void CopyKeepAlpha(const uint8_t* s, uint8_t* d, size_t pixels) {
    const __m128i colour = E == 1 ? Set1(U32x4(), 0x00FFFFFF) : Set1(U64x2(), 0x0000FFFFFFFFFFFFull);
    size_t i = 0;
    for (; i + 16 / P <= pixels; i += 16 / P)
        StoreU(d + P * i, Blend(colour, LoadU(U8x16(), s + P * i), LoadU(U8x16(), d + P * i)));
    for (; i < pixels; ++i) Mv<P - E>(s + P * i, d + P * i);
}

// ---- channel insert and extract -------------------------------------------------

void InsertC1C4(const uint8_t* s, uint8_t* d, size_t n) {
    const __m128i low = Set1(U32x4(), 0xFF), zero = Zero(U8x16());
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = LoadU(U8x16(), s + i);
        const __m128i w0 = InterleaveLower(U8x16(), v, zero), w1 = InterleaveUpper(U8x16(), v, zero);
        const __m128i q[4] = {InterleaveLower(U16x8(), w0, zero), InterleaveUpper(U16x8(), w0, zero),
                              InterleaveLower(U16x8(), w1, zero), InterleaveUpper(U16x8(), w1, zero)};
        for (int k = 0; k < 4; ++k) {
            uint8_t* p = d + 4 * i + 16 * k;
            StoreU(p, Blend(low, q[k], LoadU(U8x16(), p)));
        }
    }
    for (; i < n; ++i) d[4 * i] = s[i];
}

void ExtractC4C1(const uint8_t* s, uint8_t* d, size_t n) {
    const __m128i low = Set1(U32x4(), 0xFF);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i q[4];
        for (int k = 0; k < 4; ++k) q[k] = And(LoadU(U8x16(), s + 4 * i + 16 * k), low);
        const __m128i w0 = DemoteTo(I16x8(), q[0], q[1]), w1 = DemoteTo(I16x8(), q[2], q[3]);
        StoreU(d + i, DemoteTo(U8x16(), w0, w1));
    }
    for (; i < n; ++i) d[i] = s[4 * i];
}

// ---- masked copies and fills ------------------------------------------------------

// Lane masks of the three 8-byte parts of a 24-byte group of P-byte pixels:
// part j is indexed by the mask bits of the pixels that own its bytes,
// counted from the first of them.
template <int P>
struct PartMasks {
    static constexpr int First(int j) { return 8 * j / P; }
    static constexpr int Bits(int j) { return (8 * j + 7) / P - 8 * j / P + 1; }
    uint64_t m[3][16];
};

template <int P>
constexpr PartMasks<P> MakePartMasks() {
    PartMasks<P> t{};
    for (int j = 0; j < 3; ++j)
        for (int idx = 0; idx < (1 << PartMasks<P>::Bits(j)); ++idx)
            for (int b = 0; b < 8; ++b)
                if ((idx >> ((8 * j + b) / P - PartMasks<P>::First(j))) & 1) t.m[j][idx] |= 0xFFull << (8 * b);
    return t;
}

// Store policy of a masked kernel.
enum class Policy {
    Plain,       // ordinary stores
    Stream,      // all-set groups streamed, mixed groups ordinary
    StreamMasked // all-set groups streamed, mixed groups by masked streaming stores
};

// Masked kernel over pixels of E-byte elements, C channels (1 or 3). Set:
// src points at one pixel, written wherever the mask allows; otherwise src
// is the source row.
template <int E, int C, bool Set, Policy Pol>
void Masked(const uint8_t* src, uint8_t* d, size_t n, const uint8_t* mask) {
    constexpr int P = E * C;
    constexpr bool kStream = Pol != Policy::Plain;
    uint8_t pixel[P];
    if (Set) memcpy(pixel, src, P);
    auto one = [&](size_t i) {
        if (mask[i]) Mv<P>(Set ? pixel : src + P * i, d + P * i);
    };
    const __m128i zero = Zero(U8x16());
    size_t i = 0;
    const size_t peelTo = C == 1 ? 16 : 8;
    for (; i < n && ((uintptr_t)(d + P * i) & (peelTo - 1)) != 0; ++i) one(i);
    if constexpr (C == 1) {
        constexpr size_t G = 16 / E;  // pixels per 16-byte group
        __m128i pat = zero;
        if (Set) {
            uint8_t rep[16];
            for (int k = 0; k < 16; k += P) memcpy(rep + k, pixel, P);
            pat = LoadU(U8x16(), rep);
        }
        for (; i + G <= n; i += G) {
            const __m128i mb = G == 16 ? LoadU(U8x16(), mask + i)
                               : G == 8 ? LoadN<8>(U8x16(), mask + i)
                                        : LoadN<4>(U8x16(), mask + i);
            const __m128i off = Eq(U8x16(), mb, zero);  // lanes whose pixel is not written
            const int offBits = BitsFromMask(U8x16(), off) & (int)((1u << G) - 1);
            if (offBits == (int)((1u << G) - 1)) continue;
            uint8_t* p = d + P * i;
            const __m128i v = Set ? pat : LoadU(U8x16(), src + P * i);
            if (offBits == 0) {
                if (kStream) Stream(p, v);
                else Store(p, v);
                continue;
            }
            __m128i on = Xor(off, Set1(I32x4(), -1));
            if (E >= 2) on = InterleaveLower(U8x16(), on, on);
            if (E == 4) on = InterleaveLower(U16x8(), on, on);
            Store(p, Blend(on, v, Load(U8x16(), p)));
        }
    } else {
        static constexpr PartMasks<P> kMasks = MakePartMasks<P>();
        constexpr int G = 24 / P;  // pixels per 24-byte group
        uint8_t rep[24] = {};
        if (Set)
            for (int k = 0; k < 24; k += P) memcpy(rep + k, pixel, P);
        for (; i + 8 <= n; i += 8) {
            const int bits8 = BitsFromMask(U8x16(), Eq(U8x16(), LoadN<8>(U8x16(), mask + i), zero)) ^ 0xFF;
            for (int g = 0; g < 8 / G; ++g) {
                const int bits = (bits8 >> (G * g)) & ((1 << G) - 1);
                if (bits == 0) continue;
                const uint8_t* s = Set ? rep : src + P * (i + G * g);
                uint8_t* p = d + P * (i + G * g);
                if (!Set && Pol == Policy::StreamMasked) _mm_prefetch((const char*)(s + 512), _MM_HINT_NTA);
                if (bits == (1 << G) - 1) {
                    if (kStream) {
                        int32_t w[6];
                        memcpy(w, s, 24);
                        for (int k = 0; k < 6; ++k) lanes::Stream(reinterpret_cast<int32_t*>(p + 4 * k), w[k]);
                    } else {
                        Mv<24>(s, p);
                    }
                    continue;
                }
                __m128i m[3];
                for (int j = 0; j < 3; ++j)
                    m[j] = LoadN<1>(U64x2(), &kMasks.m[j][(bits >> PartMasks<P>::First(j)) &
                                                             ((1 << PartMasks<P>::Bits(j)) - 1)]);
                if (Pol == Policy::StreamMasked) {
                    // Bytes 0-15, then 16-23 through a store at byte 8 whose
                    // first half is masked off: both stay inside the group.
                    MaskedStream(p, InterleaveLower(U64x2(), LoadN<8>(U8x16(), s), LoadN<8>(U8x16(), s + 8)),
                                 InterleaveLower(U64x2(), m[0], m[1]));
                    MaskedStream(p + 8, InterleaveLower(U64x2(), zero, LoadN<8>(U8x16(), s + 16)),
                                 InterleaveLower(U64x2(), zero, m[2]));
                } else {
                    for (int j = 0; j < 3; ++j)
                        StoreN<8>(p + 8 * j, Blend(m[j], LoadN<8>(U8x16(), s + 8 * j), LoadN<8>(U8x16(), p + 8 * j)));
                }
            }
        }
    }
    for (; i < n; ++i) one(i);
    if (kStream) FlushStream();
}

}  // namespace
}  // namespace img
KZR_END

using namespace kzr::KZR_BUILD::img;

extern "C" {

KZRAPI void KZR_FN(owniCopy8u_AC4_J2)(const uint8_t* pSrc, uint8_t* pDst, int len) {
    if (len > 0) CopyKeepAlpha<4, 1>(pSrc, pDst, (size_t)len / 4);
}

KZRAPI void KZR_FN(owniCopy16s_AC4_J2)(const int16_t* pSrc, int16_t* pDst, int len) {
    if (len > 0) CopyKeepAlpha<8, 2>((const uint8_t*)pSrc, (uint8_t*)pDst, (size_t)len / 4);
}

KZRAPI void KZR_FN(owniCopy8u_C1C4_J2)(const uint8_t* pSrc, uint8_t* pDst, int len) {
    if (len > 0) InsertC1C4(pSrc, pDst, (size_t)len);
}

KZRAPI void KZR_FN(owniCopy8u_C4C1_J2)(const uint8_t* pSrc, uint8_t* pDst, int len) {
    if (len > 0) ExtractC4C1(pSrc, pDst, (size_t)len);
}

// Masked members: (source or pattern, destination, pixel count, mask).
#define KZR_MASKED(name, T, E, C, Set, Pol)                                                    \
    KZRAPI void KZR_FN(name)(const T* pSrc, T* pDst, int len, const uint8_t* pMask) {         \
        if (len > 0) Masked<E, C, Set, Policy::Pol>((const uint8_t*)pSrc, (uint8_t*)pDst, (size_t)len, pMask); \
    }

KZR_MASKED(owniCopy_8u_C1M_J2, uint8_t, 1, 1, false, Plain)
KZR_MASKED(owniCopy_8u_C3M_J2, uint8_t, 1, 3, false, Plain)
KZR_MASKED(owniSet_8u_C1M_J2, uint8_t, 1, 1, true, Plain)
KZR_MASKED(owniSet_8u_C3M_J2, uint8_t, 1, 3, true, Plain)
#if KZR_IS_J2
KZR_MASKED(owniCopy_16s_C1M_J2, int16_t, 2, 1, false, Stream)
KZR_MASKED(owniCopy_16s_C3M_J2, int16_t, 2, 3, false, StreamMasked)
KZR_MASKED(owniSet_16s_C1M_J2, int16_t, 2, 1, true, Stream)
KZR_MASKED(owniSet_16s_C3M_J2, int16_t, 2, 3, true, StreamMasked)
KZR_MASKED(owniCopy_32f_C1M_J2, float, 4, 1, false, Stream)
KZR_MASKED(owniCopy_32f_C3M_J2, float, 4, 3, false, Stream)
KZR_MASKED(owniSet_32f_C1M_J2, float, 4, 1, true, Stream)
KZR_MASKED(owniSet_32f_C3M_J2, float, 4, 3, true, Stream)
#endif

#undef KZR_MASKED

}  // extern "C"
