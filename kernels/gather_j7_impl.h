// The AVX gather scheme of the integer 2-D filter kernels: each output row of
// a band is gathered in the caller's float accumulator row, one source row
// (one kernel row) at a time, in a fixed grouping of single-precision
// additions, and a finaliser converts the finished row to the destination
// type. One template serves every sample type, destination type, channel
// form and kernel width; the sources pifir2d32f<type>j7z7cn.cpp only list
// their instances (GATHER_KERNEL: the named kernel-width table and the
// exported driver).
//
// Shape, from the bottom up (everything in namespace kzr::<build>::gather):
//
//  Sample<T>      loads of source samples (8u, 8s, 16u, 16s), widened exactly
//                 to float: 8 at a time, the first n of 8 (read back from
//                 the last one, so nothing past them is touched), one.
//  Win<m>(v)      the 8 samples from sample m of a run of converted vectors
//                 v[0], v[1], ... (v[i] = samples 8i..8i+7), cut by register
//                 shuffles instead of further loads. TailBlock: such a run for
//                 a block that ends its row, and its products with K taps.
//  Groupings      per channel form, the order of the additions of one group
//                 of K products p[0..K-1] (K = 1..7: a width worker; K = 8:
//                 a tap block of the driver) and the running value a, by the
//                 kind of x-block the float lies in (Cls), in a storing form
//                 (a left out) and an adding form. Written once for float,
//                 __m128 and __m256, so every block kind computes the same
//                 expression.
//  Form           a channel form (FormBase: samples per pixel, vectors per
//                 body block, rows sharing a source row, alpha mode), its
//                 groupings G and the x-blocks that finish a row after the
//                 body (Tails). FormC1, FormC3 and FormC4 are here; FormAC4,
//                 the alpha-keeping four-channel form, sets the alpha mode
//                 and so converts through the A finalisers, Fin<D, true>.
//  Pass<T,F,K>    one source row times K taps of up to kRows kernel rows (one
//                 per output row, sharing the loads and windows) over the
//                 floats of a row or of a chunk of it: the body blocks, loads
//                 carried from block to block, the row's last body block
//                 reading only its own window, then the form's tails.
//  Ring<T,F,K>    the flag-1 schedule of converted source rows: windows
//                 read from float rows, sums kept in registers over the
//                 kernel rows.
//  Gather<T,D,F>  a kernel: width workers Work<K> (K = 0..7) reached through
//                 a table of 8 slots, and the driver Drive, which hands
//                 kernels narrower than 8 taps whole to one worker (flag 1)
//                 and otherwise sums the tap blocks of each output row and
//                 calls worker kW mod 8 (flag 0) to add the rest and convert.
//
// Arithmetic: every product is one single-precision multiplication of an
// exactly converted sample by a tap, every sum one single-precision addition
// in the caller's rounding mode, never fused; each float receives its kernel
// rows (and tap blocks) in order, each in the grouping of its kind of block.
//
// Schedule (Strips): a flag-1 worker and the driver's tap blocks filter
// kRows output rows at a time, each source row's loads and windows serving
// every output row that reads it. The accumulator row is cut into one strip
// per output row and the rows into chunks of at most a strip's width, every
// chunk but the last a multiple of 8 pixels, so that each block keeps its
// place, and grouping, in the row. Each finished strip is converted on its
// own (flag 1) or finished by worker kW mod 8 under flag 0 over its chunk (the
// chunk's low width bits, and so its blocks, are the row's). Results are
// those of one sweep per kernel row and one finaliser call per output row.
//
// Schedule (Ring): where the form allows it (Rings) and the accumulator row
// has room, a flag-1 worker of a kernel two rows or more high instead keeps
// the last kH source rows of a chunk converted to float in the accumulator
// row and gathers each body vector of an output row over all kernel rows in
// registers (see Ring), converting each finished vector to the destination
// at once with the finaliser's conversion. The sums are the same, and so are
// the results.
//
// Memory: a call reads only its footprint (the last body block and the tails
// load their last vector back from its last needed sample), reads and writes
// only accumulator floats 0 .. channels x width - 1, and writes the
// destination only through the finaliser or its conversion (Fin8).
#ifndef GATHER_J7_IMPL_H
#define GATHER_J7_IMPL_H

#include "kzr_build.h"

#if KZR_IS_J7

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <type_traits>
#include <utility>

#include "../signal/psconvfin_avx.h"
#include "kzr_lanes.h"

KZR_BEGIN
namespace gather {

using namespace lanes;

// f(std::integral_constant<int, i>) for i = 0 .. N-1, unrolled.
template <class Fn, int... I>
KZR_FORCE_INLINE void ForSeq(std::integer_sequence<int, I...>, Fn&& fn) {
    (fn(std::integral_constant<int, I>{}), ...);
}
template <int N, class Fn>
KZR_FORCE_INLINE void For(Fn&& fn) {
    ForSeq(std::make_integer_sequence<int, N>{}, fn);
}

// A prefetch of the line holding p (the ring schedule's next source row).
KZR_FORCE_INLINE void Touch(const void* p) { _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0); }

// ---------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------

template <class T>
struct Sample {
    static constexpr bool kSigned = T(-1) < T(0);
    static constexpr int kBytes = (int)sizeof(T);

    // The low four elements of v widened to 32 bits.
    static KZR_FORCE_INLINE __m128i Widen(__m128i v) {
        return PromoteTo(I32x4(), Wide<T>(), v);
    }
    // Four raw elements in the low lanes.
    static KZR_FORCE_INLINE __m128i Raw4(const T* p) {
        return LoadN<4>(Wide<T>(), p);
    }
    // Eight raw elements in the low 8 x kBytes bytes.
    static KZR_FORCE_INLINE __m128i Raw8(const T* p) {
        return LoadN<8>(Wide<T>(), p);
    }
    static KZR_FORCE_INLINE __m256 Cvt(__m128i lo, __m128i hi) {
        return ConvertTo(F32x8(), Join(Widen(lo), Widen(hi)));
    }
    // p[0..7] as floats.
    static KZR_FORCE_INLINE __m256 Load8(const T* p) { return Cvt(Raw4(p), Raw4(p + 4)); }
    // p[0..n-1] in lanes 0..n-1, zero above; reads exactly p[n-8] .. p[n-1].
    template <int n>
    static KZR_FORCE_INLINE __m256 Head(const T* p) {
        static_assert(n >= 1 && n <= 8, "a head holds 1 to 8 samples");
        if constexpr (n == 8) {
            return Load8(p);
        } else {
            const __m128i r = ShiftRightBytes<(8 - n) * kBytes>(Raw8(p + n - 8));
            return Cvt(r, ShiftRightBytes<4 * kBytes>(r));
        }
    }
    static KZR_FORCE_INLINE float One(const T* p) { return (float)(int32_t)*p; }
};

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------

// Lanes s..s+7 of the 16 lanes a:b. Shifts by 2 and 6 take one shuffle of a
// and the middle vector (upper half of a, lower half of b), odd shifts one
// more shuffle of those results.
template <int s>
KZR_FORCE_INLINE __m256 Shift(__m256 a, __m256 b) {
    if constexpr (s == 0) return a;
    else if constexpr (s == 4) return ConcatLowerUpper(b, a);
    else if constexpr (s == 2) return _mm256_shuffle_ps(a, Shift<4>(a, b), 0x4E);
    else if constexpr (s == 6) return _mm256_shuffle_ps(Shift<4>(a, b), b, 0x4E);
    else if constexpr (s == 1) return _mm256_shuffle_ps(a, Shift<2>(a, b), 0x99);
    else if constexpr (s == 3) return _mm256_shuffle_ps(Shift<2>(a, b), Shift<4>(a, b), 0x99);
    else if constexpr (s == 5) return _mm256_shuffle_ps(Shift<4>(a, b), Shift<6>(a, b), 0x99);
    else return _mm256_shuffle_ps(Shift<6>(a, b), b, 0x99);
}

// Samples m..m+7 of the run v (v must hold one vector past the last one m
// needs; the loaders leave a zero vector there).
template <int m>
KZR_FORCE_INLINE __m256 Win(const __m256* v) {
    return Shift<m % 8>(v[m / 8], v[m / 8 + 1]);
}

// The run of converted vectors of one x-block: NV vectors from p, the last
// one a head of H samples when `last` (the row's last block of its kind),
// and a zero vector after them.
template <class T, int NV, int H>
KZR_FORCE_INLINE void LoadRun(__m256* v, const T* p, bool last) {
    For<NV>([&](auto i) KZR_ALWAYS_INLINE {
        if constexpr (i == NV - 1) v[i] = last ? Sample<T>::template Head<H>(p + 8 * i) : Sample<T>::Load8(p + 8 * i);
        else v[i] = Sample<T>::Load8(p + 8 * i);
    });
    v[NV] = Zero(F32x8());
}
// The samples p[0 .. Span-1] of a block that ends its row, converted (the
// last vector read back from the block's last sample), and the products of K
// taps with its windows from sample Off on, Ch samples apart: all 8 lanes,
// or the low 4.
template <class T, int Span>
struct TailBlock {
    static constexpr int kNV = (Span + 7) / 8;
    __m256 v[kNV + 1];

    explicit KZR_FORCE_INLINE TailBlock(const T* p) {
        For<kNV - 1>([&](auto i) KZR_ALWAYS_INLINE { v[i] = Sample<T>::Load8(p + 8 * i); });
        v[kNV - 1] = Sample<T>::template Head<Span - 8 * (kNV - 1)>(p + 8 * (kNV - 1));
        v[kNV] = Zero(F32x8());
    }
    template <int K, int Ch, int Off>
    KZR_FORCE_INLINE void Products(const float* taps, __m256* p) const {
        For<K>([&](auto j) KZR_ALWAYS_INLINE { p[j] = Win<Off + Ch * j>(v) * Set1(F32x8(), taps[-j]); });
    }
    template <int K, int Ch, int Off>
    KZR_FORCE_INLINE void Products(const float* taps, __m128* p) const {
        For<K>([&](auto j) KZR_ALWAYS_INLINE { p[j] = LowerHalf(Win<Off + Ch * j>(v)) * Set1(F32x4(), taps[-j]); });
    }
};

// ---------------------------------------------------------------------------
// Groupings
// ---------------------------------------------------------------------------

// Kinds of x-block, as they decide the grouping: the vector body (and the
// blocks that group like it), the narrower vector block (one channel: the
// 4-pixel step; three channels: the last 4 floats of the 12-float block),
// and the single floats at the end of a row.
enum class Cls { Body, Quad, Single };

// a + x, or x alone in the storing form.
template <bool S, class V>
KZR_FORCE_INLINE V J(V a, V x) {
    if constexpr (S) {
        (void)a;
        return x;
    } else {
        return a + x;
    }
}
// Four products paired as the vector blocks pair them, and as a 4-lane dot
// product pairs them.
template <class V>
KZR_FORCE_INLINE V Q4(const V* p) { return (p[0] + p[3]) + (p[1] + p[2]); }
template <class V>
KZR_FORCE_INLINE V D4(const V* p) { return (p[0] + p[1]) + (p[2] + p[3]); }
// The one-float sum of K products: the dot-product pairs, then one by one.
template <int K, class V>
KZR_FORCE_INLINE V Serial(const V* p) {
    if constexpr (K == 1) return p[0];
    else if constexpr (K == 2) return p[0] + p[1];
    else if constexpr (K == 3) return (p[0] + p[1]) + p[2];
    else {
        V s = D4(p);
        For<K - 4>([&](auto j) KZR_ALWAYS_INLINE { s = s + p[4 + j]; });
        return s;
    }
}
// The body groupings that the one- and three-channel workers share.
template <int K, bool S, class V>
KZR_FORCE_INLINE V Lead4(const V* p, V a) {
    if constexpr (K == 1) return J<S>(a, p[0]);
    else if constexpr (K == 2) return J<S>(a, p[0]) + p[1];
    else if constexpr (K == 3) return J<S>(a, p[0]) + (p[1] + p[2]);
    else return (J<S>(a, p[0]) + p[3]) + (p[1] + p[2]);
}
// The four-channel grouping, alike in every kind of x-block (each window is
// whole pixels): the first four products paired as a dot product, the
// running value joining right after them (after p0 for four taps and
// fewer), then the rest in a fixed order. The 2-D and row four-channel
// forms take their G from it.
struct GroupC4 {
    template <int K, Cls C, bool S, class V>
    static KZR_FORCE_INLINE V G(const V* p, V a) {
        if constexpr (K == 1) return J<S>(a, p[0]);
        else if constexpr (K == 2) return J<S>(a, p[0]) + p[1];
        else if constexpr (K == 3) return (J<S>(a, p[0]) + p[1]) + p[2];
        else if constexpr (K == 4) return (J<S>(a, p[0]) + p[1]) + (p[2] + p[3]);
        else if constexpr (K == 5) return J<S>(a, D4(p)) + p[4];
        else if constexpr (K == 6) return J<S>(a, D4(p)) + (p[4] + p[5]);
        else if constexpr (K == 7) return (J<S>(a, D4(p)) + p[6]) + (p[4] + p[5]);
        else return ((J<S>(a, D4(p)) + p[7]) + p[6]) + (p[4] + p[5]);
    }
};

// ---------------------------------------------------------------------------
// Finalisers
// ---------------------------------------------------------------------------

// Destination type and alpha mode -> the AVX finaliser. The alpha-keeping
// four-channel forms add the A finalisers as Fin<D, true>.
template <class D, bool Alpha = false>
struct Fin;
template <>
struct Fin<uint8_t, false> {
    static void Run(const float* a, uint8_t* d, ptrdiff_t n) { KZR_FN(ownkzrsCnvrtFin_32f8u_AVX)(a, d, (int)n); }
};
template <>
struct Fin<int8_t, false> {
    static void Run(const float* a, int8_t* d, ptrdiff_t n) { KZR_FN(ownkzrsCnvrtFin_32f8s_AVX)(a, d, (int)n); }
};
template <>
struct Fin<uint16_t, false> {
    static void Run(const float* a, uint16_t* d, ptrdiff_t n) { KZR_FN(ownkzrsCnvrtFin_32f16u_AVX)(a, d, (int)n); }
};
template <>
struct Fin<int16_t, false> {
    static void Run(const float* a, int16_t* d, ptrdiff_t n) { KZR_FN(ownkzrsCnvrtFin_32f16s_AVX)(a, d, (int)n); }
};
template <>
struct Fin<uint8_t, true> {
    static void Run(const float* a, uint8_t* d, ptrdiff_t n) { KZR_FN(ownkzrsCnvrtFin_32f8uA_AVX)(a, d, (int)n); }
};
template <>
struct Fin<uint16_t, true> {
    static void Run(const float* a, uint16_t* d, ptrdiff_t n) { KZR_FN(ownkzrsCnvrtFin_32f16uA_AVX)(a, d, (int)n); }
};
template <>
struct Fin<int16_t, true> {
    static void Run(const float* a, int16_t* d, ptrdiff_t n) { KZR_FN(ownkzrsCnvrtFin_32f16sA_AVX)(a, d, (int)n); }
};

// ---------------------------------------------------------------------------
// Channel forms
// ---------------------------------------------------------------------------

// One output float of K products at the end of a row: each sample read on its
// own, then the single-float grouping.
template <class F, class T, int K, bool S>
KZR_FORCE_INLINE void OneFloat(const T* s, const float* taps, float* acc) {
    float p[K];
    For<K>([&](auto j) KZR_ALWAYS_INLINE { p[j] = Sample<T>::One(s + F::kCh * j) * taps[-j]; });
    *acc = F::template G<K, Cls::Single, S>(p, S ? 0.0f : *acc);
}

// What every channel form states besides its groupings and tails: samples
// (and floats) per pixel, 8-lane vectors per body block (a body block covers
// 8 x Vectors floats), output rows that share each source row's windows
// (flag-1 workers and tap blocks), and whether its finaliser keeps the
// destination alpha.
template <int Channels, int Vectors, int Rows = 4, bool Alpha = false>
struct FormBase {
    static constexpr int kCh = Channels;
    static constexpr int kBV = Vectors;
    static constexpr int kRows = Rows;
    static constexpr bool kAlpha = Alpha;
    static constexpr int kMinWidth = 8;  // narrowest row the driver filters
    // Whether flag-1 workers of K taps keep converted rows (Ring) rather
    // than pass over the accumulator row once per source row (Strips): where
    // the ring's windows stay cheap.
    static constexpr bool Rings(int) { return false; }
};

// One channel. Body: 8-pixel blocks over the pixels below width rounded down
// to 8. Then a 4-pixel block when width mod 8 is 4 or more (tap blocks and
// workers 1, 5, 6, 7), and single pixels for the rest.
struct FormC1 : FormBase<1, 1> {
    static constexpr bool Rings(int) { return true; }

    template <int K, Cls C, bool S, class V>
    static KZR_FORCE_INLINE V G(const V* p, V a) {
        if constexpr (C == Cls::Single) {
            return J<S>(a, Serial<K>(p));
        } else if constexpr (K == 8) {
            if constexpr (C == Cls::Body) return ((J<S>(a, Q4(p)) + p[4]) + p[7]) + (p[5] + p[6]);
            else return (J<S>(a, D4(p)) + p[5]) + ((p[4] + p[7]) + p[6]);
        } else if constexpr (C == Cls::Quad && K >= 5) {
            if constexpr (K == 5) return (J<S>(a, p[1]) + (p[0] + p[4])) + (p[2] + p[3]);
            else if constexpr (K == 6) return (J<S>(a, D4(p)) + p[5]) + p[4];
            else return (J<S>(a, D4(p)) + p[5]) + (p[4] + p[6]);
        } else if constexpr (K <= 4) {
            return Lead4<K, S>(p, a);
        } else if constexpr (K == 5) {
            return ((J<S>(a, p[4]) + p[0]) + p[3]) + (p[1] + p[2]);
        } else if constexpr (K == 6) {
            return (J<S>(a, Q4(p)) + p[4]) + p[5];
        } else {
            return (J<S>(a, Q4(p)) + p[4]) + (p[5] + p[6]);
        }
    }

    static constexpr bool HasQuad(int K) { return K == 1 || K >= 5; }

    // Pixels from width rounded down to 8 on; acc at that pixel.
    template <class T, int K, bool S>
    static void Tails(const T* s, ptrdiff_t width, const float* taps, float* acc) {
        const ptrdiff_t g = width & ~(ptrdiff_t)7;
        ptrdiff_t x = g;
        if constexpr (HasQuad(K)) {
            if (width & 4) {
                __m128 p[K];
                TailBlock<T, 3 + K>(s + x).template Products<K, 1, 0>(taps, p);
                const __m128 a = S ? Zero(F32x4()) : LoadU(F32x4(), acc);
                StoreU(acc, G<K, Cls::Quad, S>(p, a));
                x += 4;
            }
        }
        for (; x < width; ++x) OneFloat<FormC1, T, K, S>(s + x, taps, acc + (x - g));
    }
};

// Three interleaved channels, in floats f = 3 x pixel + channel. Body:
// 24-float blocks (8 pixels) below 3 x (width rounded down to 8). Then a
// 12-float block when width & 4 (its first 8 floats group like the body, its
// last 4 take the accumulator last), a 6-float block when width & 2 (grouped
// like the body) and the 3 floats of an odd width's last pixel.
struct FormC3 : FormBase<3, 3> {
    // From five taps on, most windows would be unaligned loads.
    static constexpr bool Rings(int K) { return K <= 4; }

    template <int K, Cls C, bool S, class V>
    static KZR_FORCE_INLINE V G(const V* p, V a) {
        if constexpr (C == Cls::Single) return J<S>(a, Serial<K>(p));
        else if constexpr (C == Cls::Quad) return J<S>(a, G<K, Cls::Body, true>(p, a));
        else if constexpr (K <= 4) return Lead4<K, S>(p, a);
        else if constexpr (K == 5) return J<S>(a, Q4(p)) + p[4];
        else if constexpr (K == 6) return (J<S>(a, Q4(p)) + p[4]) + p[5];
        else if constexpr (K == 7) return ((J<S>(a, Q4(p)) + p[4]) + p[5]) + p[6];
        else return ((J<S>(a, Q4(p)) + p[4]) + p[5]) + (p[6] + p[7]);
    }

    // Floats from 3 x (width rounded down to 8) on; acc at that float.
    template <class T, int K, bool S>
    static void Tails(const T* s, ptrdiff_t width, const float* taps, float* acc) {
        ptrdiff_t f = 3 * (width & ~(ptrdiff_t)7);
        float* a = acc;
        if (width & 4) {
            const TailBlock<T, 12 + 3 * (K - 1)> t(s + f);
            __m256 p[K];
            __m128 q[K];
            t.template Products<K, 3, 0>(taps, p);
            t.template Products<K, 3, 8>(taps, q);
            const __m256 lo = S ? Zero(F32x8()) : LoadU(F32x8(), a);
            const __m128 hi = S ? Zero(F32x4()) : LoadU(F32x4(), a + 8);
            StoreU(a, G<K, Cls::Body, S>(p, lo));
            StoreU(a + 8, G<K, Cls::Quad, S>(q, hi));
            f += 12, a += 12;
        }
        if (width & 2) {
            // Lanes 0-5 of one vector; the six floats are read and written
            // as 4 + 2, so nothing past them is touched (not even by the
            // masked-off lanes of a masked move, which some emulators fault).
            __m256 p[K];
            TailBlock<T, 6 + 3 * (K - 1)>(s + f).template Products<K, 3, 0>(taps, p);
            __m256 old = Zero(F32x8());
            if (!S) {
                const __m128 hi = LoadN<2>(F32x4(), a + 4);
                old = Join(LoadU(F32x4(), a), hi);
            }
            const __m256 r = G<K, Cls::Body, S>(p, old);
            StoreU(a, LowerHalf(r));
            StoreN<2>(a + 4, UpperHalf(r));
            f += 6, a += 6;
        }
        if (width & 1)
            for (int c = 0; c < 3; ++c) OneFloat<FormC3, T, K, S>(s + f + c, taps, a + c);
    }
};

// Four interleaved channels, in floats f = 4 x pixel + channel; a vector
// holds two whole pixels, so tap j's window is the block shifted by j pixels
// (4 j floats: a vector or a half exchange of two). Every float groups alike,
// in every block: body blocks of 8 pixels, then a 4-pixel block when width &
// 4, a 2-pixel block when width & 2 and the last pixel of an odd width. The
// small blocks load pixel by pixel, each pixel once, so they read nothing
// before their own pixels and a row of any width from 1 up is filtered.
// Alpha: the A finalisers keep the destination's fourth channel.
template <bool Alpha>
struct FormC4T : FormBase<4, 4, 4, Alpha>, GroupC4 {
    static constexpr int kMinWidth = 1;

    // One pixel's four samples as floats.
    template <class T>
    static KZR_FORCE_INLINE __m128 Pixel(const T* p) {
        return ConvertTo(F32x4(), Sample<T>::Widen(Sample<T>::Raw4(p)));
    }
    static KZR_FORCE_INLINE __m256 Pair(__m128 lo, __m128 hi) {
        return Join(lo, hi);
    }

    // Pixels from width rounded down to 8 on; acc at that pixel.
    template <class T, int K, bool S>
    static void Tails(const T* s, ptrdiff_t width, const float* taps, float* acc) {
        const T* p = s + 4 * (width & ~(ptrdiff_t)7);
        float* a = acc;
        if (width & 4) {
            __m128 px[3 + K];
            For<3 + K>([&](auto i) KZR_ALWAYS_INLINE { px[i] = Pixel(p + 4 * i); });
            For<2>([&](auto u) KZR_ALWAYS_INLINE {
                __m256 q[K];
                For<K>([&](auto j) KZR_ALWAYS_INLINE { q[j] = Pair(px[2 * u + j], px[2 * u + j + 1]) * Set1(F32x8(), taps[-j]); });
                const __m256 old = S ? Zero(F32x8()) : LoadU(F32x8(), a + 8 * u);
                StoreU(a + 8 * u, G<K, Cls::Body, S>(q, old));
            });
            p += 16, a += 16;
        }
        if (width & 2) {
            __m128 px[1 + K];
            For<1 + K>([&](auto i) KZR_ALWAYS_INLINE { px[i] = Pixel(p + 4 * i); });
            __m256 q[K];
            For<K>([&](auto j) KZR_ALWAYS_INLINE { q[j] = Pair(px[j], px[j + 1]) * Set1(F32x8(), taps[-j]); });
            const __m256 old = S ? Zero(F32x8()) : LoadU(F32x8(), a);
            StoreU(a, G<K, Cls::Body, S>(q, old));
            p += 8, a += 8;
        }
        if (width & 1) {
            __m128 q[K];
            For<K>([&](auto j) KZR_ALWAYS_INLINE { q[j] = Pixel(p + 4 * j) * Set1(F32x4(), taps[-j]); });
            const __m128 old = S ? Zero(F32x4()) : LoadU(F32x4(), a);
            StoreU(a, G<K, Cls::Body, S>(q, old));
        }
    }
};
using FormC4 = FormC4T<false>;
using FormAC4 = FormC4T<true>;

// ---------------------------------------------------------------------------
// One pass: a source row times K taps, for N output rows at once
// ---------------------------------------------------------------------------

template <class T, class F, int K>
struct Pass {
    static constexpr int kBW = 8 * F::kBV;                 // floats per body block
    static constexpr int kSpan = kBW + F::kCh * (K - 1);   // samples a body block reads
    static constexpr int kNV = (kSpan + 7) / 8;            // vectors holding them
    static constexpr int kHead = kSpan - 8 * (kNV - 1);    // samples in the last one
    static constexpr int kCarry = kNV > F::kBV ? kNV - F::kBV : 0;  // handed to the next block

    // One body block: for each of its kBV vectors the K windows, then each
    // output's products and group. Output N-1 stores when S.
    template <int N, bool S>
    static KZR_FORCE_INLINE void Block(const __m256* v, const __m256 (*t)[K], float* const* acc) {
        For<F::kBV>([&](auto u) KZR_ALWAYS_INLINE {
            __m256 w[K];
            For<K>([&](auto j) KZR_ALWAYS_INLINE { w[j] = Win<8 * u + F::kCh * j>(v); });
            For<N>([&](auto o) KZR_ALWAYS_INLINE {
                constexpr bool kStore = S && o == N - 1;
                __m256 p[K];
                For<K>([&](auto j) KZR_ALWAYS_INLINE { p[j] = w[j] * t[o][j]; });
                float* a = acc[o] + 8 * u;
                const __m256 old = kStore ? Zero(F32x8()) : LoadU(F32x8(), a);
                StoreU(a, F::template G<K, Cls::Body, kStore>(p, old));
            });
        });
    }

    // The body blocks at floats f, f + kBW, ... below fEnd; fLast is the
    // row's last body block, which reads only its own window. taps[o] is tap
    // 0 of output o's kernel row (taps read backwards), acc[o] its float f.
    template <int N, bool S>
    static void Body(const T* s, ptrdiff_t f, ptrdiff_t fEnd, ptrdiff_t fLast, const float* const* taps,
                     float* const* acc) {
        if (f >= fEnd) return;
        __m256 t[N][K];
        float* a[N];
        For<N>([&](auto o) KZR_ALWAYS_INLINE {
            For<K>([&](auto j) KZR_ALWAYS_INLINE { t[o][j] = LoadDup(F32x8(), taps[o] - j); });
            a[o] = acc[o];
        });
        __m256 v[kNV + 1];
        LoadRun<T, kNV, kHead>(v, s + f, f == fLast);
        for (;;) {
            Block<N, S>(v, t, a);
            f += kBW;
            For<N>([&](auto o) KZR_ALWAYS_INLINE { a[o] += kBW; });
            if (f >= fEnd) break;
            // The next block: the vectors it shares with this one, then its own.
            const bool last = f == fLast;
            For<kCarry>([&](auto i) KZR_ALWAYS_INLINE { v[i] = v[i + F::kBV]; });
            For<kNV - kCarry>([&](auto i) KZR_ALWAYS_INLINE {
                constexpr int k = kCarry + i;
                if constexpr (k == kNV - 1)
                    v[k] = last ? Sample<T>::template Head<kHead>(s + f + 8 * k) : Sample<T>::Load8(s + f + 8 * k);
                else
                    v[k] = Sample<T>::Load8(s + f + 8 * k);
            });
        }
    }

    // Floats [f0, f1) of a row `width` pixels wide, for N outputs; f0 and f1
    // are multiples of kBW or f1 is the row's end. acc[o] is float f0.
    template <int N, bool S>
    static void Run(const T* s, ptrdiff_t f0, ptrdiff_t f1, ptrdiff_t width, const float* const* taps,
                    float* const* acc) {
        const ptrdiff_t fb = F::kCh * (width & ~(ptrdiff_t)7);
        Body<N, S>(s, f0, f1 < fb ? f1 : fb, fb - kBW, taps, acc);
        if (f1 > fb)
            For<N>([&](auto o) KZR_ALWAYS_INLINE {
                F::template Tails<T, K, S && o == N - 1>(s, width, taps[o], acc[o] + (fb - f0));
            });
    }

    // Run with N and S chosen at run time (N from 1 to F::kRows).
    static void RunN(int n, bool store, const T* s, ptrdiff_t f0, ptrdiff_t f1, ptrdiff_t width,
                     const float* const* taps, float* const* acc) {
        For<F::kRows>([&](auto i) KZR_ALWAYS_INLINE {
            if (n == i + 1) {
                if (store) Run<i + 1, true>(s, f0, f1, width, taps, acc);
                else Run<i + 1, false>(s, f0, f1, width, taps, acc);
            }
        });
    }
};

// ---------------------------------------------------------------------------
// Ring: converted source rows, sums in registers
// ---------------------------------------------------------------------------

// The flag-1 schedule of a width worker for kernels of two rows or more,
// where the accumulator row has room for it. The row is cut into chunks, and
// for each chunk the band is walked down with the last kH source rows of the
// chunk converted to float in the accumulator row (a ring of kH slots: each
// sample is converted once per chunk). An output row takes all its kernel
// rows in registers, kBlocks body vectors at a time, in kernel-row order and
// in the body grouping, and its finished vectors are converted to the
// destination at once, as the finaliser converts them (Fin8). The tails
// after the body go through the form's Tails and the finaliser. The
// products, their groupings and their order are those of Pass, and so are
// the results.
template <class T, class F, int K>
struct Ring {
    static constexpr int kCh = F::kCh;
#if defined(__x86_64__)
    static constexpr int kBlocks = 8;  // body vectors per step: sums in flight
#else
    static constexpr int kBlocks = 2;  // eight vector registers
#endif
    static constexpr int kExtra = kCh * (K - 1);    // samples a chunk reads past its floats
    static constexpr int kHead = kExtra % 8;        // samples in a slot's partial vector
    static constexpr int kPad = (kExtra + 7) & ~7;  // slot floats past the chunk's
    static constexpr int kAhead = 2;                // rows prefetched ahead of the conversion

    // Whether window m (floats m .. m + 7 of a block) is cut from the block's
    // aligned vectors: a vector itself, a half exchange (m mod 8 = 4), or
    // one shuffle more where that exchange is made anyway. Other windows
    // are single unaligned loads, which cost no shuffle.
    static constexpr bool Cut(int m) {
        if (m % 8 == 0 || m % 8 == 4) return true;
        if (m % 2 != 0) return false;
        for (int j = 0; j < K; ++j)
            if (kCh * j == m - m % 8 + 4) return true;
        return false;
    }
    // Aligned vectors the cut windows read (all within a slot's floats).
    static constexpr int Vectors() {
        int n = 1;
        for (int j = 0; j < K; ++j) {
            const int m = kCh * j, need = m % 8 == 0 ? m / 8 + 1 : m / 8 + 2;
            if (Cut(m) && need > n) n = need;
        }
        return n;
    }
    static KZR_FORCE_INLINE void Windows(const float* q, __m256* w) {
        constexpr int nv = Vectors();
        __m256 v[nv + 1];
        For<nv>([&](auto i) KZR_ALWAYS_INLINE { v[i] = Load(F32x8(), q + 8 * i); });
        v[nv] = Zero(F32x8());
        For<K>([&](auto j) KZR_ALWAYS_INLINE {
            constexpr int m = kCh * j;
            if constexpr (Cut(m)) w[j] = Win<m>(v);
            else w[j] = LoadU(F32x8(), q + m);
        });
    }

    // Samples s[0 .. cw + kExtra - 1] as floats at r (cw a multiple of 8);
    // the last vector is read back from the last sample.
    static KZR_FORCE_INLINE void Convert(const T* s, ptrdiff_t cw, float* r) {
        const ptrdiff_t full = cw + kExtra - kHead;
        for (ptrdiff_t i = 0; i < full; i += 8) Store(r + i, Sample<T>::Load8(s + i));
        if constexpr (kHead > 0) Store(r + full, Sample<T>::template Head<kHead>(s + full));
    }
    static KZR_FORCE_INLINE void Prefetch(const T* s, ptrdiff_t n) {
        const char* p = reinterpret_cast<const char*>(s);
        for (ptrdiff_t b = 0; b < n * (ptrdiff_t)sizeof(T); b += 64) Touch(p + b);
    }

    // One kernel row into the B sums a: windows from p, taps from `taps`
    // backwards; the first kernel row stores (S).
    template <bool S, int B>
    static KZR_FORCE_INLINE void Add(const float* p, const float* taps, __m256* a) {
        __m256 t[K];
        For<K>([&](auto j) KZR_ALWAYS_INLINE { t[j] = LoadDup(F32x8(), taps - j); });
        For<B>([&](auto b) KZR_ALWAYS_INLINE {
            __m256 w[K];
            Windows(p + 8 * b, w);
            For<K>([&](auto j) KZR_ALWAYS_INLINE { w[j] = w[j] * t[j]; });
            a[b] = F::template G<K, Cls::Body, S>(w, a[b]);
        });
    }
    // B body vectors from float f of an output row whose kernel row r lies
    // in slot (first + r) mod kH; converted to `out`.
    template <int B, class D>
    static KZR_FORCE_INLINE void Step(const float* ring, ptrdiff_t rs, int first, int kH, const float* last,
                                   ptrdiff_t kstep, ptrdiff_t f, D* out) {
        __m256 a[B];
        For<B>([&](auto b) KZR_ALWAYS_INLINE { a[b] = Zero(F32x8()); });
        Add<true, B>(ring + first * rs + f, last, a);
        for (int r = 1, slot = first; r < kH; ++r) {
            slot = slot + 1 == kH ? 0 : slot + 1;
            Add<false, B>(ring + slot * rs + f, last - (ptrdiff_t)r * kstep, a);
        }
        For<B>([&](auto b) KZR_ALWAYS_INLINE { Fin8<D>(a[b], out + f + 8 * b); });
    }
    // Floats [0, cw) of the output row whose first source row is in slot
    // `first`, converted to out[0 .. cw - 1].
    template <class D>
    static void Row(const float* ring, ptrdiff_t rs, int first, int kH, const float* last, ptrdiff_t kstep,
                    ptrdiff_t cw, D* out) {
        ptrdiff_t f = 0;
        for (; cw - f >= 8 * kBlocks; f += 8 * kBlocks) Step<kBlocks>(ring, rs, first, kH, last, kstep, f, out);
        if (kBlocks > 4 && cw - f >= 32) {
            Step<4>(ring, rs, first, kH, last, kstep, f, out);
            f += 32;
        }
        if (kBlocks > 2 && cw - f >= 16) {
            Step<2>(ring, rs, first, kH, last, kstep, f, out);
            f += 16;
        }
        if (f < cw) Step<1>(ring, rs, first, kH, last, kstep, f, out);
    }

    // The band (flag 1), or false, with nothing done, when the accumulator
    // row cannot hold kH slots of a chunk of 8 pixels. The body goes to dst
    // (rows dstep elements apart), the tails through done(row, x0, x1,
    // floats) as in Strips.
    template <class D, class Done>
    static bool Band(const T* src, ptrdiff_t sstep, ptrdiff_t width, int height, const float* last,
                     ptrdiff_t kstep, int kH, float* acc, D* dst, ptrdiff_t dstep, Done&& done) {
        const ptrdiff_t g = width & ~(ptrdiff_t)7;
        // Slots of at most (floats - 7) / kH floats from the first 32-byte
        // boundary; chunks as even as 8-pixel steps allow.
        ptrdiff_t cp = (((kCh * width - 7) / kH - kPad) / kCh) & ~(ptrdiff_t)7;
        if (cp > g) cp = g;
        if (cp < 8) return false;
        if (height <= 0) return true;
        const ptrdiff_t chunks = (g + cp - 1) / cp;
        cp = ((g + chunks - 1) / chunks + 7) & ~(ptrdiff_t)7;
        const ptrdiff_t rs = kCh * cp + kPad;
        float* ring = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(acc) + 31) & ~(uintptr_t)31);
        for (ptrdiff_t x0 = 0; x0 < g; x0 += cp) {
            const ptrdiff_t x1 = g - x0 > cp ? x0 + cp : g;
            const ptrdiff_t cw = kCh * (x1 - x0);
            const T* s = src + kCh * x0;
            for (int i = 0; i + 1 < kH; ++i) Convert(s + (ptrdiff_t)i * sstep, cw, ring + i * rs);
            for (int y = 0, first = 0; y < height; ++y) {
                // Source row y + kH - 1 into the slot that row y - 1 left.
                const T* in = s + (ptrdiff_t)(y + kH - 1) * sstep;
                if (y + kAhead < height) Prefetch(in + kAhead * sstep, cw + kExtra);
                Convert(in, cw, ring + (first == 0 ? kH - 1 : first - 1) * rs);
                Row(ring, rs, first, kH, last, kstep, cw, dst + (ptrdiff_t)y * dstep + kCh * x0);
                first = first + 1 == kH ? 0 : first + 1;
            }
        }
        if (width > g)
            for (int y = 0; y < height; ++y) {
                for (int r = 0; r < kH; ++r) {
                    const T* row = src + (ptrdiff_t)(y + r) * sstep;
                    const float* taps = last - (ptrdiff_t)r * kstep;
                    if (r == 0) F::template Tails<T, K, true>(row, width, taps, ring);
                    else F::template Tails<T, K, false>(row, width, taps, ring);
                }
                done(y, g, width, ring);
            }
        return true;
    }
};

// ---------------------------------------------------------------------------
// A kernel: width workers, their table, the driver
// ---------------------------------------------------------------------------

template <class T, class D, class F>
struct Gather {
    static constexpr int kCh = F::kCh;
    // A width worker: source, source step (elements), destination, destination
    // step (elements), width, height, last-tap pointer, kernel step, kernel
    // width (unread), kernel height, accumulation flag, accumulator row.
    typedef void (*Worker)(const T*, int, D*, int, int, int, const float*, int, int, int, int, float*);
    // The kernel-width table: slot k holds worker k.
    struct Table {
        Worker slot[8];
    };

    static void Finish(const float* acc, D* dst, ptrdiff_t n) { Fin<D, F::kAlpha>::Run(acc, dst, n); }

    // The band in groups of kRows output rows. The accumulator row is cut
    // into one strip per output row of a group, and the rows are filtered in
    // chunks of at most a strip's width, every chunk but the last a multiple
    // of 8 pixels, so each block keeps its place (and grouping) in the row.
    // For each chunk every source row of the group makes one pass (one per
    // tap block when nb > 0: blocks of 8 taps, nb per kernel row, in order),
    // each pass serving every output row that reads that source row, in
    // kernel-row order for each. Then done(row, x0, x1, strip) finishes
    // output row `row` over pixels [x0, x1) from its strip. A last chunk
    // narrower than 8 pixels holds only the row's tail blocks and starts at
    // least 8 pixels into the row, so their read-back loads stay in the row.
    template <int K, class Done>
    static void Strips(const T* src, ptrdiff_t sstep, ptrdiff_t width, int height, const float* last,
                       ptrdiff_t kstep, int kH, int nb, float* acc, Done&& done) {
        const int kh = kH < 1 ? 1 : kH;
        const int blocks = nb > 0 ? nb : 1;
        for (int y = 0; y < height;) {
            int rows = height - y < F::kRows ? height - y : F::kRows;
            if (rows > width / 8) rows = width >= 8 ? (int)(width / 8) : 1;
            const ptrdiff_t cap = width / rows;         // strip width, pixels
            const ptrdiff_t step = cap & ~(ptrdiff_t)7;  // chunk width but the last
            for (ptrdiff_t x0 = 0;;) {
                const ptrdiff_t x1 = width - x0 > cap ? x0 + step : width;
                for (int s = 0; s < rows + kh - 1; ++s) {
                    const int lo = s - kh + 1 > 0 ? s - kh + 1 : 0;
                    const int hi = s < rows - 1 ? s : rows - 1;
                    for (int b = 0; b < blocks; ++b) {
                        const float* taps[F::kRows];
                        float* strips[F::kRows];
                        for (int o = lo; o <= hi; ++o) {
                            taps[o - lo] = last - (ptrdiff_t)(s - o) * kstep - 8 * b;
                            strips[o - lo] = acc + (ptrdiff_t)o * cap * kCh;
                        }
                        Pass<T, F, K>::RunN(hi - lo + 1, hi == s && b == 0, src + (ptrdiff_t)(y + s) * sstep + kCh * 8 * b,
                                            kCh * x0, kCh * x1, width, taps, strips);
                    }
                }
                for (int o = 0; o < rows; ++o) done(y + o, x0, x1, acc + (ptrdiff_t)o * cap * kCh);
                if (x1 == width) break;
                x0 = x1;
            }
            y += rows;
        }
    }

    // Width worker K: K taps of every kernel row. Worker 0 only converts.
    template <int K>
    static void Work(const T* src, int sstep, D* dst, int dstep, int width, int height, const float* last,
                     int kstep, int kW, int kH, int flag, float* acc) {
        (void)kW;
        if constexpr (K == 0) {
            (void)src, (void)sstep, (void)dstep, (void)height, (void)last, (void)kstep, (void)kH, (void)flag;
            Finish(acc, dst, (ptrdiff_t)kCh * width);
        } else if (flag != 0) {
            auto done = [&](int y, ptrdiff_t x0, ptrdiff_t x1, const float* strip) {
                Finish(strip, dst + (ptrdiff_t)y * dstep + kCh * x0, kCh * (x1 - x0));
            };
            if constexpr (F::Rings(K))
                if (kH >= 2 && Ring<T, F, K>::Band(src, sstep, width, height, last, kstep, kH, acc, dst, dstep, done)) return;
            Strips<K>(src, sstep, width, height, last, kstep, kH, 0, acc, done);
        } else {
            // One output row on top of the driver's tap blocks.
            for (int r = 0; r < kH; ++r) {
                const float* taps = last - (ptrdiff_t)r * kstep;
                Pass<T, F, K>::template Run<1, false>(src + (ptrdiff_t)r * sstep, 0, (ptrdiff_t)kCh * width, width,
                                                      &taps, &acc);
            }
            Finish(acc, dst, (ptrdiff_t)kCh * width);
        }
    }

    static constexpr Table MakeTable() {
        return Table{{&Work<0>, &Work<1>, &Work<2>, &Work<3>, &Work<4>, &Work<5>, &Work<6>, &Work<7>}};
    }

    // The kernel driver: byte steps in, element steps to the workers.
    static void Drive(const T* src, int srcStep, int width, int height, const float* last, int kstep, int kW,
                      int kH, D* dst, int dstStep, float* acc, const Table& table) {
        // Outside the callers' contract (they route such regions elsewhere):
        // nothing to do, and no load may reach before a row's first sample.
        if (width < F::kMinWidth || kW < 1 || kH < 1) return;
        const int sstep = sizeof(T) == 2 ? srcStep >> 1 : srcStep;
        const int dstep = sizeof(D) == 2 ? dstStep >> 1 : dstStep;
        if (kW < 8) {
            table.slot[kW](src, sstep, dst, dstep, width, height, last, kstep, kW, kH, 1, acc);
            return;
        }
        // Tap blocks of every kernel row, then the width worker of the
        // remaining taps (flag 0) for each output row and chunk.
        const int nb = kW / 8;
        const Worker rest = table.slot[kW & 7];
        Strips<8>(src, sstep, width, height, last, kstep, kH, nb, acc,
                  [&](int y, ptrdiff_t x0, ptrdiff_t x1, float* strip) {
                      rest(src + (ptrdiff_t)y * sstep + kCh * (8 * nb + x0), sstep, dst + (ptrdiff_t)y * dstep + kCh * x0,
                           dstep, (int)(x1 - x0), height, last - 8 * nb, kstep, kW, kH, 0, strip);
                  });
    }
};

}  // namespace gather
KZR_END

// What a driver returns: nothing, or (one-channel drivers) an int that carries
// no information.
KZR_BEGIN
namespace gather {

using namespace lanes;
template <class R>
inline R NoResult() {
    if constexpr (!std::is_void<R>::value) return R();
}
}  // namespace gather
KZR_END

// A kernel of the build: its kernel-width table `table` (constant data of the
// including source) and its exported driver `name` returning `Ret`, which
// reaches the width workers only through that table. GATHER_KERNEL: a driver
// that returns nothing.
#define GATHER_KERNEL_R(Ret, name, table, S, D, Form)                                                         \
    KZR_BEGIN                                                                                                 \
    namespace {                                                                                               \
    constexpr gather::Gather<S, D, gather::Form>::Table table = gather::Gather<S, D, gather::Form>::MakeTable(); \
    }                                                                                                         \
    KZR_END                                                                                                   \
    extern "C" KZRAPI Ret KZR_FN(name)(const S* pSrc, int srcStep, int width, int height, const float* pKLast,  \
                                       int kStep, int kW, int kH, D* pDst, int dstStep, float* pAcc) {        \
        kzr::KZR_BUILD::gather::Gather<S, D, kzr::KZR_BUILD::gather::Form>::Drive(                             \
            pSrc, srcStep, width, height, pKLast, kStep, kW, kH, pDst, dstStep, pAcc, kzr::KZR_BUILD::table);    \
        return kzr::KZR_BUILD::gather::NoResult<Ret>();                                                        \
    }
#define GATHER_KERNEL(name, table, S, D, Form) GATHER_KERNEL_R(void, name, table, S, D, Form)

#endif  // KZR_IS_J7
#endif  // GATHER_J7_IMPL_H
