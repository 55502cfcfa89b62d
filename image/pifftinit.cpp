// The two-dimensional real FFT record: allocation with its one-dimensional
// records, the work-buffer size of a transform, and release.
//
// The one-dimensional initialisers check the flag and their own order
// limits, so the first of them that fails decides the status. Sizes are
// computed in 64 bits; a buffer that an int cannot count gives the memory
// error, so no size the record reports can wrap.
#include "pifft_impl.h"

KZR_BEGIN
namespace fft2d {

BufferSizes WorkSizes(int64_t w, int64_t h, int64_t bX, int64_t bC, int64_t bY, int threads) {
    int64_t area = 16 * w + bX;
    if (64 * h + bC > area) area = 64 * h + bC;
    if (16 * h + bY > area) area = 16 * h + bY;
    if (w > 140 && h > 140) return BufferSizes{(area + 15) & ~(int64_t)15, threads};
    return BufferSizes{area, 1};
}

namespace {

// Releases the one-dimensional records a record holds and the record itself.
void Release(Record* r) {
    r->id = 0;
    if (r->row != nullptr) KZR_FN(kzrsFFTFree_R_32f)(r->row);
    if (r->colReal != nullptr) KZR_FN(kzrsFFTFree_R_32f)(r->colReal);
    if (r->colComplex != nullptr) KZR_FN(kzrsFFTFree_C_32fc)(r->colComplex);
    KZR_FN(kzrsFree)(r);
}

int BufSize(const KzrFftRealSpec* s) {
    int n = 0;
    KZR_FN(kzrsFFTGetBufSize_R_32f)(s, &n);
    return n;
}

// Builds the one-dimensional records and the sizes into a cleared record.
KzrStatusCode Build(Record* r, int flag, int hint) {
    KzrStatusCode st = KZR_FN(kzrsFFTInitAlloc_R_32f)(&r->row, r->orderX, flag, hint);
    if (st != kzrStsNoErr) return st;
    const int bX = BufSize(r->row);
    int bY = bX;
    if (r->orderY != r->orderX) {
        st = KZR_FN(kzrsFFTInitAlloc_R_32f)(&r->colReal, r->orderY, flag, hint);
        if (st != kzrStsNoErr) return st;
        bY = BufSize(r->colReal);
    }
    st = KZR_FN(kzrsFFTInitAlloc_C_32fc)(&r->colComplex, r->orderY, flag, hint);
    if (st != kzrStsNoErr) return st;
    int bC = 0;
    KZR_FN(kzrsFFTGetBufSize_C_32fc)(r->colComplex, &bC);

    const BufferSizes s = WorkSizes((int64_t)1 << r->orderX, (int64_t)1 << r->orderY, bX, bC, bY, ownGetNumThreads());
    if (s.Total() > INT32_MAX) return kzrStsMemAllocErr;
    r->workBytes = (int32_t)s.area;
    r->threadCount = s.threads;
    return kzrStsNoErr;
}

KzrStatusCode InitAlloc(KzrFft2DRealSpec** result, int orderX, int orderY, int flag, int hint) {
    if (result == nullptr) return kzrStsNullPtrErr;
    if (orderX < 0 || orderX > kMaxOrder || orderY < 0 || orderY > kMaxOrder) return kzrStsFftOrderErr;
    Record* r = reinterpret_cast<Record*>(KZR_FN(kzrsMalloc_8u)((int)sizeof(Record)));
    if (r == nullptr) return kzrStsMemAllocErr;
    KZR_FN(kzrsZero_8u)(reinterpret_cast<uint8_t*>(r), (int)sizeof(Record));
    r->id = kId;
    r->orderX = orderX;
    r->orderY = orderY;
    r->hint = hint;
    const KzrStatusCode st = Build(r, flag, hint);
    if (st != kzrStsNoErr) {
        Release(r);
        return st;
    }
    *result = reinterpret_cast<KzrFft2DRealSpec*>(r);
    return kzrStsNoErr;
}

}  // namespace
}  // namespace fft2d
KZR_END

namespace f2 = kzr::KZR_BUILD::fft2d;

extern "C" {

KZRAPI KzrStatusCode KZR_FN(kzriFFTInitAlloc_R_32f)(KzrFft2DRealSpec** ppSpec, int orderX, int orderY,
                                                     KzrFftFlag flag, KzrAlgorithmHint hint) {
    return f2::InitAlloc(ppSpec, orderX, orderY, flag, hint);
}

KZRAPI KzrStatusCode KZR_FN(kzriFFTGetBufSize_R_32f)(const KzrFft2DRealSpec* pSpec, int* pSize) {
    if (pSize == nullptr || pSpec == nullptr) return kzrStsNullPtrErr;
    const f2::Record* r = reinterpret_cast<const f2::Record*>(pSpec);
    if (r->id != f2::kId) return kzrStsContextMatchErr;
    *pSize = (int)f2::BufferSizes{r->workBytes, r->threadCount}.Total();
    return kzrStsNoErr;
}

KZRAPI KzrStatusCode KZR_FN(kzriFFTFree_R_32f)(KzrFft2DRealSpec* pSpec) {
    if (pSpec == nullptr) return kzrStsNullPtrErr;
    f2::Record* r = reinterpret_cast<f2::Record*>(pSpec);
    if (r->id != f2::kId) return kzrStsContextMatchErr;
    f2::Release(r);
    return kzrStsNoErr;
}

}  // extern "C"
