// Element-wise float arithmetic: one scheme, parameterised by the operation,
// serves every vector operation, its unchecked kernel and the AVX build's
// inline loops.
//
// An operation is a small struct: which input streams it reads (A: the first
// vector; B: the second vector, which is the destination itself for the
// in-place forms), the element formula F (written once for float, __m128 and
// __m256, so the scalar edges and the vector body compute the very same
// single-precision operations in the same order), its constant short-cuts and
// the cache policy of its kernel's block loop.
#ifndef PSARITH_IMPL_H
#define PSARITH_IMPL_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "kzr_build.h"
#include "kzr_lanes.h"

KZR_BEGIN
namespace arith {

// Callers may pass float pointers that are not multiples of 4.
typedef float UFloat __attribute__((aligned(1), may_alias));

// Cache handling of a kernel's block loop once its threshold is passed.
enum class Cache {
    Plain,          // ordinary stores, no prefetch
    StreamDst,      // non-temporal stores (destination aligned)
    StreamBoth,     // non-temporal stores when the source is aligned too
    PrefetchNta32,  // non-temporal prefetch of the in-place stream, 32 bytes ahead
    PrefetchNta64,  // the same, 64 bytes ahead
    PrefetchAll     // prefetch into all levels, 64 bytes ahead of every stream, always
};

// What a constant equal to 1 or to 0 does instead of the arithmetic.
enum class Shortcut { None, Nothing, Copy, Zero };

struct OpBase {
    static constexpr bool kA = false;        // reads the first vector
    static constexpr bool kB = false;        // reads the second vector
    static constexpr bool kBIsDst = false;   // the second vector is the destination
    static constexpr bool kAddProduct = false;
    static constexpr Shortcut kOnOne = Shortcut::None;
    static constexpr Shortcut kOnZero = Shortcut::None;
    static constexpr Cache kCache = Cache::Plain;
    // Threshold of the SSSE3 and SSE4 builds (the SSE2 build uses half):
    // blocks of 8 for the streaming policies, floats for the prefetching ones.
    static constexpr size_t kLimit = 0;
};

struct OpInPlace : OpBase {
    static constexpr bool kB = true;
    static constexpr bool kBIsDst = true;
};

// pDst = pSrc1 + pSrc2
struct OpAdd : OpBase {
    static constexpr bool kA = true, kB = true;
    static constexpr Cache kCache = Cache::StreamDst;
    static constexpr size_t kLimit = 10922;
    template <class T> static T F(T a, T b, T) { return a + b; }
};
// pDst = pSrc2 - pSrc1
struct OpSub : OpAdd {
    template <class T> static T F(T a, T b, T) { return b - a; }
};
// pSrcDst = pSrc + pSrcDst
struct OpAddI : OpInPlace {
    static constexpr bool kA = true;
    static constexpr Cache kCache = Cache::PrefetchAll;
    template <class T> static T F(T a, T b, T) { return a + b; }
};
// pSrcDst = pSrcDst - pSrc
struct OpSubI : OpAddI {
    template <class T> static T F(T a, T b, T) { return b - a; }
};
// pSrcDst = pSrc * pSrcDst
struct OpMulI : OpAddI {
    template <class T> static T F(T a, T b, T) { return a * b; }
};
// pSrcDst = val + pSrcDst
struct OpAddCI : OpInPlace {
    static constexpr Shortcut kOnZero = Shortcut::Nothing;
    static constexpr Cache kCache = Cache::PrefetchNta32;
    static constexpr size_t kLimit = 262144;
    template <class T> static T F(T, T b, T c) { return c + b; }
};
// pSrcDst = pSrcDst - val
struct OpSubCI : OpAddCI {
    template <class T> static T F(T, T b, T c) { return b - c; }
};
// pSrcDst = val * pSrcDst
struct OpMulCI : OpInPlace {
    static constexpr Shortcut kOnOne = Shortcut::Nothing;
    static constexpr Shortcut kOnZero = Shortcut::Zero;
    static constexpr Cache kCache = Cache::PrefetchNta64;
    static constexpr size_t kLimit = 262144;
    template <class T> static T F(T, T b, T c) { return c * b; }
};
// pDst = val * pSrc
struct OpMulC : OpBase {
    static constexpr bool kA = true;
    static constexpr Shortcut kOnOne = Shortcut::Copy;
    static constexpr Shortcut kOnZero = Shortcut::Zero;
    static constexpr Cache kCache = Cache::StreamBoth;
    static constexpr size_t kLimit = 16384;
    template <class T> static T F(T a, T, T c) { return c * a; }
};
// pDst = val - pSrc
struct OpSubCRev : OpBase {
    static constexpr bool kA = true;
    static constexpr Cache kCache = Cache::StreamBoth;
    static constexpr size_t kLimit = 32768;
    template <class T> static T F(T a, T, T c) { return c - a; }
};
// pSrcDst = (pSrc * val) + pSrcDst: the product is rounded before the sum.
struct OpAddProductC : OpInPlace {
    static constexpr bool kA = true;
    static constexpr bool kAddProduct = true;
    static constexpr Cache kCache = Cache::PrefetchAll;
    template <class T> static T F(T a, T b, T c) {
        const T p = a * c;
        return p + b;
    }
};

// Float registers by width in bytes.
template <int Bytes> using Vec = lanes::Simd<float, Bytes / 4>;

// A result register to d: non-temporal when Stream (16-byte registers; the
// AVX loops never stream), else aligned or not.
template <bool Aligned, bool Stream, class V>
inline void Put(float* d, V v) {
    if constexpr (Stream && sizeof(V) == 16) lanes::Stream(d, v);
    else lanes::StoreAs<Aligned>(d, v);
}

inline void Prefetch(const float* p, int hint) {
    if (hint == _MM_HINT_NTA) _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_NTA);
    else _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
}

// Elements [from, to) one at a time. The empty asm keeps the compiler from
// turning these edge loops into vector loops of its own.
template <class Op>
inline void Scalar(const float* a, const float* b, float c, float* d, size_t from, size_t to) {
    const UFloat* ua = reinterpret_cast<const UFloat*>(a);
    const UFloat* ub = reinterpret_cast<const UFloat*>(b);
    UFloat* ud = reinterpret_cast<UFloat*>(d);
    for (size_t i = from; i < to; ++i) {
        __asm__ volatile("");
        const float x = Op::kA ? ua[i] : c;
        const float y = Op::kB ? ub[i] : c;
        ud[i] = Op::F(x, y, c);
    }
}

// Blocks of two vectors from element 0 of the given pointers: `count` floats,
// a multiple of the block. The flags say which streams are aligned; C is the
// cache policy to apply (Plain when under the threshold). Prefetching loops
// take two blocks per turn and prefetch each stream once per 64 bytes, which
// reaches every cache line once.
template <class Op, int Bytes, bool AlA, bool AlB, bool AlD, Cache C>
inline void Blocks(const float* a, const float* b, float c, float* d, size_t count) {
    typedef Vec<Bytes> D;
    typedef typename D::V V;
    constexpr size_t kStep = 2 * D::kLanes;
    constexpr bool kStream = C == Cache::StreamDst || C == Cache::StreamBoth;
    constexpr bool kPrefetch =
        C == Cache::PrefetchNta32 || C == Cache::PrefetchNta64 || C == Cache::PrefetchAll;
    const V vc = lanes::Set1(D(), c);
    // Each vector is stored before the next one is loaded: with the block's
    // loads first, the in-place AVX sums in the first cache level took a
    // fifth longer.
    auto vector = [&](size_t j) {
        V x = vc, y = vc;
        if (Op::kA) x = lanes::LoadAs<AlA>(D(), a + j);
        if (Op::kB) y = lanes::LoadAs<AlB>(D(), b + j);
        Put<AlD, kStream>(d + j, Op::F(x, y, vc));
    };
    auto block = [&](size_t i) {
        vector(i);
        vector(i + D::kLanes);
    };
    auto prefetch = [&](size_t i) {
        if (C == Cache::PrefetchNta32) Prefetch(b + i + 8, _MM_HINT_NTA);
        if (C == Cache::PrefetchNta64) Prefetch(b + i + 16, _MM_HINT_NTA);
        if (C == Cache::PrefetchAll) {
            if (Op::kA) Prefetch(a + i + 16, _MM_HINT_T0);
            Prefetch(b + i + 16, _MM_HINT_T0);
        }
    };
    size_t i = 0;
    if (kPrefetch) {
        for (; i + 2 * kStep <= count; i += 2 * kStep) {
            prefetch(i);
            block(i);
            block(i + kStep);
        }
        if (i < count) prefetch(i);
    }
    for (; i < count; i += kStep) block(i);
    if (kStream) _mm_sfence();
}

// Pointer advanced by n elements; an unused (null) stream stays null.
inline const float* Skip(const float* p, size_t n) { return p ? p + n : p; }

// Block loop of the kernel on an aligned destination: the source loads
// follow each source's own alignment.
template <class Op, int Bytes, Cache C, bool AlA>
inline void AlignedBlocksB(const float* a, const float* b, float c, float* d, size_t count) {
    if (Op::kBIsDst || !Op::kB || (reinterpret_cast<uintptr_t>(b) & (Bytes - 1)) == 0)
        Blocks<Op, Bytes, AlA, true, true, C>(a, b, c, d, count);
    else
        Blocks<Op, Bytes, AlA, false, true, C>(a, b, c, d, count);
}

template <class Op, int Bytes, Cache C>
inline void AlignedBlocks(const float* a, const float* b, float c, float* d, size_t count) {
    if (Op::kA && (reinterpret_cast<uintptr_t>(a) & (Bytes - 1)) == 0)
        AlignedBlocksB<Op, Bytes, C, true>(a, b, c, d, count);
    else
        AlignedBlocksB<Op, Bytes, C, false>(a, b, c, d, count);
}

// Whether the operation's cache policy applies to a block loop of `floats`
// elements after the peeling (source `a` as peeled).
template <class Op>
inline bool CacheApplies(const float* a, size_t floats) {
    const size_t limit = KZR_IS_J2 ? Op::kLimit / 2 : Op::kLimit;
    switch (Op::kCache) {
        case Cache::StreamDst: return floats / 8 > limit;
        case Cache::StreamBoth:
            return floats / 8 > limit && (reinterpret_cast<uintptr_t>(a) & 15) == 0;
        case Cache::PrefetchNta32:
        case Cache::PrefetchNta64: return floats > limit;
        case Cache::PrefetchAll: return true;
        default: return false;
    }
}

// Unaligned blocks over the whole vector, the last elements one at a time.
template <class Op, int Bytes, Cache C>
inline void UnalignedBlocks(const float* a, const float* b, float c, float* d, size_t n) {
    constexpr size_t kStep = 2 * Vec<Bytes>::kLanes;
    const size_t count = n / kStep * kStep;
    Blocks<Op, Bytes, false, false, false, C>(a, b, c, d, count);
    Scalar<Op>(a, b, c, d, count, n);
}

// The kernel: short vectors element by element; otherwise peel to an
// aligned destination and run blocks of two vectors with aligned stores, or,
// for a destination that is not a multiple of 4, unaligned blocks with no
// peeling; the last elements one at a time. The SSE2, SSSE3 and SSE4 builds
// use 16-byte vectors (blocks of 8); the AVX build's accumulation kernel uses
// 32-byte vectors (blocks of 16).
template <class Op>
inline void Kernel(const float* a, const float* b, float c, float* d, size_t n) {
    constexpr int kBytes = KZR_IS_J7 ? 32 : 16;
    constexpr size_t kStep = 2 * Vec<kBytes>::kLanes;
    constexpr Cache kAlways = Op::kCache == Cache::PrefetchAll ? Cache::PrefetchAll : Cache::Plain;
    const uintptr_t da = reinterpret_cast<uintptr_t>(d);
    if (n < 11) {
        Scalar<Op>(a, b, c, d, 0, n);
    } else if ((da & 3) != 0) {
        UnalignedBlocks<Op, kBytes, kAlways>(a, b, c, d, n);
    } else {
        const size_t peel = ((kBytes - (da & (kBytes - 1))) & (kBytes - 1)) / 4;
        Scalar<Op>(a, b, c, d, 0, peel);
        const size_t count = (n - peel) / kStep * kStep;
        const float* pa = Skip(a, peel);
        const float* pb = Skip(b, peel);
        if (CacheApplies<Op>(pa, n - peel))
            AlignedBlocks<Op, kBytes, Op::kCache>(pa, pb, c, d + peel, count);
        else
            AlignedBlocks<Op, kBytes, Cache::Plain>(pa, pb, c, d + peel, count);
        Scalar<Op>(a, b, c, d, peel + count, n);
    }
}

#if KZR_IS_J7
// The AVX build's inline loop: a destination that is a multiple of 4 is
// peeled to 32-byte alignment when at least one block of 16 follows, then
// blocks of two 32-byte vectors; other destinations go element by element,
// or through unaligned blocks when `misalignedBlocks` (the accumulation's
// path for unaligned pointers).
template <class Op>
inline void InlineLoop(const float* a, const float* b, float c, float* d, size_t n,
                       bool misalignedBlocks) {
    constexpr size_t kStep = 2 * Vec<32>::kLanes;
    const uintptr_t da = reinterpret_cast<uintptr_t>(d);
    if ((da & 3) == 0) {
        const size_t peel = ((32 - (da & 31)) & 31) / 4;
        if (n >= peel + kStep) {
            Scalar<Op>(a, b, c, d, 0, peel);
            const size_t count = (n - peel) / kStep * kStep;
            Blocks<Op, 32, false, Op::kBIsDst, true, Cache::Plain>(Skip(a, peel), Skip(b, peel), c,
                                                                   d + peel, count);
            Scalar<Op>(a, b, c, d, peel + count, n);
            return;
        }
    } else if (misalignedBlocks) {
        UnalignedBlocks<Op, 32, Cache::Plain>(a, b, c, d, n);
        return;
    }
    Scalar<Op>(a, b, c, d, 0, n);
}
#endif

// The accumulation: aligned pointers go to the kernel; otherwise, when the
// arrays do not overlap, a vector loop; else ascending element by element.
template <class Op>
inline void AddProduct(const float* a, float c, float* d, size_t n) {
    const uintptr_t pa = reinterpret_cast<uintptr_t>(a), pd = reinterpret_cast<uintptr_t>(d);
    const uint64_t distance = pa > pd ? pa - pd : pd - pa;
    if (((pa | pd) & 3) == 0)
        Kernel<Op>(a, d, c, d, n);
    else if (n > 6 && distance >= (uint64_t)n * sizeof(float))
#if KZR_IS_J7
        InlineLoop<Op>(a, d, c, d, n, true);
#else
        UnalignedBlocks<Op, 16, Cache::Plain>(a, d, c, d, n);
#endif
    else
        Scalar<Op>(a, d, c, d, 0, n);
}

template <class Op>
inline void Compute(const float* a, const float* b, float c, float* d, size_t n) {
    if (Op::kAddProduct) {
        AddProduct<Op>(a, c, d, n);
    } else {
#if KZR_IS_J7
        InlineLoop<Op>(a, b, c, d, n, false);
#else
        Kernel<Op>(a, b, c, d, n);
#endif
    }
}

inline KzrStatusCode TakeShortcut(Shortcut s, const float* a, float* d, int len) {
    if (s == Shortcut::Copy) return KZR_FN(kzrsCopy_32f)(a, d, len);
    if (s == Shortcut::Zero) return KZR_FN(kzrsZero_32f)(d, len);
    return kzrStsNoErr;
}

// Checked operation: null pointers, then the length, then the constant's
// short-cuts (ordered compares: -0 counts as 0, a NaN never matches), then
// the arithmetic.
template <class Op>
KzrStatusCode Entry(const float* a, const float* b, float c, float* d, int len) {
    if ((Op::kA && a == nullptr) || (Op::kB && b == nullptr) || d == nullptr)
        return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    if (Op::kOnOne != Shortcut::None && c == 1.0f) return TakeShortcut(Op::kOnOne, a, d, len);
    if (Op::kOnZero != Shortcut::None && c == 0.0f) return TakeShortcut(Op::kOnZero, a, d, len);
    Compute<Op>(a, b, c, d, (size_t)len);
    return kzrStsNoErr;
}

}  // namespace arith
KZR_END

#endif  // PSARITH_IMPL_H
