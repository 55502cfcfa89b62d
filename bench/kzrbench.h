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
// throughput, and, when the case has a peer (a plain loop, or another library
// doing the same work on the same data: `peer` names it), the ratio peer time
// / our time (the median ratio of samples taken side by side): below 1 reads
// as slower than the peer. Our calls and the
// peer's alternate, sample by sample, so a change of load affects both. A
// case may check once, before timing, that ours and the peer agree.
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
    std::function<void()> reference;  // the peer: the same work done another way, may be empty
    double flops = 0;                 // operations per call: the rate column shows GF/s instead
    std::string peer;                 // who `reference` is ("OpenCV", "FFTW", "memcpy"...; empty: "loop")
    // Run once before timing: "" when ours and the peer agree, else how they
    // differ. Empty: not checked.
    std::function<std::string()> check;
    // Run before every call of the peer, outside its time (e.g. to restore an
    // input the peer destroys). Empty: none.
    std::function<void()> peerSetup;
    int threads = 0;  // library threads the case runs ours at (0: not a threaded case)
    // Instruction level the OpenCV peer is held to ("SSE4.1", "SSSE3",
    // "SSE2"; empty: as installed, or, for an SSE build, the level its
    // instructions reach). Such cases run in a child process that starts
    // OpenCV with the higher levels disabled.
    std::string level;
};

using Generator = void (*)(std::vector<Case>&);

struct Registrar {
    Registrar(const char* group, Generator g);
};

#define KZR_BENCH(group)                                                      \
    static void kzr_bench_##group(std::vector<kzrbench::Case>& cases);        \
    static kzrbench::Registrar kzr_bench_reg_##group(#group, kzr_bench_##group); \
    static void kzr_bench_##group(std::vector<kzrbench::Case>& cases)

// Address of an exported symbol, or null: of this program's library, or,
// while a case of the base library runs or is generated (--base), of that
// library.
void* Symbol(const std::string& name);

// The library thread count of the library Symbol reads: set and read
// through Symbol, so that a base library's cases run at the count they name.
// ThreadSetter is that library's kzrSetNumThreads, for a case to keep.
typedef KzrStatusCode (*ThreadSetterFn)(int);
ThreadSetterFn ThreadSetter();
void SetThreads(int threads);
int GetThreads();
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

// The library's thread count at start-up (read by the driver before any
// generator runs).
int AllThreads();

// `ours` with the library at `threads` threads; the start-up count is set
// back after each call.
template <class Ours>
std::function<void()> AtThreads(int threads, Ours ours) {
    const ThreadSetterFn set = ThreadSetter();
    return [=] {
        set(threads);
        ours();
        set(AllThreads());
    };
}

// Sets the library thread count for its lifetime (e.g. while records are
// built) and puts the previous one back.
class ScopedThreads {
public:
    explicit ScopedThreads(int threads) : saved_(GetThreads()) { SetThreads(threads); }
    ~ScopedThreads() { SetThreads(saved_); }
    ScopedThreads(const ScopedThreads&) = delete;
    ScopedThreads& operator=(const ScopedThreads&) = delete;

private:
    int saved_;
};

// Largest |a[i] - b[i]| over n values, and where.
struct MaxDiff {
    double diff = 0.0;
    long long at = -1;
};
template <class T>
MaxDiff Compare(const T* a, const T* b, long long n) {
    MaxDiff m;
    for (long long i = 0; i < n; ++i) {
        const double d = (double)a[i] - (double)b[i];
        const double ad = d < 0 ? -d : d;
        if (ad > m.diff || (ad != ad && m.diff == m.diff)) m.diff = ad, m.at = i;
    }
    return m;
}

// "" when the largest difference is within tol, else a short account.
std::string Within(const MaxDiff& m, double tol);

// Names the peer of every case in `cases` that has one and no name yet.
inline void NamePeers(std::vector<Case>& cases, const char* peer) {
    for (Case& c : cases)
        if (c.reference && c.peer.empty()) c.peer = peer;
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
