// Integer-to-float conversions: 8- and 16-bit integers and int32 to float,
// int32 to double. Every element is widened to an int32 lane and converted
// by the packed conversion; all are exact except int32 to float above 2^24
// in magnitude, which rounds in the calling thread's MXCSR rounding mode.
// Builds j2, j4, j5 and j6 (the AVX build has none of these).
#include "pselement_impl.h"

KZR_BEGIN
namespace {

using namespace elem;

// Widening of small integers to int32 lanes: part Q of a source register
// (a quarter for bytes, a half for 16-bit elements).
struct Widen8s {
    template <int Q>
    static V At(V x) {
#if defined(__SSE4_1__)
        return _mm_cvtepi8_epi32(_mm_srli_si128(x, 4 * Q));
#else
        // Each byte doubled twice lands in the top byte of its lane.
        const V w = Q < 2 ? _mm_unpacklo_epi8(x, x) : _mm_unpackhi_epi8(x, x);
        const V d = Q % 2 == 0 ? _mm_unpacklo_epi16(w, w) : _mm_unpackhi_epi16(w, w);
        return _mm_srai_epi32(d, 24);
#endif
    }
};
struct Widen8u {
    template <int Q>
    static V At(V x) {
        const V z = _mm_setzero_si128();
        const V w = Q < 2 ? _mm_unpacklo_epi8(x, z) : _mm_unpackhi_epi8(x, z);
        return Q % 2 == 0 ? _mm_unpacklo_epi16(w, z) : _mm_unpackhi_epi16(w, z);
    }
};
struct Widen16s {
    template <int Q>
    static V At(V x) {
        return _mm_srai_epi32(Q == 0 ? _mm_unpacklo_epi16(x, x) : _mm_unpackhi_epi16(x, x), 16);
    }
};
struct Widen16u {
    template <int Q>
    static V At(V x) {
        const V z = _mm_setzero_si128();
        return Q == 0 ? _mm_unpacklo_epi16(x, z) : _mm_unpackhi_epi16(x, z);
    }
};

// Small integers to float: one source register gives 16 / sizeof(S) floats.
template <class Src, class W>
struct ToFloat : OpShape<Src, float, 16 / sizeof(Src), 32 / sizeof(Src)> {
    void Apply(const V* in, V* out) const {
        out[0] = I(_mm_cvtepi32_ps(W::template At<0>(in[0])));
        out[1] = I(_mm_cvtepi32_ps(W::template At<1>(in[0])));
        if constexpr (sizeof(Src) == 1) {
            out[2] = I(_mm_cvtepi32_ps(W::template At<2>(in[0])));
            out[3] = I(_mm_cvtepi32_ps(W::template At<3>(in[0])));
        }
    }
};

using From8s = ToFloat<int8_t, Widen8s>;
using From8u = ToFloat<uint8_t, Widen8u>;
using From16s = ToFloat<int16_t, Widen16s>;
using From16u = ToFloat<uint16_t, Widen16u>;

struct From32s : OpShape<int32_t, float, 4, 16> {
    void Apply(const V* in, V* out) const { out[0] = I(_mm_cvtepi32_ps(in[0])); }
};

struct From32sTo64f : OpShape<int32_t, double, 4, 8> {
    void Apply(const V* in, V* out) const {
        out[0] = I(_mm_cvtepi32_pd(in[0]));
        out[1] = I(_mm_cvtepi32_pd(_mm_unpackhi_epi64(in[0], in[0])));
    }
};

template <class Op>
inline void Convert(const typename Op::S* s, typename Op::D* d, int len) {
    if (len > 0) Map(Op{}, s, d, (size_t)len);
}

}  // namespace
KZR_END

#if KZR_BUILD_IN(1, 1, 1, 1, 0)
#define CONVERT_INT(name, Op, S, D)                                                 \
    KZRAPI void KZR_FN(name)(const S* pSrc, D* pDst, int len) {                     \
        kzr::KZR_BUILD::Convert<kzr::KZR_BUILD::Op>(pSrc, pDst, len);               \
    }

extern "C" {
CONVERT_INT(ownkzrsCnvrt_8s32f, From8s, int8_t, float)
CONVERT_INT(ownkzrsCnvrt_8u32f, From8u, uint8_t, float)
CONVERT_INT(ownkzrsCnvrt_16s32f, From16s, int16_t, float)
CONVERT_INT(ownkzrsCnvrt_16u32f, From16u, uint16_t, float)
CONVERT_INT(ownkzrsCnvrt_32s32f, From32s, int32_t, float)
CONVERT_INT(ownkzrsCnvrt_32s64f, From32sTo64f, int32_t, double)
}  // extern "C"
#endif
