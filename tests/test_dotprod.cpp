// Dot products: every build against a scalar model of its grouping, bit for
// bit, at every pair of operand offsets that changes the path; the worked
// examples; the complex kernels of the SSE2 build; argument checks; the
// dispatched entry.
#include <math.h>
#include <stdint.h>

#include <vector>

#include "test_stats.h"

namespace {

using kzrtest::Bits;
using kzrtest::FromBits;
using stats::Placed;

// Four vectors of four float partial sums and the shared final merge.
struct Q {
    // All sums start at +0 and i only moves forward, so each element is added once and the order
    // of the calls below decides which lane it lands in.
    float q[4][4] = {};
    const float* x;
    const float* y;
    size_t n, i = 0;
    Q(const float* a, const float* b, size_t len) : x(a), y(b), n(len) {}
    float P(size_t k) const { return x[k] * y[k]; }
    void One() { q[0][0] = q[0][0] + P(i++); }
    void Four(int k) {
        for (int l = 0; l < 4; ++l) q[k][l] = q[k][l] + P(i + l);
        i += 4;
    }
    // While at least `keep` remain: `groups` groups of four, group g into Q(g mod 4).
    void Steps(int groups, size_t keep) {
        // The remainder is tested once per round, so keep must be at least 4 * groups or a round
        // would read past n. Steps(3, 16) takes 12 at a time and so stops with fewer than 16 left.
        // With eight groups each vector is used twice per round.
        while (n - i >= keep)
            for (int g = 0; g < groups; ++g) Four(g % 4);
    }
    // Elements alternate between lanes 0 and 1 of the first vector, and an odd last one goes to
    // lane 0. Short() puts its odd last one in the other sum.
    void Pairs() {
        for (; i + 2 <= n; i += 2) q[0][0] = q[0][0] + P(i), q[0][1] = q[0][1] + P(i + 1);
        if (i < n) One();
    }
    // Works from the bits of the remainder, so fewer than 32 elements may be left on entry. A
    // remainder of 29 is 16 + 8 + 4 + 1: four groups, two groups, one group, then a single
    // element. r is taken before the groups advance i.
    void Chunks() {
        const size_t r = n - i;
        if (r & 16) Four(0), Four(1), Four(2), Four(3);
        if (r & 8) Four(0), Four(1);
        if (r & 4) Four(0);
        Pairs();
    }
    // One by one until the element of the operand at address a is 16-byte
    // aligned.
    void OneUntil(uintptr_t a) {
        while (i < n && (a + 4 * i) % 16 != 0) One();
    }
    // Float addition is not associative, so the order of this merge is part of the expected bits:
    // vectors first, then the odd lanes and the even lanes, then their sum.
    float Result() const {
        float T[4];
        for (int l = 0; l < 4; ++l) T[l] = (q[0][l] + q[1][l]) + (q[2][l] + q[3][l]);
        return (T[1] + T[3]) + (T[0] + T[2]);
    }
};

// Used below 16 elements by builds other than 5, whatever the addresses. The leftover joins the
// odd sum: for products 1, 1e8, -1e8, e is 1 and o is 1e8 - 1e8 = 0, giving 1.
float Short(const float* x, const float* y, size_t n) {
    float e = 0, o = 0;
    size_t i = 0;
    for (; i + 2 <= n; i += 2) e = e + x[i] * y[i], o = o + x[i + 1] * y[i + 1];
    if (i < n) o = o + x[i] * y[i];
    return o + e;
}

// The grouping of each build for operands at addresses ax (x) and ay (y).
float Model(int build, const float* x, const float* y, size_t n, uintptr_t ax, uintptr_t ay) {
    // The values are read through x and y, while ax and ay only steer the path. The caller can
    // therefore pass its plain copy of the data with the addresses the kernel sees.
    Q d(x, y, n);
    const bool a16 = ax % 16 == 0, b16 = ay % 16 == 0, both4 = ax % 4 == 0 && ay % 4 == 0;
    if (build == 5) {
        if (n < 32) {
            // If ay is not a multiple of 4, no element ever reaches a 16-byte boundary. OneUntil
            // then consumes all n elements in lane 0 and Chunks finds nothing left.
            if (!a16 && !b16) d.OneUntil(ay);
            d.Chunks();
        } else if (a16 && b16) {
            d.Steps(8, 32);
            d.Chunks();
        } else if (!both4) {
            d.Pairs();
        } else {
            if (!a16 && !b16) d.OneUntil(ay);
            // y is aligned after the single steps, but x is too only if both began at the same
            // offset within 16 bytes. If just one operand was aligned at the start, no single
            // steps ran and the other branch is taken.
            if ((ax + 4 * d.i) % 16 == 0 && (ay + 4 * d.i) % 16 == 0) {
                d.Steps(8, 32);
            } else {
                // One group goes ahead of the rounds of three. For n = 33 with only y aligned, 4
                // elements go here, two rounds take 24, and Chunks handles the last 5 as one group
                // and a single.
                d.Four(0);
                d.Steps(3, 16);
            }
            d.Chunks();
        }
        return d.Result();
    }
    if (n < 16) return Short(x, y, n);
    if (a16 && b16) {
        d.Steps(4, 16);
    } else if (build == 2) {
        // Aligned candidate: y, or x when y is not a multiple of 4 and x is.
        const bool swap = ay % 4 != 0 && ax % 4 == 0;
        // av is the address brought to a 16-byte boundary and au the other one. Products commute,
        // so the swap affects only how many single steps are taken and which round size follows.
        const uintptr_t av = swap ? ax : ay, au = swap ? ay : ax;
        d.OneUntil(av);
        // When neither address is a multiple of 4, the single steps have already used up every
        // element.
        if (d.i < n) {
            // The other operand's offset after the single steps picks the round size. With ay at 4
            // and ax at 8 modulo 16, three single steps move x on by 12 bytes to offset 4, so
            // rounds of two groups follow. Offset 8 and offsets that are not multiples of 4 take
            // three groups.
            const uintptr_t u = (au + 4 * d.i) % 16;
            if (u == 0)
                d.Steps(4, 16);
            else if (u == 4 || u == 12)
                d.Steps(2, 8);
            else
                d.Steps(3, 12);
        }
    } else if (both4) {
        if (!a16 && !b16) d.OneUntil(ay);
        if ((ax + 4 * d.i) % 16 == 0 && (ay + 4 * d.i) % 16 == 0) {
            d.Steps(4, 16);
        } else {
            // At least 16 elements came in and at most 3 went singly, so a full group is sure to
            // remain.
            d.Four(0);
            d.Steps(3, 16);
        }
    }
    // Does the remainder for builds other than 5. It does all the work when the build is not 2 and
    // an address is not a multiple of 4, leaving only lanes 0 and 1 in use.
    d.Pairs();
    return d.Result();
}

typedef KzrStatusCode (*EntryFn)(const float*, const float*, int, float*);
typedef void (*KernelFn)(const float*, const float*, int, float*);

TEST(DotProd, EveryBuildMatchesTheModelOfItsGrouping) {
    const auto entries = stats::Targets<EntryFn>("kzrsDotProd_32f", "j2 j5 j6 j7", 5, 5);
    const auto kernels = stats::Targets<KernelFn>("DotProd_32f", "j2 j5 j6 j7");
    std::vector<size_t> lens = stats::Lengths({95, 96, 97, 100, 1000});
    if (!kzrtest::ReducedData()) lens.push_back(100003);
    // Offsets 0 to 12 reach the four float positions within 16 bytes, 16 and 20 repeat two of them
    // in the next block, and 1 and 2 break float alignment.
    const std::vector<int> offs = {0, 4, 8, 12, 16, 20, 1, 2, -1};
    for (size_t n : lens) {
        const std::vector<float> x = stats::RandomFloats(n, (uint32_t)n, -6, 6);
        const std::vector<float> y = stats::RandomFloats(n, (uint32_t)n + 99, -6, 6);
        for (int ox : offs) {
            const Placed<float> px(x, ox);
            for (int oy : offs) {
                const Placed<float> py(y, oy);
                SCOPED_TRACE(testing::Message() << "len " << n << " x at " << px.addr() % 32
                                                << " y at " << py.addr() % 32);
                for (size_t k = 0; k < kernels.size(); ++k) {
                    const int b = kernels[k].build;
                    // Comparing bit patterns catches a last-bit rounding difference and tells +0
                    // from -0, which a float comparison would not.
                    const uint32_t m = Bits(Model(b, x.data(), y.data(), n, px.addr(), py.addr()));
                    float r = 0;
                    kernels[k].fn(px.ptr(), py.ptr(), (int)n, &r);
                    ASSERT_EQ(m, Bits(r)) << kernels[k].label;
                }
                for (const auto& t : entries) {
                    const uint32_t m = Bits(Model(t.build, x.data(), y.data(), n, px.addr(), py.addr()));
                    float r = 0;
                    ASSERT_EQ(kzrStsNoErr, t.fn(px.ptr(), py.ptr(), (int)n, &r)) << t.label;
                    ASSERT_EQ(m, Bits(r)) << t.label;
                }
            }
        }
    }
}

// (1, 1e8, -1e8) . (1, 1, 1): the short path keeps the 1, the low-power
// build's lanes absorb it at every alignment. A single product of -0 is +0.
TEST(DotProd, WorkedExamples) {
    for (const auto& t : stats::Targets<EntryFn>("kzrsDotProd_32f", "j2 j5 j6 j7", 5, 5)) {
        for (int ox : {0, 4, 8, 12, 2}) {
            for (int oy : {0, 4, 8, 12, 1}) {
                // In build 5 the 1 shares lane 0 with a product of size 1e8, where floats are 8
                // apart, so it is lost and the total is 0. In the other builds it has a sum of its
                // own.
                const Placed<float> x({1.0f, 100000000.0f, -100000000.0f}, ox);
                const Placed<float> y({1.0f, 1.0f, 1.0f}, oy);
                float r = -1;
                ASSERT_EQ(kzrStsNoErr, t.fn(x.ptr(), y.ptr(), 3, &r));
                EXPECT_EQ(t.build == 5 ? 0.0f : 1.0f, r) << t.label << " offsets " << ox << "/" << oy;
            }
        }
        // The sums start at +0, and +0 plus -0 rounds to +0, so the sign of the product does not
        // survive.
        const float a[1] = {-0.0f}, b[1] = {3.0f};
        float r = -1;
        ASSERT_EQ(kzrStsNoErr, t.fn(a, b, 1, &r));
        EXPECT_EQ(0u, Bits(r)) << t.label;
        const float c[1] = {1.5f}, d[1] = {-3.0f};
        ASSERT_EQ(kzrStsNoErr, t.fn(c, d, 1, &r));
        EXPECT_EQ(-4.5f, r) << t.label;
    }
}

// Results depend on the operands' addresses from 16 elements on: the same
// data at a 16-byte boundary and 4 bytes past one differ for some data.
TEST(DotProd, AlignmentChangesTheLastBits) {
    // At offset 0 element 3 falls in lane 3. At offset 4 three single steps come first, so it
    // falls in lane 0 and the rounding can differ. One differing seed is enough.
    const size_t n = 64;
    for (const auto& t : stats::Targets<KernelFn>("DotProd_32f", "j2 j5 j6 j7")) {
        bool differs = false;
        for (uint32_t seed = 0; seed < 50 && !differs; ++seed) {
            const std::vector<float> x = stats::RandomFloats(n, seed, -6, 6);
            const std::vector<float> y = stats::RandomFloats(n, seed + 1000, -6, 6);
            const Placed<float> x0(x, 0), y0(y, 0), x4(x, 4), y4(y, 4);
            float r0, r4;
            t.fn(x0.ptr(), y0.ptr(), (int)n, &r0);
            t.fn(x4.ptr(), y4.ptr(), (int)n, &r4);
            differs = Bits(r0) != Bits(r4);
        }
        EXPECT_TRUE(differs) << t.label;
    }
}

TEST(DotProd, ChecksNullPointersThenLength) {
    const float x[2] = {1, 2};
    for (const auto& t : stats::Targets<EntryFn>("kzrsDotProd_32f", "j2 j5 j6 j7", 5, 5)) {
        // No failed check may write the result, so 9 has to survive all the calls below.
        float r = 9;
        for (int len : {2, 0}) {
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, x, len, &r)) << t.label;
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(x, nullptr, len, &r)) << t.label;
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(x, x, len, nullptr)) << t.label;
        }
        for (int len : {0, -1, INT32_MIN}) EXPECT_EQ(kzrStsSizeErr, t.fn(x, x, len, &r)) << t.label;
        EXPECT_EQ(9.0f, r) << t.label;
    }
}

// Overflowing products and infinities of opposite sign follow IEEE single
// precision.
TEST(DotProd, OverflowAndNan) {
    for (const auto& t : stats::Targets<EntryFn>("kzrsDotProd_32f", "j2 j5 j6 j7", 5, 5)) {
        // 1e30 squared is 1e60, beyond the float range, so the sum becomes infinite. Adding the
        // two opposite infinities gives a NaN, the only value unequal to itself.
        const float big[2] = {1e30f, 1e30f}, inf[2] = {INFINITY, -INFINITY}, one[2] = {1, 1};
        float r;
        ASSERT_EQ(kzrStsNoErr, t.fn(big, big, 2, &r));
        EXPECT_EQ(INFINITY, r) << t.label;
        ASSERT_EQ(kzrStsNoErr, t.fn(inf, one, 2, &r));
        EXPECT_TRUE(r != r) << t.label;
    }
}

// ---- complex kernels of the SSE2 build -----------------------------------------

typedef void (*RealCplxFn)(const float*, const KzrComplex32f*, int, KzrComplex32f*);
typedef void (*CplxFn)(const KzrComplex32f*, const KzrComplex32f*, int, KzrComplex32f*);

// Real by complex: y as interleaved floats at address ay.
void ModelRealCplx(const float* x, const float* y, size_t n, uintptr_t ay, float out[2]) {
    float q[4][4] = {};
    auto one = [&](size_t k) {
        q[0][0] = q[0][0] + x[k] * y[2 * k];
        q[0][1] = q[0][1] + x[k] * y[2 * k + 1];
    };
    // Elements k and k + 1 into vector v.
    auto two = [&](int v, size_t k) {
        // l / 2 repeats each real factor for two lanes: lanes 0 and 1 collect the real and
        // imaginary parts of element k, lanes 2 and 3 those of k + 1.
        for (int l = 0; l < 4; ++l) q[v][l] = q[v][l] + x[k + l / 2] * y[2 * k + l];
    };
    size_t i = 0;
    // A complex element is 8 bytes, so only a y at a multiple of 8 can be brought to a 16-byte
    // boundary, by one element at most. That step does not check n, so n must be at least 1.
    if (ay % 8 == 0) {
        if (ay % 16 == 8) one(i++);
        for (; i + 8 <= n; i += 8)
            for (int v = 0; v < 4; ++v) two(v, i + 2 * v);
    } else {
        // Only two vectors are used here, so q[2] and q[3] stay zero in the merge.
        for (; i + 4 <= n; i += 4) two(0, i), two(1, i + 2);
    }
    for (; i < n; ++i) one(i);
    float T[4];
    for (int l = 0; l < 4; ++l) T[l] = (q[0][l] + q[1][l]) + (q[2][l] + q[3][l]);
    out[0] = T[0] + T[2];
    out[1] = T[1] + T[3];
}

// Complex by complex: a plays x, b plays y of the lane layout; b is pSrc2
// unless only pSrc1 is a multiple of 8.
void ModelCplx(const float* x, const float* y, size_t n, uintptr_t ax, uintptr_t ay, float out[2]) {
    const bool swap = ay % 8 != 0 && ax % 8 == 0;
    const float* a = swap ? y : x;
    const float* b = swap ? x : y;
    const uintptr_t ab = swap ? ax : ay;
    // X keeps the real and imaginary products apart and Y the two cross products, so the
    // subtraction happens once, at the end. For (1 + 2i)(3 + 4i), X gets 3 and 8 and Y gets 4 and
    // 6, giving -5 and 10.
    float X[4] = {}, Y[4] = {};
    auto add = [&](size_t k, int lane) {
        X[lane] = X[lane] + a[2 * k] * b[2 * k];
        X[lane + 1] = X[lane + 1] + a[2 * k + 1] * b[2 * k + 1];
        Y[lane] = Y[lane] + a[2 * k] * b[2 * k + 1];
        Y[lane + 1] = Y[lane + 1] + a[2 * k + 1] * b[2 * k];
    };
    size_t i = 0;
    // Exchanging the operands merely trades the two Y lanes of each element, so the swap can
    // change the result only through this step, by shifting which elements pair up.
    if (ab % 16 == 8) add(i++, 0);
    for (; i + 2 <= n; i += 2) add(i, 0), add(i + 1, 2);
    if (i < n) add(i, 0);
    out[0] = (X[0] + X[2]) - (X[1] + X[3]);
    out[1] = (Y[0] + Y[2]) + (Y[1] + Y[3]);
}

TEST(DotProdComplex, KernelsMatchTheirModels) {
    const auto rc = stats::Targets<RealCplxFn>("DotProd_32f32fc", "j2");
    const auto cc = stats::Targets<CplxFn>("DotProd_32fc", "j2");
    const std::vector<int> offs = {0, 4, 8, 12, 16, 1, -1};
    for (size_t n : stats::Lengths({101, 1000})) {
        // n complex values need 2 * n floats. The real operand takes only the first n of them,
        // through xr.
        const std::vector<float> x = stats::RandomFloats(2 * n, (uint32_t)n, -6, 6);
        const std::vector<float> y = stats::RandomFloats(2 * n, (uint32_t)n + 7, -6, 6);
        const std::vector<float> xr(x.begin(), x.begin() + n);
        for (int ox : offs) {
            const Placed<float> px(x, ox), pr(xr, ox);
            for (int oy : offs) {
                const Placed<float> py(y, oy);
                SCOPED_TRACE(testing::Message() << "len " << n << " offsets " << ox << "/" << oy);
                const auto* cy = reinterpret_cast<const KzrComplex32f*>(py.ptr());
                float m[2];
                KzrComplex32f r;
                for (const auto& t : rc) {
                    ModelRealCplx(xr.data(), y.data(), n, py.addr(), m);
                    t.fn(pr.ptr(), cy, (int)n, &r);
                    ASSERT_EQ(Bits(m[0]), Bits(r.re)) << t.label;
                    ASSERT_EQ(Bits(m[1]), Bits(r.im)) << t.label;
                }
                for (const auto& t : cc) {
                    ModelCplx(x.data(), y.data(), n, px.addr(), py.addr(), m);
                    t.fn(reinterpret_cast<const KzrComplex32f*>(px.ptr()), cy, (int)n, &r);
                    ASSERT_EQ(Bits(m[0]), Bits(r.re)) << t.label;
                    ASSERT_EQ(Bits(m[1]), Bits(r.im)) << t.label;
                }
            }
        }
    }
    for (const auto& t : cc) {
        const KzrComplex32f a[1] = {{1, 2}}, b[1] = {{3, 4}};
        KzrComplex32f r;
        t.fn(a, b, 1, &r);
        EXPECT_EQ(-5.0f, r.re);
        EXPECT_EQ(10.0f, r.im);
    }
}

TEST(DotProdDispatch, TableAndForcedTiers) {
    stats::ExpectTable("kzrsDotProd_32f", "j5", "j5");
    const std::vector<float> x = stats::RandomFloats(333, 1), y = stats::RandomFloats(333, 2);
    // The offsets differ and neither is 0, so single steps cannot align both operands and the
    // model takes a mixed-alignment path.
    const Placed<float> px(x, 4), py(y, 8);
    for (const kzrtest::Build& tier : kzrtest::SupportedBuilds()) {
        // The forced tier lasts to the end of the loop body, so the model's build is looked up
        // under the same tier as the call.
        kzrtest::ForcedTier forced(tier);
        float r;
        ASSERT_EQ(kzrStsNoErr, kzrsDotProd_32f(px.ptr(), py.ptr(), 333, &r));
        EXPECT_EQ(Bits(Model(stats::DispatchedBuild(5, 5), x.data(), y.data(), 333, px.addr(), py.addr())),
                  Bits(r))
            << tier.name;
    }
}

}  // namespace
