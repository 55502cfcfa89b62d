// Row module kernels of the SSE builds for 8u and 16-bit images: one
// template over the sample type, the channel form and alpha keeping.
//
// A kernel filters `height` rows of `width` pixels (W = width * Ch elements)
// with a K-tap kernel read from its last tap backwards: element e of a row
// is the sum over j of src[e + Ch * j] * pKLast[-j], rounded in the caller's
// rounding mode and saturated. It answers 0 (nothing written) for K < 3 and,
// 16-bit one- and three-channel forms only, when a row's source starts at an
// odd address (rows before it stay written); else 1.
//
// Each row is cut by its source address into a head, a body of 8-element
// blocks and a tail:
//  - 8u: the head runs to the next 8-byte boundary of the source;
//  - 16-bit: an even address 8k + m gets a head of (8 - m) / 2 mod 4
//    elements; an odd one (four-channel forms only) 4 - m / 2.
// Head and tail go through the edge step: one element at a time, +0 plus the
// K products in tap order. A body block sums each lane in tap order too,
// except the last three taps of one half in the four-channel forms:
//
//   form                        lanes       K           last three taps
//   8u C4/AC4, SSSE3 form       4..7        7, 11, ...  K-1, K-3, K-2
//   8u C4/AC4, SSE2 form (j2)   4..7        3, 7, 11... K-3, K-1, K-2
//   16-bit C4/AC4               0..3        3           0, 2, 1
//
// The body widens its source once per span into a stack buffer and sums
// blocks of 8 elements from it; kernels longer than a span's tap range keep
// their partial sums in a second stack buffer between ranges. Alpha-keeping
// forms never store a destination alpha sample changed: the edge step skips
// them and body blocks merge the old samples back by mask.
#ifndef PIROW_INT_IMPL_H
#define PIROW_INT_IMPL_H

#include "module_int_impl.h"

KZR_BEGIN
namespace modint {

// Orders of the last three taps of a body half (lanes 0..3 or 4..7 of a
// block), as offsets from K - 3: in order; 0, 2, 1; 2, 0, 1.
enum Order { kInOrder, kSwapLast, kLastFirst };
constexpr int OrderTap(int order, int i) {
    return order == kInOrder ? i : order == kSwapLast ? (i == 0 ? 0 : 3 - i) : (i == 0 ? 2 : i - 1);
}
template <class T, int Ch>
inline int HalfOrder(int K, int half) {
    if (Ch != 4) return kInOrder;
    if (sizeof(T) == 1) {
        if (half != 1 || K % 4 != 3) return kInOrder;
        if (!MODINT_SHUFFLE) return kSwapLast;  // K = 3: (p0 + p2) + p1
        return K >= 7 ? kLastFirst : kInOrder;
    }
    return half == 0 && K == 3 ? kSwapLast : kInOrder;
}

// Head length of a row whose source starts at `addr`; -1: the kernel
// declines the row.
template <class T, int Ch>
inline int HeadLength(uintptr_t addr) {
    if (sizeof(T) == 1) return (int)((8 - (addr & 7)) & 7);
    const int m = (int)(addr & 7);
    if ((m & 1) == 0) return ((8 - m) >> 1) & 3;
    return Ch == 4 ? 4 - (m >> 1) : -1;
}

template <class T, int Ch, bool Alpha>
struct RowModule {
    typedef Dst<T> D;
    static constexpr int kRange = 64;  // taps per span of the body

    // Elements [from, to) of a row, one at a time.
    static void Edge(const T* s, T* d, int from, int to, const float* buf, int K) {
        for (int e = from; e < to; ++e) {
            if (Alpha && (e & 3) == 3) continue;
            float sum = 0.0f;
            for (int j = 0; j < K; ++j) sum = sum + Src<T>::F(s + e + Ch * j) * buf[4 * j];
            StoreOne(d + e, D::One(sum));
        }
    }

    // Blocks from element b on, NB blocks of 8 at a time, of a span of cl
    // elements whose samples from tap i0 on are widened in `stage`: taps
    // [i0, i1), starting from the partial sums in `part` unless i0 is 0, and
    // ending in them unless `last`.
    template <int O0, int O1, int NB>
    static int Blocks(const float* stage, T* d, float* part, int b, int cl, const float* buf, int K, int i0, int i1,
                      bool last, __m128i keep) {
        constexpr bool kReordered = O0 != kInOrder || O1 != kInOrder;
        for (; b + 8 * NB <= cl; b += 8 * NB) {
            const float* w = stage + b;  // tap j, block n, half h: w + 8n + 4h + Ch (j - i0)
            __m128 a0[NB], a1[NB];
            int j = i0;
            if (i0 == 0) {
                const __m128 k = Load(F32x4(), buf);
                for (int n = 0; n < NB; ++n) {
                    a0[n] = LoadU(F32x4(), w + 8 * n) * k;
                    a1[n] = LoadU(F32x4(), w + 8 * n + 4) * k;
                }
                j = 1;
            } else {
                for (int n = 0; n < NB; ++n) {
                    a0[n] = Load(F32x4(), part + b + 8 * n);
                    a1[n] = Load(F32x4(), part + b + 8 * n + 4);
                }
            }
            const int mainEnd = kReordered && last ? K - 3 : i1;
            for (; j < mainEnd; ++j) {
                const __m128 k = Load(F32x4(), buf + 4 * j);
                const float* wj = w + Ch * (j - i0);
                for (int n = 0; n < NB; ++n) {
                    a0[n] = a0[n] + LoadU(F32x4(), wj + 8 * n) * k;
                    a1[n] = a1[n] + LoadU(F32x4(), wj + 8 * n + 4) * k;
                }
            }
            if (!last) {
                for (int n = 0; n < NB; ++n) {
                    Store(part + b + 8 * n, a0[n]);
                    Store(part + b + 8 * n + 4, a1[n]);
                }
                continue;
            }
            if constexpr (kReordered) {
                for (; j < K; ++j) {
                    const int t0 = K - 3 + OrderTap(O0, j - (K - 3)), t1 = K - 3 + OrderTap(O1, j - (K - 3));
                    const __m128 k0 = Load(F32x4(), buf + 4 * t0), k1 = Load(F32x4(), buf + 4 * t1);
                    for (int n = 0; n < NB; ++n) {
                        a0[n] = a0[n] + LoadU(F32x4(), w + 8 * n + Ch * (t0 - i0)) * k0;
                        a1[n] = a1[n] + LoadU(F32x4(), w + 8 * n + 4 + Ch * (t1 - i0)) * k1;
                    }
                }
            }
            for (int n = 0; n < NB; ++n) {
                __m128i v = D::Eight(a0[n], a1[n]);
                T* dn = d + b + 8 * n;
                if (Alpha) v = Or(And(v, keep), AndNot(keep, D::Load8(dn)));
                D::Store8(dn, v);
            }
        }
        return b;
    }

    // `count` elements (a multiple of 8) from s and d; alpha at block lanes
    // o and o + 4. Spans of up to kStageElems elements are widened once per
    // range of up to kRange + 3 taps; the last range holds the last three.
    template <int O0, int O1>
    static void Body(const T* s, T* d, int count, const float* buf, int K, int o) {
        alignas(16) float stage[kStageElems + Ch * (kRange + 2)];
        alignas(16) float part[kStageElems];
        const __m128i keep = Alpha ? D::ColourMask(o) : Zero(U8x16());
        for (int c0 = 0; c0 < count; c0 += kStageElems) {
            const int cl = count - c0 < kStageElems ? count - c0 : kStageElems;
            for (int i0 = 0; i0 < K;) {
                const bool last = K - i0 <= kRange + 3;
                const int i1 = last ? K : i0 + kRange;
                Widen(s + c0 + Ch * i0, cl + Ch * (i1 - i0 - 1), stage);
                const int b = Blocks<O0, O1, 2>(stage, d + c0, part, 0, cl, buf, K, i0, i1, last, keep);
                Blocks<O0, O1, 1>(stage, d + c0, part, b, cl, buf, K, i0, i1, last, keep);
                i0 = i1;
            }
        }
    }
    static void Body(const T* s, T* d, int count, const float* buf, int K, int o) {
        const int o0 = HalfOrder<T, Ch>(K, 0), o1 = HalfOrder<T, Ch>(K, 1);
        if (o0 == kInOrder && o1 == kInOrder) return Body<kInOrder, kInOrder>(s, d, count, buf, K, o);
        if constexpr (Ch == 4 && sizeof(T) == 1) {
            if (o1 == kSwapLast) return Body<kInOrder, kSwapLast>(s, d, count, buf, K, o);
            return Body<kInOrder, kLastFirst>(s, d, count, buf, K, o);
        } else if constexpr (Ch == 4) {
            return Body<kSwapLast, kInOrder>(s, d, count, buf, K, o);
        }
    }

    static int Run(const T* pSrc, int srcStep, T* pDst, int dstStep, int width, int height, const float* pKLast,
                   int K, float* buf) {
        if (K < 3) return 0;
        if (height < 1) return 1;
        Broadcast<T>(buf, pKLast, K);
        const int W = width * Ch;
        for (int r = 0; r < height; ++r) {
            const T* s = reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(pSrc) + (ptrdiff_t)r * srcStep);
            T* d = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(pDst) + (ptrdiff_t)r * dstStep);
            int p = HeadLength<T, Ch>(reinterpret_cast<uintptr_t>(s));
            if (p < 0) return 0;
            if (p > W) p = W;
            const int body = (W - p) & ~7;
            Edge(s, d, 0, p, buf, K);
            Body(s + p, d + p, body, buf, K, (3 - p) & 3);
            Edge(s, d, p + body, W, buf, K);
        }
        return 1;
    }
};

}  // namespace modint
KZR_END

#endif  // PIROW_INT_IMPL_H
