// Sum and mean: every build of every path against scalar models of the
// build's grouping, bit for bit, at the offsets that change the grouping;
// the family kernels of the other element types; argument checks; the
// caller's rounding state; the dispatched entries.
#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "test_stats.h"

namespace {

using kzrtest::Bits;
using kzrtest::FromBits;
using stats::Placed;

// On x86 with GCC or Clang this is the 80-bit x87 type, so model steps in Ext run on the same unit
// as the x87 paths and obey the same control word. Replacing it with double would change the last
// bits.
typedef long double Ext;

// ---- scalar models -----------------------------------------------------------

double SeqDouble(const float* x, size_t from, size_t to, double s) {
    // The float widens to double exactly, so rounding happens just in the additions, strictly from
    // left to right. An empty range returns s unchanged, which lets callers continue from a
    // partial sum.
    for (size_t i = from; i < to; ++i) s = s + (double)x[i];
    return s;
}

// AVX build, accurate: double head to the 32-byte boundary, two vectors of
// four double sums over groups of eight, then one by one.
double AccurJ7(const float* x, size_t n, uintptr_t a) {
    // An address that is not a multiple of 4 never reaches a 32-byte boundary in whole floats, so
    // the sum stays serial.
    if (a % 4 != 0) return SeqDouble(x, 0, n, 0.0);
    // Number of floats before the boundary: at address 12 modulo 32 it is (32 - 12) / 4 = 5, and
    // on the boundary it is 0.
    const size_t h = a % 32 != 0 ? (32 - a % 32) / 4 : 0;
    // Without one full group of eight after the head, the grouping is serial over the whole input.
    // With a head of 5, n = 12 is serial and n = 13 takes the vector loop.
    if (n < h + 8) return SeqDouble(x, 0, n, 0.0);
    // The head total is the starting value of lane 0, not a separate term added at the end. That
    // order affects the rounding.
    double A[4] = {SeqDouble(x, 0, h, 0.0), 0, 0, 0}, B[4] = {0, 0, 0, 0};
    size_t i = h;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 4; ++k) A[k] = A[k] + x[i + k], B[k] = B[k] + x[i + 4 + k];
    double C[4];
    // Lanes merge first across the two vectors, then 0 with 2 and 1 with 3. The tail is added to
    // this merged sum one element at a time. FastJ7 pairs its doubles differently, so the two
    // merges are not interchangeable.
    for (int k = 0; k < 4; ++k) C[k] = A[k] + B[k];
    return SeqDouble(x, i, n, (C[0] + C[2]) + (C[1] + C[3]));
}

// AVX build, fast: float head, blocks of 8192 in 4 x 8 float lanes folded
// into four doubles, remainder by 32, 16, 8, 4, 2, 1.
double FastJ7(const float* x, size_t n, uintptr_t a) {
    // Same serial fallback as in AccurJ7, so at such addresses both hints give identical bits on
    // this build.
    if (a % 4 != 0) return SeqDouble(x, 0, n, 0.0);
    double D[4] = {0, 0, 0, 0};
    size_t h = 0;
    if (a % 32 != 0) {
        // The head is clipped to n, so a short input may end inside it: at 16 modulo 32 the head
        // would be 4 floats, and n = 3 is consumed here completely.
        h = std::min<size_t>(8 - (a % 32) / 4, n);
        // Accumulated in float, unlike the head of AccurJ7, so small terms can already be lost
        // before the total widens into D[0].
        float f = 0.0f;
        for (size_t i = 0; i < h; ++i) f = f + x[i];
        D[0] = f;
    }
    size_t i = h;
    const size_t r = n - h;
    // Adds count groups of 32 floats to the lanes of P and advances i, which the later steps rely
    // on. P belongs to the caller, so the caller decides when the lanes restart from zero.
    auto groups = [&](size_t count, float (&P)[4][8]) {
        for (size_t t = 0; t < count; ++t, i += 32)
            for (int v = 0; v < 4; ++v)
                for (int l = 0; l < 8; ++l) P[v][l] = P[v][l] + x[i + 8 * v + l];
    };
    // Widens before adding: lanes k and k + 4 are paired in double and then added to D[k]. Pairing
    // them in float would round once more.
    auto fold = [&](const float* c) {
        for (int k = 0; k < 4; ++k) D[k] = D[k] + ((double)c[k] + (double)c[k + 4]);
    };
    // Each block is 256 groups of 32 and starts with zeroed float lanes. A lane thus takes at most
    // 256 values before it is folded into double, which bounds the float error on long inputs.
    for (size_t b = 0; b < r / 8192; ++b) {
        float P[4][8] = {}, q[8];
        groups(256, P);
        // Vectors pair as 0 with 2 and 1 with 3. The remainder below uses the same pairing but
        // must keep the halves apart a little longer.
        for (int l = 0; l < 8; ++l) q[l] = (P[0][l] + P[2][l]) + (P[1][l] + P[3][l]);
        fold(q);
    }
    // The bits of the remainder choose the steps. For 45 there is one group of 32, then 8, 4 and
    // 1; the bits for 16 and 2 are clear.
    const size_t rr = r % 8192;
    float P[4][8] = {}, c0[8], c1[8], c[8];
    groups(rr / 32, P);
    // The two halves stay separate here because a step of 16 adds eight floats to each. Merging
    // them first would change which values are rounded together.
    for (int l = 0; l < 8; ++l) c0[l] = P[0][l] + P[2][l], c1[l] = P[1][l] + P[3][l];
    if (rr & 16) {
        for (int l = 0; l < 8; ++l) c0[l] = c0[l] + x[i + l], c1[l] = c1[l] + x[i + 8 + l];
        i += 16;
    }
    for (int l = 0; l < 8; ++l) c[l] = c0[l] + c1[l];
    // The narrower steps add to the lowest w lanes, so lane 0 takes part in each of them. The
    // widths must run downwards, as i advances through the input in that order.
    for (size_t w : {8, 4, 2, 1})
        if (rr & w) {
            for (size_t l = 0; l < w; ++l) c[l] = c[l] + x[i + l];
            i += w;
        }
    // Runs for an empty remainder too, where it adds zeros to D.
    fold(c);
    // Neighbours pair first here, 0 with 1 and 2 with 3. FastMergeOrderOfTheDoublePartialSums has
    // an input where this order decides the float result.
    return (D[0] + D[1]) + (D[2] + D[3]);
}

// x87 accurate path: eight accumulators, the assignment turning by one per
// group of eight.
double AccurX87(const float* x, size_t n) {
    Ext R[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const size_t K = n / 8;
    // Element j of group k lands in accumulator (j - k) mod 8. In group 1, for example, element 0
    // goes to R[7] and element 1 to R[0].
    for (size_t k = 0; k < K; ++k)
        for (size_t j = 0; j < 8; ++j) R[(j + 8 - k % 8) % 8] += x[8 * k + j];
    // The tail goes into a single accumulator, the one that element 0 of the next group would use.
    // For n = 19 there are two groups, and elements 16 to 18 go into R[6]. Below 8 elements
    // everything goes into R[0].
    for (size_t i = 8 * K; i < n; ++i) R[(8 - K % 8) % 8] += x[i];
    // Undoes the rotation: H(m) is the accumulator that element m of group K would reach, so the
    // merge below is written once for any K. The sum narrows to double after the last addition.
    auto H = [&](size_t m) { return R[(m + 8 - K % 8) % 8]; };
    return (double)(((H(7) + H(3)) + (H(5) + H(1))) + ((H(6) + H(2)) + (H(4) + H(0))));
}

// The fast path's block routine.
void Block(const float* p, size_t n, float r[2]) {
    // Lane numbers keep the parity of the index throughout, so r[0] holds the elements at even
    // indices and r[1] those at odd ones. FastX87 with two accumulators relies on this to separate
    // real and imaginary parts. For n = 0 both results are zero.
    float V[4][4] = {}, W[4];
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        for (int v = 0; v < 4; ++v)
            for (int l = 0; l < 4; ++l) V[v][l] = V[v][l] + p[i + 4 * v + l];
    for (int l = 0; l < 4; ++l) W[l] = (V[0][l] + V[2][l]) + (V[1][l] + V[3][l]);
    for (; i + 4 <= n; i += 4)
        for (int l = 0; l < 4; ++l) W[l] = W[l] + p[i + l];
    // At this point i is a multiple of 4 and at most three elements remain. They go to lanes 0 and
    // 1, then lane 0, which keeps the parity intact.
    if (n - i >= 2) W[0] = W[0] + p[i], W[1] = W[1] + p[i + 1], i += 2;
    if (i < n) W[0] = W[0] + p[i];
    r[0] = W[0] + W[2];
    r[1] = W[1] + W[3];
}

// x87 fast path over n floats into NAcc accumulators.
template <int NAcc>
void FastX87(const float* x, size_t n, uintptr_t a, Ext (&S)[NAcc]) {
    // Addresses at 1, 2 or 3 modulo 16 take the block branch, although they are not float-aligned.
    // From 4 upwards, each element is added separately in extended precision, so no float partial
    // sum is formed.
    if (a % 16 >= 4) {
        for (size_t i = 0; i < n; ++i) S[i % NAcc] += x[i];
        return;
    }
    // The loop ends on a block shorter than 32768. A length that is an exact multiple therefore
    // makes one more pass with m = 0, which adds two zeros.
    for (size_t done = 0;; done += 32768) {
        const size_t m = std::min<size_t>(32768, n - done);
        float r[2];
        Block(x + done, m, r);
        S[0] += r[0];
        // With one accumulator the index is 0 and both partial sums go into S[0], in this order.
        // With two, they stay apart. The block length is even, so parity also holds from one block
        // to the next.
        S[1 % NAcc] += r[1];
        if (m < 32768) break;
    }
}

// Build 7 has its own pair of models and the other builds share the x87 ones. The accurate x87
// model ignores the address. The result is a double, since callers round it themselves or divide
// it first for a mean.
double ModelSum(int build, const float* x, size_t n, uintptr_t a, bool fast) {
    if (build == 7) return fast ? FastJ7(x, n, a) : AccurJ7(x, n, a);
    if (!fast) return AccurX87(x, n);
    Ext S[1] = {0};
    FastX87<1>(x, n, a, S);
    return (double)S[0];
}

// Here n counts complex values, so f holds 2 * n floats.
void Sum32fcAccur(const float* f, size_t n, double out[2]) {
    Ext re = 0, im = 0;
    size_t i = 0;
    if (n >= 4) {
        Ext R[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        // Four complex values fill eight accumulators, with real parts in the even ones and
        // imaginary parts in the odd ones. Unlike AccurX87, the assignment does not rotate.
        for (; i + 4 <= n; i += 4)
            for (int j = 0; j < 8; ++j) R[j] += f[2 * i + j];
        re = (R[6] + R[2]) + (R[4] + R[0]);
        im = (R[7] + R[3]) + (R[5] + R[1]);
    }
    // The last one to three values are added to the merged totals, not to a lane. For n below 4
    // this loop does the whole sum.
    for (; i < n; ++i) re += f[2 * i], im += f[2 * i + 1];
    out[0] = (double)re;
    out[1] = (double)im;
}

// Returns the model for real doubles. A nonempty input is required when bit 3 of the address is
// set, because x[0] is then read unconditionally.
double Sum64f(const double* x, size_t n, uintptr_t a) {
    double V[4][2] = {}, W[2];
    size_t i = 0;
    // One leading double goes into lane 0 when bit 3 is set. The test looks at that bit alone, so
    // it also holds at 12 and 28 modulo 32, where the next element is still off a 16-byte
    // boundary.
    if (a & 8) V[0][0] = x[0], i = 1;
    for (; i + 8 <= n; i += 8)
        for (int v = 0; v < 4; ++v)
            for (int l = 0; l < 2; ++l) V[v][l] = V[v][l] + x[i + 2 * v + l];
    // Neighbouring vectors pair here, 0 with 1 and 2 with 3, unlike the float models.
    for (int l = 0; l < 2; ++l) W[l] = (V[0][l] + V[1][l]) + (V[2][l] + V[3][l]);
    for (; i + 2 <= n; i += 2) W[0] = W[0] + x[i], W[1] = W[1] + x[i + 1];
    if (i < n) W[0] = W[0] + x[i];
    return W[1] + W[0];
}

// When bit 3 of the address is set, pairs are taken one double late, as (im, re of the next
// value). Lane 0 then gathers imaginary parts and lane 1 real parts. Such a call needs n of at
// least 1, or n - 1 would wrap.
void Sum64fc(const double* d, size_t n, uintptr_t a, double out[2]) {
    const bool shifted = (a & 8) != 0;
    const double* p = shifted ? d + 1 : d;
    const size_t m = shifted ? n - 1 : n;
    // The skipped first real part is the starting value of lane 1, where the other real parts
    // arrive.
    double W[2] = {0.0, shifted ? d[0] : 0.0};
    size_t i = 0;
    // Four-vector unrolling needs double alignment. At 12 modulo 32 the input is shifted, yet it
    // is still summed pair by pair in the loop below.
    if (a % 8 == 0) {
        double V[4][2] = {{W[0], W[1]}, {0, 0}, {0, 0}, {0, 0}};
        for (; i + 4 <= m; i += 4)
            for (int v = 0; v < 4; ++v)
                for (int l = 0; l < 2; ++l) V[v][l] = V[v][l] + p[2 * (i + v) + l];
        for (int l = 0; l < 2; ++l) W[l] = (V[0][l] + V[2][l]) + (V[1][l] + V[3][l]);
    }
    for (; i < m; ++i) W[0] = W[0] + p[2 * i], W[1] = W[1] + p[2 * i + 1];
    if (shifted) {
        // The last imaginary part has no partner in the shifted pairs, so it is added here, and
        // the swap restores the (re, im) order. For n = 2 the lanes hold im0 + im1 and re0 + re1
        // before the swap.
        W[0] = W[0] + d[2 * n - 1];
        std::swap(W[0], W[1]);
    }
    out[0] = W[0];
    out[1] = W[1];
}

// ---- functions under test ------------------------------------------------------

typedef KzrStatusCode (*EntryFn)(const float*, int, float*, KzrAlgorithmHint);
// The kernels return double and give no status. The tests compare them before any rounding to
// float, which would hide differences in the low bits.
typedef double (*SumFn)(const float*, int, KzrAlgorithmHint);
// A single path, chosen by the symbol, so there is no hint argument.
typedef double (*PathFn)(const float*, int);
// Returns float, so the division by the length has already been rounded when the test sees it.
typedef float (*MeanFn)(const float*, int, KzrAlgorithmHint);

// Comparing bits separates +0 from -0 and lets equal NaN patterns match. Copying with memcpy
// avoids reading a double through an integer pointer.
uint64_t Bits64(double d) {
    uint64_t u;
    memcpy(&u, &d, 8);
    return u;
}

// Lengths around the blocks of 8192 (AVX) and 32768 (the other builds).
std::vector<size_t> SumLengths() {
    // Still crosses one block of 8192, leaving 40 more floats for the remainder steps when the
    // address is aligned.
    if (kzrtest::ReducedData()) return stats::Lengths({100, 257, 1000, 8192 + 40});
    // 8191 and 32767 stop just short of a block and 32768 is exactly one. At an aligned address,
    // 16384 + 63 leaves 63, whose set bits run each remainder step from 32 down to 1.
    return stats::Lengths({100, 257, 1000, 8191, 8192 + 7, 16384 + 63, 32767, 32768, 32768 + 33,
                           65536 + 19, 300001});
}

// Every kernel of every build against its model: the double sums of both
// paths, the hint's choice, the mean kernel, and both checked entries.
TEST(Sum, EveryBuildMatchesTheModelOfItsGrouping) {
    // The first three lists name the same builds, so index k refers to the same build in each of
    // them. The loop below depends on that.
    const auto sums = stats::Targets<SumFn>("ownkzrsSum_32f", "j2 j4 j5 j6 j7");
    const auto fasts = stats::Targets<PathFn>("ownkzrsSum_32f_Fast", "j2 j4 j5 j6 j7");
    const auto accurs = stats::Targets<PathFn>("ownkzrsSum_32f_Accur", "j2 j4 j5 j6 j7");
    const auto means = stats::Targets<MeanFn>("ownkzrsMean_32f", "j2 j4 j6 j7");
    const auto sumEntries = stats::Targets<EntryFn>("kzrsSum_32f", "j2 j5 j6 j7", 5, 5);
    const auto meanEntries = stats::Targets<EntryFn>("kzrsMean_32f", "j2 j4 j6 j7", 4, 4);
    for (size_t n : SumLengths()) {
        const std::vector<float> v = stats::RandomFloats(n, (uint32_t)n, -12, 12);
        for (int off : stats::Offsets()) {
            const Placed<float> x(v, off);
            // The models get the real address separately from the data because they read the plain
            // vector v, whose own alignment does not matter. For offset -1 the address depends on
            // n, so it cannot be computed from off.
            const uintptr_t a = x.addr();
            SCOPED_TRACE(testing::Message() << "len " << n << " address mod 32 " << a % 32);
            for (size_t k = 0; k < fasts.size(); ++k) {
                const int b = fasts[k].build;
                const double mf = ModelSum(b, v.data(), n, a, true);
                const double ma = ModelSum(b, v.data(), n, a, false);
                ASSERT_EQ(Bits64(mf), Bits64(fasts[k].fn(x.ptr(), (int)n))) << fasts[k].label;
                ASSERT_EQ(Bits64(ma), Bits64(accurs[k].fn(x.ptr(), (int)n))) << accurs[k].label;
                // The same expected bits as for the direct path calls: hint 1 must lead to the
                // fast path and hint 0 to the accurate one.
                ASSERT_EQ(Bits64(mf), Bits64(sums[k].fn(x.ptr(), (int)n, 1))) << sums[k].label;
                ASSERT_EQ(Bits64(ma), Bits64(sums[k].fn(x.ptr(), (int)n, 0))) << sums[k].label;
            }
            for (const auto& t : means) {
                // The mean divides in double and rounds to float once. Rounding the sum first
                // could change the last bit.
                const float m = (float)(ModelSum(t.build, v.data(), n, a, true) / (double)n);
                ASSERT_EQ(Bits(m), Bits(t.fn(x.ptr(), (int)n, 1))) << t.label;
            }
            for (int hint : {0, 1}) {
                for (const auto& t : sumEntries) {
                    float r = 0;
                    ASSERT_EQ(kzrStsNoErr, t.fn(x.ptr(), (int)n, &r, hint)) << t.label;
                    ASSERT_EQ(Bits((float)ModelSum(t.build, v.data(), n, a, hint == 1)), Bits(r))
                        << t.label << " hint " << hint;
                }
                for (const auto& t : meanEntries) {
                    float r = 0;
                    ASSERT_EQ(kzrStsNoErr, t.fn(x.ptr(), (int)n, &r, hint)) << t.label;
                    const double s = ModelSum(t.build, v.data(), n, a, hint == 1);
                    ASSERT_EQ(Bits((float)(s / (double)n)), Bits(r)) << t.label << " hint " << hint;
                }
            }
        }
    }
}

// Partial sums of very different sizes in different lanes (2^24, 1 and
// two of 2^-29, then zeros): at a 32-byte boundary the AVX fast path's
// double partial sums merge as (2^24 + 1) + (2^-29 + 2^-29), whose float is
// 2^24 + 2; a serial merge would lose both small ones and round to 2^24.
// Every build and offset against its model, sums and means.
TEST(Sum, FastMergeOrderOfTheDoublePartialSums) {
    // With 64 elements at a 32-byte boundary there is no head. The four nonzero values sit in
    // lanes 0 to 3 of the first vector, so each reaches its own double partial sum.
    std::vector<float> v(64, 0.0f);
    v[0] = 16777216.0f, v[1] = 1.0f, v[2] = 0x1p-29f, v[3] = 0x1p-29f;
    const int n = (int)v.size();
    for (int off : stats::Offsets()) {
        const Placed<float> x(v, off);
        for (const auto& t : stats::Targets<EntryFn>("kzrsSum_32f", "j2 j5 j6 j7", 5, 5)) {
            float r = 0;
            ASSERT_EQ(kzrStsNoErr, t.fn(x.ptr(), n, &r, 1));
            const float want = (float)ModelSum(t.build, v.data(), v.size(), x.addr(), true);
            EXPECT_EQ(Bits(want), Bits(r)) << t.label << " offset " << off;
            // Tests the address, not the offset: with offset -1 the 256 bytes end at the guard
            // page and so also start on a 32-byte boundary. The constant checks the model itself,
            // which could otherwise share a mistake with the kernel.
            if (t.build == 7 && x.addr() % 32 == 0) EXPECT_EQ(16777218.0f, r) << t.label;
        }
        for (const auto& t : stats::Targets<EntryFn>("kzrsMean_32f", "j2 j4 j6 j7", 4, 4)) {
            float r = 0;
            ASSERT_EQ(kzrStsNoErr, t.fn(x.ptr(), n, &r, 1));
            const float want = (float)(ModelSum(t.build, v.data(), v.size(), x.addr(), true) / n);
            EXPECT_EQ(Bits(want), Bits(r)) << t.label << " offset " << off;
            // Dividing by 64 only shifts the exponent, so the rounding decision is the same as for
            // the sum.
            if (t.build == 7 && x.addr() % 32 == 0) EXPECT_EQ(16777218.0f / 64, r) << t.label;
        }
    }
}

// A build's result at each multiple of 4 within 32 bytes, as the sum of
// {16777216, 1, 1} placed there.
float Example(EntryFn fn, int off, int hint) {
    // Three values are too few for a full vector step, so the result depends on the head or
    // remainder handling alone.
    const Placed<float> x({16777216.0f, 1.0f, 1.0f}, off);
    // Preset to a value that the sum cannot give, so a call that writes nothing is noticed.
    float r = -1;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(kzrStsNoErr, fn(x.ptr(), 3, &r, hint));
    return r;
}

// The float partial sum 16777216 + 1 rounds to even; the accurate paths and
// the one-by-one x87 path (at 4 modulo 16) keep the ones. At a 16-byte
// boundary and at 4 modulo 16 the AVX fast path takes all three in its
// float head or its float remainder.
TEST(Sum, TieExampleDependsOnPathAlignmentAndBuild) {
    for (const auto& t : stats::Targets<EntryFn>("kzrsSum_32f", "j2 j5 j6 j7", 5, 5)) {
        for (int off : {0, 16, 4, 20}) {
            EXPECT_EQ(16777218.0f, Example(t.fn, off, 0)) << t.label << " offset " << off;
            // At offset 0 the block path puts 16777216 and 1 into separate lanes, and the last 1
            // is lost in lane 0. The total 16777217 is then a tie and rounds to 16777216. One by
            // one, the extended sum reaches 16777218 exactly.
            const bool oneByOne = t.build != 7 && off % 16 != 0;
            EXPECT_EQ(oneByOne ? 16777218.0f : 16777216.0f, Example(t.fn, off, 1))
                << t.label << " offset " << off;
        }
    }
}

// Every hint other than 1 is the accurate path; the mean divides the
// double sum; zeros of either sign sum to +0.
TEST(Sum, HintsMeansAndZeros) {
    const std::vector<float> v = stats::RandomFloats(777, 3, -20, 20);
    const Placed<float> x(v, 12);
    for (auto* list : {"kzrsSum_32f", "kzrsMean_32f"}) {
        // Character 4 is the first letter after the "kzrs" prefix. It selects the builds that
        // export the function and the build in its SSSE3 slots, which differ between sum and mean.
        const bool isSum = list[4] == 'S';
        for (const auto& t : stats::Targets<EntryFn>(list, isSum ? "j2 j5 j6 j7" : "j2 j4 j6 j7",
                                                     isSum ? 5 : 4, isSum ? 5 : 4)) {
            float accurate = 0, r = 0;
            ASSERT_EQ(kzrStsNoErr, t.fn(x.ptr(), 777, &accurate, 0));
            // Includes a negative hint and both ends of the range, so neither a test for nonzero
            // nor one for positive would pass.
            for (int hint : {2, -1, 3, INT32_MIN, INT32_MAX}) {
                ASSERT_EQ(kzrStsNoErr, t.fn(x.ptr(), 777, &r, hint));
                EXPECT_EQ(Bits(accurate), Bits(r)) << t.label << " hint " << hint;
            }
            for (int hint : {0, 1}) {
                for (size_t n : {1, 3, 40, 100}) {
                    // Under rounding to nearest, +0 plus -0 is +0, so sums that start from +0 give
                    // +0. A path that started by loading the first element could return -0, which
                    // just a comparison of bits reveals.
                    const Placed<float> z(std::vector<float>(n, -0.0f), 0);
                    r = 1;
                    ASSERT_EQ(kzrStsNoErr, t.fn(z.ptr(), (int)n, &r, hint));
                    EXPECT_EQ(0u, Bits(r)) << t.label << " -0 x " << n << " hint " << hint;
                }
                // These arrays have whatever address the stack gives them. The values are small
                // and exact, so the expected result is the same on each path.
                const float one[1] = {-2.5f}, two[2] = {1.0f, 2.0f};
                ASSERT_EQ(kzrStsNoErr, t.fn(one, 1, &r, hint));
                EXPECT_EQ(-2.5f, r) << t.label;
                ASSERT_EQ(kzrStsNoErr, t.fn(two, 2, &r, hint));
                EXPECT_EQ(isSum ? 3.0f : 1.5f, r) << t.label;
            }
        }
    }
}

// Infinities and overflow: the fast path's float partial sums overflow
// where the accurate path does not.
TEST(Sum, InfinitiesAndOverflow) {
    const float big = 3.0e38f, inf = INFINITY;
    for (const auto& t : stats::Targets<EntryFn>("kzrsSum_32f", "j2 j5 j6 j7", 5, 5)) {
        float r = 0;
        const float mixed[3] = {1.0f, inf, -inf};
        ASSERT_EQ(kzrStsNoErr, t.fn(mixed, 3, &r, 0));
        // Opposite infinities add to NaN, the one value that differs from itself.
        EXPECT_TRUE(r != r) << t.label;
        const float plus[3] = {1.0f, inf, 2.0f};
        ASSERT_EQ(kzrStsNoErr, t.fn(plus, 3, &r, 1));
        EXPECT_EQ(inf, r) << t.label;
        // 64 times 3e38, then 64 times -3e38: at a 32-byte boundary every float
        // lane of the fast path (16 or 32 of them) overflows before the
        // negative half comes; the accurate path cancels exactly.
        std::vector<float> v(128, big);
        // The accurate path cancels exactly because up to 64 copies of one 24-bit significand need
        // at most 30 bits, which fit in a double.
        for (size_t i = 64; i < 128; ++i) v[i] = -big;
        const Placed<float> x(v, 0);
        ASSERT_EQ(kzrStsNoErr, t.fn(x.ptr(), 128, &r, 0));
        EXPECT_EQ(0.0f, r) << t.label;
        ASSERT_EQ(kzrStsNoErr, t.fn(x.ptr(), 128, &r, 1));
        // Infinity and NaN are both accepted, as the outcome depends on how the overflowed lanes
        // meet in the merge.
        EXPECT_TRUE(isinf(r) || r != r) << t.label << " " << r;
    }
}

// Null pointers are reported before the length; nothing is written on an
// error.
TEST(Sum, ChecksNullPointersThenLength) {
    const float x[2] = {1, 2};
    for (const char* name : {"kzrsSum_32f", "kzrsMean_32f"}) {
        const bool isSum = name[4] == 'S';
        for (const auto& t : stats::Targets<EntryFn>(name, isSum ? "j2 j5 j6 j7" : "j2 j4 j6 j7",
                                                     isSum ? 5 : 4, isSum ? 5 : 4)) {
            // Set once per target and checked after the whole series of failing calls, so a write
            // by one of them is caught.
            float r = 7.0f;
            // With lengths 0 and -1 both errors apply at once, which fixes their order: the null
            // pointer wins.
            for (int len : {2, 0, -1}) {
                EXPECT_EQ(kzrStsNullPtrErr, t.fn(nullptr, len, &r, 0)) << t.label;
                EXPECT_EQ(kzrStsNullPtrErr, t.fn(x, len, nullptr, 1)) << t.label;
            }
            for (int len : {0, -1, INT32_MIN}) EXPECT_EQ(kzrStsSizeErr, t.fn(x, len, &r, 1)) << t.label;
            EXPECT_EQ(7.0f, r) << t.label << " wrote on an error";
        }
    }
}

// The SSE rounding mode applies to the float and double steps (and to the
// final rounding); the x87 steps follow the x87 control word, which the
// sums leave alone. MXCSR comes back unchanged in its control bits.
TEST(Sum, FollowsTheCallersRoundingMode) {
    const std::vector<float> v = stats::RandomFloats(1001, 5, -12, 12);
    const auto entries = stats::Targets<EntryFn>("kzrsSum_32f", "j2 j5 j6 j7", 5, 5);
    // In the MXCSR layout these values select rounding down, up and toward zero, with the
    // exceptions masked.
    for (uint32_t mxcsr : {0x3F80u, 0x5F80u, 0x7F80u}) {
        for (int off : {0, 4, 16, 1}) {
            const Placed<float> x(v, off);
            for (const auto& t : entries) {
                for (int hint : {0, 1}) {
                    float r = 0, expected;
                    uint32_t after;
                    {
                        kzrtest::MxcsrScope keep;
                        kzrtest::SetMxcsr(mxcsr);
                        // The model runs under the same mode as the kernel, including its final
                        // conversion to float. Computed outside this scope it would use the
                        // default rounding and differ.
                        expected = (float)ModelSum(t.build, v.data(), v.size(), x.addr(), hint == 1);
                        t.fn(x.ptr(), (int)v.size(), &r, hint);
                        after = kzrtest::GetMxcsr();
                    }
                    EXPECT_EQ(Bits(expected), Bits(r)) << t.label << " mxcsr " << std::hex << mxcsr;
                    // The low six bits are sticky exception flags, which inexact additions set, so
                    // they are masked out before the comparison.
                    EXPECT_EQ(mxcsr, after & ~0x3Fu) << t.label;
                }
            }
        }
    }
}

// fnstcw stores the control word without waiting for pending x87 exceptions and does not change
// it.
uint16_t GetX87Control() {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
// fldcw replaces the whole control word, so a caller must save the old one and put it back, as the
// test below does.
void SetX87Control(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }

// The x87 additions follow the caller's precision and rounding control
// (24-, 53- and 64-bit significands, rounding down), which the sums leave
// as they found it. A control word the processor does not keep (the memory
// checker's emulation keeps only its default) is skipped.
TEST(Sum, FollowsTheCallersX87Control) {
    // The wide exponent range makes many additions inexact even with 64-bit significands, so a
    // different precision setting can show in the result.
    const std::vector<float> v = stats::RandomFloats(3001, 11, -30, 30);
    const auto entries = stats::Targets<EntryFn>("kzrsSum_32f", "j2 j5 j6 j7", 5, 5);
    const uint16_t saved = GetX87Control();
    for (uint16_t cw : {0x007F, 0x027F, 0x037F, 0x077F}) {
        SetX87Control(cw);
        // Reads the value back to learn whether it took effect. The saved word is restored before
        // the check, so skipping leaves nothing changed.
        const bool kept = GetX87Control() == cw;
        SetX87Control(saved);
        if (!kept) continue;
        for (int off : {0, 4, 1}) {
            const Placed<float> x(v, off);
            for (const auto& t : entries) {
                for (int hint : {0, 1}) {
                    float r = 0;
                    SetX87Control(cw);
                    // Must stay between setting and restoring the control word: the model's Ext
                    // additions obey it just as the kernel's do.
                    const float expected = (float)ModelSum(t.build, v.data(), v.size(), x.addr(), hint == 1);
                    t.fn(x.ptr(), (int)v.size(), &r, hint);
                    const uint16_t after = GetX87Control();
                    // Restored before the checks, so the test framework's own floating-point work
                    // does not run under the altered precision.
                    SetX87Control(saved);
                    EXPECT_EQ(Bits(expected), Bits(r)) << t.label << " control " << std::hex << cw;
                    EXPECT_EQ(cw, after) << t.label;
                }
            }
        }
    }
}

// ---- the block routine and the family kernels ---------------------------------

typedef void (*BlockFn)(const float*, int, float*);

// Block serves as the model for both names, because the grouping here does not depend on the
// address.
TEST(SumFamily, BlockRoutineGivesTwoPartialSums) {
    for (const char* name : {"ownsSumAlg", "ownsSumNoAlg"}) {
        const bool al = name[7] == 'A';
        for (const auto& t : stats::Targets<BlockFn>(name, "j2 j4 j5 j6")) {
            // Covers an empty input and lengths on both sides of 16. The length 34 takes two
            // blocks and then the pair step with no step of four between, and 32768 is the longest
            // piece FastX87 passes to Block.
            for (size_t n : {0, 1, 2, 3, 5, 15, 16, 17, 31, 34, 1000, 32768}) {
                const std::vector<float> v = stats::RandomFloats(n, (uint32_t)n + 9);
                // The first name gets an address on a 32-byte boundary. The other gets one that is
                // not even a multiple of 4.
                const Placed<float> x(v, al ? 0 : 2);
                // The kernel's results start at -1, so at length 0 the test also shows that two
                // zeros are really written.
                float r[2] = {-1, -1}, m[2] = {0, 0};
                t.fn(x.ptr(), (int)n, r);
                Block(v.data(), n, m);
                EXPECT_EQ(Bits(m[0]), Bits(r[0])) << t.label << " len " << n;
                EXPECT_EQ(Bits(m[1]), Bits(r[1])) << t.label << " len " << n;
            }
        }
    }
}

typedef void (*CplxFn)(const void*, int, KzrComplex64f*);

TEST(SumFamily, ComplexAndDoubleSumsMatchTheirModels) {
    const auto c32a = stats::Targets<CplxFn>("ownkzrsSum_32fc_Accur", "j2 j4 j5 j6");
    const auto c32f = stats::Targets<CplxFn>("ownkzrsSum_32fc_Fast", "j2 j4 j5 j6");
    const auto d64 = stats::Targets<double (*)(const double*, int)>("ownkzrsSum_64f", "j2 j4 j5 j6");
    const auto c64 = stats::Targets<CplxFn>("ownkzrsSum_64fc", "j2 j4 j5 j6");
    // 16384 complex values are 32768 floats, exactly one block of the fast path, and five more
    // start a second one.
    std::vector<size_t> lens = stats::Lengths({100, 999, 16384, 16384 + 5});
    if (!kzrtest::ReducedData()) lens.push_back(70001);
    for (size_t n : lens) {
        const std::vector<float> f = stats::RandomFloats(2 * n, (uint32_t)n * 3, -12, 12);
        std::vector<double> d(2 * n);
        // The factor fills the low bits of the double significand. Plain widened floats have 24
        // significant bits, and many of their sums would be exact and hide a wrong grouping.
        for (size_t i = 0; i < 2 * n; ++i) d[i] = (double)f[i] * (1.0 + 1.0 / (double)(i + 3));
        for (int off : stats::Offsets()) {
            SCOPED_TRACE(testing::Message() << "len " << n << " offset " << off);
            const Placed<float> cf(f, off);
            const Placed<double> dd(d, off);
            double m[2];
            KzrComplex64f r;
            for (const auto& t : c32a) {
                Sum32fcAccur(f.data(), n, m);
                t.fn(cf.ptr(), (int)n, &r);
                ASSERT_EQ(Bits64(m[0]), Bits64(r.re)) << t.label;
                ASSERT_EQ(Bits64(m[1]), Bits64(r.im)) << t.label;
            }
            for (const auto& t : c32f) {
                Ext S[2] = {0, 0};
                // The length counts floats, two per complex value, while the kernel below takes n
                // complex values.
                FastX87<2>(f.data(), 2 * n, cf.addr(), S);
                t.fn(cf.ptr(), (int)n, &r);
                ASSERT_EQ(Bits64((double)S[0]), Bits64(r.re)) << t.label;
                ASSERT_EQ(Bits64((double)S[1]), Bits64(r.im)) << t.label;
            }
            // A separate copy of the first n doubles. With offset -1 its address can differ from
            // that of dd, so the model gets d1.addr().
            const Placed<double> d1(std::vector<double>(d.begin(), d.begin() + n), off);
            for (const auto& t : d64)
                ASSERT_EQ(Bits64(Sum64f(d.data(), n, d1.addr())), Bits64(t.fn(d1.ptr(), (int)n)))
                    << t.label;
            for (const auto& t : c64) {
                Sum64fc(d.data(), n, dd.addr(), m);
                t.fn(dd.ptr(), (int)n, &r);
                ASSERT_EQ(Bits64(m[0]), Bits64(r.re)) << t.label;
                ASSERT_EQ(Bits64(m[1]), Bits64(r.im)) << t.label;
            }
        }
    }
}

typedef double (*Sum16Fn)(const int16_t*, int);
typedef int32_t (*Scale16Fn)(double, int);
typedef void (*Sum16cFn)(const KzrComplex16s*, int, KzrComplex64f*);
typedef void (*Scale16cFn)(double, double, KzrComplex32s*, int);

// Exact sums at any alignment, also of the extreme values and over more
// than one block of 65536.
TEST(SumFamily, SixteenBitSumsAreExact) {
    const auto s16 = stats::Targets<Sum16Fn>("ownkzrsSum_16s64f", "j2 j4 j5 j6");
    const auto s16c = stats::Targets<Sum16cFn>("ownkzrsSum_16sc64fc", "j2 j4 j5 j6");
    std::vector<size_t> lens = stats::Lengths({65536 + 31, 131072 + 8});
    if (!kzrtest::ReducedData()) lens.push_back(1000003);
    for (size_t n : lens) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            // The first n values feed the real sum and all 2 * n serve as n complex pairs.
            std::vector<int16_t> v(2 * n);
            uint32_t s = (uint32_t)n;
            for (size_t i = 0; i < 2 * n; ++i) {
                s = s * 1664525u + 1013904223u;
                // The constant patterns drive the sums as far as they go in each direction: 65567
                // times -32768 is already below the 32-bit range, so a 32-bit total kept across
                // blocks would wrap.
                v[i] = pattern == 0 ? (int16_t)(s >> 16) : pattern == 1 ? (int16_t)-32768 : (int16_t)32767;
            }
            // Integer totals are exact, and at these lengths they stay far below 2^53, so
            // converting them to double loses nothing.
            int64_t total = 0, re = 0, im = 0;
            for (size_t i = 0; i < n; ++i) total += v[i];
            for (size_t i = 0; i < n; ++i) re += v[2 * i], im += v[2 * i + 1];
            // Offset 1 is not even a multiple of the element size, and -1 ends the data at the
            // guard page, where a read past the end would fault.
            for (int off : {0, 2, 4, 6, 8, 14, 1, -1}) {
                const Placed<int16_t> x(std::vector<int16_t>(v.begin(), v.begin() + n), off);
                const Placed<int16_t> c(v, off);
                for (const auto& t : s16)
                    ASSERT_EQ((double)total, t.fn(x.ptr(), (int)n)) << t.label << " len " << n;
                for (const auto& t : s16c) {
                    KzrComplex64f r;
                    t.fn(reinterpret_cast<const KzrComplex16s*>(c.ptr()), (int)n, &r);
                    ASSERT_EQ((double)re, r.re) << t.label << " len " << n << " offset " << off;
                    ASSERT_EQ((double)im, r.im) << t.label << " len " << n << " offset " << off;
                }
            }
        }
    }
}

// Whether multiplications follow the MXCSR rounding control here (the
// memory checker's emulation rounds them to nearest whatever the control).
bool MultiplicationHonoursRounding() {
    kzrtest::MxcsrScope keep;
    kzrtest::SetMxcsr(0x5F80);
    // Half of the smallest denormal lies midway between it and zero. Rounding to nearest gives 0
    // and rounding up gives the denormal again. volatile keeps the compiler from computing the
    // product in advance under the default mode.
    volatile double t = 0x1p-1074;
    return t * 0.5 != 0.0;
}

// sum * 2^-scaleFactor rounded with the current mode and saturated.
TEST(SumFamily, ScalingRoundsAndSaturates) {
    const bool directed = MultiplicationHonoursRounding();
    // 5 with factor 1 is 2.5, a tie that goes to 2 under nearest and to 3 when rounding up. A
    // negative factor multiplies: 3 with -4 is 48. 2^46 with factor 15 is 2^31, one above the
    // largest result, so it saturates. Factor INT32_MIN has no 32-bit negation, yet 7 must
    // saturate and 0 stay 0.
    struct Case {
        double sum;
        int sf;
        uint32_t mxcsr;
        int32_t expected;
    } cases[] = {
        {5.0, 1, 0x1F80, 2},          {7.0, 1, 0x1F80, 4},          {-5.0, 1, 0x1F80, -2},
        {5.0, 1, 0x7F80, 2},          {5.0, 1, 0x5F80, 3},          {-5.0, 1, 0x3F80, -3},
        {3.0, -4, 0x1F80, 48},        {-3.0, 0, 0x1F80, -3},        {1e6, -20, 0x1F80, INT32_MAX},
        {-1e6, -20, 0x1F80, INT32_MIN}, {1.0, 3000, 0x1F80, 0},     {1.0, 3000, 0x5F80, 1},
        {-1.0, 3000, 0x3F80, -1},     {7.0, INT32_MAX, 0x1F80, 0},  {7.0, INT32_MIN, 0x1F80, INT32_MAX},
        {0.0, INT32_MIN, 0x1F80, 0},  {2147483647.4, 0, 0x5F80, INT32_MAX},
        {-2147483648.6, 0, 0x3F80, INT32_MIN}, {70368744177664.0, 15, 0x1F80, INT32_MAX},
    };
    // Both lists name the same builds, so one index pairs the real kernel with the complex one.
    const auto sc = stats::Targets<Scale16Fn>("ownkzrsSum_16s32s_ASM", "j2 j4 j5 j6");
    const auto scc = stats::Targets<Scale16cFn>("ownkzrsSum_16sc32sc_ASM", "j2 j4 j5 j6");
    for (const Case& c : cases) {
        // Halving below the smallest denormal under a directed mode.
        if (c.sf == 3000 && c.mxcsr != 0x1F80 && !directed) continue;
        for (size_t k = 0; k < sc.size(); ++k) {
            int32_t r;
            KzrComplex32s rc = {9, 9};
            {
                kzrtest::MxcsrScope keep;
                kzrtest::SetMxcsr(c.mxcsr);
                r = sc[k].fn(c.sum, c.sf);
                // Opposite signs in the two parts show a swap of the parts or a rounding applied
                // to just one of them.
                scc[k].fn(c.sum, -c.sum, &rc, c.sf);
            }
            EXPECT_EQ(c.expected, r) << sc[k].label << " " << c.sum << " sf " << c.sf << " mxcsr "
                                     << std::hex << c.mxcsr;
            EXPECT_EQ(c.expected, rc.re) << scc[k].label << " " << c.sum << " sf " << c.sf;
            // The negated sum under the same mode: rounding is not symmetric
            // under directed modes, so compare with the real kernel.
            int32_t neg;
            {
                kzrtest::MxcsrScope keep;
                kzrtest::SetMxcsr(c.mxcsr);
                neg = sc[k].fn(-c.sum, c.sf);
            }
            EXPECT_EQ(neg, rc.im) << scc[k].label << " " << c.sum << " sf " << c.sf;
        }
    }
}

// ---- dispatch -------------------------------------------------------------------

TEST(SumDispatch, TablesAndForcedTiers) {
    // The models distinguish just build 7 from the rest, so a slot that led to the wrong x87 build
    // would still give matching sums. The table check covers that.
    stats::ExpectTable("kzrsSum_32f", "j5", "j5");
    stats::ExpectTable("kzrsMean_32f", "j4", "j4");
    const std::vector<float> v = stats::RandomFloats(1234, 77, -12, 12);
    // At offset 4 the fast x87 model adds one by one while build 7 takes a float head of seven, so
    // a call reaching the wrong one of these is likely to show in the bits.
    const Placed<float> x(v, 4);
    for (const kzrtest::Build& tier : kzrtest::SupportedBuilds()) {
        kzrtest::ForcedTier forced(tier);
        // Must follow the forcing of the tier, because DispatchedBuild reads the current dispatch
        // index.
        const int sumBuild = stats::DispatchedBuild(5, 5), meanBuild = stats::DispatchedBuild(4, 4);
        for (int hint : {0, 1}) {
            float r = 0;
            // Called by name, not through a pointer from the symbol lookup, so this takes the
            // route an ordinary caller takes.
            ASSERT_EQ(kzrStsNoErr, kzrsSum_32f(x.ptr(), 1234, &r, hint));
            EXPECT_EQ(Bits((float)ModelSum(sumBuild, v.data(), 1234, x.addr(), hint == 1)), Bits(r))
                << "tier " << tier.name;
            ASSERT_EQ(kzrStsNoErr, kzrsMean_32f(x.ptr(), 1234, &r, hint));
            EXPECT_EQ(Bits((float)(ModelSum(meanBuild, v.data(), 1234, x.addr(), hint == 1) / 1234.0)),
                      Bits(r))
                << "tier " << tier.name;
        }
    }
}

}  // namespace
