// Maximum, minimum and their indices: every build against scalar models of
// the lane and merge orders, bit for bit, on data full of NaNs (distinct
// payloads) and signed zeros, at the offsets that change the scan; the
// worked examples; the integer and double kernels; argument checks; the
// dispatched entries.
#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "test_stats.h"

namespace {

using kzrtest::Bits;
using kzrtest::FromBits;
using stats::Placed;

// M(a, b): a when a > b, else b; m(a, b): a when a < b, else b. On bit
// patterns, so that no value passes through a function result.
template <class T>
struct Cmp {
    // A comparison with a NaN is false and +0 equals -0, so in both cases the second operand comes
    // back: M(NaN, 1) is 1, M(1, NaN) is NaN and M(+0, -0) is -0. The operand order in the models
    // is therefore part of the expected result and must not be swapped.
    static T M(T a, T b) { return a > b ? a : b; }
    static T m(T a, T b) { return a < b ? a : b; }
};

// The maximum scan (see the library's description of its steps).
float ModelMax(const float* x, size_t n, uintptr_t a) {
    auto M = Cmp<float>::M;
    // Every lane starts from the first element, so n must be at least 1. The address a only steers
    // the path through the scan; the values are read from x, which may lie elsewhere.
    float s[4] = {x[0], x[0], x[0], x[0]};
    // The order of this merge decides which NaN survives: one in lane 3 is a second operand at
    // both levels and reaches the result, while one in lane 0 is dropped in favour of lane 2.
    auto merged = [&] { return M(M(s[0], s[2]), M(s[1], s[3])); };
    size_t i = 0;
    // Steps of 4 bytes from such an address can't reach a 16-byte boundary, so there is no head to
    // peel and groups of four start at once.
    if (a % 4 != 0) {
        for (; i + 4 <= n; i += 4)
            for (int l = 0; l < 4; ++l) s[l] = M(s[l], x[i + l]);
        float r = merged();
        for (; i < n; ++i) r = M(r, x[i]);
        return r;
    }
    // Up to three elements go into lane 0 alone until the address is a multiple of 16. From an
    // address of 4 mod 16 these are elements 0, 1 and 2.
    for (; i < n && (a + 4 * i) % 16 != 0; ++i) s[0] = M(s[0], x[i]);
    // Returning lane 0 without a merge matters, because the other lanes still hold x[0]. For {1,
    // NaN} at 4 mod 16 lane 0 is NaN, but merging would compute M(NaN, 1) first and give 1.
    if (i == n) return s[0];
    if ((a + 4 * i) % 32 == 16) {
        // Too short for a group of four: the rest joins lane 0, and the untouched lanes are again
        // left out of the result.
        if (n - i < 4) {
            for (; i < n; ++i) s[0] = M(s[0], x[i]);
            return s[0];
        }
        // One group of four moves the scan from a 16-byte to a 32-byte boundary before the wide
        // blocks.
        for (int l = 0; l < 4; ++l) s[l] = M(s[l], x[i + l]);
        i += 4;
    }
    if (n - i >= 16) {
        float S[4][4];
        // Each of the four accumulators starts with a copy of the lanes, so the head elements
        // taken so far stay in the running maximum.
        for (int k = 0; k < 4; ++k)
            for (int l = 0; l < 4; ++l) S[k][l] = s[l];
        for (; i + 16 <= n; i += 16)
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l) S[k][l] = M(S[k][l], x[i + 4 * k + l]);
        // Accumulators are joined as 0 with 2 and 1 with 3, lane by lane, before the remaining
        // groups of four, at most three of them, are added.
        for (int l = 0; l < 4; ++l) s[l] = M(M(S[0][l], S[2][l]), M(S[1][l], S[3][l]));
    }
    for (; i + 4 <= n; i += 4)
        for (int l = 0; l < 4; ++l) s[l] = M(s[l], x[i + l]);
    float r = merged();
    // The tail is compared after the merge with the new element second, so a NaN in the very last
    // place is the result, while one just before it gives way to the last element.
    for (; i < n; ++i) r = M(r, x[i]);
    return r;
}

// The minimum-and-maximum scan of float or double data: Lanes lanes each,
// steps of 2 * Lanes elements taken as two groups, the rest into lane 0;
// the lanes merged from the highest (four lanes: M(M(s3, s1), M(s2, s0));
// two: M(s1, s0)).
template <class T, int Lanes>
void ModelMinMax(const T* x, size_t n, T* mn, T* mx) {
    auto M = Cmp<T>::M;
    auto m = Cmp<T>::m;
    T s[Lanes], t[Lanes];
    // Both sets of lanes start from x[0], so n must be at least 1. No address is taken because
    // this scan groups elements in the same way wherever the data lies.
    for (int l = 0; l < Lanes; ++l) s[l] = t[l] = x[0];
    size_t i = 0;
    for (; i + 2 * Lanes <= n; i += 2 * Lanes)
        for (int h = 0; h < 2; ++h)
            for (int l = 0; l < Lanes; ++l) {
                // Both groups of a step feed the same lanes one after the other, unlike the
                // separate accumulators of ModelMax: with four lanes, element 5 meets lane 1 after
                // element 1.
                s[l] = M(s[l], x[i + Lanes * h + l]);
                t[l] = m(t[l], x[i + Lanes * h + l]);
            }
    // The rest enters lane 0 before the merge. With four lanes and 11 elements, eight go through
    // the steps and the last three into lane 0, the final operand of the merge.
    for (; i < n; ++i) s[0] = M(s[0], x[i]), t[0] = m(t[0], x[i]);
    if (Lanes == 4) {
        *mx = M(M(s[3], s[1]), M(s[2], s[0]));
        *mn = m(m(t[3], t[1]), m(t[2], t[0]));
    } else {
        *mx = M(s[1], s[0]);
        *mn = m(t[1], t[0]);
    }
}

// The double maximum scan.
double ModelMax64(const double* x, size_t n, uintptr_t a) {
    auto M = Cmp<double>::M;
    double s[2] = {x[0], x[0]};
    // x[0] is already in both lanes, so when address bit 3 is set the scan can start at element 1,
    // which then lies on a 16-byte boundary if the data is aligned to 8.
    size_t i = (a & 8) ? 1 : 0;
    if (n - i >= 8) {
        double S[4][2];
        for (int k = 0; k < 4; ++k) S[k][0] = s[0], S[k][1] = s[1];
        for (; i + 8 <= n; i += 8)
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 2; ++l) S[k][l] = M(S[k][l], x[i + 2 * k + l]);
        // Neighbouring accumulators are joined first here, 0 with 1 and 2 with 3, which differs
        // from the order in the float scan.
        for (int l = 0; l < 2; ++l) s[l] = M(M(S[0][l], S[1][l]), M(S[2][l], S[3][l]));
    }
    for (; i + 2 <= n; i += 2) s[0] = M(s[0], x[i]), s[1] = M(s[1], x[i + 1]);
    // An odd last element joins lane 0 before the merge, not after it as in ModelMax. Lane 0 is
    // the merge's second operand, so a NaN in the last place still wins.
    if (i < n) s[0] = M(s[0], x[i]);
    return M(s[1], s[0]);
}

// Index of the first element equal to v by an ordered comparison; 0 when
// there is none (a NaN v).
int ModelIndex(const std::vector<float>& x, float v) {
    // Zeros of either sign are equal here, so the index for -0 may be that of an earlier +0: in
    // {+0, -0} both give 0.
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] == v) return (int)i;
    return 0;
}

// Data from a small alphabet: ties, signed zeros and NaNs of distinct
// payloads meet in every lane.
std::vector<float> Alphabet(size_t n, uint32_t seed, bool withNan) {
    static const uint32_t letters[] = {0x00000000u, 0x80000000u, 0x3F800000u, 0xBF800000u,
                                       0x40000000u, 0xC0000000u, 0x7F800000u, 0xFF800000u,
                                       0x7FC00001u, 0xFFC00002u, 0x7FC00003u, 0x7FC00004u};
    // The NaN patterns stand last in the table, so a count of 8 leaves them out; new letters have
    // to keep that split.
    const uint32_t count = withNan ? 12 : 8;
    std::vector<float> v(n);
    uint32_t s = seed * 747796405u + 1;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        // The index comes from the upper bits because the low bits of such a generator repeat
        // after a few steps. Going through bit patterns keeps the NaN payloads as written.
        v[i] = FromBits(letters[(s >> 20) % count]);
    }
    return v;
}

// Data whose minimum (sign +1) or maximum (sign -1) is a zero: magnitudes of
// that sign with +0 early and -0 later, so that the zero's sign comes from
// the order of the comparisons (and long vectors leave the any-order pass
// for the ordered scan).
std::vector<float> ZeroExtreme(size_t n, uint32_t seed, float sign) {
    std::vector<float> v = stats::RandomFloats(n, seed, -4, 4);
    for (float& x : v) x = sign * fabsf(x);
    // For 100 elements +0 lands at 14 and -0 at 50 and 79. For a single element both writes hit
    // index 0 and -0 remains.
    v[n / 7] = 0.0f;
    for (size_t i = n / 2; i < n; i += 29) v[i] = -0.0f;
    return v;
}

typedef KzrStatusCode (*MaxFn)(const float*, int, float*);
// The void signatures have no way to report an error, so the argument tests leave the kernels out.
typedef void (*MaxKernelFn)(const float*, int, float*);
typedef KzrStatusCode (*MinMaxFn)(const float*, int, float*, float*);
typedef void (*MiniMaxFn)(const float*, int, float*, float*);
// The outputs come in pairs, value then index, with the minimum's pair first.
typedef KzrStatusCode (*IndxFn)(const float*, int, float*, int*, float*, int*);

std::vector<size_t> ScanLengths() {
    if (kzrtest::ReducedData()) return stats::Lengths({100, 1001});
    return stats::Lengths({100, 1001, 65536 + 13});
}

// Every float scan of every build against the models: random data, data of
// signed zeros and NaNs, random data with a few NaNs, and data whose
// minimum or maximum is a signed zero.
TEST(MinMax, EveryBuildMatchesTheModelsBitForBit) {
    const auto maxes = stats::Targets<MaxFn>("kzrsMax_32f", "j2 j5 j6 j7", 5, 5);
    const auto maxKernels = stats::Targets<MaxKernelFn>("ownkzrsMax_32f", "j2 j5 j6 j7");
    const auto minmaxes = stats::Targets<MinMaxFn>("kzrsMinMax_32f", "j2 j4 j6 j7", 4, 4);
    const auto kernels = stats::Targets<MiniMaxFn>("MiniMax_32f_J2", "j2 j4 j5 j6 j7");
    const auto indexes = stats::Targets<IndxFn>("kzrsMinMaxIndx_32f", "j2 j5 j6 j7", 5, 5);
    for (size_t n : ScanLengths()) {
        // Kinds 0 and 1 draw from the alphabet with and without NaNs, 2 and 3 share one random
        // vector that 3 sprinkles with NaNs, and 4 and 5 have a zero as minimum and as maximum.
        for (int kind = 0; kind < 6; ++kind) {
            std::vector<float> v = kind < 2   ? Alphabet(n, (uint32_t)n, kind == 0)
                                   : kind < 4 ? stats::RandomFloats(n, (uint32_t)n + 1, -10, 10)
                                              : ZeroExtreme(n, (uint32_t)n + 2, kind == 4 ? 1.0f : -1.0f);
            // Each NaN carries its own position in its payload, so the bit comparison tells which
            // one survived: for 100 elements the first is at 33, with the bits 0x7FC00021.
            if (kind == 3)
                for (size_t i = n / 3; i < n; i += 37) v[i] = FromBits(0x7FC00000u + (uint32_t)i);
            for (int off : stats::Offsets()) {
                const Placed<float> x(v, off);
                SCOPED_TRACE(testing::Message() << "len " << n << " kind " << kind << " address mod 32 "
                                                << x.addr() % 32);
                // Recomputed for each offset because the lane order of the maximum depends on the
                // address. It is the placed copy's address that counts, although the model reads
                // v.
                const uint32_t mx = Bits(ModelMax(v.data(), n, x.addr()));
                float lo, hi;
                ModelMinMax<float, 4>(v.data(), n, &lo, &hi);
                for (const auto& t : maxes) {
                    float r = 0;
                    ASSERT_EQ(kzrStsNoErr, t.fn(x.ptr(), (int)n, &r)) << t.label;
                    // Bits are compared because == would reject equal NaNs and accept a zero of
                    // the wrong sign.
                    ASSERT_EQ(mx, Bits(r)) << t.label;
                }
                for (const auto& t : maxKernels) {
                    float r = 0;
                    t.fn(x.ptr(), (int)n, &r);
                    ASSERT_EQ(mx, Bits(r)) << t.label;
                }
                for (const auto& t : minmaxes) {
                    float a = 0, b = 0;
                    ASSERT_EQ(kzrStsNoErr, t.fn(x.ptr(), (int)n, &a, &b)) << t.label;
                    ASSERT_EQ(Bits(lo), Bits(a)) << t.label;
                    ASSERT_EQ(Bits(hi), Bits(b)) << t.label;
                }
                for (const auto& t : kernels) {
                    float a = 0, b = 0;
                    t.fn(x.ptr(), (int)n, &a, &b);
                    ASSERT_EQ(Bits(lo), Bits(a)) << t.label;
                    ASSERT_EQ(Bits(hi), Bits(b)) << t.label;
                }
                for (const auto& t : indexes) {
                    float a = 0, b = 0;
                    // -5 is no possible index, so an index left unwritten shows up.
                    int ia = -5, ib = -5;
                    ASSERT_EQ(kzrStsNoErr, t.fn(x.ptr(), (int)n, &a, &ia, &b, &ib)) << t.label;
                    ASSERT_EQ(Bits(lo), Bits(a)) << t.label;
                    ASSERT_EQ(Bits(hi), Bits(b)) << t.label;
                    // The index is looked up from the model's extreme, so a NaN extreme expects 0
                    // even when element 0 is an ordinary number.
                    ASSERT_EQ(ModelIndex(v, lo), ia) << t.label;
                    ASSERT_EQ(ModelIndex(v, hi), ib) << t.label;
                }
            }
        }
    }
}

// The worked examples: the order of the operands decides NaN and signed
// zero outcomes.
TEST(MinMax, NanAndSignedZeroExamples) {
    const uint32_t nan = 0x7FC00000u, one = 0x3F800000u, pz = 0u, nz = 0x80000000u;
    const uint32_t snan = 0x7F800001u;
    for (const auto& t : stats::Targets<MaxFn>("kzrsMax_32f", "j2 j5 j6 j7", 5, 5)) {
        // Two elements at these offsets meet different paths of the scan, all ending in lane 0 or
        // in the tail, so the second element is the last operand each time.
        for (int off = 0; off < 32; off += 4) {
            float r;
            const Placed<float> a({FromBits(nan), 1.0f}, off), b({1.0f, FromBits(nan)}, off);
            ASSERT_EQ(kzrStsNoErr, t.fn(a.ptr(), 2, &r));
            EXPECT_EQ(one, Bits(r)) << t.label << " NaN, 1 at " << off;
            ASSERT_EQ(kzrStsNoErr, t.fn(b.ptr(), 2, &r));
            EXPECT_EQ(nan, Bits(r)) << t.label << " 1, NaN at " << off;
            // Arithmetic on this value would set the quiet bit and give 0x7FC00001; a
            // compare-and-select must hand back the operand untouched.
            const Placed<float> s({1.0f, FromBits(snan)}, off);
            ASSERT_EQ(kzrStsNoErr, t.fn(s.ptr(), 2, &r));
            EXPECT_EQ(snan, Bits(r)) << t.label << " a signalling NaN comes back unchanged";
        }
        float r;
        const Placed<float> pn({0.0f, -0.0f}, 16), np({-0.0f, 0.0f}, 16);
        ASSERT_EQ(kzrStsNoErr, t.fn(pn.ptr(), 2, &r));
        EXPECT_EQ(nz, Bits(r)) << t.label << " +0, -0";
        ASSERT_EQ(kzrStsNoErr, t.fn(np.ptr(), 2, &r));
        EXPECT_EQ(pz, Bits(r)) << t.label << " -0, +0";
    }
    for (const auto& t : stats::Targets<MinMaxFn>("kzrsMinMax_32f", "j2 j4 j6 j7", 4, 4)) {
        float lo, hi;
        // With two elements only lane 0 sees the second one. For {NaN, 1} lanes 1 to 3 stay NaN
        // and lane 0 becomes 1, and as the last operand of the merge it gives 1; for {1, NaN} it
        // gives NaN in the same way.
        const float a[2] = {FromBits(nan), 1.0f}, b[2] = {1.0f, FromBits(nan)};
        ASSERT_EQ(kzrStsNoErr, t.fn(a, 2, &lo, &hi));
        EXPECT_EQ(one, Bits(lo)) << t.label;
        EXPECT_EQ(one, Bits(hi)) << t.label;
        ASSERT_EQ(kzrStsNoErr, t.fn(b, 2, &lo, &hi));
        EXPECT_EQ(nan, Bits(lo)) << t.label;
        EXPECT_EQ(nan, Bits(hi)) << t.label;
    }
    for (const auto& t : stats::Targets<IndxFn>("kzrsMinMaxIndx_32f", "j2 j5 j6 j7", 5, 5)) {
        float lo, hi;
        int il, ih;
        const float a[4] = {3, 1, 3, 1};
        ASSERT_EQ(kzrStsNoErr, t.fn(a, 4, &lo, &il, &hi, &ih));
        EXPECT_EQ(1.0f, lo);
        EXPECT_EQ(1, il) << t.label;
        EXPECT_EQ(3.0f, hi);
        EXPECT_EQ(0, ih) << t.label;
        // NaN extremes equal no element: both indices 0.
        const float b[3] = {1.0f, FromBits(nan), 2.0f};
        // The length is 2, so the 2.0 lies outside the scan; were it taken in, it would replace
        // the NaN in both extremes.
        ASSERT_EQ(kzrStsNoErr, t.fn(b, 2, &lo, &il, &hi, &ih));
        EXPECT_EQ(nan, Bits(lo));
        EXPECT_EQ(nan, Bits(hi));
        EXPECT_EQ(0, il) << t.label;
        EXPECT_EQ(0, ih) << t.label;
        // Ties give the first occurrence; +0 and -0 are equal.
        const float c[5] = {-0.0f, 5.0f, 0.0f, 5.0f, -0.0f};
        ASSERT_EQ(kzrStsNoErr, t.fn(c, 5, &lo, &il, &hi, &ih));
        EXPECT_EQ(0, il) << t.label;
        EXPECT_EQ(1, ih) << t.label;
        const float one1[1] = {-7.0f};
        ASSERT_EQ(kzrStsNoErr, t.fn(one1, 1, &lo, &il, &hi, &ih));
        EXPECT_TRUE(lo == -7.0f && hi == -7.0f && il == 0 && ih == 0) << t.label;
    }
}

// Null pointers (each of them) are reported before the length; nothing is
// written on an error.
TEST(MinMax, ChecksNullPointersThenLength) {
    const float x[3] = {1, 2, 3};
    for (const auto& t : stats::Targets<MaxFn>("kzrsMax_32f", "j2 j5 j6 j7", 5, 5)) {
        float r = 9;
        // With length 0 both arguments are wrong, and the null pointer must still be the one
        // reported.
        for (int len : {3, 0}) {
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, len, &r)) << t.label;
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(x, len, nullptr)) << t.label;
        }
        for (int len : {0, -1}) EXPECT_EQ(kzrStsSizeErr, t.fn(x, len, &r)) << t.label;
        // The 9 set at the start must have survived all the failing calls above.
        EXPECT_EQ(9.0f, r) << t.label;
    }
    for (const auto& t : stats::Targets<MinMaxFn>("kzrsMinMax_32f", "j2 j4 j6 j7", 4, 4)) {
        float a = 9, b = 9;
        for (int len : {3, -2}) {
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, len, &a, &b)) << t.label;
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(x, len, nullptr, &b)) << t.label;
            EXPECT_EQ(kzrStsNullPtrErr, t.fn(x, len, &a, nullptr)) << t.label;
        }
        EXPECT_EQ(kzrStsSizeErr, t.fn(x, 0, &a, &b)) << t.label;
        EXPECT_TRUE(a == 9 && b == 9) << t.label;
    }
    for (const auto& t : stats::Targets<IndxFn>("kzrsMinMaxIndx_32f", "j2 j5 j6 j7", 5, 5)) {
        float a = 9, b = 9;
        int ia = 9, ib = 9;
        for (int len : {3, 0}) {
            // k picks the one argument that is null while the other four stay valid, so each check
            // is exercised alone.
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(kzrStsNullPtrErr, t.fn(k == 0 ? nullptr : x, len, k == 1 ? nullptr : &a,
                                                 k == 2 ? nullptr : &ia, k == 3 ? nullptr : &b,
                                                 k == 4 ? nullptr : &ib))
                    << t.label << " null argument " << k;
        }
        // INT32_MIN has no positive counterpart in an int, so a length check that negated the
        // value would not catch it.
        EXPECT_EQ(kzrStsSizeErr, t.fn(x, INT32_MIN, &a, &ia, &b, &ib)) << t.label;
        EXPECT_TRUE(a == 9 && b == 9 && ia == 9 && ib == 9) << t.label;
    }
}

// ---- double and integer kernels ------------------------------------------------

template <class T>
std::vector<T> RandomInts(size_t n, uint32_t seed) {
    std::vector<T> v(n);
    uint32_t s = seed * 2246822519u + 7;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        // The narrow types keep only the low bits, which repeat quickly in this generator, so the
        // upper half is folded into them first.
        v[i] = (T)(s ^ (s >> 16));
    }
    return v;
}

// Integer extremes don't depend on the order of comparison, so the standard algorithms serve as
// the model here and no lane order has to be followed. T also fixes the signedness of the
// comparison.
template <class T>
void CheckIntKernel(const char* name, const char* builds) {
    typedef void (*Fn)(const T*, int, T*, T*);
    const auto targets = stats::Targets<Fn>(name, builds);
    for (size_t n : stats::Lengths({127, 1000, 4099})) {
        for (int extreme = 0; extreme < 3; ++extreme) {
            std::vector<T> v = RandomInts<T>(n, (uint32_t)n * 3 + extreme);
            // The type's extremes at the first or the last position.
            if (extreme == 1) v[0] = std::numeric_limits<T>::max(), v[n - 1] = std::numeric_limits<T>::min();
            if (extreme == 2) v[n - 1] = std::numeric_limits<T>::max(), v[0] = std::numeric_limits<T>::min();
            // Taken after the extremes are planted, so the expectation still holds for a single
            // element, where the second assignment overwrites the first.
            const T lo = *std::min_element(v.begin(), v.end()), hi = *std::max_element(v.begin(), v.end());
            for (int off : {0, (int)sizeof(T), 8, 1, -1}) {
                const Placed<T> x(v, off);
                for (const auto& t : targets) {
                    T a = 0, b = 0;
                    t.fn(x.ptr(), (int)n, &a, &b);
                    ASSERT_EQ(lo, a) << t.label << " len " << n << " offset " << off;
                    ASSERT_EQ(hi, b) << t.label << " len " << n << " offset " << off;
                }
            }
        }
    }
}

TEST(MinMaxFamily, IntegerKernelsAreExact) {
    CheckIntKernel<int16_t>("MiniMax_16s_J2", "j2 j4 j5 j6 j7");
    CheckIntKernel<uint8_t>("MiniMax_8u_J2", "j2 j4 j5 j6 j7");
    CheckIntKernel<uint16_t>("MiniMax_16u_J2", "j2 j4 j5 j6 j7");
    CheckIntKernel<int32_t>("MiniMax_32s_J2", "j2 j4 j5 j6 j7");
    typedef void (*Max16Fn)(const int16_t*, int, int16_t*);
    for (const auto& t : stats::Targets<Max16Fn>("ownkzrsMax_16s", "j2 j5 j6 j7"))
        for (size_t n : stats::Lengths({1000})) {
            const std::vector<int16_t> v = RandomInts<int16_t>(n, (uint32_t)n);
            for (int off : {0, 2, 6, 1, -1}) {
                const Placed<int16_t> x(v, off);
                int16_t r = 0;
                t.fn(x.ptr(), (int)n, &r);
                ASSERT_EQ(*std::max_element(v.begin(), v.end()), r) << t.label << " len " << n;
            }
        }
}

// Double data with NaNs and signed zeros, random data, and data whose
// minimum or maximum is a signed zero against the models.
TEST(MinMaxFamily, DoubleKernelsMatchTheModels) {
    typedef void (*Max64Fn)(const double*, int, double*);
    typedef void (*MiniMax64Fn)(const double*, int, double*, double*);
    const auto maxes = stats::Targets<Max64Fn>("ownkzrsMax_64f", "j2 j5 j6 j7");
    const auto minmaxes = stats::Targets<MiniMax64Fn>("MiniMax_64f_J2", "j2 j4 j5 j6 j7");
    for (size_t n : stats::Lengths({100, 1001})) {
        for (int kind = 0; kind < 4; ++kind) {
            const std::vector<float> f = kind == 0   ? Alphabet(n, (uint32_t)n + 5, true)
                                         : kind == 1 ? stats::RandomFloats(n, (uint32_t)n + 5)
                                                     : ZeroExtreme(n, (uint32_t)n + 5, kind == 2 ? 1.0f : -1.0f);
            std::vector<double> v(n);
            for (size_t i = 0; i < n; ++i) v[i] = (double)f[i];  // payloads kept (quiet NaNs)
            // The doubles need the same bitwise comparison as the floats, and copying the bytes
            // leaves NaN payloads and zero signs as they are.
            auto bits = [](double d) {
                uint64_t u;
                memcpy(&u, &d, 8);
                return u;
            };
            for (int off : stats::Offsets()) {
                const Placed<double> x(v, off);
                // The address is passed because its bit 3 decides whether the pairs start at
                // element 0 or 1, which changes the lane each element lands in.
                const double m = ModelMax64(v.data(), n, x.addr());
                double lo, hi;
                ModelMinMax<double, 2>(v.data(), n, &lo, &hi);
                for (const auto& t : maxes) {
                    double r = 0;
                    t.fn(x.ptr(), (int)n, &r);
                    ASSERT_EQ(bits(m), bits(r)) << t.label << " len " << n << " offset " << off;
                }
                for (const auto& t : minmaxes) {
                    double a = 0, b = 0;
                    t.fn(x.ptr(), (int)n, &a, &b);
                    ASSERT_EQ(bits(lo), bits(a)) << t.label << " len " << n << " offset " << off;
                    ASSERT_EQ(bits(hi), bits(b)) << t.label << " len " << n << " offset " << off;
                }
            }
        }
    }
}

// ---- dispatch ---------------------------------------------------------------------

TEST(MinMaxDispatch, TablesAndForcedTiers) {
    stats::ExpectTable("kzrsMax_32f", "j5", "j5");
    stats::ExpectTable("kzrsMinMax_32f", "j4", "j4");
    stats::ExpectTable("kzrsMinMaxIndx_32f", "j5", "j5");
    const std::vector<float> v = Alphabet(333, 1, true);
    const Placed<float> x(v, 4);
    float lo, hi;
    ModelMinMax<float, 4>(v.data(), v.size(), &lo, &hi);
    // From an address of 4 mod 32 these 333 elements take every stage of the scan: 3 in the head,
    // 4 up to the 32-byte boundary, 20 blocks of 16, one group of 4 and a tail of 2.
    const uint32_t mx = Bits(ModelMax(v.data(), v.size(), x.addr()));
    for (const kzrtest::Build& tier : kzrtest::SupportedBuilds()) {
        // The forced tier has to stay in scope for the three calls below. The expected bits are
        // computed once before the loop, since all tiers must agree on them.
        kzrtest::ForcedTier forced(tier);
        float a, b, r;
        int ia, ib;
        ASSERT_EQ(kzrStsNoErr, kzrsMax_32f(x.ptr(), 333, &r));
        EXPECT_EQ(mx, Bits(r)) << tier.name;
        ASSERT_EQ(kzrStsNoErr, kzrsMinMax_32f(x.ptr(), 333, &a, &b));
        EXPECT_EQ(Bits(lo), Bits(a)) << tier.name;
        EXPECT_EQ(Bits(hi), Bits(b)) << tier.name;
        ASSERT_EQ(kzrStsNoErr, kzrsMinMaxIndx_32f(x.ptr(), 333, &a, &ia, &b, &ib));
        EXPECT_EQ(ModelIndex(v, lo), ia) << tier.name;
        EXPECT_EQ(ModelIndex(v, hi), ib) << tier.name;
    }
}

}  // namespace
