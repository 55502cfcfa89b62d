// Vector reciprocal 1/x with full single-precision accuracy: one division
// per element, rounded to nearest without flush to zero whatever the
// caller's MXCSR says. A zero divisor (an element that the SSE unit sees as
// zero: a denormal too under denormals-are-zero, in blocks and in the tail
// alike) gives an infinity of its sign, runs the zero handler and makes the
// status kzrStsSingularity; the rest of the vector is still computed.
//
// MXCSR: the rounding control and flush-to-zero bits are switched only when
// they differ from round-to-nearest/no-flush, and only those bits are put
// back at the end, so the caller's flags stay and the flags the call raised
// (division by zero among them) are added.
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "bqm_impl.h"

KZR_BEGIN
namespace bqm {
namespace {

constexpr uint32_t kMxcsrRcFtz = 0xE000;  // rounding control and flush to zero

// The zero handler of element `index`.
inline void OnZero(const float* src, float* dst, size_t index, KzrStatusCode* status) {
#if KZR_IS_J7
    *status = kSingularity;
    KZR_FN(bqmsError)(kSingularity, (int)index, src + index, src + index, dst + index, dst + index,
                      kInvName);
#else
    KZR_FN(_bqmsInv_HA_special)((int)index, src + index, dst + index, status);
#endif
}

// Handlers for the zero lanes of a block, in ascending order.
inline void OnZeros(unsigned lanes, const float* src, float* dst, size_t base,
                    KzrStatusCode* status) {
    for (size_t k = 0; lanes != 0; ++k, lanes >>= 1)
        if (lanes & 1) OnZero(src, dst, base + k, status);
}

// The register of a build: eight floats in the AVX build, four elsewhere.
#if KZR_IS_J7
struct Reg {
    static constexpr size_t kLanes = 8;
    static __m256 Load(const float* p) { return _mm256_loadu_ps(p); }
    static void Store(float* p, __m256 v) { _mm256_storeu_ps(p, v); }
    static __m256 Inverse(__m256 x) { return _mm256_div_ps(_mm256_set1_ps(1.0f), x); }
    static unsigned Zeros(__m256 x) {
        return (unsigned)_mm256_movemask_ps(_mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_EQ_OQ));
    }
};
#else
struct Reg {
    static constexpr size_t kLanes = 4;
    static __m128 Load(const float* p) { return _mm_loadu_ps(p); }
    static void Store(float* p, __m128 v) { _mm_storeu_ps(p, v); }
    static __m128 Inverse(__m128 x) { return _mm_div_ps(_mm_set1_ps(1.0f), x); }
    static unsigned Zeros(__m128 x) { return (unsigned)_mm_movemask_ps(_mm_cmpeq_ps(x, _mm_setzero_ps())); }
};
#endif

// Whole registers: 1/x, the zero lanes' handlers, then the store. Returns
// the number of elements done.
inline size_t Blocks(const float* src, float* dst, size_t len, KzrStatusCode* status) {
    size_t i = 0;
    for (; i + Reg::kLanes <= len; i += Reg::kLanes) {
        const auto x = Reg::Load(src + i);
        const auto y = Reg::Inverse(x);
        const unsigned z = Reg::Zeros(x);
        if (__builtin_expect(z != 0, 0)) OnZeros(z, src, dst, i, status);
        Reg::Store(dst + i, y);
    }
    return i;
}

// The remaining elements one at a time, with the same division and the same
// comparison as the blocks.
inline void Tail(const float* src, float* dst, size_t from, size_t len, KzrStatusCode* status) {
    const __m128 one = _mm_set_ss(1.0f), zero = _mm_setzero_ps();
    for (size_t i = from; i < len; ++i) {
        const __m128 x = _mm_load_ss(src + i);
        const __m128 y = _mm_div_ss(one, x);
        if (_mm_movemask_ps(_mm_cmpeq_ss(x, zero)) & 1) OnZero(src, dst, i, status);
        _mm_store_ss(dst + i, y);
    }
}

inline KzrStatusCode Inv(const float* src, float* dst, size_t len) {
    const uint32_t saved = _mm_getcsr();
    const bool switched = (saved & kMxcsrRcFtz) != 0;
    if (switched) _mm_setcsr(saved & ~kMxcsrRcFtz);
    KzrStatusCode status = kzrStsNoErr;
    const size_t done = Blocks(src, dst, len, &status);
    Tail(src, dst, done, len, &status);
    if (switched) _mm_setcsr((_mm_getcsr() & ~kMxcsrRcFtz) | (saved & kMxcsrRcFtz));
    return status;
}

}  // namespace
}  // namespace bqm
KZR_END

extern "C" {

KZRAPI KzrStatusCode KZR_FN(kzrsInv_32f_A24)(const float* pSrc, float* pDst, int len) {
    if (len < 1) return kzrStsSizeErr;
    if (pSrc == nullptr || pDst == nullptr) return kzrStsNullPtrErr;
    return kzr::KZR_BUILD::bqm::Inv(pSrc, pDst, (size_t)len);
}

}  // extern "C"
