// Processor class, core count, cache size and clock decisions over register
// values of processors other than the one at hand.
#include <initializer_list>

#include "kzr_core.h"
#include "kzrtest.h"

namespace {

using namespace kzr::core;

// Record words that the classification reads.
enum { kSse = 9, kSse2 = 10, kHt = 11, kSse3 = 12, kLm64 = 13, kSsse3 = 14, kCores = 15,
       kSse41 = 16, kSse42 = 17, kMovbe = 20, kAvx = 21 };

KzrCpuIdentRecord Ident(int family, int model, int extModel, int extFamily,
                        std::initializer_list<int> features, int cores = 1) {
    KzrCpuIdentRecord r = {};
    r.word[0] = family;
    r.word[2] = model;
    r.word[19] = extModel;
    r.word[18] = extFamily;
    r.word[kCores] = cores;
    for (int w : features) r.word[w] = 1;
    return r;
}

TEST(CpuTypeTest, VendorRules) {
    const struct {
        KzrCpuIdentRecord id;
        int32_t code;
    } cases[] = {
        {Ident(5, 1, 0, 0, {}), 1},
        {Ident(5, 2, 0, 0, {kSse}), 1},
        {Ident(5, 4, 1, 0, {}), 2},  // the extended model counts only for families 6 and 15
        {Ident(6, 1, 0, 0, {}), 3},
        {Ident(6, 6, 0, 0, {}), 4},
        {Ident(6, 11, 0, 0, {kSse}), 5},
        {Ident(6, 13, 0, 0, {kSse, kSse2}), 9},
        {Ident(6, 14, 0, 0, {kSse3}, 1), 10},
        {Ident(6, 14, 0, 0, {kSse3}, 2), 11},
        {Ident(6, 15, 0, 0, {kSse3, kSsse3}, 2), 33},
        {Ident(6, 15, 0, 0, {kSse3, kSsse3}, 4), 34},
        {Ident(6, 15, 0, 0, {kSse2, kSse3}, 2), 66},  // model 15 without SSSE3: by features
        {Ident(6, 7, 1, 0, {kSse41}), 35},             // model 23
        {Ident(6, 7, 1, 0, {kSse3, kSsse3}), 67},
        {Ident(6, 10, 1, 0, {kSse41, kSse42}), 37},    // model 26
        {Ident(6, 10, 1, 0, {kSse41, kSse42, kAvx}), 70},
        {Ident(6, 10, 1, 0, {kSse41}), 68},
        {Ident(6, 12, 1, 0, {kSsse3, kMovbe}), 36},    // model 28
        {Ident(6, 12, 1, 0, {kSsse3}), 67},
        {Ident(15, 2, 0, 0, {kSse2}), 6},
        {Ident(15, 2, 0, 0, {kSse2, kHt}), 7},
        {Ident(15, 3, 0, 0, {kSse3}), 8},
        {Ident(15, 4, 0, 0, {kSse3, kLm64}), 32},
        {Ident(15, 4, 0, 1, {kSse2, kSse3, kLm64}), 66},  // extended family: by features
        {Ident(15, 4, 0, 6, {kLm64}), 96},
        {Ident(6, 5, 3, 0, {kSse, kSse2, kSse3, kSsse3, kSse41, kSse42}), 69},  // model 53
        {Ident(7, 1, 0, 0, {}), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.code, CpuTypeFromIdent(c.id, true))
            << "family " << c.id.word[0] << " model " << c.id.word[2] << " ext " << c.id.word[19];
}

TEST(CpuTypeTest, OtherVendorsByFeatures) {
    const struct {
        KzrCpuIdentRecord id;
        int32_t code;
    } cases[] = {
        // AVX counts without the operating-system test.
        {Ident(6, 10, 1, 0, {kSse2, kSse41, kSse42, kAvx}), 70},
        {Ident(6, 10, 1, 0, {kSse2, kSse41, kSse42}), 69},
        {Ident(6, 14, 0, 0, {kSse2, kSse3}, 1), 66},
        {Ident(6, 15, 0, 0, {kSse2, kSse3, kSsse3}, 2), 67},
        {Ident(15, 2, 0, 0, {kSse, kSse2}), 65},
        {Ident(5, 1, 0, 0, {kSse}), 64},
        {Ident(5, 1, 0, 0, {kLm64}), 96},
        {Ident(5, 1, 0, 0, {}), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.code, CpuTypeFromIdent(c.id, false));
}

TEST(CpuTypeTest, LiveProcessorFollowsItsRecord) {
    KzrCpuIdentRecord id = {};
    kzr_get_zeltor_ident(&id);
    EXPECT_EQ(CpuTypeFromIdent(id, kzr_is_GenuineDravn() != 0), kzrGetCpuType());
}

TEST(CoresTest, FromLeafValues) {
    const uint32_t leaf4FourCores = (3u << 26) | 0x121;
    const uint32_t kCAMD = 0x444D4163u;
    const struct {
        bool dravn;
        CoreLeaves l;
        int32_t cores;
    } cases[] = {
        {true, {3, 0, leaf4FourCores, 0, 0, 0, 0}, 1},
        {true, {0x80000001u, 0, leaf4FourCores, 0, 0, 0, 0}, 1},  // a negative largest leaf
        {true, {10, 0, leaf4FourCores, 0, 0, 0, 0}, 4},
        {true, {11, 0, leaf4FourCores, 0, 0, 0, 0}, 4},            // leaf 11 EBX 0: leaf 4
        {true, {11, 0, leaf4FourCores, 2, 0x10010, 0, 0}, 8},     // 16 threads, two per core
        {true, {11, 0, leaf4FourCores, 1, 0x0006, 0, 0}, 6},
        {true, {11, 0, leaf4FourCores, 2, 0, 0, 0}, 1},           // no second level: still a core
        {false, {13, kCAMD, 0, 0, 0, 0x80000008u, 0x0F}, 16},
        {false, {13, kCAMD, 0, 0, 0, 0x8000001Fu, 0x3}, 4},
        {false, {13, kCAMD, 0, 0, 0, 0x80000007u, 0x0F}, 1},
        {false, {13, 0x6C65746Eu, 0, 0, 0, 0x80000008u, 0x0F}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.cores, CoresOnDie(c.dravn, c.l)) << c.l.maxLeaf;
}

TEST(CacheTableTest, LayoutAndOrder) {
    const auto& e = tableCache.entry;
    EXPECT_EQ(0xECu, e[0][0]);
    EXPECT_EQ(24u << 20, e[0][1]);
    EXPECT_EQ(0x48u, e[17][0]);
    EXPECT_EQ(3u << 20, e[17][1]);
    EXPECT_EQ(0x43u, e[42][0]);
    EXPECT_EQ(512u << 10, e[42][1]);
    EXPECT_EQ(0x3Du, e[43][0]);
    EXPECT_EQ(384u << 10, e[43][1]);
    EXPECT_EQ(0x41u, e[54][0]);
    EXPECT_EQ(128u << 10, e[54][1]);
    EXPECT_EQ(0u, e[55][0]);
    bool seen[256] = {};
    for (int i = 0; i < 55; ++i) {
        EXPECT_FALSE(seen[e[i][0]]) << i;
        seen[e[i][0]] = true;
        if (i > 0) EXPECT_LE(e[i][1], e[i - 1][1]) << i;  // largest first
    }
}

TEST(CacheSizeTest, Leaf2Descriptors) {
    const uint32_t* t = &tableCache.entry[0][0];
    const struct {
        uint32_t regs[4];
        int32_t size;
    } cases[] = {
        {{0x00000001, 0, 0, 0x2C000049}, 4 << 20},        // 0x2C is not in the table
        {{0x44000001, 0, 0, 0}, 1 << 20},                 // a descriptor in EAX byte 3
        {{0x41000001, 0, 0xEC, 0}, 24 << 20},             // the table order decides
        {{0x00000001, 0x8000004D, 0x41, 0}, 128 << 10},   // bit 31: no descriptors
        {{0x80004D01u, 0, 0, 0x3A}, 192 << 10},
        {{0x00000002, 0, 0, 0x49}, -1},                   // AL must be 1
        {{0x80000001u, 0x80000049u, 0x8000004Du, 0x80000043u}, -1},
        {{0x00000001, 0x2C, 0xB4F0, 0}, -1},              // nothing known
    };
    for (const auto& c : cases) EXPECT_EQ(c.size, CacheSizeFromLeaf2(c.regs, t)) << std::hex << c.regs[0];

    // A caller's own table is scanned to its zero descriptor.
    const uint32_t own[][2] = {{0x10, 7}, {0x49, 5}, {0, 0}, {0x2C, 9}};
    const uint32_t regs[4] = {1, 0x2C, 0x49, 0};
    EXPECT_EQ(5, CacheSizeFromLeaf2(regs, &own[0][0]));
}

// Leaf-4 registers of one cache: type 1 data, 2 instruction, 3 unified.
struct Leaf4 {
    uint32_t r[4];
};
Leaf4 Cache(uint32_t type, uint32_t ways, uint32_t partitions, uint32_t line, uint32_t sets) {
    return {{type | (1u << 5), ((ways - 1) << 22) | ((partitions - 1) << 12) | (line - 1), sets - 1, 0}};
}

TEST(CacheSizeTest, Leaf4LargestDataOrUnifiedCache) {
    const uint32_t (*none)[4] = nullptr;
    EXPECT_EQ(0, LargestLeaf4Cache(none, 0));
    {
        const Leaf4 l[] = {Cache(1, 8, 1, 64, 64), Cache(2, 8, 1, 64, 64),
                           Cache(3, 4, 1, 64, 1024), Cache(3, 16, 1, 64, 8192), {{0, 0, 0, 0}}};
        EXPECT_EQ(8388608, LargestLeaf4Cache(&l[0].r, 5));
    }
    {
        // An instruction cache never counts; the list ends at type 0.
        const Leaf4 l[] = {Cache(2, 16, 1, 64, 1024), Cache(1, 8, 2, 32, 64), {{0, 0, 0, 0}},
                           Cache(3, 16, 1, 64, 16384)};
        EXPECT_EQ(32768, LargestLeaf4Cache(&l[0].r, 4));
    }
    {
        const Leaf4 l[] = {Cache(2, 8, 1, 64, 64), {{0, 0, 0, 0}}};
        EXPECT_EQ(0, LargestLeaf4Cache(&l[0].r, 2));
    }
    {
        // Sizes past the int32 range are reported as the largest int32.
        const Leaf4 l[] = {Cache(3, 1024, 1024, 4096, 2)};
        EXPECT_EQ(0x7FFFFFFF, LargestLeaf4Cache(&l[0].r, 1));
    }
}

TEST(CacheSizeTest, QueryRunsOnceAndNullDoesNotCount) {
    const int32_t savedStatus = ownStatus, savedSize = cacheSize;
    ownStatus = 1;
    cacheSize = 0;
    EXPECT_EQ(kzrStsNullPtrErr, kzrGetMaxCacheSizeB(nullptr));
    EXPECT_EQ(1, ownStatus);

    int size = -5;
    const KzrStatusCode st = kzrGetMaxCacheSizeB(&size);
    EXPECT_NE(1, st);  // the query ran (its outcome by vendor: test_cpuinfo)
    EXPECT_EQ(st, ownStatus);
    EXPECT_EQ(size, cacheSize);

    // Later calls answer from the remembered result.
    ownStatus = kzrStsUnknownCacheSize;
    cacheSize = 123;
    size = 0;
    EXPECT_EQ(kzrStsUnknownCacheSize, kzrGetMaxCacheSizeB(&size));
    EXPECT_EQ(123, size);

    ownStatus = savedStatus;
    cacheSize = savedSize;
}

TEST(CpuFreqTest, MegahertzFromTwoSeconds) {
    EXPECT_EQ(2400, MhzFromCounts(2400000000ull, 2400000000ull));
    EXPECT_EQ(2000, MhzFromCounts(3000000000ull, 1000000000ull));
    // Single-precision sum: 1999999999 becomes 2e9 before the division.
    EXPECT_EQ(2000, MhzFromCounts(1999999999ull, 1999999999ull));
    // Two exact floats whose exact sum, 4e9 - 128, rounds up to 4e9 as a float.
    EXPECT_EQ(2000, MhzFromCounts(2147483648ull, 1852516224ull));
    EXPECT_EQ(2400, MhzFromCounts(2400999999ull, 2400999999ull));  // truncated
    EXPECT_EQ(0, MhzFromCounts(999999, 999999));
}

}  // namespace
