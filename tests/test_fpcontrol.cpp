// x87 and SSE control helpers. Nothing here for the memory checker, whose
// emulation of the control words is partial:
// kzrtest: no-memcheck
#include <float.h>
#include <string.h>

#include <limits>

#include "kzrtest.h"

namespace {

using kzrtest::GetMxcsr;
using kzrtest::SetMxcsr;

// The test's own access to the x87 words.
uint16_t Cw() {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
void SetCw(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }
// The control word as written: processors report the reserved bit 6 as set
// whatever was loaded (and drop bits 13 to 15, which an emulator may keep).
uint16_t WrittenCw() { return Cw() & ~0x40; }
uint16_t Sw() {
    uint16_t sw;
    __asm__ volatile("fnstsw %0" : "=m"(sw));
    return sw;
}
void Fnclex() { __asm__ volatile("fnclex"); }

// Restores MXCSR and the x87 control word, and clears the x87 flags.
class FpControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        mxcsr_ = GetMxcsr();
        cw_ = Cw();
        Fnclex();
    }
    void TearDown() override {
        Fnclex();
        SetCw(cw_);
        SetMxcsr(mxcsr_);
    }
    uint32_t mxcsr_;
    uint16_t cw_;
};

TEST_F(FpControlTest, SetRoundingControlSequence) {
    SetMxcsr(0x1F80);
    EXPECT_EQ(0x1F80u, kzr_set_rc_xn1(0x6000));
    EXPECT_EQ(0x7F80u, GetMxcsr());
    EXPECT_EQ(0x7F80u, kzr_set_rc_xn1(0x6000));
    EXPECT_EQ(0x7F80u, GetMxcsr());
    EXPECT_EQ(0x7F80u, kzr_set_rc_xn1(0x1F80));  // a saved whole MXCSR
    EXPECT_EQ(0x1F80u, GetMxcsr());
    EXPECT_EQ(0x1F80u, kzr_set_rc_xn1(0));
    EXPECT_EQ(0x1F80u, GetMxcsr());
    // Set bits outside the rounding field of a saved word are ORed in.
    SetMxcsr(0x3F80);
    EXPECT_EQ(0x3F80u, kzr_set_rc_xn1(0x1F81 | 0x8000));
    EXPECT_EQ(0x9F81u, GetMxcsr());
    kzr_set_cw_xn1(0x5F80);
    EXPECT_EQ(0x5F80u, GetMxcsr());
}

TEST_F(FpControlTest, MxcsrHelpers) {
    SetMxcsr(0x9F81);  // flush-to-zero, invalid flag
    EXPECT_EQ(0x9F81u, kzr_clear_xn1());
    EXPECT_EQ(0x1F80u, GetMxcsr());
    EXPECT_EQ(0x1F80u, ps_get_xn1());

    // Only the masked bits of the value are taken.
    EXPECT_EQ(0x1F80u, ps_set_xn1(0x6001, 0x6000));
    EXPECT_EQ(0x7F80u, GetMxcsr());
    EXPECT_EQ(0x7F80u, ps_set_xn1(0x2000, 0x6080));
    EXPECT_EQ(0x3F00u, GetMxcsr());

    // Every processor with SSE2 that runs the tests reports denormals-are-zero.
    ASSERT_EQ(1, kzr_tst_daz_xn1());
    ps_set_xn1(0x40, 0x40);
    EXPECT_EQ(0x40u, GetMxcsr() & 0x40);
}

TEST_F(FpControlTest, ControlWordHelpers) {
    kzr_set_cw_fpu(0x27F);
    EXPECT_EQ(0x27F, Cw());
    EXPECT_EQ(0x27F, ps_get_cw_fpu());

    EXPECT_EQ(0x27F, kzr_set_rcpc_fpu(0xC00, 0xC00));
    EXPECT_EQ(0xE7F, Cw());
    EXPECT_EQ(0xE7F, kzr_set_rcpc_fpu(0xC00, 0xC00));
    EXPECT_EQ(0xE7F, Cw());
    // The value is not masked: its bits outside the mask are set as well.
    EXPECT_EQ(0xE7F, kzr_set_rcpc_fpu(0x400 | 0x100, 0xC00));
    EXPECT_EQ(0x77F, Cw());

    SetCw(0x37F);
    EXPECT_EQ(0x37F, ps_set_cw_fpu(0xFC00, 0xC00));
    EXPECT_EQ(0xF7F, Cw());
    EXPECT_EQ(0xF7F, ps_set_cw_fpu(0x0000, 0x300));
    EXPECT_EQ(0xC7F, Cw());
}

// Abstract bits of the control word and their x87 bits.
const struct {
    uint32_t abstract;
    uint16_t x87;
} kBits[] = {{0x10, 0x1}, {0x08, 0x4},     {0x04, 0x8},      {0x02, 0x10},
             {0x01, 0x20}, {0x80000, 0x2}, {0x40000, 0x1000}};
const uint32_t kAllMapped = 0x1F | 0x80000 | 0x40000 | 0x300 | 0x30000;

TEST_F(FpControlTest, Control87KeepsOnlyMappedBits) {
    SetCw(0xE37F);  // bits 6 and 13 to 15 are not part of the correspondence
    EXPECT_EQ(0x8001Fu, kzr_control87(0, 0));
    EXPECT_EQ(0x33F, WrittenCw());

    SetCw(0x37F);
    EXPECT_EQ(0x8031Fu, kzr_control87(0x300, 0x300));
    EXPECT_EQ(0xF3F, WrittenCw());
    EXPECT_EQ(0x8011Fu, kzr_control87(0x100, 0x300));
    EXPECT_EQ(0x73F, WrittenCw());
    EXPECT_EQ(0x8021Fu, kzr_control87(0xFFFF0200, 0x300));
    EXPECT_EQ(0xB3F, WrittenCw());
}

TEST_F(FpControlTest, Control87SingleBitsBothWays) {
    for (const auto& b : kBits) {
        // No flag is pending, so unmasking the other exceptions is safe until
        // the word is restored below.
        Fnclex();
        const uint32_t combined = kzr_control87(b.abstract, kAllMapped);
        const uint16_t written = WrittenCw();
        SetCw(b.x87 | 0x300);
        const uint32_t read = kzr_control87(0, 0);
        SetCw(0x37F);
        EXPECT_EQ(b.abstract, combined);
        EXPECT_EQ(b.x87 | 0x300, written) << std::hex << b.abstract;
        EXPECT_EQ(b.abstract, read) << std::hex << b.abstract;
    }
}

TEST_F(FpControlTest, Control87Precision) {
    // x87 precision field -> abstract precision; the reserved 0x100 reads as 0.
    const uint16_t cwField[] = {0x300, 0x200, 0x000, 0x100};
    const uint32_t abstract[] = {0, 0x10000, 0x20000, 0};
    for (int i = 0; i < 4; ++i) {
        SetCw(0x3F | cwField[i]);
        EXPECT_EQ(abstract[i] | 0x8001F, kzr_control87(0, 0)) << i;
    }
    // Abstract precision -> x87 field; 0x30000 writes 0.
    const uint32_t written[] = {0, 0x10000, 0x20000, 0x30000};
    const uint16_t field[] = {0x300, 0x200, 0x000, 0x000};
    for (int i = 0; i < 4; ++i) {
        SetCw(0x37F);
        EXPECT_EQ(written[i] | 0x8001F, kzr_control87(written[i], 0x30000)) << i;
        EXPECT_EQ(field[i], Cw() & 0x300) << i;
    }
}

// x87 operations (long double stays in the x87 unit on both targets).
template <class Op>
uint32_t FlagsOf(Op op) {
    kzr_clear87();
    op();
    return kzr_status87();
}

TEST_F(FpControlTest, StatusAndClear87) {
    static volatile long double zero = 0.0L, one = 1.0L, three = 3.0L, r;
    static volatile long double big = LDBL_MAX, tiny = LDBL_MIN;
    static volatile long double denormal = std::numeric_limits<long double>::denorm_min();
    EXPECT_EQ(0x10u, FlagsOf([] { r = zero / zero; }));
    EXPECT_EQ(0x08u, FlagsOf([] { r = one / zero; }));
    EXPECT_EQ(0x01u, FlagsOf([] { r = one / three; }));
    EXPECT_EQ(0x05u, FlagsOf([] { r = big * 2.0L; }));
    EXPECT_EQ(0x03u, FlagsOf([] { r = tiny * (one / three); }));
    // The denormal-operand flag (an emulator may not raise it).
    const uint32_t denormalFlags = FlagsOf([] { r = denormal * 4.0L; });
    EXPECT_EQ((Sw() & 0x2) ? 0x80000u : 0u, denormalFlags & 0x80000u);

    Fnclex();
    r = one / zero;
    r = zero / zero;
    EXPECT_EQ(0x05u, Sw() & 0x3F);
    EXPECT_EQ(0x18u, kzr_clear87());
    EXPECT_EQ(0u, Sw() & 0x3F);
    EXPECT_EQ(0u, kzr_status87());

    r = one / zero;
    EXPECT_EQ(Sw(), ps_get_sw_fpu());
    EXPECT_EQ(0x4, ps_clear_fpu() & 0x3F);
    EXPECT_EQ(0, Sw() & 0x3F);
}

double FromBits(uint64_t u) {
    double d;
    memcpy(&d, &u, sizeof d);
    return d;
}

TEST(FpClassTest, NanAndFinite) {
    const struct {
        uint64_t bits;
        int isnan;
        int finite;
    } cases[] = {
        {0x7FF8000000000000ull, 1, 0},  // quiet
        {0xFFF8000000000000ull, 1, 0},
        {0x7FF0000000000001ull, 1, 0},  // signalling
        {0x7FF7FFFFFFFFFFFFull, 1, 0},
        {0xFFF0000000000001ull, 1, 0},
        {0xFFFFFFFFFFFFFFFFull, 1, 0},
        {0x7FF0000000000000ull, 0, 0},  // infinities
        {0xFFF0000000000000ull, 0, 0},
        {0x7FEFFFFFFFFFFFFFull, 0, 1},
        {0x0000000000000001ull, 0, 1},
        {0x8000000000000000ull, 0, 1},
        {0x3FF0000000000000ull, 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.isnan, kzr_isnan(FromBits(c.bits))) << std::hex << c.bits;
        EXPECT_EQ(c.finite, kzr_finite(FromBits(c.bits))) << std::hex << c.bits;
    }
}

}  // namespace
