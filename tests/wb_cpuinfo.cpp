// Processor class, core count, cache size and clock decisions over register
// values of processors other than the one at hand.
#include <cpuid.h>
#include <string.h>

#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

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

// A processor other than the one at hand: the CPUID values the queries may
// read (other leaves read as zero) and the leaves they asked for.
struct FakeCpu {
    bool dravn = true;
    uint32_t maxLeaf = 0;
    uint32_t vendorEcx = 0;  // leaf 0 ECX of another vendor
    uint32_t leaf1[4] = {};
    uint32_t leaf2[4] = {};
    std::vector<std::vector<uint32_t>> leaf4;  // subleaves; the list ends at type 0
    uint32_t leaf4Eax0 = 0;                    // subleaf 0 EAX when leaf4 is empty
    uint32_t leaf11Ebx[2] = {};
    uint32_t maxExtLeaf = 0x80000000u;
    uint32_t ext1Edx = 0;
    uint32_t ext8Ecx = 0;
    std::set<std::pair<uint32_t, uint32_t>> asked;
};
FakeCpu* g_cpu = nullptr;

void FakeCpuid(uint32_t r[4], uint32_t leaf, uint32_t sub) {
    FakeCpu& c = *g_cpu;
    c.asked.insert({leaf, sub});
    r[0] = r[1] = r[2] = r[3] = 0;
    switch (leaf) {
        case 0:
            r[0] = c.maxLeaf;
            if (c.dravn) {
                memcpy(&r[1], "Genu", 4);
                memcpy(&r[3], "ineD", 4);
                memcpy(&r[2], "ravn", 4);
            } else {
                memcpy(&r[1], "Othe", 4);
                r[2] = c.vendorEcx;
            }
            break;
        case 1: memcpy(r, c.leaf1, sizeof c.leaf1); break;
        case 2: memcpy(r, c.leaf2, sizeof c.leaf2); break;
        case 4:
            if (sub < c.leaf4.size()) memcpy(r, c.leaf4[sub].data(), 16);
            else if (sub == 0) r[0] = c.leaf4Eax0;
            break;
        case 11: if (sub < 2) r[1] = c.leaf11Ebx[sub]; break;
        case 0x80000000u: r[0] = c.maxExtLeaf; break;
        case 0x80000001u: r[3] = c.ext1Edx; break;
        case 0x80000008u: r[2] = c.ext8Ecx; break;
        default: break;
    }
}

bool Asked(const FakeCpu& c, uint32_t leaf) {
    for (const auto& a : c.asked)
        if (a.first == leaf) return true;
    return false;
}

// Every word of the identification record from the CPUID values of two
// processors: one with every feature, a leaf-1 EAX whose fields all differ,
// leaf 4 and the extended leaf; one with half the features and neither leaf
// (word 8 untouched).
TEST(IdentRecordTest, WordsFromCpuidValues) {
    const uint32_t allEcx = (1u << 0) | (1u << 9) | (1u << 19) | (1u << 20) | (1u << 22) | (1u << 27) | (1u << 28);
    const uint32_t allEdx = (1u << 23) | (1u << 25) | (1u << 26) | (1u << 28);
    // Half of the features, each next to a missing one.
    const uint32_t someEcx = (1u << 0) | (1u << 19) | (1u << 27), someEdx = (1u << 23) | (1u << 26) | (1u << 28);
    const int32_t x = 0x5A5A5A5A;  // word 8: not written
    const struct {
        uint32_t maxLeaf, leaf1[4], leaf2[4], leaf4Eax, maxExt, ext1Edx;
        int32_t want[23];
    } cases[] = {
        {4, {0x05AC2B79, 3u << 16, allEcx, allEdx}, {0x11223301, 0x44, 0x55, 0x66778899}, 5u << 26,
         0x80000001u, 1u << 29,
         {0xB, 9, 7, 2, (int32_t)allEdx, 0x11223301, 0x66778899, 1, x, 1, 1, 1, 1, 1, 1, 6, 1, 1, 0x5A, 0xC, 1, 1, 1}},
        {3, {0x00001F00, 1u << 16, someEcx, someEdx}, {0x01, 0, 0, 0x7}, 5u << 26, 0x80000000u, 1u << 29,
         {0xF, 0, 0, 1, (int32_t)someEdx, 1, 7, 1, x, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        FakeCpu cpu;
        cpu.maxLeaf = c.maxLeaf;
        memcpy(cpu.leaf1, c.leaf1, sizeof cpu.leaf1);
        memcpy(cpu.leaf2, c.leaf2, sizeof cpu.leaf2);
        cpu.leaf4Eax0 = c.leaf4Eax;
        cpu.maxExtLeaf = c.maxExt;
        cpu.ext1Edx = c.ext1Edx;
        g_cpu = &cpu;
        KzrCpuIdentRecord rec;
        for (int32_t& w : rec.word) w = x;
        IdentRecordOf(FakeCpuid, &rec);
        for (int i = 0; i < 23; ++i) EXPECT_EQ(c.want[i], rec.word[i]) << "largest leaf " << c.maxLeaf << ", word " << i;
    }
    g_cpu = nullptr;
}

TEST(CoresTest, FromLeafValues) {
    const uint32_t leaf4FourCores = (3u << 26) | 0x121;
    const uint32_t kCoreCountVendor = 0x444D4163u;  // leaf 0 ECX of the vendor with leaf 0x80000008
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
        {false, {13, kCoreCountVendor, 0, 0, 0, 0x80000008u, 0x0F}, 16},
        {false, {13, kCoreCountVendor, 0, 0, 0, 0x8000001Fu, 0x3}, 4},
        {false, {13, kCoreCountVendor, 0, 0, 0, 0x80000007u, 0x0F}, 1},
        {false, {13, 0x12345678u, 0, 0, 0, 0x80000008u, 0x0F}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.cores, CoresOnDie(c.dravn, c.l)) << c.l.maxLeaf;
}

// The query reads the leaves its rule names: leaf 11 subleaf 1 for the
// logical processors in the package, leaf 11 only from a largest leaf of 11.
TEST(CoresTest, QueryReadsTheLeavesItsRuleNames) {
    const struct {
        bool dravn;
        uint32_t maxLeaf, vendorEcx, leaf4Eax, ebx0, ebx1, maxExt, ext8Ecx;
        int32_t cores;
        bool asks11;
    } cases[] = {
        {true, 11, 0, 3u << 26, 2, 0x10, 0x80000008u, 0, 8, true},  // 16 threads, two per core
        {true, 13, 0, 3u << 26, 1, 0x06, 0x80000008u, 0, 6, true},
        {true, 10, 0, 3u << 26, 2, 0x10, 0x80000008u, 0, 4, false},  // leaf 4
        {true, 3, 0, 3u << 26, 2, 0x10, 0x80000008u, 0, 1, false},
        {false, 13, 0x444D4163u, 0, 2, 0x10, 0x80000008u, 5, 6, false},
        {false, 13, 0x12345678u, 0, 2, 0x10, 0x80000008u, 5, 1, false},
    };
    for (const auto& c : cases) {
        FakeCpu cpu;
        cpu.dravn = c.dravn;
        cpu.maxLeaf = c.maxLeaf;
        cpu.vendorEcx = c.vendorEcx;
        cpu.leaf4Eax0 = c.leaf4Eax;
        cpu.leaf11Ebx[0] = c.ebx0;
        cpu.leaf11Ebx[1] = c.ebx1;
        cpu.maxExtLeaf = c.maxExt;
        cpu.ext8Ecx = c.ext8Ecx;
        g_cpu = &cpu;
        EXPECT_EQ(c.cores, CoresOnDieOf(FakeCpuid)) << "largest leaf " << c.maxLeaf << " dravn " << c.dravn;
        EXPECT_EQ(c.asks11, Asked(cpu, 11)) << "largest leaf " << c.maxLeaf;
        EXPECT_EQ(!c.dravn, Asked(cpu, 0x80000000u));
    }
    g_cpu = nullptr;
}

// The live answer is the decision over this processor's own CPUID values,
// read here independently of the library.
TEST(CoresTest, LiveCountIsTheDecisionOverRawCpuid) {
    unsigned a, b, c, d;
    __cpuid(0, a, b, c, d);
    const uint32_t leaf0[4] = {a, b, c, d};
    char vendor[12];
    memcpy(vendor, &b, 4);
    memcpy(vendor + 4, &d, 4);
    memcpy(vendor + 8, &c, 4);
    const bool dravn = memcmp(vendor, "GenuineDravn", 12) == 0;
    EXPECT_EQ(dravn, IsDravnVendor(leaf0));
    CoreLeaves l = {};
    l.maxLeaf = a;
    l.vendorEcx = c;
    if ((int32_t)a >= 4) {
        __cpuid_count(4, 0, a, b, c, d);
        l.leaf4Eax = a;
    }
    if ((int32_t)l.maxLeaf >= 11) {
        __cpuid_count(11, 0, a, b, c, d);
        l.leaf11Ebx0 = b;
        __cpuid_count(11, 1, a, b, c, d);
        l.leaf11Ebx1 = b;
    }
    __cpuid(0x80000000u, a, b, c, d);
    l.maxExtLeaf = a;
    if ((a & 0xF) >= 8) {
        __cpuid(0x80000008u, a, b, c, d);
        l.ext8Ecx = c;
    }
    EXPECT_EQ(CoresOnDie(dravn, l), kzrGetNumCoresOnDie()) << "vendor " << std::string(vendor, 12);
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

// The first query of a process, on processors with and without CPUID, by
// largest standard leaf (below 2: not supported; below 4: the leaf-2
// descriptors alone; else the leaf-4 list alone) and vendor.
TEST(CacheSizeTest, FirstQueryByLargestLeafAndVendor) {
    const uint32_t k4MiB = 0x49, k1MiB = 0x44, kUnknown = 0x2C;  // leaf-2 descriptors
    const Leaf4 l3 = Cache(3, 16, 1, 64, 8192), l1 = Cache(1, 8, 1, 64, 64);  // 8 MiB, 32 KiB
    const struct {
        bool hasCpuid;
        uint32_t maxLeaf;
        bool dravn;
        uint32_t descriptor;
        std::vector<Leaf4> leaf4;
        KzrStatusCode status;
        int32_t size;
        bool asks2, asks4;
    } cases[] = {
        {false, 13, true, k4MiB, {l1, l3}, kzrStsNotSupportedCpu, 0, false, false},
        {true, 0, true, k4MiB, {l1, l3}, kzrStsNotSupportedCpu, 0, false, false},
        {true, 1, true, k4MiB, {l1, l3}, kzrStsNotSupportedCpu, 0, false, false},
        {true, 13, false, k4MiB, {l1, l3}, kzrStsNotSupportedCpu, 0, false, false},
        {true, 2, false, k4MiB, {l1, l3}, kzrStsNotSupportedCpu, 0, false, false},
        {true, 2, true, k4MiB, {l1, l3}, kzrStsNoErr, 4 << 20, true, false},
        {true, 3, true, k1MiB, {l1, l3}, kzrStsNoErr, 1 << 20, true, false},
        {true, 3, true, kUnknown, {l1, l3}, kzrStsUnknownCacheSize, 0, true, false},
        {true, 4, true, k4MiB, {l1, l3}, kzrStsNoErr, 8 << 20, false, true},
        {true, 13, true, kUnknown, {l1}, kzrStsNoErr, 32 << 10, false, true},
        {true, 13, true, k4MiB, {}, kzrStsUnknownCacheSize, 0, false, true},
    };
    for (const auto& c : cases) {
        FakeCpu cpu;
        cpu.maxLeaf = c.maxLeaf;
        cpu.dravn = c.dravn;
        cpu.leaf2[0] = 1;
        cpu.leaf2[3] = c.descriptor;
        for (const Leaf4& l : c.leaf4) cpu.leaf4.push_back({l.r[0], l.r[1], l.r[2], l.r[3]});
        g_cpu = &cpu;
        int32_t size = -7;
        EXPECT_EQ(c.status, QueryCacheSize(c.hasCpuid, FakeCpuid, &size))
            << "cpuid " << c.hasCpuid << " largest leaf " << c.maxLeaf << " dravn " << c.dravn;
        EXPECT_EQ(c.size, size) << "largest leaf " << c.maxLeaf;
        EXPECT_EQ(c.asks2, Asked(cpu, 2)) << "largest leaf " << c.maxLeaf;
        EXPECT_EQ(c.asks4, Asked(cpu, 4)) << "largest leaf " << c.maxLeaf;
        if (!c.hasCpuid) EXPECT_TRUE(cpu.asked.empty());
    }
    g_cpu = nullptr;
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
    // Each count rounds to a float by itself (2400000000 and 2399999744) and
    // their float sum to 4800000000; the sum of the counts would round to
    // 4799999488 and give 2399.
    EXPECT_EQ(2400, MhzFromCounts(2399999873ull, 2399999800ull));
    EXPECT_EQ(0, MhzFromCounts(999999, 999999));
}

}  // namespace
