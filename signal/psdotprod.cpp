// Dot products in single precision.
//
// Each product x[i]*y[i] is rounded to float and added into one of four
// vectors of four float partial sums Q0..Q3, all merged at the end as
// T = (Q0 + Q1) + (Q2 + Q3), result (T1 + T3) + (T0 + T2). Which product
// goes into which lane depends on the length, on the operands' addresses
// and on the build; the groupings below are the defined ones. The SSE4 and
// AVX builds share one scheme, the low-power SSSE3 build and the SSE2 build
// have their own. Products commute, so exchanging the operands to reach an
// aligned one never changes a product.
#include "psstat_impl.h"

#if !KZR_IS_J4

KZR_BEGIN
namespace stat {

// Partial sums over the products of u and v; v is the operand whose
// alignment the kernels follow (AlV: a multiple of 16 bytes), u the other
// (AlU likewise).
struct Dot {
    const float* u;
    const float* v;
    size_t i;  // next element
    size_t n;
    __m128 Q[4];

    Dot(const float* a, const float* b, size_t len) : u(a), v(b), i(0), n(len) {
        Q[0] = Q[1] = Q[2] = Q[3] = Zero(F32x4());
    }
    size_t Left() const { return n - i; }
    void Swap() {
        const float* t = u;
        u = v;
        v = t;
    }
    bool Aligned(const float* p) const { return (Addr(p + i) & 15) == 0; }

    template <bool AlU, bool AlV>
    __m128 P4(size_t k) const {
        return Mul(LoadAs<AlU>(F32x4(), u + k), LoadAs<AlV>(F32x4(), v + k));
    }
    // The next four products into Q[q] lane by lane.
    template <bool AlU, bool AlV>
    void Four(int q) {
        Q[q] = Add(Q[q], P4<AlU, AlV>(i));
        i += 4;
    }
    // The next product into Q0[0].
    void One() {
        Q[0] = _mm_add_ss(Q[0], _mm_mul_ss(LoadN<1>(F32x4(), u + i), LoadN<1>(F32x4(), v + i)));
        ++i;
    }
    // Products one by one into Q0[0] until v's current element is 16-byte
    // aligned (never, for a v that is not a multiple of 4).
    void OneUntilAligned() {
        while (i < n && !Aligned(v)) One();
    }
    // v becomes the 16-byte-aligned operand: y; else x (the roles change);
    // else y after the products up to its boundary.
    void AlignV() {
        if (Aligned(v)) return;
        if (Aligned(u))
            Swap();
        else
            OneUntilAligned();
    }
    // The rest by pairs into Q0[0] and Q0[1], a last single into Q0[0].
    void Pairs() {
        for (; i + 2 <= n; i += 2) Q[0] = Into2<AddOp>(Q[0], Mul(Load2(u + i), Load2(v + i)));
        if (i < n) One();
    }
    // While at least `keep` elements remain: steps of `groups` groups of
    // four, group g of a step into Q(g mod 4).
    template <int groups, bool AlU, bool AlV>
    void Steps(size_t keep) {
        while (Left() >= keep)
            for (int g = 0; g < groups; ++g) Four<AlU, AlV>(g % 4);
    }
    // Whole groups of 16: element 4k + l of the group into Qk[l].
    template <bool AlU, bool AlV>
    void Groups16() {
        Steps<4, AlU, AlV>(16);
    }
    // The SSE4/AVX and low-power schemes' unaligned stream: four products
    // into Q0, then twelve per step into Q0, Q1 and Q2 while at least 16
    // remain.
    void Shifted() {
        Four<false, true>(0);
        Steps<3, false, true>(16);
    }
    // Fewer than 32 products by the powers of two of the count: 16 as one
    // group into each of Q0..Q3, 8 into Q0 and Q1, 4 into Q0, 2 into Q0[0]
    // and Q0[1], 1 into Q0[0].
    template <bool AlU, bool AlV>
    void Chunks() {
        const size_t r = Left();
        if (r & 16) Four<AlU, AlV>(0), Four<AlU, AlV>(1), Four<AlU, AlV>(2), Four<AlU, AlV>(3);
        if (r & 8) Four<AlU, AlV>(0), Four<AlU, AlV>(1);
        if (r & 4) Four<AlU, AlV>(0);
        Pairs();
    }
    float Result() const {
        const __m128 T = Add(Add(Q[0], Q[1]), Add(Q[2], Q[3]));
        return (LaneF(T, 1) + LaneF(T, 3)) + (LaneF(T, 0) + LaneF(T, 2));
    }
};

// Fewer than 16 elements (SSE2, SSE4 and AVX schemes): even and odd
// products in two sums, an odd last product into the odd one; odd + even.
inline float Short(const float* x, const float* y, size_t n) {
    float e = 0.0f, o = 0.0f;
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        e = e + U(x)[i] * U(y)[i];
        o = o + U(x)[i + 1] * U(y)[i + 1];
    }
    if (i < n) o = o + U(x)[i] * U(y)[i];
    return o + e;
}

#if KZR_IS_J6 || KZR_IS_J7

// SSE4 and AVX builds: operands not both multiples of 4 go by pairs;
// otherwise groups of 16 when both are 16-byte aligned (after the products
// up to y's boundary, if needed), else the unaligned stream.
float DotProd(const float* x, const float* y, size_t n) {
    if (n < 16) return Short(x, y, n);
    Dot d(x, y, n);
    if (((Addr(x) | Addr(y)) & 3) == 0) {
        d.AlignV();
        if (d.Aligned(d.u))
            d.Groups16<true, true>();
        else
            d.Shifted();
    }
    d.Pairs();
    return d.Result();
}

#elif KZR_IS_J5

// Low-power SSSE3 build: the same choices with 32 elements per aligned
// step (group g into Q(g mod 4)); vectors of fewer than 32 elements and
// the tails of the long paths go by powers of two.
float DotProd(const float* x, const float* y, size_t n) {
    Dot d(x, y, n);
    if (n < 32) {
        d.AlignV();
        d.Chunks<false, false>();
    } else if (((Addr(x) | Addr(y)) & 3) != 0) {
        d.Pairs();
    } else {
        d.AlignV();
        if (d.Aligned(d.u)) {
            d.Steps<8, true, true>(32);
            d.Chunks<true, true>();
        } else {
            d.Shifted();
            d.Chunks<false, true>();
        }
    }
    return d.Result();
}

#else  // j2

// SSE2 build: after the products that bring v to a 16-byte boundary, the
// step follows u's address: groups of 16 when aligned, 8 per step at 4 or
// 12 modulo 16, 12 per step at 8 modulo 16 or at an address that is not a
// multiple of 4.
float DotProd(const float* x, const float* y, size_t n) {
    if (n < 16) return Short(x, y, n);
    Dot d(x, y, n);
    const uintptr_t ax = Addr(x), ay = Addr(y);
    if (((ax | ay) & 15) == 0) {
        d.Groups16<true, true>();
    } else {
        if ((ay & 3) != 0 && (ax & 3) == 0) d.Swap();
        d.OneUntilAligned();
        if (d.Left() > 0) {
            const uintptr_t au = Addr(d.u + d.i) & 15;
            if (au == 0)
                d.Groups16<true, true>();
            else if (au == 4 || au == 12)
                d.Steps<2, false, true>(8);
            else
                d.Steps<3, false, true>(12);
        }
    }
    d.Pairs();
    return d.Result();
}

// Real by complex: each element gives x*re and x*im.
void DotProd32f32fc(const float* x, const float* y, size_t n, KzrComplex32f* out) {
    const __m128 z = Zero(F32x4());
    __m128 Q[4] = {z, z, z, z};
    // (x[k], x[k], x[k + 1], x[k + 1]) times y[k], y[k + 1].
    auto two = [&](size_t k, bool al) {
        const __m128 xx = InterleaveLower(Load2(x + k), Load2(x + k));
        return Mul(xx, al ? Load(F32x4(), y + 2 * k) : LoadU(F32x4(), y + 2 * k));
    };
    // Element k into Q0[0] (real) and Q0[1] (imaginary).
    auto one = [&](size_t k) {
        const __m128 xx = InterleaveLower(LoadN<1>(F32x4(), x + k), LoadN<1>(F32x4(), x + k));
        Q[0] = Into2<AddOp>(Q[0], Mul(xx, Load2(y + 2 * k)));
    };
    const uintptr_t ay = Addr(y);
    size_t i = 0;
    if ((ay & 7) == 0) {
        if ((ay & 15) == 8) one(i++);
        for (; i + 8 <= n; i += 8)
            for (int k = 0; k < 4; ++k) Q[k] = Add(Q[k], two(i + 2 * k, true));
    } else {
        for (; i + 4 <= n; i += 4) {
            Q[0] = Add(Q[0], two(i, false));
            Q[1] = Add(Q[1], two(i + 2, false));
        }
    }
    for (; i < n; ++i) one(i);
    const __m128 T = Add(Add(Q[0], Q[1]), Add(Q[2], Q[3]));
    out->re = LaneF(T, 0) + LaneF(T, 2);
    out->im = LaneF(T, 1) + LaneF(T, 3);
}

// Complex by complex, without conjugation. a plays x and b plays y of the
// lane layout: X gathers a.re*b.re (lanes 0, 2) and a.im*b.im (1, 3), Y
// gathers a.re*b.im (0, 2) and a.im*b.re (1, 3). b is the operand whose
// alignment is followed: pSrc2 when a multiple of 8, else pSrc1 when that
// is (the roles exchanged), else pSrc2 read unaligned.
void DotProd32fc(const float* x, const float* y, size_t n, KzrComplex32f* out) {
    const float* a = x;
    const float* b = y;
    if ((Addr(y) & 7) != 0 && (Addr(x) & 7) == 0) a = y, b = x;
    __m128 X = Zero(F32x4()), Y = X;
    // Elements as (re, im, re, im); Two: element k and k + 1 into lanes 0..3;
    // one: element k into lanes 0 and 1.
    auto add = [&](__m128 av, __m128 bv, bool whole) {
        const __m128 px = Mul(av, bv);
        const __m128 py = Mul(av, _mm_shuffle_ps(bv, bv, _MM_SHUFFLE(2, 3, 0, 1)));
        X = whole ? Add(X, px) : Into2<AddOp>(X, px);
        Y = whole ? Add(Y, py) : Into2<AddOp>(Y, py);
    };
    size_t i = 0;
    if ((Addr(b) & 15) == 8) add(Load2(a), Load2(b), false), i = 1;
    for (; i + 2 <= n; i += 2) add(LoadU(F32x4(), a + 2 * i), LoadU(F32x4(), b + 2 * i), true);
    if (i < n) add(Load2(a + 2 * i), Load2(b + 2 * i), false);
    const float srr = LaneF(X, 0) + LaneF(X, 2), sii = LaneF(X, 1) + LaneF(X, 3);
    const float sri = LaneF(Y, 0) + LaneF(Y, 2), sir = LaneF(Y, 1) + LaneF(Y, 3);
    out->re = srr - sii;
    out->im = sri + sir;
}

#endif

}  // namespace stat
KZR_END

using namespace kzr::KZR_BUILD;

extern "C" {

KZRAPI void KZR_FN(DotProd_32f)(const float* pSrc1, const float* pSrc2, int len, float* pDp) {
    if (len > 0) *pDp = stat::DotProd(pSrc1, pSrc2, (size_t)len);
}

KZRAPI KzrStatusCode KZR_FN(kzrsDotProd_32f)(const float* pSrc1, const float* pSrc2, int len,
                                             float* pDp) {
    if (pSrc1 == nullptr || pSrc2 == nullptr || pDp == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    *pDp = stat::DotProd(pSrc1, pSrc2, (size_t)len);
    return kzrStsNoErr;
}

#if KZR_IS_J2
KZRAPI void KZR_FN(DotProd_32f32fc)(const float* pSrc1, const KzrComplex32f* pSrc2, int len,
                                    KzrComplex32f* pDp) {
    if (len > 0) stat::DotProd32f32fc(pSrc1, reinterpret_cast<const float*>(pSrc2), (size_t)len, pDp);
}

KZRAPI void KZR_FN(DotProd_32fc)(const KzrComplex32f* pSrc1, const KzrComplex32f* pSrc2, int len,
                                 KzrComplex32f* pDp) {
    if (len > 0)
        stat::DotProd32fc(reinterpret_cast<const float*>(pSrc1), reinterpret_cast<const float*>(pSrc2),
                          (size_t)len, pDp);
}
#endif

}  // extern "C"

#endif  // !KZR_IS_J4
