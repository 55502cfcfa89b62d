// Full linear convolution of two float vectors: the direct kernel for short
// results or short filters, one real FFT of the whole result for inputs of
// comparable length, and overlap-save with a block FFT of at least four times
// the short input otherwise (its blocks shared out among threads when the
// long input exceeds 4096 samples). Lengths, orders and scratch counts are
// 64-bit; a count the allocator cannot take is a size error, never a short
// buffer.
#include <limits.h>
#include <omp.h>

#include "psconv_impl.h"
#include "kzr_parallel.h"

#if !KZR_IS_J5

KZR_BEGIN
namespace conv {
namespace {

constexpr int64_t kChunk = 4096;         // long samples per direct chunk
constexpr int64_t kParallelAbove = 4096;  // long samples above which overlap-save forks

// Smallest o >= 2 with 2^o >= n.
int OrderFor(int64_t n) {
    int o = 2;
    while (((int64_t)1 << o) < n) ++o;
    return o;
}

// Copy and zero for counts that fit an int (every count here is below 2^30).
void Copy(const float* s, float* d, int64_t n) {
    if (n > 0) KZR_FN(kzrsCopy_32f)(s, d, (int)n);
}
void Zero(float* d, int64_t n) {
    if (n > 0) KZR_FN(kzrsZero_32f)(d, (int)n);
}

// A real FFT record of one order (inverse scaled by 1/L) and the caller's
// scratch: `fixed` floats plus `perThread` floats per work buffer set, the
// work buffer taking its record's size. Both are released on destruction.
class Plan {
public:
    ~Plan() {
        KZR_FN(kzrsFree)(mem_);
        if (rec_ != nullptr) KZR_FN(kzrsFFTFree_R_32f)(rec_);
    }
    // rest(F) gives the scratch floats for a work buffer of F floats.
    template <class Rest>
    KzrStatusCode Make(int order, Rest rest) {
        KzrStatusCode st = KZR_FN(kzrsFFTInitAlloc_R_32f)(&rec_, order, kzrFftScaleInv, 0);
        if (st != kzrStsNoErr) {
            rec_ = nullptr;
            return st;
        }
        int bytes = 0;
        st = KZR_FN(kzrsFFTGetBufSize_R_32f)(rec_, &bytes);
        if (st < 0) return st;
        work_ = ((int64_t)bytes + 3) / 4;
        const int64_t floats = rest(work_);
        if (floats > INT_MAX) return kzrStsSizeErr;
        mem_ = KZR_FN(kzrsMalloc_32f)((int)floats);
        return mem_ != nullptr ? kzrStsNoErr : kzrStsMemAllocErr;
    }
    float* mem() const { return mem_; }
    int64_t work() const { return work_; }
    // Work buffer i of those starting at base (null when the record needs none).
    uint8_t* Work(float* base, int64_t i) const {
        return work_ > 0 ? reinterpret_cast<uint8_t*>(base + i * work_) : nullptr;
    }
    KzrStatusCode Fwd(float* p, uint8_t* w) const { return KZR_FN(kzrsFFTFwd_RToPerm_32f)(p, p, rec_, w); }
    KzrStatusCode Inv(float* p, uint8_t* w) const { return KZR_FN(kzrsFFTInv_PermToR_32f)(p, p, rec_, w); }

private:
    KzrFftRealSpec* rec_ = nullptr;
    float* mem_ = nullptr;
    int64_t work_ = 0;
};

// Overlap-save geometry: block FFT length L >= 4 nS, step S new outputs.
struct Blocks {
    const float* lng;
    int64_t nL, nS, nD, L, S;
    const float* kernel;  // spectrum of the short input
    float* dst;

    int64_t Count() const { return (nD + S - 1) / S; }
    // Block b in buffer buf with work buffer w; dst untouched when an FFT fails.
    KzrStatusCode Run(const Plan& plan, int64_t b, float* buf, uint8_t* w) const {
        const int64_t p = b * S, h = b == 0 ? 0 : nS - 1;
        int64_t n = S + h;
        if (nL - p + h < n) n = nL - p + h;
        if (nL < n) n = nL;
        Copy(lng + (p - h), buf, n);
        Zero(buf + n, L - n);
        KzrStatusCode st = plan.Fwd(buf, w);
        if (st < 0) return st;
        KZR_FN(kzrsMulPerm_32f_I)(kernel, buf, (int)L);
        st = plan.Inv(buf, w);
        if (st < 0) return st;
        Copy(buf + h, dst + p, nD - p < S ? nD - p : S);
        return st;
    }
};

}  // namespace

KzrStatusCode Direct(const float* lng, int64_t nL, const float* sht, int64_t nS, float* dst) {
    const int64_t nD = nL + nS - 1;
    if (nL < kChunk) {
        Zero(dst, nD);
        KZR_FN(ownConv_32f)(lng, (int)nL, sht, (int)nS, dst);
        return kzrStsNoErr;
    }
    // Chunks of the long input; each adds onto the tail of the one before.
    Zero(dst, nS - 1);
    for (int64_t p = 0; p < nL; p += kChunk) {
        const int64_t c = nL - p < kChunk ? nL - p : kChunk;
        Zero(dst + p + nS - 1, c);
        KZR_FN(ownConv_32f)(lng + p, (int)c, sht, (int)nS, dst + p);
    }
    return kzrStsNoErr;
}

KzrStatusCode SingleFft(const float* lng, int64_t nL, const float* sht, int64_t nS, float* dst) {
    const int64_t nD = nL + nS - 1;
    const int order = OrderFor(nD);
    if (order > 30) return kzrStsFftOrderErr;  // beyond any record (and a shift's range)
    const int64_t L = (int64_t)1 << order;
    Plan plan;
    KzrStatusCode st = plan.Make(order, [L](int64_t F) { return 2 * L + F; });
    if (st != kzrStsNoErr) return st;
    float* a = plan.mem();
    float* b = a + L;
    uint8_t* w = plan.Work(a + 2 * L, 0);
    Copy(lng, a, nL);
    Zero(a + nL, L - nL);
    Copy(sht, b, nS);
    Zero(b + nS, L - nS);
    st = plan.Fwd(a, w);
    if (st < 0) return st;
    st = plan.Fwd(b, w);
    if (st < 0) return st;
    KZR_FN(kzrsMulPerm_32f_I)(a, b, (int)L);
    st = plan.Inv(b, w);
    Copy(b, dst, nD);
    return st;
}

KzrStatusCode OverlapSave(const float* lng, int64_t nL, const float* sht, int64_t nS, float* dst, bool threaded) {
    const int order = OrderFor(2 * nS) + 1;
    if (order > 30) return kzrStsFftOrderErr;
    const int64_t L = (int64_t)1 << order;
    const int64_t T = ownGetNumThreads();
    // Kernel spectrum, T block buffers, T work buffers, T statuses.
    Plan plan;
    KzrStatusCode st = plan.Make(order, [L, T](int64_t F) { return (F + L) * T + L + T; });
    if (st != kzrStsNoErr) return st;
    float* kernel = plan.mem();
    float* bufs = kernel + L;
    float* works = bufs + T * L;
    int32_t* status = reinterpret_cast<int32_t*>(works + T * plan.work());

    Copy(sht, kernel, nS);
    Zero(kernel + nS, L - nS);
    st = plan.Fwd(kernel, plan.Work(works, 0));
    if (st < 0) return st;

    const Blocks blocks = {lng, nL, nS, nL + nS - 1, L, L - nS + 1, kernel, dst};
    const int64_t count = blocks.Count();
    if (!threaded) {
        for (int64_t b = 0; b < count; ++b) {
            st = blocks.Run(plan, b, bufs, plan.Work(works, 0));
            if (st < 0) return st;
        }
        return kzrStsNoErr;
    }

    // Round-robin blocks: each block's bits do not depend on who runs it.
    int started = 1;
    CallerFpState fp;
#pragma omp parallel num_threads((int)T)
    {
        const WorkerFpControl worker(fp);
#pragma omp master
        {
            started = omp_get_num_threads();
            for (int64_t i = 0; i < T; ++i) status[i] = kzrStsNoErr;
        }
#pragma omp barrier
        const int i = omp_get_thread_num();
        KzrStatusCode mine = kzrStsNoErr;
        for (int64_t b = i; b < count; b += started) {
            const KzrStatusCode s = blocks.Run(plan, b, bufs + i * L, plan.Work(works, i));
            if (s < mine) mine = s;
        }
        status[i] = mine;
    }
    fp.Deliver();
    KzrStatusCode result = kzrStsNoErr;
    for (int64_t i = 0; i < T; ++i)
        if (status[i] < result) result = status[i];
    return result;
}

}  // namespace conv
KZR_END

extern "C" {

KZRAPI KzrStatusCode KZR_FN(kzrsConv_32f)(const float* pSrc1, int len1, const float* pSrc2, int len2, float* pDst) {
    namespace conv = kzr::KZR_BUILD::conv;
    if (pSrc1 == nullptr || pSrc2 == nullptr || pDst == nullptr) return kzrStsNullPtrErr;
    if (len1 < 1 || len2 < 1) return kzrStsSizeErr;
    const float* lng = pSrc1;
    const float* sht = pSrc2;
    int64_t nL = len1, nS = len2;
    if (len1 < len2) {
        lng = pSrc2;
        sht = pSrc1;
        nL = len2;
        nS = len1;
    }
    const int64_t nD = nL + nS - 1;
    if (nD < 512 || nS < 64) return conv::Direct(lng, nL, sht, nS, pDst);
    if (nL < 3 * nS) return conv::SingleFft(lng, nL, sht, nS, pDst);
    return conv::OverlapSave(lng, nL, sht, nS, pDst, nL > conv::kParallelAbove);
}

}  // extern "C"

#endif  // !KZR_IS_J5
