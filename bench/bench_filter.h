// Helpers shared by the filter benchmarks: the processor's best build of a
// function, and the library's thread count at start-up.
#ifndef BENCH_FILTER_H
#define BENCH_FILTER_H

#include <string>

#include "kzr.h"
#include "kzrbench.h"

namespace benchfilter {

// The best build of `name` this processor runs.
template <class Fn>
bool Best(const char* name, std::string* build, Fn* fn) {
    auto all = kzrbench::Builds<Fn>(name);
    if (all.empty()) return false;
    *build = all.back().first;
    *fn = all.back().second;
    return true;
}

// The library's thread count as the benchmark found it.
inline int AllThreads() {
    static int n = [] {
        int t = 1;
        kzrGetNumThreads(&t);
        return t;
    }();
    return n;
}

}  // namespace benchfilter

#endif  // BENCH_FILTER_H
