// The radix-4 cores of every build: the in-cache cores (natural order in,
// the bit reversal folded into the first pass, natural order out) and the
// in-place cores (bit-reversed order in, interleaved or split block layout
// out), forward and inverse, all from the engine of psfftcore.h.
//
// Pass plans by build (the operations fix the bits, psfftcore.h the rest):
//  - even orders, every build: the radix-4 first pass and the stage of span 4
//    (fused), stages of span 16, 64, ..., the last of span N/4; the builds
//    agree bit for bit;
//  - odd orders, AVX: a radix-8 first pass that scales its odd differences
//    by sqrt(1/2) before combining them, stages of span 8, 32, ..., N/4;
//  - odd orders, SSE2: a radix-8 first pass of two 4-point transforms and the
//    eighth-turn products (with 0.70710683), the same stages;
//  - odd orders, SSE4 and the SSSE3 builds: as even orders up to span N/8,
//    then a radix-2 stage with the table's tail.
// The work area is the destination when it differs from the source and is
// aligned (32 bytes in the AVX build, 16 elsewhere), else the caller's buffer;
// the in-place cores work in the data when they are aligned.
#include "psfftcore.h"

namespace fc = kzr::KZR_BUILD::fft::core;
namespace ff = kzr::KZR_BUILD::fft;

extern "C" {

KZRAPI void KZR_FN(kzrs_cRadix4FwdNorm_32fc)(const KzrComplex32f* pSrc, KzrComplex32f* pDst, int len,
                                              const float* pTwd, const int32_t* pBitRev, KzrComplex32f* pBuffer) {
    fc::Norm<fc::BuildPlan, ff::Dir::Fwd>(pSrc, pDst, len, pTwd, pBitRev, pBuffer);
}
KZRAPI void KZR_FN(kzrs_cRadix4InvNorm_32fc)(const KzrComplex32f* pSrc, KzrComplex32f* pDst, int len,
                                              const float* pTwd, const int32_t* pBitRev, KzrComplex32f* pBuffer) {
    fc::Norm<fc::BuildPlan, ff::Dir::Inv>(pSrc, pDst, len, pTwd, pBitRev, pBuffer);
}
KZRAPI void KZR_FN(kzrs_cRadix4Fwd_32fc)(KzrComplex32f* pSrcDst, int len, const float* pTwd, KzrComplex32f* pBuffer,
                                          int lastStage) {
    fc::InPlace<fc::BuildPlan, ff::Dir::Fwd>(pSrcDst, len, pTwd, pBuffer, lastStage);
}
KZRAPI void KZR_FN(kzrs_cRadix4Inv_32fc)(KzrComplex32f* pSrcDst, int len, const float* pTwd, KzrComplex32f* pBuffer,
                                          int lastStage) {
    fc::InPlace<fc::BuildPlan, ff::Dir::Inv>(pSrcDst, len, pTwd, pBuffer, lastStage);
}

}  // extern "C"
