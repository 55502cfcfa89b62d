// Instruction-level float filter modules called directly, on every build
// that has them: the 2-D module (ownFilter_32f_*), the row module
// (ownFilterRow_32f_*, not j7) and the column module (ownFilterColumn*, 16s,
// 16u and 32f). Every result bit for bit against a scalar model of the
// module's order of additions (for the row module the start of the main
// blocks' sums, for the column module the head / vector part / tail split),
// over widths, tap counts and source alignments that select each step; the
// decline rules and what a decline leaves written; the broadcast kernel in
// the scratch; the destination alpha kept bit for bit; guard pages after the
// footprint and the region.
#include <math.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "kzrtest.h"

namespace {

using kzrtest::Bits;

typedef int (*Fn2D)(const float*, int, float*, int, int, int, const float*, int, int, float*);
template <class T>
using Fn1D = int (*)(const T*, int, T*, int, int, int, const float*, int, float*);

float Wide(std::mt19937& rng) {
    const float m = std::uniform_real_distribution<float>(1.0f, 2.0f)(rng);
    const int e = (int)(rng() % 17) - 8;
    return ((rng() & 1) ? -m : m) * ldexpf(1.0f, e);
}

// An image of `rows` rows of `elems` samples, `step` bytes apart, at `off`
// bytes past a 16-byte boundary, or (guarded) ending at a guard page.
template <class T>
struct Image {
    std::unique_ptr<kzrtest::GuardedRegion> guard;
    std::vector<uint8_t> plain;
    uint8_t* base;
    int step;
    Image(int elems, int rows, int step_, int off, bool guarded) : step(step_) {
        const size_t bytes = rows > 0 ? (size_t)(rows - 1) * step + sizeof(T) * elems : 0;
        if (guarded) {
            guard.reset(new kzrtest::GuardedRegion(bytes));
            base = static_cast<uint8_t*>(guard->data());
        } else {
            plain.assign(bytes + 32, 0);
            base = plain.data() + ((16 - ((uintptr_t)plain.data() & 15)) & 15) + off;
        }
    }
    T* Row(int r) { return reinterpret_cast<T*>(base + (size_t)r * step); }
    T Get(int r, int e) {
        T v;
        memcpy(&v, base + (size_t)r * step + sizeof(T) * e, sizeof(T));
        return v;
    }
    void Set(int r, int e, T v) { memcpy(base + (size_t)r * step + sizeof(T) * e, &v, sizeof(T)); }
};

// Alpha fill patterns the AC4 forms must keep: -0, a signalling NaN, a
// denormal, all ones.
const uint32_t kAlphaBits[] = {0x80000000u, 0x7f800001u, 0x00000001u, 0xffffffffu};

// ---------------------------------------------------------------------------
// 2-D module: +0.0, then every product, footprint row by footprint row.

struct Form2D {
    const char* name;
    int ch;
    bool alpha;
};
const Form2D k2D[] = {{"ownFilter_32f_C1R", 1, false},
                      {"ownFilter_32f_C3R", 3, false},
                      {"ownFilter_32f_C4R", 4, false},
                      {"ownFilter_32f_AC4R", 4, true}};

TEST(Module2D, OrderedSumsOnEveryLayout) {
    std::mt19937 rng(7);
    const bool reduced = kzrtest::ReducedData();
    for (const Form2D& f : k2D) {
        for (auto& b : kzrtest::Builds<Fn2D>(f.name)) {
            // Widths 1 to 26 reach every step of four-lane groups; the wider
            // ones the groups of 32 outputs (x86-64) and the AVX build's of
            // 64 and 8, and their ends.
            std::vector<int> widths;
            for (int w = 1; w <= (reduced ? 12 : 26); ++w) widths.push_back(w);
            for (int w : {64, 66, 75, 139}) widths.push_back(w);
            for (int w : widths) {
                const int kW = 3 + (w % 6), kH = 1 + (w % 3), h = 1 + (w % 2) * 2;
                const int rowF = f.ch * (w + kW - 1), n = f.ch * w;
                const int off = 4 * (w % 4);
                const bool guarded = w % 3 == 0;
                const int sStep = guarded ? 4 * rowF : 4 * rowF + 4 * (w % 5), dStep = 4 * n + 4 * (w % 3);
                Image<float> src(rowF, h + kH - 1, sStep, off, guarded), dst(n, h, dStep, (w % 2) * 8, guarded);
                for (int r = 0; r < h + kH - 1; ++r)
                    for (int e = 0; e < rowF; ++e) src.Set(r, e, Wide(rng));
                for (int r = 0; r < h; ++r)
                    for (int e = 0; e < n; ++e) dst.Set(r, e, kzrtest::FromBits(kAlphaBits[(r + e) % 4]));
                std::vector<float> k((size_t)kW * kH);
                for (float& x : k) x = Wide(rng);
                alignas(16) float scratch[4 * 9 * 3];
                const std::string what = std::string(b.build.name) + "_" + f.name + " w" + std::to_string(w);
                ASSERT_EQ(1, b.fn(src.Row(0), sStep, dst.Row(0), dStep, w, h, k.data() + kW * kH - 1, kW, kH,
                                  scratch))
                    << what;
                for (int q = 0; q < kW * kH; ++q)
                    ASSERT_EQ(Bits(k[(size_t)kW * kH - 1 - q]), Bits(scratch[4 * q + q % 4])) << what << " scratch";
                for (int y = 0; y < h; ++y)
                    for (int e = 0; e < n; ++e) {
                        if (f.alpha && e % 4 == 3) {
                            ASSERT_EQ(kAlphaBits[(y + e) % 4], Bits(dst.Get(y, e))) << what << " alpha";
                            continue;
                        }
                        float s = 0.0f;
                        for (int j = 0; j < kH; ++j)
                            for (int i = 0; i < kW; ++i)
                                s = s + src.Get(y + j, e + f.ch * i) * k[(size_t)(kH - 1 - j) * kW + kW - 1 - i];
                        ASSERT_EQ(Bits(s), Bits(dst.Get(y, e))) << what << " (" << e << ", " << y << ")";
                    }
            }
        }
    }
}

TEST(Module2D, Declines) {
    for (const Form2D& f : k2D) {
        for (auto& b : kzrtest::Builds<Fn2D>(f.name)) {
            const std::string what = std::string(b.build.name) + "_" + f.name;
            const int w = 16, kH = 2, n = f.ch * w;
            std::vector<uint8_t> src(4 * (size_t)f.ch * 40 * 6 + 64, 0);
            float* s16 = reinterpret_cast<float*>(src.data() + ((16 - ((uintptr_t)src.data() & 15)) & 15));
            std::vector<float> dst((size_t)n * 3, 7.0f), k(16, 0.25f);
            alignas(16) float scratch[4 * 16];
            for (float& x : scratch) x = 9.0f;
            // Two taps: nothing written, scratch included.
            EXPECT_EQ(0, b.fn(s16, 4 * f.ch * 40, dst.data(), 4 * n, w, 2, k.data() + 3, 2, kH, scratch)) << what;
            EXPECT_EQ(9.0f, scratch[0]) << what;
            EXPECT_EQ(7.0f, dst[0]) << what;
            // No rows: done, nothing written.
            EXPECT_EQ(1, b.fn(s16, 4 * f.ch * 40, dst.data(), 4 * n, w, 0, k.data() + 7, 4, kH, scratch)) << what;
            EXPECT_EQ(7.0f, dst[0]) << what;
            // A source two bytes off a float boundary: one and three channels
            // decline before any row; four channels filter.
            const float* odd = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(s16) + 2);
            EXPECT_EQ(f.ch == 4 ? 1 : 0, b.fn(odd, 4 * f.ch * 40, dst.data(), 4 * n, w, 1, k.data() + 7, 4, kH,
                                               scratch))
                << what;
            if (f.ch == 4) continue;
            EXPECT_EQ(7.0f, dst[0]) << what;
            // Four taps or more and a step two bytes past a float: 0 before
            // any row. Three taps: the first row is filtered, the second
            // declines.
            EXPECT_EQ(0, b.fn(s16, 4 * f.ch * 40 + 2, dst.data(), 4 * n, w, 2, k.data() + 9, 5, kH, scratch)) << what;
            EXPECT_EQ(7.0f, dst[0]) << what;
            EXPECT_EQ(0, b.fn(s16, 4 * f.ch * 40 + 2, dst.data(), 4 * n, w, 2, k.data() + 5, 3, kH, scratch)) << what;
            EXPECT_EQ(0.0f, dst[0]) << what;
            EXPECT_EQ(7.0f, dst[n]) << what;
        }
    }
}

// ---------------------------------------------------------------------------
// Row module: K products in tap order from +0.0; the main blocks of the
// three-tap path and of the SSE2 build's one-channel kernel start from the
// first product instead.

TEST(ModuleRow, TapOrderAndTheStartOfTheMainBlocks) {
    std::mt19937 rng(11);
    const bool reduced = kzrtest::ReducedData();
    for (const Form2D& f2 : k2D) {
        const std::string name = std::string("ownFilterRow_32f_") + (f2.name + 14);
        for (auto& b : kzrtest::Builds<Fn1D<float>>(name.c_str(), "j2 j4 j5 j6")) {
            for (int w = 1; w <= (reduced ? 14 : 40); ++w) {
                for (int K : {3, 4, 5, 8, 9}) {
                    if (reduced && (w + K) % 3 != 0) continue;
                    const int h = 2, rowF = f2.ch * (w + K - 1), n = f2.ch * w;
                    const int off = 4 * ((w + K) % 4);
                    const bool guarded = (w + K) % 5 == 0;
                    const int sStep = guarded ? 4 * rowF : 4 * rowF + 4 * (K % 3);
                    Image<float> src(rowF, h, sStep, off, guarded), dst(n, h, 4 * n, 4 * (w % 2), guarded);
                    // Zeros in half the rows, so that -0 products show the
                    // start of each sum.
                    const bool zeros = (w + K) % 2 == 0;
                    for (int r = 0; r < h; ++r)
                        for (int e = 0; e < rowF; ++e) src.Set(r, e, zeros && e % 5 != 0 ? 0.0f : Wide(rng));
                    for (int r = 0; r < h; ++r)
                        for (int e = 0; e < n; ++e) dst.Set(r, e, kzrtest::FromBits(kAlphaBits[(r + e) % 4]));
                    std::vector<float> k((size_t)K);
                    for (float& x : k) x = zeros ? -1.0f : Wide(rng);
                    alignas(16) float scratch[4 * 9];
                    const std::string what = std::string(b.build.name) + "_" + name + " w" + std::to_string(w) +
                                             " K" + std::to_string(K);
                    ASSERT_EQ(1, b.fn(src.Row(0), sStep, dst.Row(0), 4 * n, w, h, k.data() + K - 1, K, scratch))
                        << what;
                    const bool first = K == 3 || (b.build.id == 2 && f2.ch == 1);
                    for (int y = 0; y < h; ++y) {
                        const int m = (int)((uintptr_t)src.Row(y) & 15);
                        int head = m == 0 ? 0 : (16 - m) / 4;
                        if (head > n) head = n;
                        const int mainEnd = head + ((n - head) & ~7);
                        for (int e = 0; e < n; ++e) {
                            if (f2.alpha && e % 4 == 3) {
                                ASSERT_EQ(kAlphaBits[(y + e) % 4], Bits(dst.Get(y, e))) << what << " alpha";
                                continue;
                            }
                            float s = 0.0f;
                            for (int j = 0; j < K; ++j) {
                                const float p = src.Get(y, e + f2.ch * j) * k[(size_t)K - 1 - j];
                                s = j == 0 && first && e >= head && e < mainEnd ? p : s + p;
                            }
                            ASSERT_EQ(Bits(s), Bits(dst.Get(y, e))) << what << " (" << e << ", " << y << ")";
                        }
                    }
                }
            }
        }
    }
}

TEST(ModuleRow, Declines) {
    for (const Form2D& f2 : k2D) {
        const std::string name = std::string("ownFilterRow_32f_") + (f2.name + 14);
        for (auto& b : kzrtest::Builds<Fn1D<float>>(name.c_str(), "j2 j4 j5 j6")) {
            const int w = 16, n = f2.ch * w, rowF = f2.ch * (w + 4);
            std::vector<uint8_t> src(4 * (size_t)rowF * 2 + 64, 0);
            float* s16 = reinterpret_cast<float*>(src.data() + ((16 - ((uintptr_t)src.data() & 15)) & 15));
            std::vector<float> dst((size_t)n * 2, 7.0f), k(5, 0.5f);
            alignas(16) float scratch[4 * 5];
            for (float& x : scratch) x = 9.0f;
            EXPECT_EQ(0, b.fn(s16, 4 * rowF, dst.data(), 4 * n, w, 2, k.data() + 1, 2, scratch)) << name;
            EXPECT_EQ(9.0f, scratch[0]);
            EXPECT_EQ(1, b.fn(s16, 4 * rowF, dst.data(), 4 * n, w, 0, k.data() + 4, 5, scratch)) << name;
            EXPECT_EQ(7.0f, dst[0]);
            const float* odd = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(s16) + 2);
            EXPECT_EQ(0, b.fn(odd, 4 * rowF, dst.data(), 4 * n, w, 2, k.data() + 4, 5, scratch)) << name;
            EXPECT_EQ(7.0f, dst[0]);
            // The first row is filtered, the second row's start declines.
            EXPECT_EQ(0, b.fn(s16, 4 * rowF + 2, dst.data(), 4 * n, w, 2, k.data() + 4, 5, scratch)) << name;
            EXPECT_EQ(0.0f, dst[0]);
            EXPECT_EQ(7.0f, dst[n]);
        }
    }
}

// ---------------------------------------------------------------------------
// Column module.

// Conversion of one sum: float as is; 16-bit rounded to nearest even and
// saturated; a NaN gives -32768 (16s), and for 16u 65535 where the sum is
// converted with others, 0 alone.
float Convert(float v, float*, bool) { return v; }
int16_t Convert(float v, int16_t*, bool) {
    if (v != v) return -32768;
    const float r = nearbyintf(v);
    return (int16_t)(r < -32768.0f ? -32768 : r > 32767.0f ? 32767 : (int)r);
}
uint16_t Convert(float v, uint16_t*, bool many) {
    if (v != v) return many ? 65535 : 0;
    const float r = nearbyintf(v);
    return (uint16_t)(r < 0.0f ? 0 : r > 65535.0f ? 65535 : (int)r);
}

template <class T>
T Sample(std::mt19937& rng) {
    if constexpr (sizeof(T) == 4) return Wide(rng);
    else if constexpr ((T)-1 < 0) return (T)((int)(rng() % 65536) - 32768);
    else return (T)(rng() % 65536);
}

// Output element e of output row y (footprint rows y .. y + K - 1).
template <class T>
void ColumnModel(Image<T>& src, Image<T>& dst, int y, int n, bool alpha, const std::vector<float>& k, float* out,
                 bool* many) {
    const int K = (int)k.size();
    auto t = [&](int e, int i) { return (float)src.Get(y + i, e) * k[(size_t)K - 1 - i]; };
    const int m = (int)((uintptr_t)src.Row(y) & 15);
    const int head = m == 0 ? 0 : sizeof(T) == 4 ? (16 - m) / 4 : (alpha ? 16 : 8) - m / 2;
    const int vEnd = head >= n ? 0 : head + ((n - head) & ~15);
    const int vStart = head >= n ? 0 : head;
    auto edge = [&](int a, int end) {
        int e = a;
        for (; !alpha && e + 4 <= end; e += 4)
            for (int l = 0; l < 4; ++l) {
                float S = t(e + l, 0);
                for (int i = 1; i < K; ++i) S = S + t(e + l, i);
                out[e + l] = S, many[e + l] = true;
            }
        for (; e < end; ++e) {
            float S = 0.0f;
            for (int i = 0; i < K; ++i) S = S + t(e, i);
            out[e] = S, many[e] = false;
        }
    };
    edge(0, head >= n ? n : head);
    for (int e = vStart; e < vEnd; ++e) {
        float S = (t(e, 0) + t(e, 1)) + t(e, 2);
        const int gEnd = 3 + ((K - 3) & ~1);
        int i = 3;
        if (sizeof(T) != 4)
            for (; i + 4 <= gEnd; i += 4) S = (((t(e, i) + t(e, i + 1)) + t(e, i + 2)) + t(e, i + 3)) + S;
        for (; i < gEnd; i += 2) S = (t(e, i) + t(e, i + 1)) + S;
        if (gEnd < K) S = t(e, K - 1) + S;
        out[e] = S, many[e] = true;
    }
    if (head < n) edge(vEnd, n);
    (void)dst;
}

template <class T>
void ColumnCase(const char* name, bool alpha, std::mt19937& rng) {
    const bool reduced = kzrtest::ReducedData();
    const bool isFloat = sizeof(T) == 4;
    for (auto& b : kzrtest::Builds<Fn1D<T>>(name)) {
        for (int w = 1; w <= (reduced ? 12 : 40); ++w) {
            for (int K : {3, 4, 5, 6, 7, 9, 12, 13}) {
                if ((w + K) % (reduced ? 6 : 2) != 0) continue;
                // Float AC4R counts pixels; the others elements.
                const int n = alpha ? 4 * ((w + 3) / 4) : w;
                const int arg = alpha && isFloat ? n / 4 : n;
                const int h = 1 + (w % 3);
                const int gran = isFloat ? 4 : 2;
                const int off = gran * ((w + K) % (16 / gran));
                const bool guarded = (w + K) % 4 == 0;
                const int sStep = (int)sizeof(T) * n + (guarded ? 0 : gran * (K % 3));
                Image<T> src(n, h + K - 1, sStep, off, guarded), dst(n, h, (int)sizeof(T) * n, 0, guarded);
                for (int r = 0; r < h + K - 1; ++r)
                    for (int e = 0; e < n; ++e) src.Set(r, e, Sample<T>(rng));
                for (int r = 0; r < h; ++r)
                    for (int e = 0; e < n; ++e) {
                        T fill;
                        memcpy(&fill, &kAlphaBits[(r + e) % 4], sizeof(T));
                        dst.Set(r, e, fill);
                    }
                std::vector<float> k((size_t)K);
                // 16-bit taps sum below the callers' limit in magnitude.
                for (float& x : k) x = isFloat ? Wide(rng) : Wide(rng) / (4.0f * K);
                alignas(16) float scratch[16 * 13];
                const std::string what =
                    std::string(b.build.name) + "_" + name + " w" + std::to_string(w) + " K" + std::to_string(K);
                ASSERT_EQ(1, b.fn(src.Row(0), sStep, dst.Row(0), dst.step, arg, h, k.data() + K - 1, K, scratch))
                    << what;
                if (isFloat) {
                    for (int c = 0; c < (alpha ? 4 : 1); ++c)
                        for (int q = 0; q < K; ++q)
                            for (int l = 0; l < 4; ++l)
                                ASSERT_EQ(alpha && l == c ? 0u : Bits(k[(size_t)K - 1 - q]),
                                          Bits(scratch[4 * (c * K + q) + l]))
                                    << what << " scratch";
                }
                std::vector<float> want((size_t)n);
                std::vector<char> many((size_t)n);
                for (int y = 0; y < h; ++y) {
                    ColumnModel(src, dst, y, n, alpha, k, want.data(), reinterpret_cast<bool*>(many.data()));
                    for (int e = 0; e < n; ++e) {
                        const T got = dst.Get(y, e);
                        if (alpha && e % 4 == 3) {
                            T fill;
                            memcpy(&fill, &kAlphaBits[(y + e) % 4], sizeof(T));
                            ASSERT_EQ(0, memcmp(&got, &fill, sizeof(T))) << what << " alpha at " << e;
                            continue;
                        }
                        const T expect = Convert(want[e], (T*)nullptr, many[e] != 0);
                        ASSERT_EQ(0, memcmp(&got, &expect, sizeof(T)))
                            << what << " (" << e << ", " << y << "): " << (double)got << " want " << (double)expect;
                    }
                }
            }
        }
    }
}

TEST(ModuleColumn, OrdersOfHeadVectorPartAndTail) {
    std::mt19937 rng(5);
    ColumnCase<float>("ownFilterColumn_32f_C1R", false, rng);
    ColumnCase<float>("ownFilterColumn_32f_AC4R", true, rng);
    ColumnCase<int16_t>("ownFilterColumn32f_16s_C1R", false, rng);
    ColumnCase<int16_t>("ownFilterColumn32f_16s_AC4R", true, rng);
    ColumnCase<uint16_t>("ownFilterColumn32f_16u_C1R", false, rng);
    ColumnCase<uint16_t>("ownFilterColumn32f_16u_AC4R", true, rng);
}

// Rounding and saturation of the 16-bit results (default rounding), in the
// vector part and the edge steps alike, and what a NaN tap gives.
TEST(ModuleColumn, SixteenBitResults) {
    // Three taps, so that every step forms the same sum ((t0 + t1) + t2).
    struct Case {
        float sample;    // every source sample (as a float)
        float k[3];
        int want16s, want16u;
    };
    const Case cases[] = {
        {1, {0.5f, 1.0f, 1.0f}, 2, 2},            // 2.5 -> 2
        {1, {0.5f, 2.0f, 1.0f}, 4, 4},            // 3.5 -> 4
        {30000, {1.0f, 1.0f, -1.0f}, 30000, 30000},
        {20000, {1.0f, 1.0f, -0.0f}, 32767, 40000},
        {-20000, {1.0f, 1.0f, 0.0f}, -32768, 0},
    };
    for (const Case& c : cases) {
        const int w = 37, rows = 3;
        std::vector<int16_t> s16((size_t)w * rows, (int16_t)c.sample), d16((size_t)w, 1);
        std::vector<uint16_t> su((size_t)w * rows, (uint16_t)(c.sample < 0 ? 0 : c.sample)), du((size_t)w, 1);
        alignas(16) float scratch[16 * 3];
        for (auto& b : kzrtest::Builds<Fn1D<int16_t>>("ownFilterColumn32f_16s_C1R")) {
            ASSERT_EQ(1, b.fn(s16.data(), 2 * w, d16.data(), 2 * w, w, 1, c.k + 2, 3, scratch));
            for (int e = 0; e < w; ++e) ASSERT_EQ(c.want16s, d16[e]) << b.build.name << " " << c.sample << " @" << e;
        }
        if (c.sample < 0) continue;
        for (auto& b : kzrtest::Builds<Fn1D<uint16_t>>("ownFilterColumn32f_16u_C1R")) {
            ASSERT_EQ(1, b.fn(su.data(), 2 * w, du.data(), 2 * w, w, 1, c.k + 2, 3, scratch));
            for (int e = 0; e < w; ++e) ASSERT_EQ(c.want16u, du[e]) << b.build.name << " " << c.sample << " @" << e;
        }
    }
    // 16u with all samples 65535 and taps 30000, 30000, 5000: far beyond the
    // 32-bit range, still 65535 everywhere; the negated taps give 0.
    const int w = 37;
    std::vector<uint16_t> su((size_t)w * 3, 65535), du((size_t)w, 1);
    alignas(16) float scratch[16 * 3];
    for (float sign : {1.0f, -1.0f}) {
        const float k[3] = {30000 * sign, 30000 * sign, 5000};
        for (auto& b : kzrtest::Builds<Fn1D<uint16_t>>("ownFilterColumn32f_16u_C1R")) {
            ASSERT_EQ(1, b.fn(su.data(), 2 * w, du.data(), 2 * w, w, 1, k + 2, 3, scratch));
            for (int e = 0; e < w; ++e) ASSERT_EQ(sign > 0 ? 65535 : 0, du[e]) << b.build.name << " @" << e;
        }
    }
}

TEST(ModuleColumn, Declines) {
    const int w = 20;
    std::vector<uint8_t> src(4 * w * 6 + 64, 0);
    float* s16 = reinterpret_cast<float*>(src.data() + ((16 - ((uintptr_t)src.data() & 15)) & 15));
    std::vector<float> dst((size_t)4 * w * 2, 7.0f), k(5, 0.5f);
    alignas(16) float scratch[16 * 5];
    for (const char* name : {"ownFilterColumn_32f_C1R", "ownFilterColumn_32f_AC4R"}) {
        for (auto& b : kzrtest::Builds<Fn1D<float>>(name)) {
            for (float& x : scratch) x = 9.0f;
            for (float& x : dst) x = 7.0f;
            const int wArg = name[20] == 'C' ? w : w / 4;
            EXPECT_EQ(0, b.fn(s16, 4 * w, dst.data(), 4 * w, wArg, 2, k.data() + 1, 2, scratch)) << name;
            EXPECT_EQ(9.0f, scratch[0]);
            EXPECT_EQ(1, b.fn(s16, 4 * w, dst.data(), 4 * w, wArg, 0, k.data() + 4, 5, scratch)) << name;
            EXPECT_EQ(7.0f, dst[0]);
            const float* odd = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(s16) + 2);
            EXPECT_EQ(0, b.fn(odd, 4 * w, dst.data(), 4 * w, wArg, 2, k.data() + 4, 5, scratch)) << name;
            EXPECT_EQ(7.0f, dst[0]);
            // The second row's start is two bytes off: the first row stands.
            EXPECT_EQ(0, b.fn(s16, 4 * w + 2, dst.data(), 4 * w, wArg, 2, k.data() + 4, 5, scratch)) << name;
            EXPECT_EQ(0.0f, dst[0]);
            EXPECT_EQ(7.0f, dst[4 * w]);
        }
    }
}

}  // namespace
