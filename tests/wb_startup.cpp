// Start-up decisions over raw register values: processors this machine is not.
#include <gtest/gtest.h>

#include "kzr_core.h"

namespace {

using kzr::core::CpuLeaf1;
using kzr::core::Tier;

constexpr uint32_t kEdxBase = (1u << 23) | (1u << 25) | (1u << 26);  // MMX SSE SSE2
// Bit positions in ECX of CPUID leaf 1, whereas kEdxBase holds bits of EDX.
constexpr uint32_t SSE3 = 1u << 0, SSSE3 = 1u << 9, MOVBE = 1u << 22, SSE41 = 1u << 19,
                   SSE42 = 1u << 20, OSXSAVE = 1u << 27, AVX = 1u << 28, AES = 1u << 25,
                   PCLMUL = 1u << 1;

// The wanted words show the packing: MMX, SSE, SSE2, SSE3, SSSE3 and MOVBE fill bits 0 to 5,
// SSE4.1 and SSE4.2 bits 6 and 7. AVX takes two bits, 0x100 for the instructions and 0x200 for
// being usable, so 0x3df falls to 0x1df when the OS does not save the state.
TEST(FeatureWord, FromLeafOneRegisters) {
    struct Case {
        const char* what;
        uint32_t eax, ecx, edx;
        // Counts only together with OSXSAVE in ecx; without that bit a 1 here must not set 0x200.
        int avxOs;
        // Bit 1 becomes 0x1000 in the word, but only if bits 8 to 11 of eax hold 0xB.
        uint32_t famBEdx;
        uint32_t want;
    } cases[] = {
        {"no features", 0x663, 0, 0, 0, 0, 0x0},
        {"sse2 only", 0x663, 0, kEdxBase, 0, 0, 0x7},
        {"mmx without sse", 0x663, 0, 1u << 23, 0, 0, 0x1},
        {"ssse3 + movbe (low-power core)", 0x663, SSE3 | SSSE3 | MOVBE, kEdxBase, 0, 0, 0x3f},
        {"sse4.2 + aes + pclmul", 0x663, SSE3 | SSSE3 | SSE41 | SSE42 | AES | PCLMUL, kEdxBase, 0, 0, 0xcdf},
        {"avx with os state", 0x663, SSE3 | SSSE3 | SSE41 | SSE42 | OSXSAVE | AVX, kEdxBase, 1, 0, 0x3df},
        {"avx, os does not save state", 0x663, SSE3 | SSSE3 | SSE41 | SSE42 | OSXSAVE | AVX, kEdxBase, 0, 0, 0x1df},
        {"avx without osxsave ignores the os answer", 0x663, SSE41 | AVX, kEdxBase, 1, 0, 0x147},
        {"family 0xB extension bit", 0xB00, 0, kEdxBase, 0, 0x2, 0x1007},
        {"extension leaf ignored on other families", 0x663, 0, kEdxBase, 0, 0x2, 0x7},
        {"family 0xB with extended family bits still base family", 0x0FB00, 0, kEdxBase, 0, 0x2, 0x1007},
    };
    for (const Case& c : cases) {
        CpuLeaf1 l = {c.eax, c.ecx, c.edx};
        EXPECT_EQ(c.want, kzr::core::FeatureWord(l, c.avxOs, c.famBEdx)) << c.what;
    }
}

// The mask is the detected word cut down to what the chosen tier may use. From 0xfff, index 5
// drops only MOVBE (0x20) and gives 0xfdf; without permission index 4 also drops both AVX bits and
// gives 0xcdf.
TEST(TierChoice, FirstMatchingRowWins) {
    struct Case {
        const char* what;
        uint64_t f;
        int avxPermitted;
        int index, lp;
        uint64_t mask;
        KzrStatusCode status;
    } cases[] = {
        {"avx usable", 0xfff, 1, 5, 0, 0xfdf, kzrStsNoErr},
        {"avx usable but not permitted", 0xfff, 0, 4, 0, 0xcdf, kzrStsNoErr},
        {"avx without os state, sse4.1", 0x1df, 1, 4, 0, 0xdf, kzrStsNoErr},
        {"avx usable bit without instruction bit", 0x2df, 1, 4, 0, 0xdf, kzrStsNoErr},
        {"sse4.1 with movbe drops movbe", 0x7f, 1, 4, 0, 0x5f, kzrStsNoErr},
        {"ssse3 + movbe: low-power tier", 0x3f, 1, 3, 1, 0x3f, kzrStsNoErr},
        {"ssse3", 0x1f, 1, 2, 0, 0x1f, kzrStsNoErr},
        {"movbe without ssse3", 0x2f, 1, 1, 0, 0x7, kzrStsNoErr},
        {"sse2", 0x7, 1, 1, 0, 0x7, kzrStsNoErr},
        {"below sse2", 0x3, 1, 0, 0, 0x3, kzrStsNotSupportedCpu},
        {"nothing", 0x0, 1, 0, 0, 0x0, kzrStsNotSupportedCpu},
    };
    for (const Case& c : cases) {
        // Left uninitialised, so ChooseTier has to fill in all three fields even when it returns
        // kzrStsNotSupportedCpu.
        Tier t;
        EXPECT_EQ(c.status, kzr::core::ChooseTier(c.f, c.avxPermitted, &t)) << c.what;
        EXPECT_EQ(c.index, t.index) << c.what;
        EXPECT_EQ(c.lp, t.lowPower) << c.what;
        EXPECT_EQ(c.mask, t.mask) << c.what;
    }
}

TEST(TierChoice, RunnableTiersFollowTheDetectedWord) {
    // index: needs
    EXPECT_TRUE(kzr::core::TierRunnable(0, 0x0));
    EXPECT_TRUE(kzr::core::TierRunnable(1, 0x3));
    // 0x0f lacks the SSSE3 bit 0x10, which the next line adds.
    EXPECT_FALSE(kzr::core::TierRunnable(2, 0x0f));
    EXPECT_TRUE(kzr::core::TierRunnable(2, 0x1f));
    EXPECT_TRUE(kzr::core::TierRunnable(3, 0x1f));  // the builds need SSSE3, not MOVBE
    EXPECT_FALSE(kzr::core::TierRunnable(4, 0x3f));
    EXPECT_TRUE(kzr::core::TierRunnable(4, 0x5f));
    // The AVX instruction bit 0x100 is not enough; the tier also needs 0x200.
    EXPECT_FALSE(kzr::core::TierRunnable(5, 0x1df));
    EXPECT_TRUE(kzr::core::TierRunnable(5, 0x3df));
}

}  // namespace
