// Constant and wrapped borders: every build of the 32s and 32f operations
// (and the dispatched 32f entries) against the defining formulas, with
// borders wider than the source, no right or bottom border, the source
// being the destination's own centre, steps with gaps, NaN and -0
// constants, and the argument checks in their order.
#include <limits.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "test_image.h"

namespace {

using imgtest::Region;

typedef KzrStatusCode (*Const32s)(const int32_t*, int, KzrRoiSize, int32_t*, int, KzrRoiSize, int, int, int32_t);
typedef KzrStatusCode (*Const32f)(const float*, int, KzrRoiSize, float*, int, KzrRoiSize, int, int, float);
// The wrapping entries take no constant, so the 32s and 32f ones can share this type. Void
// pointers suffice because the tests compare 32-bit patterns and not numbers.
typedef KzrStatusCode (*Wrap)(const void*, int, KzrRoiSize, void*, int, KzrRoiSize, int, int);

// Gives the differently typed entries one call shape. The last argument of run is the border
// constant as 32 raw bits, which the wrapping entries drop; wrap tells a test which formula yields
// the expected value.
struct Op {
    std::string label;
    bool wrap;
    std::function<KzrStatusCode(const void*, int, KzrRoiSize, void*, int, KzrRoiSize, int, int, uint32_t)> run;
};

std::vector<Op> Ops() {
    std::vector<Op> ops;
    // Each lambda copies the function pointer out of t, because the vector that Targets returns is
    // gone after its loop while the Op lives on.
    for (auto& t : imgtest::Targets<Const32s>("kzriCopyConstBorder_32s_C1R", "j2 j4 j6 j7"))
        ops.push_back({t.label, false, [f = t.fn](const void* s, int ss, KzrRoiSize sr, void* d, int ds, KzrRoiSize dr,
                                                  int top, int left, uint32_t v) {
                           return f((const int32_t*)s, ss, sr, (int32_t*)d, ds, dr, top, left, (int32_t)v);
                       }});
    for (auto& t : imgtest::Targets<Const32f>("kzriCopyConstBorder_32f_C1R", "j2 j4 j6 j7", true))
        ops.push_back({t.label, false, [f = t.fn](const void* s, int ss, KzrRoiSize sr, void* d, int ds, KzrRoiSize dr,
                                                  int top, int left, uint32_t v) {
                           float value;
                           // The bits are copied, not converted: 0x80000000 has to arrive as -0,
                           // where a numeric conversion would give 2147483648.
                           memcpy(&value, &v, 4);
                           return f((const float*)s, ss, sr, (float*)d, ds, dr, top, left, value);
                       }});
    // The flag asks for the dispatched entry as well, which is tested here for the 32f name alone.
    const std::pair<const char*, bool> wraps[] = {{"kzriCopyWrapBorder_32s_C1R", false},
                                                  {"kzriCopyWrapBorder_32f_C1R", true}};
    for (const auto& w : wraps)
        for (auto& t : imgtest::Targets<Wrap>(w.first, "j2 j5 j6 j7", w.second))
            ops.push_back({t.label, true, [f = t.fn](const void* s, int ss, KzrRoiSize sr, void* d, int ds,
                                                     KzrRoiSize dr, int top, int left, uint32_t) {
                               return f(s, ss, sr, d, ds, dr, top, left);
                           }});
    return ops;
}

// Needs m > 0. A C++ remainder takes the sign of a, hence the second step: Mod(-1, 3) is (-1 + 3)
// % 3 = 2, so the column left of the source repeats its last one.
int Mod(int a, int m) { return ((a % m) + m) % m; }

// Returns the element's bits, so a NaN compares equal to itself and -0 differs from +0. The row
// number is widened before the multiplication to keep the offset out of int range limits.
uint32_t At(const uint8_t* base, int step, int x, int y) {
    uint32_t v;
    memcpy(&v, base + (ptrdiff_t)y * step + 4 * x, 4);
    return v;
}

// Sizes and borders are in elements, pads in bytes added to a row. The right and bottom borders
// are what remains: dw - left - sw and dh - top - sh.
struct Case {
    int sw, sh, dw, dh, top, left, srcPad, dstPad;
};

// Read as floats: a signalling NaN, -0 and an ordinary number. The 32s entries get the same
// patterns as integers.
const uint32_t kValues[] = {0x7F800001u, 0x80000000u, 0x12345678u};

TEST(ImageBorder, MatchesTheFormulas) {
    // For example, {2, 1, 7, 1, 0, 5} leaves 7 - 5 - 2 = 0 columns on the right, and {8, 6, 8, 40,
    // 30, 0} has a top border five source heights tall.
    const Case cases[] = {
        {1, 1, 1, 1, 0, 0, 0, 0},     {3, 2, 3, 2, 0, 0, 4, 8},     {2, 1, 7, 1, 0, 5, 0, 0},
        {5, 4, 12, 11, 3, 2, 4, 0},   {4, 3, 20, 13, 7, 9, 0, 12},  {17, 5, 40, 9, 2, 3, 8, 4},
        {10, 10, 10, 10, 0, 0, 0, 0}, {8, 3, 9, 4, 1, 1, 0, 0},     {1, 1, 9, 9, 4, 4, 4, 4},
        {33, 7, 100, 30, 11, 20, 4, 8}, {7, 3, 60, 3, 0, 30, 0, 0}, {3, 2, 50, 20, 9, 0, 8, 0},
        {8, 6, 8, 40, 30, 0, 0, 4},   {9, 2, 31, 5, 0, 22, 0, 0}};
    for (const Op& op : Ops())
        for (const Case& c : cases)
            for (int off : {0, 4, 8}) {
                SCOPED_TRACE(testing::Message() << op.label << " src " << c.sw << "x" << c.sh << " dst " << c.dw
                                                << "x" << c.dh << " top " << c.top << " left " << c.left);
                Region src(4 * (size_t)c.sw, c.sh, 4 * (size_t)c.sw + c.srcPad, off);
                // Offsets 0, 4 and 8 of the source become 4, 8 and 12 here, so the first rows of
                // the two images differ in alignment within 16 bytes.
                Region dst(4 * (size_t)c.dw, c.dh, 4 * (size_t)c.dw + c.dstPad, (off + 4) % 16);
                src.Noise((uint32_t)(c.sw * 31 + c.sh));
                // The offsets leave remainders 0, 1 and 2 when divided by 3, so each case meets
                // all three constants.
                const uint32_t value = kValues[(c.sw + off) % 3];
                ASSERT_EQ(kzrStsNoErr, op.run(src.data(), src.step(), KzrRoiSize{c.sw, c.sh}, dst.data(), dst.step(),
                                              KzrRoiSize{c.dw, c.dh}, c.top, c.left, value));
                for (int y = 0; y < c.dh; ++y)
                    for (int x = 0; x < c.dw; ++x) {
                        const bool inside = x >= c.left && x < c.left + c.sw && y >= c.top && y < c.top + c.sh;
                        // Wrapping in numbers: with a 5x4 source at top 3, left 2, destination (0,
                        // 0) takes column Mod(-2, 5) = 3 and row Mod(-3, 4) = 1.
                        uint32_t want = value;
                        if (op.wrap)
                            want = At(src.data(), src.step(), Mod(x - c.left, c.sw), Mod(y - c.top, c.sh));
                        else if (inside)
                            want = At(src.data(), src.step(), x - c.left, y - c.top);
                        ASSERT_EQ(want, At(dst.data(), dst.step(), x, y)) << "at " << x << "," << y;
                    }
                ASSERT_TRUE(dst.OutsideIntact()) << "wrote outside the destination";
            }
}

// The source is the destination's own centre: the centre keeps its values
// and the borders are filled around it.
TEST(ImageBorder, SourceInsideTheDestination) {
    const Case cases[] = {{4, 3, 10, 9, 2, 3, 0, 8}, {2, 2, 11, 7, 1, 6, 0, 0}, {12, 5, 30, 12, 4, 9, 0, 4},
                          {5, 5, 5, 5, 0, 0, 0, 0}};
    for (const Op& op : Ops())
        for (const Case& c : cases) {
            Region dst(4 * (size_t)c.dw, c.dh, 4 * (size_t)c.dw + c.dstPad, 4);
            dst.Noise((uint32_t)c.dw);
            uint8_t* centre = dst.row(c.top) + 4 * c.left;
            // Saved before the call, which writes to the block that holds the source; expected
            // values read afterwards would hide a damaged centre.
            std::vector<uint32_t> original((size_t)c.sw * c.sh);
            for (int y = 0; y < c.sh; ++y)
                for (int x = 0; x < c.sw; ++x) original[(size_t)y * c.sw + x] = At(centre, dst.step(), x, y);
            // Source and destination lie in one image, so both use its step.
            ASSERT_EQ(kzrStsNoErr, op.run(centre, dst.step(), KzrRoiSize{c.sw, c.sh}, dst.data(), dst.step(),
                                          KzrRoiSize{c.dw, c.dh}, c.top, c.left, 0xFFC00000u));
            for (int y = 0; y < c.dh; ++y)
                for (int x = 0; x < c.dw; ++x) {
                    const bool inside = x >= c.left && x < c.left + c.sw && y >= c.top && y < c.top + c.sh;
                    uint32_t want = 0xFFC00000u;
                    if (op.wrap)
                        want = original[(size_t)Mod(y - c.top, c.sh) * c.sw + Mod(x - c.left, c.sw)];
                    else if (inside)
                        want = original[(size_t)(y - c.top) * c.sw + (x - c.left)];
                    ASSERT_EQ(want, At(dst.data(), dst.step(), x, y)) << op.label << " at " << x << "," << y;
                }
            ASSERT_TRUE(dst.OutsideIntact()) << op.label;
        }
}

// Pointers, then steps, then sizes; nothing is written on an error.
TEST(ImageBorder, ChecksInTheirOrder) {
    int32_t s[4] = {1, 2, 3, 4}, d[16];
    const KzrRoiSize sr{2, 2}, dr{4, 4};
    for (const Op& op : Ops()) {
        for (int& v : d) v = 9;
        EXPECT_EQ(kzrStsNullPtrErr, op.run(nullptr, 8, sr, d, 16, dr, 0, 0, 0)) << op.label;
        EXPECT_EQ(kzrStsNullPtrErr, op.run(s, 0, KzrRoiSize{0, 0}, nullptr, 16, dr, 0, 0, 0)) << op.label;
        // A bad step is reported even beside bad sizes.
        EXPECT_EQ(kzrStsStepErr, op.run(s, 0, KzrRoiSize{0, 0}, d, 16, dr, -1, 0, 0)) << op.label;
        EXPECT_EQ(kzrStsStepErr, op.run(s, 8, sr, d, -16, dr, 0, 0, 0)) << op.label;
        // Left 3 fails because 3 + 2 exceeds the width 4. With INT_MAX the sum of border and
        // source size does not fit in an int, and a size error is still expected.
        const struct {
            KzrRoiSize src, dst;
            int top, left;
        } bad[] = {{{0, 2}, dr, 0, 0},  {{2, 0}, dr, 0, 0},       {sr, {4, 0}, 0, 0},   {sr, {0, 4}, 0, 0},
                   {sr, dr, -1, 0},     {sr, dr, 0, -1},          {sr, dr, 0, 3},       {sr, dr, 3, 0},
                   {sr, dr, 0, INT_MAX}, {sr, dr, INT_MAX, 0}};
        for (const auto& b : bad)
            EXPECT_EQ(kzrStsSizeErr, op.run(s, 8, b.src, d, 16, b.dst, b.top, b.left, 0))
                << op.label << " top " << b.top << " left " << b.left;
        for (int v : d) ASSERT_EQ(9, v) << op.label << " wrote after a failed check";
        // The source may fill the destination to its right and bottom edges.
        EXPECT_EQ(kzrStsNoErr, op.run(s, 8, sr, d, 16, dr, 2, 2, 0)) << op.label;
    }
}

// The two builds named are the ones that the lists in Ops have between j2 and j6: j4 for the
// constant border, j5 for the wrapped one.
TEST(ImageBorder, DispatchTables) {
    imgtest::ExpectTable("kzriCopyConstBorder_32f_C1R", "j4", "j4");
    imgtest::ExpectTable("kzriCopyWrapBorder_32f_C1R", "j5", "j5");
}

}  // namespace
