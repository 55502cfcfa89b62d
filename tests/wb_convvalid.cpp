// The valid convolution's method thresholds and FFT tile geometry, checked
// for every build whatever the processor (plain arithmetic).
// kzrtest: no-sweep
#include "kzrtest.h"

// Feeds input and kernel sizes to GeometryOf of five builds and compares the five numbers it
// returns with one shared table, so the builds must agree with each other. No samples are
// convolved, which is why the builds are not filtered by what the processor supports. The output
// array holds the X and Y orders, the X and Y tile counts and then the method.
#define KZR_DECLARE_GEOMETRY(b)                                        \
    namespace kzr {                                                    \
    namespace b {                                                      \
    namespace cvalid {                                                 \
    void GeometryOf(KzrRoiSize a, KzrRoiSize k, int out[5]);           \
    }                                                                  \
    }                                                                  \
    }
KZR_DECLARE_GEOMETRY(j2)
KZR_DECLARE_GEOMETRY(j4)
KZR_DECLARE_GEOMETRY(j5)
KZR_DECLARE_GEOMETRY(j6)
KZR_DECLARE_GEOMETRY(j7)

namespace {

// The order matters: the values 0, 1 and 2 are compared directly with the method number in g[4].
enum { Direct, Rows, Fft };

TEST(ConvValidGeometry, ThresholdsAndTiles) {
    struct Case {
        const char* what;
        KzrRoiSize a, b;
        int method, oX, oY, tX, tY;  // orders and grid only for the FFT
    };
    // A valid result has a - b + 1 values per axis and a tile yields 2^order - b + 1 of them. For
    // 40x30 with 15x15 the result is 26x16 and an order 5 tile gives 32 - 15 + 1 = 18, so the grid
    // is 2x1.
    const Case cases[] = {
        {"15x14 kernel: 210 taps", {40, 30}, {15, 14}, Direct, 0, 0, 0, 0},
        {"15x15 kernel: 225 taps", {40, 30}, {15, 15}, Fft, 5, 5, 2, 1},
        {"12x11 result", {26, 25}, {15, 15}, Rows, 0, 0, 0, 0},
        {"12x12 result", {26, 26}, {15, 15}, Fft, 5, 5, 1, 1},
        {"equal 20x20 inputs", {20, 20}, {20, 20}, Rows, 0, 0, 0, 0},
        {"kernel first, swapped", {15, 15}, {26, 26}, Fft, 5, 5, 1, 1},
        {"31x31 on 1000x1000", {1000, 1000}, {31, 31}, Fft, 7, 7, 10, 10},
        {"Y order raised by the result width", {314, 24}, {15, 15}, Fft, 6, 6, 6, 1},
        {"X order 10 not raised", {1000, 10}, {300, 1}, Fft, 10, 2, 1, 3},
        {"order 7 raised to 8", {4000, 300}, {40, 40}, Fft, 8, 8, 19, 2},
        {"order 8 not raised", {4000, 300}, {100, 100}, Fft, 8, 8, 25, 2},
        {"raised once only", {4000, 300}, {20, 20}, Fft, 7, 7, 37, 3},
    };
    void (*const builds[])(KzrRoiSize, KzrRoiSize, int*) = {kzr::j2::cvalid::GeometryOf, kzr::j4::cvalid::GeometryOf,
                                                            kzr::j5::cvalid::GeometryOf, kzr::j6::cvalid::GeometryOf,
                                                            kzr::j7::cvalid::GeometryOf};
    for (auto geometryOf : builds)
        for (const Case& c : cases) {
            int g[5];
            geometryOf(c.a, c.b, g);
            EXPECT_EQ(c.method, g[4]) << c.what;
            // The zeros in the Direct and Rows cases are placeholders, so the orders and grid are
            // not compared there.
            if (c.method != Fft) continue;
            EXPECT_EQ(c.oX, g[0]) << c.what;
            EXPECT_EQ(c.oY, g[1]) << c.what;
            EXPECT_EQ(c.tX, g[2]) << c.what;
            EXPECT_EQ(c.tY, g[3]) << c.what;
        }
}

}  // namespace
