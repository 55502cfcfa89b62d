// The filter entry frame: every 2-D, row and column filter entry of the
// library runs through Run() below. An entry supplies only what is its own
// (pixel and element sizes, the per-thread scratch count, whether it forks,
// and its band driver); the frame checks the arguments in the fixed order,
// owns the per-thread scratch block, decides the fork, splits the rows into
// bands and calls the driver once per band. See docs/filters.md.
#ifndef PIFILTER_FRAME_H
#define PIFILTER_FRAME_H

#include <immintrin.h>
#include <omp.h>
#include <stddef.h>
#include <stdint.h>

#include "kzr_build.h"
#include "kzr_parallel.h"

KZR_BEGIN
namespace filt {

// Which argument form an entry takes: (kW, kH, anchor), (L, xa) or (L, ya).
enum class Form { TwoD, Row, Column };

// What an entry tells the frame about itself.
struct EntrySpec {
    Form form;
    int srcPix;          // bytes of one source pixel
    int dstPix;          // bytes of one destination pixel
    int srcElem;         // bytes of one source element (the step granule)
    int dstElem;         // bytes of one destination element
    bool forks;          // opens a parallel region for large regions
    bool stepsAtLeastOne;  // tests both steps against 1 before the minimums
};

// One band of destination rows, as the driver receives it. Steps are whole
// elements (the byte step rounded down to the element size), so every path
// addresses the same rows.
struct Band {
    const uint8_t* src;  // band's source pointer (not the footprint origin)
    int srcStep;         // bytes, a multiple of the source element size
    uint8_t* dst;        // band's destination pointer
    int dstStep;         // bytes, a multiple of the destination element size
    int width;           // pixels
    int rows;            // at least 1
    float* slice;        // this thread's scratch slice, or null
};

// The region of threads: the master's split of h rows among the T threads
// that actually started. Every band starts on an even row of the region:
// the two-row method pairs rows from a band's first one and its pairs add
// in an order that follows a row's place in the pair, so only bands that
// begin where the whole region's pairs begin keep the one-thread bits.
// Bands of q = h / T rows rounded down to even, the last thread taking the
// rest; when q is 0 (fewer than 2T rows) the last thread takes them all and
// the others have empty bands.
struct Split {
    int start;
    int rows;
};
inline Split BandOf(int h, int threads, int t) {
    const int q = (h / threads) & ~1;
    return {t * q, t == threads - 1 ? h - t * q : q};
}

// Whether an entry that forks opens its parallel region.
inline bool Forks(const EntrySpec& e, int w, int h, int n) { return e.forks && w > 63 && h > 63 && n > 1; }

// Argument checks in the frame's order: pointers (source, destination,
// kernel), sizes (w, h, then kW and kH or L), steps (source minimum, then
// destination minimum). Sizes and minimums are formed in 64 bits.
inline KzrStatusCode Check(const EntrySpec& e, const void* pSrc, int srcStep, const void* pDst, int dstStep,
                           KzrRoiSize roi, const float* pKernel, int kW, int kH) {
    if (pSrc == nullptr || pDst == nullptr || pKernel == nullptr) return kzrStsNullPtrErr;
    if (roi.width < 1 || roi.height < 1 || kW < 1) return kzrStsSizeErr;
    if (e.form == Form::TwoD && kH < 1) return kzrStsSizeErr;
    if (e.stepsAtLeastOne && (srcStep < 1 || dstStep < 1)) return kzrStsStepErr;
    const int64_t cols = e.form == Form::Column ? (int64_t)roi.width : (int64_t)roi.width + kW - 1;
    if ((int64_t)srcStep < cols * e.srcPix) return kzrStsStepErr;
    if ((int64_t)dstStep < (int64_t)roi.width * e.dstPix) return kzrStsStepErr;
    return kzrStsNoErr;
}

// The scratch block: n slices of `perThread` floats, or null when there is
// none to make or it cannot be made (too large for one allocation included).
inline float* AllocBlock(int n, int64_t perThread) {
    if (perThread <= 0) return nullptr;
    const int64_t total = (int64_t)n * perThread;
    if (total > INT32_MAX / (int64_t)sizeof(float)) return nullptr;
    return KZR_FN(kzrsMalloc_32f)((int)total);
}

// Runs the driver over the whole region, or over the bands of a parallel
// region. `drv(const Band&)` must write exactly its band.
template <class Driver>
void RunBands(const EntrySpec& e, const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int w, int h,
              float* block, int64_t perThread, int n, Driver&& drv) {
    if (!Forks(e, w, h, n)) {
        drv(Band{src, srcStep, dst, dstStep, w, h, block});
        return;
    }
    // Workers compute under the caller's floating-point control, and the
    // caller ends with the exception flags of every band, as serially.
    CallerFpState fp;
    int threads = 1;
#pragma omp parallel num_threads(n)
    {
        const WorkerFpControl worker(fp);
#pragma omp master
        threads = omp_get_num_threads();
#pragma omp barrier
        const int t = omp_get_thread_num();
        const Split s = BandOf(h, threads, t);
        if (s.rows > 0) {
            float* slice = block != nullptr ? block + (size_t)t * (size_t)perThread : nullptr;
            drv(Band{src + (ptrdiff_t)s.start * srcStep, srcStep, dst + (ptrdiff_t)s.start * dstStep, dstStep, w,
                     s.rows, slice});
        }
    }
    fp.Deliver();
}

// The whole entry: checks, scratch block, fork, bands, release. kH is
// ignored by the row and column forms (pass 1). `perThread` is the entry's
// slice size in floats (0: no block). Returns the status of the checks; a
// missing block is not reported (every driver has a path without scratch).
template <class Driver>
KzrStatusCode Run(const EntrySpec& e, const void* pSrc, int srcStep, void* pDst, int dstStep, KzrRoiSize roi,
                  const float* pKernel, int kW, int kH, int64_t perThread, Driver&& drv) {
    const KzrStatusCode st = Check(e, pSrc, srcStep, pDst, dstStep, roi, pKernel, kW, kH);
    if (st != kzrStsNoErr) return st;
    const int n = ownGetNumThreads();
    float* block = AllocBlock(n, perThread);
    // A step that is not a whole number of elements acts as the next smaller
    // whole number, on every path and for the band offsets alike.
    const int sStep = srcStep - srcStep % e.srcElem;
    const int dStep = dstStep - dstStep % e.dstElem;
    RunBands(e, static_cast<const uint8_t*>(pSrc), sStep, static_cast<uint8_t*>(pDst), dStep, roi.width, roi.height,
             block, perThread, n, drv);
    if (block != nullptr) KZR_FN(kzrsFree)(block);
    return kzrStsNoErr;
}

}  // namespace filt
KZR_END

#endif  // PIFILTER_FRAME_H
