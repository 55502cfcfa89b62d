// Helpers of the integer filter module tests: sample types as the kernels
// see them, the conversion of finished sums, deterministic data and image
// buffers alone in their heap blocks (the memory checker reports any access
// outside them).
#ifndef TEST_MODULE_INT_H
#define TEST_MODULE_INT_H

#include <immintrin.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <type_traits>
#include <vector>

#include "kzrtest.h"

namespace modtest {

// A sample as the float the kernels multiply, and the factor of the taps
// that goes with it: 16s samples enter times 65536, their taps times 2^-16.
inline float F(uint8_t s) { return (float)s; }
inline float F(uint16_t s) { return (float)s; }
inline float F(int16_t s) { return (float)((int32_t)s * 65536); }
template <class T>
float Tap(float t) {
    return std::is_same<T, int16_t>::value ? t * 1.52587890625e-05f : t;
}

// A finished sum as a sample: rounded in the current rounding mode (the
// conversion instruction, so the MXCSR control applies), saturated. 8u and
// 16u clamp by the sum's sign and a NaN gives 0; 16s saturates the 32-bit
// conversion, whose out-of-range value (NaN included) is -2^31.
template <class T>
T Convert(float s) {
    if (std::is_same<T, int16_t>::value) {
        const int32_t v = _mm_cvtss_si32(_mm_set_ss(s));
        return (T)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    }
    const float hi = std::is_same<T, uint8_t>::value ? 255.0f : 65535.0f;
    if (!(s > 0.0f)) return 0;
    if (s > hi) return (T)hi;
    return (T)_mm_cvtss_si32(_mm_set_ss(s));
}

// Deterministic pseudo-random numbers.
class Rng {
public:
    explicit Rng(uint32_t seed) : x_(seed * 2654435761u + 0x9e3779b9u) {}
    uint32_t Next() {
        x_ ^= x_ << 13, x_ ^= x_ >> 17, x_ ^= x_ << 5;
        return x_;
    }
    // Uniform in [lo, hi).
    float Uniform(float lo, float hi) { return lo + (hi - lo) * (float)(Next() >> 8) * (1.0f / 16777216.0f); }
    template <class T>
    T Sample() {
        return (T)Next();
    }

private:
    uint32_t x_;
};

// `height` rows of `rowBytes` bytes, `step` bytes apart, alone in a heap
// block that starts `offset` bytes past a 64-byte boundary; the bytes
// between rows are filled with `fill`.
class Image {
public:
    Image(size_t rowBytes, int height, int step, size_t offset, uint8_t fill = 0xA5)
        : rowBytes_(rowBytes),
          height_(height),
          step_(step),
          bytes_(height < 1 ? 0 : (size_t)(height - 1) * step + rowBytes),
          mem_(bytes_ > 0 ? bytes_ : 1, offset) {
        memset(mem_.data(), fill, mem_.size());
    }
    uint8_t* data() { return mem_.data(); }
    uint8_t* row(int y) { return mem_.data() + (size_t)y * step_; }
    int step() const { return step_; }
    size_t bytes() const { return bytes_; }
    void Noise(Rng& rng) {
        for (int y = 0; y < height_; ++y)
            for (size_t i = 0; i < rowBytes_; ++i) row(y)[i] = (uint8_t)rng.Next();
    }
    std::vector<uint8_t> Copy() { return std::vector<uint8_t>(mem_.data(), mem_.data() + bytes_); }

private:
    size_t rowBytes_;
    int height_;
    int step_;
    size_t bytes_;
    kzrtest::ExactBuffer<uint8_t> mem_;
};

// Bit patterns of a float array, for exact comparison.
inline std::vector<uint32_t> BitsOf(const float* p, size_t n) {
    std::vector<uint32_t> v(n);
    memcpy(v.data(), p, n * 4);
    return v;
}

inline const char* TypeName(uint8_t*) { return "8u"; }
inline const char* TypeName(int16_t*) { return "16s"; }
inline const char* TypeName(uint16_t*) { return "16u"; }

}  // namespace modtest

#endif  // TEST_MODULE_INT_H
