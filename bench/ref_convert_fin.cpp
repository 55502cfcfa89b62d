// Reference loops for the finalisers: plain scalar code with the same
// rounding (one half added to the magnitude, then truncation) and saturation,
// compiled with each build's flags.
#include <math.h>
#include <stdint.h>

namespace kzrbench {
namespace KZR_BUILD {

namespace {

template <class T>
T SatRound(float y, float lo, float hi) {
    // Clamping before the half is added keeps the cast in range: 255 + 0.5 still truncates to 255,
    // and -128 - 0.5 to -128.
    const float t = y < lo ? lo : (y > hi ? hi : y);
    return static_cast<T>(t < 0.0f ? t - 0.5f : t + 0.5f);
}

template <class T>
void RefFin(const float* s, T* d, int n, int sf, float lo, float hi) {
    // A positive sf divides by 2^sf: with sf = 1, an input of 5 becomes 2.5 and is stored as 3.
    const float m = ldexpf(1.0f, -sf);
    for (int i = 0; i < n; ++i) d[i] = SatRound<T>(s[i] * m, lo, hi);
}

}  // namespace

void RefFin_32f8u(const float* s, uint8_t* d, int n, int sf) { RefFin(s, d, n, sf, 0.0f, 255.0f); }
void RefFin_32f8s(const float* s, int8_t* d, int n, int sf) { RefFin(s, d, n, sf, -128.0f, 127.0f); }
void RefFin_32f16u(const float* s, uint16_t* d, int n, int sf) { RefFin(s, d, n, sf, 0.0f, 65535.0f); }
void RefFin_32f16s(const float* s, int16_t* d, int n, int sf) { RefFin(s, d, n, sf, -32768.0f, 32767.0f); }

void RefFin_32f32s(const float* s, int32_t* d, int n, int sf) {
    const float m = ldexpf(1.0f, -sf);
    for (int i = 0; i < n; ++i) {
        const float y = s[i] * m;
        // A float cannot hold INT32_MAX, so the upper test is against 2^31 and picks the integer
        // limit directly. The lower test is strict because -2^31 itself fits.
        d[i] = y >= 2147483648.0f ? INT32_MAX : y < -2147483648.0f ? INT32_MIN
                                                                  : static_cast<int32_t>(y < 0 ? y - 0.5f : y + 0.5f);
    }
}

void RefFin_64f32s(const double* s, int32_t* d, int n, int sf) {
    const double m = ldexp(1.0, -sf);
    for (int i = 0; i < n; ++i) {
        double y = s[i] * m;
        // A double holds both int32 limits exactly, so clamping first is enough: 2147483647.5
        // truncates back to INT32_MAX.
        y = y > 2147483647.0 ? 2147483647.0 : y < -2147483648.0 ? -2147483648.0 : y;
        d[i] = static_cast<int32_t>(y < 0 ? y - 0.5 : y + 0.5);
    }
}

void RefFin_64s32s(const int64_t* s, int32_t* d, int n, int sf) {
    for (int i = 0; i < n; ++i) {
        const int64_t x = s[i];
        // The shift rounds down, so negative inputs lose one more to send ties away from zero:
        // with sf = 1, 5 gives 6 >> 1 = 3 and -5 gives -5 >> 1 = -3. sf must be at least 1, as sf
        // - 1 is a shift count.
        const int64_t r = (x + (int64_t{1} << (sf - 1)) - (x < 0 ? 1 : 0)) >> sf;
        d[i] = r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : static_cast<int32_t>(r);
    }
}

// The four-channel forms: three channels converted, the fourth left.
template <class T>
void RefFinAlpha(const float* s, T* d, int n, float lo, float hi) {
    // n counts samples, not pixels, and an incomplete last pixel is left untouched: n = 10
    // converts two pixels.
    for (int i = 0; i + 4 <= n; i += 4)
        for (int c = 0; c < 3; ++c) d[i + c] = SatRound<T>(s[i + c], lo, hi);
}

void RefFin_32f8uA(const float* s, uint8_t* d, int n) { RefFinAlpha(s, d, n, 0.0f, 255.0f); }
void RefFin_32f8sA(const float* s, int8_t* d, int n) { RefFinAlpha(s, d, n, -128.0f, 127.0f); }
void RefFin_32f16uA(const float* s, uint16_t* d, int n) { RefFinAlpha(s, d, n, 0.0f, 65535.0f); }
void RefFin_32f16sA(const float* s, int16_t* d, int n) { RefFinAlpha(s, d, n, -32768.0f, 32767.0f); }

}  // namespace KZR_BUILD
}  // namespace kzrbench
