// Column module kernels for 16-bit and float images (every build; the AVX
// build calls only its float AC4R member): one channel, and four channels
// with the destination alpha kept. Output element e of row r sums
// src(e, r + i) x k[K - 1 - i] for i = 0 .. K - 1 in single precision.
//
// Each row splits into a head up to the source's 16-byte boundary, a vector
// part of 16-element blocks and a tail, and the two kinds of steps add in
// different orders (so from five taps on, an element's last bit can depend
// on its place in the row):
//   vector part: S = (t0 + t1) + t2, then the later taps in groups whose own
//     sum is formed first, S = G + S: pairs (t_a + t_b) for floats; for
//     16-bit samples groups of four ((t_a + t_b) + t_c) + t_d and one pair
//     last when their count leaves two; an odd last tap alone, S = t + S;
//   edge step: one channel takes four elements at once while four remain,
//     S = t0, then S + t1, S + t2, ... in tap order; every other element
//     (and every element of the four-channel form) starts at +0.0 and adds
//     t0 .. t(K-1) in order.
// 16-bit sums are rounded in the current rounding mode and saturated. The
// partial sums stay in registers; the destination receives only results.
//
// Declines: fewer than three taps (nothing written); float rows whose start
// is not on a 4-byte boundary (when that row is reached).
#include <type_traits>

#include "module_impl.h"

KZR_BEGIN
namespace mod {

template <class T, bool Alpha>
struct Column {
    static constexpr bool kFloat = std::is_same<T, float>::value;
    const T* s;       // footprint row 0 of the output row
    int step;         // source step in bytes
    T* d;
    int K;
    const float* bk;  // broadcast taps (vector part)

    const T* Row(int i) const { return RowAt(s, i, step); }

    // Sums of 16 elements from e, in the vector part's order.
    KZR_FORCE_INLINE void Vector16(int e, const float* taps, V* S) const {
        V t[4];
        auto prods = [&](int i, V* p) {
            const T* r = Row(i) + e;
            const V k = Load(F32x4(), taps + 4 * i);
            fv::For<4>([&](auto j) { p[j] = Widen4(r + 4 * j) * k; });
        };
        V p1[4], p2[4], p3[4];
        prods(0, t);
        prods(1, p1);
        prods(2, p2);
        fv::For<4>([&](auto j) { S[j] = (t[j] + p1[j]) + p2[j]; });
        const int groupEnd = 3 + ((K - 3) & ~1);
        int i = 3;
        if constexpr (!kFloat) {
            for (; i + 4 <= groupEnd; i += 4) {
                prods(i, t);
                prods(i + 1, p1);
                prods(i + 2, p2);
                prods(i + 3, p3);
                fv::For<4>([&](auto j) { S[j] = (((t[j] + p1[j]) + p2[j]) + p3[j]) + S[j]; });
            }
        }
        for (; i < groupEnd; i += 2) {
            prods(i, t);
            prods(i + 1, p1);
            fv::For<4>([&](auto j) { S[j] = (t[j] + p1[j]) + S[j]; });
        }
        if (groupEnd < K) {
            prods(K - 1, t);
            fv::For<4>([&](auto j) { S[j] = t[j] + S[j]; });
        }
    }

    KZR_FORCE_INLINE void PutGroup(int e, V v) const {  // four one-channel results
        if constexpr (kFloat) StoreU(d + e, v);
        else StoreN<8>(reinterpret_cast<uint8_t*>(d + e), Narrow8(v, v, d));
    }
    KZR_FORCE_INLINE void Put16(int e, const V* S) const {
        if constexpr (kFloat) {
            fv::For<4>([&](auto j) { PutVector<Alpha>(d, e + 4 * j, S[j]); });
        } else {
            const __m128i r[2] = {Narrow8(S[0], S[1], d), Narrow8(S[2], S[3], d)};
            for (int h = 0; h < 2; ++h) {
                __m128i* p = reinterpret_cast<__m128i*>(d + e + 8 * h);
                __m128i v = r[h];
                if constexpr (Alpha) {
                    const __m128i keep = Load(U8x16(), reinterpret_cast<const uint8_t*>(TOP_LABEL.AS_MASK_W[4 + AlphaLane(e)]));
                    v = Or(AndNot(keep, v), And(keep, LoadU(U8x16(), reinterpret_cast<const uint8_t*>(p))));
                }
                StoreU(reinterpret_cast<uint8_t*>(p), v);
            }
        }
    }

    // Edge step over elements [e, end).
    KZR_FORCE_INLINE void Edge(int e, int end) const {
        if constexpr (!Alpha) {
            for (; e + 4 <= end; e += 4) {
                V S = Widen4(Row(0) + e) * Load(F32x4(), bk);
                for (int i = 1; i < K; ++i) S = S + Widen4(Row(i) + e) * Load(F32x4(), bk + 4 * i);
                PutGroup(e, S);
            }
        }
        // The four-channel float kernel takes its taps from lane 1 of the
        // first cleared copy.
        const float* tap = bk + (kFloat && Alpha ? 1 : 0);
        for (; e < end; ++e) {
            if (!Written<Alpha>(e)) continue;
            float S = 0.0f;
            for (int i = 0; i < K; ++i) S = S + Widen1(Row(i) + e) * tap[4 * i];
            Put1(d + e, S);
        }
    }

    void RowOf(int n) const {
        const int m = (int)((uintptr_t)s & 15);
        const int h = m == 0 ? 0 : kFloat ? (16 - m) / 4 : (Alpha ? 16 : 8) - m / 2;
        if (h >= n) {
            Edge(0, n);
            return;
        }
        Edge(0, h);
        const int end = h + ((n - h) & ~15);
        // The float four-channel form: the copy whose cleared lane is the
        // alpha lane of the vector part's phase.
        const float* taps = kFloat && Alpha ? bk + 4 * K * AlphaLane(h) : bk;
        for (int e = h; e < end; e += 16) {
            V S[4];
            Vector16(e, taps, S);
            Put16(e, S);
        }
        Edge(end, n);
    }
};

template <class T, bool Alpha>
int ModuleColumn(const T* pSrc, int srcStep, T* pDst, int dstStep, int width, int height, const float* pKLast, int K,
                 float* pBuf) {
    constexpr bool kFloat = std::is_same<T, float>::value;
    if (Declines(K)) return 0;
    if (NoRows(height)) return 1;
    if (kFloat && Alpha) BroadcastCleared(pBuf, pKLast, K);
    else Broadcast(pBuf, pKLast, K);
    // Float AC4R counts pixels, the others elements.
    const int n = kFloat && Alpha ? 4 * width : width;
    for (int y = 0; y < height; ++y) {
        const Column<T, Alpha> c{RowAt(pSrc, y, srcStep), srcStep, RowAt(pDst, y, dstStep), K, pBuf};
        if (kFloat && RowMisaligned(c.s)) return 0;
        c.RowOf(n);
    }
    return 1;
}

}  // namespace mod
KZR_END

#define MODULECOL_ENTRY(name, T, alpha)                                                                      \
    KZRAPI int KZR_FN(name)(const T* pSrc, int srcStep, T* pDst, int dstStep, int width, int height,          \
                            const float* pKLast, int K, float* pBuf) {                                       \
        return kzr::KZR_BUILD::mod::ModuleColumn<T, alpha>(pSrc, srcStep, pDst, dstStep, width, height, pKLast, \
                                                          K, pBuf);                                          \
    }

extern "C" {
MODULECOL_ENTRY(ownFilterColumn_32f_C1R, float, false)
MODULECOL_ENTRY(ownFilterColumn_32f_AC4R, float, true)
MODULECOL_ENTRY(ownFilterColumn32f_16s_C1R, int16_t, false)
MODULECOL_ENTRY(ownFilterColumn32f_16s_AC4R, int16_t, true)
MODULECOL_ENTRY(ownFilterColumn32f_16u_C1R, uint16_t, false)
MODULECOL_ENTRY(ownFilterColumn32f_16u_AC4R, uint16_t, true)
}
