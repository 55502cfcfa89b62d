// Processor information queries of the runtime interface.
#include <set>

#include "kzrtest.h"

namespace {

TEST(CpuInfoTest, TypeCodeIsOneTheQueryGives) {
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
        EXPECT_EQ(s1 == kzrStsNoErr, first > 0);
    }
    EXPECT_EQ(kzrStsNullPtrErr, kzrGetMaxCacheSizeB(nullptr));
}

TEST(CpuInfoTest, CacheTableScanEndsAtZeroDescriptor) {
    const uint32_t empty[2] = {0, 0};
    EXPECT_EQ(-1, ownGetCacheSize(empty));
}

}  // namespace
