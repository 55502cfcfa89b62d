// Element-wise kernel engine shared by the conversion and threshold kernels
// that map a vector of one element type onto a vector of another (or the
// same) type, element by element.
//
// An operation is a small object deriving from OpShape (element types,
// elements per Apply and per main-loop turn, which pointer the peeling
// aligns, whether in-place calls leave unchanged groups unwritten) with
//
//       void Apply(const __m128i* in, __m128i* out) const;
//
// Apply maps the registers holding one group of sources onto the registers of
// the group's results. The engine peels single elements until the chosen
// pointer is 16-byte aligned, runs the main loop in a variant picked once by
// the alignment both pointers have reached, and ends with halving groups.
// Short groups are loaded exactly (never a byte past the last element; the
// lane layer's LoadN/StoreN of 1 to 16 bytes) into zeroed registers, run through the same Apply and stored exactly, so every
// element goes through the same operations wherever it stands: results do
// not depend on the length or the alignment.
#ifndef PSELEMENT_IMPL_H
#define PSELEMENT_IMPL_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kzr_build.h"
#include "kzr_lanes.h"

// Whether the build being compiled is among the flagged ones (j2, j4, j5, j6,
// j7), for #if around the exported kernels.
#define KZR_BUILD_IN(f2, f4, f5, f6, f7)                                         \
    ((KZR_BUILD_ID == 2 && (f2)) || (KZR_BUILD_ID == 4 && (f4)) ||               \
     (KZR_BUILD_ID == 5 && (f5)) || (KZR_BUILD_ID == 6 && (f6)) ||               \
     (KZR_BUILD_ID == 7 && (f7)))

KZR_BEGIN
namespace elem {

typedef __m128i V;

template <class Src, class Dst, int Group, int Step, bool AlignSrc = false, bool SkipSame = false>
struct OpShape {
    using S = Src;                     // source element
    using D = Dst;                     // destination element
    static constexpr int kGroup = Group;  // elements per Apply
    static constexpr int kStep = Step;    // elements per main-loop turn, a power of two
    static constexpr bool kAlignSrc = AlignSrc;  // peel to the source, else the destination
    static constexpr bool kSkipSame = SkipSame;  // in place: unchanged groups stay unwritten
};

// `Bytes` bytes into registers of 16: whole registers, then the rest of the
// bytes, then zeroed registers up to `Regs`.
template <int Bytes, int Regs, bool Aligned>
inline void LoadRegs(const uint8_t* p, V* r) {
    constexpr int kFull = Bytes / 16, kRest = Bytes % 16;
    for (int k = 0; k < kFull; ++k) r[k] = lanes::LoadN<16, Aligned>(lanes::U8x16(), p + 16 * k);
    if constexpr (kRest != 0) r[kFull] = lanes::LoadN<kRest>(lanes::U8x16(), p + 16 * kFull);
    for (int k = kFull + (kRest != 0); k < Regs; ++k) r[k] = lanes::Zero(lanes::U8x16());
}

template <int Bytes, bool Aligned>
inline void StoreRegs(uint8_t* p, const V* r) {
    constexpr int kFull = Bytes / 16, kRest = Bytes % 16;
    for (int k = 0; k < kFull; ++k) lanes::StoreN<16, Aligned>(p + 16 * k, r[k]);
    if constexpr (kRest != 0) lanes::StoreN<kRest>(p + 16 * kFull, r[kFull]);
}

template <int Regs>
inline bool SameRegs(const V* a, const V* b) {
    using lanes::U8x16;
    V eq = lanes::Eq(U8x16(), a[0], b[0]);
    for (int k = 1; k < Regs; ++k) eq = lanes::And(eq, lanes::Eq(U8x16(), a[k], b[k]));
    return lanes::AllTrue(eq);
}

template <class Op>
struct Shape {
    using S = typename Op::S;
    using D = typename Op::D;
    static constexpr int kInRegs = Op::kGroup * (int)sizeof(S) / 16;
    static constexpr int kOutRegs = Op::kGroup * (int)sizeof(D) / 16;
    static_assert(kInRegs * 16 == Op::kGroup * (int)sizeof(S) && kInRegs > 0,
                  "a group fills whole source registers");
    static_assert(kOutRegs * 16 == Op::kGroup * (int)sizeof(D) && kOutRegs > 0,
                  "a group fills whole destination registers");
    static_assert(Op::kStep % Op::kGroup == 0, "the main step is whole groups");
};

// N elements (a power of two up to the group, or whole groups) from s to d.
// With `skipSame`, a group whose results equal its sources bit for bit is
// not written back (in-place forms).
template <int N, bool AlS, bool AlD, class Op>
inline void Run(const Op& op, const typename Op::S* s, typename Op::D* d, bool skipSame) {
    using Sh = Shape<Op>;
    constexpr int kG = Op::kGroup;
    if constexpr (N > kG) {
        for (int g = 0; g < N; g += kG) Run<kG, AlS, AlD>(op, s + g, d + g, skipSame);
    } else {
        V in[Sh::kInRegs], out[Sh::kOutRegs];
        LoadRegs<N * (int)sizeof(typename Op::S), Sh::kInRegs, AlS>(
            reinterpret_cast<const uint8_t*>(s), in);
        op.Apply(in, out);
        if constexpr (Op::kSkipSame && Sh::kInRegs == Sh::kOutRegs) {
            if (skipSame && SameRegs<Sh::kInRegs>(in, out)) return;
        }
        StoreRegs<N * (int)sizeof(typename Op::D), AlD>(reinterpret_cast<uint8_t*>(d), out);
    }
}

template <bool AlS, bool AlD, class Op>
inline void MainLoop(const Op& op, const typename Op::S* s, typename Op::D* d, size_t steps,
                     bool skipSame) {
    for (; steps > 0; --steps, s += Op::kStep, d += Op::kStep)
        Run<Op::kStep, AlS, AlD>(op, s, d, skipSame);
}

// Halving groups from N down to 1 over the low bits of `rest`.
template <int N, class Op>
inline void Tail(const Op& op, const typename Op::S* s, typename Op::D* d, size_t rest,
                 bool skipSame) {
    if constexpr (N >= 1) {
        if (rest & N) {
            Run<N, false, false>(op, s, d, skipSame);
            s += N;
            d += N;
        }
        Tail<N / 2>(op, s, d, rest, skipSame);
    }
}

inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// Elements before p reaches a 16-byte boundary, counted on the address bits
// above the element size (a pointer not aligned to its element never gets
// there; its loops then run unaligned).
template <class T>
inline size_t PeelCount(const T* p, size_t len) {
    const size_t n = (size_t)((0u - (reinterpret_cast<uintptr_t>(p) / sizeof(T))) &
                              (16 / sizeof(T) - 1));
    return n < len ? n : len;
}

// The whole vector of `len` elements.
template <class Op>
inline void Map(const Op& op, const typename Op::S* s, typename Op::D* d, size_t len) {
    (void)Shape<Op>::kInRegs;
    const bool skipSame = Op::kSkipSame && static_cast<const void*>(s) == static_cast<void*>(d);
    const size_t peel = Op::kAlignSrc ? PeelCount(s, len) : PeelCount(d, len);
    for (size_t i = 0; i < peel; ++i) Run<1, false, false>(op, s + i, d + i, skipSame);
    s += peel;
    d += peel;
    len -= peel;
    const size_t steps = len / Op::kStep;
    const bool as = Aligned16(s), ad = Aligned16(d);
    if (as && ad) MainLoop<true, true>(op, s, d, steps, skipSame);
    else if (as) MainLoop<true, false>(op, s, d, steps, skipSame);
    else if (ad) MainLoop<false, true>(op, s, d, steps, skipSame);
    else MainLoop<false, false>(op, s, d, steps, skipSame);
    const size_t done = steps * Op::kStep;
    Tail<Op::kStep / 2>(op, s + done, d + done, len - done, skipSame);
}

// Float and double views of the integer registers the engine moves.
inline __m128 F(V v) { return lanes::BitCast(lanes::F32x4(), v); }
inline __m128d Dbl(V v) { return lanes::BitCast(lanes::F64x2(), v); }
inline V I(__m128 v) { return lanes::BitCast(lanes::U8x16(), v); }
inline V I(__m128d v) { return lanes::BitCast(lanes::U8x16(), v); }

// v ? a : b per bit, in every build (the layer's Select blends by the top
// bit of each lane from SSE4.1 on).
inline V Select(V mask, V a, V b) { return lanes::Or(lanes::And(mask, a), lanes::AndNot(mask, b)); }

}  // namespace elem
KZR_END

#endif  // PSELEMENT_IMPL_H
