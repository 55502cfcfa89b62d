// FFT table builders and the table sizes of the large-order and two-thread
// paths.
//
// Every twiddle comes from one quarter-wave sine table (the fixed 1024-point
// one up to order 10, a base table of the record's own order above) by
// quadrant symmetry: a correctly signed copy of one entry, negatives formed
// as 0 - x so that a zero is always +0. Each builder writes at a given address
// and returns the address after its table rounded up to 32 bytes, so a
// record's tables lie back to back. Where the builds lay tables out
// differently (the twiddle blocks of the cores, the one-level recombination
// tables, the two-level threshold), the per-build constants of
// psfft_record.h decide.
#include <math.h>

#include <algorithm>

#include "psfft_record.h"
#include "psfft_sine.h"

#if KZR_IS_J2
// The exported copy of the fixed table, defined once for all builds.
extern "C" KZRAPI const float fft_fix_twiddle_table_32f[257] = {KZR_FFT_SINE_1024};
#endif

KZR_BEGIN
namespace fft {
namespace {

// A quarter-wave table of base order `base`, read for angles 2*pi*k/2^m.
class Quarter {
public:
    Quarter(const float* s, int base, int m) : s_(s), q_(((int64_t)1 << m) / 4), t_((int64_t)1 << (base - m)) {}
    // cos and -sin of 2*pi*k/2^m, 0 <= k < 2^m.
    void CosNegSin(int64_t k, float* c, float* ns) const {
        const int64_t q = q_;
        if (k <= q) *c = At(q - k), *ns = Negated(At(k));
        else if (k <= 2 * q) *c = Negated(At(k - q)), *ns = Negated(At(2 * q - k));
        else if (k <= 3 * q) *c = Negated(At(3 * q - k)), *ns = At(k - 2 * q);
        else *c = At(k - 3 * q), *ns = At(4 * q - k);
    }
    // First quadrant, 0 <= k <= 2^m/4.
    float Cos(int64_t k) const { return At(q_ - k); }
    float Sin(int64_t k) const { return At(k); }

private:
    float At(int64_t i) const { return s_[i * t_]; }
    const float* s_;
    int64_t q_, t_;
};

// One radix-4 stage of A = 2^s points: columns k = 0 .. A/4 - 1 in blocks of
// w, each block six rows of w floats: cos and -sin of k, 2k and 3k.
float* Radix4Stage(float* out, const float* src, int base, int s, int w) {
    const Quarter qw(src, base, s);
    const int64_t cols = ((int64_t)1 << s) / 4;
    for (int64_t b = 0; b < cols; b += w) {
        for (int mult = 1; mult <= 3; ++mult)
            for (int t = 0; t < w; ++t)
                qw.CosNegSin(mult * (b + t), out + (2 * mult - 2) * w + t, out + (2 * mult - 1) * w + t);
        out += 6 * w;
    }
    return out;
}

// Radix-2 tail of the powers-of-four layout (odd orders): N/2 twiddles of
// 2*pi*k/N in blocks of four, a row of cosines then a row of -sines.
float* Radix2Tail(float* out, const float* src, int base, int n) {
    const Quarter qw(src, base, n);
    const int64_t half = ((int64_t)1 << n) / 2;
    for (int64_t b = 0; b < half; b += 4, out += 8)
        for (int t = 0; t < 4; ++t) qw.CosNegSin(b + t, out + t, out + 4 + t);
    return out;
}

// Recombination tables: entry values for angle k of a real order.
enum class Rec { Real, Ccs };

void RecEntry(const Quarter& qw, Rec kind, bool oneLevel, int64_t k, float* re, float* im) {
    const float c = qw.Cos(k), s = qw.Sin(k);
    if (kind == Rec::Real && oneLevel) {
        *re = 0.5f * c;
        *im = (float)(0.5 - 0.5 * (double)s);
    } else {
        *re = c;
        *im = Negated(s);
    }
}

// Entries k = 1 .. count in the one-level arrangement: neighbouring k
// exchanged (2, 1, 4, 3, ...), as interleaved pairs or (split builds) as
// records of four real parts and four imaginary parts.
float* RecFirstLevel(float* out, const Quarter& qw, Rec kind, bool oneLevel, int64_t count) {
    for (int64_t k = 1; k <= count; ++k) {
        const int64_t i = (k - 1) ^ 1;
        float* re = kSplitRecombTables ? out + (i & ~3) * 2 + (i & 3) : out + 2 * i;
        float* im = kSplitRecombTables ? re + 4 : re + 1;
        RecEntry(qw, kind, oneLevel, k, re, im);
    }
    return out + 2 * count;
}

KzrComplex32f* RecombTable(Rec kind, int n, const float* src, int base, KzrComplex32f* dst) {
    float* out = reinterpret_cast<float*>(dst);
    const int64_t N = (int64_t)1 << n, Q = N / 4;
    const Quarter qw(src, base, n);
    if (N <= 8) {
        for (int64_t k = 0; k < Q; ++k) RecEntry(qw, kind, true, k, out + 2 * k, out + 2 * k + 1);
        return Align32As<KzrComplex32f>(dst + 2);
    }
    if (n < kTwoLevelRealOrder) return Align32As<KzrComplex32f>(RecFirstLevel(out, qw, kind, true, Q));
    out = RecFirstLevel(out, qw, kind, false, 1024);
    for (int64_t j = 0; j < N / 4096; ++j, out += 2) RecEntry(qw, kind, false, 1024 * j, out, out + 1);
    return Align32As<KzrComplex32f>(out);
}

// Bit reversal of the low `bits` bits.
int64_t Reverse(int64_t i, int bits) {
    int64_t r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    return r;
}

// The level table of the large path for a segment of order n split into
// 2^k sub-transforms, column blocks of 2^(c - k) columns: for each block,
// its k/2 radix-4 passes in order; for each pass its rows, for each row the
// block's columns in runs of w, for each run the twiddles of index 1, 2, 3
// (the last pass, which derives its second half, 1 and 2 only), each as w
// cosines then w negated sines. Row r, column j of pass s of a level with
// sub-transforms of M points holds W_P^(t (r M + j)), P = 4^(s+1) M.
float* LevelTable(float* out, const float* src, int base, int n, int k, int c, int w) {
    const int m = n - k;
    const int64_t M = (int64_t)1 << m, L = (int64_t)1 << (c - k);
    for (int64_t j = 0; j < M; j += L)
        for (int s = 0; s < k / 2; ++s) {
            const bool last = s == k / 2 - 1;
            const Quarter qw(src, base, m + 2 * (s + 1));
            const int64_t rows = last ? ((int64_t)1 << (2 * s)) / 2 : (int64_t)1 << (2 * s);
            for (int64_t r = 0; r < rows; ++r)
                for (int64_t u = 0; u < L; u += w)
                    for (int t = 1; t <= (last ? 2 : 3); ++t, out += 2 * w)
                        for (int v = 0; v < w; ++v) qw.CosNegSin(t * (r * M + j + u + v), out + v, out + w + v);
        }
    return out;
}

// The tables of one level of the large path (order n, level l), innermost
// first: the core twiddle table of the innermost sub-order (record word 10)
// or the next level's tables, then this level's (word 18 + l). Sets the work
// bytes to cover the core's scratch and the gathered column block. Returns
// the end of the level's reserve of 2^(n-1) complex values.
uint8_t* LargeLevel(Record* rec, int n, int level, const float* src, int base, uint8_t* p) {
    const int k = LargeBlk(n), m = n - k;
    if (m <= kLarge.radix4Limit) {
        rec->twiddles = reinterpret_cast<float*>(p);
        p = reinterpret_cast<uint8_t*>(
            KZR_FN(kzrs_initTabTwd_L1_32f)(m, src, base, reinterpret_cast<KzrComplex32f*>(p)));
        rec->workBytes = (int32_t)(8 * ((int64_t)1 << m));
    } else {
        p = LargeLevel(rec, m, level + 1, src, base, p);
    }
    float* table = reinterpret_cast<float*>(p);
    rec->level[level] = table;
    LevelTable(table, src, base, n, k, LargeBuf(n), kTwiddleWidth);
    rec->workBytes = (int32_t)std::max<int64_t>(rec->workBytes, 8 * ((int64_t)1 << LargeBuf(n)));
    return p + 4 * ((int64_t)1 << n);
}

}  // namespace

// Sizes of the large-order path (complex order n): table, initialisation and
// work bytes. The walk goes down the levels until a sub-order fits the
// in-place core; every level adds its table, the bit reversal its own.
void LargeSizes(int n, int64_t* twd, int64_t* init, int64_t* work) {
    int levels[4], count = 0, o = n;
    int inner = n;
    for (;;) {
        const int blk = o >= 9 && o <= 30 ? LargeBlk(o) : 0;
        levels[count++] = o;
        inner = o - blk;
        if (blk == 0 || inner <= kLarge.radix4Limit || count == 4) break;
        o = inner;
    }
    *twd = RoundDown32(8 * ((int64_t)1 << inner) + 39);
    *work = 8 * ((int64_t)1 << inner);
    *init = 0;
    for (int l = count - 1; l >= 0; --l) {
        const int lo = levels[l];
        *twd += 4 * ((int64_t)1 << lo);
        if (lo >= 9 && lo <= 30) *work = std::max(*work, 8 * ((int64_t)1 << LargeBuf(lo)));
    }
    const int64_t N = (int64_t)1 << n;
    if (n >= kLarge.tiledFrom) {
        const int64_t tile = (int64_t)1 << kLarge.tileOrder;
        *twd += 4 * N / (tile * tile) + (tile == 64 ? 4128 : 1056);
        *work = std::max(*work, tile == 64 ? (int64_t)65536 : (int64_t)16384);
    } else {
        *twd += RoundDown32(N + 35);
    }
}

// Sizes of the two-thread path (complex order n): its final-pass table and
// the core table of order n - 2; the bit-reversal table is the caller's.
void TwoThreadSizes(int n, int64_t* twd, int64_t* init, int64_t* work) {
    const int64_t N = (int64_t)1 << n;
    *twd = RoundDown32(6 * N + 31) + RoundDown32(2 * N + 39);
    *init = 0;
    *work = RoundDown32(8 * N + 31);
}

}  // namespace fft
KZR_END

namespace f = kzr::KZR_BUILD::fft;

namespace {
inline int Int32Sat(int64_t v) { return v > INT32_MAX ? INT32_MAX : (int)v; }
}  // namespace

extern "C" {

KZRAPI float* KZR_FN(kzrs_initTabTwdBase_32f)(int order, float* dst) {
    const int64_t q = ((int64_t)1 << order) / 4;
    if (order > f::kFixedBaseOrder) {
        const double d = 6.283185307179586 / (double)((int64_t)1 << order);
        const int64_t eighth = ((int64_t)1 << order) / 8;
        for (int64_t j = 0; j <= eighth; ++j) dst[j] = (float)sin((double)j * d);
        for (int64_t j = eighth + 1; j <= q; ++j) dst[j] = (float)cos((double)(q - j) * d);
    } else {
        const int step = 1 << (f::kFixedBaseOrder - order);
        for (int64_t j = 0; j < q; ++j) dst[j] = fft_fix_twiddle_table_32f[j * step];
        dst[q] = 1.0f;
    }
    return f::Align32As<float>(dst + q + 1);
}

KZRAPI int32_t* KZR_FN(kzrs_initTabBitRevNorm)(int order, int32_t* dst) {
    if (order < 2) return dst;
    const int32_t q = (int32_t)(((int64_t)1 << order) / 4);
    int32_t c = 0;
    dst[0] = 0;
    for (int32_t i = 1; i < q; ++i) {
        int32_t h = q / 2;
        while (h <= c && h > 0) c -= h, h /= 2;
        c += h;
        dst[i] = 2 * c;
    }
    dst[q] = 0;
    return f::Align32As<int32_t>(dst + q + 1);
}

KZRAPI int32_t* KZR_FN(kzrs_initTabBitRev)(int order, int32_t* dst) {
    if (order < 2) return dst;
    const int bits = order - 2;
    const int64_t q = ((int64_t)1 << order) / 4;
    int64_t front = 0, back = q - 1;
    for (int64_t i = 1; i < q; ++i) {
        const int64_t j = f::Reverse(i, bits);
        if (i < j) {
            dst[front++] = (int32_t)(4 * i);
            dst[front++] = (int32_t)(4 * j);
        } else if (i == j) {
            dst[back--] = (int32_t)(4 * i);
        }
    }
    dst[front] = 0;  // ends the pairs; stands for m = 0
    dst[q] = 0;
    return f::Align32As<int32_t>(dst + q + 1);
}

KZRAPI int32_t* KZR_FN(kzrs_initTabBitRevLarge)(int order, int tileOrder, int32_t* dst) {
    const int bits = order - 2 * tileOrder;
    const int64_t tiles = (int64_t)1 << bits;
    for (int64_t i = 0; i < tiles; ++i) dst[i] = (int32_t)(f::Reverse(i, bits) << tileOrder);
    return KZR_FN(kzrs_initTabBitRev)(2 * tileOrder, dst + tiles);
}

KZRAPI KzrComplex32f* KZR_FN(kzrs_initTabTwd_L1_32f)(int order, const float* src, int baseOrder,
                                                      KzrComplex32f* dst) {
    if (order <= 3) return dst;
    float* out = reinterpret_cast<float*>(dst);
    if (f::kPowerOfFourStages) {
        for (int s = 4; s <= order; s += 2) out = f::Radix4Stage(out, src, baseOrder, s, 4);
        if (order & 1) f::Radix2Tail(out, src, baseOrder, order);
    } else {
        for (int s = (order & 1) ? 5 : 4; s <= order; s += 2)
            out = f::Radix4Stage(out, src, baseOrder, s, s == 4 ? 4 : f::kTwiddleWidth);
    }
    return f::Align32As<KzrComplex32f>(dst + ((int64_t)1 << order));
}

KZRAPI KzrComplex32f* KZR_FN(kzrs_initTabTwdRealRec_32f)(int order, const float* src, int baseOrder,
                                                          KzrComplex32f* dst) {
    return f::RecombTable(f::Rec::Real, order, src, baseOrder, dst);
}

KZRAPI KzrComplex32f* KZR_FN(kzrs_initTabTwdCcsRec_32f)(int order, const float* src, int baseOrder,
                                                         KzrComplex32f* dst) {
    return f::RecombTable(f::Rec::Ccs, order, src, baseOrder, dst);
}

KZRAPI uint8_t* KZR_FN(kzrs_initTabTwd_Large_32f)(void* pSpec, int order, const float* pBase, int baseOrder,
                                                  uint8_t* pMem, uint8_t* /*pInitRest*/) {
    f::Record* r = static_cast<f::Record*>(pSpec);
    const bool tiled = order >= f::kLarge.tiledFrom;
    int32_t* mem = reinterpret_cast<int32_t*>(pMem);
    uint8_t* p = reinterpret_cast<uint8_t*>(tiled ? KZR_FN(kzrs_initTabBitRevLarge)(order, f::kLarge.tileOrder, mem)
                                                  : KZR_FN(kzrs_initTabBitRevNorm)(order, mem));
    r->workBytes = 0;
    uint8_t* end = f::LargeLevel(r, order, 0, pBase, baseOrder, p);
    // Two tiles of the bit reversal side by side.
    if (tiled) r->workBytes = std::max(r->workBytes, (int32_t)(16 << (2 * f::kLarge.tileOrder)));
    return end;
}

KZRAPI void KZR_FN(kzrs_getSizesTwd_Large_32f)(int order, int* pTwdBytes, int* pInitBytes, int* pWorkBytes) {
    int64_t twd, init, work;
    f::LargeSizes(order, &twd, &init, &work);
    *pTwdBytes = Int32Sat(twd);
    *pInitBytes = Int32Sat(init);
    *pWorkBytes = Int32Sat(work);
}

#if KZR_IS_J6 || KZR_IS_J4
// The two-thread path's tables behind the header: the plain bit-reversal
// table and the core twiddle table of the quarter order (words 9 and 10),
// then the final pass's table (word 11): for the columns c < N/4 in records
// of four, W_N^c, W_N^2c and W_N^3c as rows of real and imaginary parts,
// the span-N/4 stage of the four-wide layout. Also the work bytes (word 6)
// and the thread count (word 8).
KZRAPI uint8_t* KZR_FN(kzrs_initTabTwd_MT_32f)(void* pSpec, int order, const float* pBase, int baseOrder,
                                               uint8_t* pMem) {
    f::Record* r = static_cast<f::Record*>(pSpec);
    const int64_t N = (int64_t)1 << order;
    r->twiddles = reinterpret_cast<float*>(KZR_FN(kzrs_initTabBitRevNorm)(order - 2, reinterpret_cast<int32_t*>(pMem)));
    r->lastPass = reinterpret_cast<float*>(
        KZR_FN(kzrs_initTabTwd_L1_32f)(order - 2, pBase, baseOrder, reinterpret_cast<KzrComplex32f*>(r->twiddles)));
    float* end = f::Radix4Stage(r->lastPass, pBase, baseOrder, order, 4);
    r->workBytes = (int32_t)((8 * N + 31) & ~(int64_t)31);
    r->threads = ownGetNumThreads() < 2 ? ownGetNumThreads() : 2;
    return f::Align32(end);
}

KZRAPI void KZR_FN(kzrs_getSizesTwd_MT_32f)(int order, int* pTwdBytes, int* pInitBytes, int* pWorkBytes) {
    int64_t twd, init, work;
    f::TwoThreadSizes(order, &twd, &init, &work);
    *pTwdBytes = Int32Sat(twd);
    *pInitBytes = Int32Sat(init);
    *pWorkBytes = Int32Sat(work);
}
#endif

}  // extern "C"
