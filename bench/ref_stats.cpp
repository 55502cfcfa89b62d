// Plain reduction loops compiled per build with -O3: the baseline each
// build's sums, extremes and dot product must beat. Written as a user would
// write them; without reassociation the compiler keeps the float reductions
// scalar.
#include <stdint.h>

namespace kzrbench {
namespace KZR_BUILD {

// `op` indexes the cases of bench_stats.cpp: 0 float sum, 1 double sum,
// 2 maximum, 3 minimum and maximum, 4 the same with indices, 5 dot product.
// The results go to out[0..3].
void RefStats(int op, const float* x, const float* y, int n, float* out) {
    switch (op) {
        case 0: {
            float s = 0;
            for (int i = 0; i < n; ++i) s += x[i];
            out[0] = s;
            break;
        }
        case 1: {
            double s = 0;
            for (int i = 0; i < n; ++i) s += x[i];
            out[0] = (float)s;
            break;
        }
        case 2: {
            float m = x[0];
            for (int i = 1; i < n; ++i) m = x[i] > m ? x[i] : m;
            out[0] = m;
            break;
        }
        case 3: {
            float lo = x[0], hi = x[0];
            for (int i = 1; i < n; ++i) {
                lo = x[i] < lo ? x[i] : lo;
                hi = x[i] > hi ? x[i] : hi;
            }
            out[0] = lo;
            out[1] = hi;
            break;
        }
        case 4: {
            int il = 0, ih = 0;
            for (int i = 1; i < n; ++i) {
                if (x[i] < x[il]) il = i;
                if (x[i] > x[ih]) ih = i;
            }
            out[0] = x[il];
            out[1] = x[ih];
            out[2] = (float)il;
            out[3] = (float)ih;
            break;
        }
        default: {
            float s = 0;
            for (int i = 0; i < n; ++i) s += x[i] * y[i];
            out[0] = s;
            break;
        }
    }
}

// Read bandwidth yardstick: an integer sum the compiler vectorises.
uint32_t RefRead(const uint32_t* x, int n) {
    uint32_t s = 0;
    for (int i = 0; i < n; ++i) s += x[i];
    return s;
}

}  // namespace KZR_BUILD
}  // namespace kzrbench
