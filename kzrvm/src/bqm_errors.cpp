// Error handlers of the vector-math component: an error code becomes the
// matching floating-point exception, raised by one double-precision
// operation on the SSE unit, so that the caller's MXCSR flags (and, when the
// exception is unmasked, a trap) report it like any other arithmetic.
#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include "bqm_impl.h"

KZR_BEGIN
namespace bqm {

namespace {

// The operand goes through a register the compiler cannot see into, so the
// operation is neither folded nor dropped.
inline __m128d Opaque(double v) {
    __m128d x = _mm_set_sd(v);
    __asm__ volatile("" : "+x"(x));
    return x;
}

inline void Keep(__m128d v) { __asm__ volatile("" : : "x"(v)); }

inline double FromBits(uint64_t u) {
    double d;
    memcpy(&d, &u, 8);
    return d;
}

}  // namespace

int RaiseFor(int code) {
    switch (code) {
        case kOverflow: {  // the largest finite double squared
            const __m128d m = Opaque(FromBits(0x7FEFFFFFFFFFFFFFull));
            Keep(_mm_mul_sd(m, m));
            break;
        }
        case kUnderflow: {  // 2.2250738585072019e-308 squared
            const __m128d m = Opaque(FromBits(0x0010000000000001ull));
            Keep(_mm_mul_sd(m, m));
            break;
        }
        case kSingularity:  // 1 / 0
            Keep(_mm_div_sd(Opaque(1.0), Opaque(0.0)));
            break;
        case kDomain:  // 0 / 0
            Keep(_mm_div_sd(Opaque(0.0), Opaque(0.0)));
            break;
        default: break;
    }
    return code;
}

}  // namespace bqm
KZR_END

extern "C" {

KZRAPI int KZR_FN(bqmsError)(int code, int, const float*, const float*, float*, float*, const char*) {
    return kzr::KZR_BUILD::bqm::RaiseFor(code);
}

KZRAPI int KZR_FN(bqmdError)(int code, int, const double*, const double*, double*, double*,
                             const char*) {
    return kzr::KZR_BUILD::bqm::RaiseFor(code);
}

#if !KZR_IS_J7
KZRAPI void KZR_FN(_bqmsInv_HA_special)(int index, const float* pSrc, float* pDst,
                                        KzrStatusCode* pStatus) {
    *pStatus = kzr::KZR_BUILD::bqm::kSingularity;
    KZR_FN(bqmsError)(kzr::KZR_BUILD::bqm::kSingularity, index, pSrc, pSrc, pDst, pDst,
                      kzr::KZR_BUILD::bqm::kInvName);
}
#endif

}  // extern "C"
