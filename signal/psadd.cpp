// Element-wise float arithmetic: the checked operations and their unchecked
// kernels, all generated from one table over the scheme in psarith_impl.h.
#include "psarith_impl.h"

// Argument lists of the four operation shapes, and how each maps onto the
// scheme's (first vector, second vector, constant, destination) streams.
#define ARITH_SIG_SSD (const float* pSrc1, const float* pSrc2, float* pDst, int len)
#define ARITH_MAP_SSD pSrc1, pSrc2, 0.0f, pDst
#define ARITH_SIG_SD (const float* pSrc, float* pSrcDst, int len)
#define ARITH_MAP_SD pSrc, pSrcDst, 0.0f, pSrcDst
#define ARITH_SIG_CD (float val, float* pSrcDst, int len)
#define ARITH_MAP_CD nullptr, pSrcDst, val, pSrcDst
#define ARITH_SIG_SCD (const float* pSrc, float val, float* pDst, int len)
#define ARITH_MAP_SCD pSrc, pDst, val, pDst

// ARITH_SEL(f2, f4, f5, f6, f7): the flag of the build being compiled.
#define ARITH_SEL(f2, f4, f5, f6, f7) ARITH_SEL_I(KZR_BUILD_ID, f2, f4, f5, f6, f7)
#define ARITH_SEL_I(id, f2, f4, f5, f6, f7) ARITH_SEL_II(id, f2, f4, f5, f6, f7)
#define ARITH_SEL_II(id, f2, f4, f5, f6, f7) ARITH_SEL_##id(f2, f4, f5, f6, f7)
#define ARITH_SEL_2(f2, f4, f5, f6, f7) f2
#define ARITH_SEL_4(f2, f4, f5, f6, f7) f4
#define ARITH_SEL_5(f2, f4, f5, f6, f7) f5
#define ARITH_SEL_6(f2, f4, f5, f6, f7) f6
#define ARITH_SEL_7(f2, f4, f5, f6, f7) f7
#define ARITH_WHEN(flag, ...) ARITH_WHEN_I(flag, __VA_ARGS__)
#define ARITH_WHEN_I(flag, ...) ARITH_WHEN_##flag(__VA_ARGS__)
#define ARITH_WHEN_0(...)
#define ARITH_WHEN_1(...) __VA_ARGS__

// One operation: its kernel in the builds of `kernelBuilds`, its checked
// entry in the builds of `entryBuilds` (flags for j2, j4, j5, j6, j7).
#define ARITH_OP(name, kname, Op, shape, entryBuilds, kernelBuilds)                 \
    ARITH_WHEN(ARITH_SEL kernelBuilds,                                               \
               KZRAPI void KZR_FN(kname) ARITH_SIG_##shape {                         \
                   if (len > 0)                                                      \
                       kzr::KZR_BUILD::arith::Kernel<kzr::KZR_BUILD::arith::Op>(     \
                           ARITH_MAP_##shape, (size_t)len);                          \
               })                                                                    \
    ARITH_WHEN(ARITH_SEL entryBuilds,                                                \
               KZRAPI KzrStatusCode KZR_FN(name) ARITH_SIG_##shape {                 \
                   return kzr::KZR_BUILD::arith::Entry<kzr::KZR_BUILD::arith::Op>(   \
                       ARITH_MAP_##shape, len);                                      \
               })

extern "C" {

//        operation            kernel               formula        shape  entry j2 j4 j5 j6 j7  kernel j2 j4 j5 j6 j7
ARITH_OP(kzrsAdd_32f,         ownsAdd_32f,         OpAdd,         SSD, (1, 1, 0, 1, 1), (1, 1, 0, 1, 0))
ARITH_OP(kzrsAdd_32f_I,       ownsAdd_32f_I,       OpAddI,        SD,  (1, 1, 0, 1, 1), (1, 1, 1, 1, 0))
ARITH_OP(kzrsAddC_32f_I,      ownsAddC_32f_I,      OpAddCI,       CD,  (1, 0, 1, 1, 1), (1, 0, 1, 1, 0))
ARITH_OP(kzrsSub_32f,         ownsSub_32f,         OpSub,         SSD, (1, 0, 1, 1, 1), (1, 0, 1, 1, 0))
ARITH_OP(kzrsSub_32f_I,       ownsSub_32f_I,       OpSubI,        SD,  (1, 0, 1, 1, 1), (1, 0, 1, 1, 0))
ARITH_OP(kzrsSubC_32f_I,      ownsSubC_32f_I,      OpSubCI,       CD,  (1, 0, 1, 1, 1), (1, 0, 1, 1, 0))
ARITH_OP(kzrsSubCRev_32f,     ownsSubCRev_32f,     OpSubCRev,     SCD, (1, 0, 1, 1, 1), (1, 0, 1, 1, 0))
ARITH_OP(kzrsMul_32f_I,       ownsMul_32f_I,       OpMulI,        SD,  (1, 0, 1, 1, 1), (1, 0, 1, 1, 0))
ARITH_OP(kzrsMulC_32f_I,      ownsMulC_32f_I,      OpMulCI,       CD,  (1, 1, 1, 1, 1), (1, 1, 1, 1, 0))
ARITH_OP(kzrsMulC_32f,        ownsMulC_32f,        OpMulC,        SCD, (1, 0, 1, 1, 1), (1, 0, 1, 1, 0))
ARITH_OP(kzrsAddProductC_32f, ownsAddProductC_32f, OpAddProductC, SCD, (1, 0, 1, 1, 1), (1, 0, 1, 1, 1))

}  // extern "C"
