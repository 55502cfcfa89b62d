// Checked float-to-integer conversions, rounding modes 0 and 1, against a
// scalar loop compiled for the same build.
#include <stdint.h>

#include <random>
#include <vector>

#include "kzr.h"
#include "kzrbench.h"

// The loops take the rounding mode last and have no scale factor, unlike the entries they are
// compared with.
KZR_BENCH_REF_DECL(void, RefRound_32f8u, (const float*, uint8_t*, int, int))
KZR_BENCH_REF_DECL(void, RefRound_32f16u, (const float*, uint16_t*, int, int))
KZR_BENCH_REF_DECL(void, RefRound_32f16s, (const float*, int16_t*, int, int))

namespace {

// The entry's parameters after the length are the rounding mode and the scale factor.
template <class T>
using EntryFn = KzrStatusCode (*)(const float*, T*, int, KzrRoundingMode, int);
template <class T>
using RefFn = void (*)(const float*, T*, int, int);

// Source values spread over and beyond the destination ranges; buffers kept
// for the life of the program, since the cases run after registration.
const float* Source(int n) {
    // One buffer serves every caller, and growing it would invalidate pointers handed out before.
    // That holds together because AddCases asks for the largest length each time, so the vector is
    // sized once.
    static std::vector<float> src;
    if ((int)src.size() < n) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> dist(-70000.0f, 70000.0f);
        src.resize(n);
        for (float& v : src) v = dist(rng);
    }
    return src.data();
}

template <class T>
T* Destination(int n) {
    // Each T has its own static buffer, under the same rule about growth.
    static std::vector<T> dst;
    if ((int)dst.size() < n) dst.resize(n);
    return dst.data();
}

template <class T>
void AddCases(std::vector<kzrbench::Case>& cases, const char* name,
              RefFn<T> (*pickRef)(const std::string&)) {
    // Both buffers are requested at the largest size, and the 1024-element cases use the start of
    // them.
    const float* src = Source(1 << 20);
    T* dst = Destination<T>(1 << 20);
    for (auto& b : kzrbench::Builds<EntryFn<T>>(name)) {
        const EntryFn<T> fn = b.second;
        const RefFn<T> ref = pickRef(b.first);
        for (int n : {1024, 1 << 20}) {
            for (int mode : {0, 1}) {
                // Mode goes to the entry and the loop; the final 0, the scale factor, goes to the
                // entry alone. For uint16_t at 1024 elements the byte figure is 1024 * (4 + 2) =
                // 6144.
                cases.push_back({std::string(name) + (mode ? " rnd=near" : " rnd=zero"), b.first, n,
                                 (double)n * (4 + sizeof(T)), [=] { fn(src, dst, n, mode, 0); },
                                 [=] { ref(src, dst, n, mode); }});
            }
        }
    }
}

// Plain functions, since AddCases takes pickRef as a function pointer typed by T.
RefFn<uint8_t> Ref8u(const std::string& b) { return KZR_BENCH_REF(b, RefRound_32f8u); }
RefFn<uint16_t> Ref16u(const std::string& b) { return KZR_BENCH_REF(b, RefRound_32f16u); }
RefFn<int16_t> Ref16s(const std::string& b) { return KZR_BENCH_REF(b, RefRound_32f16s); }

}  // namespace

KZR_BENCH(convert_round) {
    AddCases<uint8_t>(cases, "kzrsConvert_32f8u_Sfs", Ref8u);
    AddCases<uint16_t>(cases, "kzrsConvert_32f16u_Sfs", Ref16u);
    AddCases<int16_t>(cases, "kzrsConvert_32f16s_Sfs", Ref16s);
}
