// The dispatched entries of the exponent, random numbers, reciprocal,
// normalisation, squares and value thresholds: their six-slot tables, and on
// every tier this processor can be forced to, a call through the entry that
// reaches the slot's build and computes.
#include <math.h>

#include <string>
#include <vector>

#include "vecmath_test.h"

namespace {

// One row per dispatched entry. Only slots 2 and 3 are stored, because the other four hold the
// same builds for every entry. The check takes an untyped pointer so that functions of different
// signatures fit one table; each checker casts it back, so a row paired with the wrong checker
// still compiles but calls through the wrong type.
struct Entry {
    const char* name;
    const char* slot2;  // SSSE3 tier
    const char* slot3;  // low-power SSSE3 tier
    // Calls the entry (or one build of it) on a small case; true when the
    // result is right.
    bool (*check)(void* fn);
};

bool CheckExp(void* fn) {
    const float in[5] = {0.0f, 1.0f, -1.0f, 2.0f, 0.0f};
    float out[5];
    auto f = reinterpret_cast<KzrStatusCode (*)(const float*, float*, int)>(fn);
    if (f(in, out, 5) != kzrStsNoErr) return false;
    // The tolerance is relative: for input 2 the result is about 7.389, so an error of about 3e-6
    // passes.
    for (int i = 0; i < 5; ++i)
        if (fabs(out[i] - exp((double)in[i])) > 4e-7 * exp((double)in[i])) return false;
    return true;
}

bool CheckExpI(void* fn) {
    float v[3] = {0.0f, 1.0f, 3.0f};
    if (reinterpret_cast<KzrStatusCode (*)(float*, int)>(fn)(v, 3) != kzrStsNoErr) return false;
    // Floats near 20.09 lie about 1.9e-6 apart, so this bound allows an error of roughly one and a
    // half steps.
    return v[0] == 1.0f && fabs(v[2] - 20.085536923187668) < 3e-6;
}

// With 4 and 0 as parameters the expected output is a constant 4, whatever the random sequence;
// the changed seed shows that the generator state was written back.
bool CheckRand(void* fn) {
    float out[3];
    uint32_t seed = 1;
    auto f = reinterpret_cast<KzrStatusCode (*)(float*, int, float, float, uint32_t*)>(fn);
    return f(out, 3, 4.0f, 0.0f, &seed) == kzrStsNoErr && out[0] == 4.0f && out[2] == 4.0f && seed != 1;
}

// A zero input must yield the singularity status and a signed infinity, yet the element after it
// must still be computed.
bool CheckInv(void* fn) {
    const float in[3] = {2.0f, -0.0f, 4.0f};
    float out[3];
    auto f = reinterpret_cast<KzrStatusCode (*)(const float*, float*, int)>(fn);
    return f(in, out, 3) == kzrStsSingularity && out[0] == 0.5f && isinf(out[1]) && out[1] < 0 &&
           out[2] == 0.25f;
}

// Expects (x - 1) / 2, so 1, 2, 3 become 0, 0.5, 1, all exact in float.
bool CheckNormalize(void* fn) {
    const float in[3] = {1, 2, 3};
    float out[3];
    auto f = reinterpret_cast<KzrStatusCode (*)(const float*, float*, int, float, float)>(fn);
    return f(in, out, 3, 1.0f, 2.0f) == kzrStsNoErr && out[0] == 0.0f && out[1] == 0.5f && out[2] == 1.0f;
}

bool CheckSqr(void* fn) {
    float v[3] = {-3.0f, 0.5f, -0.0f};
    if (reinterpret_cast<KzrStatusCode (*)(float*, int)>(fn)(v, 3) != kzrStsNoErr) return false;
    // The last element is compared by bits because -0 == +0 holds for floats; the square must be
    // +0.
    return v[0] == 9.0f && v[1] == 0.25f && kzrtest::Bits(v[2]) == 0;
}

// The inputs 0 and 5 equal the levels and must stay, while -5 becomes -1 and 10 becomes 6.
bool CheckThreshold(void* fn) {
    const float in[4] = {-5, 0, 5, 10};
    float out[4];
    auto f = reinterpret_cast<KzrStatusCode (*)(const float*, float*, int, float, float, float, float)>(fn);
    return f(in, out, 4, 0.0f, -1.0f, 5.0f, 6.0f) == kzrStsNoErr && out[0] == -1.0f && out[1] == 0.0f &&
           out[2] == 5.0f && out[3] == 6.0f;
}

// Order matters: the last test picks the reciprocal row by its index, 3.
const Entry kEntries[] = {
    {"kzrsExp_32f", "j4", "j4", CheckExp},
    {"kzrsExp_32f_I", "j5", "j5", CheckExpI},
    {"kzrsRandGauss_Direct_32f", "j5", "j5", CheckRand},
    {"kzrsInv_32f_A24", "j4", "j5", CheckInv},
    {"kzrsNormalize_32f", "j4", "j4", CheckNormalize},
    {"kzrsSqr_32f_I", "j5", "j5", CheckSqr},
    {"kzrsThreshold_LTValGTVal_32f", "j5", "j5", CheckThreshold},
};

void* BuildSymbol(const std::string& build, const Entry& e) { return kzrtest::Symbol(build + "_" + e.name); }

// The exported symbol is the array itself, so its address is used directly as the table.
void** Table(const Entry& e) {
    return static_cast<void**>(kzrtest::Symbol(std::string(e.name) + "_arraddr"));
}

// Slots 0 and 1 hold j2, 4 j6 and 5 j7; 2 and 3 the SSSE3 builds listed.
TEST(VecMathDispatch, TablesHoldTheirSlotBuilds) {
    for (const Entry& e : kEntries) {
        void** table = Table(e);
        ASSERT_NE(nullptr, table) << e.name;
        const char* slots[6] = {"j2", "j2", e.slot2, e.slot3, "j6", "j7"};
        for (int i = 0; i < 6; ++i) {
            // Checked separately, since a null slot would compare equal to a failed symbol lookup.
            EXPECT_NE(nullptr, table[i]) << e.name << " slot " << i;
            EXPECT_EQ(BuildSymbol(slots[i], e), table[i]) << e.name << " slot " << i;
        }
    }
}

TEST(VecMathDispatch, ForcedTiersReachTheSlotBuildAndCompute) {
    for (const kzrtest::Build& tier : kzrtest::SupportedBuilds()) {
        kzrtest::ForcedTier forced(tier);
        // Read only once the tier is forced, as the index follows the selected tier.
        const int index = kzrJumpIndexForMergedLibs;
        for (const Entry& e : kEntries) {
            const char* slots[6] = {"j2", "j2", e.slot2, e.slot3, "j6", "j7"};
            EXPECT_EQ(BuildSymbol(slots[index], e), Table(e)[index]) << e.name << " on " << tier.name;
            EXPECT_TRUE(e.check(kzrtest::Symbol(e.name))) << e.name << " on the " << tier.name << " tier";
        }
    }
    // The reciprocal is the one entry here whose SSSE3 slots differ.
    if (!kzrtest::CpuSupports(kzrtest::AllBuilds()[1])) return;
    const Entry& inv = kEntries[3];
    for (auto p : {std::make_pair(33, "j4"), std::make_pair(36, "j5")}) {
        ASSERT_EQ(kzrStsNoErr, kzrInitCpu(p.first));
        EXPECT_EQ(BuildSymbol(p.second, inv), Table(inv)[kzrJumpIndexForMergedLibs]) << "code " << p.first;
        EXPECT_TRUE(inv.check(kzrtest::Symbol(inv.name)));
        (void)kzrInit();
    }
}

}  // namespace
