// Reference loop for the 32s 2-D kernels: the same double-precision sums,
// grouped the same way, one output sample at a time in plain scalar code,
// then rounding half away from zero with int32 saturation.
#include <math.h>
#include <stdint.h>

namespace kzrbench {
namespace KZR_BUILD {

namespace {

// The grouping of one pass of n products (n = 8: a tap block) onto acc.
double Pass(int n, const double* p, double acc, bool store) {
    const double a = store ? 0.0 : acc;
    const double q = (p[0] + p[3]) + (p[1] + p[2]);
    auto j = [&](double x) { return store ? x : a + x; };
    switch (n) {
        case 1: return j(p[0]);
        case 2: return j(p[0]) + p[1];
        case 3: return j(p[0]) + (p[1] + p[2]);
        case 4: return (j(p[0]) + p[3]) + (p[1] + p[2]);
        case 5: return j(q) + p[4];
        case 6: return (j(q) + p[4]) + p[5];
        case 7: return (j(q) + p[4]) + (p[5] + p[6]);
        default: return ((j(q) + p[4]) + p[7]) + (p[5] + p[6]);
    }
}

int32_t Round(double v) {
    if (!(v < 2147483647.0)) return INT32_MAX;
    const double m = trunc(fabs(v) + 0.5);
    const double r = v < 0 ? -m : m;
    return r < -2147483648.0 ? INT32_MIN : (int32_t)r;
}

}  // namespace

// One channel: src at the footprint origin, steps in elements, last = the
// kernel's last tap.
void RefFilter32s_C1(const int32_t* src, int sstep, int w, int h, const float* last, int kW, int kH, int32_t* dst,
                     int dstep) {
    const int nb = kW >= 8 ? kW / 8 : 0, rest = kW >= 8 ? kW % 8 : kW;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double acc = 0.0, p[8];
            bool first = true;
            auto pass = [&](int r, int c0, int n) {
                const int32_t* s = src + (y + r) * sstep + x + c0;
                for (int t = 0; t < n; ++t) p[t] = (double)s[t] * (double)last[-(r * kW + c0 + t)];
                acc = Pass(n, p, acc, first);
                first = false;
            };
            for (int r = 0; r < kH; ++r)
                for (int b = 0; b < nb; ++b) pass(r, 8 * b, 8);
            if (rest > 0)
                for (int r = 0; r < kH; ++r) pass(r, 8 * nb, rest);
            dst[y * dstep + x] = Round(acc);
        }
}

}  // namespace KZR_BUILD
}  // namespace kzrbench
