// Two-row accumulation kernels of the 2-D filters with float kernels, for
// 8u, 16s and 16u sources in one-, three- and four-channel forms, in every
// build (the AVX build keeps them for its narrow-image paths).
//
// A (src, acc, width, kernel row, kW, flag): one source row filtered with one
// broadcast kernel row, stored into (flag 0) or added to the accumulator
// row. B (src, acc1, acc2, width, row1, row2, kW, k): one source row filtered
// with two kernel rows at once, always added to acc1, stored into acc2 when
// k is 1 and added otherwise. Element e of a row (width elements: pixels
// times channels) takes tap t from source element e + ch * t. 16s sources
// enter as the sample times 65536 and expect taps scaled by 2^-16.
//
// The kW taps are cut into groups: 3 -> 3, 5 -> 5, otherwise 4 first and
// the rest in the same way, where a rest of 2, 3 or 5 is the last group
// (6 -> 4 + 2, 9 -> 4 + 5, 10 -> 4 + 4 + 2). Each group is one pass; the
// first pass stores when the call stores, later ones add. In a pass every
// element of the first width rounded down to 4 gets, with p the group's
// products in tap order and a its old value:
//
//   A, storing           p0 + p1 + ...           left to right
//   A, adding            a + p0 + p1 + ...
//   B row 1              a + p0 + ...            group of 5: p0 + p1 + p2 + a + p3 + p4
//   B row 2, storing     p0 + p1 + ...
//   B row 2, adding      a + p0 + ...            group of 5: p0 + p1 + p2 + a + p3 + p4
//
// The last width mod 4 elements are summed after the passes over all kW
// taps from +0 and then stored, or added to the old value once.
//
// The low-power build's 16u one-channel pair (LowPower16u) keeps the
// contract with additions paired its own way and no tail: each pass covers
// the whole row, the elements past its blocks one at a time with their own
// pairings; a three-tap pass blocks only the first width rounded down to 8.
//
// The passes work on spans of up to kStageElems elements: each group's
// samples are widened once per span into a stack buffer, and each block of
// four elements reads its windows from there. No load reaches outside the
// source row's width + ch * (kW - 1) samples or past the width floats of an
// accumulator row.
#include <type_traits>

#include "module_int_impl.h"

KZR_BEGIN
namespace modint {
namespace {

// What a pass does with which accumulator row.
enum Role { kNone, kAStore, kAAdd, kB1, kB2Store, kB2Add };

// Size of the next tap group when r taps remain.
inline int NextGroup(int r) { return r == 4 || r > 5 ? 4 : r; }

template <int G, class V>
KZR_FORCE_INLINE V Seq(const V* p) {
    V s = p[0];
    for (int i = 1; i < G; ++i) s = s + p[i];
    return s;
}
template <int G, class V>
KZR_FORCE_INLINE V SeqA(V a, const V* p) {
    V s = a + p[0];
    for (int i = 1; i < G; ++i) s = s + p[i];
    return s;
}

// The common form: tap order, the old value first, except that it joins a
// group of five of the B kernel after the third product.
struct Common {
    static int VecEnd(int width, int /*G*/) { return width & ~3; }
    static bool WholeTail(bool /*isB*/, int /*kW*/, bool /*store2*/) { return true; }
    template <int G, int R, class V>
    KZR_FORCE_INLINE static V Vec(const V* p, V a) {
        if constexpr (R == kAStore || R == kB2Store) {
            return Seq<G>(p);
        } else if constexpr (G == 5 && (R == kB1 || R == kB2Add)) {
            const V s = ((p[0] + p[1]) + p[2]) + a;
            return (s + p[3]) + p[4];
        } else {
            return SeqA<G>(a, p);
        }
    }
    template <int G, int R, class V>
    KZR_FORCE_INLINE static V Single(const V* p, V a) {
        return Vec<G, R>(p, a);
    }
};

// The low-power build's 16u one-channel pair.
struct LowPower16u {
    static int VecEnd(int width, int G) { return G == 3 ? width & ~7 : width & ~3; }
    // A storing B call of a five-tap kernel leaves its last width mod 4
    // elements to the whole-row tail.
    static bool WholeTail(bool isB, int kW, bool store2) { return isB && kW == 5 && store2; }
    template <int G, int R, class V>
    KZR_FORCE_INLINE static V Vec(const V* p, V a) {
        if constexpr (R == kAStore) {
            if constexpr (G == 5) return ((p[0] + p[1]) + (p[2] + p[3])) + p[4];
            else return Seq<G>(p);
        } else if constexpr (R == kAAdd || R == kB1) {
            if constexpr (G == 3) return (a + p[0]) + (p[1] + p[2]);
            else if constexpr (G == 5 && R == kAAdd) return ((a + p[0]) + (p[1] + p[2])) + (p[3] + p[4]);
            else if constexpr (G == 5) return (((p[0] + p[1]) + a) + (p[2] + p[3])) + p[4];
            else return SeqA<G>(a, p);
        } else if constexpr (R == kB2Store) {
            return Seq<G>(p);
        } else {
            if constexpr (G == 3) return ((p[0] + p[1]) + a) + p[2];
            else if constexpr (G == 5) return Seq<G>(p) + a;
            else return SeqA<G>(a, p);
        }
    }
    template <int G, int R, class V>
    KZR_FORCE_INLINE static V Single(const V* p, V a) {
        if constexpr (R == kAAdd && G == 4) {
            return ((a + p[0]) + (p[1] + p[2])) + p[3];
        } else if constexpr (R == kAAdd && G == 5) {
            return (((a + p[0]) + p[1]) + (p[2] + p[3])) + p[4];
        } else if constexpr (R == kB1 && G == 4) {
            return ((a + p[1]) + p[0]) + (p[2] + p[3]);
        } else if constexpr (R == kB1 && G == 3) {
            return SeqA<G>(a, p);
        } else if constexpr (R == kB2Add && G != 2) {
            return Seq<G>(p) + a;
        } else {
            return Vec<G, R>(p, a);
        }
    }
};

// Calls f(std::integral_constant<int, G>) for a group size of 1 to 5.
template <class F>
inline void WithGroup(int G, F&& f) {
    switch (G) {
        case 1: f(std::integral_constant<int, 1>()); break;
        case 2: f(std::integral_constant<int, 2>()); break;
        case 3: f(std::integral_constant<int, 3>()); break;
        case 4: f(std::integral_constant<int, 4>()); break;
        default: f(std::integral_constant<int, 5>()); break;
    }
}

template <class T, int Ch, class Scheme>
struct TwoRow {
    // One group's pass over `count` elements (a multiple of 4) whose
    // samples, from the group's first tap on, are widened in `stage`: NB
    // blocks of four at a time, from block b on; returns where it stopped.
    template <int G, int R1, int R2, int NB>
    static int Blocks(const float* stage, float* acc1, float* acc2, int b, int count, const float* k1,
                      const float* k2) {
        typedef Quads<NB> V;
        __m128 K1[G], K2[G];
        for (int i = 0; i < G; ++i) {
            K1[i] = Load(F32x4(), k1 + 4 * i);
            if constexpr (R2 != kNone) K2[i] = Load(F32x4(), k2 + 4 * i);
        }
        for (; b + 4 * NB <= count; b += 4 * NB) {
            V p[G], q[G];
            for (int i = 0; i < G; ++i) {
                const V w = LoadQuads<NB>(stage + b + Ch * i, Ch == 4);
                p[i] = w * K1[i];
                if constexpr (R2 != kNone) q[i] = w * K2[i];
            }
            const V a1 = R1 == kAStore ? Splat<NB>(Zero(F32x4())) : LoadQuads<NB>(acc1 + b, true);
            StoreQuads(acc1 + b, Scheme::template Vec<G, R1>(p, a1));
            if constexpr (R2 != kNone) {
                const V a2 = R2 == kB2Store ? Splat<NB>(Zero(F32x4())) : LoadQuads<NB>(acc2 + b, true);
                StoreQuads(acc2 + b, Scheme::template Vec<G, R2>(q, a2));
            }
        }
        return b;
    }
    // The low-power build, for in-order cores, interleaves two blocks; the
    // others keep the taps in registers and let the core overlap blocks.
    static constexpr int kBlocks = KZR_IS_J5 ? 2 : 1;
    template <int G, int R1, int R2>
    static void Pass(const float* stage, float* acc1, float* acc2, int count, const float* k1, const float* k2) {
        const int b = Blocks<G, R1, R2, kBlocks>(stage, acc1, acc2, 0, count, k1, k2);
        if (kBlocks > 1) Blocks<G, R1, R2, 1>(stage, acc1, acc2, b, count, k1, k2);
    }

    // Roles of a group's pass.
    static int Role1(bool isB, bool first, bool store1) { return isB ? kB1 : first && store1 ? kAStore : kAAdd; }
    static int Role2(bool isB, bool first, bool store2) { return !isB ? kNone : first && store2 ? kB2Store : kB2Add; }

    template <int G>
    static void PassRoles(int r1, int r2, const float* stage, float* acc1, float* acc2, int count, const float* k1,
                          const float* k2) {
        if (r2 == kB2Store) Pass<G, kB1, kB2Store>(stage, acc1, acc2, count, k1, k2);
        else if (r2 == kB2Add) Pass<G, kB1, kB2Add>(stage, acc1, acc2, count, k1, k2);
        else if (r1 == kAStore) Pass<G, kAStore, kNone>(stage, acc1, acc2, count, k1, k2);
        else Pass<G, kAAdd, kNone>(stage, acc1, acc2, count, k1, k2);
    }

    // One group of one element past the blocks, or within them for a
    // group whose blocks end earlier (scalar, the same sums as a lane).
    template <int G, int R>
    static float One(const T* s, float a, const float* k, bool block) {
        float p[G];
        for (int i = 0; i < G; ++i) p[i] = Src<T>::F(s + Ch * i) * k[4 * i];
        return block ? Scheme::template Vec<G, R>(p, a) : Scheme::template Single<G, R>(p, a);
    }
    template <int G>
    static float OneRole(int role, const T* s, float a, const float* k, bool block) {
        switch (role) {
            case kAStore: return One<G, kAStore>(s, a, k, block);
            case kAAdd: return One<G, kAAdd>(s, a, k, block);
            case kB1: return One<G, kB1>(s, a, k, block);
            case kB2Store: return One<G, kB2Store>(s, a, k, block);
            default: return One<G, kB2Add>(s, a, k, block);
        }
    }

    // The whole-row tail of element e: all kW products from +0 in tap
    // order, then stored or added to the old value.
    static float Tail(const T* s, const float* k, int kW, float a, bool store) {
        float sum = 0.0f;
        for (int t = 0; t < kW; ++t) sum = sum + Src<T>::F(s + Ch * t) * k[4 * t];
        return store ? sum : sum + a;
    }

    static void Run(const T* src, float* acc1, float* acc2, int width, const float* k1, const float* k2, int kW,
                    bool store1, bool store2) {
        const bool isB = acc2 != nullptr;
        // Blocks of four up to where every group's blocks reach.
        int vend = width & ~3;
        for (int r = kW; r > 0; r -= NextGroup(r)) {
            const int e = Scheme::VecEnd(width, NextGroup(r));
            vend = e < vend ? e : vend;
        }
        alignas(16) float stage[kStageElems + Ch * 4];
        for (int c0 = 0; c0 < vend; c0 += kStageElems) {
            const int cl = vend - c0 < kStageElems ? vend - c0 : kStageElems;
            for (int t0 = 0, r = kW; r > 0;) {
                const int G = NextGroup(r);
                Widen(src + c0 + Ch * t0, cl + Ch * (G - 1), stage);
                const int r1 = Role1(isB, t0 == 0, store1), r2 = Role2(isB, t0 == 0, store2);
                const float* kb = isB ? k2 + 4 * t0 : nullptr;
                WithGroup(G, [&](auto g) {
                    PassRoles<decltype(g)::value>(r1, r2, stage, acc1 + c0, isB ? acc2 + c0 : nullptr, cl,
                                                  k1 + 4 * t0, kb);
                });
                t0 += G;
                r -= G;
            }
        }
        // Elements past the blocks.
        const int m = width & ~3;
        for (int e = vend; e < width; ++e) {
            const T* s = src + e;
            if (e >= m && Scheme::WholeTail(isB, kW, store2)) {
                acc1[e] = Tail(s, k1, kW, acc1[e], !isB && store1);
                if (isB) acc2[e] = Tail(s, k2, kW, acc2[e], store2);
                continue;
            }
            for (int t0 = 0, r = kW; r > 0;) {
                const int G = NextGroup(r);
                const bool block = e < Scheme::VecEnd(width, G);
                const int r1 = Role1(isB, t0 == 0, store1), r2 = Role2(isB, t0 == 0, store2);
                WithGroup(G, [&](auto g) {
                    constexpr int kG = decltype(g)::value;
                    acc1[e] = OneRole<kG>(r1, s + Ch * t0, acc1[e], k1 + 4 * t0, block);
                    if (isB) acc2[e] = OneRole<kG>(r2, s + Ch * t0, acc2[e], k2 + 4 * t0, block);
                });
                t0 += G;
                r -= G;
            }
        }
    }
};

// The low-power build has its own 16u one-channel pair.
template <class T, int Ch>
using TwoRowOf = TwoRow<T, Ch, std::conditional_t<KZR_IS_J5 && Ch == 1 && std::is_same<T, uint16_t>::value,
                                                  LowPower16u, Common>>;

}  // namespace
}  // namespace modint
KZR_END

#define TWO_ROW(T, tag, ch)                                                                                   \
    extern "C" KZRAPI void KZR_FN(ownAFilterRow32f_##tag)(const T* pSrc, float* pAcc, int width,               \
                                                          const float* pKernel, int kW, int flag) {             \
        kzr::KZR_BUILD::modint::TwoRowOf<T, ch>::Run(pSrc, pAcc, nullptr, width, pKernel, nullptr, kW, flag == 0, \
                                                     false);                                                     \
    }                                                                                                           \
    extern "C" KZRAPI void KZR_FN(ownBFilterRow32f_##tag)(const T* pSrc, float* pAcc1, float* pAcc2, int width, \
                                                          const float* pKernel1, const float* pKernel2, int kW, \
                                                          int k) {                                              \
        kzr::KZR_BUILD::modint::TwoRowOf<T, ch>::Run(pSrc, pAcc1, pAcc2, width, pKernel1, pKernel2, kW, false,   \
                                                     k == 1);                                                    \
    }
TWO_ROW(uint8_t, 8u_C1R, 1)
TWO_ROW(uint8_t, 8u_C3R, 3)
TWO_ROW(uint8_t, 8u_C4R, 4)
TWO_ROW(int16_t, 16s_C1R, 1)
TWO_ROW(int16_t, 16s_C3R, 3)
TWO_ROW(int16_t, 16s_C4R, 4)
TWO_ROW(uint16_t, 16u_C1R, 1)
TWO_ROW(uint16_t, 16u_C3R, 3)
TWO_ROW(uint16_t, 16u_C4R, 4)
#undef TWO_ROW
