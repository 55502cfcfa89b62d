// Element-wise float arithmetic: every build of every operation against a
// plain element loop, bit for bit, at every alignment; constant short-cuts;
// argument checks; the accumulation's three paths; the caller's rounding
// state; and the dispatched entries' tables.
#include <string.h>

#include <string>
#include <vector>

#include "kzrtest.h"

namespace {

using kzrtest::Bits;
using kzrtest::FromBits;

// Bit patterns are moved with memcpy: on i386 a float returned by value
// passes through the x87 unit, which quiets signalling NaNs.
void SetBits(float* f, uint32_t u) { memcpy(f, &u, 4); }

enum Shape { kSSD, kSD, kCD, kSCD };  // (src1, src2, dst) (src, srcdst) (val, srcdst) (src, val, dst)

typedef KzrStatusCode (*FnSSD)(const float*, const float*, float*, int);
typedef KzrStatusCode (*FnSD)(const float*, float*, int);
typedef KzrStatusCode (*FnCD)(float, float*, int);
typedef KzrStatusCode (*FnSCD)(const float*, float, float*, int);

// One operation. The model gets the first vector's element a, the second
// vector's element b (the destination's old value for the in-place forms)
// and the constant c.
struct Op {
    const char* name;
    Shape shape;
    const char* builds;  // builds exporting the checked operation
    const char* slot2;   // dispatch table, SSSE3 tier
    const char* slot3;   // dispatch table, low-power SSSE3 tier
    bool readsDst;
    float (*model)(float a, float b, float c);
};

const Op kOps[] = {
    {"kzrsAdd_32f", kSSD, "j2 j4 j6 j7", "j4", "j4", false, [](float a, float b, float) { return a + b; }},
    {"kzrsAdd_32f_I", kSD, "j2 j4 j6 j7", "j4", "j4", true, [](float a, float b, float) { return a + b; }},
    {"kzrsAddC_32f_I", kCD, "j2 j5 j6 j7", "j5", "j5", true, [](float, float b, float c) { return c + b; }},
    {"kzrsSub_32f", kSSD, "j2 j5 j6 j7", "j5", "j5", false, [](float a, float b, float) { return b - a; }},
    {"kzrsSub_32f_I", kSD, "j2 j5 j6 j7", "j5", "j5", true, [](float a, float b, float) { return b - a; }},
    {"kzrsSubC_32f_I", kCD, "j2 j5 j6 j7", "j5", "j5", true, [](float, float b, float c) { return b - c; }},
    {"kzrsSubCRev_32f", kSCD, "j2 j5 j6 j7", "j5", "j5", false, [](float a, float, float c) { return c - a; }},
    {"kzrsMul_32f_I", kSD, "j2 j5 j6 j7", "j5", "j5", true, [](float a, float b, float) { return a * b; }},
    {"kzrsMulC_32f_I", kCD, "j2 j4 j5 j6 j7", "j4", "j5", true, [](float, float b, float c) { return c * b; }},
    {"kzrsMulC_32f", kSCD, "j2 j5 j6 j7", "j5", "j5", false, [](float a, float, float c) { return c * a; }},
    {"kzrsAddProductC_32f", kSCD, "j2 j5 j6 j7", "j5", "j5", true,
     [](float a, float b, float c) {
         const float p = a * c;
         return p + b;
     }},
};

const Op& FindOp(const std::string& name) {
    for (const Op& op : kOps)
        if (name == op.name) return op;
    ADD_FAILURE() << "no operation " << name;
    return kOps[0];
}

bool UsesFirst(const Op& op) { return op.shape != kCD; }
bool UsesSecond(const Op& op) { return op.shape == kSSD; }

KzrStatusCode Call(const Op& op, void* fn, const float* a, const float* b, float c, float* d, int len) {
    switch (op.shape) {
        case kSSD: return reinterpret_cast<FnSSD>(fn)(a, b, d, len);
        case kSD: return reinterpret_cast<FnSD>(fn)(a, d, len);
        case kCD: return reinterpret_cast<FnCD>(fn)(c, d, len);
        default: return reinterpret_cast<FnSCD>(fn)(a, c, d, len);
    }
}

struct Target {
    std::string label;  // "j5_kzrsSub_32f" or "kzrsSub_32f" (dispatched)
    void* fn;
};

// Every build of the operation this processor runs, plus the dispatched entry.
std::vector<Target> Targets(const Op& op) {
    std::vector<Target> out;
    for (auto& b : kzrtest::Builds<void*>(op.name, op.builds))
        out.push_back({std::string(b.build.name) + "_" + op.name, b.fn});
    out.push_back({op.name, kzrtest::Symbol(op.name)});
    return out;
}

// n floats starting `offset` bytes past a 32-byte boundary, as close to a
// guard page as that alignment allows (reads or writes further fault), with
// canary bytes before and after them. Elements are read and written through
// memcpy, since the offset may be odd.
class Placed {
public:
    Placed(size_t n, size_t offset)
        : n_(n), tail_((64 - (offset + 4 * n) % 32) % 32), region_(kFront + 4 * n + tail_) {
        bytes_ = static_cast<unsigned char*>(region_.data());
        memset(bytes_, kCanary, kFront + 4 * n + tail_);
    }
    float* ptr() { return reinterpret_cast<float*>(bytes_ + kFront); }
    uint32_t BitsAt(size_t i) const {
        uint32_t u;
        memcpy(&u, bytes_ + kFront + 4 * i, 4);
        return u;
    }
    void Fill(const std::vector<float>& v) { memcpy(bytes_ + kFront, v.data(), 4 * n_); }
    bool SameAs(const std::vector<float>& v) const {
        return memcmp(bytes_ + kFront, v.data(), 4 * n_) == 0;
    }
    bool CanariesIntact() const {
        for (size_t i = 0; i < kFront; ++i)
            if (bytes_[i] != kCanary) return false;
        for (size_t i = 0; i < tail_; ++i)
            if (bytes_[kFront + 4 * n_ + i] != kCanary) return false;
        return true;
    }

private:
    static constexpr size_t kFront = 32;
    static constexpr unsigned char kCanary = 0xA5;
    size_t n_, tail_;
    kzrtest::GuardedRegion region_;
    unsigned char* bytes_ = nullptr;
};

// Deterministic data: varied mantissas and exponents (most results inexact),
// with special values at fixed positions.
std::vector<float> MakeData(size_t n, uint32_t seed, const std::vector<uint32_t>& specials,
                            size_t period, size_t phase, int expLo, int expHi) {
    std::vector<float> v(n);
    uint32_t s = seed;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        if (i % period == phase) {
            SetBits(&v[i], specials[(i / period) % specials.size()]);
            continue;
        }
        const uint32_t sign = s & 0x80000000u;
        const int e = expLo + (int)((s >> 23) % (uint32_t)(expHi - expLo + 1));
        v[i] = FromBits(sign | ((uint32_t)(e + 127) << 23) | (s & 0x7FFFFFu));
    }
    return v;
}

// First vectors carry NaNs (quiet and signalling), infinities, -0 and
// denormals; second vectors only non-NaN specials, so no element combines two
// NaNs (whose payload choice is the hardware's operand order).
const std::vector<uint32_t> kSpecialsA = {0x7FC00001u, 0x7F800001u, 0x7F800000u, 0xFF800000u,
                                          0x80000000u, 0x00000123u, 0x7F7FFFFFu, 0x00800000u};
const std::vector<uint32_t> kSpecialsB = {0xFF800000u, 0x80000000u, 0x80000321u, 0x477FE000u};
constexpr float kConst = 1.1f;

struct Inputs {
    std::vector<float> a, b, garbage;
};

Inputs MakeInputs(size_t n, int expLo = -6, int expHi = 6) {
    return {MakeData(n, 1u, kSpecialsA, 13, 5, expLo, expHi),
            MakeData(n, 2u, kSpecialsB, 11, 7, expLo, expHi),
            std::vector<float>(n, FromBits(0x7F7F7F7Fu))};
}

std::vector<float> Expected(const Op& op, const Inputs& in, float c, size_t n) {
    std::vector<float> e(n);
    for (size_t i = 0; i < n; ++i) e[i] = op.model(in.a[i], in.b[i], c);
    return e;
}

// Runs every target of every operation with the operands placed at the given
// byte offsets and compares with the element loop.
void SweepPlacement(const Inputs& in, const std::vector<std::vector<float>>& expected, size_t n,
                    size_t offA, size_t offB, size_t offD) {
    Placed a(n, offA), b(n, offB), d(n, offD);
    a.Fill(in.a);
    b.Fill(in.b);
    for (size_t k = 0; k < sizeof(kOps) / sizeof(kOps[0]); ++k) {
        const Op& op = kOps[k];
        for (const Target& t : Targets(op)) {
            d.Fill(op.readsDst ? in.b : in.garbage);
            ASSERT_EQ(kzrStsNoErr, Call(op, t.fn, a.ptr(), b.ptr(), kConst, d.ptr(), (int)n))
                << t.label;
            const bool ok = d.SameAs(expected[k]);
            if (!ok) {
                size_t i = 0;
                while (d.BitsAt(i) == Bits(expected[k][i])) ++i;
                ADD_FAILURE() << t.label << " len " << n << " offsets " << offA << "/" << offB << "/"
                              << offD << ": element " << i << " is " << std::hex << d.BitsAt(i)
                              << ", expected " << Bits(expected[k][i]);
            }
            EXPECT_TRUE(d.CanariesIntact()) << t.label << " wrote outside the destination";
            ASSERT_TRUE(ok);
        }
    }
    EXPECT_TRUE(a.SameAs(in.a) && b.SameAs(in.b) && a.CanariesIntact() && b.CanariesIntact())
        << "a source was written";
}

// Destination offsets: every multiple of 4 within 32 bytes, and odd ones.
// Sources: the destination's alignment, 4 bytes off it, and odd.
void Sweep(const std::vector<size_t>& lens, const std::vector<size_t>& dstOffsets) {
    for (size_t n : lens) {
        const Inputs in = MakeInputs(n);
        std::vector<std::vector<float>> expected;
        for (const Op& op : kOps) expected.push_back(Expected(op, in, kConst, n));
        for (size_t od : dstOffsets) {
            const size_t near = (od + 4) % 32;
            const size_t pairs[4][2] = {{od, od}, {od, near}, {near, 1}, {3, od}};
            for (auto& p : pairs) {
                SCOPED_TRACE(testing::Message() << "len " << n << " dst offset " << od);
                SweepPlacement(in, expected, n, p[0], p[1], od);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

TEST(Arith, EveryBuildMatchesTheElementLoopAtEveryAlignment) {
    Sweep({1, 10, 11, 12, 17, 18, 45}, {0, 4, 8, 12, 16, 20, 24, 28, 1, 2, 7, 31});
}

#if defined(__x86_64__)
// Past every streaming and prefetching threshold (one placement under the
// memory checker).
TEST(Arith, MillionElementsMatchTheElementLoop) {
    Sweep({1000000}, kzrtest::ReducedData() ? std::vector<size_t>{12} : std::vector<size_t>{0, 12, 1});
}
#endif

TEST(Arith, SubtractionOrder) {
    const float s1[2] = {1, 2}, s2[2] = {10, 20};
    for (const Target& t : Targets(FindOp("kzrsSub_32f"))) {
        float d[2] = {0, 0};
        EXPECT_EQ(kzrStsNoErr, reinterpret_cast<FnSSD>(t.fn)(s1, s2, d, 2));
        EXPECT_EQ(9.0f, d[0]) << t.label;
        EXPECT_EQ(18.0f, d[1]) << t.label;
    }
    for (const Target& t : Targets(FindOp("kzrsSubCRev_32f"))) {
        const float s[1] = {3};
        float d[1] = {0};
        EXPECT_EQ(kzrStsNoErr, reinterpret_cast<FnSCD>(t.fn)(s, 1.0f, d, 1));
        EXPECT_EQ(-2.0f, d[0]) << t.label;
    }
}

// Constants equal to 1 or 0 (ordered compare): the short-cuts write +0,
// copy bits or write nothing; a NaN constant computes.
TEST(Arith, ConstantShortcuts) {
    const uint32_t qnan = 0x7FC00000u, snan = 0x7F800001u, ninf = 0xFF800000u, nzero = 0x80000000u;
    const uint32_t minus3 = 0xC0400000u, denorm = 0x00000001u, one = 0x3F800000u;
    struct Case {
        const char* op;
        uint32_t val;
        std::vector<uint32_t> in;   // source (MulC) or the vector updated in place
        std::vector<uint32_t> out;  // destination bits afterwards
    } cases[] = {
        {"kzrsMulC_32f_I", 0x00000000u, {qnan, ninf, minus3}, {0, 0, 0}},
        {"kzrsMulC_32f_I", nzero, {qnan, ninf, minus3}, {0, 0, 0}},
        {"kzrsMulC_32f_I", one, {snan, nzero, denorm}, {snan, nzero, denorm}},
        {"kzrsMulC_32f_I", qnan, {one, ninf, 0}, {qnan, qnan, qnan}},
        {"kzrsMulC_32f", one, {snan, nzero, denorm}, {snan, nzero, denorm}},
        {"kzrsMulC_32f", 0x00000000u, {qnan, ninf, minus3}, {0, 0, 0}},
        {"kzrsMulC_32f", nzero, {qnan, ninf, minus3}, {0, 0, 0}},
        {"kzrsAddC_32f_I", 0x00000000u, {nzero, snan, denorm}, {nzero, snan, denorm}},
        {"kzrsAddC_32f_I", nzero, {nzero, snan, denorm}, {nzero, snan, denorm}},
        {"kzrsSubC_32f_I", 0x00000000u, {nzero, snan, denorm}, {nzero, snan, denorm}},
        {"kzrsSubC_32f_I", nzero, {nzero, snan, denorm}, {nzero, snan, denorm}},
    };
    for (const Case& c : cases) {
        const Op& op = FindOp(c.op);
        for (const Target& t : Targets(op)) {
            const size_t n = c.in.size();
            std::vector<float> in(n);
            for (size_t i = 0; i < n; ++i) SetBits(&in[i], c.in[i]);
            Placed src(n, 0), dst(n, 4);
            src.Fill(in);
            dst.Fill(op.readsDst ? in : std::vector<float>(n, 1234.5f));
            ASSERT_EQ(kzrStsNoErr,
                      Call(op, t.fn, src.ptr(), nullptr, FromBits(c.val), dst.ptr(), (int)n));
            for (size_t i = 0; i < n; ++i)
                EXPECT_EQ(c.out[i], dst.BitsAt(i))
                    << t.label << " val " << std::hex << c.val << " element " << i;
            EXPECT_TRUE(dst.CanariesIntact()) << t.label << " wrote outside the destination";
        }
    }
}

// Null pointers (each in argument order) are reported before the length,
// and a failed check writes nothing; constants that would short-cut change
// nothing about that.
TEST(Arith, ChecksNullPointersThenLength) {
    float a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
    for (const Op& op : kOps) {
        for (const Target& t : Targets(op)) {
            for (float c : {0.0f, 1.0f, 2.5f}) {
                float d[4] = {9, 9, 9, 9};
                const int slots = op.shape == kCD ? 1 : op.shape == kSSD ? 3 : 2;
                for (int nullAt = 0; nullAt < slots; ++nullAt) {
                    const float* pa = UsesFirst(op) && nullAt == 0 ? nullptr : a;
                    const float* pb = UsesSecond(op) && nullAt == 1 ? nullptr : b;
                    float* pd = nullAt == slots - 1 ? nullptr : d;
                    for (int len : {0, 4})
                        EXPECT_EQ(kzrStsNullPtrErr, Call(op, t.fn, pa, pb, c, pd, len))
                            << t.label << " null argument " << nullAt << " len " << len;
                }
                for (int len : {0, -1, INT32_MIN})
                    EXPECT_EQ(kzrStsSizeErr, Call(op, t.fn, a, b, c, d, len)) << t.label;
                for (float v : d) EXPECT_EQ(9.0f, v) << t.label << " wrote after a failed check";
            }
        }
    }
}

// The accumulation with the source equal to the destination, aligned and
// not, and with arrays that overlap by one element (element-by-element in
// ascending order when the pointers are not multiples of 4).
TEST(Arith, AddProductInPlaceAndOverlapping) {
    const Op& op = FindOp("kzrsAddProductC_32f");
    const size_t n = 37;
    const Inputs in = MakeInputs(n + 1);
    const float c = -0.37f;
    for (const Target& t : Targets(op)) {
        for (size_t off : {0, 4, 1, 3}) {
            // pSrc == pSrcDst.
            Placed d(n, off);
            d.Fill(in.b);
            ASSERT_EQ(kzrStsNoErr, Call(op, t.fn, d.ptr(), nullptr, c, d.ptr(), (int)n));
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(Bits(op.model(in.b[i], in.b[i], c)), d.BitsAt(i)) << t.label << " " << i;
            if (off % 4 == 0) continue;
            // Source one element before / after the destination.
            for (int shift : {-1, 1}) {
                Placed buf(n + 1, off);
                buf.Fill(in.b);
                std::vector<float> model(in.b.begin(), in.b.begin() + n + 1);
                const size_t ds = shift < 0 ? 1 : 0;  // destination start in the buffer
                const size_t ss = shift < 0 ? 0 : 1;  // source start
                for (size_t i = 0; i < n; ++i)
                    model[ds + i] = op.model(model[ss + i], model[ds + i], c);
                ASSERT_EQ(kzrStsNoErr,
                          Call(op, t.fn, buf.ptr() + ss, nullptr, c, buf.ptr() + ds, (int)n));
                for (size_t i = 0; i <= n; ++i)
                    ASSERT_EQ(Bits(model[i]), buf.BitsAt(i)) << t.label << " shift " << shift << " " << i;
            }
        }
    }
}

// Every result is one rounding (two for the accumulation) under the caller's
// MXCSR: directed rounding, and flush-to-zero with denormals-are-zero.
TEST(Arith, FollowsTheCallersRoundingState) {
    const size_t n = 45;
    // Magnitudes near the smallest normal, so products and differences fall
    // into the denormal range.
    Inputs in = MakeInputs(n, -6, 6);
    const Inputs tiny = MakeInputs(n, -127, -120);
    for (size_t i = 0; i < n; i += 2) {
        in.a[i] = tiny.a[i];
        in.b[i] = tiny.b[i];
    }
    const float c = 0.7f;
    for (uint32_t mxcsr : {0x3F80u, 0x5F80u, 0x7F80u, 0x9FC0u}) {
        for (const Op& op : kOps) {
            for (const Target& t : Targets(op)) {
                for (size_t off : {0, 4, 1}) {
                    Placed a(n, off), b(n, off), d(n, off);
                    a.Fill(in.a);
                    b.Fill(in.b);
                    d.Fill(op.readsDst ? in.b : in.garbage);
                    std::vector<float> expected;
                    {
                        kzrtest::MxcsrScope keep;
                        kzrtest::SetMxcsr(mxcsr);
                        expected = Expected(op, in, c, n);
                        Call(op, t.fn, a.ptr(), b.ptr(), c, d.ptr(), (int)n);
                    }
                    for (size_t i = 0; i < n; ++i)
                        ASSERT_EQ(Bits(expected[i]), d.BitsAt(i))
                            << t.label << " mxcsr " << std::hex << mxcsr << " offset " << off
                            << " element " << std::dec << i;
                }
            }
        }
    }
}

void** Table(const Op& op) {
    return static_cast<void**>(kzrtest::Symbol(std::string(op.name) + "_arraddr"));
}

void* BuildSymbol(const std::string& build, const Op& op) {
    return kzrtest::Symbol(build + "_" + op.name);
}

// Slots 0 and 1 hold j2, 4 j6, 5 j7; 2 and 3 the SSSE3 builds listed above.
TEST(ArithDispatch, TablesHoldTheirSlotBuilds) {
    for (const Op& op : kOps) {
        void** table = Table(op);
        ASSERT_NE(nullptr, table) << op.name;
        const char* slots[6] = {"j2", "j2", op.slot2, op.slot3, "j6", "j7"};
        for (int i = 0; i < 6; ++i) {
            EXPECT_NE(nullptr, table[i]) << op.name << " slot " << i;
            EXPECT_EQ(BuildSymbol(slots[i], op), table[i]) << op.name << " slot " << i;
        }
    }
}

// For every tier this processor can be forced to, each entry reaches its
// slot's build, and the call through the entry computes.
TEST(ArithDispatch, ForcedTiersReachTheSlotBuild) {
    const float a[3] = {1.5f, -2.0f, 3.25f}, b[3] = {0.5f, 4.0f, -1.0f};
    for (const kzrtest::Build& tier : kzrtest::SupportedBuilds()) {
        kzrtest::ForcedTier forced(tier);
        const int index = kzrJumpIndexForMergedLibs;
        for (const Op& op : kOps) {
            const char* slots[6] = {"j2", "j2", op.slot2, op.slot3, "j6", "j7"};
            EXPECT_EQ(BuildSymbol(slots[index], op), Table(op)[index])
                << op.name << " under the " << tier.name << " tier";
            float d[3] = {b[0], b[1], b[2]};
            EXPECT_EQ(kzrStsNoErr, Call(op, kzrtest::Symbol(op.name), a, b, 2.0f, d, 3));
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(op.model(a[i], b[i], 2.0f), d[i]) << op.name << " tier " << tier.name;
        }
    }
    // The pairs that tell the SSSE3 tiers apart.
    if (!kzrtest::CpuSupports(kzrtest::AllBuilds()[1])) return;
    struct { int code; const char* op; const char* build; } pairs[] = {
        {36, "kzrsMulC_32f_I", "j5"}, {36, "kzrsAdd_32f", "j4"},
        {33, "kzrsMulC_32f_I", "j4"}, {33, "kzrsSub_32f", "j5"}};
    for (auto& p : pairs) {
        ASSERT_EQ(kzrStsNoErr, kzrInitCpu(p.code));
        const Op& op = FindOp(p.op);
        EXPECT_EQ(BuildSymbol(p.build, op), Table(op)[kzrJumpIndexForMergedLibs])
            << p.op << " after code " << p.code;
        (void)kzrInit();
    }
}

}  // namespace
