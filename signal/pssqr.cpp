// Squares: the checked in-place float entry and the square kernels (float,
// double, complex float and double, and 8u/16u/16s/16sc integers with a
// scale factor).
//
// Float squares are one multiplication per element, so results depend on
// neither alignment nor build; they go through the element-wise driver of
// psvecops_impl.h (32-byte registers in the AVX build's entry). Complex squares deinterleave two vectors into a
// real and an imaginary vector, apply the build's formula and interleave
// back. Integer squares are exact 32-bit products, scaled by 2^-scaleFactor
// with rounding to nearest even and saturated; one scheme serves the four
// types, the last partial block going through the same code on a copy.
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "psvecops_impl.h"

KZR_BEGIN
namespace sqr {

// ---- float and double --------------------------------------------------

// x * x in registers of the lane tag D, for the element-wise driver.
template <class Tag>
struct SquareRule {
    typedef Tag D;
    typedef typename D::T T;
    typedef typename D::V V;
    V operator()(V x) const { return lanes::Mul(x, x); }
};

template <class T>
inline void Square(const T* s, T* d, int n) {
    typedef lanes::Wide<T> D;
    vops::Map<SquareRule<D>, false>(s, d, n, SquareRule<D>());
}

// ---- complex -------------------------------------------------------------

// Complex square of vectors of real and imaginary parts (groups), or of one
// element (singles), with the build's formula.
template <class V>
inline void ComplexGroup(V re, V im, V& outRe, V& outIm) {
    using namespace lanes;
#if KZR_IS_J5
    outRe = Mul(Add(re, im), Sub(re, im));
    outIm = Mul(re, Add(im, im));
#else
    outRe = Sub(Mul(re, re), Mul(im, im));
    const V p = Mul(re, im);
    outIm = Add(p, p);
#endif
}

template <class T>
inline void ComplexOne(const T* s, T* d) {
    __asm__ volatile("");
    const T re = s[0], im = s[1];
#if KZR_IS_J5
    const T sum = re + im, diff = re - im;
    const T outRe = sum * diff;
#else
    const T rr = re * re, ii = im * im;
    const T outRe = rr - ii;
#endif
    const T p = re * im;
    d[0] = outRe;
    d[1] = p + p;
}

// Groups of two vectors (four complex floats, two complex doubles), then the
// rest one element at a time. The SSE2 and SSE4 builds first take one
// element alone when that aligns the destination to 16 bytes.
template <class T>
inline void ComplexSquare(const T* s, T* d, size_t n) {
    using namespace lanes;
    typedef Simd<T, 16 / sizeof(T)> D;  // 16-byte registers in every build
    typedef Vec<D> V;
    constexpr size_t kGroup = D::kLanes;  // complex elements per step
    size_t i = 0;
#if !KZR_IS_J5
    if (sizeof(T) == 4 && (reinterpret_cast<uintptr_t>(d) & 15) == 8 && n > 0) {
        ComplexOne(s, d);
        i = 1;
    }
#endif
    for (; i + kGroup <= n; i += kGroup) {
        V re, im, r2, i2, a, b;
        Deinterleave(LoadU(D(), s + 2 * i), LoadU(D(), s + 2 * i + kGroup), re, im);
        ComplexGroup(re, im, r2, i2);
        Interleave(r2, i2, a, b);
        StoreU(d + 2 * i, a);
        StoreU(d + 2 * i + kGroup, b);
    }
    for (; i < n; ++i) ComplexOne(s + 2 * i, d + 2 * i);
}

// ---- integers ------------------------------------------------------------

// v * 2^-k rounded to nearest even, on four int32 lanes (Unsigned: uint32),
// for one scale factor chosen per call. Left shifts clamp first so that the
// shifted value saturates at the final pack.
struct Scaling {
    enum Kind { kKeep, kRight, kLeft, kZero, kHalfOf32 } kind;
    __m128i count, mask, half, lo, hi;
};

inline __m128i Select(__m128i m, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}
inline __m128i Bias(__m128i v) { return _mm_xor_si128(v, _mm_set1_epi32(INT32_MIN)); }
// Unsigned a > b on 32-bit lanes.
inline __m128i GreaterU(__m128i a, __m128i b) { return _mm_cmpgt_epi32(Bias(a), Bias(b)); }

template <bool Unsigned>
inline Scaling MakeScaling(int sf) {
    Scaling s;
    s.count = s.mask = s.half = s.lo = s.hi = _mm_setzero_si128();
    if (sf == 0) {
        s.kind = Scaling::kKeep;
    } else if (sf > 0 && sf < 32) {
        s.kind = Scaling::kRight;
        s.count = _mm_cvtsi32_si128(sf);
        s.mask = _mm_set1_epi32((int32_t)((1u << sf) - 1));
        s.half = _mm_set1_epi32((int32_t)(1u << (sf - 1)));
    } else if (sf > 0) {
        s.kind = Unsigned && sf == 32 ? Scaling::kHalfOf32 : Scaling::kZero;
    } else {
        // Every nonzero value saturates from a shift of 16 on.
        const int sh = sf < -16 ? 16 : -sf;
        s.kind = Scaling::kLeft;
        s.count = _mm_cvtsi32_si128(sh);
        if (Unsigned) {
            s.hi = _mm_set1_epi32((65535 >> sh) + 1);
        } else {
            s.hi = _mm_set1_epi32((32767 >> sh) + 1);
            s.lo = _mm_set1_epi32((-32768 >> sh) - 1);
        }
    }
    return s;
}

template <bool Unsigned>
inline __m128i Scale(const Scaling& s, __m128i v) {
    switch (s.kind) {
        case Scaling::kKeep: return v;
        case Scaling::kRight: {
            const __m128i q = Unsigned ? _mm_srl_epi32(v, s.count) : _mm_sra_epi32(v, s.count);
            const __m128i r = _mm_and_si128(v, s.mask);
            const __m128i odd = _mm_slli_epi32(q, 31);  // sign bit set when q is odd
            const __m128i tie = _mm_and_si128(_mm_cmpeq_epi32(r, s.half), _mm_srai_epi32(odd, 31));
            const __m128i up = _mm_or_si128(_mm_cmpgt_epi32(r, s.half), tie);
            return _mm_sub_epi32(q, up);
        }
        case Scaling::kLeft:
            if (Unsigned) {
                v = Select(GreaterU(v, s.hi), s.hi, v);
            } else {
                v = Select(_mm_cmpgt_epi32(v, s.hi), s.hi, v);
                v = Select(_mm_cmplt_epi32(v, s.lo), s.lo, v);
            }
            return _mm_sll_epi32(v, s.count);
        case Scaling::kHalfOf32:  // v / 2^32 rounds to 1 only above one half
            return _mm_srli_epi32(GreaterU(v, _mm_set1_epi32(INT32_MIN)), 31);
        default: return _mm_setzero_si128();
    }
}

// Eight 16-bit lanes from two vectors of 32-bit lanes, saturated to
// 0..65535 (values read as unsigned).
inline __m128i PackU16(__m128i a, __m128i b) {
    const __m128i max = _mm_set1_epi32(65535), off = _mm_set1_epi32(32768);
    a = _mm_sub_epi32(Select(GreaterU(a, max), max, a), off);
    b = _mm_sub_epi32(Select(GreaterU(b, max), max, b), off);
    return _mm_xor_si128(_mm_packs_epi32(a, b), _mm_set1_epi16(INT16_MIN));
}

// The four integer kernels: a block is eight 16-bit parts (eight bytes for
// 8u), squared exactly into two vectors of 32-bit lanes, scaled and packed.
struct Sq8u {
    typedef uint8_t T;
    static constexpr size_t kParts = 8;  // elements per block
    static constexpr bool kUnsigned = false;
    static void Squares(const T* s, __m128i& a, __m128i& b) {
        const __m128i x = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)),
                                            _mm_setzero_si128());
        const __m128i sq = _mm_mullo_epi16(x, x);  // at most 65025: exact in 16 bits
        a = _mm_unpacklo_epi16(sq, _mm_setzero_si128());
        b = _mm_unpackhi_epi16(sq, _mm_setzero_si128());
    }
    static void Store(T* d, __m128i a, __m128i b) {
        const __m128i w = _mm_packs_epi32(a, b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(w, w));
    }
};
struct Sq16u {
    typedef uint16_t T;
    static constexpr size_t kParts = 8;
    static constexpr bool kUnsigned = true;
    static void Squares(const T* s, __m128i& a, __m128i& b) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i lo = _mm_mullo_epi16(x, x), hi = _mm_mulhi_epu16(x, x);
        a = _mm_unpacklo_epi16(lo, hi);
        b = _mm_unpackhi_epi16(lo, hi);
    }
    static void Store(T* d, __m128i a, __m128i b) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), PackU16(a, b));
    }
};
struct Sq16s {
    typedef int16_t T;
    static constexpr size_t kParts = 8;
    static constexpr bool kUnsigned = false;
    static void Squares(const T* s, __m128i& a, __m128i& b) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i lo = _mm_mullo_epi16(x, x), hi = _mm_mulhi_epi16(x, x);
        a = _mm_unpacklo_epi16(lo, hi);  // at most 2^30
        b = _mm_unpackhi_epi16(lo, hi);
    }
    static void Store(T* d, __m128i a, __m128i b) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packs_epi32(a, b));
    }
};
// Complex: lanes (re^2 - im^2, 2*re*im) per element. The doubled product
// reaches 2^31 only for (-32768, -32768); it is held as 2^31 - 1 there, which
// rounds and saturates the same for every scale factor.
struct Sq16sc {
    typedef int16_t T;
    static constexpr size_t kParts = 8;  // four complex elements
    static constexpr bool kUnsigned = false;
    static __m128i Lanes(__m128i lo, __m128i hi, __m128i clo, __m128i chi, bool upper) {
        const __m128i sq = upper ? _mm_unpackhi_epi16(lo, hi) : _mm_unpacklo_epi16(lo, hi);
        const __m128i p = upper ? _mm_unpackhi_epi16(clo, chi) : _mm_unpacklo_epi16(clo, chi);
        // (re^2, im^2, ...) minus (im^2, re^2, ...): re^2 - im^2 in the even lanes.
        const __m128i u = _mm_sub_epi32(sq, _mm_shuffle_epi32(sq, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i w = _mm_add_epi32(_mm_add_epi32(p, p),
                                        _mm_cmpeq_epi32(p, _mm_set1_epi32(0x40000000)));
        const __m128i odd = _mm_setr_epi32(0, -1, 0, -1);
        return Select(odd, w, u);
    }
    static void Squares(const T* s, __m128i& a, __m128i& b) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i y = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1)),
                                              _MM_SHUFFLE(2, 3, 0, 1));
        const __m128i lo = _mm_mullo_epi16(x, x), hi = _mm_mulhi_epi16(x, x);
        const __m128i clo = _mm_mullo_epi16(x, y), chi = _mm_mulhi_epi16(x, y);
        a = Lanes(lo, hi, clo, chi, false);
        b = Lanes(lo, hi, clo, chi, true);
    }
    static void Store(T* d, __m128i a, __m128i b) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packs_epi32(a, b));
    }
};

template <class K>
inline void Block(const typename K::T* s, typename K::T* d, const Scaling& sc) {
    __m128i a, b;
    K::Squares(s, a, b);
    K::Store(d, Scale<K::kUnsigned>(sc, a), Scale<K::kUnsigned>(sc, b));
}

// `parts` values of K::T: whole blocks, then the last partial block through
// a zero-padded copy.
template <class K>
inline void IntSquare(const typename K::T* s, typename K::T* d, size_t parts, int sf) {
    const Scaling sc = MakeScaling<K::kUnsigned>(sf);
    size_t i = 0;
    for (; i + K::kParts <= parts; i += K::kParts) Block<K>(s + i, d + i, sc);
    if (i < parts) {
        typename K::T in[K::kParts] = {}, out[K::kParts];
        memcpy(in, s + i, (parts - i) * sizeof(typename K::T));
        Block<K>(in, out, sc);
        memcpy(d + i, out, (parts - i) * sizeof(typename K::T));
    }
}

}  // namespace sqr
KZR_END

extern "C" {

#if KZR_IS_J2 || KZR_IS_J5 || KZR_IS_J6
KZRAPI void KZR_FN(ownkzrsSqr_32f)(const float* pSrc, float* pDst, int len) {
    kzr::KZR_BUILD::sqr::Square(pSrc, pDst, len);
}
KZRAPI void KZR_FN(ownkzrsSqr_64f)(const double* pSrc, double* pDst, int len) {
    kzr::KZR_BUILD::sqr::Square(pSrc, pDst, len);
}
KZRAPI void KZR_FN(ownkzrsSqr_32fc)(const KzrComplex32f* pSrc, KzrComplex32f* pDst, int len) {
    if (len > 0)
        kzr::KZR_BUILD::sqr::ComplexSquare(reinterpret_cast<const float*>(pSrc),
                                           reinterpret_cast<float*>(pDst), (size_t)len);
}
KZRAPI void KZR_FN(ownkzrsSqr_64fc)(const KzrComplex64f* pSrc, KzrComplex64f* pDst, int len) {
    if (len > 0)
        kzr::KZR_BUILD::sqr::ComplexSquare(reinterpret_cast<const double*>(pSrc),
                                           reinterpret_cast<double*>(pDst), (size_t)len);
}
#endif

#if KZR_IS_J2 || KZR_IS_J6
KZRAPI void KZR_FN(ownkzrsSqr_8u)(const uint8_t* pSrc, uint8_t* pDst, int len, int scaleFactor) {
    namespace q = kzr::KZR_BUILD::sqr;
    if (len > 0) q::IntSquare<q::Sq8u>(pSrc, pDst, (size_t)len, scaleFactor);
}
KZRAPI void KZR_FN(ownkzrsSqr_16u)(const uint16_t* pSrc, uint16_t* pDst, int len, int scaleFactor) {
    namespace q = kzr::KZR_BUILD::sqr;
    if (len > 0) q::IntSquare<q::Sq16u>(pSrc, pDst, (size_t)len, scaleFactor);
}
KZRAPI void KZR_FN(ownkzrsSqr_16s_ASM)(const int16_t* pSrc, int16_t* pDst, int len, int scaleFactor) {
    namespace q = kzr::KZR_BUILD::sqr;
    if (len > 0) q::IntSquare<q::Sq16s>(pSrc, pDst, (size_t)len, scaleFactor);
}
KZRAPI void KZR_FN(ownkzrsSqr_16sc_ASM)(const KzrComplex16s* pSrc, KzrComplex16s* pDst, int len,
                                        int scaleFactor) {
    namespace q = kzr::KZR_BUILD::sqr;
    if (len > 0)
        q::IntSquare<q::Sq16sc>(reinterpret_cast<const int16_t*>(pSrc),
                                reinterpret_cast<int16_t*>(pDst), 2 * (size_t)len, scaleFactor);
}
#endif

#if !KZR_IS_J4
KZRAPI KzrStatusCode KZR_FN(kzrsSqr_32f_I)(float* pSrcDst, int len) {
    if (pSrcDst == nullptr) return kzrStsNullPtrErr;
    if (len < 1) return kzrStsSizeErr;
    kzr::KZR_BUILD::sqr::Square(pSrcDst, pSrcDst, len);
    return kzrStsNoErr;
}
#endif

}  // extern "C"
