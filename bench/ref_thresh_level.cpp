// Reference loops for the level and magnitude thresholds: the rules written
// as plain scalar loops, compiled with each build's flags.
#include <math.h>
#include <stdint.h>

#include "kzr.h"

namespace kzrbench {
namespace KZR_BUILD {

void RefClampUpper_32f(const float* s, float* d, int n, float level) {
    // A NaN input fails the comparison and becomes level.
    for (int i = 0; i < n; ++i) d[i] = s[i] < level ? s[i] : level;
}

void RefLTAbs_32f(const float* s, float* d, int n, float level) {
    for (int i = 0; i < n; ++i) {
        const float m = fabsf(s[i]);
        // The sign comes from the input even for zero, so -0.0 becomes -level when level is
        // positive.
        d[i] = copysignf(m > level ? m : level, s[i]);
    }
}

void RefGTAbs_16s(const int16_t* s, int16_t* d, int n, int16_t level) {
    for (int i = 0; i < n; ++i) {
        // The two steps limit x to -level..level for a non-negative level: at 100, -300 becomes
        // -100.
        const int16_t x = s[i] < level ? s[i] : level;
        d[i] = x > -level ? x : (int16_t)-level;
    }
}

void RefLTValue_32fc(const KzrComplex32f* s, KzrComplex32f* d, int n, float level, KzrComplex32f value) {
    const float t = level * level;
    for (int i = 0; i < n; ++i) {
        const float a = s[i].re * s[i].re, b = s[i].im * s[i].im;
        // Comparing squares avoids a root. The test is strict: 3 + 4i at level 5 gives 25 < 25 and
        // is kept.
        d[i] = a + b < t ? value : s[i];
    }
}

void RefLevelUpper_64fc(const KzrComplex64f* s, KzrComplex64f* d, int n, double level) {
    const double t = level * level;
    for (int i = 0; i < n; ++i) {
        const double a = s[i].re * s[i].re, b = s[i].im * s[i].im, q = a + b;
        if (t < q) {
            // t < q guarantees a nonzero divisor. For 6 + 8i at level 5, f = sqrt(25 / 100) = 0.5,
            // giving 3 + 4i.
            const double f = sqrt(t / q);
            d[i].re = s[i].re * f;
            d[i].im = s[i].im * f;
        } else {
            d[i] = s[i];
        }
    }
}

void RefLevelUpper_32fc(const KzrComplex32f* s, KzrComplex32f* d, int n, float level) {
    const float t = level * level;
    for (int i = 0; i < n; ++i) {
        const float a = s[i].re * s[i].re, b = s[i].im * s[i].im, q = a + b;
        if (t < q) {
            // Unlike the double form, this uses level itself, so its sign reaches the result.
            const float f = level / sqrtf(q);
            d[i].re = s[i].re * f;
            d[i].im = s[i].im * f;
        } else {
            d[i] = s[i];
        }
    }
}

void RefLevelUpper_16sc(const KzrComplex16s* s, KzrComplex16s* d, int n, int16_t level) {
    const int32_t t = (int32_t)level * level;
    for (int i = 0; i < n; ++i) {
        // The sum needs 64 bits: two squares of -32768 add up to 2^31, beyond int32.
        const int64_t q = (int64_t)s[i].re * s[i].re + (int64_t)s[i].im * s[i].im;
        if (q > t) {
            const double f = sqrt((double)t / (double)q);
            // f is below 1, so the parts stay within int16. Truncation goes toward zero: 7 + 7i at
            // level 5 scales to about 3.53 each and stores 3.
            d[i].re = (int16_t)trunc(s[i].re * f);
            d[i].im = (int16_t)trunc(s[i].im * f);
        } else {
            d[i] = s[i];
        }
    }
}

}  // namespace KZR_BUILD
}  // namespace kzrbench
