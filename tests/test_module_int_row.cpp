// Row module kernels for 8u, 16s and 16u images, every build that has them:
// bit-exact against a scalar model of each row's split (head by source
// address, blocks of 8, tail) and of each path's order of additions, over
// widths, kernel lengths and source alignments that select every head and
// tail and the long-kernel spans; declines; rounding and saturation; the
// four-channel orders; alpha kept; memory kept to the footprint (exact heap
// blocks, guard pages).
#include <math.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <numeric>

#include "test_module_int.h"

namespace {

using namespace modtest;

typedef int (*RowFn)(const void*, int, void*, int, int, int, const float*, int, float*);

struct Layout {
    const char* tag;
    int ch;
    bool alpha;
};
const Layout kLayouts[] = {{"C1R", 1, false}, {"C3R", 3, false}, {"C4R", 4, false}, {"AC4R", 4, true}};

template <class T>
std::string Name(const Layout& l) {
    return std::string("ownFilterRow32f_") + TypeName((T*)nullptr) + "_" + l.tag;
}

template <class T>
T Load(const uint8_t* p) {
    T v;
    memcpy(&v, p, sizeof(T));
    return v;
}

// The kernel's answer and destination, modelled; `j2` selects the SSE2 form
// of the 8u four-channel orders.
template <class T>
int Model(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, int width, int height, const float* kLast,
          int K, const Layout& l, bool j2) {
    if (K < 3) return 0;
    std::vector<float> b(K);
    for (int j = 0; j < K; ++j) b[j] = Tap<T>(kLast[-j]);
    const int ch = l.ch, W = width * ch;
    for (int r = 0; r < height; ++r) {
        const uint8_t* s = src + (ptrdiff_t)r * srcStep;
        uint8_t* d = dst + (ptrdiff_t)r * dstStep;
        const int m = (int)((uintptr_t)s % 8);
        int p;
        if (sizeof(T) == 1) p = (8 - m) % 8;
        else if (m % 2 == 0) p = (8 - m) / 2 % 4;
        else if (ch != 4) return 0;
        else p = 4 - m / 2;
        p = std::min(p, W);
        const int body = (W - p) / 8 * 8;
        for (int e = 0; e < W; ++e) {
            if (l.alpha && e % 4 == 3) continue;
            std::vector<int> order(K);
            std::iota(order.begin(), order.end(), 0);
            const bool edge = e < p || e >= p + body;
            if (!edge && ch == 4) {
                const int half = (e - p) % 8 / 4;
                if (sizeof(T) == 1 && half == 1 && K % 4 == 3) {
                    if (j2) order[K - 2] = K - 1, order[K - 1] = K - 2;
                    else if (K >= 7) order[K - 3] = K - 1, order[K - 2] = K - 3, order[K - 1] = K - 2;
                }
                if (sizeof(T) == 2 && half == 0 && K == 3) order = {0, 2, 1};
            }
            float sum = 0.0f;
            for (int i = 0; i < K; ++i) {
                const int j = order[i];
                sum = sum + F(Load<T>(s + (e + ch * j) * sizeof(T))) * b[j];
            }
            const T v = Convert<T>(sum);
            memcpy(d + e * sizeof(T), &v, sizeof(T));
        }
    }
    return 1;
}

// One call against the model: source rows `srcPad` bytes longer than the
// footprint, starting `offset` bytes past a 64-byte boundary; destination
// rows 3 bytes apart, gaps and alpha filled with a canary.
//
// Random data check every window; rounding then rarely depends on the order
// of additions. `cancelling` data make it depend on it: every channel of a
// row holds one value, and the kernel pairs taps +L and -L (L up to 2^22)
// among small ones, so the large products cancel and the small ones survive
// only in part, depending on where they are added.
template <class T>
void Check(RowFn fn, bool j2, const Layout& l, int width, int height, int K, int offset, int srcPad, Rng& rng,
           const std::string& what, bool cancelling) {
    const int ch = l.ch, sz = (int)sizeof(T);
    const int srcRow = (width + K - 1) * ch * sz, dstRow = width * ch * sz;
    Image src(srcRow, height, srcRow + srcPad, offset), dst(dstRow, height, dstRow + 3, (offset * 5) % 16);
    src.Noise(rng);
    std::vector<float> kern(K);
    for (float& t : kern) t = rng.Uniform(-3.0f / (float)K, 3.0f / (float)K);
    if (cancelling) {
        for (int y = 0; y < height; ++y) {
            T v[4];
            for (T& x : v) x = (T)(rng.Next() % (sizeof(T) == 1 ? 256 : 4096));
            for (int i = 0; i < srcRow / sz; ++i) memcpy(src.row(y) + i * sz, &v[i % ch], sz);
        }
        for (int pair = 0; pair < K / 3; ++pair) {
            const float L = (float)(1 << (12 + rng.Next() % 11)) * rng.Uniform(1.0f, 2.0f);
            const int a = (int)(rng.Next() % K), b = (int)(rng.Next() % K);
            if (a != b) kern[a] = L, kern[b] = -L;
        }
    }
    kzrtest::ExactBuffer<float> buf(4 * (size_t)K);
    std::vector<uint8_t> want = dst.Copy();
    const int wantRc = Model<T>(src.data(), src.step(), want.data(), dst.step(), width, height,
                                kern.data() + K - 1, K, l, j2);
    const int rc = fn(src.data(), src.step(), dst.data(), dst.step(), width, height, kern.data() + K - 1, K,
                      buf.data());
    EXPECT_EQ(wantRc, rc) << what;
    const std::vector<uint8_t> got = dst.Copy();
    if (got != want) {
        size_t i = 0;
        while (got[i] == want[i]) ++i;
        ADD_FAILURE() << what << ": first difference at byte " << i << " (row " << i / dst.step() << "): got "
                      << (int)got[i] << " want " << (int)want[i];
    }
}

template <class T>
void Sweep(uint32_t mxcsrRc = 0) {
    const bool reduced = kzrtest::ReducedData();
    const std::vector<int> Ks = reduced ? std::vector<int>{3, 4, 5, 7, 8, 70}
                                        : std::vector<int>{2, 3, 4, 5, 6, 7, 8, 11, 70, 140};
    const std::vector<int> widths = reduced ? std::vector<int>{16, 17, 19, 22, 69}
                                            : std::vector<int>{16, 17, 18, 19, 21, 22, 24, 33, 69, 100, 301, 2053};
    const int pads[] = {0, 2, 4, 1, 6, 3};
    for (const Layout& l : kLayouts) {
        const std::string name = Name<T>(l);
        for (auto& b : kzrtest::Builds<RowFn>(name.c_str(), "j2 j4 j5 j6")) {
            kzrtest::MxcsrScope keep;
            kzrtest::SetMxcsr((kzrtest::GetMxcsr() & ~0x6000u) | mxcsrRc);
            Rng rng(b.build.id * 131 + l.ch);
            int n = 0;
            for (int K : Ks)
                for (int off = 0; off < 8; ++off, ++n) {
                    const int width = widths[n % widths.size()];
                    const int height = 1 + n % 3;
                    const int pad = pads[n % 6];
                    for (bool cancelling : {false, true})
                        Check<T>(b.fn, b.build.id == 2, l, width, height, K, off, pad, rng,
                                 std::string(b.build.name) + "_" + name + " K " + std::to_string(K) + " width " +
                                     std::to_string(width) + " offset " + std::to_string(off) + " pad " +
                                     std::to_string(pad) + (cancelling ? " cancelling" : ""),
                                 cancelling);
                }
        }
    }
}

TEST(RowModule8u, MatchesModel) { Sweep<uint8_t>(); }
TEST(RowModule16s, MatchesModel) { Sweep<int16_t>(); }
TEST(RowModule16u, MatchesModel) { Sweep<uint16_t>(); }

// The conversion follows the caller's rounding control (down, up, toward
// zero) on every path.
TEST(RowModule, FollowsRoundingControl) {
    KZR_REQUIRE_EXACT_FP();
    for (uint32_t rc : {0x2000u, 0x4000u, 0x6000u}) {
        Sweep<uint8_t>(rc);
        Sweep<int16_t>(rc);
        Sweep<uint16_t>(rc);
    }
}

// A kernel below three taps answers 0, a call without rows 1; neither
// writes the destination or the scratch.
template <class T>
void NothingWritten() {
    for (const Layout& l : kLayouts) {
        const std::string name = Name<T>(l);
        for (auto& b : kzrtest::Builds<RowFn>(name.c_str(), "j2 j4 j5 j6")) {
            const int width = 16, ch = l.ch, sz = (int)sizeof(T);
            Image src((width + 4) * ch * sz, 2, (width + 4) * ch * sz, 0), dst(width * ch * sz, 2, width * ch * sz, 0);
            const float kern[5] = {1, 2, 3, 4, 5};
            kzrtest::ExactBuffer<float> buf(20);
            memset(buf.data(), 0x5a, 80);
            const std::vector<uint8_t> before = dst.Copy();
            for (int K : {2, 1})
                EXPECT_EQ(0, b.fn(src.data(), src.step(), dst.data(), dst.step(), width, 2, kern + K - 1, K,
                                  buf.data()))
                    << b.build.name << "_" << name;
            for (int h : {0, -1})
                EXPECT_EQ(1, b.fn(src.data(), src.step(), dst.data(), dst.step(), width, h, kern + 4, 5,
                                  buf.data()))
                    << b.build.name << "_" << name;
            EXPECT_EQ(before, dst.Copy()) << b.build.name << "_" << name;
            for (int i = 0; i < 80; ++i) ASSERT_EQ(0x5a, reinterpret_cast<uint8_t*>(buf.data())[i]);
        }
    }
}
TEST(RowModule, ShortKernelsAndEmptyBandsWriteNothing) {
    NothingWritten<uint8_t>();
    NothingWritten<int16_t>();
    NothingWritten<uint16_t>();
}

// Rounding and saturation on every path: a row of equal samples and a
// three-tap kernel whose middle tap alone is nonzero gives sample * tap in
// every element, head, blocks and tail alike.
struct Sat {
    int type;  // 1: 8u, 2: 16s, -2: 16u
    float tap;
    int sample;
    int want;
};
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const Sat kSat[] = {
    {1, 0.5f, 5, 2},         {1, 0.5f, 7, 4},        {1, -1.0f, 3, 0},          {1, 1.0016f, 255, 255},
    {1, 2.0f, 200, 255},     {1, 1e10f, 1, 255},     {1, kInf, 1, 255},         {1, kInf, 0, 0},
    {1, kNaN, 7, 0},         {-2, 0.5f, 5, 2},       {-2, 0.5f, 7, 4},          {-2, -0.4f, 1, 0},
    {-2, 0.5f, 65535, 32768}, {-2, 1.00001f, 65535, 65535}, {-2, 1e10f, 65535, 65535}, {-2, -1e10f, 65535, 0},
    {-2, kNaN, 9, 0},        {2, 0.5f, 5, 2},        {2, 0.5f, 7, 4},           {2, 1.0f, -32768, -32768},
    {2, 0.5f, -32767, -16384}, {2, 1.00002f, 32767, 32767}, {2, 1.00002f, -32768, -32768}, {2, kNaN, 9, -32768},
};

template <class T>
void SaturationCase(const Sat& c) {
    for (const Layout& l : kLayouts) {
        const std::string name = Name<T>(l);
        for (auto& b : kzrtest::Builds<RowFn>(name.c_str(), "j2 j4 j5 j6")) {
            for (int off = 0; off < 8; off += 2) {
                const int width = 21, K = 3, ch = l.ch, sz = (int)sizeof(T);
                const int srcRow = (width + K - 1) * ch * sz;
                Image src(srcRow, 1, srcRow, off), dst(width * ch * sz, 1, width * ch * sz, 0);
                for (int i = 0; i < srcRow / sz; ++i) {
                    const T v = (T)c.sample;
                    memcpy(src.data() + i * sz, &v, sz);
                }
                const float kern[3] = {0.0f, c.tap, 0.0f};
                kzrtest::ExactBuffer<float> buf(12);
                ASSERT_EQ(1, b.fn(src.data(), src.step(), dst.data(), dst.step(), width, 1, kern + 2, K, buf.data()));
                for (int e = 0; e < width * ch; ++e) {
                    if (l.alpha && e % 4 == 3) continue;
                    EXPECT_EQ(c.want, (int)Load<T>(dst.data() + e * sz))
                        << b.build.name << "_" << name << " tap " << c.tap << " sample " << c.sample << " element "
                        << e;
                }
            }
        }
    }
}

TEST(RowModule, RoundsToNearestEvenAndSaturates) {
    for (const Sat& c : kSat) {
        if (c.type == 1) SaturationCase<uint8_t>(c);
        else if (c.type == 2) SaturationCase<int16_t>(c);
        else SaturationCase<uint16_t>(c);
    }
    // Sums far beyond the 32-bit range clamp by their sign (16u, taps of
    // 20000 on samples of 65535).
    for (float t : {20000.0f, -20000.0f}) {
        const std::string name = "ownFilterRow32f_16u_C1R";
        for (auto& b : kzrtest::Builds<RowFn>(name.c_str(), "j2 j4 j5 j6")) {
            std::vector<uint16_t> src(40, 65535), dst(36, 7);
            const float kern[3] = {t, t, t};
            kzrtest::ExactBuffer<float> buf(12);
            ASSERT_EQ(1, b.fn(src.data(), 80, dst.data(), 72, 36, 1, kern + 2, 3, buf.data()));
            for (int e = 0; e < 36; ++e) EXPECT_EQ(t > 0 ? 65535 : 0, dst[e]) << b.build.name << " element " << e;
        }
    }
}

// The four-channel blocks' own orders. With products 2^24, 0.75 and -2^24
// (in tap order), the rule gives 0 and an order that adds 2^24 and -2^24
// first gives 1: the lanes that take such an order show it.
template <class T>
std::vector<int> ChannelZero(const char* tag, const kzrtest::BuildFn<RowFn>& b, const std::vector<float>& kern,
                             int width, T sample, T other) {
    const int K = (int)kern.size(), srcRow = (width + K - 1) * 4 * (int)sizeof(T);
    Image src(srcRow, 1, srcRow, 0), dst(width * 4 * (int)sizeof(T), 1, width * 4 * (int)sizeof(T), 0);
    for (int i = 0; i < srcRow / (int)sizeof(T); ++i) {
        const T v = i % 4 == 0 ? sample : other;
        memcpy(src.data() + i * sizeof(T), &v, sizeof(T));
    }
    kzrtest::ExactBuffer<float> buf(4 * (size_t)K);
    EXPECT_EQ(1, b.fn(src.data(), srcRow, dst.data(), dst.step(), width, 1, kern.data() + K - 1, K, buf.data()))
        << tag;
    std::vector<int> out;
    for (int x = 0; x < width; ++x) out.push_back((int)Load<T>(dst.data() + x * 4 * sizeof(T)));
    return out;
}

TEST(RowModule, FourChannelBlockOrders) {
    const float big = 16777216.0f;
    // 8u, 64-byte aligned source: no head, 16 body pixels, pixel 16 in the
    // tail. Taps in kernel order, so the products come reversed.
    for (const char* tag : {"ownFilterRow32f_8u_C4R", "ownFilterRow32f_8u_AC4R"}) {
        for (auto& b : kzrtest::Builds<RowFn>(tag, "j2 j4 j5 j6")) {
            const bool j2 = b.build.id == 2;
            const std::vector<int> k3 = ChannelZero<uint8_t>(tag, b, {-big, 0.75f, big}, 17, 1, 0);
            const std::vector<int> k7 = ChannelZero<uint8_t>(tag, b, {-big, 0.75f, big, 0, 0, 0, 0}, 17, 1, 0);
            for (int x = 0; x < 17; ++x) {
                const bool second = x < 16 && x % 2 == 1;
                EXPECT_EQ(second && j2 ? 1 : 0, k3[x]) << b.build.name << "_" << tag << " K 3 pixel " << x;
                EXPECT_EQ(second ? 1 : 0, k7[x]) << b.build.name << "_" << tag << " K 7 pixel " << x;
            }
        }
    }
    // 16s: taps 512, 1, -512 on samples alternating -32768, 1: (t0 + t2) + t1
    // gives 1 in the first pixel of a block, the tap order 0 elsewhere.
    for (const char* tag : {"ownFilterRow32f_16s_C4R", "ownFilterRow32f_16s_AC4R"}) {
        for (auto& b : kzrtest::Builds<RowFn>(tag, "j2 j4 j5 j6")) {
            const int width = 17, K = 3, srcRow = (width + K - 1) * 8;
            Image src(srcRow, 1, srcRow, 0), dst(width * 8, 1, width * 8, 0);
            for (int x = 0; x < width + K - 1; ++x) {
                const int16_t v = x % 2 == 0 ? -32768 : 1;
                memcpy(src.data() + x * 8, &v, 2);
            }
            const float kern[3] = {512.0f, 1.0f, -512.0f};
            kzrtest::ExactBuffer<float> buf(12);
            ASSERT_EQ(1, b.fn(src.data(), srcRow, dst.data(), dst.step(), width, 1, kern + 2, K, buf.data()));
            for (int x = 0; x < width; x += 2)
                EXPECT_EQ(x < 16 ? 1 : 0, Load<int16_t>(dst.data() + x * 8)) << b.build.name << "_" << tag << " pixel " << x;
        }
    }
}

// Source and destination rows ending at guard pages: a read or write past
// the last row faults.
template <class T>
void Guarded() {
    for (const Layout& l : kLayouts) {
        const std::string name = Name<T>(l);
        for (auto& b : kzrtest::Builds<RowFn>(name.c_str(), "j2 j4 j5 j6"))
            for (int width = 16; width < 24; ++width)
                for (int K : {3, 4, 5, 7}) {
                    const int sz = (int)sizeof(T), srcRow = (width + K - 1) * l.ch * sz, dstRow = width * l.ch * sz;
                    const int h = 2, sStep = srcRow + 2, dStep = dstRow + 2;
                    kzrtest::GuardedRegion src((size_t)(h - 1) * sStep + srcRow), dst((size_t)(h - 1) * dStep + dstRow);
                    memset(src.data(), 1, (size_t)(h - 1) * sStep + srcRow);
                    std::vector<float> kern(K, 0.25f);
                    kzrtest::ExactBuffer<float> buf(4 * (size_t)K);
                    EXPECT_EQ(1, b.fn(src.data(), sStep, dst.data(), dStep, width, h, kern.data() + K - 1, K,
                                      buf.data()))
                        << b.build.name << "_" << name << " width " << width;
                }
    }
}
TEST(RowModule, StaysInsideGuardedImages) {
    Guarded<uint8_t>();
    Guarded<int16_t>();
    Guarded<uint16_t>();
}

// Rows two pages apart, each ending where an inaccessible page starts: a
// read past any row's footprint or a write past any destination row faults,
// not only past the last one.
class PageRows {
public:
    explicit PageRows(int rows) : page_((size_t)sysconf(_SC_PAGESIZE)), bytes_(2 * page_ * (size_t)rows) {
        map_ = static_cast<uint8_t*>(mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (map_ == MAP_FAILED) {
            map_ = nullptr;
            ADD_FAILURE() << "mmap failed";
            return;
        }
        for (int r = 0; r < rows; ++r) mprotect(map_ + (2 * r + 1) * page_, page_, PROT_NONE);
    }
    ~PageRows() {
        if (map_ != nullptr) munmap(map_, bytes_);
    }
    PageRows(const PageRows&) = delete;
    PageRows& operator=(const PageRows&) = delete;
    bool ok() const { return map_ != nullptr; }
    int step() const { return (int)(2 * page_); }
    // First of the `bytes` bytes of row 0 that end at its guard page.
    uint8_t* first(int bytes) { return map_ + page_ - bytes; }

private:
    size_t page_, bytes_;
    uint8_t* map_;
};

template <class T>
void EveryRowGuarded() {
    const int h = 3;
    PageRows src(h), dst(h);
    ASSERT_TRUE(src.ok() && dst.ok());
    for (const Layout& l : kLayouts) {
        const std::string name = Name<T>(l);
        for (auto& b : kzrtest::Builds<RowFn>(name.c_str(), "j2 j4 j5 j6"))
            for (int width = 16; width < 24; ++width)
                for (int K : {3, 4, 7, 8}) {
                    const int sz = (int)sizeof(T);
                    const int srcRow = (width + K - 1) * l.ch * sz, dstRow = width * l.ch * sz;
                    for (int r = 0; r < h; ++r) memset(src.first(srcRow) + r * src.step(), 3, srcRow);
                    std::vector<float> kern(K, 0.25f);
                    kzrtest::ExactBuffer<float> buf(4 * (size_t)K);
                    EXPECT_EQ(1, b.fn(src.first(srcRow), src.step(), dst.first(dstRow), dst.step(), width, h,
                                      kern.data() + K - 1, K, buf.data()))
                        << b.build.name << "_" << name << " width " << width << " K " << K;
                }
    }
}
TEST(RowModule, StaysInsideEveryGuardedRow) {
    EveryRowGuarded<uint8_t>();
    EveryRowGuarded<int16_t>();
    EveryRowGuarded<uint16_t>();
}

}  // namespace
