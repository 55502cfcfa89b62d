// The two-thread FFT of the SSE4 and SSSE3 builds (complex orders 13 to 17):
// one decimation-in-time radix-4 step splits the N points into the four
// sub-sequences x[4j + r]; their q-point spectra (q = N/4) come from the
// quarter core, two sub-sequences per work item, and one final radix-4 pass
// combines them. Two OpenMP regions in sequence, each of at most two
// threads: the items, then the final pass's columns in multiples of four.
// The split of the work changes nothing in any value, so one thread and two
// give the same bits.
//
// The quarter core runs the passes of the build's in-cache core on the two
// sub-sequences at once (a 16-byte load brings x[4j] and x[4j + 1]), leaving
// both spectra in the split block layout of four points; the final pass
// reads them there and writes interleaved values.
#include <omp.h>

#include "psfftcore.h"
#include "kzr_parallel.h"

#if KZR_IS_J6 || KZR_IS_J4 || KZR_IS_J5

KZR_BEGIN
namespace fft {
namespace core {
namespace {

// Two sub-sequences of W lanes each at once: x0[k], x1[k] hold input k of
// the lanes' groups of the first and of the second sub-sequence.
struct InterleavedPairs {
    const Cx* src;  // the first sub-sequence's first point
    template <class P>
    void Load(int64_t s, int64_t off, Cv<P>* x0, Cv<P>* x1) const {
        const float* f = reinterpret_cast<const float*>(src + 4 * (s + off));
        if constexpr (P::kW == 1) {
            x0->re = P1::Ld<false>(f), x0->im = P1::Ld<false>(f + 1);
            x1->re = P1::Ld<false>(f + 2), x1->im = P1::Ld<false>(f + 3);
        } else {
            __m128 v[4];
            for (int u = 0; u < 4; ++u) v[u] = lanes::LoadU(lanes::F32x4(), f + 8 * u);
            P4::Transpose(v);
            *x0 = {v[0], v[1]};
            *x1 = {v[2], v[3]};
        }
    }
};

// The same from separate arrays of real and imaginary parts (8-byte reads
// of the two sub-sequences' values, nothing beyond).
struct PlanarPairs {
    const float* re;
    const float* im;
    static __m128 Pair(const float* p) {
        double d;
        memcpy(&d, p, sizeof d);
        return lanes::BitCast(lanes::F32x4(), lanes::SetLane0(lanes::F64x2(), d));
    }
    template <class P>
    static void Parts(const float* p, typename P::V* a, typename P::V* b) {
        if constexpr (P::kW == 1) {
            *a = P1::Ld<false>(p), *b = P1::Ld<false>(p + 1);
        } else {
            const __m128 p0 = Pair(p), p1 = Pair(p + 4), p2 = Pair(p + 8), p3 = Pair(p + 12);
            const __m128 t0 = lanes::ConcatLowerLower(p1, p0), t1 = lanes::ConcatLowerLower(p3, p2);
            *a = lanes::SplitEven(t0, t1);
            *b = lanes::SplitOdd(t0, t1);
        }
    }
    template <class P>
    void Load(int64_t s, int64_t off, Cv<P>* x0, Cv<P>* x1) const {
        const int64_t i = 4 * (s + off);
        Parts<P>(re + i, &x0->re, &x1->re);
        Parts<P>(im + i, &x0->im, &x1->im);
    }
};

// The quarter core's passes with lane pack P: first pass from the source
// pairs through the table T of order log2 q into A (first sub-sequence) and
// A + q (second), the stages, and the last stage into dst in the split
// layout.
template <class P, Dir D, class Src>
void QuarterWith(const Src& in, float* A, float* dst, bool aligned, int64_t q, const float* tw, const int32_t* T) {
    typedef Engine<BuildPlan, P, D> E;
    const E e0{A, tw, 4, 16}, e1{A + 2 * q, tw, 4, 16};
    const int64_t groups = q / 16;
    const int64_t stride = groups >> Log2(P::kW);
    for (int64_t s = 0; s < groups; s += P::kW) {
        Cv<P> x0[16], x1[16];
        for (int k = 0; k < 16; ++k) in.template Load<P>(s, k * groups, &x0[k], &x1[k]);
        e0.template Transform<16>(x0);
        e1.template Transform<16>(x1);
        const int64_t base = s == 0 ? 0 : T[s] / 8;
        e0.template Scatter<16, Reversed<InOrder>>(x0, base, stride);
        e1.template Scatter<16, Reversed<InOrder>>(x1, base, stride);
    }
    if (q == 16) {
        if (A != dst) memcpy(dst, A, (size_t)q * 2 * sizeof(Cx));
        return;
    }
    if (aligned) {
        e0.template Complete<true>(q, dst);
        e1.template Complete<true>(q, dst + 2 * q);
    } else {
        e0.template Complete<false>(q, dst);
        e1.template Complete<false>(q, dst + 2 * q);
    }
}

template <Dir D, class Src>
void Quarter(const Src& in, float* A, float* dst, int64_t q, const float* tw, const int32_t* T) {
    const bool aligned = AlignedTo(dst, 16);
    if (q / 16 >= 4) QuarterWith<P4, D>(in, A, dst, aligned, q, tw, T);
    else QuarterWith<P1, D>(in, A, dst, aligned, q, tw, T);
}

// Interleaved or planar destination of the final pass.
struct InterleavedOut {
    Cx* d;
    template <bool Al>
    void Put(int64_t p, Cv<P4> v) const {
        Interleave<P4, Al>::Store(d + p, v);
    }
    bool Aligned() const { return AlignedTo(d, 16); }
};
struct PlanarOut {
    float* re;
    float* im;
    template <bool Al>
    void Put(int64_t p, Cv<P4> v) const {
        lanes::StoreU(re + p, v.re);
        lanes::StoreU(im + p, v.im);
    }
    bool Aligned() const { return false; }
};

// Final pass over columns c < count (a multiple of 4): Y0..Y3 at c + i
// stride of src, W1..W3 from the column's table record; dst[c] = (Y0 + y2)
// + (y1 + y3), dst[c + stride] = (Y0 - y2) - i(y1 - y3), dst[c + 2 stride]
// = (Y0 + y2) - (y1 + y3), dst[c + 3 stride] = (Y0 - y2) + i(y1 - y3)
// (the inverse with +i and conjugate twiddles): the butterfly of the stages
// with the sub-spectra in natural order. Each column group is read whole
// before it is written, so dst may be src.
template <Dir D, bool Al, class Out>
void LastPassWith(const float* src, const Out& out, int64_t stride, int64_t count, const float* tw) {
    for (int64_t c = 0; c + 4 <= count; c += 4) {
        Tw<P4> t;
        for (int r = 0; r < 6; ++r) t.r[r] = lanes::LoadU(lanes::F32x4(), tw + 6 * c + 4 * r);
        Cv<P4> y[4];
        for (int i = 0; i < 4; ++i) y[i] = LoadSplit<P4, 4, false>(src, c + i * stride);
        BflyTw<P4, D>(y[0], y[2], y[1], y[3], t);
        out.template Put<Al>(c, y[0]);
        out.template Put<Al>(c + stride, y[2]);
        out.template Put<Al>(c + 2 * stride, y[1]);
        out.template Put<Al>(c + 3 * stride, y[3]);
    }
}
template <Dir D, class Out>
void LastPass(const float* src, const Out& out, int64_t stride, int64_t count, const float* tw) {
    if (out.Aligned()) LastPassWith<D, true>(src, out, stride, count, tw);
    else LastPassWith<D, false>(src, out, stride, count, tw);
}

#if KZR_IS_J6 || KZR_IS_J4
// Runs body(t, w) in a region of at most two threads under the caller's
// floating-point control (t: thread number, w: working threads, the smaller
// of the threads started and the record's count), or once on the calling
// thread when the record allows one thread.
template <class Body>
void TwoThreads(int recordThreads, Body&& body) {
    if (recordThreads <= 1) {
        body(0, 1);
        return;
    }
    const int want = ownGetNumThreads() < 2 ? ownGetNumThreads() : 2;
    CallerFpState fp;
    int working = 1;
#pragma omp parallel num_threads(want)
    {
        const WorkerFpControl worker(fp);
#pragma omp master
        {
            const int started = omp_get_num_threads();
            working = started < recordThreads ? started : recordThreads;
        }
#pragma omp barrier
        const int t = omp_get_thread_num();
        if (t < working) body(t, working);
    }
    fp.Deliver();
}

template <Dir D>
void Transform(const Record& r, const Cx* src, Cx* dst, int order, uint8_t* work) {
    const int64_t N = (int64_t)1 << order, q = N / 4;
    Cx* T = dst != src && AlignedTo(dst, 16) ? dst : reinterpret_cast<Cx*>(work);
    const bool scale = (D == Dir::Fwd ? r.scaleFwd : r.scaleInv) != 0;
    // Item i: the spectra of x[4j + 2i] and x[4j + 2i + 1] into T from i N/2.
    auto item = [&](int i) {
        Cx* out = T + i * (N / 2);
        Quarter<D>(InterleavedPairs{src + 2 * i}, reinterpret_cast<float*>(out), reinterpret_cast<float*>(out), q,
                   r.twiddles, r.bitRev);
        if (scale) KZR_FN(kzrsMulC_32f_I)(r.factor, reinterpret_cast<float*>(out), (int)N);
    };
    TwoThreads(r.threads, [&](int t, int w) {
        const int share = 2 / w, first = t * share, last = first + share + (t == w - 1 ? 2 % w : 0);
        for (int i = first; i < last; ++i) item(i);
    });
    TwoThreads(r.threads, [&](int t, int w) {
        const int64_t share = (q / w) & ~(int64_t)3, c = t * share;
        const int64_t count = share + (t == w - 1 ? q - w * share : 0);
        LastPass<D>(reinterpret_cast<const float*>(T + c), InterleavedOut{dst + c}, q, count, r.lastPass + 6 * c);
    });
}
#endif

}  // namespace
}  // namespace core
}  // namespace fft
KZR_END

namespace fc = kzr::KZR_BUILD::fft::core;
namespace ff = kzr::KZR_BUILD::fft;

extern "C" {

// The quarter core's work area: dst when it differs from src and is aligned
// to 16 bytes, else the scratch.
#define KZR_FFT_CORE_MT(name, dir)                                                                             \
    KZRAPI void KZR_FN(name)(const KzrComplex32f* pSrc, KzrComplex32f* pDst, int q, const float* pTwd,       \
                             const int32_t* pBitRev, KzrComplex32f* pScratch) {                             \
        float* d = reinterpret_cast<float*>(pDst);                                                           \
        float* a = pDst != pSrc && fc::AlignedTo(pDst, 16) ? d : reinterpret_cast<float*>(pScratch);         \
        fc::Quarter<dir>(fc::InterleavedPairs{pSrc}, a, d, q, pTwd, pBitRev);                                 \
    }
KZR_FFT_CORE_MT(kzrs_cFftFwd_CoreMT_32fc, ff::Dir::Fwd)
KZR_FFT_CORE_MT(kzrs_cFftInv_CoreMT_32fc, ff::Dir::Inv)
#undef KZR_FFT_CORE_MT

// The planar cores work in dst.
KZRAPI void KZR_FN(kzrs_crFftFwd_CoreMT_32f)(const float* pSrcRe, const float* pSrcIm, KzrComplex32f* pDst, int q,
                                              const float* pTwd, const int32_t* pBitRev) {
    float* d = reinterpret_cast<float*>(pDst);
    fc::Quarter<ff::Dir::Fwd>(fc::PlanarPairs{pSrcRe, pSrcIm}, d, d, q, pTwd, pBitRev);
}
KZRAPI void KZR_FN(kzrs_crFftInv_CoreMT_32f)(const float* pSrcRe, const float* pSrcIm, KzrComplex32f* pDst, int q,
                                              const float* pTwd, const int32_t* pBitRev) {
    float* d = reinterpret_cast<float*>(pDst);
    fc::Quarter<ff::Dir::Inv>(fc::PlanarPairs{pSrcRe, pSrcIm}, d, d, q, pTwd, pBitRev);
}

KZRAPI void KZR_FN(kzrs_cFftFwd_Fact4_Last_32fc)(KzrComplex32f* pSrc, KzrComplex32f* pDst, int stride, int count,
                                                  const float* pTwd) {
    fc::LastPass<ff::Dir::Fwd>(reinterpret_cast<const float*>(pSrc), fc::InterleavedOut{pDst}, stride, count, pTwd);
}
KZRAPI void KZR_FN(kzrs_cFftInv_Fact4_Last_32fc)(KzrComplex32f* pSrc, KzrComplex32f* pDst, int stride, int count,
                                                  const float* pTwd) {
    fc::LastPass<ff::Dir::Inv>(reinterpret_cast<const float*>(pSrc), fc::InterleavedOut{pDst}, stride, count, pTwd);
}
KZRAPI void KZR_FN(kzrs_crFftFwd_Fact4_Last_32f)(KzrComplex32f* pSrc, float* pDstRe, float* pDstIm, int stride,
                                                  int count, const float* pTwd) {
    fc::LastPass<ff::Dir::Fwd>(reinterpret_cast<const float*>(pSrc), fc::PlanarOut{pDstRe, pDstIm}, stride, count,
                               pTwd);
}
KZRAPI void KZR_FN(kzrs_crFftInv_Fact4_Last_32f)(KzrComplex32f* pSrc, float* pDstRe, float* pDstIm, int stride,
                                                  int count, const float* pTwd) {
    fc::LastPass<ff::Dir::Inv>(reinterpret_cast<const float*>(pSrc), fc::PlanarOut{pDstRe, pDstIm}, stride, count,
                               pTwd);
}

#if KZR_IS_J6 || KZR_IS_J4
KZRAPI void KZR_FN(kzrs_cFftFwd_MT_32fc)(const void* pSpec, const KzrComplex32f* pSrc, KzrComplex32f* pDst,
                                          int order, uint8_t* pWork) {
    fc::Transform<ff::Dir::Fwd>(*static_cast<const ff::Record*>(pSpec), pSrc, pDst, order, pWork);
}
KZRAPI void KZR_FN(kzrs_cFftInv_MT_32fc)(const void* pSpec, const KzrComplex32f* pSrc, KzrComplex32f* pDst,
                                          int order, uint8_t* pWork) {
    fc::Transform<ff::Dir::Inv>(*static_cast<const ff::Record*>(pSpec), pSrc, pDst, order, pWork);
}
#endif

}  // extern "C"

#endif  // KZR_IS_J6 || KZR_IS_J4 || KZR_IS_J5
