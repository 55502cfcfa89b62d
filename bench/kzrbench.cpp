// Benchmark driver: prints the processor, the tier the library chose, the
// thread count and the load average, then one line per registered case, and
// at the end every case where ours is slower than its peer and every case
// whose check found ours and the peer disagreeing.
//
//   kzrbench [--filter TEXT]... [--group LIST] [--build LIST] [--peers] [--table] [--list] [--quick]
//            [--samples N] [--best] [--base LIB]
//
// --filter TEXT  run the cases whose "group function build" contains TEXT
//                (given several times: any of them)
// --group LIST   only these groups' generators run (comma-separated, e.g.
//                filter32f,fft: quicker to start than a filter alone)
// --build LIST   only these builds (comma-separated, e.g. j7 or j6,j2)
// --peers        only the cases measured against another library (OpenCV,
//                FFTW)
// --table        the tracked comparisons with the peers (kTable below)
// --list         print the cases' names instead of running them
// --quick        fewer and shorter samples
// --samples N    samples of ours and of the peer per case (default 7, 3
//                with --quick, 21 with --base, 101 with --best)
// --best         peer/ours from the fastest sample of each instead of the
//                samples side by side, samples of 0.2 ms: on a core another
//                guest shares now and then, the nearest to a quiet core
// --base LIB     before and after: every case's peer is the same case in
//                the library LIB (another build of this one, e.g. of the
//                commit before a change), which the case's own peer gives
//                way to; samples of 2 ms (above 1: faster than the base)
//
// Cases whose OpenCV peer is held to an instruction level (Case::level) run
// in a child process of this program started with OPENCV_CPU_DISABLE set, so
// that OpenCV's start-up dispatch sees only that level; the child prints the
// level OpenCV ran at.
#include "kzrbench.h"

#include <cpuid.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "kzr.h"

#if defined(KZR_BENCH_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#endif

namespace kzrbench {

namespace {

// The tracked comparisons with the peers, by label: 1920x1080 filters at one
// thread on the AVX build against OpenCV filter2D, and the SSE4.1 build's
// against OpenCV held to SSE4.1; complex 1-D FFTs of orders 6 to 12 and 2-D
// real inverse FFTs against FFTW, one thread.
const char* const kTable[] = {
    "kzriFilter_32f_C1R 3x3 t1 j7",
    "kzriFilter_32f_C1R 5x5 t1 j7",
    "kzriFilter_32f_C3R 11x11 t1 j7",
    "kzriFilter32f_8u_C1R 5x5 t1 j7",
    "kzriFilter32f_8u_C3R 3x3 t1 j7",
    "kzriFilter_32f_C1R 3x3 t1 j6",
    "kzriFilter_32f_C1R 5x5 t1 j6",
    "kzriFilter_32f_C3R 11x11 t1 j6",
    "kzriFilter32f_8u_C1R 5x5 t1 j6",
    "kzriFilter32f_8u_C3R 3x3 t1 j6",
    "kzrsFFTFwd_CToC_32fc o6 j7",
    "kzrsFFTFwd_CToC_32fc o7 j7",
    "kzrsFFTFwd_CToC_32fc o8 j7",
    "kzrsFFTFwd_CToC_32fc o9 j7",
    "kzrsFFTFwd_CToC_32fc o10 j7",
    "kzrsFFTFwd_CToC_32fc o11 j7",
    "kzrsFFTFwd_CToC_32fc o12 j7",
    "kzrsFFTInv_CToC_32fc o6 j7",
    "kzrsFFTInv_CToC_32fc o7 j7",
    "kzrsFFTInv_CToC_32fc o8 j7",
    "kzrsFFTInv_CToC_32fc o9 j7",
    "kzrsFFTInv_CToC_32fc o10 j7",
    "kzrsFFTInv_CToC_32fc o11 j7",
    "kzrsFFTInv_CToC_32fc o12 j7",
    "kzriFFTInv_PackToR_32f_C1R 256x256 t1 j7",
    "kzriFFTInv_PackToR_32f_C1R 512x512 t1 j7",
    "kzriFFTInv_PackToR_32f_C1R 1024x1024 t1 j7",
};
const char* const kTableGroups = "fft,fft2d,filter32f,filter_int";  // where the table's rows come from

std::vector<std::pair<std::string, Generator>>& Registry() {
    static std::vector<std::pair<std::string, Generator>> r;
    return r;
}

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Processor seconds the process has used (every thread).
double CpuSeconds() {
    rusage r;
    getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}

std::string LoadAverage() {
    double l[3] = {0, 0, 0};
    if (getloadavg(l, 3) != 3) return "unknown";
    char s[64];
    snprintf(s, sizeof s, "%.2f %.2f %.2f", l[0], l[1], l[2]);
    return s;
}

// Dependent integer additions per nanosecond, over about 12 ms: one per
// cycle, so about the clock of the core the run is on, and lower while other
// work (another guest, a sibling thread) takes a share of it. Printed at the
// start and the end, so a disturbed run shows.
double CoreRate() {
    const long n = 40000000;
    long x = 0;
    const double t0 = Now();
    for (long i = 0; i < n; ++i) __asm__ volatile("add $1, %0" : "+r"(x));
    return n / (Now() - t0) * 1e-9;
}

// Seconds per call of f over `reps` calls; with a setup, each call is timed
// alone and the setup runs outside the time.
double Sample(const std::function<void()>& f, const std::function<void()>& setup, long long reps) {
    if (!setup) {
        const double t0 = Now();
        for (long long i = 0; i < reps; ++i) f();
        return (Now() - t0) / reps;
    }
    double sum = 0;
    for (long long i = 0; i < reps; ++i) {
        setup();
        const double t0 = Now();
        f();
        sum += Now() - t0;
    }
    return sum / reps;
}

// Calls per sample so that a sample lasts at least minSample seconds (after
// one warming call).
long long Reps(const std::function<void()>& f, const std::function<void()>& setup, double minSample) {
    if (setup) setup();
    f();  // warm caches and page mappings
    long long reps = 1;
    for (;;) {
        const double dt = Sample(f, setup, reps) * reps;
        if (dt >= minSample || reps >= (1LL << 30)) return reps;
        reps = dt <= 0 ? reps * 16 : std::max(reps * 2, (long long)(reps * minSample / dt * 1.2));
    }
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Timing {
    double ours = 0, peer = 0;
    double oursMin = 0, peerMin = 0;  // fastest samples
    double pairs = 0;  // median of the peer's sample over ours's next to it
    double cpu = 0;    // processors busy on average while ours ran
};

// Medians of ours and the peer over `samples` samples each, alternating
// (ours first in even samples, the peer first in odd ones), and the median
// ratio of the samples taken side by side.
Timing Measure(const Case& c, int samples, double minSample) {
    const bool peer = (bool)c.reference;
    const long long r = Reps(c.run, {}, minSample);
    const long long rp = peer ? Reps(c.reference, c.peerSetup, minSample) : 0;
    std::vector<double> ours, theirs;
    double wall = 0, cpu = 0;
    for (int s = 0; s < samples; ++s) {
        if (peer && (s & 1)) theirs.push_back(Sample(c.reference, c.peerSetup, rp));
        const double c0 = CpuSeconds(), t0 = Now();
        ours.push_back(Sample(c.run, {}, r));
        wall += Now() - t0, cpu += CpuSeconds() - c0;
        if (peer && !(s & 1)) theirs.push_back(Sample(c.reference, c.peerSetup, rp));
    }
    Timing t;
    t.ours = Median(ours);
    t.oursMin = *std::min_element(ours.begin(), ours.end());
    if (peer) {
        t.peer = Median(theirs);
        std::vector<double> ratios;
        for (int s = 0; s < samples; ++s) ratios.push_back(theirs[s] / ours[s]);
        t.pairs = Median(ratios);
        t.peerMin = *std::min_element(theirs.begin(), theirs.end());
    }
    t.cpu = wall > 0 ? cpu / wall : 0;
    return t;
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

// Instruction levels an OpenCV peer can be held to, and the OpenCV feature
// names to disable above each (the dispatched levels of the installed
// library are SSE4.1, SSE4.2, FP16, AVX, AVX2 and AVX-512; SSE3 and SSSE3
// only gate its run-time checks).
struct Level {
    const char* name;
    const char* disable;
};
const Level kLevels[] = {
    {"SSE4.1", "SSE4.2,POPCNT,FP16,AVX,AVX2,FMA3,AVX512F,AVX512-COMMON,AVX512-SKX"},
    {"SSSE3", "SSE4.1,SSE4.2,POPCNT,FP16,AVX,AVX2,FMA3,AVX512F,AVX512-COMMON,AVX512-SKX"},
    {"SSE2", "SSE3,SSSE3,SSE4.1,SSE4.2,POPCNT,FP16,AVX,AVX2,FMA3,AVX512F,AVX512-COMMON,AVX512-SKX"},
};
const Level* FindLevel(const std::string& name) {
    for (const Level& l : kLevels)
        if (name == l.name) return &l;
    return nullptr;
}

// The features the OpenCV of this process runs with, and whether any level
// above `level` is still on ("" for the level as installed).
std::string OpenCvLevelLine(const std::string& level, bool* above) {
    *above = false;
#if defined(KZR_BENCH_HAVE_OPENCV)
    struct {
        const char* name;
        int feature;
        int rank;  // 1 SSE3, 2 SSSE3, 3 SSE4.1, 4 above
    } f[] = {{"SSE3", CV_CPU_SSE3, 1},        {"SSSE3", CV_CPU_SSSE3, 2},   {"SSE4.1", CV_CPU_SSE4_1, 3},
             {"SSE4.2", CV_CPU_SSE4_2, 4},    {"POPCNT", CV_CPU_POPCNT, 4}, {"FP16", CV_CPU_FP16, 4},
             {"AVX", CV_CPU_AVX, 4},          {"AVX2", CV_CPU_AVX2, 4},     {"FMA3", CV_CPU_FMA3, 4},
             {"AVX512F", CV_CPU_AVX_512F, 4}, {"AVX512-SKX", CV_CPU_AVX512_SKX, 4}};
    const int allowed = level == "SSE4.1" ? 3 : level == "SSSE3" ? 2 : level == "SSE2" ? 0 : 4;
    std::string on;
    for (const auto& x : f)
        if (cv::checkHardwareSupport(x.feature)) {
            on += std::string(on.empty() ? "" : " ") + x.name;
            if (x.rank > allowed) *above = true;
        }
    return "enabled beyond SSE2: " + (on.empty() ? std::string("none") : on) + " (dispatch: " +
           cv::getCPUFeaturesLine() + ")";
#else
    (void)level;
    return "no OpenCV";
#endif
}

// The OpenCV level the peer of a build is held to: the highest level OpenCV
// dispatches to that the build's instructions reach ("": as installed).
std::string LevelOf(const Case& c) {
    if (!c.level.empty() || c.peer != "OpenCV" || !c.reference) return c.level;
    const std::string& b = c.build;
    return b == "j6" ? "SSE4.1" : b == "j4" || b == "j5" ? "SSSE3" : b == "j2" ? "SSE2" : "";
}

bool IsOurs(const std::string& build) {
    return build == "j2" || build == "j4" || build == "j5" || build == "j6" || build == "j7" || build == "core";
}

bool IsLibraryPeer(const Case& c) { return c.reference && (c.peer == "OpenCV" || c.peer == "FFTW"); }

struct Options {
    std::vector<std::string> filters;
    std::vector<std::string> builds;
    std::vector<std::string> groups;
    bool quick = false, peers = false, list = false, table = false;
    bool best = false;       // --best: the ratio of the fastest samples
    int samples = 0;         // per case: 0 for the default
    void* base = nullptr;    // --base: the library whose cases are the peers
    std::string childLevel;  // set in a child process: run only the cases of this level
};

std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    size_t a = 0;
    while (a <= s.size()) {
        const size_t b = std::min(s.find(',', a), s.size());
        if (b > a) out.push_back(s.substr(a, b - a));
        a = b + 1;
    }
    return out;
}

std::string Label(const Case& c) { return c.function + " " + c.build; }

// Where Symbol looks: this program's library, or the base library (--base).
void* gSymbols = RTLD_DEFAULT;

// Symbol reads `where` for its lifetime.
class SymbolsFrom {
public:
    explicit SymbolsFrom(void* where) : saved_(gSymbols) { gSymbols = where; }
    ~SymbolsFrom() { gSymbols = saved_; }
    SymbolsFrom(const SymbolsFrom&) = delete;
    SymbolsFrom& operator=(const SymbolsFrom&) = delete;

private:
    void* saved_;
};

// The cases of `g` with the base library's cases (the same generator run
// with Symbol reading `base`) as their peers, matched by label and order;
// cases without a match in the base are left out. Each base call runs with
// Symbol reading the base, since cases resolve some functions (records) on
// their first call; ours runs through the same wrapper, so that short cases
// carry the same overhead on both sides.
std::vector<Case> AgainstBase(Generator g, void* base) {
    std::vector<Case> ours, theirs;
    g(ours);
    {
        const SymbolsFrom from(base);
        g(theirs);
    }
    std::vector<Case> out;
    size_t j = 0;
    for (Case& c : ours) {
        size_t k = j;
        while (k < theirs.size() && Label(theirs[k]) != Label(c)) ++k;
        if (k == theirs.size()) continue;  // not in the base (a function it lacks)
        j = k + 1;
        const std::function<void()> run = theirs[k].run, mine = c.run;
        c.run = [mine] {
            const SymbolsFrom from(RTLD_DEFAULT);
            mine();
        };
        c.reference = [run, base] {
            const SymbolsFrom from(base);
            run();
        };
        c.peer = "base";
        c.check = {};
        c.peerSetup = {};
        c.level.clear();  // no OpenCV level: runs in this process
        out.push_back(c);
    }
    return out;
}

bool Selected(const Options& o, const std::string& group, const Case& c) {
    if (!o.builds.empty() && std::find(o.builds.begin(), o.builds.end(), c.build) == o.builds.end()) return false;
    if (o.peers && !IsLibraryPeer(c)) return false;
    const std::string text = group + " " + Label(c);
    if (o.table && std::find_if(std::begin(kTable), std::end(kTable),
                                [&](const char* row) { return Label(c) == row; }) == std::end(kTable))
        return false;
    if (o.filters.empty()) return true;
    for (const std::string& f : o.filters)
        if (text.find(f) != std::string::npos) return true;
    return false;
}

// "812 ns", "3.4 us", "1.27 ms".
std::string Duration(double s) {
    char b[32];
    if (s < 1e-6) snprintf(b, sizeof b, "%.0f ns", s * 1e9);
    else if (s < 1e-3) snprintf(b, sizeof b, "%.1f us", s * 1e6);
    else snprintf(b, sizeof b, "%.2f ms", s * 1e3);
    return b;
}

// What the run found, for the closing lists.
struct Findings {
    std::vector<std::string> slower, differ;
};

void PrintHeader() {
    printf("%-44s %-5s %10s %12s %10s %4s %5s  %-14s %9s  %s\n", "function", "build", "size", "median ns", "rate",
           "thr", "cpu", "peer", "peer/ours", "check");
}

// Measures one case and prints its line; findings go to f, or, in a child
// process, to stdout as "@slower"/"@differ" lines for the parent.
void RunCase(const Case& c, const Options& o, Findings* f) {
    // Against a base library: many short samples; for the fastest samples,
    // very many very short ones (a share of the core comes and goes within
    // a millisecond).
    const bool base = o.base != nullptr;
    const int samples = o.samples > 0 ? o.samples : o.quick ? 3 : o.best ? 101 : base ? 21 : 7;
    const double minSample = o.best ? 0.0002 : o.quick || base ? 0.002 : 0.01;
    std::string check = "-";
    if (c.check) {
        const std::string why = c.check();
        check = why.empty() ? "ok" : "DIFFERS: " + why;
    }
    const Timing t = Measure(c, samples, minSample);
    char rate[32] = "-", ratio[32] = "-", thr[16] = "-", cpu[16] = "-";
    if (c.flops > 0) snprintf(rate, sizeof rate, "%.2f GF", c.flops / t.ours * 1e-9);
    else if (c.bytes > 0) snprintf(rate, sizeof rate, "%.2f GB", c.bytes / t.ours * 1e-9);
    if (c.threads > 0) {
        snprintf(thr, sizeof thr, "%d", c.threads);
        snprintf(cpu, sizeof cpu, "%.1f", t.cpu);
    }
    std::string peer = "-";
    const double r = o.best ? t.peerMin / t.oursMin : t.pairs;
    if (c.reference) {
        peer = c.peer.empty() ? "loop" : c.peer;
        if (!c.level.empty()) peer += "@" + c.level;
        snprintf(ratio, sizeof ratio, "%.2f", r);
    }
    printf("%-44s %-5s %10lld %12.1f %10s %4s %5s  %-14s %9s  %s\n", c.function.c_str(), c.build.c_str(), c.elements,
           t.ours * 1e9, rate, thr, cpu, peer.c_str(), ratio, check.c_str());
    char line[512];
    if (c.reference && r < 1 && IsOurs(c.build)) {
        snprintf(line, sizeof line, "%-44s %-5s %5.2f  (%s %s, ours %s)", c.function.c_str(), c.build.c_str(), r,
                 peer.c_str(), Duration(o.best ? t.peerMin : t.peer).c_str(),
                 Duration(o.best ? t.oursMin : t.ours).c_str());
        if (!o.childLevel.empty()) printf("@slower\t%s\n", line);
        else f->slower.push_back(line);
    }
    if (c.check && check != "ok") {
        snprintf(line, sizeof line, "%-44s %-5s %s vs %s", c.function.c_str(), c.build.c_str(), check.c_str(),
                 peer.c_str());
        if (!o.childLevel.empty()) printf("@differ\t%s\n", line);
        else f->differ.push_back(line);
    }
    fflush(stdout);
}

// Runs the cases of one instruction level in a child process and relays its
// lines.
void RunLevel(const std::string& level, const std::string& groups, char** argv, int argc, Findings* f) {
    const Level* l = FindLevel(level);
    if (l == nullptr) {
        printf("\n(no OPENCV_CPU_DISABLE value known for level %s: its cases are left out)\n", level.c_str());
        return;
    }
    std::string cmd = "OPENCV_CPU_DISABLE='" + std::string(l->disable) + "' '/proc/self/exe' --child-level '" + level +
                      "'";
    // The program's own arguments, quoted.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i], q = "'";
        for (char ch : a) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        cmd += " " + q + "'";
    }
    cmd += " --group '" + groups + "'";  // only the generators of the level's cases
    // /proc/self/exe of the shell is the shell: name this program instead.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = 0;
    cmd.replace(cmd.find("/proc/self/exe"), 14, self);
    printf("\nOpenCV held to %s (OPENCV_CPU_DISABLE=%s), in a child process:\n", level.c_str(), l->disable);
    fflush(stdout);
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return;
    char line[1024];
    while (fgets(line, sizeof line, p)) {
        std::string s = line;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        if (s.compare(0, 8, "@slower\t") == 0) f->slower.push_back(s.substr(8));
        else if (s.compare(0, 8, "@differ\t") == 0) f->differ.push_back(s.substr(8));
        else printf("%s\n", s.c_str());
        fflush(stdout);
    }
    const int st = pclose(p);
    if (st != 0) printf("(child process for %s ended with status %d)\n", level.c_str(), st);
}

}  // namespace

Registrar::Registrar(const char* group, Generator g) { Registry().emplace_back(group, g); }

void* Symbol(const std::string& name) { return dlsym(gSymbols, name.c_str()); }

ThreadSetterFn ThreadSetter() { return reinterpret_cast<ThreadSetterFn>(Symbol("kzrSetNumThreads")); }

void SetThreads(int threads) { ThreadSetter()(threads); }

int GetThreads() {
    typedef KzrStatusCode (*Get)(int*);
    int t = 1;
    reinterpret_cast<Get>(Symbol("kzrGetNumThreads"))(&t);
    return t;
}

int AllThreads() {
    static const int n = [] {
        int t = 1;
        kzrGetNumThreads(&t);
        return t;
    }();
    return n;
}

std::string Within(const MaxDiff& m, double tol) {
    if (m.diff <= tol) return "";
    char s[96];
    snprintf(s, sizeof s, "|diff| %.3g at %lld > %.3g", m.diff, m.at, tol);
    return s;
}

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
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--filter") && i + 1 < argc) o.filters.push_back(argv[++i]);
        else if (!strcmp(argv[i], "--build") && i + 1 < argc) o.builds = Split(argv[++i]);
        else if (!strcmp(argv[i], "--group") && i + 1 < argc) o.groups = Split(argv[++i]);
        else if (!strcmp(argv[i], "--quick")) o.quick = true;
        else if (!strcmp(argv[i], "--peers")) o.peers = true;
        else if (!strcmp(argv[i], "--table")) o.table = true;
        else if (!strcmp(argv[i], "--list")) o.list = true;
        else if (!strcmp(argv[i], "--samples") && i + 1 < argc) o.samples = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--best")) o.best = true;
        else if (!strcmp(argv[i], "--base") && i + 1 < argc) {
            // Deep binding: the base library's calls between its own exported
            // functions (an entry point into its kernels) stay inside it,
            // instead of reaching the same names in the library under test.
            o.base = dlopen(argv[++i], RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
            if (o.base == nullptr) {
                fprintf(stderr, "%s: %s\n", argv[0], dlerror());
                return 2;
            }
        } else if (!strcmp(argv[i], "--child-level") && i + 1 < argc) o.childLevel = argv[++i];
        else {
            fprintf(stderr,
                    "usage: %s [--filter TEXT]... [--group LIST] [--build j7[,j6...]] [--peers] [--table] [--list] "
                    "[--quick] [--samples N] [--best] [--base LIB]\n",
                    argv[0]);
            return 2;
        }
    }
    const int threads = AllThreads();  // before any generator changes it
    const bool child = !o.childLevel.empty();

    if (child) {
        bool above = false;
        const std::string line = OpenCvLevelLine(o.childLevel, &above);
        printf("OpenCV ran with %s\n", line.c_str());
        if (above) printf("warning: OpenCV still runs above %s here\n", o.childLevel.c_str());
    } else if (!o.list) {
        printf("processor : %s\n", ProcessorName().c_str());
        printf("features  : 0x%llx (enabled 0x%llx)\n",
               [] { KzrCpuFeatureMask f = 0; kzrGetCpuFeatures(&f, nullptr); return (unsigned long long)f; }(),
               (unsigned long long)kzrGetEnabledCpuFeatures());
        printf("tier      : jump index %d (%s build%s)\n", kzrJumpIndexForMergedLibs,
               kzrsGetLibVersion()->targetCpu, kzrJumpIndexForMergedLibsLP ? ", low-power" : "");
        printf("threads   : %d (tN cases; thr: the count a case runs ours at, cpu: processors busy meanwhile)\n",
               threads);
        bool above = false;
        printf("OpenCV    : %s\n", OpenCvLevelLine("", &above).c_str());
        printf("load avg  : %s\n", LoadAverage().c_str());
        printf("core      : %.2f G dependent adds/s (about the clock; lower while the core is shared)\n", CoreRate());
        if (o.base != nullptr) printf("base      : every peer is the same case in the library given with --base\n");
        if (o.best) printf("peer/ours : the peer's fastest sample time over ours's fastest; below 1 ours is slower\n\n");
        else
            printf("peer/ours : median of the peer's sample times over ours taken next to them; below 1 ours is "
                   "slower\n\n");
        PrintHeader();
    }

    Findings found;
    std::vector<std::string> levels;  // levels whose cases run in a child, in order of appearance
    std::string levelGroups;          // the groups those cases come from
    if (o.table && o.groups.empty()) o.groups = Split(kTableGroups);
    for (auto& entry : Registry()) {
        if (!o.groups.empty() && std::find(o.groups.begin(), o.groups.end(), entry.first) == o.groups.end())
            continue;
        std::vector<Case> cases;
        if (o.base != nullptr) cases = AgainstBase(entry.second, o.base);
        else entry.second(cases);
        for (Case& c : cases) {
            c.level = LevelOf(c);
            if (!Selected(o, entry.first, c)) continue;
            if (child ? c.level != o.childLevel : !c.level.empty()) {
                if (!child && std::find(levels.begin(), levels.end(), c.level) == levels.end())
                    levels.push_back(c.level);
                if (!child && ("," + levelGroups + ",").find("," + entry.first + ",") == std::string::npos)
                    levelGroups += (levelGroups.empty() ? "" : ",") + entry.first;
                continue;
            }
            if (o.list) {
                printf("%s %s%s\n", entry.first.c_str(), Label(c).c_str(),
                       c.reference ? (" vs " + (c.peer.empty() ? std::string("loop") : c.peer) +
                                      (c.level.empty() ? "" : "@" + c.level))
                                         .c_str()
                                   : "");
                continue;
            }
            RunCase(c, o, &found);
        }
    }
    if (child) return 0;
    for (const std::string& level : levels) {
        if (o.list) {
            printf("(cases against OpenCV held to %s run in a child process)\n", level.c_str());
            continue;
        }
        RunLevel(level, levelGroups, argv, argc, &found);
    }
    if (o.list) return 0;

    printf("\nload avg  : %s\n", LoadAverage().c_str());
    printf("core      : %.2f G dependent adds/s\n", CoreRate());
    printf("\nOurs slower than the peer (peer/ours below 1): %s\n", found.slower.empty() ? "none" : "");
    for (const std::string& s : found.slower) printf("  %s\n", s.c_str());
    if (!found.differ.empty()) {
        printf("\nOurs and the peer disagree:\n");
        for (const std::string& s : found.differ) printf("  %s\n", s.c_str());
    }
    return 0;
}
