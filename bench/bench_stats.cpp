// Sums, extremes and dot products: every build of every dispatched entry at
// 256, 64 Ki and 16 Mi elements against the plain -O3 loop compiled for the
// same build, with a vectorised integer read of the same bytes as the
// memory-bandwidth yardstick (GB/s column: bytes read per second).
#include <stdint.h>

#include <map>
#include <string>

#include "kzr.h"
#include "kzrbench.h"

// Registers cases that time the sum, mean, extreme and dot-product functions of each build against
// a reference loop for that build. Add pairs a kernel with one RefStats loop, picked by its op
// number, and both sides take their operands from Get, so they read the same arrays. Registration
// only stores lambdas: the operands of a size are allocated and filled when a case first asks for
// them, then shared by later cases of that size.
KZR_BENCH_REF_DECL(void, RefStats, (int op, const float* x, const float* y, int n, float* out))
KZR_BENCH_REF_DECL(uint32_t, RefRead, (const uint32_t* x, int n))

namespace {

const int kSizes[] = {256, 64 * 1024, 16 * 1024 * 1024};

// Two 32-byte-aligned operands of n elements in [-1, 1), made on first use.
struct Operands {
    float* x;
    float* y;
};
Operands Get(int n) {
    static std::map<int, Operands> all;
    auto it = all.find(n);
    if (it != all.end()) return it->second;
    // Both operands are made even when a case reads only x, so the largest size takes 2 x 64 MiB.
    // The map keeps the pointers and nothing frees them, so the returned copy stays valid.
    Operands o = {kzrsMalloc_32f(n), kzrsMalloc_32f(n)};
    uint32_t s = 12345;
    for (int i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        o.x[i] = (float)(int32_t)s * 0x1p-31f;
        // The mask's top bit is clear, so y[i] keeps the sign of x[i] and dot-product terms don't
        // cancel. The first step gives s = 87628868, hence x[0] is about 0.041 and y[0] about
        // 0.745.
        o.y[i] = (float)(int32_t)(s ^ 0x5A5A5A5Au) * 0x1p-31f;
    }
    all[n] = o;
    return o;
}

typedef KzrStatusCode (*SumFn)(const float*, int, float*, KzrAlgorithmHint);
typedef KzrStatusCode (*MaxFn)(const float*, int, float*);
typedef KzrStatusCode (*MinMaxFn)(const float*, int, float*, float*);
typedef KzrStatusCode (*IndxFn)(const float*, int, float*, int*, float*, int*);
typedef KzrStatusCode (*DotFn)(const float*, const float*, int, float*);

// One row per build and size: `call(fn, operands, n)`; reference loop `op`
// of RefStats; `streams` operands read.
template <class Fn, class Call>
void Add(std::vector<kzrbench::Case>& cases, const char* name, const char* label, int op, int streams,
         Call call) {
    for (auto& b : kzrbench::Builds<Fn>(name)) {
        const Fn fn = b.second;
        auto ref = KZR_BENCH_REF(b.first, RefStats);
        // Captures are by value because fn, ref, op and n are gone by the time a stored case
        // outlives this call.
        for (int n : kSizes)
            cases.push_back({label, b.first, n, 4.0 * streams * n,
                             [=] {
                                 call(fn, Get(n), n);
                             },
                             [=] {
                                 const Operands o = Get(n);
                                 float out[4];
                                 ref(op, o.x, o.y, n, out);
                                 kzrbench::DoNotOptimize(out);
                             }});
    }
}

}  // namespace

KZR_BENCH(stats) {
    for (int n : kSizes) {
        auto read = KZR_BENCH_REF(std::string("j2"), RefRead);
        // Reads the float bits as integers, once per size rather than per build. The empty last
        // member leaves this yardstick without a peer.
        cases.push_back({"read (integer sum)", "loop", n, 4.0 * n,
                         [=] {
                             const uint32_t r = read(reinterpret_cast<const uint32_t*>(Get(n).x), n);
                             kzrbench::DoNotOptimize(r);
                         },
                         {}});
    }
    for (int hint : {1, 0}) {
        // The op number is the reverse of the hint: hint 1 (fast) pairs with op 0, hint 0
        // (accurate) with op 1. Mean uses the same op as sum.
        const int op = hint == 1 ? 0 : 1;
        auto sum = [hint](SumFn fn, Operands o, int n) {
            float r;
            fn(o.x, n, &r, hint);
            kzrbench::DoNotOptimize(r);
        };
        Add<SumFn>(cases, "kzrsSum_32f", hint == 1 ? "kzrsSum_32f fast" : "kzrsSum_32f accurate", op, 1,
                   sum);
        Add<SumFn>(cases, "kzrsMean_32f", hint == 1 ? "kzrsMean_32f fast" : "kzrsMean_32f accurate", op,
                   1, sum);
    }
    Add<MaxFn>(cases, "kzrsMax_32f", "kzrsMax_32f", 2, 1, [](MaxFn fn, Operands o, int n) {
        float r;
        fn(o.x, n, &r);
        kzrbench::DoNotOptimize(r);
    });
    Add<MinMaxFn>(cases, "kzrsMinMax_32f", "kzrsMinMax_32f", 3, 1, [](MinMaxFn fn, Operands o, int n) {
        float r[2];
        fn(o.x, n, &r[0], &r[1]);
        kzrbench::DoNotOptimize(r);
    });
    Add<IndxFn>(cases, "kzrsMinMaxIndx_32f", "kzrsMinMaxIndx_32f", 4, 1,
                [](IndxFn fn, Operands o, int n) {
                    float r[2];
                    int i[2];
                    fn(o.x, n, &r[0], &i[0], &r[1], &i[1]);
                    kzrbench::DoNotOptimize(i);
                });
    // Two streams count 8 bytes per element, so 256 elements are 2048 bytes.
    Add<DotFn>(cases, "kzrsDotProd_32f", "kzrsDotProd_32f", 5, 2, [](DotFn fn, Operands o, int n) {
        float r;
        fn(o.x, o.y, n, &r);
        kzrbench::DoNotOptimize(r);
    });
}
