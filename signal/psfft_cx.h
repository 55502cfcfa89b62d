// Complex arithmetic on lanes of interleaved (re, im) floats, written once
// for one complex value in scalar registers (Cx1), two in an SSE vector (Cx2)
// and four in an AVX vector (Cx4), and the FFT building blocks on top of it.
//
// Every operation computes the same single-precision operations on every
// lane whatever the lane count, so a network written against these ops gives
// the same bits in scalar, SSE and AVX form. The building blocks are
// lane-parallel: a 4- or 8-point DFT of vectors computes one DFT per lane.
#ifndef PSFFT_CX_H
#define PSFFT_CX_H

#include <immintrin.h>
#include <stdint.h>
#include <string.h>

#include "kzr_build.h"
#include "kzr_lanes.h"
#include "psfft_record.h"
#include "psfft_sine.h"

KZR_BEGIN
namespace fft {

// Complex values may sit at any 4-byte boundary.
typedef float UFloat __attribute__((aligned(1), may_alias));

// One complex value.
struct Cx1 {
    struct V {
        float re, im;
    };
    static constexpr int kLanes = 1;
    template <bool Aligned = false>
    static V Load(const KzrComplex32f* p) {
        const UFloat* f = reinterpret_cast<const UFloat*>(p);
        return {f[0], f[1]};
    }
    template <bool Aligned = false>
    static void Store(KzrComplex32f* p, V v) {
        UFloat* f = reinterpret_cast<UFloat*>(p);
        f[0] = v.re;
        f[1] = v.im;
    }
    static V Set(float re, float im) { return {re, im}; }
    static V Splat(float x) { return {x, x}; }
    static V Add(V a, V b) { return {a.re + b.re, a.im + b.im}; }
    static V Sub(V a, V b) { return {a.re - b.re, a.im - b.im}; }
    static V Mul(V a, V b) { return {a.re * b.re, a.im * b.im}; }
    static V Swap(V a) { return {a.im, a.re}; }
    // Sign flip of the real (NegRe) and imaginary (NegIm) parts.
    template <bool NegRe, bool NegIm>
    static V Flip(V a) { return {NegRe ? -a.re : a.re, NegIm ? -a.im : a.im}; }
    // (re, re) and (im, im) of every lane.
    static V DupRe(V a) { return {a.re, a.re}; }
    static V DupIm(V a) { return {a.im, a.im}; }
    // Lanes in reverse order.
    static V Reverse(V a) { return a; }
};

// What the vector families share: kLanes complex values in a register of
// the lane layer's tag D, its moves and arithmetic, and the sign flips (an
// exclusive or with the sign bits).
template <class Tag>
struct CxVec {
    typedef Tag D;
    typedef lanes::Vec<D> V;
    static constexpr int kLanes = D::kLanes / 2;
    template <bool Aligned = false>
    static V Load(const KzrComplex32f* p) {
        return lanes::LoadAs<Aligned>(D(), reinterpret_cast<const float*>(p));
    }
    template <bool Aligned = false>
    static void Store(KzrComplex32f* p, V v) {
        lanes::StoreAs<Aligned>(reinterpret_cast<float*>(p), v);
    }
    static V Splat(float x) { return lanes::Set1(D(), x); }
    static V Add(V a, V b) { return lanes::Add(a, b); }
    static V Sub(V a, V b) { return lanes::Sub(a, b); }
    static V Mul(V a, V b) { return lanes::Mul(a, b); }
    template <bool NegRe, bool NegIm>
    static V Flip(V a) {
        if (!NegRe && !NegIm) return a;
        const float r = NegRe ? -0.0f : 0.0f, i = NegIm ? -0.0f : 0.0f;
        const float m[8] = {r, i, r, i, r, i, r, i};
        return lanes::Xor(a, lanes::LoadU(D(), m));
    }
};

// Two complex values in an SSE register, with the complex shuffles of this
// family.
struct Cx2 : CxVec<lanes::F32x4> {
    static V Swap(V a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)); }
    static V DupRe(V a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 0, 0)); }
    static V DupIm(V a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 1, 1)); }
    static V Reverse(V a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)); }
    // Lane transpose of an L x L block of rows (rows r[0], r[1]).
    static void Transpose(V* r) {
        const V a = r[0], b = r[1];
        r[0] = _mm_movelh_ps(a, b);
        r[1] = _mm_movehl_ps(b, a);
    }
};

#if KZR_IS_J7
// Four complex values in an AVX register.
struct Cx4 : CxVec<lanes::F32x8> {
    static V Swap(V a) { return _mm256_permute_ps(a, _MM_SHUFFLE(2, 3, 0, 1)); }
    static V DupRe(V a) { return lanes::DupEven(a); }
    static V DupIm(V a) { return lanes::DupOdd(a); }
    static V Reverse(V a) {
        const V h = _mm256_permute2f128_ps(a, a, 0x01);
        return _mm256_permute_ps(h, _MM_SHUFFLE(1, 0, 3, 2));
    }
    static void Transpose(V* r) {
        const __m256d a = _mm256_castps_pd(r[0]), b = _mm256_castps_pd(r[1]);
        const __m256d c = _mm256_castps_pd(r[2]), d = _mm256_castps_pd(r[3]);
        const __m256d t0 = lanes::InterleaveLower(a, b), t1 = lanes::InterleaveUpper(a, b);
        const __m256d t2 = lanes::InterleaveLower(c, d), t3 = lanes::InterleaveUpper(c, d);
        const V u0 = _mm256_castpd_ps(t0), u1 = _mm256_castpd_ps(t1);
        const V u2 = _mm256_castpd_ps(t2), u3 = _mm256_castpd_ps(t3);
        r[0] = lanes::ConcatLowerLower(u2, u0);
        r[1] = lanes::ConcatLowerLower(u3, u1);
        r[2] = lanes::ConcatUpperUpper(u2, u0);
        r[3] = lanes::ConcatUpperUpper(u3, u1);
    }
};
#endif

// ---------------------------------------------------------------------------
// Rotations, each one formula for every lane count.
// ---------------------------------------------------------------------------

// x * -i (forward quarter turn) or x * +i (inverse), exact.
template <class O, Dir D>
inline typename O::V QuarterTurn(typename O::V x) {
    return D == Dir::Fwd ? O::template Flip<false, true>(O::Swap(x)) : O::template Flip<true, false>(O::Swap(x));
}

// x times the twiddle whose (cos, sin) pairs are held as cre = (cos, cos) and
// cim = (sin, -sin) per lane: forward x*W = x*cre + swap(x)*cim, inverse
// x*conj(W) = x*cre - swap(x)*cim.
template <class O, Dir D>
inline typename O::V Twiddle(typename O::V x, typename O::V cre, typename O::V cim) {
    const typename O::V p = O::Mul(x, cre), q = O::Mul(O::Swap(x), cim);
    return D == Dir::Fwd ? O::Add(p, q) : O::Sub(p, q);
}

// Rotations by odd multiples of pi/4 with one product per part, c = sqrt(1/2):
// forward by W8 = e^(-i pi/4): (c(re + im), c(im - re)); by W8^3:
// (-c(re - im), -c(re + im)); the inverse ones by the conjugates:
// (c(re - im), c(re + im)) and (-c(re + im), -c(im - re)).
template <class O, Dir D, bool Cube>
inline typename O::V RotateEighth(typename O::V x) {
    // sum = x + flip(swap(x)): the imaginary slot negated for (re + im, im - re),
    // the real slot for (re - im, im + re).
    constexpr bool kNegIm = (D == Dir::Fwd) != Cube;
    const typename O::V s = O::Add(x, O::template Flip<!kNegIm, kNegIm>(O::Swap(x)));
    return O::Mul(s, O::Splat(Cube ? Negated(kSqrtHalf) : kSqrtHalf));
}

// ---------------------------------------------------------------------------
// Lane-parallel DFTs of vectors: x[i] holds element i of each lane's DFT.
// ---------------------------------------------------------------------------

// Where a DFT multiplies by the scale factor: not at all, after its first
// butterflies (the sums and differences of inputs), or on the values that
// enter its last butterflies.
enum class StageScale { None, First, Last };

// 4-point DFT in place: a = x0 + x2, b = x0 - x2, c = x1 + x3, d = x1 - x3;
// X0 = a + c, X2 = a - c, X1 = b + t, X3 = b - t with t = -i d (forward) or
// +i d (inverse). First scales a, b, c, d; Last scales a, b, c, t.
template <class O, Dir D, StageScale S = StageScale::None>
inline void Dft4(typename O::V* x, float f = 1.0f) {
    typedef typename O::V V;
    V a = O::Add(x[0], x[2]), b = O::Sub(x[0], x[2]);
    V c = O::Add(x[1], x[3]), d = O::Sub(x[1], x[3]);
    if (S == StageScale::First) {
        const V vf = O::Splat(f);
        a = O::Mul(a, vf), b = O::Mul(b, vf), c = O::Mul(c, vf), d = O::Mul(d, vf);
    }
    V t = QuarterTurn<O, D>(d);
    if (S == StageScale::Last) {
        const V vf = O::Splat(f);
        a = O::Mul(a, vf), b = O::Mul(b, vf), c = O::Mul(c, vf), t = O::Mul(t, vf);
    }
    x[0] = O::Add(a, c);
    x[2] = O::Sub(a, c);
    x[1] = O::Add(b, t);
    x[3] = O::Sub(b, t);
}

// 8-point DFT in place, split 2 x 4: a_j = x_j + x_(j+4), b_j = x_j - x_(j+4);
// the even outputs are the 4-point DFT of the a_j; the odd ones combine first
// and rotate after: X1, X5 = (b0 - i b2) +- W8 (b1 - i b3) and
// X3, X7 = (b0 + i b2) +- W8^3 (b1 + i b3) (forward; the inverse exchanges
// -i and +i and rotates by the conjugates). First scales the a_j and b_j.
template <class O, Dir D, StageScale S = StageScale::None>
inline void Dft8(typename O::V* x, float f = 1.0f) {
    static_assert(S != StageScale::Last, "no kernel scales the values entering the 8-point DFT's last butterflies");
    typedef typename O::V V;
    V a[4], b[4];
    for (int j = 0; j < 4; ++j) {
        a[j] = O::Add(x[j], x[j + 4]);
        b[j] = O::Sub(x[j], x[j + 4]);
    }
    if (S == StageScale::First) {
        const V vf = O::Splat(f);
        for (int j = 0; j < 4; ++j) a[j] = O::Mul(a[j], vf), b[j] = O::Mul(b[j], vf);
    }
    const V p = O::Add(a[0], a[2]), q = O::Sub(a[0], a[2]);
    const V r = O::Add(a[1], a[3]), t = QuarterTurn<O, D>(O::Sub(a[1], a[3]));
    const V t2 = QuarterTurn<O, D>(b[2]), t3 = QuarterTurn<O, D>(b[3]);
    const V w0 = O::Add(b[0], t2), u = O::Add(b[1], t3);
    const V w1 = O::Sub(b[0], t2), v = O::Sub(b[1], t3);
    const V ru = RotateEighth<O, D, false>(u), rv = RotateEighth<O, D, true>(v);
    x[0] = O::Add(p, r);
    x[4] = O::Sub(p, r);
    x[2] = O::Add(q, t);
    x[6] = O::Sub(q, t);
    x[1] = O::Add(w0, ru);
    x[5] = O::Sub(w0, ru);
    x[3] = O::Add(w1, rv);
    x[7] = O::Sub(w1, rv);
}

// 2-point DFT in place.
template <class O, StageScale S = StageScale::None>
inline void Dft2(typename O::V* x, float f = 1.0f) {
    typename O::V a = O::Add(x[0], x[1]), b = O::Sub(x[0], x[1]);
    if (S != StageScale::None) a = O::Mul(a, O::Splat(f)), b = O::Mul(b, O::Splat(f));
    x[0] = a;
    x[1] = b;
}

template <class O, Dir D, int R, StageScale S = StageScale::None>
inline void Dft(typename O::V* x, float f = 1.0f) {
    static_assert(R == 2 || R == 4 || R == 8, "DFT sizes of the straight-line kernels");
    if constexpr (R == 2) Dft2<O, S>(x, f);
    else if constexpr (R == 4) Dft4<O, D, S>(x, f);
    else Dft8<O, D, S>(x, f);
}

}  // namespace fft
KZR_END

#endif  // PSFFT_CX_H
