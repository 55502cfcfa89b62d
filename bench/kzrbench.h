// Small benchmark harness.
//
// A bench source registers a generator that appends cases:
//
//   KZR_BENCH(add) {
//       for (auto& b : kzrbench::Builds<AddFn>("kzrsAdd_32f"))
//           for (int n : {256, 4096})
//               cases.push_back({"kzrsAdd_32f", b.first, n, 12.0 * n,
//                                [=] { b.second(x, y, z, n); },
//                                [=] { RefAdd(b.build, x, y, z, n); }});
//   }
//
// For each case the harness reports the median time of one call, the
// throughput, and the ratio reference time / case time (above 1: faster than
// the reference loop).
//
// Reference loops that must be compiled with a build's own flags go in
// bench/ref_*.cpp; those files are compiled once per build with -O3, the
// build's flags and KZR_BUILD set, inside namespace kzrbench::<build>.
#ifndef KZRBENCH_H
#define KZRBENCH_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kzr.h"

namespace kzrbench {

struct Case {
    std::string function;  // function under test
    std::string build;     // "j2".."j7", or e.g. "libc" for a library baseline
    long long elements;    // size shown in the report
    double bytes;          // bytes read plus written per call (0: no GB/s column)
    std::function<void()> run;
    std::function<void()> reference;  // plain loop doing the same work, may be empty
    double flops = 0;                 // operations per call: the rate column shows GF/s instead
};

using Generator = void (*)(std::vector<Case>&);

struct Registrar {
    Registrar(const char* group, Generator g);
};

#define KZR_BENCH(group)                                                      \
    static void kzr_bench_##group(std::vector<kzrbench::Case>& cases);        \
    static kzrbench::Registrar kzr_bench_reg_##group(#group, kzr_bench_##group); \
    static void kzr_bench_##group(std::vector<kzrbench::Case>& cases)

// Address of an exported symbol, or null.
void* Symbol(const std::string& name);
// Whether this processor can run a build ("j2".."j7").
bool CpuSupports(const std::string& build);

// The builds of `name` (without prefix) exported and runnable here.
template <class Fn>
std::vector<std::pair<std::string, Fn>> Builds(const char* name) {
    std::vector<std::pair<std::string, Fn>> out;
    for (const char* b : {"j2", "j4", "j5", "j6", "j7"}) {
        void* p = Symbol(std::string(b) + "_" + name);
        if (p != nullptr && CpuSupports(b)) out.emplace_back(b, reinterpret_cast<Fn>(p));
    }
    return out;
}

// The library's thread count as the benchmark program found it.
inline int AllThreads() {
    static int n = [] {
        int t = 1;
        kzrGetNumThreads(&t);
        return t;
    }();
    return n;
}

// `ours` with the library at `threads` threads; the start-up count is set
// back after each call.
template <class Ours>
std::function<void()> AtThreads(int threads, Ours ours) {
    return [=] {
        kzrSetNumThreads(threads);
        ours();
        kzrSetNumThreads(AllThreads());
    };
}

// Keeps the optimiser from discarding a result.
template <class T>
inline void DoNotOptimize(const T& v) {
    __asm__ volatile("" : : "g"(&v) : "memory");
}

}  // namespace kzrbench

// Declares a reference function defined in every build's copy of a ref_*.cpp
// file, and picks the copy of one build at run time.
#define KZR_BENCH_REF_DECL(ret, name, args)                                   \
    namespace kzrbench {                                                      \
    namespace j2 { ret name args; }                                           \
    namespace j4 { ret name args; }                                           \
    namespace j5 { ret name args; }                                           \
    namespace j6 { ret name args; }                                           \
    namespace j7 { ret name args; }                                           \
    }
#define KZR_BENCH_REF(build, name)                                            \
    ((build) == "j7"   ? &kzrbench::j7::name                                  \
     : (build) == "j6" ? &kzrbench::j6::name                                  \
     : (build) == "j5" ? &kzrbench::j5::name                                  \
     : (build) == "j4" ? &kzrbench::j4::name                                  \
                       : &kzrbench::j2::name)

#endif  // KZRBENCH_H
