// FFT records: their sizes, initialisation, allocation and release, for the
// complex and the real kind alike (one template over the kind).
//
// The identity word is written last, once every table is in place, so a
// block whose initialisation failed part-way is never taken for a record.
#include <immintrin.h>

#include "psfft_record.h"

// Each public entry point forwards to one template, instantiated for the complex or the real kind,
// whose traits supply the identity word, the order limit and the size formula. A caller asks for
// sizes, supplies memory and initialises, or lets the allocating variant do all three.
// Initialisation clears the header, sets the scaling, picks a sine source and lays the tables one
// after another behind the header, each builder returning where the next table begins. The size
// formulas and the builders describe the same layout separately, so a change to one needs the
// matching change in the other.
KZR_BEGIN
namespace fft {

namespace {

// Plain bit-reversal table or base sine table of N points (N/4 + 1 words,
// rounded up to 32 bytes).
constexpr int64_t QuarterTableBytes(int64_t n) { return RoundDown32(4 * (n / 4) + 35); }

// Complex part of a record of complex order c: its tables (with the plain
// bit-reversal table for the in-cache and two-thread paths) and their
// initialisation and work bytes; nothing for a straight-line kernel.
SizeSet ComplexPart(int c) {
    const int64_t n = (int64_t)1 << c;
    SizeSet s = {0, 0, 0};
    switch (ComplexPath(c)) {
        case Path::Small: break;
        case Path::Radix4:
        case Path::BitRev:
            // Eight bytes a point plus 39 before rounding leaves room beyond the n points: for n =
            // 64, 551 rounds down to 544, which is 512 + 32. The quarter table is added on top.
            s.spec = RoundDown32(8 * n + 39) + QuarterTableBytes(n);
            s.work = RoundDown32(8 * n + 31);
            break;
        case Path::TwoThread:
            TwoThreadSizes(c, &s.spec, &s.init, &s.work);
            s.spec += QuarterTableBytes(n);
            break;
        case Path::Large: LargeSizes(c, &s.spec, &s.init, &s.work); break;
    }
    return s;
}

}  // namespace

SizeSet ComplexRecordSizes(int order) {
    // The starting values stand for the straight-line kernels, which need a small block and
    // neither initialisation nor work memory. Other paths overwrite all three.
    SizeSet s = {116, 0, 0};
    const Path p = ComplexPath(order);
    if (p != Path::Small) {
        const int64_t b = QuarterTableBytes((int64_t)1 << order);
        s = ComplexPart(order);
        s.spec += 128;
        // The base sine table of orders above the fixed table's.
        const bool inCache = p == Path::Radix4 || p == Path::BitRev;
        // The extra 32 bytes let TwiddleSource align the base table inside a buffer of any
        // address. In-cache orders within the fixed table ask for nothing, while the other paths
        // add their own initialisation bytes to the base table's.
        s.init = inCache ? (order > kFixedBaseOrder ? b + 32 : 0) : s.init + b + 32;
        // Padding is added only to a non-zero size, so that 0 keeps meaning that no work buffer is
        // needed.
        if (s.work > 0) s.work += 32;
    }
    s.spec += kHeaderExtra;
    return s;
}

// A real transform of order k runs on complex tables of order k - 1 plus recombination tables.
// Where the half-length kernel is straight-line, ComplexPart gives zeros and only the
// recombination part remains.
SizeSet RealRecordSizes(int order) {
    SizeSet s = {116, 0, 0};
    if (order > kRealSmallMax) {
        const int64_t n = (int64_t)1 << order;
        const SizeSet c = ComplexPart(order - 1);
        // The two-level form grows by n/256 bytes over a constant instead of by 4n. At order 20 it
        // gives 4096 + 16446 = 20542, rounded down to 20480 bytes, where the flat form would give
        // 4194304.
        const int64_t recomb = order >= kTwoLevelRealOrder ? RoundDown64(16 * ((int64_t)1 << (order - 12)) + 16446)
                                                           : RoundDown64(16 * (n / 4) + 62);
        s.spec = c.spec + recomb + 128;
        // The base table is sized for the full real length n, not the half length, because Init
        // passes TwiddleSource the real order. The complex part's own share follows it in the same
        // buffer.
        s.init = order > kFixedBaseOrder ? QuarterTableBytes(n) + c.init + 32 : 0;
        s.work = c.work > 0 ? c.work + 32 : 0;
    }
    s.spec += kHeaderExtra;
    return s;
}

namespace {

struct ComplexKind {
    typedef KzrFftComplexSpec Spec;
    static constexpr int32_t kId = kIdComplex;
    static constexpr int kMaxOrder = kMaxOrderComplex;
    static SizeSet Sizes(int order) { return ComplexRecordSizes(order); }
};
struct RealKind {
    typedef KzrFftRealSpec Spec;
    static constexpr int32_t kId = kIdReal;
    static constexpr int kMaxOrder = kMaxOrderReal;
    static SizeSet Sizes(int order) { return RealRecordSizes(order); }
};

inline bool ValidFlag(int flag) { return flag == 1 || flag == 2 || flag == 4 || flag == 8; }

// One Newton step on the processor's reciprocal square root estimate, in
// single precision in this order, the same in every build.
inline float InvSqrt(float x) {
    // The step is y0 * (3 - x * y0 * y0) / 2 with both signs turned. With x = 4 and y0 = 0.5, t is
    // 1 - 3 = -2 and the result 0.5 * -2 * -0.5 = 0.5, so an exact root is left unchanged.
    // Regrouping the products would change the rounding.
    const float y0 = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    const float t = (x * y0) * y0 - 3.0f;
    return (y0 * t) * -0.5f;
}

// Relies on the header being zeroed first: flag 8 writes nothing, and flags 1 and 2 set only their
// own direction. n is the full transform length for the real kind too, so order 3 with flag 1
// gives a factor of 1/8.
bool SetScaling(Record* r, int flag, int64_t n) {
    switch (flag) {
        case 8: return true;
        case 4:
            r->scaleFwd = r->scaleInv = 1;
            r->factor = InvSqrt((float)n);
            return true;
        case 1: r->scaleFwd = 1, r->factor = 1.0f / (float)n; return true;
        case 2: r->scaleInv = 1, r->factor = 1.0f / (float)n; return true;
        default: return false;
    }
}

// The quarter-wave source of the twiddles: the fixed table up to order 10,
// above it a base table of the order built in the initialisation buffer (whose
// free rest is returned). False when that buffer is missing.
bool TwiddleSource(int order, uint8_t* initMem, const float** src, int* base, uint8_t** rest) {
    *rest = nullptr;
    if (order <= kFixedBaseOrder) {
        *src = fft_fix_twiddle_table_32f;
        *base = kFixedBaseOrder;
        return true;
    }
    if (initMem == nullptr) return false;
    // The table starts at the aligned address, not at initMem itself; the builder returns the
    // address past it, which becomes the scratch space for the large path.
    float* table = Align32As<float>(initMem);
    *rest = reinterpret_cast<uint8_t*>(KZR_FN(kzrs_initTabTwdBase_32f)(order, table));
    *src = table;
    *base = order;
    return true;
}

// The complex tables of order c from the header's end; returns their end.
uint8_t* BuildComplexTables(Record* r, int c, const float* src, int base, uint8_t* mem, uint8_t* rest) {
    r->bitRev = reinterpret_cast<int32_t*>(mem);
    switch (ComplexPath(c)) {
        case Path::Radix4:
        case Path::BitRev: {
            // The bit-reversal builder returns the end of its table, and the twiddles start there,
            // so these two calls can't be swapped.
            r->twiddles = reinterpret_cast<float*>(KZR_FN(kzrs_initTabBitRevNorm)(c, r->bitRev));
            KzrComplex32f* end =
                KZR_FN(kzrs_initTabTwd_L1_32f)(c, src, base, reinterpret_cast<KzrComplex32f*>(r->twiddles));
            // Must equal the work size in ComplexPart, since GetBufSize reports from this field
            // what GetSize computed from the order. For order 10 both are 8223 rounded down to
            // 8192.
            r->workBytes = (int32_t)RoundDown32(8 * ((int64_t)1 << c) + 31);
            return reinterpret_cast<uint8_t*>(end);
        }
        case Path::TwoThread:
#if KZR_IS_J6 || KZR_IS_J4
            return KZR_FN(kzrs_initTabTwd_MT_32f)(r, c, src, base, mem);
#else
            break;
#endif
        case Path::Large:
            // Besides the table memory this path takes the rest of the initialisation buffer,
            // which is null when the fixed sine table was used.
            return KZR_FN(kzrs_initTabTwd_Large_32f)(r, c, src, base, mem, rest);
        case Path::Small: break;
    }
    return mem;
}

template <class K>
KzrStatusCode Init(typename K::Spec** result, int order, int flag, int hint, uint8_t* specMem, uint8_t* initMem) {
    if (result == nullptr) return kzrStsNullPtrErr;
    // This check also bounds the index into the layout table further down.
    if (order < 0 || order > kOrderCeiling || order > K::kMaxOrder) return kzrStsFftOrderErr;
    if (specMem == nullptr) return kzrStsNullPtrErr;
    // The record may start after specMem, so a caller who supplied the memory must keep the
    // original pointer to release it.
    Record* r = Align32As<Record>(specMem);
    // Clearing also wipes the identity word and the allocated mark, so initialising over a live
    // record makes it invalid until the end is reached.
    KZR_FN(kzrsZero_8u)(reinterpret_cast<uint8_t*>(r), (int)sizeof(Record));
    r->order = order;
    r->hint = hint;
    if (!SetScaling(r, flag, (int64_t)1 << order)) return kzrStsFftFlagErr;

    uint8_t* const tables = reinterpret_cast<uint8_t*>(r) + kHeaderBytes;
    const bool real = K::kId == kIdReal;
    // For real order 0 this is -1, which goes unused because the table branch is skipped for such
    // short lengths.
    const int c = real ? order - 1 : order;
    if (real ? order > kRealSmallMax : ComplexPath(order) != Path::Small) {
        const float* src;
        int base;
        uint8_t* rest;
        // A missing initialisation buffer is an error only above the fixed table's order; below
        // that initMem is not looked at.
        if (!TwiddleSource(order, initMem, &src, &base, &rest)) return kzrStsNullPtrErr;
        // A real length can need recombination tables while its half-length complex kernel needs
        // none. The recombination then starts at the aligned table area, and the bit-reversal and
        // twiddle pointers stay zero.
        uint8_t* end = ComplexPath(c) == Path::Small ? Align32(tables)
                                                     : BuildComplexTables(r, c, src, base, tables, rest);
        if (real) {
            r->realRec = reinterpret_cast<KzrComplex32f*>(end);
            // The first recombination builder returns where the second table goes, so the real one
            // must be built before the CCS one.
            r->ccsRec = KZR_FN(kzrs_initTabTwdRealRec_32f)(order, src, base, r->realRec);
            KZR_FN(kzrs_initTabTwdCcsRec_32f)(order, src, base, r->ccsRec);
        }
    }
    r->layout = kLayouts.word[real][order];
    r->ident = K::kId;
    *result = reinterpret_cast<typename K::Spec*>(r);
    return kzrStsNoErr;
}

template <class K>
KzrStatusCode GetSize(int order, int flag, int* specSize, int* initSize, int* workSize) {
    // The order of the checks decides which error is reported: above the ceiling the order error
    // wins, but an order between the kind's limit and the ceiling yields a null-pointer or flag
    // error first.
    if (order < 0 || order > kOrderCeiling) return kzrStsFftOrderErr;
    if (specSize == nullptr || initSize == nullptr || workSize == nullptr) return kzrStsNullPtrErr;
    if (!ValidFlag(flag)) return kzrStsFftFlagErr;
    if (order > K::kMaxOrder) return kzrStsFftOrderErr;
    const SizeSet s = K::Sizes(order);
    // Sizes are summed in 64 bits and tested before any output is written, so on failure the
    // caller's variables keep their values. Eight bytes a point at order 28 would already be 2^31,
    // one more than INT32_MAX.
    if (s.spec > INT32_MAX || s.init > INT32_MAX || s.work > INT32_MAX) return kzrStsMemAllocErr;
    *specSize = (int)s.spec;
    *initSize = (int)s.init;
    *workSize = (int)s.work;
    return kzrStsNoErr;
}

template <class K>
KzrStatusCode InitAlloc(typename K::Spec** result, int order, int flag, int hint) {
    if (result == nullptr) return kzrStsNullPtrErr;
    int specSize, initSize, workSize;
    const KzrStatusCode st = GetSize<K>(order, flag, &specSize, &initSize, &workSize);
    if (st != kzrStsNoErr) return st;
    uint8_t* spec = KZR_FN(kzrsMalloc_8u)(specSize);
    if (spec == nullptr) return kzrStsMemAllocErr;
    uint8_t* init = nullptr;
    // With a size of 0 init stays null, which Init accepts because it then needs no base table.
    if (initSize > 0 && (init = KZR_FN(kzrsMalloc_8u)(initSize)) == nullptr) {
        KZR_FN(kzrsFree)(spec);
        return kzrStsMemAllocErr;
    }
    typename K::Spec* rec = nullptr;
    const KzrStatusCode ist = Init<K>(&rec, order, flag, hint, spec, init);
    // Released on success as well as failure, so the finished record must hold no pointer into
    // this buffer.
    KZR_FN(kzrsFree)(init);
    if (ist != kzrStsNoErr) {
        KZR_FN(kzrsFree)(spec);
        return ist;
    }
    // Set after Init, which zeroes the whole header; set earlier, the mark would be lost and Free
    // would not release the block.
    reinterpret_cast<Record*>(rec)->allocated = 1;
    *result = rec;
    return kzrStsNoErr;
}

template <class K>
KzrStatusCode Free(typename K::Spec* spec) {
    if (spec == nullptr) return kzrStsNullPtrErr;
    Record* r = reinterpret_cast<Record*>(spec);
    // A record of the other kind is refused here and left untouched.
    if (r->ident != K::kId) return kzrStsContextMatchErr;
    // Cleared even when the memory belongs to the caller, so that later calls on that block return
    // a context mismatch.
    r->ident = 0;
    // The record's own address is what gets released, so the allocator's result must already be
    // aligned to 32 bytes, or Init would have moved the record off the start of the block.
    if (r->allocated == 1) KZR_FN(kzrsFree)(r);
    return kzrStsNoErr;
}

template <class K>
KzrStatusCode GetBufSize(const typename K::Spec* spec, int* size) {
    if (size == nullptr || spec == nullptr) return kzrStsNullPtrErr;
    const Record* r = reinterpret_cast<const Record*>(spec);
    if (r->ident != K::kId) return kzrStsContextMatchErr;
    *size = r->workBytes > 0 ? r->workBytes + 32 : 0;
    return kzrStsNoErr;
}

}  // namespace

// Init of either kind, chosen by a flag: the white-box tests' way in to the
// record layout of every build.
KzrStatusCode InitForTables(bool real, void** result, int order, int flag, int hint, uint8_t* specMem,
                            uint8_t* initMem) {
    if (real)
        return Init<RealKind>(reinterpret_cast<KzrFftRealSpec**>(result), order, flag, hint, specMem, initMem);
    return Init<ComplexKind>(reinterpret_cast<KzrFftComplexSpec**>(result), order, flag, hint, specMem, initMem);
}

}  // namespace fft
KZR_END

namespace f = kzr::KZR_BUILD::fft;

extern "C" {

// The hint is unnamed because it has no influence on the sizes; Init only stores it in the record.
KZRAPI KzrStatusCode KZR_FN(kzrsFFTGetSize_C_32fc)(int order, KzrFftFlag flag, KzrAlgorithmHint, int* pSpecSize,
                                                    int* pInitSize, int* pWorkSize) {
    return f::GetSize<f::ComplexKind>(order, flag, pSpecSize, pInitSize, pWorkSize);
}
KZRAPI KzrStatusCode KZR_FN(kzrsFFTGetSize_R_32f)(int order, KzrFftFlag flag, KzrAlgorithmHint, int* pSpecSize,
                                                   int* pInitSize, int* pWorkSize) {
    return f::GetSize<f::RealKind>(order, flag, pSpecSize, pInitSize, pWorkSize);
}
// Both blocks must have at least the sizes that GetSize returns for the same kind and order. The
// initialisation block may be null where its size is 0.
KZRAPI KzrStatusCode KZR_FN(kzrsFFTInit_C_32fc)(KzrFftComplexSpec** ppSpec, int order, KzrFftFlag flag,
                                                 KzrAlgorithmHint hint, uint8_t* pSpecMem, uint8_t* pInitMem) {
    return f::Init<f::ComplexKind>(ppSpec, order, flag, hint, pSpecMem, pInitMem);
}
KZRAPI KzrStatusCode KZR_FN(kzrsFFTInit_R_32f)(KzrFftRealSpec** ppSpec, int order, KzrFftFlag flag,
                                                KzrAlgorithmHint hint, uint8_t* pSpecMem, uint8_t* pInitMem) {
    return f::Init<f::RealKind>(ppSpec, order, flag, hint, pSpecMem, pInitMem);
}
// The record belongs to the caller until it is passed to the Free function of the same kind.
KZRAPI KzrStatusCode KZR_FN(kzrsFFTInitAlloc_C_32fc)(KzrFftComplexSpec** ppSpec, int order, KzrFftFlag flag,
                                                      KzrAlgorithmHint hint) {
    return f::InitAlloc<f::ComplexKind>(ppSpec, order, flag, hint);
}
KZRAPI KzrStatusCode KZR_FN(kzrsFFTInitAlloc_R_32f)(KzrFftRealSpec** ppSpec, int order, KzrFftFlag flag,
                                                     KzrAlgorithmHint hint) {
    return f::InitAlloc<f::RealKind>(ppSpec, order, flag, hint);
}
KZRAPI KzrStatusCode KZR_FN(kzrsFFTFree_C_32fc)(KzrFftComplexSpec* pSpec) {
    return f::Free<f::ComplexKind>(pSpec);
}
KZRAPI KzrStatusCode KZR_FN(kzrsFFTFree_R_32f)(KzrFftRealSpec* pSpec) { return f::Free<f::RealKind>(pSpec); }
// Works from the record alone, so the order and flag need not be kept to size a work buffer.
KZRAPI KzrStatusCode KZR_FN(kzrsFFTGetBufSize_C_32fc)(const KzrFftComplexSpec* pSpec, int* pSize) {
    return f::GetBufSize<f::ComplexKind>(pSpec, pSize);
}
KZRAPI KzrStatusCode KZR_FN(kzrsFFTGetBufSize_R_32f)(const KzrFftRealSpec* pSpec, int* pSize) {
    return f::GetBufSize<f::RealKind>(pSpec, pSize);
}

}  // extern "C"
