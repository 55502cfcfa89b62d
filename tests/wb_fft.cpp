// FFT records from the inside: the byte counts of every path on every build
// (the worked examples, exact on the 32-bit target where the header is 84
// bytes), and records of the in-cache orders, whose tables are built ahead of
// their cores: where each table lies, that everything stays inside the block
// GetSize asks for at its worst alignment, and the order-11 record with no
// initialisation memory.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kzrtest.h"
#include "test_fft.h"

#define KZR_DECLARE_FFT_RECORDS(b)                                                                 \
    namespace kzr {                                                                                \
    namespace b {                                                                                  \
    namespace fft {                                                                                \
    struct SizeSet {                                                                               \
        int64_t spec, init, work;                                                                  \
    };                                                                                             \
    SizeSet ComplexRecordSizes(int order);                                                         \
    SizeSet RealRecordSizes(int order);                                                            \
    KzrStatusCode InitForTables(bool real, void** result, int order, int flag, int hint,           \
                                uint8_t* specMem, uint8_t* initMem);                               \
    }                                                                                              \
    }                                                                                              \
    }
KZR_DECLARE_FFT_RECORDS(j2)
KZR_DECLARE_FFT_RECORDS(j4)
KZR_DECLARE_FFT_RECORDS(j5)
KZR_DECLARE_FFT_RECORDS(j6)
KZR_DECLARE_FFT_RECORDS(j7)

namespace {

struct Sizes {
    int64_t spec, init, work;
};

struct Fns {
    int id;
    Sizes (*complexSizes)(int);
    Sizes (*realSizes)(int);
    KzrStatusCode (*init)(bool, void**, int, int, int, uint8_t*, uint8_t*);
    int32_t* (*bitRevNorm)(int, int32_t*);
    KzrStatusCode (*bufC)(const KzrFftComplexSpec*, int*);
    KzrStatusCode (*bufR)(const KzrFftRealSpec*, int*);
    // Largest complex order of the in-cache tables (the core, or on j5 and
    // j2 the bit reversal and in-place core of order 15).
    int InCacheMax() const { return id == 7 ? 18 : (id == 6 || id == 4) ? 12 : 15; }
    int InCacheMin() const { return id == 7 ? 7 : 6; }
};

#define KZR_FFT_FNS(b, n)                                                                            \
    Fns {                                                                                            \
        n,                                                                                           \
            [](int o) {                                                                              \
                const auto s = kzr::b::fft::ComplexRecordSizes(o);                                   \
                return Sizes{s.spec, s.init, s.work};                                                \
            },                                                                                       \
            [](int o) {                                                                              \
                const auto s = kzr::b::fft::RealRecordSizes(o);                                      \
                return Sizes{s.spec, s.init, s.work};                                                \
            },                                                                                       \
            kzr::b::fft::InitForTables, b##_kzrs_initTabBitRevNorm, b##_kzrsFFTGetBufSize_C_32fc,    \
            b##_kzrsFFTGetBufSize_R_32f                                                              \
    }

// Every build; each is called only where the processor runs it (its code
// uses the build's instruction encodings throughout).
const Fns kFns[] = {KZR_FFT_FNS(j2, 2), KZR_FFT_FNS(j4, 4), KZR_FFT_FNS(j5, 5), KZR_FFT_FNS(j6, 6),
                    KZR_FFT_FNS(j7, 7)};

bool Runs(int id) {
    for (const kzrtest::Build& b : kzrtest::SupportedBuilds())
        if (b.id == id) return true;
    return false;
}

// Record bytes beyond the 32-bit sizes (8-byte pointer words).
constexpr int64_t kExtra = sizeof(void*) == 4 ? 0 : 64;

void ExpectSizes(const Sizes& got, int64_t spec, int64_t init, int64_t work, const std::string& what) {
    EXPECT_EQ(spec + kExtra, got.spec) << what;
    EXPECT_EQ(init, got.init) << what;
    EXPECT_EQ(work, got.work) << what;
}

TEST(FftRecordSizes, WorkedExamples) {
    for (const Fns& f : kFns) {
        if (!Runs(f.id)) continue;
        const std::string b = "j" + std::to_string(f.id);
        ExpectSizes(f.complexSizes(0), 116, 0, 0, b + " complex 0");
        ExpectSizes(f.realSizes(4), 116, 0, 0, b + " real 4");
        ExpectSizes(f.realSizes(5), 256, 0, 0, b + " real 5");
        // In-cache orders: 9N + 192 bytes for N >= 32, work 8N (+32).
        ExpectSizes(f.complexSizes(7), 1344, 0, 1056, b + " complex 7");
        ExpectSizes(f.complexSizes(11), 18624, 2112, 16416, b + " complex 11");
        ExpectSizes(f.realSizes(8), 1216 + 1024 + 128, 0, 1056, b + " real 8");
        ExpectSizes(f.complexSizes(12), 9 * 4096 + 192, 4096 + 64, 8 * 4096 + 32, b + " complex 12");
    }
    const Fns& j7 = kFns[4];
    if (Runs(7)) {
        ExpectSizes(j7.complexSizes(6), 116, 0, 0, "j7 complex 6");
        ExpectSizes(j7.realSizes(7), 4 * 128 + 128, 0, 0, "j7 real 7");
        // Real order 18 on j7: the two-level recombination tables (16384 + N/256).
        ExpectSizes(j7.realSizes(18), 9 * 131072 + 64 + 16384 + 1024 + 128, 262144 + 64, 8 * 131072 + 32,
                    "j7 real 18");
        ExpectSizes(j7.realSizes(17), 9 * 65536 + 64 + 4 * 131072 + 128, 131072 + 64, 8 * 65536 + 32, "j7 real 17");
        // j7 complex 19 takes the large path: core table of order 15, one level,
        // tiled bit reversal; the base table in the initialisation buffer.
        const int64_t n19 = 1 << 19;
        ExpectSizes(j7.complexSizes(19), (8 << 15) + 32 + 4 * n19 + 4 * n19 / 4096 + 4128 + 128, n19 + 64,
                    262144 + 32, "j7 complex 19");
    }
    // Other builds: complex 6 is in-cache; j6 complex 13 the two-thread path.
    if (Runs(2)) ExpectSizes(kFns[0].complexSizes(6), 9 * 64 + 192, 0, 512 + 32, "j2 complex 6");
    if (Runs(6)) {
        ExpectSizes(kFns[3].complexSizes(13), 9 * 8192 + 192, 8192 + 64, 8 * 8192 + 32, "j6 complex 13");
        ExpectSizes(kFns[3].realSizes(14), 9 * 8192 + 192 - 128 + 4 * 16384 + 128, 16384 + 64, 8 * 8192 + 32,
                    "j6 real 14");
    }
    // The real query accepts order 29 (a large complex part of order 28).
    for (const Fns& f : kFns) {
        if (!Runs(f.id)) continue;
        const Sizes s = f.realSizes(29);
        EXPECT_GT(s.spec, (int64_t)1 << 30);
        EXPECT_LE(s.spec, INT32_MAX);
        EXPECT_EQ(((int64_t)1 << 29) + 64, s.init);
    }
}

// A block of `size` bytes starting `offset` bytes past a 32-byte boundary,
// between canary bytes; the region ends at a guard page.
class Block {
public:
    Block(int64_t size, int offset) : size_(size), offset_(offset), region_((size_t)size + 96) {
        base_ = static_cast<uint8_t*>(region_.data());
        memset(base_, kCanary, (size_t)size + 96);
        start_ = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base_) + 31) & ~(uintptr_t)31) + offset;
    }
    uint8_t* data() { return start_; }
    bool Untouched() const {
        for (uint8_t* p = base_; p < start_; ++p)
            if (*p != kCanary) return false;
        for (uint8_t* p = start_ + size_; p < base_ + size_ + 96; ++p)
            if (*p != kCanary) return false;
        return true;
    }

private:
    static constexpr uint8_t kCanary = 0x5C;
    int64_t size_;
    int offset_;
    kzrtest::GuardedRegion region_;
    uint8_t* base_;
    uint8_t* start_;
};

using fftt::PtrWord;
using fftt::Word;

// A record built by Init in blocks of exactly the bytes GetSize gives (the
// record block starting specOffset bytes past a 32-byte boundary, the
// initialisation buffer initOffset), with a check that nothing outside them
// was written.
class BlockRecord {
public:
    BlockRecord(const Fns& f, bool real, int order, int flag, int hint, int specOffset, int initOffset)
        : sizes_(real ? f.realSizes(order) : f.complexSizes(order)),
          spec_(sizes_.spec, specOffset),
          init_(sizes_.init, initOffset) {
        status = f.init(real, &rec_, order, flag, hint, spec_.data(), sizes_.init > 0 ? init_.data() : nullptr);
        EXPECT_TRUE(spec_.Untouched()) << "record block overrun";
        EXPECT_TRUE(init_.Untouched()) << "initialisation buffer overrun";
    }
    uint8_t* header() const { return static_cast<uint8_t*>(rec_); }
    // The end of the record block.
    uint8_t* end() { return spec_.data() + sizes_.spec; }
    KzrStatusCode status;

private:
    Sizes sizes_;
    Block spec_, init_;
    void* rec_ = nullptr;
};

// Records of the in-cache orders, complex and real: the bit-reversal table
// right behind the header, the core table at the next 32-byte boundary, the
// recombination tables after it, and not a byte outside the block even when
// the block starts one byte past a 32-byte boundary.
TEST(FftRecordTables, InCacheRecordsStayInTheirBlock) {
    const size_t header = sizeof(void*) == 4 ? 84 : 136;
    for (const Fns& f : kFns) {
        if (!Runs(f.id)) continue;
        const std::string b = "j" + std::to_string(f.id);
        const int maxOrder = kzrtest::ReducedData() ? 12 : 15;
        for (bool real : {false, true})
            for (int c = f.InCacheMin(); c <= std::min(maxOrder, f.InCacheMax()); ++c) {
                const int order = real ? c + 1 : c;
                SCOPED_TRACE(b + (real ? " real " : " complex ") + std::to_string(order));
                for (int offset : {1, 0}) {
                    const BlockRecord rec(f, real, order, kzrFftScaleInv, 9, offset, offset);
                    ASSERT_EQ(kzrStsNoErr, rec.status);
                    uint8_t* h = rec.header();
                    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(h) % 32);
                    EXPECT_EQ(real ? 6 : 4, Word(h, 0));
                    EXPECT_EQ(8 << c, Word(h, 6));
                    int32_t* bitRev = static_cast<int32_t*>(PtrWord(h, 9));
                    EXPECT_EQ(h + header, reinterpret_cast<uint8_t*>(bitRev));
                    // The tables as the builders write them.
                    std::vector<int32_t> br((1 << c) / 4 + 16);
                    f.bitRevNorm(c, br.data());
                    EXPECT_EQ(0, memcmp(br.data(), bitRev, 4 * ((1 << c) / 4 + 1)));
                    uint8_t* tw = static_cast<uint8_t*>(PtrWord(h, 10));
                    EXPECT_EQ(reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(bitRev + (1 << c) / 4 + 1) + 31) & ~(uintptr_t)31), tw);
                    if (real) {
                        uint8_t* rr = static_cast<uint8_t*>(PtrWord(h, 13));
                        EXPECT_EQ(tw + (8 << c), rr);
                        EXPECT_LT(rr, static_cast<uint8_t*>(PtrWord(h, 14)));
                    } else {
                        EXPECT_EQ(nullptr, PtrWord(h, 13));
                    }
                    // Word 12 and words 15 to 17 are never set.
                    for (int w : {11, 12, 15, 16, 17, 18, 19}) EXPECT_EQ(nullptr, PtrWord(h, w)) << "word " << w;
                }
            }
    }
}

// Records of the two-thread path (j6, j4; complex orders 13 to 17, real 14 to
// 18): behind the header the bit-reversal table and the core twiddle table of
// the quarter order (words 9 and 10), the final pass's table at word 10 plus
// 2N bytes (word 11), the recombination tables after 6N more bytes for real
// records; work bytes 8N, the thread count of the record at word 8; not a
// byte outside the block.
TEST(FftRecordTables, TwoThreadRecordsStayInTheirBlock) {
    const size_t header = sizeof(void*) == 4 ? 84 : 136;
    int savedThreads = 1;
    kzrGetNumThreads(&savedThreads);
    for (const Fns& f : kFns) {
        if (!Runs(f.id) || (f.id != 6 && f.id != 4)) continue;
        const std::string b = "j" + std::to_string(f.id);
        for (bool real : {false, true})
            for (int c = 13; c <= (kzrtest::ReducedData() ? 13 : 17); ++c) {
                const int order = real ? c + 1 : c;
                const int64_t n = (int64_t)1 << c;
                SCOPED_TRACE(b + (real ? " real " : " complex ") + std::to_string(order));
                for (int threads : {1, 3}) {
                    kzrSetNumThreads(threads);
                    const BlockRecord rec(f, real, order, kzrFftScaleFwd, 0, threads == 1 ? 1 : 0, 1);
                    ASSERT_EQ(kzrStsNoErr, rec.status);
                    uint8_t* h = rec.header();
                    EXPECT_EQ(8 * n, Word(h, 6));
                    EXPECT_EQ(threads == 1 ? 1 : 2, Word(h, 8));
                    int32_t* bitRev = static_cast<int32_t*>(PtrWord(h, 9));
                    EXPECT_EQ(h + header, reinterpret_cast<uint8_t*>(bitRev));
                    std::vector<int32_t> br(n / 16 + 16);
                    f.bitRevNorm(c - 2, br.data());
                    EXPECT_EQ(0, memcmp(br.data(), bitRev, 4 * (n / 16 + 1)));
                    uint8_t* tw = static_cast<uint8_t*>(PtrWord(h, 10));
                    EXPECT_EQ(reinterpret_cast<uint8_t*>(
                                  (reinterpret_cast<uintptr_t>(bitRev + n / 16 + 1) + 31) & ~(uintptr_t)31),
                              tw);
                    uint8_t* last = static_cast<uint8_t*>(PtrWord(h, 11));
                    EXPECT_EQ(tw + 2 * n, last);
                    if (real) EXPECT_EQ(last + 6 * n, static_cast<uint8_t*>(PtrWord(h, 13)));
                    for (int w : {12, 15, 16, 17, 18, 19}) EXPECT_EQ(nullptr, PtrWord(h, w)) << "word " << w;
                }
            }
    }
    kzrSetNumThreads(savedThreads);
}

// Above order 10 the base sine table goes into the initialisation memory;
// without it Init fails with a null-pointer status, writes no result and
// leaves a block that no function takes for a record.
TEST(FftRecordTables, OrderElevenNeedsInitialisationMemory) {
    for (const Fns& f : kFns) {
        if (!Runs(f.id)) continue;
        const std::string b = "j" + std::to_string(f.id);
        for (bool real : {false, true}) {
            SCOPED_TRACE(b + (real ? " real" : " complex"));
            const int order = 11;
            const Sizes s = real ? f.realSizes(order) : f.complexSizes(order);
            std::vector<uint8_t> spec((size_t)s.spec);
            void* rec = &spec;
            EXPECT_EQ(kzrStsNullPtrErr, f.init(real, &rec, order, kzrFftScaleFwd, 0, spec.data(), nullptr));
            EXPECT_EQ(static_cast<void*>(&spec), rec);
            uint8_t* h = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(spec.data()) + 31) & ~(uintptr_t)31);
            EXPECT_EQ(0, Word(h, 0));
            int size = -1;
            EXPECT_EQ(kzrStsContextMatchErr, real ? f.bufR(reinterpret_cast<KzrFftRealSpec*>(h), &size)
                                                  : f.bufC(reinterpret_cast<KzrFftComplexSpec*>(h), &size));
            // Order 10 never looks at it.
            const Sizes s10 = real ? f.realSizes(10) : f.complexSizes(10);
            std::vector<uint8_t> spec10((size_t)s10.spec);
            EXPECT_EQ(0, s10.init);
            EXPECT_EQ(kzrStsNoErr, f.init(real, &rec, 10, kzrFftScaleFwd, 0, spec10.data(), nullptr));
        }
    }
}

// Records of the large path: the bit-reversal table behind the header (the
// tile table and the in-tile table from the tiled order), the core table of
// the innermost sub-order at the next 32-byte boundary (word 10), the level
// tables after it (word 19 when the order splits twice, then word 18, each
// 2^(order - 1) complex values), the recombination tables behind level 0;
// not a byte outside the block at either alignment.
TEST(FftRecordTables, LargeRecordsStayInTheirBlock) {
    const size_t header = sizeof(void*) == 4 ? 84 : 136;
    for (const Fns& f : kFns) {
        if (!Runs(f.id)) continue;
        const std::string b = "j" + std::to_string(f.id);
        const int from = f.id == 7 ? 19 : (f.id == 6 || f.id == 4) ? 18 : 16;
        const int tiledFrom = f.id == 7 || f.id == 6 || f.id == 4 ? 19 : 17;
        const int tile = f.id == 5 ? 5 : 6, limit = f.id == 7 ? 18 : (f.id == 6 || f.id == 4) ? 17 : 15;
        std::vector<int> orders = {from};
        if (!kzrtest::ReducedData()) orders.push_back(from + 1);
        if (!kzrtest::ReducedData() && sizeof(void*) == 8 && (f.id == 5 || f.id == 2)) orders.push_back(24);
        for (bool real : {false, true})
            for (int c : orders) {
                const int order = real ? c + 1 : c;
                SCOPED_TRACE(b + (real ? " real " : " complex ") + std::to_string(order));
                for (int offset : {1, 0}) {
                    const BlockRecord rec(f, real, order, kzrFftScaleInv, 0, offset, offset);
                    ASSERT_EQ(kzrStsNoErr, rec.status);
                    uint8_t* h = rec.header();
                    uint8_t* bitRev = static_cast<uint8_t*>(PtrWord(h, 9));
                    EXPECT_EQ(h + header, bitRev);
                    const int64_t brBytes =
                        c >= tiledFrom ? 4 * ((int64_t)1 << (c - 2 * tile)) + 4 * ((1 << (2 * tile)) / 4 + 1)
                                       : 4 * (((int64_t)1 << c) / 4 + 1);
                    uint8_t* tw = static_cast<uint8_t*>(PtrWord(h, 10));
                    EXPECT_EQ(reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(bitRev + brBytes) + 31) & ~(uintptr_t)31), tw);
                    // The split of the order and of its sub-order.
                    const int k0 = c == 24 ? 8 : (c == 20 && f.id != 7 && f.id != 6) || (c == 19 && f.id == 2) ? 6 : 4;
                    const int m0 = c - k0;
                    uint8_t* level0 = static_cast<uint8_t*>(PtrWord(h, 18));
                    if (m0 > limit) {
                        const int m1 = m0 - 4;  // orders 16 of j5 and j2 split in 16
                        uint8_t* level1 = static_cast<uint8_t*>(PtrWord(h, 19));
                        EXPECT_EQ(tw + (8 << m1), level1);
                        EXPECT_EQ(level1 + (4LL << m0), level0);
                    } else {
                        EXPECT_EQ(nullptr, PtrWord(h, 19));
                        EXPECT_EQ(tw + (8 << m0), level0);
                    }
                    if (real) EXPECT_EQ(level0 + (4LL << c), static_cast<uint8_t*>(PtrWord(h, 13)));
                    for (int w : {11, 12, 15, 16, 17}) EXPECT_EQ(nullptr, PtrWord(h, w)) << "word " << w;
                }
            }
    }
}

// What a record holds, whatever its address: the first nine header words,
// the pointer words 9 to 19 as offsets from the header (-1: null), the
// layout word (20), and the bytes from the header's end to the block's end.
struct RecordImage {
    int32_t words[9];
    int64_t offsets[11];
    uint32_t layout;
    std::vector<uint8_t> tables;
};

RecordImage ImageOf(BlockRecord& rec) {
    RecordImage im;
    uint8_t* h = rec.header();
    for (int i = 0; i < 9; ++i) im.words[i] = Word(h, i);
    for (int i = 9; i <= 19; ++i) {
        uint8_t* p = static_cast<uint8_t*>(PtrWord(h, i));
        im.offsets[i - 9] = p == nullptr ? -1 : p - h;
    }
    memcpy(&im.layout, h + (sizeof(void*) == 4 ? 80 : 128), 4);
    const size_t header = sizeof(void*) == 4 ? 84 : 136;
    im.tables.assign(h + header, rec.end());
    return im;
}

// The same header and the same tables; the shorter block's missing tail
// counts as the canary bytes that fill both blocks' unused parts.
bool SameTables(const RecordImage& a, const RecordImage& b) {
    if (memcmp(a.words, b.words, sizeof a.words) != 0 || memcmp(a.offsets, b.offsets, sizeof a.offsets) != 0)
        return false;
    const std::vector<uint8_t>& lo = a.tables.size() <= b.tables.size() ? a.tables : b.tables;
    const std::vector<uint8_t>& hi = a.tables.size() <= b.tables.size() ? b.tables : a.tables;
    if (memcmp(lo.data(), hi.data(), lo.size()) != 0) return false;
    return std::all_of(hi.begin() + (ptrdiff_t)lo.size(), hi.end(), [](uint8_t v) { return v == 0x5C; });
}

// Two builds write the same layout word for a kind and order exactly when
// they build the same record: the word is what lets a transform tell a
// record whose tables it can read from one laid out for another build.
// Every order of the in-cache and two-thread paths and the first orders of
// the large paths (natively; the in-cache orders with reduced data).
TEST(FftRecordTables, LayoutWordsAgreeExactlyWhereTheRecordsDo) {
    const int top = kzrtest::ReducedData() ? 13 : 21;
    for (bool real : {false, true})
        for (int order = 0; order <= top; ++order) {
            std::vector<std::pair<int, RecordImage>> images;
            for (const Fns& f : kFns) {
                if (!Runs(f.id)) continue;
                BlockRecord rec(f, real, order, kzrFftScaleInv, 0, 0, 0);
                ASSERT_EQ(kzrStsNoErr, rec.status);
                images.emplace_back(f.id, ImageOf(rec));
            }
            for (size_t i = 0; i < images.size(); ++i)
                for (size_t j = i + 1; j < images.size(); ++j) {
                    const RecordImage &a = images[i].second, &b = images[j].second;
                    EXPECT_EQ(SameTables(a, b), a.layout == b.layout)
                        << (real ? "real " : "complex ") << order << ": j" << images[i].first << " and j"
                        << images[j].first << ", layout words " << std::hex << a.layout << " and " << b.layout;
                }
        }
}

}  // namespace
