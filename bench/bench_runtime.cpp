// Runtime baselines: the cost of a dispatched call against a direct call of
#include <stdlib.h>
// the build, and of the aligned allocator.
#include "kzr.h"
#include "kzrbench.h"

KZR_BENCH(runtime) {
    for (auto& b : kzrbench::Builds<const KzrVersionRecord* (*)(void)>("kzrsGetLibVersion")) {
        auto direct = b.second;
        cases.push_back({"kzrsGetLibVersion", b.first, 1, 0,
                         [] { kzrbench::DoNotOptimize(kzrsGetLibVersion()); },
                         [direct] { kzrbench::DoNotOptimize(direct()); }});
    }
    for (int n : {64, 65536}) {
        cases.push_back({"kzrMalloc+kzrFree", "core", n, 0,
                         [n] {
                             void* p = kzrMalloc(n);
                             kzrbench::DoNotOptimize(p);
                             kzrFree(p);
                         },
                         [n] {
                             void* p = malloc(n);
                             kzrbench::DoNotOptimize(p);
                             free(p);
                         }});
    }
}
