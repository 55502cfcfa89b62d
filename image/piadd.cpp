// In-place image add: srcDst += src, one single-precision addition per pixel
// in the caller's rounding mode.
//
// The AVX build adds row by row on the calling thread with the vector add's
// inline loop. The other builds share the rows among the library's threads
// (a static split, one contiguous block each; no more threads than one per
// 16 Ki pixels, so that a small image does not wait for threads it cannot
// use) and add each row with their build's vector kernel; every thread
// works under the caller's MXCSR, so the result does not depend on the
// split.
#include "../signal/psarith_impl.h"
#include "picopy_impl.h"
#include "kzr_parallel.h"

using namespace kzr::KZR_BUILD::img;

extern "C" {

KZRAPI KzrStatusCode KZR_FN(kzriAdd_32f_C1IR)(const float* pSrc, int srcStep, float* pSrcDst, int srcDstStep,
                                              KzrRoiSize roiSize) {
    const KzrStatusCode st = CheckRegion(pSrc, pSrcDst, roiSize);
    if (st != kzrStsNoErr) return st;
    const int w = roiSize.width, h = roiSize.height;
#if KZR_IS_J7
    namespace arith = kzr::KZR_BUILD::arith;
    for (int y = 0; y < h; ++y) {
        float* d = RowAt(pSrcDst, srcDstStep, (size_t)y);
        arith::InlineLoop<arith::OpAddI>(RowAt(pSrc, srcStep, (size_t)y), d, 0.0f, d, (size_t)w, false);
    }
#else
    const int64_t perThread = 16384;
    const int64_t useful = ((int64_t)w * h + perThread - 1) / perThread;
    const int threads = useful < ownGetNumThreads() ? (int)useful : ownGetNumThreads();
    kzr::KZR_BUILD::CallerFpState fp;
#pragma omp parallel num_threads(threads)
    {
        const kzr::KZR_BUILD::WorkerFpControl worker(fp);
#pragma omp for schedule(static)
        for (int y = 0; y < h; ++y)
            KZR_FN(ownsAdd_32f_I)(RowAt(pSrc, srcStep, (size_t)y), RowAt(pSrcDst, srcDstStep, (size_t)y), w);
    }
    fp.Deliver();
#endif
    return kzrStsNoErr;
}

}  // extern "C"
