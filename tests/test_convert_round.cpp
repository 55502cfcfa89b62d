// Float to 8/16-bit conversions with scale factor: the checked entries
// (three rounding modes) and the rounding kernels of every build.
#include <math.h>
#include <string.h>

#include <limits>
#include <map>
#include <random>
#include <vector>

#include "kzrtest.h"

namespace {

using ::testing::Test;

using kzrtest::FromBits;
using kzrtest::GetMxcsr;
using kzrtest::SetMxcsr;

// Bits of the SSE control and status word: kIE and kPE are the sticky invalid and inexact flags,
// while kDAZ and kFTZ switch on denormals-are-zero and flush-to-zero.
constexpr uint32_t kIE = 0x0001, kPE = 0x0020, kDAZ = 0x0040, kFTZ = 0x8000;
// Rounding control is the two-bit field at bits 13 and 14. A zero field means round to nearest
// even, so there is no constant for it, and (csr & kRcMask) != 0 tests for a caller that is not at
// nearest.
constexpr uint32_t kRcMask = 0x6000, kRcDown = 0x2000, kRcUp = 0x4000, kRcZero = 0x6000;
// The power-on value: exceptions masked, rounding to nearest, no flags set. The tests go back to
// it after a call so that their own floating-point work does not run under the caller settings
// being tried.
constexpr uint32_t kDefaultCsr = 0x1F80;

const float kInf = std::numeric_limits<float>::infinity();
// Three NaN encodings: quiet, quiet with the sign bit set, and signalling (quiet bit 22 clear,
// payload not zero). They are built from bits so that sign and payload are fixed.
const float kNaN = FromBits(0x7FC00000);
const float kNegNaN = FromBits(0xFFC00000);
const float kSigNaN = FromBits(0x7FA00000);

// A checked entry returns a status and takes a rounding mode: 0 truncates, 1 rounds to nearest
// even, and other values round halves away from zero.
template <class T>
using EntryFn = KzrStatusCode (*)(const float*, T*, int, KzrRoundingMode, int);
// A kernel returns no status. Its fourth argument is a rounding flag, 0 for truncation and nonzero
// for nearest even, so half-away cannot be requested here. The last argument is the scale factor,
// as in the entries.
template <class T>
using KernelFn = void (*)(const float*, T*, int, int, int);

// Symbol names and saturation limits for one destination type. The primary template has no
// definition, so using a type without a specialisation fails to compile.
template <class T>
struct Dst;
template <>
struct Dst<uint8_t> {
    static constexpr const char* kEntry = "kzrsConvert_32f8u_Sfs";
    static constexpr const char* kKernel = "ownkzrsCnvrt_32f8u_Sfs";
    static constexpr double kLo = 0, kHi = 255;
    // Result for NaN in half-away mode, which depends on the type: the upper limit here, but 0 for
    // uint16_t. In modes 0 and 1 a NaN gives 0 for each of the types.
    static constexpr int kNanHalfAway = 255;
};
template <>
struct Dst<int8_t> {
    // There is no kEntry for int8_t, so the templates that look up entries do not compile for it;
    // the ones that look up kernels do.
    static constexpr const char* kKernel = "ownkzrsCnvrt_32f8s_Sfs";
    static constexpr double kLo = -128, kHi = 127;
    static constexpr int kNanHalfAway = 127;
};
template <>
struct Dst<uint16_t> {
    static constexpr const char* kEntry = "kzrsConvert_32f16u_Sfs";
    static constexpr const char* kKernel = "ownkzrsCnvrt_32f16u_Sfs";
    static constexpr double kLo = 0, kHi = 65535;
    // Unlike the other three types, a NaN does not become the upper limit in half-away mode.
    static constexpr int kNanHalfAway = 0;
};
template <>
struct Dst<int16_t> {
    static constexpr const char* kEntry = "kzrsConvert_32f16s_Sfs";
    static constexpr const char* kKernel = "ownkzrsCnvrt_32f16s_Sfs";
    static constexpr double kLo = -32768, kHi = 32767;
    static constexpr int kNanHalfAway = 32767;
};

// Model of one conversion for scale factors in -127..126: the exact value
// x*2^-sf rounded by mode (0 toward zero, 1 nearest even, other half away)
// and saturated; independent of MXCSR. NaN: 0 in modes 0 and 1.
template <class T>
int Model(float x, int sf, int mode) {
    // NaN has to leave first: it would pass through both comparisons of the clamp below, and
    // converting it to int is undefined.
    if (isnan(x)) return (mode == 0 || mode == 1) ? 0 : Dst<T>::kNanHalfAway;
    // Scaling in double is exact here. The 24-bit significand fits, and even the smallest denormal
    // 2^-149 at scale factor 126 gives 2^-275, far inside the range of double.
    const double y = ldexp((double)x, -sf);
    double r;
    if (mode == 0) {
        r = trunc(y);
    } else if (mode == 1) {
        // Nearest even from the floor f and the fraction d. 2.5 has f = 2 and d = 0.5, and f is
        // even, so 2; 3.5 has f = 3, so 4; -0.5 has f = -1, so 0. For an infinity d is NaN, both
        // comparisons fail and the result f + 1 is still that infinity, which the clamp then
        // handles.
        const double f = floor(y), d = y - f;
        r = d > 0.5 ? f + 1 : d < 0.5 ? f : (fmod(f, 2.0) == 0 ? f : f + 1);
    } else {
        // Rounds the magnitude and puts the sign back, so ties move away from zero on both sides:
        // -2.5 gives floor(3.0) = 3, then -3.
        r = copysign(floor(fabs(y) + 0.5), y);
    }
    // Saturation follows rounding, so 255.5 in half-away mode becomes 256 and then 255 for
    // uint8_t. It also precedes the cast, because converting an out-of-range double to int is
    // undefined.
    return (int)(r < Dst<T>::kLo ? Dst<T>::kLo : r > Dst<T>::kHi ? Dst<T>::kHi : r);
}

// ---------------------------------------------------------------------------
// Case tables: source, scale factor, results in mode 0, 1 and half away.
// ---------------------------------------------------------------------------
struct Case {
    float x;
    // The source is multiplied by 2^-sf before rounding: 20 at sf 3 is 2.5, and 100.25 at sf -1 is
    // 200.5.
    int sf;
    int mode0, mode1, halfAway;
};

// The largest float below one half, 0.5 - 2^-25. Adding 0.5 in single precision would round up to
// 1.0, so a half-away conversion done that way would give 1 instead of the expected 0.
const float kBelowHalf = 0.49999997f;
// The first positive value a signed 32-bit integer cannot hold. SSE float-to-int conversion
// returns 0x80000000 for it, a negative number, so saturation to the upper limit has to be shown
// separately.
const float k2p31 = 2147483648.0f;

// Rows with scale factors 127, 149, 150 and -128 lie outside the model's range, so for them the
// numbers written here are the only reference.
const std::vector<Case> k8uCases = {
    {0.5f, 0, 0, 0, 1},        {1.5f, 0, 1, 2, 2},        {2.5f, 0, 2, 2, 3},
    {3.5f, 0, 3, 4, 4},        {-0.5f, 0, 0, 0, 0},       {-1.5f, 0, 0, 0, 0},
    {-2.5f, 0, 0, 0, 0},       {-3.5f, 0, 0, 0, 0},       {kBelowHalf, 0, 0, 0, 0},
    {0.9f, 0, 0, 1, 1},        {-0.0f, 0, 0, 0, 0},       {126.5f, 0, 126, 126, 127},
    {127.5f, 0, 127, 128, 128}, {254.5f, 0, 254, 254, 255}, {255.5f, 0, 255, 255, 255},
    {255.9f, 0, 255, 255, 255}, {256.0f, 0, 255, 255, 255}, {k2p31, 0, 255, 255, 255},
    {3e9f, 0, 255, 255, 255},  {-3e9f, 0, 0, 0, 0},       {kInf, 0, 255, 255, 255},
    {-kInf, 0, 0, 0, 0},       {kNaN, 0, 0, 0, 255},      {kNegNaN, 0, 0, 0, 255},
    {kSigNaN, 0, 0, 0, 255},   {3.0f, 1, 1, 2, 2},        {5.0f, 1, 2, 2, 3},
    {20.0f, 3, 2, 2, 3},       {100.25f, -1, 200, 200, 201}, {100.75f, -1, 201, 202, 202},
    {1.3f, -2, 5, 5, 5},       {kNaN, 5, 0, 0, 255},      {1e30f, 5, 255, 255, 255},
    {ldexpf(1, 126), 126, 1, 1, 1}, {ldexpf(1, -127), -127, 1, 1, 1},  // denormal source
    {1.0f, -127, 255, 255, 255}, {1.0f, 127, 0, 0, 0},    {1.0f, 149, 0, 0, 0},
    {1.0f, 150, 0, 0, 0},      {1.0f, -128, 255, 255, 255}, {-1.0f, -128, 0, 0, 0},
};

// Besides ties, the rows probe the upper limit: 65534.5 goes to 65534 by nearest even but to 65535
// by half-away, and 262140 at sf 2 is exactly 65535. Values from 32768 up are included because
// they do not fit a signed 16-bit result.
const std::vector<Case> k16uCases = {
    {0.5f, 0, 0, 0, 1},        {1.5f, 0, 1, 2, 2},        {2.5f, 0, 2, 2, 3},
    {3.5f, 0, 3, 4, 4},        {-0.5f, 0, 0, 0, 0},       {-1.5f, 0, 0, 0, 0},
    {-2.5f, 0, 0, 0, 0},       {-3.5f, 0, 0, 0, 0},       {kBelowHalf, 0, 0, 0, 0},
    {32767.5f, 0, 32767, 32768, 32768}, {65534.5f, 0, 65534, 65534, 65535},
    {65535.5f, 0, 65535, 65535, 65535}, {65535.9f, 0, 65535, 65535, 65535},
    {65536.0f, 0, 65535, 65535, 65535}, {k2p31, 0, 65535, 65535, 65535},
    {3e9f, 0, 65535, 65535, 65535}, {4e9f, 0, 65535, 65535, 65535}, {-3e9f, 0, 0, 0, 0},
    {kInf, 0, 65535, 65535, 65535}, {-kInf, 0, 0, 0, 0}, {kNaN, 0, 0, 0, 0},
    {kNegNaN, 0, 0, 0, 0},     {kSigNaN, 0, 0, 0, 0},     {262140.0f, 2, 65535, 65535, 65535},
    {10.0f, 2, 2, 2, 3},       {1.0f, -16, 65535, 65535, 65535}, {1.1f, -3, 8, 9, 9},
    {-5.0f, 1, 0, 0, 0},       {kNaN, -4, 0, 0, 0},       {ldexpf(1, 126), 126, 1, 1, 1},
    {ldexpf(1, -127), -127, 1, 1, 1}, {1.0f, 127, 0, 0, 0}, {1.0f, 149, 0, 0, 0},
    {1.0f, 150, 0, 0, 0},      {1.0f, -128, 65535, 65535, 65535},
};

// Here negative results survive, so the three modes differ below zero too: -32767.5 truncates to
// -32767, while nearest even and half-away both give -32768. A NaN with the sign bit set still
// gives 32767 in half-away mode, not the lower limit.
const std::vector<Case> k16sCases = {
    {0.5f, 0, 0, 0, 1},        {1.5f, 0, 1, 2, 2},        {2.5f, 0, 2, 2, 3},
    {3.5f, 0, 3, 4, 4},        {-0.5f, 0, 0, 0, -1},      {-1.5f, 0, -1, -2, -2},
    {-2.5f, 0, -2, -2, -3},    {-3.5f, 0, -3, -4, -4},    {-2.7f, 0, -2, -3, -3},
    {kBelowHalf, 0, 0, 0, 0},  {-kBelowHalf, 0, 0, 0, 0}, {-0.0f, 0, 0, 0, 0},
    {32766.5f, 0, 32766, 32766, 32767}, {32767.5f, 0, 32767, 32767, 32767},
    {-32767.5f, 0, -32767, -32768, -32768}, {-32768.5f, 0, -32768, -32768, -32768},
    {-32768.9f, 0, -32768, -32768, -32768}, {-32769.0f, 0, -32768, -32768, -32768},
    {40000.0f, 0, 32767, 32767, 32767}, {k2p31, 0, 32767, 32767, 32767},
    {-3e9f, 0, -32768, -32768, -32768}, {kInf, 0, 32767, 32767, 32767},
    {-kInf, 0, -32768, -32768, -32768}, {kNaN, 0, 0, 0, 32767}, {kNegNaN, 0, 0, 0, 32767},
    {kSigNaN, 0, 0, 0, 32767}, {-5.0f, 1, -2, -2, -3},    {10.0f, 2, 2, 2, 3},
    {1.1f, -3, 8, 9, 9},       {1.0f, -16, 32767, 32767, 32767},
    {-1.0f, -16, -32768, -32768, -32768}, {kNegNaN, 7, 0, 0, 32767},
    {ldexpf(1, 126), 126, 1, 1, 1}, {ldexpf(-1, -127), -127, -1, -1, -1},
    {1.0f, 127, 0, 0, 0},      {1.0f, 149, 0, 0, 0},      {1.0f, 150, 0, 0, 0},
    {1.0f, -128, 32767, 32767, 32767}, {-1.0f, -128, -32768, -32768, -32768},
};

// Advances by 0 to 15 bytes. The outer remainder keeps an already aligned pointer in place instead
// of moving it by 16. The caller must have reserved that slack.
uint8_t* Align16(uint8_t* p) { return p + (16 - (uintptr_t)p % 16) % 16; }

// Modes other than 0 and 1 select the half-away column, so the deliberately odd modes -1 and 1000
// share its expectations.
int Expected(const Case& c, int mode) { return mode == 0 ? c.mode0 : mode == 1 ? c.mode1 : c.halfAway; }

// The table itself is checked against the model where the model applies.
template <class T>
void CheckTableAgainstModel(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Outside this range the result depends on how a build forms its multiplier, which the
        // exact model does not describe.
        if (c.sf < -127 || c.sf > 126) continue;
        for (int mode : {0, 1, 2})
            EXPECT_EQ(Expected(c, mode), Model<T>(c.x, c.sf, mode))
                << "table row x=" << c.x << " sf=" << c.sf << " mode " << mode;
    }
}

// Converts `len` elements cycling through `rows` from `rowStart`, with the
// source `srcOff` bytes and the destination `dstOff` bytes past a 16-byte
// boundary (sentinels around it), under the caller MXCSR `csr`.
template <class T>
void ConvertRows(const kzrtest::BuildFn<EntryFn<T>>& b, const std::vector<Case>& rows, int rowStart,
                 int len, int mode, uint32_t csr, int srcOff, int dstOff) {
    // One call takes one scale factor, so the rows passed in must not be empty and must share the
    // same sf; RunTable groups them that way.
    const int sf = rows[0].sf;
    // The 32 spare bytes cover up to 15 for alignment plus the largest source offset, 12.
    std::vector<uint8_t> srcBytes(len * 4 + 32);
    // Of the 64 spare bytes at most 15 + 16 + 15 = 46 lie before the destination, so at least 16
    // sentinel bytes precede it and at least 18 follow the last element.
    std::vector<uint8_t> dstBytes(len * sizeof(T) + 64, 0xA5);
    uint8_t* srcAt = Align16(srcBytes.data()) + srcOff;
    uint8_t* dstAt = Align16(dstBytes.data()) + 16 + dstOff;
    // Wraps around the table, so a vector longer than the group repeats its rows, and the same
    // lookup gives both the input and the expected result of element i.
    auto row = [&](int i) -> const Case& { return rows[(rowStart + i) % rows.size()]; };
    // Copied bytewise because at source offset 1 the address is not aligned for a float.
    for (int i = 0; i < len; ++i) memcpy(srcAt + 4 * i, &row(i).x, 4);

    SetMxcsr(csr);
    const KzrStatusCode st =
        b.fn(reinterpret_cast<const float*>(srcAt), reinterpret_cast<T*>(dstAt), len, mode, sf);
    // Read straight after the call and before the restore, so that the value seen is what the
    // conversion left. The default word is back in force before the checks, which may return
    // early.
    const uint32_t after = GetMxcsr();
    SetMxcsr(kDefaultCsr);

    ASSERT_EQ(kzrStsNoErr, st);
    // Just the rounding control is compared here. The status flags depend on mode, build and data
    // and are covered by CheckMxcsr.
    EXPECT_EQ(csr & kRcMask, after & kRcMask) << b.build.name;
    for (int i = 0; i < len; ++i) {
        T got;
        // At odd destination offsets a 16-bit result is misaligned, so it is copied out rather
        // than read through a pointer.
        memcpy(&got, dstAt + i * sizeof(T), sizeof(T));
        ASSERT_EQ(Expected(row(i), mode), (int)got)
            << b.build.name << " mode " << mode << " x=" << row(i).x << " sf=" << sf << " len "
            << len << " element " << i << " src+" << srcOff << " dst+" << dstOff << " csr "
            << std::hex << csr;
    }
    // Both sentinel runs are scanned over the whole buffer, alignment slack included, so a stray
    // block store next to the result shows up unless it happens to write 0xA5.
    for (uint8_t* p = dstBytes.data(); p < dstAt; ++p) ASSERT_EQ(0xA5, *p) << "write before the start";
    for (uint8_t* p = dstAt + len * sizeof(T); p < dstBytes.data() + dstBytes.size(); ++p)
        ASSERT_EQ(0xA5, *p) << "write past the count";
}

// Every row converted alone and, grouped by scale factor, as vectors of
// several lengths and misalignments, under several caller rounding
// controls, which must not change any result.
template <class T>
void RunTable(const std::vector<Case>& cases) {
    CheckTableAgainstModel<T>(cases);
    // A call has a single scale factor, so a vector can mix just those rows that share one. Table
    // order is kept inside each group.
    std::map<int, std::vector<Case>> bySf;
    for (const Case& c : cases) bySf[c.sf].push_back(c);

    const auto builds = kzrtest::Builds<EntryFn<T>>(Dst<T>::kEntry);
    // Without this check an entry that no build provides would let the loops below run zero times
    // and pass.
    ASSERT_FALSE(builds.empty());
    for (const auto& b : builds)
        for (int mode : {0, 1, 2, -1, 1000})
            for (uint32_t csr : {kDefaultCsr, kDefaultCsr | kRcZero, kDefaultCsr | kRcUp}) {
                // The two out-of-range modes repeat the half-away expectations, so one caller
                // setting is enough for them.
                if ((mode == -1 || mode == 1000) && csr != kDefaultCsr) continue;
                for (const auto& group : bySf) {
                    const std::vector<Case>& rows = group.second;
                    // Length 1 isolates a row, the group size uses each row once, 37 leaves a
                    // remainder after blocks of 4, 8 or 16, and 2100 reaches long-vector loops.
                    for (int len : {1, (int)rows.size(), 37, 2100}) {
                        // The long run is limited to scale factor 0 and the default control word
                        // to keep the number of combinations down.
                        if (len == 2100 && (group.first != 0 || csr != kDefaultCsr)) continue;
                        // Singles and long vectors: two alignments; others: many.
                        const bool fewOffsets = len == 1 || len > 40;
                        // For single elements the start moves through the group so that each row
                        // is converted alone. Longer vectors start at row 0 and reach the others
                        // by wrapping around.
                        for (int rowStart = 0; rowStart < (len == 1 ? (int)rows.size() : 1); ++rowStart)
                            for (int srcOff : {0, 1, 4, 8, 12})
                                for (int dstOff : {0, 1, 2, 6, 8, 15}) {
                                    // Leaves offsets 0 and 1 on either side, four combinations
                                    // instead of thirty.
                                    if (fewOffsets && (srcOff > 1 || dstOff > 1)) continue;
                                    ConvertRows<T>(b, rows, rowStart, len, mode, csr, srcOff, dstOff);
                                    // A failed ASSERT returns from ConvertRows alone, so the loops
                                    // have to stop here or they would repeat the same failure for
                                    // many combinations.
                                    if (Test::HasFatalFailure()) return;
                                }
                    }
                }
            }
}

TEST(ConvertRound, Table8u) { KZR_REQUIRE_EXACT_FP(); RunTable<uint8_t>(k8uCases); }
TEST(ConvertRound, Table16u) { KZR_REQUIRE_EXACT_FP(); RunTable<uint16_t>(k16uCases); }
TEST(ConvertRound, Table16s) { KZR_REQUIRE_EXACT_FP(); RunTable<int16_t>(k16sCases); }

// ---------------------------------------------------------------------------
// Argument checks: null source, null destination, count below 1, in this
// order; nothing written and MXCSR untouched.
// ---------------------------------------------------------------------------
template <class T>
void CheckOrder() {
    // Differs from the default in rounding control, denormals-are-zero and a flag that is already
    // set, so resetting the word or clearing its flags on the error path would be noticed.
    const uint32_t csr = kDefaultCsr | kRcDown | kDAZ | kPE;
    for (const auto& b : kzrtest::Builds<EntryFn<T>>(Dst<T>::kEntry)) {
        float src[2] = {1.5f, 2.5f};
        T dst[2] = {(T)7, (T)7};
        // Rows with a null pointer and a count of 0 expect the pointer error, which fixes that
        // pointers are checked before the count. INT32_MIN covers the most negative count.
        struct Call {
            const float* s;
            T* d;
            int len;
            KzrStatusCode want;
        } calls[] = {
            {nullptr, nullptr, 0, kzrStsNullPtrErr}, {nullptr, dst, 2, kzrStsNullPtrErr},
            {src, nullptr, 0, kzrStsNullPtrErr},     {src, nullptr, 2, kzrStsNullPtrErr},
            {src, dst, 0, kzrStsSizeErr},            {src, dst, -1, kzrStsSizeErr},
            {src, dst, INT32_MIN, kzrStsSizeErr},
        };
        for (const Call& c : calls) {
            for (int mode : {0, 1, 2}) {
                SetMxcsr(csr);
                const KzrStatusCode st = b.fn(c.s, c.d, c.len, mode, 0);
                const uint32_t after = GetMxcsr();
                SetMxcsr(kDefaultCsr);
                EXPECT_EQ(c.want, st) << b.build.name;
                // The whole word is compared, flags included, because a rejected call should do no
                // floating-point work.
                EXPECT_EQ(csr, after) << b.build.name;
                EXPECT_EQ((T)7, dst[0]);
                EXPECT_EQ((T)7, dst[1]);
            }
        }
    }
}

TEST(ConvertRound, CheckOrder) {
    KZR_REQUIRE_EXACT_FP();
    // The entries are plain exported functions of each build.
    EXPECT_EQ(reinterpret_cast<void*>(&j2_kzrsConvert_32f8u_Sfs),
              kzrtest::Symbol("j2_kzrsConvert_32f8u_Sfs"));
    CheckOrder<uint8_t>();
    CheckOrder<uint16_t>();
    CheckOrder<int16_t>();
}

// ---------------------------------------------------------------------------
// MXCSR after a call. Reference kernels put the caller's word back whole
// when they changed the rounding control or raised the invalid flag, else
// keep the flags they raised; the j5 kernels put back rounding control,
// invalid flag and denormals-are-zero and keep other raised flags; the
// half-away mode keeps the caller's rounding control and, when the invalid
// flag was raised, the caller's word.
// ---------------------------------------------------------------------------
enum class Data { Exact, Inexact, WithNaN };

// Predicts the word from the build design, mode, caller's word and kind of data. For caller 0x1F80
// and inexact data without NaN, each mode gives 0x1FA0; the designs part when a NaN appears or the
// rounding control has to change.
uint32_t ExpectedCsr(bool lowPower, int mode, uint32_t caller, Data data) {
    uint32_t raised = 0;
    if (mode != 0 && mode != 1) raised |= kPE;  // adding one half makes every value inexact
    if (data != Data::Exact) raised |= kPE;
    if (data == Data::WithNaN) raised |= kIE;
    // The flag is sticky, so it counts as newly raised only if the caller came in without it. With
    // caller 0x1F81 a NaN leaves the invalid flag as it was, and the whole-word restore is not
    // triggered by it.
    const bool ieRaised = (raised & kIE) && !(caller & kIE);
    // With caller 0x1F80, exact data gives 0x1FA0 because of the added half, while a NaN brings
    // back 0x1F80 and drops the inexact flag too.
    if (mode != 0 && mode != 1) return ieRaised ? caller : caller | raised;
    // The invalid flag is masked out but inexact stays: caller 0x1F80 with a NaN among inexact
    // data ends as 0x1FA0, where the reference design returns 0x1F80.
    if (lowPower) return caller | (raised & ~kIE);
    // Truncation does not count as a change, and neither does nearest for a caller already at
    // nearest. Caller 0x7F80 with inexact data therefore keeps 0x7F80 in mode 1 but gets 0x7FA0 in
    // mode 0.
    const bool rcChanged = mode == 1 && (caller & kRcMask) != 0;
    return (rcChanged || ieRaised) ? caller : caller | raised;
}

template <class T>
void CheckMxcsr() {
    std::vector<float> exact(21), inexact(21), withNaN(21);
    for (int i = 0; i < 21; ++i) {
        // Whole numbers 0 to 6 and, next line, 0.25 to 4.25. Both stay inside the range of each
        // destination type, so saturation plays no part in the flags, and a quarter is inexact in
        // each rounding mode without being a tie.
        exact[i] = (float)(i % 7);
        inexact[i] = 0.25f + (float)(i % 5);
    }
    withNaN = inexact;
    // A single NaN among ordinary values, so the invalid flag comes from this element alone.
    withNaN[13] = kNaN;
    const uint32_t callers[] = {
        kDefaultCsr,                       kDefaultCsr | kRcZero,
        kDefaultCsr | kRcUp | kDAZ,        kDefaultCsr | kIE,
        kDefaultCsr | kRcDown | kDAZ | kIE, kDefaultCsr | kDAZ,
        kDefaultCsr | kRcZero | kDAZ | kPE, kDefaultCsr | kDAZ | kIE,
    };
    for (const auto& b : kzrtest::Builds<EntryFn<T>>(Dst<T>::kEntry)) {
        for (int mode : {0, 1, 2}) {
            for (uint32_t caller : callers) {
                for (Data data : {Data::Exact, Data::Inexact, Data::WithNaN}) {
                    const std::vector<float>& src =
                        data == Data::Exact ? exact : data == Data::Inexact ? inexact : withNaN;
                    std::vector<T> dst(src.size());
                    SetMxcsr(caller);
                    b.fn(src.data(), dst.data(), (int)src.size(), mode, 0);
                    const uint32_t after = GetMxcsr();
                    SetMxcsr(kDefaultCsr);
                    EXPECT_EQ(ExpectedCsr(b.build.id == 5, mode, caller, data), after)
                        << b.build.name << " mode " << mode << " caller " << std::hex << caller
                        << " data " << (int)data;
                    // Half-away mode is checked here just for the type whose NaN result is 0. For
                    // the others the value is covered by their tables.
                    if (data == Data::WithNaN && (mode != 2 || Dst<T>::kNanHalfAway == 0))
                        EXPECT_EQ(0, (int)dst[13]) << b.build.name;
                }
            }
        }
    }
}

TEST(ConvertRound, MxcsrAfterCall) {
    KZR_REQUIRE_EXACT_FP();
    CheckMxcsr<uint8_t>();
    CheckMxcsr<uint16_t>();
    CheckMxcsr<int16_t>();
}

// ---------------------------------------------------------------------------
// Kernels: every build against the model over random data for every scale
// factor in -127..126, and the j5 design against the reference design.
// ---------------------------------------------------------------------------
std::vector<float> RandomSource(std::mt19937& rng, int sf, int n) {
    std::vector<float> v(n);
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_int_distribution<int> small(-80000, 80000);
    for (int i = 0; i < n; ++i) {
        switch (i % 4) {
            case 0:  // any bit pattern: NaNs, infinities, denormals, huge values
                v[i] = FromBits(bits(rng));
                break;
            case 3:  // ties of the scaled value
                // At high scale factors this overflows to infinity, for instance 65536.5 at sf
                // 112. That does no harm, because the model is later given the stored float and
                // not the intended value.
                v[i] = ldexpf((float)small(rng) + 0.5f, sf);
                break;
            default:  // scaled values around the destination ranges
                v[i] = ldexpf((float)small(rng) + (float)(bits(rng) % 1000) / 1000.0f, sf);
                break;
        }
    }
    return v;
}

template <class T>
void CompareKernels(std::mt19937& rng) {
    const auto builds = kzrtest::Builds<KernelFn<T>>(Dst<T>::kKernel);
    ASSERT_FALSE(builds.empty());
    // Odd, so block loops of any even width leave a tail, and not a multiple of the four-way
    // pattern in RandomSource.
    const int n = 61;
    for (int sf = -127; sf <= 126; ++sf) {
        const std::vector<float> src = RandomSource(rng, sf, n);
        for (int flag : {0, 1}) {
            std::vector<int> want(n);
            // Computed once for the group of builds. Since each build is compared with the same
            // values, agreement with the model also means agreement with one another. The flag
            // doubles as model mode 0 or 1.
            for (int i = 0; i < n; ++i) want[i] = Model<T>(src[i], sf, flag);
            for (const auto& b : builds) {
                std::vector<T> got(n);
                b.fn(src.data(), got.data(), n, flag, sf);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(want[i], (int)got[i]) << b.build.name << " sf " << sf << " flag " << flag
                                                    << " x bits " << std::hex << kzrtest::Bits(src[i]);
            }
        }
    }
}

TEST(ConvertRound, KernelsMatchModelAndEachOther) {
    KZR_REQUIRE_EXACT_FP();
    // A fixed seed makes a failure repeatable. The generator is passed by reference through the
    // four calls, so each type continues the sequence and gets different data; reordering the
    // calls changes the data.
    std::mt19937 rng(20240607);
    CompareKernels<uint8_t>(rng);
    CompareKernels<int8_t>(rng);
    CompareKernels<uint16_t>(rng);
    CompareKernels<int16_t>(rng);
}

// 8s has no entry; its own edge cases, rounding flag 2 acting as 1.
TEST(ConvertRound, Kernel8s) {
    KZR_REQUIRE_EXACT_FP();
    // Flags 2 and -1 stand for any nonzero value: 2.5 gives 2 and 3.5 gives 4, which is nearest
    // even and not half-away.
    const struct {
        float x;
        int flag;
        int want;
    } cases[] = {
        {126.5f, 1, 126}, {127.5f, 1, 127}, {-128.5f, 1, -128}, {-129.0f, 1, -128},
        {-1.5f, 1, -2},   {kInf, 1, 127},   {-kInf, 1, -128},   {kNaN, 1, 0},
        {kNegNaN, 0, 0},  {-0.9f, 0, 0},    {-1.5f, 0, -1},     {2.5f, 2, 2},
        {3.5f, -1, 4},    {3e9f, 0, 127},   {-3e9f, 0, -128},
    };
    for (const auto& b : kzrtest::Builds<KernelFn<int8_t>>(Dst<int8_t>::kKernel)) {
        std::vector<float> src;
        for (const auto& c : cases) src.push_back(c.x);
        for (const auto& c : cases) {
            // Preset to a value that no row expects, so a kernel that writes nothing fails.
            int8_t one = 99;
            b.fn(&c.x, &one, 1, c.flag, 0);
            EXPECT_EQ(c.want, one) << b.build.name << " x=" << c.x << " flag " << c.flag;
        }
    }
}

// Destination and source ending at a guard page: nothing read or written
// past the count, for every length up to 40 (alignments follow the length).
template <class T>
void CheckGuarded() {
    for (const auto& b : kzrtest::Builds<KernelFn<T>>(Dst<T>::kKernel)) {
        for (int len = 1; len <= 40; ++len) {
            for (int sf : {0, 3}) {
                kzrtest::GuardedBuffer<float> src(len);
                kzrtest::GuardedBuffer<T> dst(len);
                // Element 20 is the tie 0.5. The other numbers are a million or more in magnitude
                // and saturate even after division by 8, and from length 6 on there is a NaN, so
                // short tails also meet the special cases.
                for (int i = 0; i < len; ++i) src[i] = i == 5 ? kNaN : 1.0e6f * (float)(i - 20) + 0.5f;
                for (int flag : {0, 1}) {
                    b.fn(src.data(), dst.data(), len, flag, sf);
                    for (int i = 0; i < len; ++i)
                        ASSERT_EQ(Model<T>(src[i], sf, flag), (int)dst[i])
                            << b.build.name << " len " << len << " element " << i;
                }
            }
        }
    }
}

TEST(ConvertRound, NoAccessPastCount) {
    KZR_REQUIRE_EXACT_FP();
    CheckGuarded<uint8_t>();
    CheckGuarded<int8_t>();
    CheckGuarded<uint16_t>();
    CheckGuarded<int16_t>();
}

// ---------------------------------------------------------------------------
// Denormals-are-zero inside the call: the kernels clear it only where they
// switch the rounding control to nearest (rounding flag set, caller not at
// nearest). The denormal 2^-127 at scale factor -127 is then 1; where the
// caller's denormals-are-zero stays in force it reads as 0.
// ---------------------------------------------------------------------------
template <class T>
void CheckDenormalsAreZero() {
    // The first word is truncation plus denormals-are-zero, the second nearest plus
    // denormals-are-zero, and the last two leave denormals alone. With flag 1 the first gives 1
    // because the switch to nearest clears the setting, while the second needs no switch and gives
    // 0.
    const struct {
        uint32_t csr;
        int flag, want;
    } cases[] = {{0x7FC0, 1, 1}, {0x1FC0, 1, 0}, {0x7FC0, 0, 0}, {0x1FC0, 0, 0}, {0x7F80, 0, 1}, {0x1F80, 1, 1}};
    const int n = 21;  // single elements, blocks and tails
    // Below the smallest normal float, 2^-126, and therefore a denormal. It is created under the
    // default word, before a caller setting could turn it into 0.
    const std::vector<float> src(n, ldexpf(1.0f, -127));
    for (const auto& b : kzrtest::Builds<KernelFn<T>>(Dst<T>::kKernel))
        for (const auto& c : cases) {
            // The preset 99 is neither 0 nor 1, so an element left unwritten cannot pass for
            // either result.
            std::vector<T> dst(n, (T)99);
            SetMxcsr(c.csr);
            b.fn(src.data(), dst.data(), n, c.flag, -127);
            SetMxcsr(kDefaultCsr);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(c.want, (int)dst[i]) << b.build.name << " " << Dst<T>::kKernel << " caller "
                                               << std::hex << c.csr << " flag " << c.flag << " element " << i;
        }
}

TEST(ConvertRound, DenormalsAreZeroClearedWithTheRoundingSwitch) {
    KZR_REQUIRE_EXACT_FP();
    CheckDenormalsAreZero<uint8_t>();
    CheckDenormalsAreZero<int8_t>();
    CheckDenormalsAreZero<uint16_t>();
    CheckDenormalsAreZero<int16_t>();
}

// ---------------------------------------------------------------------------
// Scale multiplier beyond -127..126: the reference design multiplies 1.0 by
// 0.5 |sf| times under the caller's settings (2^-127 is a denormal, flushed
// to 0 under flush-to-zero); the j5 design takes the exponent field, which
// is 0 from 127 on.
// ---------------------------------------------------------------------------
TEST(ConvertRound, MultiplierOutsideExactRange) {
    KZR_REQUIRE_EXACT_FP();
    // 2^127 times the exact multiplier 2^-127 is 1, so the output shows directly whether the
    // multiplier survived or became 0.
    const float x = ldexpf(1.0f, 127);
    for (const auto& b : kzrtest::Builds<KernelFn<uint8_t>>(Dst<uint8_t>::kKernel)) {
        const bool lowPower = b.build.id == 5;
        for (uint32_t csr : {kDefaultCsr, kDefaultCsr | kFTZ}) {
            uint8_t out = 99;
            SetMxcsr(csr);
            b.fn(&x, &out, 1, 1, 127);
            SetMxcsr(kDefaultCsr);
            // The reference design needs the denormal 2^-127 to survive its last halving, which
            // fails under flush-to-zero. In the j5 design the exponent field is 127 - 127 = 0,
            // which encodes 0.0, so the control word makes no difference.
            EXPECT_EQ((!lowPower && csr == kDefaultCsr) ? 1 : 0, out)
                << b.build.name << " csr " << std::hex << csr;
        }
        // 3e38 * 2^-127 = 1.76: truncated 1, nearest 2 in the reference design.
        uint8_t out[2];
        const float big = 3e38f;
        // Both calls run under the default word restored in the loop above, so the reference
        // multiplier is not flushed. A zero multiplier gives 0 in either rounding.
        b.fn(&big, &out[0], 1, 0, 127);
        b.fn(&big, &out[1], 1, 1, 127);
        EXPECT_EQ(lowPower ? 0 : 1, out[0]) << b.build.name;
        EXPECT_EQ(lowPower ? 0 : 2, out[1]) << b.build.name;
    }
}

}  // namespace
