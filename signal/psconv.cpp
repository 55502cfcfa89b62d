// Direct linear convolution kernels: the float kernel of every build that has
// the linear convolution, the AVX build's rising, full and falling parts, and
// the SSE2 build's double-precision kernel and fixed-size cyclic convolutions.
//
// The kernel gathers: a block of W outputs (one vector) keeps its sums in a
// register while the taps are walked from the highest down, each tap
// broadcast and multiplied with the signal vector that lines up with it, so
// every output is written once. The taps that every lane of a block has in
// common run in the vector; a lane's extra taps at either end of the
// triangles run in scalar code before and after, in the same sequence. In the
// full part several blocks share each broadcast tap, which keeps several
// independent sums in flight.
#include "psconv_impl.h"

KZR_BEGIN
namespace conv {
namespace {

using namespace lanes;

// Kernel<D>: blocks of D::kLanes outputs in registers of the lane tag D.
template <class D>
class Kernel {
public:
    typedef typename D::T T;
    typedef typename D::V V;
    static constexpr int W = D::kLanes;
    // Blocks sharing each tap in the full part: enough independent sums to
    // cover the add latency, as many as the registers hold (eight vector
    // registers on the 32-bit target, sixteen on x86-64).
    static constexpr int kGroup = sizeof(void*) == 8 ? 8 : 4;

    Kernel(const T* x, int64_t xLen, const T* h, int64_t hLen) : x_(x), xLen_(xLen), h_(h), hLen_(hLen) {}

    // Adds outputs nBegin .. nEnd - 1 of the convolution of x and h into
    // y[0 .. nEnd - nBegin - 1]. Reads only x[0 .. xLen - 1] and h[0 .. hLen - 1].
    void Range(int64_t nBegin, int64_t nEnd, T* y) const {
        int64_t n = nBegin;
        while (nEnd - n >= W) n += Largest<kGroup>(n, nEnd, y + (n - nBegin));
        if (n == nEnd) return;
        if (nEnd - nBegin >= W) {
            // The last block again, ending at nEnd; only its new lanes are added.
            const int64_t n0 = nEnd - W;
            Block(n0, y + (n0 - nBegin), (int)(n - n0));
        } else {
            for (; n < nEnd; ++n) Output(n, y + (n - nBegin));
        }
    }

private:
    int64_t Hi(int64_t n) const { return n < hLen_ - 1 ? n : hLen_ - 1; }
    int64_t Lo(int64_t n) const { return n - xLen_ + 1 > 0 ? n - xLen_ + 1 : 0; }

    // s + h[from] x[n - from] + ... + h[to] x[n - to], in that order.
    T Taps(T s, int64_t n, int64_t from, int64_t to) const {
        for (int64_t j = from; j >= to; --j) s = s + LoadScalar(h_ + j) * LoadScalar(x_ + (n - j));
        return s;
    }
    void Output(int64_t n, T* y) const { StoreU(y, LoadScalar(y) + Taps(T(0), n, Hi(n), Lo(n))); }

    // The largest group of at most K blocks that fits from n (at least one
    // block remains); returns the outputs added.
    template <int K>
    int64_t Largest(int64_t n, int64_t nEnd, T* y) const {
        if constexpr (K >= 2) {
            if (nEnd - n >= K * W && Fits(n, K)) {
                Group<K>(n, y, 0);
                return K * W;
            }
            return Largest<K / 2>(n, nEnd, y);
        } else {
            Block(n, y, 0);
            return W;
        }
    }

    // Whether the k blocks from n0 have a tap range in common.
    bool Fits(int64_t n0, int k) const { return Hi(n0) >= Lo(n0 + k * W - 1); }

    void Block(int64_t n0, T* y, int skip) const {
        if (Fits(n0, 1)) {
            Group<1>(n0, y, skip);
        } else {
            for (int i = skip; i < W; ++i) Output(n0 + i, y + i);
        }
    }

    // acc[k] += h[j] x[n0 + kW - j] for the blocks k = k0 .. k1 - 1 and the
    // taps j = from down to to.
    template <int K>
    KZR_ALWAYS_INLINE void Walk(V* acc, int64_t n0, int k0, int k1, int64_t from, int64_t to) const {
        for (int64_t j = from; j >= to; --j) {
            const V t = Set1(D(), LoadScalar(h_ + j));
            const T* xj = x_ + (n0 - j);
#pragma GCC unroll 8
            for (int k = 0; k < K; ++k)
                if (k >= k0 && k < k1) acc[k] = Add(acc[k], Mul(t, LoadU(D(), xj + k * W)));
        }
    }
    // Taps above the group's common range, highest first: block k joins once
    // the taps reach its own highest (block s's taps b[s] .. b[s - 1] + 1 go
    // to blocks s .. K - 1).
    template <int K, int S>
    KZR_ALWAYS_INLINE void Rise(V* acc, int64_t n0, const int64_t* b) const {
        if constexpr (S >= 1) {
            Walk<K>(acc, n0, S, K, b[S], b[S - 1] + 1);
            Rise<K, S - 1>(acc, n0, b);
        }
    }
    // Taps below the common range: block k leaves after its own lowest (taps
    // a[s + 1] - 1 .. a[s] go to blocks 0 .. s).
    template <int K, int S>
    KZR_ALWAYS_INLINE void Fall(V* acc, int64_t n0, const int64_t* a) const {
        if constexpr (S >= 0) {
            Walk<K>(acc, n0, 0, S + 1, a[S + 1] - 1, a[S]);
            Fall<K, S - 1>(acc, n0, a);
        }
    }

    // K blocks of W outputs from n0 (Fits(n0, K)); the first `skip` lanes of
    // the first block are computed but not added. Every block walks its taps
    // from its highest common tap down to its lowest: the ones above the
    // group's common range and below it in stages with the blocks that have
    // them, the common range with all K.
    template <int K>
    void Group(int64_t n0, T* y, int skip) const {
        alignas(32) T lane[W];
        int64_t b[K], a[K];
        V acc[K];
        for (int k = 0; k < K; ++k) {
            const int64_t nk = n0 + k * W;
            b[k] = Hi(nk);
            a[k] = Lo(nk + W - 1);
            if (Hi(nk + W - 1) > b[k]) {
                for (int i = 0; i < W; ++i) lane[i] = Taps(T(0), nk + i, Hi(nk + i), b[k] + 1);
                acc[k] = LoadU(D(), lane);
            } else {
                acc[k] = Zero(D());
            }
        }
        Rise<K, K - 1>(acc, n0, b);
        Walk<K>(acc, n0, 0, K, b[0], a[K - 1]);
        Fall<K, K - 2>(acc, n0, a);
        for (int k = 0; k < K; ++k) {
            const int64_t nk = n0 + k * W;
            T* yk = y + k * W;
            if (Lo(nk) < a[k] || skip > 0) {
                StoreU(lane, acc[k]);
                for (int i = k == 0 ? skip : 0; i < W; ++i)
                    StoreU(yk + i, LoadScalar(yk + i) + Taps(lane[i], nk + i, a[k] - 1, Lo(nk + i)));
            } else {
                StoreU(yk, Add(LoadU(D(), yk), acc[k]));
            }
        }
    }

    const T* x_;
    int64_t xLen_;
    const T* h_;
    int64_t hLen_;
};

// The whole convolution, the longer input in the signal's role.
template <class D>
void ConvFull(const typename D::T* x, int64_t xLen, const typename D::T* h, int64_t hLen, typename D::T* y) {
    if (xLen < hLen) {
        const typename D::T* t = x;
        x = h;
        h = t;
        const int64_t n = xLen;
        xLen = hLen;
        hLen = n;
    }
    Kernel<D>(x, xLen, h, hLen).Range(0, xLen + hLen - 1, y);
}

#if KZR_IS_J2
// c[n] = sum over k of a[k] * b[(n - k) mod N], taps in increasing k; b is
// read through a doubled copy so that each rotation is one unaligned load.
template <int N>
void Cyclic(const float* a, const float* b, float* c, int floatsPerValue) {
    const int F = N * floatsPerValue;
    alignas(16) float bb[2 * 8 * 2];
    memcpy(bb, b, sizeof(float) * F);
    memcpy(bb + F, b, sizeof(float) * F);
    __m128 acc[4];
    for (int k = 0; k < N; ++k) {
        const __m128 t = LoadDup(F32x4(), a + k);
        const float* r = bb + (N - k) * floatsPerValue;
        for (int v = 0; v < F / 4; ++v) {
            const __m128 p = Mul(t, LoadU(F32x4(), r + 4 * v));
            acc[v] = k == 0 ? p : Add(acc[v], p);
        }
    }
    for (int v = 0; v < F / 4; ++v) StoreU(c + 4 * v, acc[v]);
}
#endif

}  // namespace
}  // namespace conv
KZR_END

namespace conv = kzr::KZR_BUILD::conv;
namespace lanes = kzr::KZR_BUILD::lanes;

extern "C" {

#if !KZR_IS_J5
KZRAPI void KZR_FN(ownConv_32f)(const float* x, int xLen, const float* h, int hLen, float* y) {
    conv::ConvFull<conv::FloatLanes>(x, xLen, h, hLen, y);
}
#endif

#if KZR_IS_J7
// Outputs 0 .. m - 1 (output n with taps 0 .. n); x and h hold m values.
KZRAPI void KZR_FN(ownconvLTriangle_32f)(const float* x, const float* h, float* y, int m) {
    if (m > 0) conv::Kernel<lanes::F32x8>(x, m, h, m).Range(0, m, y);
}
// count outputs with all hLen taps: y[i] = sum of h[j] x[i + hLen - 1 - j].
KZRAPI void KZR_FN(ownconvFilter_32f)(const float* x, const float* h, float* y, int count, int hLen) {
    if (count > 0)
        conv::Kernel<lanes::F32x8>(x, (int64_t)count + hLen - 1, h, hLen).Range(hLen - 1, (int64_t)hLen - 1 + count, y);
}
// The last m outputs: y[i] with taps i + 1 .. m of an (m + 1)-tap filter; x
// holds the last m signal values.
KZRAPI void KZR_FN(ownconvRTriangle_32f)(const float* x, const float* h, float* y, int m) {
    if (m > 0) conv::Kernel<lanes::F32x8>(x, m, h, (int64_t)m + 1).Range(m, 2 * (int64_t)m, y);
}
#endif

#if KZR_IS_J2
KZRAPI void KZR_FN(ownConv_64f)(const double* x, int xLen, const double* h, int hLen, double* y) {
    conv::ConvFull<lanes::F64x2>(x, xLen, h, hLen, y);
}

KZRAPI void KZR_FN(ownConvCyclic8x8_32f)(const float* a, const float* b, float* c) {
    conv::Cyclic<8>(a, b, c, 1);
}

KZRAPI void KZR_FN(ownConvCyclic4x4_32f32fc)(const float* a, const KzrComplex32f* b, KzrComplex32f* c) {
    conv::Cyclic<4>(a, reinterpret_cast<const float*>(b), reinterpret_cast<float*>(c), 2);
}

// Sums and shifts in 64 bits, then saturates: eight products of 16-bit
// values need 34 bits, so no sum wraps and every shift count is defined.
KZRAPI void KZR_FN(ownConvCyclic8x8_16s_Sfs)(const int16_t* a, const int16_t* b, int16_t* c, int scaleFactor) {
    int16_t av[8], bv[8];
    memcpy(av, a, sizeof av);
    memcpy(bv, b, sizeof bv);
    // Beyond these counts the result no longer changes (|s| < 2^34).
    const int right = scaleFactor > 40 ? 40 : scaleFactor;
    const int left = scaleFactor < -20 ? 20 : -scaleFactor;
    int16_t out[8];
    for (int n = 0; n < 8; ++n) {
        int64_t s = 0;
        for (int k = 0; k < 8; ++k) s += (int64_t)av[k] * bv[(n - k) & 7];
        if (scaleFactor > 0) {
            s >>= right;
        } else if (scaleFactor < 0) {
            s = (int64_t)((uint64_t)s << left);
        }
        out[n] = (int16_t)(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
    }
    memcpy(c, out, sizeof out);
}
#endif

}  // extern "C"
