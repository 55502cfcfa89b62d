// Gaussian random numbers: every build and the dispatched entry against a
// scalar model of the generator (same seed, same numbers bit for bit, same
// returned seed), the pair-ahead rule, the distribution, and the checks.
#include <math.h>

#include <vector>

#include "vecmath_test.h"

namespace {

using namespace vecmath;

typedef KzrStatusCode (*RandFn)(float*, int, float, float, uint32_t*);

const char* const kBuilds = "j2 j5 j6 j7";

std::vector<Target<RandFn>> All() { return Targets<RandFn>("kzrsRandGauss_Direct_32f", kBuilds, true); }

// The generator as described: a subtract-with-borrow sequence modulo
// 2^32 - 18, offset by a linear congruential one; polar method in double.
struct Model {
    uint32_t s, a, b, c, e;
    explicit Model(uint32_t seed) {
        s = seed;
        a = seed * 69069u + 1013904243u;
        b = a * 69069u + 1013904243u;
        c = 0xFFFFFFFFu;
        e = 1131199209u;
    }
    // One accepted pair: outputs in writing order, and the pair's y2.
    void Pair(float mean, float sd, float out[2], uint32_t* y2out) {
        double scale;
        const uint64_t sb = 0x3DFFFFFFFFFFFD09ull;
        memcpy(&scale, &sb, 8);
        for (;;) {
            int32_t d1 = (int32_t)(a - b + c);
            const uint32_t t1 = d1 < 0 ? 0xFFFFFFFFu : 0u;
            const uint32_t y1 = d1 < 0 ? (uint32_t)d1 - 18u : (uint32_t)d1;
            int32_t d2 = (int32_t)(s + t1 - a);
            const uint32_t t2 = d2 < 0 ? 0xFFFFFFFFu : 0u;
            const uint32_t y2 = d2 < 0 ? (uint32_t)d2 - 18u : (uint32_t)d2;
            const uint32_t e1 = e * 69069u + 1013904243u, e2 = e1 * 69069u + 1013904243u;
            b = s, a = y1, s = y2, c = t2, e = e2;
            const double u1 = (double)(int32_t)(y1 + e1) * scale;
            const double u2 = (double)(int32_t)(y2 + e2) * scale;
            const double w = u1 * u1 + u2 * u2;
            if (w > 0.0 && w < 1.0) {
                const double f = sqrt((log(w) * -2.0) / w);
                out[0] = mean + (float)(((double)sd * u2) * f);
                out[1] = mean + (float)(((double)sd * u1) * f);
                *y2out = y2;
                return;
            }
        }
    }
};

// The call's expected output: pairs generated one ahead of the writes.
std::vector<float> Expected(uint32_t seed, int len, float mean, float sd, uint32_t* newSeed) {
    Model m(seed);
    std::vector<float> out;
    float p[2];
    m.Pair(mean, sd, p, newSeed);
    while ((int)out.size() < len) {
        if (len - (int)out.size() == 1) {
            out.push_back(p[0]);
            break;
        }
        out.push_back(p[0]);
        out.push_back(p[1]);
        m.Pair(mean, sd, p, newSeed);
    }
    return out;
}

TEST(RandGauss, EveryBuildMatchesTheModel) {
    struct Params {
        float mean, sd;
    } params[] = {{0.0f, 1.0f}, {10.0f, 3.5f}, {-2.5f, -0.75f}, {1e6f, 1e-3f}};
    for (const auto& t : All()) {
        for (uint32_t seed : {0u, 1u, 12345u, 0x80000000u, 0xFFFFFFFFu, 0x9E3779B9u}) {
            for (int len : {1, 2, 3, 4, 5, 17, 1000}) {
                for (const Params& p : params) {
                    uint32_t wantSeed = 0;
                    const std::vector<float> want = Expected(seed, len, p.mean, p.sd, &wantSeed);
                    kzrtest::GuardedBuffer<float> out((size_t)len);
                    uint32_t gotSeed = seed;
                    ASSERT_EQ(kzrStsNoErr, t.fn(out.data(), len, p.mean, p.sd, &gotSeed)) << t.label;
                    for (int i = 0; i < len; ++i)
                        ASSERT_EQ(Bits(want[i]), Bits(out[i]))
                            << t.label << " seed " << seed << " len " << len << " element " << i;
                    ASSERT_EQ(wantSeed, gotSeed) << t.label << " seed " << seed << " len " << len;
                }
            }
        }
    }
}

// The seed is the only state: lengths 2k and 2k+1 return the same seed (the
// pair after the written ones is always generated), share their first 2k
// numbers, and two calls of 2 continue where the seed says, not where a
// call of 4 would.
TEST(RandGauss, PairAheadAndTheSeedAsOnlyState) {
    for (const auto& t : All()) {
        for (int k : {0, 1, 2, 7}) {
            uint32_t sEven = 77, sOdd = 77;
            float even[16] = {}, odd[16] = {};
            if (k > 0) ASSERT_EQ(kzrStsNoErr, t.fn(even, 2 * k, 1.0f, 2.0f, &sEven));
            ASSERT_EQ(kzrStsNoErr, t.fn(odd, 2 * k + 1, 1.0f, 2.0f, &sOdd));
            if (k > 0) {
                EXPECT_EQ(sEven, sOdd) << t.label << " k " << k;
                for (int i = 0; i < 2 * k; ++i) EXPECT_EQ(Bits(even[i]), Bits(odd[i])) << t.label;
            }
        }
        uint32_t one = 5, two = 5;
        float four[4], twice[4];
        ASSERT_EQ(kzrStsNoErr, t.fn(four, 4, 0.0f, 1.0f, &one));
        ASSERT_EQ(kzrStsNoErr, t.fn(twice, 2, 0.0f, 1.0f, &two));
        ASSERT_EQ(kzrStsNoErr, t.fn(twice + 2, 2, 0.0f, 1.0f, &two));
        EXPECT_EQ(Bits(four[0]), Bits(twice[0])) << t.label;
        EXPECT_NE(Bits(four[2]), Bits(twice[2])) << t.label;
    }
}

// A zero deviation writes the mean everywhere and still advances the seed.
TEST(RandGauss, ZeroDeviationWritesTheMean) {
    for (const auto& t : All()) {
        uint32_t seed = 42;
        float out[9];
        ASSERT_EQ(kzrStsNoErr, t.fn(out, 9, 3.25f, 0.0f, &seed));
        for (float v : out) EXPECT_EQ(3.25f, v) << t.label;
        EXPECT_NE(42u, seed) << t.label;
    }
}

TEST(RandGauss, SampleMomentsFitTheParameters) {
    const int n = kzrtest::ReducedData() ? 20000 : 400000;
    for (const auto& t : All()) {
        std::vector<float> v((size_t)n);
        uint32_t seed = 2024;
        ASSERT_EQ(kzrStsNoErr, t.fn(v.data(), n, 5.0f, 2.0f, &seed));
        double sum = 0, sq = 0;
        int within1 = 0;
        for (float x : v) {
            sum += x;
            sq += (x - 5.0) * (x - 5.0);
            within1 += fabs(x - 5.0) < 2.0;
        }
        const double mean = sum / n, sd = sqrt(sq / n);
        EXPECT_NEAR(5.0, mean, 6 * 2.0 / sqrt((double)n)) << t.label;
        EXPECT_NEAR(2.0, sd, 0.02) << t.label;
        EXPECT_NEAR(0.6827, (double)within1 / n, 0.01) << t.label;
    }
}

TEST(RandGauss, ChecksDestinationThenSeedThenLength) {
    for (const auto& t : All()) {
        float d[3] = {9, 9, 9};
        uint32_t seed = 11;
        for (int len : {0, 3}) {
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, len, 0, 1, &seed)) << t.label;
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(d, len, 0, 1, nullptr)) << t.label;
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, len, 0, 1, nullptr)) << t.label;
        }
        for (int len : {0, -1, INT32_MIN}) EXPECT_EQ(kzrStsSizeErr, t.fn(d, len, 0, 1, &seed)) << t.label;
        EXPECT_EQ(11u, seed) << t.label << " changed the seed after a failed check";
        for (float v : d) EXPECT_EQ(9.0f, v) << t.label << " wrote after a failed check";
    }
}

}  // namespace
