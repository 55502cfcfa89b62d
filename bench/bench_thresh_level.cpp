// Level, absolute-value and complex magnitude thresholds at 1 Ki and 1 Mi
// elements, about half of them beyond the level, against plain scalar
// loops compiled for the same build.
#include <stdint.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kzr.h"
#include "kzrbench.h"

// Registers cases that time threshold kernels on real and complex data against scalar reference
// loops of the same build. AddCases looks up the builds of a kernel, makes input with Data, and
// stores two lambdas per build and size, one for the kernel and one for the reference. Small
// adapter lambdas at each call site hide the differing argument orders, so AddCases itself needs
// only source, destination and length. Unlike lazily made operands, the buffers here are allocated
// during registration and live as long as the cases that hold them.
KZR_BENCH_REF_DECL(void, RefClampUpper_32f, (const float*, float*, int, float))
KZR_BENCH_REF_DECL(void, RefLTAbs_32f, (const float*, float*, int, float))
KZR_BENCH_REF_DECL(void, RefGTAbs_16s, (const int16_t*, int16_t*, int, int16_t))
KZR_BENCH_REF_DECL(void, RefLTValue_32fc, (const KzrComplex32f*, KzrComplex32f*, int, float, KzrComplex32f))
KZR_BENCH_REF_DECL(void, RefLevelUpper_64fc, (const KzrComplex64f*, KzrComplex64f*, int, double))
KZR_BENCH_REF_DECL(void, RefLevelUpper_32fc, (const KzrComplex32f*, KzrComplex32f*, int, float))
KZR_BENCH_REF_DECL(void, RefLevelUpper_16sc, (const KzrComplex16s*, KzrComplex16s*, int, int16_t))

namespace {

const int kSizes[] = {1024, 1 << 20};

// Values (or both parts of complex values) uniform in [-2, 2] times `scale`:
// with a level of `scale`, about half are beyond it.
template <class T>
std::shared_ptr<std::vector<T>> Data(int n, double scale) {
    auto v = std::make_shared<std::vector<T>>(n);
    // The fixed seed restarts the sequence on each call, so every build gets the same values for a
    // given type, size and scale.
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    for (T& x : *v) {
        // A float can be as large as a pair of 16-bit parts, so size alone doesn't tell them
        // apart; the arithmetic test keeps float out of this branch.
        if constexpr (sizeof(T) == sizeof(KzrComplex16s) && !std::is_arithmetic<T>::value) {
            // The cast drops the fraction and needs a result within 16 bits: scale 1000 gives at
            // most 2000 in magnitude, while a scale above 16383 could go out of range.
            x.re = (int16_t)(u(rng) * scale);
            x.im = (int16_t)(u(rng) * scale);
        } else if constexpr (!std::is_arithmetic<T>::value) {
            x.re = (decltype(x.re))(u(rng) * scale);
            x.im = (decltype(x.im))(u(rng) * scale);
        } else {
            x = (T)(u(rng) * scale);
        }
    }
    return v;
}

// Cases for a kernel called as call(fn, src, dst, n) and its reference as
// ref(src, dst, n).
template <class T, class Fn, class Call, class PickRef, class RefCall>
void AddCases(std::vector<kzrbench::Case>& cases, const char* name, const std::string& label, double scale,
              Call call, PickRef pickRef, RefCall refCall) {
    for (auto& b : kzrbench::Builds<Fn>(name)) {
        for (int n : kSizes) {
            auto src = Data<T>(n, scale);
            // Kernel and reference write to this one buffer and leave src unchanged. Working in
            // place would make repeats see data that was already thresholded.
            auto dst = std::make_shared<std::vector<T>>(n);
            const Fn fn = b.second;
            const auto ref = pickRef(b.first);
            // Bytes count one read and one write per element: 1 Mi floats give 2 x 4 MiB = 8 MiB.
            // The lambdas copy the shared pointers, which keeps both vectors alive after this
            // loop.
            cases.push_back({std::string(name) + label, b.first, n, 2.0 * n * sizeof(T),
                             [=] { call(fn, src->data(), dst->data(), n); },
                             [=] { refCall(ref, src->data(), dst->data(), n); }});
        }
    }
}

// Delays the choice of reference until AddCases knows the build name. It is a macro because
// KZR_BENCH_REF takes the function's name itself; the references differ in type, hence the auto
// parameter in each refCall.
#define THRESH_REF(name) [](const std::string& b) { return KZR_BENCH_REF(b, name); }

}  // namespace

KZR_BENCH(thresh_level) {
    using Clamp32f = void (*)(float, const float*, float*, int, int);
    // The scale passed to AddCases equals the level in both lambdas here, and the three must
    // change together. This kernel takes the level first and a trailing 1, its reference takes the
    // level last.
    AddCases<float, Clamp32f>(
        cases, "ownkzrsThresh_32f", " upper", 100.0, [](Clamp32f f, const float* s, float* d, int n) { f(100.0f, s, d, n, 1); },
        THRESH_REF(RefClampUpper_32f), [](auto r, const float* s, float* d, int n) { r(s, d, n, 100.0f); });
    using Abs32f = void (*)(const float*, float*, int, const float*);
    AddCases<float, Abs32f>(
        cases, "ownkzrsThreshold_LTAbs_32f", "", 100.0,
        [](Abs32f f, const float* s, float* d, int n) {
            // This kernel takes its level by address, so it needs a named variable that lives
            // through the call. Input spans -200 to 200, so about half the values have a magnitude
            // below 100.
            const float level = 100.0f;
            f(s, d, n, &level);
        },
        THRESH_REF(RefLTAbs_32f), [](auto r, const float* s, float* d, int n) { r(s, d, n, 100.0f); });
    using Abs16s = void (*)(const int16_t*, int16_t*, int, int16_t);
    AddCases<int16_t, Abs16s>(
        cases, "ownkzrsThreshold_GTAbs_16s", "", 1000.0,
        [](Abs16s f, const int16_t* s, int16_t* d, int n) { f(s, d, n, 1000); }, THRESH_REF(RefGTAbs_16s),
        [](auto r, const int16_t* s, int16_t* d, int n) { r(s, d, n, 1000); });
    using Value32fc = void (*)(const KzrComplex32f*, KzrComplex32f*, int, float, KzrComplex32f);
    // Replacement value handed to both sides, captured by copy. Its magnitude is 1, below the
    // level of 2.
    const KzrComplex32f v = {0.0f, 1.0f};
    AddCases<KzrComplex32f, Value32fc>(
        cases, "ownkzrsThreshLTValue_32fc", "", 2.0,
        [v](Value32fc f, const KzrComplex32f* s, KzrComplex32f* d, int n) { f(s, d, n, 2.0f, v); },
        THRESH_REF(RefLTValue_32fc),
        [v](auto r, const KzrComplex32f* s, KzrComplex32f* d, int n) { r(s, d, n, 2.0f, v); });
    using Level64fc = void (*)(double, const KzrComplex64f*, KzrComplex64f*, int, int);
    // With scale 2 each part lies between -4 and 4, so a magnitude can reach about 5.66 against
    // the level of 2.
    AddCases<KzrComplex64f, Level64fc>(
        cases, "ownkzrsThresh_64fc_ASM", " upper", 2.0,
        [](Level64fc f, const KzrComplex64f* s, KzrComplex64f* d, int n) { f(2.0, s, d, n, 1); },
        THRESH_REF(RefLevelUpper_64fc), [](auto r, const KzrComplex64f* s, KzrComplex64f* d, int n) { r(s, d, n, 2.0); });
    using Level32fc = void (*)(float, const KzrComplex32f*, KzrComplex32f*, int, int);
    AddCases<KzrComplex32f, Level32fc>(
        cases, "ownkzrsThresh_32fcJ1", " upper", 2.0,
        [](Level32fc f, const KzrComplex32f* s, KzrComplex32f* d, int n) { f(2.0f, s, d, n, 1); },
        THRESH_REF(RefLevelUpper_32fc), [](auto r, const KzrComplex32f* s, KzrComplex32f* d, int n) { r(s, d, n, 2.0f); });
    using Level16sc = void (*)(int16_t, const KzrComplex16s*, KzrComplex16s*, int, int);
    // Integer parts need a larger scale than the float forms, since truncation at scale 2 would
    // leave only a handful of distinct values.
    AddCases<KzrComplex16s, Level16sc>(
        cases, "ownkzrsThresh_16sc_ASM", " upper", 1000.0,
        [](Level16sc f, const KzrComplex16s* s, KzrComplex16s* d, int n) { f(1000, s, d, n, 1); },
        THRESH_REF(RefLevelUpper_16sc), [](auto r, const KzrComplex16s* s, KzrComplex16s* d, int n) { r(s, d, n, 1000); });
}
