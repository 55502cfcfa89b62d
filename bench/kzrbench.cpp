// Benchmark driver: prints the processor, the tier the library chose and the
// thread count, then one line per registered case.
//
//   kzrbench [--filter SUBSTRING] [--quick]
#include "kzrbench.h"

#include <cpuid.h>
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <algorithm>

#include "kzr.h"

namespace kzrbench {

namespace {

std::vector<std::pair<std::string, Generator>>& Registry() {
    static std::vector<std::pair<std::string, Generator>> r;
    return r;
}

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Median seconds per call of f over `samples` samples of at least
// `minSample` seconds each.
double MedianSeconds(const std::function<void()>& f, int samples, double minSample) {
    f();  // warm caches and page mappings
    long long reps = 1;
    for (;;) {
        double t0 = Now();
        for (long long i = 0; i < reps; ++i) f();
        double dt = Now() - t0;
        if (dt >= minSample || reps >= (1LL << 30)) break;
        reps = dt <= 0 ? reps * 16 : std::max(reps * 2, (long long)(reps * minSample / dt * 1.2));
    }
    std::vector<double> v;
    for (int s = 0; s < samples; ++s) {
        double t0 = Now();
        for (long long i = 0; i < reps; ++i) f();
        v.push_back((Now() - t0) / reps);
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string ProcessorName() {
    unsigned a, b, c, d;
    char brand[49] = {0};
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000004u) {
        for (unsigned i = 0; i < 3; ++i) {
            __get_cpuid(0x80000002u + i, &a, &b, &c, &d);
            memcpy(brand + 16 * i + 0, &a, 4);
            memcpy(brand + 16 * i + 4, &b, 4);
            memcpy(brand + 16 * i + 8, &c, 4);
            memcpy(brand + 16 * i + 12, &d, 4);
        }
    }
    char vendor[13] = {0};
    __get_cpuid(0, &a, &b, &c, &d);
    memcpy(vendor, &b, 4);
    memcpy(vendor + 4, &d, 4);
    memcpy(vendor + 8, &c, 4);
    std::string name = brand;
    name.erase(0, name.find_first_not_of(' '));
    return std::string(vendor) + " " + name;
}

}  // namespace

Registrar::Registrar(const char* group, Generator g) { Registry().emplace_back(group, g); }

void* Symbol(const std::string& name) { return dlsym(RTLD_DEFAULT, name.c_str()); }

bool CpuSupports(const std::string& build) {
    // The library's own detected feature word (bits: 0x4 SSE2, 0x10 SSSE3,
    // 0x40 SSE4.1, 0x300 AVX with its operating-system state).
    KzrCpuFeatureMask f = 0;
    if (kzrGetCpuFeatures(&f, nullptr) != kzrStsNoErr) return false;
    if (build == "j2") return (f & 0x4) != 0;
    if (build == "j4" || build == "j5") return (f & 0x10) != 0;
    if (build == "j6") return (f & 0x40) != 0;
    if (build == "j7") return (f & 0x300) == 0x300;
    return false;
}

}  // namespace kzrbench

int main(int argc, char** argv) {
    using namespace kzrbench;
    const char* filter = nullptr;
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--filter") && i + 1 < argc) filter = argv[++i];
        else if (!strcmp(argv[i], "--quick")) quick = true;
        else {
            fprintf(stderr, "usage: %s [--filter SUBSTRING] [--quick]\n", argv[0]);
            return 2;
        }
    }
    const int samples = quick ? 3 : 7;
    const double minSample = quick ? 0.002 : 0.01;

    int threads = 0;
    kzrGetNumThreads(&threads);
    printf("processor : %s\n", ProcessorName().c_str());
    printf("features  : 0x%llx (enabled 0x%llx)\n",
           [] { KzrCpuFeatureMask f = 0; kzrGetCpuFeatures(&f, nullptr); return (unsigned long long)f; }(),
           (unsigned long long)kzrGetEnabledCpuFeatures());
    printf("tier      : jump index %d (%s build%s)\n", kzrJumpIndexForMergedLibs,
           kzrsGetLibVersion()->targetCpu, kzrJumpIndexForMergedLibsLP ? ", low-power" : "");
    printf("threads   : %d\n\n", threads);
    printf("%-28s %-5s %10s %12s %10s %9s\n", "function", "build", "size", "median ns", "GB/s",
           "vs ref");

    for (auto& entry : Registry()) {
        std::vector<Case> cases;
        entry.second(cases);
        for (const Case& c : cases) {
            if (filter && c.function.find(filter) == std::string::npos &&
                entry.first.find(filter) == std::string::npos)
                continue;
            const double t = MedianSeconds(c.run, samples, minSample);
            char gbs[32] = "-", ratio[32] = "-";
            if (c.flops > 0) snprintf(gbs, sizeof gbs, "%.2f GF", c.flops / t * 1e-9);
            else if (c.bytes > 0) snprintf(gbs, sizeof gbs, "%.2f", c.bytes / t * 1e-9);
            if (c.reference) {
                const double r = MedianSeconds(c.reference, samples, minSample);
                snprintf(ratio, sizeof ratio, "%.2fx", r / t);
            }
            printf("%-28s %-5s %10lld %12.1f %10s %9s\n", c.function.c_str(), c.build.c_str(),
                   c.elements, t * 1e9, gbs, ratio);
            fflush(stdout);
        }
    }
    return 0;
}
