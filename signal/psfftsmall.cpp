// Straight-line FFTs of 1 to 64 complex points and 1 to 32 real points.
//
// One template over size and direction serves every build. The 16-, 32- and
// 64-point complex kernels are one mixed-radix network N = R1 x R2 written
// against the lane ops of psfft_cx.h: R1-point DFTs across the input vectors,
// a twiddle product per value, a transpose, R2-point DFTs, stored in natural
// order. Vectors hold two complex values in the SSE builds and four in the
// AVX build; every value goes through the same operations either way, so the
// plain kernels of all builds agree bit for bit, and the SSE builds (which
// run the same code) agree bit for bit also in their scaled forms. The builds
// differ only in where a scaled kernel multiplies (the ScalePoint table).
//
// The real kernels are scalar and shared by every build: the forward one
// splits N samples into sums (the even bins, a real transform of half the
// length) and differences (the odd bins, an N/4-point complex DFT of the
// differences paired and rotated); the inverse one is its transpose.
#include "psfft_cx.h"

KZR_BEGIN
namespace fft {
namespace {

typedef KzrComplex32f Cx;

#if KZR_IS_J7
typedef Cx4 Wide;
#else
typedef Cx2 Wide;
#endif

// Where a scaled kernel multiplies by its factor.
enum class ScaleAt { None, Input, Last, Output };
template <int N>
constexpr ScaleAt ScalePoint() {
    return KZR_IS_J7 ? (N >= 32 ? ScaleAt::Input : ScaleAt::Output)
                     : (N == 16 ? ScaleAt::Last : ScaleAt::Output);
}

// Twiddle pairs of the mixed-radix network: for first-stage output k and
// vector jb of R2/L, lane t holds the angle 2*pi*j*k/N (j = jb*L + t) as
// (cos, cos) and (sin, 0 - sin).
template <int L, int R1, int R2>
struct MixedTwiddles {
    static constexpr int kJB = R2 / L;
    alignas(32) float re[R1][kJB][2 * L];
    alignas(32) float im[R1][kJB][2 * L];
    constexpr MixedTwiddles() : re(), im() {
        for (int k = 0; k < R1; ++k)
            for (int jb = 0; jb < kJB; ++jb)
                for (int t = 0; t < L; ++t) {
                    const int jk = (jb * L + t) * k;
                    re[k][jb][2 * t] = re[k][jb][2 * t + 1] = CosTurn(jk, R1 * R2);
                    im[k][jb][2 * t] = SinTurn(jk, R1 * R2);
                    im[k][jb][2 * t + 1] = Negated(SinTurn(jk, R1 * R2));
                }
    }
};
template <int L, int R1, int R2>
struct MixedConsts {
    static constexpr MixedTwiddles<L, R1, R2> kTw{};
};

template <class O>
inline typename O::V LoadConst(const float* p) {
    return O::template Load<true>(reinterpret_cast<const Cx*>(p));
}

// N = R1 x R2 points: n = j + R2*m, output k + R1*l. Every input is loaded
// before the first store, so src may equal dst.
template <class O, Dir D, int R1, int R2, ScaleAt S, bool Al>
inline void Mixed(const Cx* src, Cx* dst, float f) {
    typedef typename O::V V;
    constexpr int L = O::kLanes, JB = R2 / L, KB = R1 / L;
    constexpr const MixedTwiddles<L, R1, R2>& tw = MixedConsts<L, R1, R2>::kTw;
    V a[JB][R1];
    V b[KB][R2];
#pragma GCC unroll 16
    for (int m = 0; m < R1; ++m)
#pragma GCC unroll 4
        for (int jb = 0; jb < JB; ++jb) {
            a[jb][m] = O::template Load<Al>(src + R2 * m + L * jb);
            if (S == ScaleAt::Input) a[jb][m] = O::Mul(a[jb][m], O::Splat(f));
        }
#pragma GCC unroll 4
    for (int jb = 0; jb < JB; ++jb) {
        Dft<O, D, R1>(a[jb]);
#pragma GCC unroll 16
        for (int k = 1; k < R1; ++k)
            a[jb][k] = Twiddle<O, D>(a[jb][k], LoadConst<O>(tw.re[k][jb]), LoadConst<O>(tw.im[k][jb]));
    }
#pragma GCC unroll 4
    for (int kb = 0; kb < KB; ++kb)
#pragma GCC unroll 4
        for (int jb = 0; jb < JB; ++jb) {
            V blk[L];
#pragma GCC unroll 4
            for (int r = 0; r < L; ++r) blk[r] = a[jb][kb * L + r];
            O::Transpose(blk);
#pragma GCC unroll 4
            for (int r = 0; r < L; ++r) b[kb][jb * L + r] = blk[r];
        }
#pragma GCC unroll 4
    for (int kb = 0; kb < KB; ++kb) {
        if constexpr (S == ScaleAt::Last) Dft<O, D, R2, StageScale::Last>(b[kb], f);
        else Dft<O, D, R2>(b[kb]);
#pragma GCC unroll 16
        for (int l = 0; l < R2; ++l) {
            V y = b[kb][l];
            if (S == ScaleAt::Output) y = O::Mul(y, O::Splat(f));
            O::template Store<Al>(dst + R1 * l + L * kb, y);
        }
    }
}

// Turns the upper complex lane of an SSE vector by -i (forward) or +i.
template <Dir D>
inline __m128 TurnHigh(__m128 v) {
    const __m128 s = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 1, 0));
    return lanes::Xor(s, D == Dir::Fwd ? _mm_setr_ps(0.0f, 0.0f, 0.0f, -0.0f)
                                       : _mm_setr_ps(0.0f, 0.0f, -0.0f, 0.0f));
}

// 4 points: one radix-4 butterfly (the 4-point DFT of psfft_cx.h, with its
// four values held in two vectors).
template <Dir D, bool Scaled>
inline void Four(const Cx* src, Cx* dst, float f) {
    const __m128 v0 = Cx2::Load(src), v1 = Cx2::Load(src + 2);
    const __m128 s = lanes::Add(v0, v1), d = lanes::Sub(v0, v1);  // (a, c), (b, d)
    const __m128 p = _mm_movelh_ps(s, d);                          // (a, b)
    const __m128 q = TurnHigh<D>(_mm_movehl_ps(d, s));            // (c, -+i d)
    __m128 lo = lanes::Add(p, q), hi = lanes::Sub(p, q);
    if (Scaled) lo = lanes::Mul(lo, lanes::Set1(lanes::F32x4(), f)), hi = lanes::Mul(hi, lanes::Set1(lanes::F32x4(), f));
    Cx2::Store(dst, lo);
    Cx2::Store(dst + 2, hi);
}

// 8 points: the 8-point DFT of psfft_cx.h (split 2 x 4, odd outputs combined
// before their pi/4 rotation) with its eight values held in four vectors.
template <Dir D, bool Scaled>
inline void Eight(const Cx* src, Cx* dst, float f) {
    const __m128 v0 = Cx2::Load(src), v1 = Cx2::Load(src + 2);
    const __m128 v2 = Cx2::Load(src + 4), v3 = Cx2::Load(src + 6);
    const __m128 a = lanes::Add(v0, v2), a2 = lanes::Add(v1, v3);  // (a0, a1), (a2, a3)
    const __m128 b = lanes::Sub(v0, v2), b2 = lanes::Sub(v1, v3);  // (b0, b1), (b2, b3)
    const __m128 pr = lanes::Add(a, a2), qt = lanes::Sub(a, a2);   // (p, r), (q, a1 - a3)
    const __m128 e1 = _mm_movelh_ps(pr, qt);                       // (p, q)
    const __m128 e2 = TurnHigh<D>(_mm_movehl_ps(qt, pr));          // (r, t)
    const __m128 ep = lanes::Add(e1, e2), em = lanes::Sub(e1, e2); // (X0, X2), (X4, X6)
    const __m128 t = QuarterTurn<Cx2, D>(b2);
    const __m128 w = lanes::Add(b, t), y = lanes::Sub(b, t);       // (w0, u), (w1, v)
    // (u, v) rotated by W8 and W8^3 (conjugates for the inverse).
    const __m128 uv = _mm_movehl_ps(y, w);
    const __m128 flip = D == Dir::Fwd ? _mm_setr_ps(0.0f, -0.0f, -0.0f, 0.0f)
                                      : _mm_setr_ps(-0.0f, 0.0f, 0.0f, -0.0f);
    const __m128 sum = lanes::Add(uv, lanes::Xor(Cx2::Swap(uv), flip));
    const __m128 r = lanes::Mul(sum, _mm_setr_ps(kSqrtHalf, kSqrtHalf, Negated(kSqrtHalf), Negated(kSqrtHalf)));
    const __m128 ws = _mm_movelh_ps(w, y);                         // (w0, w1)
    const __m128 op = lanes::Add(ws, r), om = lanes::Sub(ws, r);   // (X1, X3), (X5, X7)
    __m128 o[4] = {_mm_movelh_ps(ep, op), _mm_movehl_ps(op, ep), _mm_movelh_ps(em, om),
                   _mm_movehl_ps(om, em)};
    for (int i = 0; i < 4; ++i) {
        if (Scaled) o[i] = lanes::Mul(o[i], lanes::Set1(lanes::F32x4(), f));
        Cx2::Store(dst + 2 * i, o[i]);
    }
}

template <Dir D, int R1, int R2, bool Scaled>
inline void MixedKernel(const Cx* src, Cx* dst, float f) {
    constexpr ScaleAt S = Scaled ? ScalePoint<R1 * R2>() : ScaleAt::None;
    constexpr uintptr_t kAlign = sizeof(typename Wide::V) - 1;
    if (((reinterpret_cast<uintptr_t>(src) | reinterpret_cast<uintptr_t>(dst)) & kAlign) == 0)
        Mixed<Wide, D, R1, R2, S, true>(src, dst, f);
    else
        Mixed<Wide, D, R1, R2, S, false>(src, dst, f);
}

template <Dir D, int N, bool Scaled>
inline void ComplexKernel(const Cx* src, Cx* dst, float f) {
    if constexpr (N == 1) {
        Cx1::V x = Cx1::Load(src);
        if (Scaled) x = Cx1::Mul(x, Cx1::Splat(f));
        Cx1::Store(dst, x);
    } else if constexpr (N == 2) {
        Cx1::V x[2] = {Cx1::Load(src), Cx1::Load(src + 1)};
        if (Scaled) Dft2<Cx1, StageScale::First>(x, f);
        else Dft2<Cx1>(x);
        Cx1::Store(dst, x[0]);
        Cx1::Store(dst + 1, x[1]);
    } else if constexpr (N == 4) {
        Four<D, Scaled>(src, dst, f);
    } else if constexpr (N == 8) {
        Eight<D, Scaled>(src, dst, f);
    } else {
        constexpr int R1 = N == 64 ? 8 : 4;
        MixedKernel<D, R1, N / R1, Scaled>(src, dst, f);
    }
}

// ---------------------------------------------------------------------------
// Real kernels. Each level reads all of its input before its first write, so
// the caller's src may be dst; the levels are inlined into one straight-line
// kernel per size.
// ---------------------------------------------------------------------------

// Where Perm position i of an N-point spectrum stands in the array a kernel
// writes (forward) or reads (inverse): the Perm layout itself, or Pack (R(N/2)
// at the end, the pairs one place earlier), which the Pack transforms take
// directly instead of moving the spectrum in a pass of their own.
struct PermAt {
    static constexpr int At(int i, int) { return i; }
};
struct PackAt {
    static constexpr int At(int i, int n) { return n <= 2 || i == 0 ? i : i == 1 ? n - 1 : i - 1; }
};

// x times e^(-2 pi i n/N) (forward) or its conjugate: one product per part
// at the eighth turn, the full product elsewhere; none for n = 0.
template <Dir D, int N>
KZR_FORCE_INLINE Cx1::V RotateBy(Cx1::V x, int n) {
    if (n == 0) return x;
    if (8 * n == N) return RotateEighth<Cx1, D, false>(x);
    const float c = CosTurn(n, N), s = SinTurn(n, N);
    return Twiddle<Cx1, D>(x, Cx1::Splat(c), Cx1::V{s, Negated(s)});
}

// Forward: N samples to the Perm layout. Scaled multiplies the first-stage
// sums and differences by the factor.
template <int N, bool Scaled, class Lay = PermAt>
KZR_FORCE_INLINE void RealFwd(const float* x, float* y, float f) {
    if constexpr (N == 1) {
        y[0] = Scaled ? x[0] * f : x[0];
    } else if constexpr (N == 2) {
        float a = x[0] + x[1], b = x[0] - x[1];
        if (Scaled) a *= f, b *= f;
        y[0] = a;
        y[1] = b;
    } else if constexpr (N == 4) {
        float a = x[0] + x[2], b = x[0] - x[2], c = x[3] + x[1], d = x[3] - x[1];
        if (Scaled) a *= f, b *= f, c *= f, d *= f;
        y[Lay::At(0, N)] = a + c;
        y[Lay::At(1, N)] = a - c;
        y[Lay::At(2, N)] = b;
        y[Lay::At(3, N)] = d;
    } else {
        constexpr int H = N / 2, Q = N / 4;
        float s[H], d[H];
#pragma GCC unroll 16
        for (int n = 0; n < H; ++n) {
            s[n] = x[n] + x[n + H];
            d[n] = x[n] - x[n + H];
            if (Scaled) s[n] *= f, d[n] *= f;
        }
        // Even bins: the real transform of the sums.
        float e[H];
        RealFwd<H, false>(s, e, 1.0f);
        y[Lay::At(0, N)] = e[0];
        y[Lay::At(1, N)] = e[1];
#pragma GCC unroll 16
        for (int k = 1; k < Q; ++k) {
            y[Lay::At(4 * k, N)] = e[2 * k];
            y[Lay::At(4 * k + 1, N)] = e[2 * k + 1];
        }
        // Odd bins: G[k'] = X[4k' + 1] is the Q-point DFT of
        // g[n] = (d[n] - i d[n + Q]) e^(-2 pi i n/N); bins past N/2 are the
        // conjugates of X[N - 4k' - 1].
        Cx1::V g[Q];
#pragma GCC unroll 16
        for (int n = 0; n < Q; ++n) g[n] = RotateBy<Dir::Fwd, N>(Cx1::V{d[n], -d[n + Q]}, n);
        Dft<Cx1, Dir::Fwd, Q>(g);
#pragma GCC unroll 16
        for (int k = 0; k < Q; ++k) {
            const int m = 4 * k + 1;
            if (m < H) {
                y[Lay::At(2 * m, N)] = g[k].re;
                y[Lay::At(2 * m + 1, N)] = g[k].im;
            } else {
                y[Lay::At(2 * (N - m), N)] = g[k].re;
                y[Lay::At(2 * (N - m) + 1, N)] = -g[k].im;
            }
        }
    }
}

// Inverse: a Perm spectrum to N samples, x[n] = E[n] + O[n] and
// x[n + N/2] = E[n] - O[n] with E the inverse of the even bins (half length)
// and O the odd bins' share. The first stage combines bins k and N/2 - k and
// doubles them (and multiplies them by the factor when Scaled).
template <int N, bool Scaled, class Lay = PermAt>
KZR_FORCE_INLINE void RealInv(const float* p, float* x, float f) {
    if constexpr (N == 1 || N == 2) {
        RealFwd<N, Scaled>(p, x, f);  // the 1- and 2-point transforms are their own inverses
    } else if constexpr (N == 4) {
        const float r0 = p[Lay::At(0, N)], rh = p[Lay::At(1, N)], r1 = p[Lay::At(2, N)], i1 = p[Lay::At(3, N)];
        float e0 = r0 + rh, e1 = r0 - rh, o0 = 2.0f * r1, o1 = 2.0f * i1;
        if (Scaled) e0 *= f, e1 *= f, o0 *= f, o1 *= f;
        x[0] = e0 + o0;
        x[2] = e0 - o0;
        x[1] = e1 - o1;
        x[3] = e1 + o1;
    } else {
        constexpr int H = N / 2, Q = N / 4;
        float ep[H], e[H];
        ep[0] = p[Lay::At(0, N)];
        ep[1] = p[Lay::At(1, N)];
#pragma GCC unroll 16
        for (int k = 1; k < Q; ++k) {
            ep[2 * k] = p[Lay::At(4 * k, N)];
            ep[2 * k + 1] = p[Lay::At(4 * k + 1, N)];
        }
        RealInv<H, Scaled>(ep, e, f);
        // h[n] = 2 e^(2 pi i n/N) (IDFT of G)[n], G[k'] = X[4k' + 1]; then
        // O[n] = Re h[n] and O[n + Q] = -Im h[n].
        Cx1::V g[Q];
#pragma GCC unroll 16
        for (int k = 0; k < Q; ++k) {
            const int m = 4 * k + 1;
            g[k] = m < H ? Cx1::V{p[Lay::At(2 * m, N)], p[Lay::At(2 * m + 1, N)]}
                         : Cx1::V{p[Lay::At(2 * (N - m), N)], -p[Lay::At(2 * (N - m) + 1, N)]};
        }
        Dft<Cx1, Dir::Inv, Q, StageScale::First>(g, Scaled ? 2.0f * f : 2.0f);
        float o[H];
#pragma GCC unroll 16
        for (int n = 0; n < Q; ++n) {
            const Cx1::V h = RotateBy<Dir::Inv, N>(g[n], n);
            o[n] = h.re;
            o[n + Q] = -h.im;
        }
#pragma GCC unroll 16
        for (int n = 0; n < H; ++n) {
            x[n] = e[n] + o[n];
            x[n + H] = e[n] - o[n];
        }
    }
}

template <Dir D, int N, bool Scaled, class Lay = PermAt>
inline void RealKernel(const float* src, float* dst, float f) {
    if constexpr (D == Dir::Fwd) RealFwd<N, Scaled, Lay>(src, dst, f);
    else RealInv<N, Scaled, Lay>(src, dst, f);
}

template <Dir D, bool Scaled>
void RealPackKernelOf(int order, const float* src, float* dst, float f) {
    switch (order) {
        case 0: RealKernel<D, 1, Scaled, PackAt>(src, dst, f); break;
        case 1: RealKernel<D, 2, Scaled, PackAt>(src, dst, f); break;
        case 2: RealKernel<D, 4, Scaled, PackAt>(src, dst, f); break;
        case 3: RealKernel<D, 8, Scaled, PackAt>(src, dst, f); break;
        default: RealKernel<D, 16, Scaled, PackAt>(src, dst, f); break;
    }
}

}  // namespace

void RealPackKernel(Dir d, int order, const float* src, float* dst, const float* factor) {
    if (d == Dir::Fwd) {
        if (factor != nullptr) RealPackKernelOf<Dir::Fwd, true>(order, src, dst, *factor);
        else RealPackKernelOf<Dir::Fwd, false>(order, src, dst, 1.0f);
    } else {
        if (factor != nullptr) RealPackKernelOf<Dir::Inv, true>(order, src, dst, *factor);
        else RealPackKernelOf<Dir::Inv, false>(order, src, dst, 1.0f);
    }
}

}  // namespace fft
KZR_END

using kzr::KZR_BUILD::fft::Dir;

#define FFT_CK(name, D, n)                                                                     \
    KZRAPI void KZR_FN(name)(const KzrComplex32f* pSrc, KzrComplex32f* pDst) {                 \
        kzr::KZR_BUILD::fft::ComplexKernel<Dir::D, n, false>(pSrc, pDst, 1.0f);                \
    }
#define FFT_CKS(name, D, n)                                                                    \
    KZRAPI void KZR_FN(name)(const KzrComplex32f* pSrc, KzrComplex32f* pDst, float factor) {   \
        kzr::KZR_BUILD::fft::ComplexKernel<Dir::D, n, true>(pSrc, pDst, factor);               \
    }
#define FFT_RK(name, D, n)                                                                     \
    KZRAPI void KZR_FN(name)(const float* pSrc, float* pDst) {                                 \
        kzr::KZR_BUILD::fft::RealKernel<Dir::D, n, false>(pSrc, pDst, 1.0f);                   \
    }
#define FFT_RKS(name, D, n)                                                                    \
    KZRAPI void KZR_FN(name)(const float* pSrc, float* pDst, float factor) {                   \
        kzr::KZR_BUILD::fft::RealKernel<Dir::D, n, true>(pSrc, pDst, factor);                  \
    }
// The 1- and 2-point transforms are their own inverses (up to the factor
// N): one kernel serves both directions.
#define FFT_SELF_INVERSE(n)                          \
    FFT_CK(kzrs_cFFT_##n##_32fc, Fwd, n)             \
    FFT_CKS(kzrs_cFFT_##n##_scale_32fc, Fwd, n)      \
    FFT_RK(kzrs_rFFT_##n##_32f, Fwd, n)              \
    FFT_RKS(kzrs_rFFT_##n##_scale_32f, Fwd, n)
// The four complex kernels of one size, and the four real ones.
#define FFT_COMPLEX(n)                                 \
    FFT_CK(kzrs_cFFTfwd_##n##_32fc, Fwd, n)            \
    FFT_CK(kzrs_cFFTinv_##n##_32fc, Inv, n)            \
    FFT_CKS(kzrs_cFFTfwd_##n##_scale_32fc, Fwd, n)     \
    FFT_CKS(kzrs_cFFTinv_##n##_scale_32fc, Inv, n)
#define FFT_REAL(n)                                    \
    FFT_RK(kzrs_rFFTfwd_##n##_32f, Fwd, n)             \
    FFT_RK(kzrs_rFFTinv_##n##_32f, Inv, n)             \
    FFT_RKS(kzrs_rFFTfwd_##n##_scale_32f, Fwd, n)      \
    FFT_RKS(kzrs_rFFTinv_##n##_scale_32f, Inv, n)

extern "C" {

FFT_SELF_INVERSE(1)
FFT_SELF_INVERSE(2)
FFT_COMPLEX(4) FFT_REAL(4)
FFT_COMPLEX(8) FFT_REAL(8)
FFT_COMPLEX(16) FFT_REAL(16)
FFT_COMPLEX(32) FFT_REAL(32)
#if KZR_IS_J7
FFT_COMPLEX(64)
#endif

}  // extern "C"
