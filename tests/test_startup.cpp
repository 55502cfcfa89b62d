// Start-up, feature queries, tier forcing and dispatch.
#include <cpuid.h>
#include <string.h>

#include <map>
#include <string>

#include "kzrtest.h"

namespace {

using kzrtest::ProcessorFeatureWord;

// CPUID leaf 0 returns the vendor text in the order EBX, EDX, ECX, hence the copies of b, d and
// then c. The 12 bytes have no terminator, so they are compared with memcmp.
bool VendorIsDravn() {
    unsigned a, b, c, d;
    __cpuid(0, a, b, c, d);
    char v[12];
    memcpy(v, &b, 4);
    memcpy(v + 4, &d, 4);
    memcpy(v + 8, &c, 4);
    return memcmp(v, "GenuineDravn", 12) == 0;
}

// The tests change process-wide state: the jump index and the enabled feature mask. The automatic
// choice is made again after each one, so a forced tier does not leak into the next test.
class Startup : public ::testing::Test {
protected:
    void TearDown() override {
        kzrEnableCpu(70);
        (void)kzrInit();
    }
};

TEST_F(Startup, AutomaticChoiceMatchesTheProcessor) {
    const uint64_t f = ProcessorFeatureWord();
    KzrCpuFeatureMask got = 0;
    ASSERT_EQ(kzrStsNoErr, kzrGetCpuFeatures(&got, nullptr));
    EXPECT_EQ(f, got);

    const KzrStatusCode st = kzrInit();
    int index, lp = 0;
    uint64_t mask;
    KzrStatusCode want = kzrStsNoErr;
    // The highest tier is tried first and the first match wins. A word of 0x5f fails the 0x300
    // test, has 0x40 and gives index 4 with mask 0x5f. Bit 0x20 is kept only in the mask of index
    // 3, and index 4 also drops the two 0x300 bits, so having just one of them does not count.
    if ((f & 0x300) == 0x300) index = 5, mask = f & 0xfdf;
    else if (f & 0x40) index = 4, mask = f & 0xcdf;
    else if ((f & 0x30) == 0x30) index = 3, lp = 1, mask = f & 0x3f;
    else if (f & 0x10) index = 2, mask = f & 0x1f;
    else if (f & 0x4) index = 1, mask = f & 0x7;
    else index = 0, mask = f & 3, want = kzrStsNotSupportedCpu;
    // This comes after the tier choice because the vendor status replaces even the unsupported
    // one. Index and mask are still expected from the feature bits alone.
    if (!VendorIsDravn()) want = kzrStsNonDravnCpu;
    EXPECT_EQ(want, st);
    EXPECT_EQ(index, kzrJumpIndexForMergedLibs);
    EXPECT_EQ(lp, kzrJumpIndexForMergedLibsLP);
    EXPECT_EQ(mask, kzrGetEnabledCpuFeatures());
    EXPECT_EQ(st, kzrStaticInit());
}

// Forcing sets a fixed mask for each code and does not intersect it with the processor's own bits.
// Three rows share index 4 and differ only in mask: 0x5f, 0xdf and 0xcdf.
TEST_F(Startup, TypeCodesSetTierMaskAndFlag) {
    struct Row {
        std::vector<int> codes;
        int index, lp;
        uint64_t mask;
    } rows[] = {
        {{0, 6, 7, 8, 9, 10, 11, 17, 32, 65, 66}, 0, 0, 0x7},
        {{33, 34, 67}, 2, 0, 0x1f},
        {{36}, 3, 1, 0x3f},
        {{35, 68}, 4, 0, 0x5f},
        {{37, 69}, 4, 0, 0xdf},
        {{38, 71}, 4, 0, 0xcdf},
        {{70}, 5, 0, 0xfdf},
    };
    const uint64_t f = ProcessorFeatureWord();
    // This is looser than the automatic choice: index 3 can be forced with bit 0x10 alone, while
    // the automatic choice also needs 0x20 for it. Index 0 needs no feature bit.
    auto runnable = [f](int index) {
        switch (index) {
            case 2: case 3: return (f & 0x10) != 0;
            case 4: return (f & 0x40) != 0;
            case 5: return (f & 0x300) == 0x300;
            default: return true;
        }
    };
    for (const Row& r : rows) {
        for (int code : r.codes) {
            SCOPED_TRACE("code " + std::to_string(code));
            // Starting at index 0 with mask 0x7 gives the refused case below known values to
            // compare with, whatever the previous code had set.
            ASSERT_EQ(kzrStsNoErr, kzrInitCpu(0));  // known starting point
            if (runnable(r.index)) {
                EXPECT_EQ(kzrStsNoErr, kzrStaticInitCpu(code));
                EXPECT_EQ(r.index, kzrJumpIndexForMergedLibs);
                EXPECT_EQ(r.lp, kzrJumpIndexForMergedLibsLP);
                EXPECT_EQ(r.mask, kzrGetEnabledCpuFeatures());
            } else {
                // A tier this processor cannot run is refused; nothing changes.
                EXPECT_EQ(kzrStsCpuMismatch, kzrStaticInitCpu(code));
                EXPECT_EQ(0, kzrJumpIndexForMergedLibs);
                EXPECT_EQ(0x7u, kzrGetEnabledCpuFeatures());
            }
        }
    }
}

TEST_F(Startup, UnsupportedUnknownAndAutomaticCodes) {
    ASSERT_EQ(kzrStsNoErr, kzrInitCpu(0));
    // Forcing code 0 sets mask 0x7, so the value 0x5 serves as a marker. If a refused code quietly
    // reset the tier, the mask would no longer read 0x5 afterwards.
    kzrSetCpuFeaturesMask(0x5);
    for (int code : {1, 2, 3, 4, 5, 16, 64, 96}) {
        EXPECT_EQ(kzrStsNotSupportedCpu, kzrInitCpu(code)) << code;
    }
    for (int code : {12, 97, -2, 39, 72, 1000}) {
        EXPECT_EQ(kzrStsCpuMismatch, kzrStaticInitCpu(code)) << code;
    }
    EXPECT_EQ(0, kzrJumpIndexForMergedLibs);  // unchanged by all of the above
    EXPECT_EQ(0x5u, kzrGetEnabledCpuFeatures());

    const KzrStatusCode automatic = kzrInit();
    const int index = kzrJumpIndexForMergedLibs;
    // The tier is forced down before code -1 is tried, so on a processor with a higher tier the
    // index can match only if -1 really repeats the automatic choice.
    ASSERT_EQ(kzrStsNoErr, kzrInitCpu(0));
    EXPECT_EQ(automatic, kzrInitCpu(-1));
    EXPECT_EQ(index, kzrJumpIndexForMergedLibs);
}

// The query answers 1 and enabling succeeds for known, automatic and unknown codes alike. Code 70
// reads as enabled before it is enabled as well as after.
TEST_F(Startup, AvxPermissionFlag) {
    for (int code : {0, 33, 36, 69, 71, -1, 12345}) {
        EXPECT_EQ(1, kzrIsCpuEnabled(code));
        EXPECT_EQ(kzrStsNoErr, kzrEnableCpu(code));
    }
    EXPECT_EQ(1, kzrIsCpuEnabled(70));
    EXPECT_EQ(kzrStsNoErr, kzrEnableCpu(70));
    EXPECT_EQ(1, kzrIsCpuEnabled(70));
}

TEST_F(Startup, RawQueryModeAndNullPointer) {
    // The word works in both directions: going in it may carry the eight-byte request tag, and
    // coming out it holds the processor's feature word.
    KzrCpuFeatureMask word;
    uint32_t regs[4] = {0, 0, 0, 0};

    // Leaf 1 unless the request tag is in the word.
    memcpy(&word, "notatag!", 8);
    ASSERT_EQ(kzrStsNoErr, kzrGetCpuFeatures(&word, regs));
    unsigned a, b, c, d;
    __cpuid_count(1, 0, a, b, c, d);
    // The second register is not compared: in leaf 1, EBX carries the APIC ID of the core that ran
    // the instruction, which can change between two calls. Bit 27 of ECX, the OSXSAVE flag, is
    // masked out on both sides.
    EXPECT_EQ(a, regs[0]);
    EXPECT_EQ(c & ~(1u << 27), regs[2] & ~(1u << 27));
    EXPECT_EQ(d, regs[3]);
    EXPECT_EQ(ProcessorFeatureWord(), word);

    // Raw mode: leaf 0 (vendor string) through the tag; the tag is consumed.
    memcpy(&word, "lumbrask", 8);
    // In raw mode, element 0 supplies the leaf and element 2 the subleaf, like EAX and ECX for the
    // instruction. The fillers in the other two elements must be overwritten by the results.
    uint32_t raw[4] = {0, 0xdead, 0, 0xbeef};
    ASSERT_EQ(kzrStsNoErr, kzrGetCpuFeatures(&word, raw));
    __cpuid_count(0, 0, a, b, c, d);
    EXPECT_EQ(a, raw[0]);
    EXPECT_EQ(b, raw[1]);
    EXPECT_EQ(c, raw[2]);
    EXPECT_EQ(d, raw[3]);
    EXPECT_EQ(ProcessorFeatureWord(), word);
    // The previous call replaced the tag with the feature word, so passing the same variable again
    // makes an ordinary request. A caller that wants raw mode twice has to write the tag each
    // time.
    uint32_t again[4] = {0, 0, 0, 0};
    ASSERT_EQ(kzrStsNoErr, kzrGetCpuFeatures(&word, again));
    __cpuid_count(1, 0, a, b, c, d);
    EXPECT_EQ(a, again[0]);  // no tag any more: leaf 1

    // Raw mode with a subleaf: leaf 4 subleaf 1 (or whatever the processor answers).
    memcpy(&word, "lumbrask", 8);
    uint32_t sub[4] = {4, 0, 1, 0};
    ASSERT_EQ(kzrStsNoErr, kzrGetCpuFeatures(&word, sub));
    __cpuid_count(4, 1, a, b, c, d);
    EXPECT_EQ(a, sub[0]);
    EXPECT_EQ(b, sub[1]);

    // The distinct values show that the null check comes before any register is stored.
    uint32_t untouched[4] = {1, 2, 3, 4};
    EXPECT_EQ(kzrStsNullPtrErr, kzrGetCpuFeatures(nullptr, untouched));
    EXPECT_EQ(1u, untouched[0]);
    EXPECT_EQ(4u, untouched[3]);
}

// The mask can be emptied or filled with arbitrary bits without moving the jump index. Code that
// asks for features through the mask can therefore get an answer that disagrees with the selected
// tier.
TEST_F(Startup, EnabledMaskIsIndependentOfTheTier) {
    (void)kzrInit();
    const int index = kzrJumpIndexForMergedLibs;
    EXPECT_EQ(kzrStsNoErr, kzrSetCpuFeaturesMask(0));
    EXPECT_EQ(0u, kzrGetEnabledCpuFeatures());
    // A query succeeds when every requested bit is set, so asking for no bits succeeds even with
    // an empty mask. With 0x84 in the low byte, 0x80 is found, but 0x81 fails because bit 0x1 is
    // missing.
    EXPECT_EQ(1, ownGetFeature(0));
    EXPECT_EQ(0, ownGetFeature(0x4));
    EXPECT_EQ(index, kzrJumpIndexForMergedLibs);
    EXPECT_EQ(kzrStsNoErr, kzrSetCpuFeaturesMask(0x1234500000084ull));  // no check at all
    EXPECT_EQ(0x1234500000084ull, kzrGetEnabledCpuFeatures());
    EXPECT_EQ(1, ownGetFeature(0x80));
    EXPECT_EQ(1, ownGetFeature(0x1234500000000ull));
    EXPECT_EQ(0, ownGetFeature(0x81));
    EXPECT_EQ(1, ownSetFeatureMask(0x7));
    EXPECT_EQ(0x7u, kzrGetEnabledCpuFeatures());
    KzrCpuFeatureMask d = 0;
    // This returns the processor's own word, although the enabled mask was just set to 0x7. The
    // two must not be confused.
    EXPECT_EQ(1, ownGetMaskFeatures(&d));
    EXPECT_EQ(ProcessorFeatureWord(), d);
}

TEST(CpuidQueries, AnswerZeroOrOneFromTheirBits) {
    unsigned a, b, c, d;
    __cpuid(0, a, b, c, d);
    EXPECT_EQ(1, kzr_has_cpuid());
    EXPECT_EQ((int)a, kzr_max_cpuid_input());
    EXPECT_EQ(VendorIsDravn() ? 1 : 0, kzr_is_GenuineDravn());
    __cpuid(1, a, b, c, d);
    // The expected values are computed while the registers still hold leaf 1, so the table has to
    // be built before the extended query below reuses them. The smt row needs both bit 28 of EDX
    // and a logical processor count above 1 in EBX. The avx row takes bit 9 of the feature word
    // instead of a raw CPUID bit.
    struct Q {
        const char* name;
        int (*fn)(void);
        int want;
    } qs[] = {
        {"rdtsc", kzr_has_rdtsc, (int)((d >> 4) & 1)},
        {"mmx", kzr_is_mmx_extension, (int)((d >> 23) & 1)},
        {"sse", kzr_is_xn1_extension, (int)((d >> 25) & 1)},
        {"sse2", kzr_is_xn2_extension, (int)((d >> 26) & 1)},
        {"sse3", kzr_is_xn3_extension, (int)(c & 1)},
        {"ssse3", kzr_is_xn4_extension, (int)((c >> 9) & 1)},
        {"sse4.1", kzr_is_sse41_extension, (int)((c >> 19) & 1)},
        {"sse4.2", kzr_is_sse42_extension, (int)((c >> 20) & 1)},
        {"movbe", kzr_is_movbe, (int)((c >> 22) & 1)},
        {"smt", kzr_is_smtx_extension, (int)(((d >> 28) & 1) && ((b >> 16) & 0xFF) > 1)},
        {"avx", kzr_is_avx_extension, (int)((ProcessorFeatureWord() >> 9) & 1)},
    };
    for (const Q& q : qs) EXPECT_EQ(q.want, q.fn()) << q.name;
    unsigned maxExt;
    // Leaf 0x80000000 reports the highest extended leaf. It is checked first because the long-mode
    // bit, bit 29 of EDX, means something only if leaf 0x80000001 exists; otherwise 0 is expected.
    __cpuid(0x80000000u, maxExt, b, c, d);
    int lm = 0;
    if (maxExt >= 0x80000001u) {
        __cpuid(0x80000001u, a, b, c, d);
        lm = (d >> 29) & 1;
    }
    EXPECT_EQ(lm, kzr_is_lm64_extension());
    EXPECT_GE(kzr_get_cores_on_die(), 1);
    const uint64_t t0 = kzr_get_zeltor_counter();
    EXPECT_GE(kzr_get_zeltor_counter(), t0);
}

// --- dispatch ---

const kzrtest::Build* BuildForIndex(int index) {
    for (const auto& b : kzrtest::AllBuilds())
        if (b.index == index) return &b;
    return nullptr;
}

// Codes 35 and 37 select the same build, but the larger mask of 37 adds a plus sign to the library
// name. Cases whose build is not among the supported ones are skipped, so coverage depends on the
// machine.
TEST(Dispatch, VersionQueriesReportTheBuildOfEachTier) {
    // code -> expected build of the signal and image queries
    struct Case {
        int code;
        const char* build;
        const char* signalName;
        const char* imageName;
    } cases[] = {
        {0, "j2", "kzrsj2_t.a", "kzrij2_t.a"},
        {33, "j4", "kzrsj4_t.a", "kzrij4_t.a"},
        {36, "j5", "kzrsj5_t.a", "kzrij5_t.a"},
        {35, "j6", "kzrsj6_t.a", "kzrij6_t.a"},
        {37, "j6", "kzrsj6_t.a+", "kzrij6_t.a+"},
        {70, "j7", "kzrsj7_t.a", "kzrij7_t.a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        bool supported = false;
        for (const auto& b : kzrtest::SupportedBuilds()) supported |= !strcmp(b.name, c.build);
        if (!supported) continue;
        ASSERT_EQ(kzrStsNoErr, kzrInitCpu(c.code));
        const KzrVersionRecord* s = kzrsGetLibVersion();
        const KzrVersionRecord* i = kzriGetLibVersion();
        EXPECT_STREQ(c.signalName, s->name);
        EXPECT_STREQ(c.imageName, i->name);
        EXPECT_STREQ(c.build, s->targetCpu);
        // The string comparison above ends at the terminator in position 2, so the byte after it
        // is checked separately.
        EXPECT_EQ(0, s->targetCpu[3]);
        EXPECT_EQ(1041, s->build);
        EXPECT_EQ(1037, i->build);
        EXPECT_EQ(7, s->major);
        EXPECT_EQ(0, s->minor);
        EXPECT_EQ(205, s->majorBuild);
        EXPECT_STREQ("7.0 build 205.40", s->version);
    }
    (void)kzrInit();
}

TEST(Dispatch, VersionRecordsOfEveryBuild) {
    std::map<std::string, std::pair<std::string, std::string>> dates = {
        {"j2", {"Jan  6 2011", "Jan  6 2011"}}, {"j4", {"Jan  7 2011", "Jan  5 2011"}},
        {"j5", {"Jan  7 2011", "Jan  5 2011"}}, {"j6", {"Jan  6 2011", "Jan  6 2011"}},
        {"j7", {"Jan  7 2011", "Jan  6 2011"}}};
    using VerFn = const KzrVersionRecord* (*)(void);
    auto image = kzrtest::Builds<VerFn>("kzriGetLibVersion");
    auto signal = kzrtest::Builds<VerFn>("kzrsGetLibVersion");
    (void)kzrInit();  // j6: SSE4.2 in the enabled mask decides the record
    // Both lists are indexed with the same k, so they must have equal length and order. The
    // functions are called through their own pointers and not through dispatch, so the selected
    // tier does not decide which record is returned.
    for (size_t k = 0; k < image.size(); ++k) {
        const std::string b = image[k].build.name;
        const std::string plus = (b == "j6" && ownGetFeature(0x80)) ? "+" : "";
        EXPECT_EQ("kzri" + b + "_t.a" + plus, image[k].fn()->name);
        EXPECT_EQ("kzrs" + b + "_t.a" + plus, signal[k].fn()->name);
        EXPECT_EQ(dates[b].first, image[k].fn()->buildDate);
        EXPECT_EQ(dates[b].second, signal[k].fn()->buildDate);
    }
}

// Slot assignment of every wired entry: slots 0 and 1 j2, 4 j6, 5 j7, and the
// SSSE3 slots of the entry's row.
const std::map<std::string, std::pair<std::string, std::string>>& SsseSlots() {
    // In each pair, first is the build in slot 2 and second the build in slot 3. A row with j4
    // twice, such as kzrsAdd_32f, keeps the j4 code even when the jump index is 3.
    static const std::map<std::string, std::pair<std::string, std::string>> m = {
        {"kzriConvValid_32f_C1R", {"j4", "j5"}}, {"kzriCopy_32f_C1R", {"j4", "j4"}},
        {"kzriCopyConstBorder_32f_C1R", {"j4", "j4"}}, {"kzriCopyWrapBorder_32f_C1R", {"j5", "j5"}},
        {"kzriGetLibVersion", {"j4", "j5"}}, {"kzriTranspose_32f_C1R", {"j4", "j4"}},
        {"kzrsAdd_32f", {"j4", "j4"}}, {"kzrsAdd_32f_I", {"j4", "j4"}},
        {"kzrsAddC_32f_I", {"j5", "j5"}}, {"kzrsAddProductC_32f", {"j5", "j5"}},
        {"kzrsConv_32f", {"j4", "j4"}}, {"kzrsCopy_32f", {"j5", "j5"}},
        {"kzrsDotProd_32f", {"j5", "j5"}}, {"kzrsExp_32f", {"j4", "j4"}},
        {"kzrsExp_32f_I", {"j5", "j5"}}, {"kzrsFree", {"j5", "j5"}},
        {"kzrsGetLibVersion", {"j4", "j5"}}, {"kzrsInv_32f_A24", {"j4", "j5"}},
        {"kzrsMalloc_32f", {"j5", "j5"}}, {"kzrsMax_32f", {"j5", "j5"}},
        {"kzrsMean_32f", {"j4", "j4"}}, {"kzrsMinMax_32f", {"j4", "j4"}},
        {"kzrsMinMaxIndx_32f", {"j5", "j5"}}, {"kzrsMul_32f_I", {"j5", "j5"}},
        {"kzrsMulC_32f", {"j5", "j5"}}, {"kzrsMulC_32f_I", {"j4", "j5"}},
        {"kzrsNormalize_32f", {"j4", "j4"}}, {"kzrsRandGauss_Direct_32f", {"j5", "j5"}},
        {"kzrsSet_32f", {"j5", "j5"}}, {"kzrsSqr_32f_I", {"j5", "j5"}},
        {"kzrsSub_32f", {"j5", "j5"}}, {"kzrsSub_32f_I", {"j5", "j5"}},
        {"kzrsSubC_32f_I", {"j5", "j5"}}, {"kzrsSubCRev_32f", {"j5", "j5"}},
        {"kzrsSum_32f", {"j5", "j5"}}, {"kzrsThreshold_LTValGTVal_32f", {"j5", "j5"}},
        {"kzrsZero_32f", {"j5", "j5"}},
    };
    return m;
}

TEST(Dispatch, EveryWiredTableHoldsItsSlotBuilds) {
    ASSERT_EQ(37u, SsseSlots().size());
    int wired = 0;
    for (const auto& e : SsseSlots()) {
        void* const* table = static_cast<void* const*>(kzrtest::Symbol(e.first + "_arraddr"));
        void* stub = kzrtest::Symbol(e.first);
        // The table and the public entry must exist together: one without the other fails, and
        // neither means the row is skipped.
        EXPECT_EQ(table == nullptr, stub == nullptr) << e.first;
        if (table == nullptr) continue;  // not built yet
        ++wired;
        // For kzrsSqr_32f_I this gives j2, j2, j5, j5, j6, j7, so slots 2 and 3 must both hold the
        // address of j5_kzrsSqr_32f_I.
        const std::string slot[6] = {"j2", "j2", e.second.first, e.second.second, "j6", "j7"};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(kzrtest::Symbol(slot[i] + "_" + e.first), table[i]) << e.first << " slot " << i;
    }
    // Skipped rows do not fail, so without this lower bound the test would pass even if no symbol
    // were found.
    EXPECT_GE(wired, 4);
}

// A spy in one slot sees the caller's arguments untouched and its result
// reaches the caller.
float* g_spyResult;
int g_spyArg;
// The signature and C linkage match the entry it stands in for, because the call arrives through a
// cast slot pointer. It can carry no context, so the argument and the result travel through
// globals.
extern "C" float* SpyMalloc(int len) {
    g_spyArg = len;
    return g_spyResult;
}

TEST(Dispatch, StubPassesArgumentsAndResultThrough) {
    (void)kzrInit();
    const int index = kzrJumpIndexForMergedLibs;
    // The spy goes into the slot of the current index, the one the stub will use, and the old
    // pointer is put back right after the call so that later allocations reach the real function.
    // No memory is requested for the large length, because the spy just returns the address of
    // marker.
    KzrDispatchSlot saved = kzrsMalloc_32f_arraddr[index];
    kzrsMalloc_32f_arraddr[index] = reinterpret_cast<KzrDispatchSlot>(&SpyMalloc);
    float marker;
    g_spyResult = &marker;
    g_spyArg = 0;
    float* got = kzrsMalloc_32f(123456789);
    kzrsMalloc_32f_arraddr[index] = saved;
    EXPECT_EQ(&marker, got);
    EXPECT_EQ(123456789, g_spyArg);

    // The index is read on every call: a re-initialisation redirects later calls.
    const kzrtest::Build* low = BuildForIndex(0);
    ASSERT_NE(nullptr, low);
    {
        // The tier is forced only for this block. The check after it confirms that the object puts
        // the previous index back when it goes out of scope.
        kzrtest::ForcedTier t(*low);
        EXPECT_STREQ("j2", kzrsGetLibVersion()->targetCpu);
    }
    EXPECT_EQ(index, kzrJumpIndexForMergedLibs);
}

}  // namespace
