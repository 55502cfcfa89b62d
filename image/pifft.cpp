// The two-dimensional real FFT: forward into the 2-D Pack layout and back,
// and the column-group moves.
//
// Both directions are separable. The forward transform runs the 1-D real
// FFT along every row, then transforms the columns of the result: the two
// real columns (0 and W - 1) with the 1-D real FFT, every pair of columns
// (2k - 1, 2k) as one complex column with the 1-D complex FFT. The inverse
// runs the same column steps first, from source to destination, then the
// inverse real FFT along every destination row in place. Every 1-D call
// gets its record and a work buffer inside the caller's work area, so the
// result is that of the 1-D transforms alone, whatever the grouping, the
// thread split or the build of the moves.
//
// Columns are strided, so they are copied into the work area, transformed
// there as contiguous arrays and copied back: eight pairs at a time (64
// bytes of every row) when both lengths are at least 512, four pairs
// otherwise, single pairs only for the last few. From 512 x 512 a record
// made with more than one thread shares the rows, and then the eight-pair
// groups, among threads, each with its own work area and status word; the
// workers run under the caller's MXCSR.
#include <immintrin.h>
#include <omp.h>
#include <string.h>

#include "../signal/psfftcore.h"
#include "kzr_parallel.h"
#include "pifft_impl.h"
#include "../signal/psfft_record.h"

KZR_BEGIN
namespace fft2d {
namespace {

enum class Dir { Fwd, Inv };

typedef float UFloat __attribute__((aligned(1), may_alias));
typedef KzrComplex32f Cx;

inline const uint8_t* Bytes(const float* p) { return reinterpret_cast<const uint8_t*>(p); }
inline uint8_t* Bytes(float* p) { return reinterpret_cast<uint8_t*>(p); }
inline bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }
// Column `col` of a row.
template <class T>
inline T* Col(T* row, size_t col) {
    return row + 4 * col;
}

// ---- column moves ----------------------------------------------------------
//
// A group of P column pairs starting at an image column: row y holds the P
// complex values (re, im) side by side; array j of the work area holds
// value j of every row (array j at a + j * len). The moves take two rows
// per pass: for P >= 2 a 16-byte load of each row gives two values, and
// joining the low halves (value 2v of both rows) and the high halves (value
// 2v + 1) gives a 16-byte store into each of two arrays; a single pair
// joins 8-byte loads. An odd last row moves alone.

template <bool A>
inline __m128 Ld(const uint8_t* p) {
    return lanes::LoadAs<A>(lanes::F32x4(), reinterpret_cast<const float*>(p));
}
template <bool A>
inline void St(uint8_t* p, __m128 v) {
    lanes::StoreAs<A>(reinterpret_cast<float*>(p), v);
}
inline __m128 Ld8(const uint8_t* p) {
    return lanes::BitCast(lanes::F32x4(), lanes::LoadN<1>(lanes::I64x2(), reinterpret_cast<const int64_t*>(p)));
}
inline void St8(uint8_t* p, __m128 v) {
    lanes::StoreN<1>(reinterpret_cast<int64_t*>(p), lanes::BitCast(lanes::I64x2(), v));
}
inline __m128 Hi8(__m128 v) { return lanes::ConcatUpperUpper(v, v); }

template <int P, bool A>
void GatherRows(const uint8_t* img, ptrdiff_t step, Cx* arrays, size_t len) {
    uint8_t* a = reinterpret_cast<uint8_t*>(arrays);
    const size_t arr = 8 * len;  // bytes from one array to the next
    size_t y = 0;
    for (; y + 1 < len; y += 2) {
        const uint8_t* r0 = img + (ptrdiff_t)y * step;
        const uint8_t* r1 = r0 + step;
        uint8_t* d = a + 8 * y;
        if (P == 1) {
            const __m128 x0 = Ld8(r0), x1 = Ld8(r1);
            St<A>(d, lanes::ConcatLowerLower(x1, x0));
        } else {
            for (int v = 0; v < P / 2; ++v) {
                const __m128 x0 = Ld<A>(r0 + 16 * v), x1 = Ld<A>(r1 + 16 * v);
                St<A>(d + (2 * v) * arr, lanes::ConcatLowerLower(x1, x0));
                St<A>(d + (2 * v + 1) * arr, lanes::ConcatUpperUpper(x1, x0));
            }
        }
    }
    if (y < len) {
        const uint8_t* r0 = img + (ptrdiff_t)y * step;
        for (int j = 0; j < P; ++j) St8(a + 8 * y + j * arr, Ld8(r0 + 8 * j));
    }
}

// Rows a multiple of 4 KiB apart fall into one set of a first-level cache:
// with more row stores in flight than the set has ways, their lines are
// fetched and evicted again before the stores complete, and the eight-pair
// scatter slows down several times. Draining the stores every 16 rows keeps
// them within the set (the gathers, which only load from the rows, do not
// need it).
template <int P, bool A, bool kDrain>
void ScatterRows(uint8_t* img, ptrdiff_t step, const Cx* arrays, size_t len) {
    const uint8_t* a = reinterpret_cast<const uint8_t*>(arrays);
    const size_t arr = 8 * len;
    size_t y = 0;
    for (; y + 1 < len; y += 2) {
        uint8_t* r0 = img + (ptrdiff_t)y * step;
        uint8_t* r1 = r0 + step;
        const uint8_t* s = a + 8 * y;
        if (P == 1) {
            const __m128 x = Ld<A>(s);
            St8(r0, x);
            St8(r1, Hi8(x));
        } else {
            for (int v = 0; v < P / 2; ++v) {
                const __m128 x0 = Ld<A>(s + (2 * v) * arr), x1 = Ld<A>(s + (2 * v + 1) * arr);
                St<A>(r0 + 16 * v, lanes::ConcatLowerLower(x1, x0));
                St<A>(r1 + 16 * v, lanes::ConcatUpperUpper(x1, x0));
            }
            if (kDrain && (y & 15) == 14) _mm_mfence();
        }
    }
    if (y < len) {
        uint8_t* r0 = img + (ptrdiff_t)y * step;
        for (int j = 0; j < P; ++j) St8(r0 + 8 * j, Ld8(a + 8 * y + j * arr));
    }
}

// Aligned 16-byte moves when image, arrays and step allow them for every row.
inline bool AlignedMoves(const void* img, ptrdiff_t step, const void* arrays, size_t len) {
    return Aligned16(img) && Aligned16(arrays) && (step & 15) == 0 && (len & 1) == 0;
}

template <int P>
void Gather(const uint8_t* img, ptrdiff_t step, Cx* arrays, size_t len) {
    if (P > 1 && AlignedMoves(img, step, arrays, len)) GatherRows<P, true>(img, step, arrays, len);
    else GatherRows<P, false>(img, step, arrays, len);
}

template <int P>
void Scatter(uint8_t* img, ptrdiff_t step, const Cx* arrays, size_t len) {
    const bool aligned = P > 1 && AlignedMoves(img, step, arrays, len);
    if (P == 8 && (step & 4095) == 0) {
        if (aligned) ScatterRows<P, true, true>(img, step, arrays, len);
        else ScatterRows<P, false, true>(img, step, arrays, len);
    } else {
        if (aligned) ScatterRows<P, true, false>(img, step, arrays, len);
        else ScatterRows<P, false, false>(img, step, arrays, len);
    }
}

// One real column to and from a contiguous array; the destination's rows
// keep it at byte `at`, turned as `turn` says.
void GatherColumn(const uint8_t* img, ptrdiff_t step, float* a, size_t len) {
    for (size_t y = 0; y < len; ++y) a[y] = *reinterpret_cast<const UFloat*>(img + (ptrdiff_t)y * step);
}
void ScatterColumn(uint8_t* img, ptrdiff_t step, ptrdiff_t at, fft::core::RowTurn turn, const float* a, size_t len) {
    for (size_t y = 0; y < len; ++y)
        *reinterpret_cast<UFloat*>(img + (ptrdiff_t)y * step + turn.At((int64_t)y, at)) = a[y];
}

// ---- the 1-D transforms ----------------------------------------------------

template <Dir D>
inline KzrStatusCode Real1D(const float* s, float* d, const KzrFftRealSpec* spec, uint8_t* work) {
    return D == Dir::Fwd ? KZR_FN(kzrsFFTFwd_RToPack_32f)(s, d, spec, work)
                         : KZR_FN(kzrsFFTInv_PackToR_32f)(s, d, spec, work);
}

template <Dir D>
inline KzrStatusCode Complex1D(Cx* p, const KzrFftComplexSpec* spec, uint8_t* work) {
    return D == Dir::Fwd ? KZR_FN(kzrsFFTFwd_CToC_32fc)(p, p, spec, work)
                         : KZR_FN(kzrsFFTInv_CToC_32fc)(p, p, spec, work);
}

// Column pairs as lanes of the column core: up to kLanePairs pairs (8
// bytes of every row each) per group, read from one image and written to
// the other directly (at byte `at` of its rows, turned as `turn` says),
// each lane the 1-D complex transform of its pair.
typedef fft::core::BuildPlan::P LanePack;
constexpr size_t kLanePairs = LanePack::kW;

template <Dir D>
void LaneGroup(const KzrFftComplexSpec* spec, size_t len, const uint8_t* in, ptrdiff_t inStep, uint8_t* out,
               ptrdiff_t outStep, ptrdiff_t at, fft::core::RowTurn turn, uint8_t* area, int pairs) {
    constexpr fft::Dir kDir = D == Dir::Fwd ? fft::Dir::Fwd : fft::Dir::Inv;
    const fft::Record& r = *reinterpret_cast<const fft::Record*>(spec);
    const bool scales = (D == Dir::Fwd ? r.scaleFwd : r.scaleInv) != 0;
    const fft::core::ColumnsSrc<LanePack> src{{in, inStep, pairs}};
    const fft::core::ColumnsDst<LanePack> dst{{out, outStep, pairs}, scales ? &r.factor : nullptr, at, turn};
    constexpr uintptr_t kAlign = sizeof(LanePack::V) - 1;
    LanePack::V* work = reinterpret_cast<LanePack::V*>((reinterpret_cast<uintptr_t>(area) + kAlign) & ~kAlign);
    fft::core::ColumnLanes<fft::core::BuildPlan, LanePack, kDir>(src, dst, (int64_t)len, r.twiddles, r.bitRev, work);
}

// ---- one call --------------------------------------------------------------

// The transform's buffer: the caller's from its next 16-byte boundary, or
// one allocated for the call and released with this object.
class Buffer {
public:
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() {
        if (owned_ != nullptr) KZR_FN(kzrsFree)(owned_);
    }
    uint8_t* Acquire(uint8_t* given, const Record& r) {
        if (given != nullptr)
            return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(given) + 15) & ~(uintptr_t)15);
        // InitAlloc made sure that the whole size fits an int.
        owned_ = KZR_FN(kzrsMalloc_8u)((int)(((int64_t)r.workBytes + 4) * r.threadCount));
        return owned_;
    }

private:
    uint8_t* owned_ = nullptr;
};

// What the steps of one transform share.
struct Job {
    const KzrFftRealSpec* row;        // rows
    const KzrFftRealSpec* colReal;    // columns 0 and W - 1
    const KzrFftComplexSpec* colCx;   // column pairs
    size_t w, h;
    uint8_t* base;     // work area 0
    size_t areaBytes;  // one work area
    int threads;       // work areas
    bool parallel;     // rows and column groups shared among threads
    bool lanes;        // column pairs as lanes of the column core
    bool permRows;     // inverse: the columns leave the rows in the Perm layout
    fft::core::RowTurn turn;  // how the columns' rows are turned (permRows only)
    int32_t* status() const { return reinterpret_cast<int32_t*>(base + areaBytes * (size_t)threads); }
    uint8_t* area(int t) const { return base + areaBytes * (size_t)t; }
};

// Turned rows start this many bytes into the Perm row, so that the lane
// groups' pairs (2 + 16 k, ...) fill whole 64-byte lines.
constexpr ptrdiff_t kTurnShift = 8;

// The byte of a destination row where the column step writes image column
// c: in place, or for the Perm layout the last column to position 1 and
// each pair one float on (the rows' inverse then reads the Perm layout and
// moves nothing); turned rows shifted by kTurnShift.
inline ptrdiff_t OutAt(const Job& job, size_t c) {
    if (!job.permRows) return (ptrdiff_t)(4 * c);
    const ptrdiff_t at = 4 * (ptrdiff_t)(c == job.w - 1 ? 1 : c == 0 ? 0 : c + 1);
    return job.turn.lines == 0 ? at : (at - kTurnShift) & job.turn.mask;
}
inline uint8_t* OutCol(const Job& job, uint8_t* row, size_t c) { return row + OutAt(job, c); }

// Runs body(t, first, end) for `count` items split among the threads of a
// region, thread t of n taking items [t count / n, (t + 1) count / n): the
// shares differ by one item at most (each item's result does not depend on
// which thread computes it). At most the record's thread count take part;
// the region asks for no more. A failure of an item is stored in status word
// t, and the first nonzero word is the result.
template <class Body>
KzrStatusCode Shared(const Job& job, size_t count, const Body& body) {
    int32_t* const status = job.status();
    for (int t = 0; t < job.threads; ++t) status[t] = kzrStsNoErr;
    const int lib = ownGetNumThreads();
    const int want = lib < job.threads ? lib : job.threads;
    auto run = [&](int t, int got) {
        const size_t n = (size_t)(got < job.threads ? got : job.threads);
        if ((size_t)t < n) body(t, count * t / n, count * (t + 1) / n);
    };
    if (want <= 1) {
        run(0, 1);
    } else {
        CallerFpState fp;
#pragma omp parallel num_threads(want)
        {
            const WorkerFpControl worker(fp);
            run(omp_get_thread_num(), omp_get_num_threads());
        }
        fp.Deliver();
    }
    for (int t = 0; t < job.threads; ++t)
        if (status[t] != kzrStsNoErr) return status[t];
    return kzrStsNoErr;
}

// Row y of a turned layout straight, to a (the row's 4 W bytes).
inline void Unturn(const Job& job, const uint8_t* row, size_t y, uint8_t* a) {
    const size_t bytes = 4 * job.w, at = (size_t)job.turn.At((int64_t)y, -kTurnShift);
    memcpy(a, row + at, bytes - at);
    memcpy(a + (bytes - at), row, at);
}

// The 1-D transform of every row, in to out (possibly in place); turned
// rows are first copied straight to the work area.
template <Dir D>
KzrStatusCode Rows(const Job& job, const uint8_t* in, ptrdiff_t inStep, uint8_t* out, ptrdiff_t outStep) {
    auto rows = [&](size_t first, size_t end, uint8_t* area, KzrStatusCode* st, bool stopAtFailure) {
        const bool turned = job.turn.lines != 0;
        uint8_t* const work = turned ? area + 4 * job.w : area;
        for (size_t y = first; y < end; ++y) {
            const float* rs = reinterpret_cast<const float*>(in + (ptrdiff_t)y * inStep);
            float* rd = reinterpret_cast<float*>(out + (ptrdiff_t)y * outStep);
            if (turned) {
                Unturn(job, Bytes(rs), y, area);
                rs = reinterpret_cast<const float*>(area);
            }
            const KzrStatusCode s =
                job.permRows ? fft::InvPermToR(rs, rd, job.row, work) : Real1D<D>(rs, rd, job.row, work);
            if (s != kzrStsNoErr) {
                *st = s;
                if (stopAtFailure) return;
            }
        }
    };
    if (job.parallel)
        return Shared(job, job.h, [&](int t, size_t first, size_t end) {
            rows(first, end, job.area(t), job.status() + t, false);
        });
    KzrStatusCode st = kzrStsNoErr;
    rows(0, job.h, job.base, &st, true);
    return st;
}

// A real column in to out (at byte `at` of its rows, turned as the job
// says) through work area 0.
template <Dir D>
KzrStatusCode RealColumn(const Job& job, const uint8_t* in, ptrdiff_t inStep, uint8_t* out, ptrdiff_t outStep,
                         ptrdiff_t at) {
    float* a = reinterpret_cast<float*>(job.base);
    GatherColumn(in, inStep, a, job.h);
    const KzrStatusCode st = Real1D<D>(a, a, job.colReal, job.base + 4 * job.h);
    if (st == kzrStsNoErr) ScatterColumn(out, outStep, at, job.turn, a, job.h);
    return st;
}

// A group of P column pairs in to out through a work area: the P complex
// transforms in order; the first failure is kept, the rest still run when
// `keepGoing`, else it ends the group before the results are stored.
template <Dir D, int P>
KzrStatusCode Group(const Job& job, const uint8_t* in, ptrdiff_t inStep, uint8_t* out, ptrdiff_t outStep,
                    uint8_t* area, bool keepGoing) {
    Cx* arrays = reinterpret_cast<Cx*>(area);
    Gather<P>(in, inStep, arrays, job.h);
    uint8_t* work = area + 8 * P * job.h;
    KzrStatusCode st = kzrStsNoErr;
    for (int j = 0; j < P; ++j) {
        const KzrStatusCode s = Complex1D<D>(arrays + (size_t)j * job.h, job.colCx, work);
        if (s != kzrStsNoErr) {
            st = s;
            if (!keepGoing) return st;
        }
    }
    Scatter<P>(out, outStep, arrays, job.h);
    return st;
}

// Every column, in to out: column 0, the eight-pair groups (both lengths at
// least 512), four-pair groups, single pairs, column W - 1.
template <Dir D>
KzrStatusCode Columns(const Job& job, const uint8_t* in, ptrdiff_t inStep, uint8_t* out, ptrdiff_t outStep) {
    KzrStatusCode st = RealColumn<D>(job, in, inStep, out, outStep, OutAt(job, 0));
    if (st != kzrStsNoErr) return st;

    const size_t last = job.w - 1;
    size_t c = 1;
    if (job.lanes) {
        // Full groups, shared among threads when parallel, then the
        // remaining pairs as one narrower group.
        const size_t pairs = (last - 1) / 2, groups = pairs / kLanePairs;
        auto run = [&](size_t g, uint8_t* area, size_t count) {
            const size_t col = 1 + 2 * kLanePairs * g;
            LaneGroup<D>(job.colCx, job.h, Col(in, col), inStep, out, outStep, OutAt(job, col), job.turn, area,
                         (int)count);
        };
        if (job.parallel) {
            st = Shared(job, groups, [&](int t, size_t first, size_t end) {
                for (size_t g = first; g < end; ++g) run(g, job.area(t), kLanePairs);
            });
            if (st != kzrStsNoErr) return st;
        } else {
            for (size_t g = 0; g < groups; ++g) run(g, job.base, kLanePairs);
        }
        if (pairs > groups * kLanePairs) run(groups, job.base, pairs - groups * kLanePairs);
        return RealColumn<D>(job, Col(in, last), inStep, out, outStep, OutAt(job, last));
    } else if (job.parallel) {
        const size_t groups = last / 16;
        st = Shared(job, groups, [&](int t, size_t first, size_t end) {
            for (size_t g = first; g < end; ++g) {
                const size_t col = 1 + 16 * g;
                const KzrStatusCode s =
                    Group<D, 8>(job, Col(in, col), inStep, OutCol(job, out, col), outStep, job.area(t), true);
                if (s != kzrStsNoErr) job.status()[t] = s;
            }
        });
        if (st != kzrStsNoErr) return st;
        c = 16 * groups + 1;
    } else if (job.w > 450 && job.h > 450) {
        for (; c <= (last & ~(size_t)15); c += 16) {
            st = Group<D, 8>(job, Col(in, c), inStep, OutCol(job, out, c), outStep, job.base, false);
            if (st != kzrStsNoErr) return st;
        }
    }
    for (; c <= (last & ~(size_t)7); c += 8) {
        st = Group<D, 4>(job, Col(in, c), inStep, OutCol(job, out, c), outStep, job.base, false);
        if (st != kzrStsNoErr) return st;
    }
    for (c = (last & ~(size_t)7) + 1; c < last; c += 2) {
        st = Group<D, 1>(job, Col(in, c), inStep, OutCol(job, out, c), outStep, job.base, false);
        if (st != kzrStsNoErr) return st;
    }
    return RealColumn<D>(job, Col(in, last), inStep, out, outStep, OutAt(job, last));
}

// A record made by another build holds that build's 1-D records: usable
// here only when this build's 1-D transforms can read every one of them.
inline bool OneDimRecordsReadable(const Record& r) {
    auto readable = [](const void* spec, int32_t ident) {
        return fft::Readable(static_cast<const fft::Record*>(spec), ident);
    };
    return readable(r.row, fft::kIdReal) && readable(r.colComplex, fft::kIdComplex) &&
           (r.colReal == nullptr || readable(r.colReal, fft::kIdReal));
}

template <Dir D>
KzrStatusCode Transform(const float* pSrc, int srcStep, float* pDst, int dstStep, const KzrFft2DRealSpec* spec,
                        uint8_t* pBuffer) {
    const Record* r = reinterpret_cast<const Record*>(spec);
    if (r == nullptr) return kzrStsNullPtrErr;
    if (r->id != kId || !OneDimRecordsReadable(*r)) return kzrStsContextMatchErr;
    if (pSrc == nullptr || pDst == nullptr) return kzrStsNullPtrErr;
    if (srcStep < 1 || dstStep < 1) return kzrStsStepErr;

    Buffer buffer;
    Job job;
    job.base = buffer.Acquire(pBuffer, *r);
    if (job.base == nullptr) return kzrStsMemAllocErr;
    job.row = r->row;
    job.colReal = r->colReal != nullptr ? r->colReal : r->row;
    job.colCx = r->colComplex;
    job.w = (size_t)1 << r->orderX;
    job.h = (size_t)1 << r->orderY;
    job.areaBytes = (size_t)r->workBytes;
    job.threads = r->threadCount;
    job.parallel = job.threads > 1 && job.w > 290 && job.h > 290;
    // Four-pair lane groups (the SSE builds) visit every row twice as often
    // as the eight-pair copies; from 1024 rows the copies are the cheaper of
    // the two for them.
    job.lanes = fft::ComplexPath(r->orderY) == fft::Path::Radix4 && (kLanePairs == 8 || job.h < 1024);
    job.permRows = D == Dir::Inv && pSrc != pDst;
    // From 512 columns the lane groups' stores to rows a multiple of 2 or
    // 4 KiB apart crowd a few cache sets: the columns then write turned
    // rows, which the rows' inverse reads back straight.
    job.turn = {0, -1};
    if (job.permRows && job.lanes && job.w >= 512) {
        const ptrdiff_t bytes = 4 * (ptrdiff_t)job.w;
        job.turn = {bytes / 64 - 1, bytes - 1};
    }

    const uint8_t* src = Bytes(pSrc);
    uint8_t* dst = Bytes(pDst);
    if (job.h == 1) return Real1D<D>(pSrc, pDst, job.row, job.base);
    if (job.w == 1) {
        if (srcStep == 4 && dstStep == 4) return Real1D<D>(pSrc, pDst, job.colReal, job.base);
        return RealColumn<D>(job, src, srcStep, dst, dstStep, 0);
    }
    if (D == Dir::Fwd) {
        const KzrStatusCode st = Rows<D>(job, src, srcStep, dst, dstStep);
        if (st != kzrStsNoErr) return st;
        return Columns<D>(job, dst, dstStep, dst, dstStep);
    }
    const KzrStatusCode st = Columns<D>(job, src, srcStep, dst, dstStep);
    if (st != kzrStsNoErr) return st;
    return Rows<D>(job, dst, dstStep, dst, dstStep);
}

}  // namespace
}  // namespace fft2d
KZR_END

namespace f2 = kzr::KZR_BUILD::fft2d;

extern "C" {

KZRAPI KzrStatusCode KZR_FN(kzriFFTFwd_RToPack_32f_C1R)(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                                         const KzrFft2DRealSpec* pSpec, uint8_t* pBuffer) {
    return f2::Transform<f2::Dir::Fwd>(pSrc, srcStep, pDst, dstStep, pSpec, pBuffer);
}

KZRAPI KzrStatusCode KZR_FN(kzriFFTInv_PackToR_32f_C1R)(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                                         const KzrFft2DRealSpec* pSpec, uint8_t* pBuffer) {
    return f2::Transform<f2::Dir::Inv>(pSrc, srcStep, pDst, dstStep, pSpec, pBuffer);
}

KZRAPI void KZR_FN(kzri_cDftMerge_32fc)(const float* pSrc, int srcStep, KzrComplex32f* pDst, int len) {
    if (len > 0) f2::Gather<8>(f2::Bytes(pSrc), srcStep, pDst, (size_t)len);
}

KZRAPI void KZR_FN(kzri_cDftSplit_32fc)(float* pDst, int dstStep, const KzrComplex32f* pSrc, int len) {
    if (len > 0) f2::Scatter<8>(f2::Bytes(pDst), dstStep, pSrc, (size_t)len);
}

}  // extern "C"
