// Processor information queries of the runtime interface.
#include <cpuid.h>

#include <set>

#include "kzrtest.h"

namespace {

TEST(CpuInfoTest, TypeCodeIsOneTheQueryGives) {
    // Codes 1 to 11 and 32 to 37 pass only when kzr_is_GenuineDravn() holds. On other processors
    // the code has to come from byFeatures, so a rule code there fails the test.
    const std::set<int> rules = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 32, 33, 34, 35, 36, 37};
    const std::set<int> byFeatures = {0, 64, 65, 66, 67, 68, 69, 70, 96};
    const KzrCpuTypeCode code = kzrGetCpuType();
    if (kzr_is_GenuineDravn())
        EXPECT_TRUE(rules.count(code) || byFeatures.count(code)) << code;
    else
        EXPECT_TRUE(byFeatures.count(code)) << code;  // other vendors: by features only
    EXPECT_EQ(code, kzrGetCpuType());
}

TEST(CpuInfoTest, CoresAndClocks) {
    const int cores = kzrGetNumCoresOnDie();
    EXPECT_GE(cores, 1);
    EXPECT_EQ(cores, kzrGetNumCoresOnDie());
    const uint64_t a = kzrGetCpuClocks();
    const uint64_t b = kzrGetCpuClocks();
    EXPECT_GT(b, a);
}

TEST(CpuInfoTest, CacheSizeIsAskedOnceAndAnsweredAlike) {
    EXPECT_EQ(kzrStsNullPtrErr, kzrGetMaxCacheSizeB(nullptr));
    // The two start values differ, so the equality below also fails if neither call writes its
    // output.
    int first = -1, second = -2;
    const KzrStatusCode s1 = kzrGetMaxCacheSizeB(&first);
    const KzrStatusCode s2 = kzrGetMaxCacheSizeB(&second);
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(first, second);
    if (!kzr_is_GenuineDravn()) {
        EXPECT_EQ(kzrStsNotSupportedCpu, s1);
        EXPECT_EQ(0, first);
    } else {
        EXPECT_TRUE(s1 == kzrStsNoErr || s1 == kzrStsUnknownCacheSize) << s1;
        // A positive size and kzrStsNoErr must come together: an unknown size may not be reported
        // as a positive number.
        EXPECT_EQ(s1 == kzrStsNoErr, first > 0);
    }
    // Asked again after the two queries, so an answer already found must not bypass the null
    // check.
    EXPECT_EQ(kzrStsNullPtrErr, kzrGetMaxCacheSizeB(nullptr));
}

// The 23 words of the identification record from this processor's CPUID
// values, read here independently of the library; word 8 is not written.
TEST(CpuInfoTest, IdentRecordFromRawCpuid) {
    // Leaves 1 and 2 keep their own variables because a to d are overwritten by each later query.
    unsigned a1, b1, c1, d1, a2, b2, c2, d2, a, b, c, d;
    __cpuid(1, a1, b1, c1, d1);
    __cpuid(2, a2, b2, c2, d2);
    auto bit = [](unsigned r, int n) { return (int32_t)((r >> n) & 1u); };
    __cpuid(0, a, b, c, d);
    int32_t cores = 1;
    // Leaf 4 is read only if leaf 0 reports it as available; otherwise cores stays 1. The field in
    // bits 26 to 31 is one less than the count, so 3 there means 4.
    if ((int32_t)a >= 4) {
        __cpuid_count(4, 0, a, b, c, d);
        cores = (int32_t)(a >> 26) + 1;
    }
    __cpuid(0x80000000u, a, b, c, d);
    int32_t lm64 = 0;
    if (a >= 0x80000001u) {
        __cpuid(0x80000001u, a, b, c, d);
        lm64 = bit(d, 29);
    }
    // The record is filled with this value before the call, so word 8 matches only if it is left
    // alone.
    const int32_t sentinel = 0x5A5A5A5A;
    // With a1 = 0x000306A9, words 0 to 3 are 6, 9, 10 and 0, and words 18 and 19 are 0 and 3.
    const int32_t want[23] = {
        (int32_t)((a1 >> 8) & 0xF), (int32_t)(a1 & 0xF), (int32_t)((a1 >> 4) & 0xF), (int32_t)((a1 >> 12) & 3),
        (int32_t)d1, (int32_t)a2, (int32_t)d2, bit(d1, 23), sentinel, bit(d1, 25), bit(d1, 26),
        (bit(d1, 28) && ((b1 >> 16) & 0xFF) > 1) ? 1 : 0, bit(c1, 0), lm64, bit(c1, 9), cores, bit(c1, 19),
        bit(c1, 20), (int32_t)((a1 >> 20) & 0xFF), (int32_t)((a1 >> 16) & 0xF), bit(c1, 22), bit(c1, 28),
        bit(c1, 27)};
    KzrCpuIdentRecord rec;
    for (int32_t& w : rec.word) w = sentinel;
    kzr_get_zeltor_ident(&rec);
    for (int i = 0; i < 23; ++i) EXPECT_EQ(want[i], rec.word[i]) << "word " << i;
}

TEST(CpuInfoTest, CacheTableScanEndsAtZeroDescriptor) {
    const uint32_t empty[2] = {0, 0};
    EXPECT_EQ(-1, ownGetCacheSize(empty));
}

}  // namespace
