// Valid 2-D convolution of two float images: every output is a full overlap
// of the smaller input, mirrored, on the larger one.
//
// Three methods, chosen by size (piconvvalid.h): the float 2-D filter for
// kernels of fewer than 225 taps; for results of fewer than 144 pixels one
// row filter per kernel row, added up in the destination; otherwise FFT
// tiles (overlap-save) dealt out cyclically to the threads of one parallel
// region, all of them sharing one kernel spectrum. See docs/convvalid.md.
#include <immintrin.h>
#include <omp.h>
#include <stddef.h>
#include <stdint.h>

#include "piconvvalid.h"
#include "kzr_parallel.h"

KZR_BEGIN
namespace cvalid {

inline const float* FloatRow(const float* p, int step, int64_t y) {
    return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(p) + y * step);
}
inline float* FloatRow(float* p, int step, int64_t y) {
    return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(p) + y * step);
}

// The operands after the checks: steps are whole floats.
struct Operands {
    const float* img;
    int imgStep;
    const float* ker;
    int kerStep;
    float* dst;
    int dstStep;
    Pair p;
};

// Direct method: the 2-D filter with the anchor at the kernel's last tap,
// on a dense copy of the kernel when its rows are not back to back.
KzrStatusCode Direct(const Operands& o) {
    const Pair& p = o.p;
    const float* ker = o.ker;
    float* copy = nullptr;
    if ((int64_t)o.kerStep != 4 * (int64_t)p.W2) {
        copy = KZR_FN(kzrsMalloc_32f)(p.W2 * p.H2);  // fewer than 225 taps
        if (copy == nullptr) return kzrStsMemAllocErr;
        (void)KZR_FN(kzriCopy_32f_C1R)(o.ker, o.kerStep, copy, 4 * p.W2, KzrRoiSize{p.W2, p.H2});
        ker = copy;
    }
    const KzrStatusCode st = KZR_FN(kzriFilter_32f_C1R)(o.img, o.imgStep, o.dst, o.dstStep, KzrRoiSize{p.dW, p.dH},
                                                        ker, KzrRoiSize{p.W2, p.H2}, KzrAnchor{p.W2 - 1, p.H2 - 1});
    if (copy != nullptr) KZR_FN(kzrsFree)(copy);
    return st;
}

// Row method: the destination is zeroed, then receives the row filter of
// image rows i.. with kernel row H2-1-i, for i = 0, 1, ..., each added in
// single precision. A failing row filter ends the sum.
KzrStatusCode Rows(const Operands& o) {
    const Pair& p = o.p;
    const KzrRoiSize roi{p.dW, p.dH};
    (void)KZR_FN(kzriSet_32f_C1R)(0.0f, o.dst, o.dstStep, roi);
    const int P = (p.dW + 3) & ~3;  // dW * dH < 144
    float* block = KZR_FN(kzrsMalloc_32f)(P * p.dH);
    if (block == nullptr) return kzrStsMemAllocErr;
    KzrStatusCode st = kzrStsNoErr;
    for (int i = 0; i < p.H2; ++i) {
        st = KZR_FN(kzriFilterRow_32f_C1R)(FloatRow(o.img, o.imgStep, i), o.imgStep, block, 4 * P, roi,
                                           FloatRow(o.ker, o.kerStep, p.H2 - 1 - i), p.W2, p.W2 - 1);
        if (st < 0) break;
        (void)KZR_FN(kzriAdd_32f_C1IR)(block, 4 * P, o.dst, o.dstStep, roi);
    }
    KZR_FN(kzrsFree)(block);
    return st;
}

// One FFT tile in the thread's area: zero-padded input, forward transform,
// product with the kernel spectrum, inverse, valid part out. Returns the
// smaller of the two transform statuses.
KzrStatusCode Tile(const Operands& o, const Tiles& g, const KzrFft2DRealSpec* spec, int64_t i,
                   const float* spectrum, float* tile, uint8_t* work) {
    const Pair& p = o.p;
    const int step = (int)(4 * g.lenX);
    const KzrRoiSize tileRoi{(int)g.lenX, (int)g.lenY};
    const int64_t ty = i / g.tX, tx = i - ty * g.tX;
    const int64_t x0 = tx * g.vX, y0 = ty * g.vY;
    const int64_t inW = p.W1 - x0 < g.lenX ? p.W1 - x0 : g.lenX;
    const int64_t inH = p.H1 - y0 < g.lenY ? p.H1 - y0 : g.lenY;
    KZR_FN(owniClipRectZeroTail_32f_C1R)(FloatRow(o.img, o.imgStep, y0) + x0, o.imgStep,
                                         KzrRoiSize{(int)inW, (int)inH}, tile, tileRoi);
    const KzrStatusCode fwd = KZR_FN(kzriFFTFwd_RToPack_32f_C1R)(tile, step, tile, step, spec, work);
    (void)KZR_FN(kzriMulPack_32f_C1IR)(spectrum, step, tile, step, tileRoi);
    const KzrStatusCode inv = KZR_FN(kzriFFTInv_PackToR_32f_C1R)(tile, step, tile, step, spec, work);
    const int64_t cw = p.dW - x0 < g.vX ? p.dW - x0 : g.vX;
    const int64_t ch = p.dH - y0 < g.vY ? p.dH - y0 : g.vY;
    (void)KZR_FN(kzriCopy_32f_C1R)(tile + (int64_t)(p.H2 - 1) * g.lenX + (p.W2 - 1), step,
                                   FloatRow(o.dst, o.dstStep, y0) + x0, o.dstStep, KzrRoiSize{(int)cw, (int)ch});
    return fwd < inv ? fwd : inv;
}

// FFT method: one record and one scratch block per call. The master of the
// region allocates the block for the T threads that started and transforms
// the kernel; after the barrier thread t takes tiles t, t + T, ...
KzrStatusCode Fft(const Operands& o) {
    const Pair& p = o.p;
    const Tiles g = TileGeometry(p);
    KzrFft2DRealSpec* spec = nullptr;
    KzrStatusCode st = KZR_FN(kzriFFTInitAlloc_R_32f)(&spec, g.oX, g.oY, (KzrFftFlag)2, (KzrAlgorithmHint)0);
    if (st != kzrStsNoErr) return st;
    int workBytes = 0;
    (void)KZR_FN(kzriFFTGetBufSize_R_32f)(spec, &workBytes);

    const int n = ownGetNumThreads();
    // Workers compute under the caller's floating-point control, and the
    // caller ends with the exception flags of every tile, as serially.
    CallerFpState fp;
    float* block = nullptr;
    Scratch s{};
    int threads = 1;
#pragma omp parallel num_threads(n)
    {
        const WorkerFpControl worker(fp);
#pragma omp master
        {
            threads = omp_get_num_threads();
            s = ScratchLayout(g, threads, workBytes);
            // A block an int cannot count is as missing as a failed one.
            block = s.total <= INT32_MAX / 4 ? KZR_FN(kzrsMalloc_32f)((int)s.total) : nullptr;
            if (block != nullptr) {
                const int step = (int)(4 * g.lenX);
                KZR_FN(owniClipRectZeroTail_32f_C1R)(o.ker, o.kerStep, KzrRoiSize{p.W2, p.H2}, block,
                                                     KzrRoiSize{(int)g.lenX, (int)g.lenY});
                int32_t* status = reinterpret_cast<int32_t*>(block + s.status);
                status[0] = KZR_FN(kzriFFTFwd_RToPack_32f_C1R)(block, step, block, step, spec,
                                                               reinterpret_cast<uint8_t*>(block + s.Area(0) + s.tile));
            }
        }
#pragma omp barrier
        const int t = omp_get_thread_num();
        if (block != nullptr) {
            int32_t* status = reinterpret_cast<int32_t*>(block + s.status);
            status[1 + t] = kzrStsNoErr;
            // A kernel spectrum that failed to transform is not used.
            if (status[0] >= 0) {
                float* tile = block + s.Area(t);
                uint8_t* work = reinterpret_cast<uint8_t*>(tile + s.tile);
                for (int64_t i = t; i < g.tX * g.tY; i += threads) {
                    const KzrStatusCode r = Tile(o, g, spec, i, block, tile, work);
                    if (r < status[1 + t]) status[1 + t] = r;
                }
            }
        }
    }
    fp.Deliver();

    if (block == nullptr) {
        (void)KZR_FN(kzriFFTFree_R_32f)(spec);
        return kzrStsMemAllocErr;
    }
    const int32_t* status = reinterpret_cast<const int32_t*>(block + s.status);
    st = kzrStsNoErr;
    for (int t = 0; t <= threads; ++t)
        if (status[t] < st) st = status[t];
    (void)KZR_FN(kzriFFTFree_R_32f)(spec);
    KZR_FN(kzrsFree)(block);
    return st;
}

// Checks in order: pointers, sizes, steps below 1; then the choice of image
// and kernel (neither containing the other is a size error); then each step
// against its row.
KzrStatusCode Prepare(const float* pSrc1, int src1Step, KzrRoiSize src1Size, const float* pSrc2, int src2Step,
                      KzrRoiSize src2Size, float* pDst, int dstStep, Operands* o) {
    if (pSrc1 == nullptr || pSrc2 == nullptr || pDst == nullptr) return kzrStsNullPtrErr;
    if (src1Size.width < 1 || src1Size.height < 1 || src2Size.width < 1 || src2Size.height < 1)
        return kzrStsSizeErr;
    if (src1Step < 1 || src2Step < 1 || dstStep < 1) return kzrStsStepErr;
    o->p = Choose(src1Size, src2Size);
    if (o->p.dW < 1 || o->p.dH < 1) return kzrStsSizeErr;
    o->img = o->p.swapped ? pSrc2 : pSrc1;
    o->imgStep = o->p.swapped ? src2Step : src1Step;
    o->ker = o->p.swapped ? pSrc1 : pSrc2;
    o->kerStep = o->p.swapped ? src1Step : src2Step;
    if (o->imgStep < 4 * (int64_t)o->p.W1 || o->kerStep < 4 * (int64_t)o->p.W2 || dstStep < 4 * (int64_t)o->p.dW)
        return kzrStsStepErr;
    // A step that is not a whole number of floats acts as the next smaller
    // one on every method.
    o->imgStep &= ~3;
    o->kerStep &= ~3;
    o->dst = pDst;
    o->dstStep = dstStep & ~3;
    return kzrStsNoErr;
}

// Pure geometry for the white-box tests: {oX, oY, tX, tY, method}.
void GeometryOf(KzrRoiSize a, KzrRoiSize b, int out[5]) {
    const Pair p = Choose(a, b);
    const Tiles g = TileGeometry(p);
    out[0] = g.oX, out[1] = g.oY, out[2] = (int)g.tX, out[3] = (int)g.tY, out[4] = (int)ChooseMethod(p);
}

}  // namespace cvalid
KZR_END

using namespace kzr::KZR_BUILD::cvalid;

extern "C" KZRAPI KzrStatusCode KZR_FN(kzriConvValid_32f_C1R)(const float* pSrc1, int src1Step, KzrRoiSize src1Size,
                                                             const float* pSrc2, int src2Step, KzrRoiSize src2Size,
                                                             float* pDst, int dstStep) {
    Operands o;
    const KzrStatusCode st = Prepare(pSrc1, src1Step, src1Size, pSrc2, src2Step, src2Size, pDst, dstStep, &o);
    if (st != kzrStsNoErr) return st;
    switch (ChooseMethod(o.p)) {
        case Method::Direct: return Direct(o);
        case Method::Rows: return Rows(o);
        default: return Fft(o);
    }
}
