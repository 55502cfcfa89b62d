// The 1-D FFT transforms: complex to complex, real to Pack and back, real to
// Perm and back. Each checks the record and the pointers, provides the work
// buffer, routes the complex order (the real order minus one for real data)
// to its path by the table of psfft_record.h, and applies the record's
// scaling; real data run a half-length complex transform wrapped in the
// recombination passes.
#include <string.h>

#include "psfft_record.h"

KZR_BEGIN
namespace fft {
namespace {

typedef KzrComplex32f Cx;

typedef void (*CKernel)(const Cx*, Cx*);
typedef void (*CKernelScale)(const Cx*, Cx*, float);
typedef void (*RKernel)(const float*, float*);
typedef void (*RKernelScale)(const float*, float*, float);

// The straight-line kernels by order.
#define FFT_SIZES_C(dir, sfx)                                                                              \
    KZR_FN(kzrs_cFFT_1##sfx##_32fc), KZR_FN(kzrs_cFFT_2##sfx##_32fc), KZR_FN(kzrs_cFFT##dir##_4##sfx##_32fc), \
        KZR_FN(kzrs_cFFT##dir##_8##sfx##_32fc), KZR_FN(kzrs_cFFT##dir##_16##sfx##_32fc),                       \
        KZR_FN(kzrs_cFFT##dir##_32##sfx##_32fc) FFT_SIZE_64(dir, sfx)
#if KZR_IS_J7
#define FFT_SIZE_64(dir, sfx) , KZR_FN(kzrs_cFFT##dir##_64##sfx##_32fc)
#else
#define FFT_SIZE_64(dir, sfx)
#endif
#define FFT_SIZES_R(dir, sfx)                                                                              \
    KZR_FN(kzrs_rFFT_1##sfx##_32f), KZR_FN(kzrs_rFFT_2##sfx##_32f), KZR_FN(kzrs_rFFT##dir##_4##sfx##_32f),     \
        KZR_FN(kzrs_rFFT##dir##_8##sfx##_32f), KZR_FN(kzrs_rFFT##dir##_16##sfx##_32f),                         \
        KZR_FN(kzrs_rFFT##dir##_32##sfx##_32f)

constexpr CKernel tbl_cFFTfwd_small[] = {FFT_SIZES_C(fwd, )};
constexpr CKernel tbl_cFFTinv_small[] = {FFT_SIZES_C(inv, )};
constexpr CKernelScale tbl_cFFTfwd_small_scale[] = {FFT_SIZES_C(fwd, _scale)};
constexpr CKernelScale tbl_cFFTinv_small_scale[] = {FFT_SIZES_C(inv, _scale)};
constexpr RKernel tbl_rFFTfwd_small[] = {FFT_SIZES_R(fwd, )};
constexpr RKernel tbl_rFFTinv_small[] = {FFT_SIZES_R(inv, )};
constexpr RKernelScale tbl_rFFTfwd_small_scale[] = {FFT_SIZES_R(fwd, _scale)};
constexpr RKernelScale tbl_rFFTinv_small_scale[] = {FFT_SIZES_R(inv, _scale)};
static_assert(sizeof(tbl_cFFTfwd_small) / sizeof(CKernel) == kLimits.smallMax + 1, "a kernel per small order");

template <Dir D>
inline bool Scales(const Record& r) {
    return (D == Dir::Fwd ? r.scaleFwd : r.scaleInv) != 0;
}

template <Dir D>
inline void SmallComplex(const Record& r, int order, const Cx* src, Cx* dst) {
    if (Scales<D>(r)) (D == Dir::Fwd ? tbl_cFFTfwd_small_scale : tbl_cFFTinv_small_scale)[order](src, dst, r.factor);
    else (D == Dir::Fwd ? tbl_cFFTfwd_small : tbl_cFFTinv_small)[order](src, dst);
}

template <Dir D>
inline void SmallReal(const Record& r, int order, const float* src, float* dst) {
    if (Scales<D>(r)) (D == Dir::Fwd ? tbl_rFFTfwd_small_scale : tbl_rFFTinv_small_scale)[order](src, dst, r.factor);
    else (D == Dir::Fwd ? tbl_rFFTfwd_small : tbl_rFFTinv_small)[order](src, dst);
}

// The record's scaling after a core that does not scale: all 2N floats.
template <Dir D>
inline void ScaleResult(const Record& r, Cx* dst, int64_t n) {
    if (Scales<D>(r)) KZR_FN(kzrsMulC_32f_I)(r.factor, reinterpret_cast<float*>(dst), (int)(2 * n));
}

// The radix-4 in-cache core, src to dst: in j7 the lengths compiled alone
// straight (the short ones, where the exported entry's own setup shows),
// the others through the exported core.
template <Dir D>
inline void Radix4Norm(const Record& r, const Cx* src, Cx* dst, int64_t n, Cx* buf) {
#if KZR_IS_J7
    if (core::HasFixed(n)) return core::NormFixed<D>(src, dst, n, r.twiddles, r.bitRev, buf);
#endif
    if (D == Dir::Fwd) KZR_FN(kzrs_cRadix4FwdNorm_32fc)(src, dst, (int)n, r.twiddles, r.bitRev, buf);
    else KZR_FN(kzrs_cRadix4InvNorm_32fc)(src, dst, (int)n, r.twiddles, r.bitRev, buf);
}

// The complex transform of order c on its path, src to dst (possibly equal).
template <Dir D>
void RunComplex(const Record& r, const Cx* src, Cx* dst, int c, uint8_t* work) {
    const int64_t n = (int64_t)1 << c;
    switch (ComplexPath(c)) {
        case Path::Small: SmallComplex<D>(r, c, src, dst); break;
        case Path::Radix4: {
            Radix4Norm<D>(r, src, dst, n, reinterpret_cast<Cx*>(work));
            ScaleResult<D>(r, dst, n);
            break;
        }
        case Path::BitRev: {
            Cx* buf = reinterpret_cast<Cx*>(work);
            if (src == dst) KZR_FN(kzrs_BitRev1_C)(dst, (int)n, r.bitRev);
            else KZR_FN(kzrs_BitRev2_C)(src, dst, (int)n, r.bitRev);
            if (D == Dir::Fwd) KZR_FN(kzrs_cRadix4Fwd_32fc)(dst, (int)n, r.twiddles, buf, 1);
            else KZR_FN(kzrs_cRadix4Inv_32fc)(dst, (int)n, r.twiddles, buf, 1);
            ScaleResult<D>(r, dst, n);
            break;
        }
        case Path::TwoThread:
#if KZR_IS_J6 || KZR_IS_J4
            if (D == Dir::Fwd) KZR_FN(kzrs_cFftFwd_MT_32fc)(&r, src, dst, c, work);
            else KZR_FN(kzrs_cFftInv_MT_32fc)(&r, src, dst, c, work);
#endif
            break;
        case Path::Large:
            if (D == Dir::Fwd) KZR_FN(kzrs_cFftFwd_Large_32fc)(&r, src, dst, c, work);
            else KZR_FN(kzrs_cFftInv_Large_32fc)(&r, src, dst, c, work);
            break;
    }
}

// The work buffer of one call: none when the record needs none, else the
// caller's rounded up to 32 bytes, else one allocated for the call.
class WorkBuffer {
public:
    WorkBuffer() = default;
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    ~WorkBuffer() {
        if (owned_ != nullptr) KZR_FN(kzrsFree)(owned_);
    }
    bool Acquire(const Record& r, uint8_t* buffer) {
        if (r.workBytes <= 0) return true;
        if (buffer != nullptr) {
            ptr_ = Align32(buffer);
            return true;
        }
        ptr_ = owned_ = KZR_FN(kzrsMalloc_8u)(r.workBytes);
        return ptr_ != nullptr;
    }
    uint8_t* get() const { return ptr_; }

private:
    uint8_t* ptr_ = nullptr;
    uint8_t* owned_ = nullptr;
};

// The checks of every transform, in order (the record pointer, its
// identity and tables, the data pointers), then the work buffer (records of
// the straight-line paths ask for none). The record when all pass, else null
// with the status.
inline const Record* Begin(const void* spec, int32_t ident, const void* src, const void* dst, uint8_t* buffer,
                           WorkBuffer* work, KzrStatusCode* st) {
    const Record* r = static_cast<const Record*>(spec);
    *st = r == nullptr                       ? kzrStsNullPtrErr
          : !Readable(r, ident)              ? kzrStsContextMatchErr
          : src == nullptr || dst == nullptr ? kzrStsNullPtrErr
          : !work->Acquire(*r, buffer)       ? kzrStsMemAllocErr
                                             : kzrStsNoErr;
    return *st == kzrStsNoErr ? r : nullptr;
}

template <Dir D>
KzrStatusCode ComplexTransform(const Cx* src, Cx* dst, const KzrFftComplexSpec* spec, uint8_t* buffer) {
    WorkBuffer work;
    KzrStatusCode st;
    const Record* r = Begin(spec, kIdComplex, src, dst, buffer, &work, &st);
    if (r == nullptr) return st;
    RunComplex<D>(*r, src, dst, r->order, work.get());
    return kzrStsNoErr;
}

enum class Layout { Pack, Perm };

// Perm to Pack in place: R(N/2) moves from position 1 to the end; and back,
// from src (which may be dst) to dst.
inline void PermToPack(float* d, int64_t n) {
    const float nyquist = d[1];
    memmove(d + 1, d + 2, (size_t)(n - 2) * sizeof(float));
    d[n - 1] = nyquist;
}

inline void PackToPerm(const float* s, float* d, int64_t n) {
    const float nyquist = s[n - 1];
    d[0] = s[0];
    memmove(d + 2, s + 1, (size_t)(n - 2) * sizeof(float));
    d[1] = nyquist;
}

// The real kernels of the straight-line orders: from the table for Perm; for
// Pack the same kernels taking that layout directly (the same bits as the
// table's kernel and a move).
template <Dir D, Layout Lay>
inline void SmallRealIn(const Record& r, int order, const float* src, float* dst) {
    if (Lay == Layout::Perm) SmallReal<D>(r, order, src, dst);
    else RealPackKernel(D, order, src, dst, Scales<D>(r) ? &r.factor : nullptr);
}

// Real samples to their spectrum and back: the straight-line real kernels up
// to order 4, else the complex transform of the N/2 sample pairs wrapped in
// the recombination, and the Perm/Pack moves.
template <Dir D, Layout Lay>
KzrStatusCode RealTransform(const float* src, float* dst, const KzrFftRealSpec* spec, uint8_t* buffer) {
    WorkBuffer work;
    KzrStatusCode st;
    const Record* r = Begin(spec, kIdReal, src, dst, buffer, &work, &st);
    if (r == nullptr) return st;
    const int order = r->order;
    const int64_t n = (int64_t)1 << order;
    Cx* z = reinterpret_cast<Cx*>(dst);
    if (order <= kRealSmallMax) {
        SmallRealIn<D, Lay>(*r, order, src, dst);
    } else if constexpr (D == Dir::Fwd) {
        // Bin 0 of the half-length spectrum folds into R0 and R(N/2).
        RunComplex<Dir::Fwd>(*r, reinterpret_cast<const Cx*>(src), z, order - 1, work.get());
        const float x = dst[0], y = dst[1];
        dst[0] = y + x;
        dst[1] = x - y;
        KZR_FN(kzrs_cRealRecombine_32f)(z, (int)(n / 2), 1, r->realRec);
        if (Lay == Layout::Pack) PermToPack(dst, n);
    } else {
        // The Perm spectrum the rest reads: the caller's, or the Pack one
        // rearranged in dst.
        const float* perm = src;
        if (Lay == Layout::Pack) {
            PackToPerm(src, dst, n);
            perm = dst;
        }
        const float a = perm[0], b = perm[1];
        dst[0] = b + a;
        dst[1] = a - b;
        KZR_FN(kzrs_cCcsRecombine_32f)(reinterpret_cast<const Cx*>(perm), z, (int)(n / 2), -1, r->ccsRec);
        RunComplex<Dir::Inv>(*r, z, z, order - 1, work.get());
    }
    return kzrStsNoErr;
}

}  // namespace

KzrStatusCode InvPermToR(const float* src, float* dst, const KzrFftRealSpec* spec, uint8_t* buffer) {
    return RealTransform<Dir::Inv, Layout::Perm>(src, dst, spec, buffer);
}

}  // namespace fft
KZR_END

namespace f = kzr::KZR_BUILD::fft;

extern "C" {

KZRAPI KzrStatusCode KZR_FN(kzrsFFTFwd_CToC_32fc)(const KzrComplex32f* pSrc, KzrComplex32f* pDst,
                                                   const KzrFftComplexSpec* pSpec, uint8_t* pBuffer) {
    return f::ComplexTransform<f::Dir::Fwd>(pSrc, pDst, pSpec, pBuffer);
}
KZRAPI KzrStatusCode KZR_FN(kzrsFFTInv_CToC_32fc)(const KzrComplex32f* pSrc, KzrComplex32f* pDst,
                                                   const KzrFftComplexSpec* pSpec, uint8_t* pBuffer) {
    return f::ComplexTransform<f::Dir::Inv>(pSrc, pDst, pSpec, pBuffer);
}
KZRAPI KzrStatusCode KZR_FN(kzrsFFTFwd_RToPack_32f)(const float* pSrc, float* pDst, const KzrFftRealSpec* pSpec,
                                                     uint8_t* pBuffer) {
    return f::RealTransform<f::Dir::Fwd, f::Layout::Pack>(pSrc, pDst, pSpec, pBuffer);
}
KZRAPI KzrStatusCode KZR_FN(kzrsFFTInv_PackToR_32f)(const float* pSrc, float* pDst, const KzrFftRealSpec* pSpec,
                                                     uint8_t* pBuffer) {
    return f::RealTransform<f::Dir::Inv, f::Layout::Pack>(pSrc, pDst, pSpec, pBuffer);
}
#if !KZR_IS_J5
KZRAPI KzrStatusCode KZR_FN(kzrsFFTFwd_RToPerm_32f)(const float* pSrc, float* pDst, const KzrFftRealSpec* pSpec,
                                                     uint8_t* pBuffer) {
    return f::RealTransform<f::Dir::Fwd, f::Layout::Perm>(pSrc, pDst, pSpec, pBuffer);
}
KZRAPI KzrStatusCode KZR_FN(kzrsFFTInv_PermToR_32f)(const float* pSrc, float* pDst, const KzrFftRealSpec* pSpec,
                                                     uint8_t* pBuffer) {
    return f::RealTransform<f::Dir::Inv, f::Layout::Perm>(pSrc, pDst, pSpec, pBuffer);
}
#endif

}  // extern "C"
