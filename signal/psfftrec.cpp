// Real-signal recombination: the pass between the half-length complex
// spectrum Z of M points and the real spectrum X of N = 2M samples, forward
// (in place) and inverse.
//
// Element k pairs with M - k (k = 1 .. M/2; the middle one with itself), both
// read before either is written. Four pairs go per step: one AVX vector or two
// SSE vectors of lanes k .. k+3 and, reversed, M-k .. M-k-3; every lane
// computes the same single-precision formula, so all builds give the same
// bits for the same table values. The table holds per k either the one-level
// entry or, from the build's threshold, the product of a fine entry (k mod
// 1024) and a coarse one (1024 * (k div 1024)), formed here.
#include <type_traits>

#include "psfft_cx.h"
#include "psfft_record.h"

KZR_BEGIN
namespace fft {
namespace {

typedef KzrComplex32f Cx;

// Half-length points from which the two-level tables are in use.
constexpr int64_t kTwoLevelM = (int64_t)1 << (kTwoLevelRealOrder - 1);

// The first-level entries of four consecutive k (k0 - 1 a multiple of 4) as
// (re, re) and (im, im) per lane, or of one k.
struct Interleaved {
    const Cx* t;
    // Entries are stored with neighbouring k exchanged: k at index (k-1)^1.
    template <class O>
    void Read(int64_t k0, typename O::V* re, typename O::V* im) const {
        constexpr int L = O::kLanes;
        for (int v = 0; v < 4 / L; ++v) {
            typename O::V e = O::Load(t + k0 - 1 + v * L);
            if constexpr (L == 4) e = SwapPairs(e);
            else e = O::Reverse(e);
            re[v] = O::DupRe(e), im[v] = O::DupIm(e);
        }
    }
    void Read1(int64_t k, Cx1::V* re, Cx1::V* im) const {
        const Cx e = t[(k - 1) ^ 1];
        *re = Cx1::Splat(e.re), *im = Cx1::Splat(e.im);
    }
#if KZR_IS_J7
    // (T1, T0, T3, T2) to (T0, T1, T2, T3).
    static __m256 SwapPairs(__m256 e) { return _mm256_permute_ps(e, _MM_SHUFFLE(1, 0, 3, 2)); }
#endif
};

// Records of four entries (k = 4r+2, 4r+1, 4r+4, 4r+3), four real parts then
// four imaginary parts; read into SSE vectors.
struct SplitRecords {
    const Cx* t;
    template <class O>
    void Read(int64_t k0, __m128* re, __m128* im) const {
        const float* rec = reinterpret_cast<const float*>(t) + 2 * (k0 - 1);
        const __m128 r4 = lanes::LoadU(lanes::F32x4(), rec), i4 = lanes::LoadU(lanes::F32x4(), rec + 4);
        re[0] = _mm_shuffle_ps(r4, r4, _MM_SHUFFLE(0, 0, 1, 1));
        re[1] = _mm_shuffle_ps(r4, r4, _MM_SHUFFLE(2, 2, 3, 3));
        im[0] = _mm_shuffle_ps(i4, i4, _MM_SHUFFLE(0, 0, 1, 1));
        im[1] = _mm_shuffle_ps(i4, i4, _MM_SHUFFLE(2, 2, 3, 3));
    }
    void Read1(int64_t k, Cx1::V* re, Cx1::V* im) const {
        const int64_t i = (k - 1) ^ 1;
        const float* p = reinterpret_cast<const float*>(t) + (i & ~(int64_t)3) * 2 + (i & 3);
        *re = Cx1::Splat(p[0]), *im = Cx1::Splat(p[4]);
    }
};

typedef std::conditional<kSplitRecombTables, SplitRecords, Interleaved>::type FirstLevel;

// Two-level: T = F * C, F the coarse entry of the block of 1024 pairs, C the
// fine entry of k within it: (F.re C.re - F.im C.im, F.re C.im + F.im C.re).
struct TwoLevel {
    FirstLevel fine;
    const Cx* coarse;
    template <class O, class V>
    static void Product(Cx f, V* re, V* im) {
        const V fr = O::Splat(f.re), fi = O::Splat(f.im);
        const V cr = *re, ci = *im;
        *re = O::Sub(O::Mul(fr, cr), O::Mul(fi, ci));
        *im = O::Add(O::Mul(fr, ci), O::Mul(fi, cr));
    }
    template <class O>
    void Read(int64_t k0, typename O::V* re, typename O::V* im) const {
        fine.template Read<O>(((k0 - 1) & 1023) + 1, re, im);
        for (int v = 0; v < 4 / O::kLanes; ++v) Product<O>(coarse[(k0 - 1) >> 10], re + v, im + v);
    }
    void Read1(int64_t k, Cx1::V* re, Cx1::V* im) const {
        fine.Read1(((k - 1) & 1023) + 1, re, im);
        Product<Cx1>(coarse[(k - 1) >> 10], re, im);
    }
};

enum class Pass { FwdOneLevel, FwdTwoLevel, Inverse };

// One lane group: A = Z[k], B = Z[M - k] and the twiddle (re, im) of k; the
// new values of k (lo) and M - k (hi).
template <class O, Pass P>
inline void Pair(typename O::V A, typename O::V B, typename O::V tre, typename O::V tim, typename O::V* lo,
                 typename O::V* hi) {
    typedef typename O::V V;
    auto conj = [](V x) { return O::template Flip<false, true>(x); };
    if (P == Pass::FwdOneLevel) {
        // D = A - conj(B); P = D (t.im - i t.re); conj(B) + P, conj(A) - conj(P).
        const V d = O::Sub(A, conj(B));
        const V p = O::Add(O::Mul(tim, d), O::Mul(tre, QuarterTurn<O, Dir::Fwd>(d)));
        *lo = O::Add(conj(B), p);
        *hi = O::Sub(conj(A), conj(p));
    } else if (P == Pass::FwdTwoLevel) {
        // Halves first: E = a + conj(b), Q = (a - conj(b)) (T.im - i T.re).
        const V half = O::Splat(0.5f);
        const V a = O::Mul(half, A), b = O::Mul(half, B);
        const V d = O::Sub(a, conj(b)), e = O::Add(a, conj(b));
        const V q = O::Add(O::Mul(tim, d), O::Mul(tre, QuarterTurn<O, Dir::Fwd>(d)));
        *lo = O::Add(e, q);
        *hi = O::Sub(conj(e), conj(q));
    } else {
        // S = A + conj(B), Q = (A - conj(B)) (T.im + i T.re): twice the
        // half-length spectrum.
        const V d = O::Sub(A, conj(B)), s = O::Add(A, conj(B));
        const V q = O::Add(O::Mul(tim, d), O::Mul(tre, QuarterTurn<O, Dir::Inv>(d)));
        *lo = O::Add(s, q);
        *hi = O::Sub(conj(s), conj(q));
    }
}

template <class O, Pass P, class Table>
void Recombine(const Cx* src, Cx* dst, int64_t m, const Table& table) {
    typedef typename O::V V;
    constexpr int L = O::kLanes, VN = 4 / L;
    const int64_t half = m / 2;
    int64_t k = 1;
    for (; k + 3 <= half; k += 4) {
        V a[VN], b[VN], tre[VN], tim[VN], lo[VN], hi[VN];
        for (int v = 0; v < VN; ++v) {
            a[v] = O::Load(src + k + v * L);
            b[v] = O::Reverse(O::Load(src + m - k - v * L - (L - 1)));
        }
        table.template Read<O>(k, tre, tim);
        for (int v = 0; v < VN; ++v) Pair<O, P>(a[v], b[v], tre[v], tim[v], lo + v, hi + v);
        // Where the two ends meet (k + 3 = M/2) both stores write element
        // M/2; the second one holds.
        for (int v = 0; v < VN; ++v) O::Store(dst + k + v * L, lo[v]);
        for (int v = 0; v < VN; ++v) O::Store(dst + m - k - v * L - (L - 1), O::Reverse(hi[v]));
    }
    for (; k <= half; ++k) {
        Cx1::V tre, tim, lo, hi;
        table.Read1(k, &tre, &tim);
        Pair<Cx1, P>(Cx1::Load(src + k), Cx1::Load(src + m - k), tre, tim, &lo, &hi);
        Cx1::Store(dst + k, lo);
        Cx1::Store(dst + m - k, hi);
    }
}

#if KZR_IS_J7
typedef Cx4 RecVec;
#else
typedef Cx2 RecVec;
#endif

template <Pass OneLevel, Pass TwoLevelPass>
void Run(const Cx* src, Cx* dst, int64_t m, const Cx* table) {
    const FirstLevel first{table};
    if (m >= kTwoLevelM) Recombine<RecVec, TwoLevelPass>(src, dst, m, TwoLevel{first, table + 1024});
    else Recombine<RecVec, OneLevel>(src, dst, m, first);
}

}  // namespace
}  // namespace fft
KZR_END

namespace f = kzr::KZR_BUILD::fft;

extern "C" {

KZRAPI void KZR_FN(kzrs_cRealRecombine_32f)(KzrComplex32f* data, int M, int, const KzrComplex32f* table) {
    f::Run<f::Pass::FwdOneLevel, f::Pass::FwdTwoLevel>(data, data, M, table);
}

KZRAPI void KZR_FN(kzrs_cCcsRecombine_32f)(const KzrComplex32f* src, KzrComplex32f* dst, int M, int,
                                            const KzrComplex32f* table) {
    f::Run<f::Pass::Inverse, f::Pass::Inverse>(src, dst, M, table);
}

}  // extern "C"
