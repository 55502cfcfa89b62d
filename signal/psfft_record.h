// The one-dimensional FFT record: header layout, identities, scaling words,
// the transform path of every order on every build, and the per-build
// constants that the record functions, table builders and drivers share.
//
// A record is a header followed by its tables, all inside one block that the
// caller (Init) or the library (InitAlloc) provides. The header starts at the
// block's address rounded up to 32 bytes; its 21 words are the fields of
// Record below (4-byte pointers on the 32-bit target, where the header is 84
// bytes; on x86-64 the pointer words are 8 bytes and every record is 64 bytes
// larger, see kHeaderExtra). Tables start right behind the header; each but
// the first (the bit-reversal table) starts on a 32-byte boundary.
#ifndef PSFFT_RECORD_H
#define PSFFT_RECORD_H

#include <stddef.h>
#include <stdint.h>

#include "kzr_build.h"

KZR_BEGIN
namespace fft {

enum : int32_t { kIdComplex = 4, kIdReal = 6 };

enum class Dir { Fwd, Inv };

// Complex orders 0..28, real orders 0..29; the size queries reject above 30
// first, then above the kind's own limit.
constexpr int kOrderCeiling = 30;
constexpr int kMaxOrderComplex = 28;
constexpr int kMaxOrderReal = 29;
// The largest order whose tables come from the fixed 1024-point sine table.
constexpr int kFixedBaseOrder = 10;

struct Record {
    int32_t ident;       // 0: kIdComplex / kIdReal; 0 once released or while unbuilt
    int32_t order;       // 1
    int32_t scaleFwd;    // 2: forward results scaled
    int32_t scaleInv;    // 3: inverse results scaled
    float factor;        // 4: 1/N or 1/sqrt(N); 0 when nothing scales
    int32_t hint;        // 5: stored, never read
    int32_t workBytes;   // 6: work buffer a transform needs (0: none)
    int32_t allocated;   // 7: 1 when InitAlloc owns the block
    int32_t threads;     // 8: two-thread path's thread count
    int32_t* bitRev;     // 9: bit-reversal table (header end) when there are complex tables
    float* twiddles;     // 10: core twiddle table
    float* lastPass;     // 11: two-thread path's final-pass table
    void* unused12;      // 12
    KzrComplex32f* realRec;  // 13: real records: forward recombination table
    KzrComplex32f* ccsRec;   // 14: real records: inverse recombination table
    void* zero15[3];     // 15..17
    float* level[2];     // 18, 19: large path's level tables
    uint32_t layout;     // 20: the layout of the tables (TableLayout below)
};
#if defined(__i386__)
static_assert(sizeof(Record) == 84, "the record header is 21 words");
#endif
constexpr size_t kHeaderBytes = sizeof(Record);
// Bytes every record block needs on top of the 32-bit sizes for a wider
// header (0 on the 32-bit target).
constexpr int64_t kHeaderExtra = ((int64_t)sizeof(Record) - 84 + 31) / 32 * 32;

inline uint8_t* Align32(void* p) {
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 31) & ~(uintptr_t)31);
}
template <class T>
inline T* Align32As(void* p) {
    return reinterpret_cast<T*>(Align32(p));
}
constexpr int64_t RoundDown32(int64_t v) { return v & ~(int64_t)31; }
constexpr int64_t RoundDown64(int64_t v) { return v & ~(int64_t)63; }

// ---------------------------------------------------------------------------
// Transform paths by complex order (the order of a complex record, or the
// real order minus one for the half-length transform of a real record).
// ---------------------------------------------------------------------------
enum class Path : uint8_t {
    Small,      // straight-line kernel of the order
    Radix4,     // in-cache radix-4 core with the bit reversal folded in
    BitRev,     // explicit bit reversal, then the in-place core (j5, j2: order 15)
    TwoThread,  // two-thread path (j6, j4: orders 13..17)
    Large       // blocked large-order path
};

struct PathLimits {
    int smallMax;     // largest order of a straight-line kernel
    int radix4Max;    // largest order of the in-cache core
    int bitRevOrder;  // order of the bit-reversal path (0: none)
    int twoThreadMax; // largest order of the two-thread path (0: none)
};
constexpr PathLimits kLimits = KZR_IS_J7                ? PathLimits{6, 18, 0, 0}
                               : KZR_IS_J6 || KZR_IS_J4 ? PathLimits{5, 12, 0, 17}
                                                        : PathLimits{5, 14, 15, 0};

constexpr Path ComplexPath(int c) {
    return c <= kLimits.smallMax                                  ? Path::Small
           : c <= kLimits.radix4Max                               ? Path::Radix4
           : c == kLimits.bitRevOrder                             ? Path::BitRev
           : kLimits.twoThreadMax != 0 && c <= kLimits.twoThreadMax ? Path::TwoThread
                                                                  : Path::Large;
}

// Real orders up to this one run the real straight-line kernels.
constexpr int kRealSmallMax = 4;

// Real points N from which both recombination tables take the two-level form
// (and the recombination passes switch, at M = N/2).
constexpr int kTwoLevelRealOrder = KZR_IS_J6 ? 20 : (KZR_IS_J4 || KZR_IS_J2) ? 19 : 18;

// One-level recombination tables: interleaved pairs, or (j5, j2) records of
// four entries stored as four real parts then four imaginary parts.
constexpr bool kSplitRecombTables = KZR_IS_J5 || KZR_IS_J2;

// Core twiddle table layout: the column width of its blocks, and whether the
// stages follow the AVX core (16 or 32 points first, up to N) or the SSE4 and
// SSSE3 cores (powers of four, with a radix-2 tail for odd orders).
constexpr int kTwiddleWidth = KZR_IS_J7 ? 8 : 4;
constexpr bool kPowerOfFourStages = KZR_IS_J6 || KZR_IS_J5 || KZR_IS_J4;

// ---------------------------------------------------------------------------
// Large-order path: the split of each order (index order - 9, orders 9..30)
// into 2^blk sub-transforms, and the log2 of the gathered column block.
// ---------------------------------------------------------------------------
struct LargeSplit {
    int8_t blk[22];
    int8_t buf[22];
};
// clang-format off
constexpr LargeSplit kLargeSplit =
    KZR_IS_J7 ? LargeSplit{{0,0,0,0,0,0,0,0,0,0,4,4,4,4,8,8,8,8,8,8,8,8},
                           {0,0,0,0,0,0,0,0,0,0,10,10,10,10,14,14,14,14,14,14,14,14}}
  : KZR_IS_J6 ? LargeSplit{{0,0,0,0,0,0,0,0,0,4,4,4,8,8,8,8,8,8,8,8,8,8},
                           {0,0,0,0,0,0,0,0,0,10,10,10,14,14,14,14,14,14,14,14,14,14}}
  : KZR_IS_J4 ? LargeSplit{{0,0,0,0,0,0,0,0,0,4,4,6,8,8,8,8,8,8,8,8,8,8},
                           {0,0,0,0,0,0,0,0,0,10,10,12,14,14,14,14,14,14,14,14,14,14}}
  : KZR_IS_J5 ? LargeSplit{{0,0,0,0,0,0,0,4,4,4,4,6,6,8,8,8,8,8,8,8,8,8},
                           {0,0,0,0,0,0,0,10,10,10,10,14,14,14,14,14,14,14,14,14,14,14}}
              : LargeSplit{{0,0,0,0,0,0,0,4,4,4,6,6,6,8,8,8,8,8,8,8,8,8},
                           {0,0,0,0,0,0,0,9,10,10,13,13,13,14,14,14,14,14,14,14,14,14}};
// clang-format on
constexpr int LargeBlk(int order) { return kLargeSplit.blk[order - 9]; }
constexpr int LargeBuf(int order) { return kLargeSplit.buf[order - 9]; }

struct LargeConsts {
    int tiledFrom;      // order from which the bit reversal works in tiles
    int tileOrder;      // log2 of the tile side
    int radix4Limit;    // largest sub-transform order given to the in-place core
    int copyFirstFrom;  // order from which out-of-place calls copy, then reverse in place
    int64_t copyChunk;  // points per copy call
};
constexpr LargeConsts kLarge = KZR_IS_J7                ? LargeConsts{19, 6, 18, 23, (int64_t)1 << 23}
                               : KZR_IS_J6 || KZR_IS_J4 ? LargeConsts{19, 6, 17, 23, (int64_t)1 << 23}
                               : KZR_IS_J5              ? LargeConsts{17, 5, 15, 19, (int64_t)1 << 19}
                                                        : LargeConsts{17, 6, 15, 19, (int64_t)1 << 19};

// ---------------------------------------------------------------------------
// The layout word (record word 20): which tables a record of a kind and
// order holds and how this build lays them out, from the constants above.
// Two builds write the same word for a kind and order exactly when their
// Init writes the same tables, so a transform can tell a record made for
// another build's path (tables missing, or laid out for other cores) from
// one whose tables are those it would have built itself.
//
// Bits 0-2, the recombination tables: bit 0 set when there are any, bit 1
// when stored as records of four, bit 2 when two-level. Bits 3-4, the
// complex tables: 0 none, 1 in-cache core (also the j5/j2 bit-reversal
// path), 2 two-thread path, 3 large path. Bits 5-7, the core twiddle table
// of the order its core runs: bit 5 set when the stages above span 16 are
// eight columns wide; for odd orders bit 6 (radix-2 tail) or bit 7 (first
// stage of span 32). Large path only: bits 8-10 the tile order of its bit
// reversal (0: plain); from bit 11, 6 bits per level, blk / 2 and then
// buf - 8 of that level's order.
// ---------------------------------------------------------------------------
constexpr uint32_t kRecombLayoutBits = 0x7;

constexpr uint64_t CoreTableLayout(int m) {
    return (kTwiddleWidth == 8 ? 1u : 0u) | ((m & 1) == 0 ? 0u : kPowerOfFourStages ? 2u : 4u);
}

constexpr uint64_t ComplexLayout(int c) {
    switch (ComplexPath(c)) {
        case Path::Small: return 0;
        case Path::Radix4:
        case Path::BitRev: return 1u << 3 | CoreTableLayout(c) << 5;
        case Path::TwoThread: return 2u << 3 | CoreTableLayout(c - 2) << 5;
        case Path::Large: break;
    }
    uint64_t w = 3u << 3 | (uint64_t)(c >= kLarge.tiledFrom ? kLarge.tileOrder : 0) << 8;
    int n = c, shift = 11;
    while (n > kLarge.radix4Limit && LargeBlk(n) > 0) {
        const int k = LargeBlk(n);
        w |= (uint64_t)(k / 2 | (LargeBuf(n) - 8) << 3) << shift;
        n -= k;
        shift += 6;
    }
    return w | CoreTableLayout(n) << 5;
}

constexpr uint64_t TableLayout(bool real, int order) {
    if (!real) return ComplexLayout(order);
    if (order <= kRealSmallMax) return 0;
    const uint64_t recomb = 1u | (kSplitRecombTables ? 2u : 0u) | (order >= kTwoLevelRealOrder ? 4u : 0u);
    return recomb | ComplexLayout(order - 1);
}

// The bits of the layout word that this build's transforms of a kind and
// order read: none where they read no table (the straight-line kernels read
// only the header), else those of the tables they read.
constexpr uint32_t LayoutBitsRead(bool real, int order) {
    const bool complexTables = real ? order > kRealSmallMax && ComplexPath(order - 1) != Path::Small
                                    : ComplexPath(order) != Path::Small;
    return (complexTables ? ~kRecombLayoutBits : 0u) | (real && order > kRealSmallMax ? kRecombLayoutBits : 0u);
}

// The layout words and the bits read, by kind (0 complex, 1 real) and order;
// orders above the kind's limit have no record, and nothing matches them.
struct Layouts {
    uint32_t word[2][kOrderCeiling + 1];
    uint32_t read[2][kOrderCeiling + 1];
    bool fits;  // every word within 32 bits
};
constexpr Layouts MakeLayouts() {
    Layouts t{};
    t.fits = true;
    for (int real = 0; real < 2; ++real)
        for (int order = 0; order <= kOrderCeiling; ++order) {
            const bool exists = order <= (real ? kMaxOrderReal : kMaxOrderComplex);
            const uint64_t w = exists ? TableLayout(real, order) : ~0u;
            t.fits = t.fits && w <= UINT32_MAX;
            t.word[real][order] = (uint32_t)w;
            t.read[real][order] = exists ? LayoutBitsRead(real, order) : ~0u;
        }
    return t;
}
inline constexpr Layouts kLayouts = MakeLayouts();
static_assert(kLayouts.fits, "a layout word holds three levels of the large path");

// Whether this build's transforms can use a record given as the kind with
// identity `ident`: the identity, and the tables they read laid out as this
// build lays them out. A record from another build whose tables differ (or
// are missing) is refused rather than read.
inline bool Readable(const Record* r, int32_t ident) {
    if (r->ident != ident || (uint32_t)r->order > (uint32_t)kOrderCeiling) return false;
    const int real = ident == kIdReal;
    return ((r->layout ^ kLayouts.word[real][r->order]) & kLayouts.read[real][r->order]) == 0;
}

// ---------------------------------------------------------------------------
// Byte counts (64-bit: the callers check that they fit).
// ---------------------------------------------------------------------------
struct SizeSet {
    int64_t spec, init, work;
};
// Record block, initialisation buffer and work buffer of a complex or a real
// record of the order, for whichever path the order takes on this build.
SizeSet ComplexRecordSizes(int order);
SizeSet RealRecordSizes(int order);
// Table, initialisation and work bytes of the large-order and two-thread
// paths of a complex order (psffttab.cpp).
void LargeSizes(int n, int64_t* twd, int64_t* init, int64_t* work);
void TwoThreadSizes(int n, int64_t* twd, int64_t* init, int64_t* work);

// The straight-line real transforms of orders 0 to 4 writing (forward) or
// reading (inverse) the Pack layout in place of Perm, with the same
// arithmetic as the exported kernels; factor null for the plain kernel
// (psfftsmall.cpp).
void RealPackKernel(Dir d, int order, const float* src, float* dst, const float* factor);

// The inverse real transform from the Perm layout, src to dst (possibly
// equal), in every build; the 2-D transform's rows use it (psfft.cpp).
KzrStatusCode InvPermToR(const float* src, float* dst, const KzrFftRealSpec* spec, uint8_t* buffer);

#if KZR_IS_J7
namespace core {
// The lengths whose in-cache core is compiled for the length alone, and
// that core (psfftfixed.cpp): the radix-4 core's result, src to dst, with
// the record's twiddle and bit-reversal tables and the work buffer.
constexpr bool HasFixed(int64_t N) { return N == 128 || N == 256 || N == 512 || N == 1024 || N == 2048 || N == 4096; }
template <Dir D>
void NormFixed(const KzrComplex32f* src, KzrComplex32f* dst, int64_t N, const float* tw, const int32_t* T,
               KzrComplex32f* buffer);
}  // namespace core
#endif

}  // namespace fft
KZR_END

#endif  // PSFFT_RECORD_H
