// Clock frequency measurement (takes two to three seconds).
#include <time.h>

#include "kzrtest.h"

namespace {

double Seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

TEST(CpuFreqTest, NullPointer) { EXPECT_EQ(kzrStsNullPtrErr, kzrGetCpuFreqMhz(nullptr)); }

TEST(CpuFreqTest, MatchesTheCounterRate) {
    const double t0 = Seconds();
    int mhz = -1;
    ASSERT_EQ(kzrStsNoErr, kzrGetCpuFreqMhz(&mhz));
    const double took = Seconds() - t0;
    EXPECT_GE(took, 1.9);
    EXPECT_LE(took, 3.5);

    // The counter's own rate over a fifth of a second.
    const double s0 = Seconds();
    const uint64_t c0 = kzrGetCpuClocks();
    while (Seconds() - s0 < 0.2) {
    }
    const double rate = (kzrGetCpuClocks() - c0) / (Seconds() - s0) / 1e6;
    EXPECT_GT(mhz, 0);
    EXPECT_NEAR(rate, mhz, rate * 0.1 + 1) << "measured " << mhz << " MHz";
}

}  // namespace
