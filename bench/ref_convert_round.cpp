// Reference loops for the rounding conversions: plain scalar code that
// rounds toward zero or to nearest even (rintf under the default MXCSR),
// saturates and gives 0 for NaN, compiled with each build's flags.
#include <math.h>
#include <stdint.h>

namespace kzrbench {
namespace KZR_BUILD {

namespace {

template <class T>
void RefRound(const float* s, T* d, int n, int mode, float lo, float hi) {
    for (int i = 0; i < n; ++i) {
        float y = s[i];
        y = y != y ? 0.0f : (mode == 0 ? truncf(y) : rintf(y));
        y = y < lo ? lo : (y > hi ? hi : y);
        d[i] = static_cast<T>(static_cast<int32_t>(y));
    }
}

}  // namespace

void RefRound_32f8u(const float* s, uint8_t* d, int n, int mode) { RefRound(s, d, n, mode, 0.0f, 255.0f); }
void RefRound_32f16u(const float* s, uint16_t* d, int n, int mode) { RefRound(s, d, n, mode, 0.0f, 65535.0f); }
void RefRound_32f16s(const float* s, int16_t* d, int n, int mode) {
    RefRound(s, d, n, mode, -32768.0f, 32767.0f);
}

}  // namespace KZR_BUILD
}  // namespace kzrbench
