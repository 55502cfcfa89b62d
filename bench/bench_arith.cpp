// Element-wise arithmetic: every build of every operation at four sizes, from
// the first cache level to main memory, against the plain loop compiled for
// the same build, with memcpy of the same size as a bandwidth yardstick.
#include <string.h>

#include <map>
#include <memory>
#include <string>

#include "kzr.h"
#include "kzrbench.h"

KZR_BENCH_REF_DECL(void, RefArith, (int op, const float* a, const float* b, float c, float* d, int n))

namespace {

enum Shape { kSSD, kSD, kCD, kSCD };

// Same order as RefArith's cases.
struct Op {
    const char* name;
    Shape shape;
    int bytesPerElement;  // read plus written
};
const Op kOps[] = {
    {"kzrsAdd_32f", kSSD, 12},    {"kzrsAdd_32f_I", kSD, 12},   {"kzrsAddC_32f_I", kCD, 8},
    {"kzrsSub_32f", kSSD, 12},    {"kzrsSub_32f_I", kSD, 12},   {"kzrsSubC_32f_I", kCD, 8},
    {"kzrsSubCRev_32f", kSCD, 8}, {"kzrsMul_32f_I", kSD, 12},   {"kzrsMulC_32f_I", kCD, 8},
    {"kzrsMulC_32f", kSCD, 8},    {"kzrsAddProductC_32f", kSCD, 12},
};

const int kSizes[] = {256, 4096, 256 * 1024, 16 * 1024 * 1024};
// Repeated in-place updates stay normal and finite for any run length.
const float kConst = 1.0000001f;

struct Buffers {
    float* a;
    float* b;
    float* d;
};

// 32-byte-aligned operands of n elements, made on first use.
Buffers Get(int n) {
    static std::map<int, Buffers> all;
    auto it = all.find(n);
    if (it != all.end()) return it->second;
    Buffers buf = {kzrsMalloc_32f(n), kzrsMalloc_32f(n), kzrsMalloc_32f(n)};
    for (int i = 0; i < n; ++i) buf.a[i] = buf.b[i] = buf.d[i] = 1.0f;
    all[n] = buf;
    return buf;
}

void Call(const Op& op, void* fn, const Buffers& x, int n) {
    switch (op.shape) {
        case kSSD:
            reinterpret_cast<KzrStatusCode (*)(const float*, const float*, float*, int)>(fn)(x.a, x.b, x.d, n);
            break;
        case kSD: reinterpret_cast<KzrStatusCode (*)(const float*, float*, int)>(fn)(x.a, x.d, n); break;
        case kCD: reinterpret_cast<KzrStatusCode (*)(float, float*, int)>(fn)(kConst, x.d, n); break;
        case kSCD:
            reinterpret_cast<KzrStatusCode (*)(const float*, float, float*, int)>(fn)(x.a, kConst, x.d, n);
            break;
    }
}

}  // namespace

KZR_BENCH(arith) {
    for (int n : kSizes) {
        cases.push_back({"memcpy", "libc", n, 8.0 * n,
                         [n] {
                             const Buffers x = Get(n);
                             memcpy(x.d, x.a, 4 * (size_t)n);
                             kzrbench::DoNotOptimize(x.d[0]);
                         },
                         {}});
    }
    for (int k = 0; k < (int)(sizeof(kOps) / sizeof(kOps[0])); ++k) {
        const Op& op = kOps[k];
        for (auto& b : kzrbench::Builds<void*>(op.name)) {
            auto ref = KZR_BENCH_REF(b.first, RefArith);
            void* fn = b.second;
            for (int n : kSizes) {
                cases.push_back({op.name, b.first, n, double(op.bytesPerElement) * n,
                                 [=] { Call(op, fn, Get(n), n); },
                                 [=] {
                                     const Buffers x = Get(n);
                                     ref(k, x.a, x.b, kConst, x.d, n);
                                 }});
            }
        }
    }
}
