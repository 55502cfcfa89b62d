// Finalisers: the scaled half-away family in every build, the AVX row
// finalisers of j7, against plain scalar loops compiled for the same build.
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "kzr.h"
#include "kzrbench.h"

// The loops with a second int take a scale factor after the length. Those whose names end in A
// stop at the length, like the AVX finalisers they are paired with.
KZR_BENCH_REF_DECL(void, RefFin_32f8u, (const float*, uint8_t*, int, int))
KZR_BENCH_REF_DECL(void, RefFin_32f8s, (const float*, int8_t*, int, int))
KZR_BENCH_REF_DECL(void, RefFin_32f16u, (const float*, uint16_t*, int, int))
KZR_BENCH_REF_DECL(void, RefFin_32f16s, (const float*, int16_t*, int, int))
KZR_BENCH_REF_DECL(void, RefFin_32f32s, (const float*, int32_t*, int, int))
KZR_BENCH_REF_DECL(void, RefFin_64f32s, (const double*, int32_t*, int, int))
KZR_BENCH_REF_DECL(void, RefFin_64s32s, (const int64_t*, int32_t*, int, int))
KZR_BENCH_REF_DECL(void, RefFin_32f8uA, (const float*, uint8_t*, int))
KZR_BENCH_REF_DECL(void, RefFin_32f8sA, (const float*, int8_t*, int))
KZR_BENCH_REF_DECL(void, RefFin_32f16uA, (const float*, uint16_t*, int))
KZR_BENCH_REF_DECL(void, RefFin_32f16sA, (const float*, int16_t*, int))

namespace {

const int kSizes[] = {1024, 1 << 20};

// Source values spread over and beyond the 16-bit range, with halves.
template <class S>
std::shared_ptr<std::vector<S>> Source(int n) {
    // Held by shared_ptr because the lambdas that read it outlive the registering call.
    auto v = std::make_shared<std::vector<S>>(n);
    // Odd indices add S(0.5), which is a half for float and double but converts to 0 for int64_t,
    // whose values stay whole. For example, i = 1 as float gives 7919 - 45000 + 0.5 = -37080.5.
    for (int i = 0; i < n; ++i) (*v)[i] = static_cast<S>((i * 7919 % 90001) - 45000) + static_cast<S>(i & 1) * S(0.5);
    return v;
}

// One case per build and size for a finaliser taking (src, dst, len[, sf]).
template <class S, class T, class Fn, class Ref, class... Sf>
void AddCases(std::vector<kzrbench::Case>& cases, const char* name, Ref ref, Sf... sf) {
    // Each build found under the name gets one case per size, and the data depend only on type and
    // length, so builds can be compared with each other.
    for (auto& b : kzrbench::Builds<Fn>(name)) {
        for (int n : kSizes) {
            auto src = Source<S>(n);
            auto dst = std::make_shared<std::vector<T>>(n);
            Fn fn = b.second;
            // The result may be a plain function pointer or a wrapping lambda, hence auto. It only
            // has to accept the same arguments as the kernel.
            auto r = ref(b.first);
            // The sf pack is either one scale factor or empty. It is expanded in both lambdas, so
            // the kernel and its reference always run with the same scaling. The byte figure
            // covers source and destination: float to uint8_t at 1024 elements is 1024 * 5 = 5120.
            cases.push_back({name, b.first, n, double(n) * (sizeof(S) + sizeof(T)),
                             [=] { fn(src->data(), dst->data(), n, sf...); },
                             [=] { r(src->data(), dst->data(), n, sf...); }});
        }
    }
}

// Turns a loop's name into a lambda that returns that loop for a given build. It suits loops whose
// parameters already match the kernel's.
#define KZR_FIN_REF(name) [](const std::string& b) { return KZR_BENCH_REF(b, name); }

}  // namespace

// Each alias must match the finaliser's real parameter list, since it is the type through which
// AddCases calls the pointer.
KZR_BENCH(convert_fin) {
    using F8u = void (*)(const float*, uint8_t*, int, int);
    using F8s = void (*)(const float*, int8_t*, int, int);
    using F16u = void (*)(const float*, uint16_t*, int, int);
    using F16s = void (*)(const float*, int16_t*, int, int);
    using F32s = void (*)(const float*, int32_t*, int, int);
    using F64f = void (*)(const double*, int32_t*, int, int);
    using F64s = void (*)(const int64_t*, int32_t*, int, int);
    AddCases<float, uint8_t, F8u>(cases, "ownkzrsCnvrtFin_32f8u_Sfs", KZR_FIN_REF(RefFin_32f8u), 0);
    AddCases<float, int8_t, F8s>(cases, "ownkzrsCnvrtFin_32f8s_Sfs", KZR_FIN_REF(RefFin_32f8s), 0);
    AddCases<float, uint16_t, F16u>(cases, "ownkzrsCnvrtFin_32f16u_Sfs", KZR_FIN_REF(RefFin_32f16u), 0);
    AddCases<float, int16_t, F16s>(cases, "ownkzrsCnvrtFin_32f16s_Sfs", KZR_FIN_REF(RefFin_32f16s), 0);
    // The same finaliser again with scale factor 2, so that a nonzero scaling is measured beside
    // the unscaled case.
    AddCases<float, int16_t, F16s>(cases, "ownkzrsCnvrtFin_32f16s_Sfs", KZR_FIN_REF(RefFin_32f16s), 2);
    AddCases<float, int32_t, F32s>(cases, "ownkzrsCnvrtFin_32f32s_Sfs", KZR_FIN_REF(RefFin_32f32s), 0);
    AddCases<double, int32_t, F64f>(cases, "ownkzrsCnvrtFin_64f32s_Sfs", KZR_FIN_REF(RefFin_64f32s), 0);
    // The one integer source in the group. Its trailing 4 is the scale factor, given to the kernel
    // and the loop alike.
    AddCases<int64_t, int32_t, F64s>(cases, "ownsConvert_64s32s_SfPosFin_J2", KZR_FIN_REF(RefFin_64s32s), 4);
}

KZR_BENCH(convert_fin_avx) {
    using A8u = void (*)(const float*, uint8_t*, int);
    using A8s = void (*)(const float*, int8_t*, int);
    using A16u = void (*)(const float*, uint16_t*, int);
    using A16s = void (*)(const float*, int16_t*, int);
    // The plain forms against the scaled loop with sf 0, the A forms against
    // a three-of-four loop.
    auto sf0 = [](auto ref) { return [ref](const float* s, auto* d, int n) { ref(s, d, n, 0); }; };
    // This finaliser has no scale parameter while its loop needs one, so sf0 supplies 0. Capturing
    // sf0 by reference is enough because AddCases calls this lambda during registration only; the
    // wrapper it returns keeps the loop pointer by value.
    AddCases<float, uint8_t, A8u>(cases, "ownkzrsCnvrtFin_32f8u_AVX",
                                  [&](const std::string& b) { return sf0(KZR_BENCH_REF(b, RefFin_32f8u)); });
    AddCases<float, int8_t, A8s>(cases, "ownkzrsCnvrtFin_32f8s_AVX",
                                 [&](const std::string& b) { return sf0(KZR_BENCH_REF(b, RefFin_32f8s)); });
    AddCases<float, uint16_t, A16u>(cases, "ownkzrsCnvrtFin_32f16u_AVX",
                                    [&](const std::string& b) { return sf0(KZR_BENCH_REF(b, RefFin_32f16u)); });
    AddCases<float, int16_t, A16s>(cases, "ownkzrsCnvrtFin_32f16s_AVX",
                                   [&](const std::string& b) { return sf0(KZR_BENCH_REF(b, RefFin_32f16s)); });
    // These loops take three arguments already, so they need no sf0 wrapper. The byte figure still
    // counts all n elements on both sides.
    AddCases<float, uint8_t, A8u>(cases, "ownkzrsCnvrtFin_32f8uA_AVX", KZR_FIN_REF(RefFin_32f8uA));
    AddCases<float, int8_t, A8s>(cases, "ownkzrsCnvrtFin_32f8sA_AVX", KZR_FIN_REF(RefFin_32f8sA));
    AddCases<float, uint16_t, A16u>(cases, "ownkzrsCnvrtFin_32f16uA_AVX", KZR_FIN_REF(RefFin_32f16uA));
    AddCases<float, int16_t, A16s>(cases, "ownkzrsCnvrtFin_32f16sA_AVX", KZR_FIN_REF(RefFin_32f16sA));
}
