// Conversions to int32, to and from half floats and from integers to
// floating point, at 1 Ki and 1 Mi elements, against plain scalar loops
// compiled for the same build.
#include <stdint.h>
#include <string.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kzr.h"
#include "kzrbench.h"

// Each signature has to accept exactly what AddCases passes: source, destination, length, then the
// extra arguments of that kernel. The two loops to int32 lack the kernels' scale factor, so
// convert_ext wraps them before handing them over.
KZR_BENCH_REF_DECL(void, RefConvert_32f32s, (const float*, int32_t*, int, int))
KZR_BENCH_REF_DECL(void, RefConvert_64f32s, (const double*, int32_t*, int, int))
KZR_BENCH_REF_DECL(void, RefConvert_16s16f, (const int16_t*, uint16_t*, int, int))
KZR_BENCH_REF_DECL(void, RefConvert_32f16f, (const float*, uint16_t*, int, int))
KZR_BENCH_REF_DECL(void, RefConvert_16f32f, (const uint16_t*, float*, int))
KZR_BENCH_REF_DECL(void, RefConvert_16f16s, (const uint16_t*, int16_t*, int, int, int))
KZR_BENCH_REF_DECL(void, RefConvert_8s32f, (const int8_t*, float*, int))
KZR_BENCH_REF_DECL(void, RefConvert_8u32f, (const uint8_t*, float*, int))
KZR_BENCH_REF_DECL(void, RefConvert_16s32f, (const int16_t*, float*, int))
KZR_BENCH_REF_DECL(void, RefConvert_16u32f, (const uint16_t*, float*, int))
KZR_BENCH_REF_DECL(void, RefConvert_32s32f, (const int32_t*, float*, int))
KZR_BENCH_REF_DECL(void, RefConvert_32s64f, (const int32_t*, double*, int))

namespace {

// At 8 bytes read plus written per element, as for float to int32, these sizes touch 8 KiB and 8
// MiB.
const int kSizes[] = {1024, 1 << 20};

// Typical data of each source type: floats over and beyond the int32 range
// with fractions, halves over the finite range, integers over their range.
template <class S>
std::shared_ptr<std::vector<S>> Source(int n, bool halves = false) {
    // Shared ownership lets the timed lambdas keep the buffer alive, since they run after the
    // function that registers them has returned.
    auto v = std::make_shared<std::vector<S>>(n);
    // The seed is fixed and the generator is rebuilt on every call, so all builds get identical
    // data for a given type and length.
    std::mt19937 rng(17);
    std::uniform_int_distribution<uint32_t> bits;
    // The int32 range ends near 2.147e9 in magnitude, so a little over a quarter of these values
    // lie outside it and exercise the out-of-range path along with the ordinary one.
    std::uniform_real_distribution<double> wide(-3e9, 3e9);
    for (S& x : *v) {
        if constexpr (std::is_floating_point<S>::value) {
            x = (S)wide(rng);
        } else if (halves) {
            // The magnitude runs from 0x400, the smallest normal half, to 0x400 + 0x77FF = 0x7BFF,
            // the largest finite one (65504). A second draw supplies the sign bit. Zeros,
            // subnormals, infinities and NaNs therefore do not occur.
            x = (S)((0x400 + bits(rng) % 0x7800) | (bits(rng) & 0x8000));
        } else {
            const uint32_t u = bits(rng);
            // Copying raw bytes covers the full range of signed and unsigned types alike. S may be
            // at most four bytes wide, or the copy would read past u.
            memcpy(&x, &u, sizeof x);
        }
    }
    return v;
}

// One case per build and size for a kernel taking (src, dst, len, extra...).
template <class S, class D, class Fn, class Ref, class... Extra>
void AddCases(std::vector<kzrbench::Case>& cases, const char* name, const std::string& label, Ref pickRef,
              bool halves, Extra... extra) {
    // Fn must be the kernel's true signature, because the pointers obtained by name are called
    // through it.
    for (auto& b : kzrbench::Builds<Fn>(name)) {
        for (int n : kSizes) {
            auto src = Source<S>(n, halves);
            // The kernel and its reference write to the same destination, so neither gains from a
            // different buffer placement.
            auto dst = std::make_shared<std::vector<D>>(n);
            const Fn fn = b.second;
            // The reference is chosen once by build name at registration, which keeps the lookup
            // out of the timed lambda.
            const auto ref = pickRef(b.first);
            // The fourth field counts bytes read plus written: float to int32 at 1024 elements
            // gives 1024 * (4 + 4) = 8192. Both lambdas capture by value and so hold their own
            // shares of the buffers.
            cases.push_back({std::string(name) + label, b.first, n, double(n) * (sizeof(S) + sizeof(D)),
                             [=] { fn(src->data(), dst->data(), n, extra...); },
                             [=] { ref(src->data(), dst->data(), n, extra...); }});
        }
    }
}

// Wraps a loop's name in a function of the build name, so that AddCases can pick the matching loop
// for each build it finds.
#define CONVERT_REF(name) [](const std::string& b) { return KZR_BENCH_REF(b, name); }

}  // namespace

KZR_BENCH(convert_ext) {
    using To32s = void (*)(const float*, int32_t*, int, int, int);
    using To32s64 = void (*)(const double*, int32_t*, int, int, int);
    // The flag serves both as the label and as the rounding argument, which goes unchanged to the
    // kernel and the reference.
    for (int flag : {0, 1}) {
        const std::string label = flag ? " rnd=near" : " rnd=zero";
        // The reference loops take no scale factor: sf 0 here.
        auto ref32 = [](const std::string& b) {
            // The loop pointer is captured by value in the returned lambda, whose unnamed fifth
            // parameter swallows the scale factor. The reference can then be called with the
            // kernel's argument list.
            auto r = KZR_BENCH_REF(b, RefConvert_32f32s);
            return [r](const float* s, int32_t* d, int n, int mode, int) { r(s, d, n, mode); };
        };
        auto ref64 = [](const std::string& b) {
            auto r = KZR_BENCH_REF(b, RefConvert_64f32s);
            return [r](const double* s, int32_t* d, int n, int mode, int) { r(s, d, n, mode); };
        };
        // The last two arguments become the extra ones, rounding mode and then scale factor. The
        // halves argument has no effect for floating-point sources.
        AddCases<float, int32_t, To32s>(cases, "ownkzrsCnvrt_32f32s_Sfs", label, ref32, false, flag, 0);
        AddCases<double, int32_t, To32s64>(cases, "ownkzrsCnvrt_64f32s_Sfs", label, ref64, false, flag, 0);
    }
    using I2H = void (*)(const int16_t*, uint16_t*, int, int);
    using F2H = void (*)(const float*, uint16_t*, int, int);
    using H2F = void (*)(const uint16_t*, float*, int);
    using H2I = void (*)(const uint16_t*, int16_t*, int, int, int);
    // The reference loops round to nearest.
    AddCases<int16_t, uint16_t, I2H>(cases, "ownkzrsCnvrt_16s16f", " rnd=near", CONVERT_REF(RefConvert_16s16f),
                                     false, 1);
    AddCases<float, uint16_t, F2H>(cases, "ownkzrsCnvrt_32f16f_Asm", " rnd=near", CONVERT_REF(RefConvert_32f16f),
                                   false, 1);
    // Passing true matters here: uint16_t alone does not tell Source that the elements are halves,
    // and raw 16-bit patterns would include infinities and NaNs.
    AddCases<uint16_t, float, H2F>(cases, "ownkzrsCnvrt_16f32f", "", CONVERT_REF(RefConvert_16f32f), true);
    // Both the kernel and the loop receive mode 1 and scale factor -4 in that order, so the label
    // has to change together with these arguments.
    AddCases<uint16_t, int16_t, H2I>(cases, "ownkzrsCnvrt_16f16s_Asm", " rnd=near sf=-4",
                                     CONVERT_REF(RefConvert_16f16s), true, 1, -4);
}

// These kernels take only source, destination and length, so the extra argument pack is empty and
// the loops fit without a wrapper.
KZR_BENCH(convert_int) {
    AddCases<int8_t, float, void (*)(const int8_t*, float*, int)>(cases, "ownkzrsCnvrt_8s32f", "",
                                                                   CONVERT_REF(RefConvert_8s32f), false);
    AddCases<uint8_t, float, void (*)(const uint8_t*, float*, int)>(cases, "ownkzrsCnvrt_8u32f", "",
                                                                     CONVERT_REF(RefConvert_8u32f), false);
    AddCases<int16_t, float, void (*)(const int16_t*, float*, int)>(cases, "ownkzrsCnvrt_16s32f", "",
                                                                     CONVERT_REF(RefConvert_16s32f), false);
    // Here uint16_t holds plain integers, so halves is false and the whole range from 0 to 65535
    // can occur.
    AddCases<uint16_t, float, void (*)(const uint16_t*, float*, int)>(cases, "ownkzrsCnvrt_16u32f", "",
                                                                       CONVERT_REF(RefConvert_16u32f), false);
    AddCases<int32_t, float, void (*)(const int32_t*, float*, int)>(cases, "ownkzrsCnvrt_32s32f", "",
                                                                     CONVERT_REF(RefConvert_32s32f), false);
    // The widest pair in this group: 4 bytes read and 8 written, 12 MiB per run at the larger
    // size.
    AddCases<int32_t, double, void (*)(const int32_t*, double*, int)>(cases, "ownkzrsCnvrt_32s64f", "",
                                                                       CONVERT_REF(RefConvert_32s64f), false);
}
