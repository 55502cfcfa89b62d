// The blocked path of the largest complex FFT orders.
//
// N = 2^n points are taken as K = 2^k contiguous sub-transforms of M = 2^m
// points (k from the build's split table). The path
//  1. puts the whole array in bit-reversed order, in square tiles moved
//     through the work buffer (or with the plain permutation below the
//     build's tiled order);
//  2. transforms each segment of M points with the in-place radix-4 core,
//     which leaves it in the split block layout (or, when M is still too
//     large for the core, with this same step one level deeper), scaling
//     there when the record says so;
//  3. runs the remaining k decimation-in-time stages as k/2 radix-4 passes,
//     one column block at a time: L columns of all K segments are gathered
//     into the work buffer, all passes run there in cache, and the block is
//     scattered back (converted to interleaved values at the top level).
// The twiddles of those passes come from one table per level, laid out in
// the order the passes read them; the last pass of a level stores half of its
// twiddles and derives the rest with one rotation.
//
// Every index and byte count is 64-bit: at order 28 the data alone is 2 GiB.
#include <string.h>

#include "psfftcore.h"

KZR_BEGIN
namespace fft {
namespace large {

typedef KzrComplex32f Cx;
typedef core::BuildPlan::P P;
typedef P::V Vec;
// The split block of the intermediate data: V points' real parts, then their
// imaginary parts (the in-place core's block).
constexpr int V = core::BuildPlan::B;
static_assert(V == P::kW, "one vector holds one part of a split block");
typedef core::Cv<P> C;

// Sign change without arithmetic, so that a zero keeps its sign flipped.
inline Vec Neg(Vec x) { return lanes::Xor(x, lanes::Set1(P::D(), -0.0f)); }

inline C LoadC(const float* f) { return {P::Ld<false>(f), P::Ld<false>(f + V)}; }
inline void StoreC(float* f, C v) {
    P::St<false>(f, v.re);
    P::St<false>(f + V, v.im);
}

// Rows of cols points copied as they are, row r from src + r * srcStride to
// dst + r * dstStride: the gather (strided rows into one contiguous block)
// and the plain scatter (back) alike.
inline void CopyRows(const Cx* src, int64_t srcStride, Cx* dst, int64_t dstStride, int64_t rows, int64_t cols) {
    for (int64_t r = 0; r < rows; ++r) {
        const float* s = reinterpret_cast<const float*>(src + r * srcStride);
        float* d = reinterpret_cast<float*>(dst + r * dstStride);
        for (int64_t i = 0; i < 2 * cols; i += 2 * V) {
            const Vec a = P::Ld<false>(s + i), b = P::Ld<false>(s + i + V);
            P::St<false>(d + i, a);
            P::St<false>(d + i + V, b);
        }
    }
}

inline void Merge(const Cx* src, Cx* dst, int64_t stride, int64_t rows, int64_t cols) {
    CopyRows(src, stride, dst, cols, rows, cols);
}

// The scatter: row r of the contiguous block src to dst + r * stride, each
// run of V points converted from the split layout to interleaved points
// when asked.
inline void Split(Cx* dst, const Cx* src, int64_t stride, int64_t rows, int64_t cols, bool interleave) {
    if (!interleave) return CopyRows(src, cols, dst, stride, rows, cols);
    for (int64_t r = 0; r < rows; ++r) {
        const float* s = reinterpret_cast<const float*>(src + r * cols);
        Cx* d = dst + r * stride;
        for (int64_t p = 0; p < cols; p += V) core::Interleave<P, false>::Store(d + p, LoadC(s + 2 * p));
    }
}

// One radix-4 factor pass in place on `count` groups of 4 len points of the
// gathered block (split layout). Passes with count above 1 read, for each
// run of V positions, a record of w^j, w^2j, w^3j (V cosines, V negated
// sines each), the same records for every group. The last pass (count 1)
// reads records of w^j and w^2j for the first half of the positions and
// derives the second half's: w^2j turned by -i, w^j by an eighth turn.
template <Dir D>
void Fact4(float* data, int64_t len, int64_t count, const float* tw) {
    const int64_t s = 2 * len;  // floats between the four inputs
    if (count > 1) {
        for (int64_t q = 0; q < len; q += V, tw += 6 * V) {
            core::Tw<P> w;
            for (int i = 0; i < 6; ++i) w.r[i] = P::Ld<false>(tw + i * V);
            for (float* f = data + 2 * q; f < data + 4 * s * count; f += 4 * s) {
                C a = LoadC(f), b = LoadC(f + s), c = LoadC(f + 2 * s), d = LoadC(f + 3 * s);
                core::BflyTw<P, D>(a, b, c, d, w);
                StoreC(f, a);
                StoreC(f + s, b);
                StoreC(f + 2 * s, c);
                StoreC(f + 3 * s, d);
            }
        }
        return;
    }
    const Vec h = lanes::Set1(P::D(), kSqrtHalf);
    const int64_t half = len / 2;
    // x0 + w2 x1 and x0 - w2 x1 against w1 (x2 +- w2 x3): the butterfly as two
    // radix-2 levels.
    auto bfly = [&](float* f, Vec c1, Vec s1, Vec c2, Vec s2) {
        const C a = LoadC(f), b = LoadC(f + s), c = LoadC(f + 2 * s), d = LoadC(f + 3 * s);
        const C bt = core::Mul<P, D>(b, c2, s2), dt = core::Mul<P, D>(d, c2, s2);
        const C x = core::Mul<P, D>(core::Add(c, dt), c1, s1);
        const C y = core::Mul<P, D>(core::Sub(c, dt), c1, s1);
        const C u = core::Add(a, bt), v = core::Sub(a, bt);
        StoreC(f, core::Add(u, x));
        StoreC(f + 2 * s, core::Sub(u, x));
        StoreC(f + s, core::AddRot<P, D>(v, y));
        StoreC(f + 3 * s, core::SubRot<P, D>(v, y));
    };
    for (int64_t q = 0; q < half; q += V, tw += 4 * V) {
        const Vec c1 = P::Ld<false>(tw), s1 = P::Ld<false>(tw + V);
        const Vec c2 = P::Ld<false>(tw + 2 * V), s2 = P::Ld<false>(tw + 3 * V);
        bfly(data + 2 * q, c1, s1, c2, s2);
        // Position q + len/2: w2 times -i, w1 times e^(-i pi/4).
        bfly(data + 2 * (q + half), lanes::Mul(lanes::Add(c1, s1), h), lanes::Mul(lanes::Sub(s1, c1), h), s2,
             Neg(c2));
    }
}

// The whole array in bit-reversed order, src to dst (possibly the same).
void BitReverse(const Record& r, const Cx* src, Cx* dst, int n, uint8_t* work) {
    const int64_t N = (int64_t)1 << n;
    if (n < kLarge.tiledFrom) {
        if (src == dst) {
            KZR_FN(kzrs_BitRev1_C)(dst, (int)N, r.bitRev);
        } else if (KZR_IS_J6 || KZR_IS_J4) {
            KZR_FN(kzrs_BitRev2_C)(src, dst, (int)N, r.bitRev);
        } else {
            KZR_FN(kzrsCopy_8u)(reinterpret_cast<const uint8_t*>(src), reinterpret_cast<uint8_t*>(dst),
                                (int)(8 * N));
            KZR_FN(kzrs_BitRev1_C)(dst, (int)N, r.bitRev);
        }
        return;
    }
    // T rows of N/T points; tile i is columns iT .. iT + T - 1 and trades
    // places with the tile at the column its table entry names. Gathered
    // row-major, one 2t-bit reversal of the tile reverses both coordinates
    // and transposes it.
    const int t = kLarge.tileOrder;
    const int64_t T = (int64_t)1 << t, T2 = T * T, stride = N / T, tiles = N / T2;
    const int32_t* table = r.bitRev;
    const int32_t* inTile = table + tiles;
    Cx* buf0 = reinterpret_cast<Cx*>(work);
    Cx* buf1 = buf0 + T2;
    auto load = [&](const Cx* from, Cx* buf) {
        Merge(from, buf, stride, T, T);
        KZR_FN(kzrs_cBitRev1_Blk)(buf, (int)T2, inTile);
    };
    if (src != dst && n < kLarge.copyFirstFrom) {
        for (int64_t i = 0; i < tiles; ++i) {
            load(src + table[i], buf0);
            Split(dst + i * T, buf0, stride, T, T, false);
        }
        return;
    }
    if (src != dst) {
        for (int64_t o = 0; o < N; o += kLarge.copyChunk)
            KZR_FN(kzrsCopy_8u)(reinterpret_cast<const uint8_t*>(src + o), reinterpret_cast<uint8_t*>(dst + o),
                                (int)(8 * kLarge.copyChunk));
    }
    for (int64_t i = 0; i < tiles; ++i) {
        const int64_t j = i * T, p = table[i];
        if (j > p) continue;  // exchanged with its partner already
        load(dst + j, buf0);
        if (j < p) {
            load(dst + p, buf1);
            Split(dst + j, buf1, stride, T, T, false);
        }
        Split(dst + p, buf0, stride, T, T, false);
    }
}

// One level on the segment at data of order n: its sub-transforms (scaled
// there), then its column blocks through the level's table. The top level
// writes interleaved values, deeper levels leave the split layout. Orders up
// to 28 need two levels at most.
template <Dir D, int level>
void Level(const Record& r, Cx* data, int n, uint8_t* work) {
    static_assert(level < 2, "two levels at most");
    const int k = LargeBlk(n), m = n - k;
    const int64_t K = (int64_t)1 << k, M = (int64_t)1 << m;
    const bool scale = (D == Dir::Fwd ? r.scaleFwd : r.scaleInv) != 0;
    for (int64_t i = 0; i < K; ++i) {
        Cx* seg = data + i * M;
        if (m <= kLarge.radix4Limit) {
            Cx* buf = reinterpret_cast<Cx*>(work);
            if (D == Dir::Fwd) KZR_FN(kzrs_cRadix4Fwd_32fc)(seg, (int)M, r.twiddles, buf, 0);
            else KZR_FN(kzrs_cRadix4Inv_32fc)(seg, (int)M, r.twiddles, buf, 0);
            if (scale) KZR_FN(kzrsMulC_32f_I)(r.factor, reinterpret_cast<float*>(seg), (int)(2 * M));
        } else if constexpr (level == 0) {
            Level<D, 1>(r, seg, m, work);
        }
    }
    const int64_t L = (int64_t)1 << (LargeBuf(n) - k);
    const float* tw = r.level[level];
    float* block = reinterpret_cast<float*>(work);
    for (int64_t j = 0; j < M; j += L) {
        Merge(data + j, reinterpret_cast<Cx*>(block), M, K, L);
        for (int64_t len = L, count = K / 4; count >= 1; len *= 4, count /= 4) {
            Fact4<D>(block, len, count, tw);
            tw += (count > 1 ? 6 : 2) * len;
        }
        Split(data + j, reinterpret_cast<const Cx*>(block), M, K, L, level == 0);
    }
}

template <Dir D>
void Transform(const void* spec, const Cx* src, Cx* dst, int n, uint8_t* work) {
    const Record& r = *static_cast<const Record*>(spec);
    BitReverse(r, src, dst, n, work);
    Level<D, 0>(r, dst, n, work);
}

}  // namespace large
}  // namespace fft
KZR_END

namespace fl = kzr::KZR_BUILD::fft::large;
namespace ff = kzr::KZR_BUILD::fft;

extern "C" {

KZRAPI void KZR_FN(kzrs_cFftFwd_Large_32fc)(const void* pSpec, const KzrComplex32f* pSrc, KzrComplex32f* pDst,
                                             int order, uint8_t* pWork) {
    fl::Transform<ff::Dir::Fwd>(pSpec, pSrc, pDst, order, pWork);
}
KZRAPI void KZR_FN(kzrs_cFftInv_Large_32fc)(const void* pSpec, const KzrComplex32f* pSrc, KzrComplex32f* pDst,
                                             int order, uint8_t* pWork) {
    fl::Transform<ff::Dir::Inv>(pSpec, pSrc, pDst, order, pWork);
}

KZRAPI void KZR_FN(kzrs_cFft_BlkMerge_32fc)(const KzrComplex32f* pSrc, KzrComplex32f* pDst, int stride, int rows,
                                             int cols) {
    fl::Merge(pSrc, pDst, stride, rows, cols);
}
KZRAPI void KZR_FN(kzrs_cFft_BlkSplit_32fc)(KzrComplex32f* pDst, const KzrComplex32f* pSrc, int stride, int rows,
                                             int cols, int interleave) {
    fl::Split(pDst, pSrc, stride, rows, cols, interleave == 1);
}

KZRAPI void KZR_FN(kzrs_cFftFwd_Fact4_32fc)(float* pData, const float* /*pUnused*/, int len, int count,
                                             const float* pTwd) {
    fl::Fact4<ff::Dir::Fwd>(pData, len, count, pTwd);
}
KZRAPI void KZR_FN(kzrs_cFftInv_Fact4_32fc)(float* pData, const float* /*pUnused*/, int len, int count,
                                             const float* pTwd) {
    fl::Fact4<ff::Dir::Inv>(pData, len, count, pTwd);
}

#if !KZR_IS_J7
namespace lanes = kzr::KZR_BUILD::lanes;

// Planar forms of the gather and scatter: rows of cols values of two float
// arrays (row r at r * stride floats) to and from the split-4 block layout.
KZRAPI void KZR_FN(kzrs_crFft_BlkMerge_32f)(const float* pRe, const float* pIm, float* pDst, int stride, int rows,
                                             int cols) {
    for (int64_t r = 0; r < rows; ++r) {
        const float* re = pRe + r * (int64_t)stride;
        const float* im = pIm + r * (int64_t)stride;
        float* d = pDst + 2 * r * (int64_t)cols;
        for (int64_t p = 0; p < cols; p += 4) {
            lanes::StoreU(d + 2 * p, lanes::LoadU(lanes::F32x4(), re + p));
            lanes::StoreU(d + 2 * p + 4, lanes::LoadU(lanes::F32x4(), im + p));
        }
    }
}
KZRAPI void KZR_FN(kzrs_crFft_BlkSplit_32f)(float* pRe, float* pIm, const float* pSrc, int stride, int rows,
                                             int cols) {
    for (int64_t r = 0; r < rows; ++r) {
        float* re = pRe + r * (int64_t)stride;
        float* im = pIm + r * (int64_t)stride;
        const float* s = pSrc + 2 * r * (int64_t)cols;
        for (int64_t p = 0; p < cols; p += 4) {
            lanes::StoreU(re + p, lanes::LoadU(lanes::F32x4(), s + 2 * p));
            lanes::StoreU(im + p, lanes::LoadU(lanes::F32x4(), s + 2 * p + 4));
        }
    }
}
#endif

}  // extern "C"
