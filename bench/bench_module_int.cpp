// Integer filter modules of the SSE builds on a 1920x1080 8u image, every
// build side by side:
//  - the two-row accumulation kernels driven as the two-row method drives
//    them (broadcast kernel, A and B calls per pair of rows, the build's
//    row conversion to 8u), 5x5 and 3x3, at one thread and with the rows
//    split into one band per library thread; the peer is OpenCV filter2D;
//  - the 8u row module, 7 taps, against OpenCV sepFilter2D with a one-tap
//    column kernel;
//  - the three-row column method built from the 8u column steps, 7 taps,
//    against sepFilter2D with a one-tap row kernel.
// The ratio is OpenCV's time over ours.
#include <string.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kzr.h"
#include "kzrbench.h"

#if defined(KZR_BENCH_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const int kW = 1920, kH = 1080, kMargin = 8;

// Source with a margin all around the region, and the destination.
struct Images {
    int srcStep, dstStep;
    uint8_t* src;  // first pixel of the region
    uint8_t* dst;
};
const Images& Get() {
    static Images im = [] {
        Images m;
        m.srcStep = kW + 2 * kMargin;
        m.dstStep = kW;
        uint8_t* base = (uint8_t*)kzrMalloc(m.srcStep * (kH + 2 * kMargin));
        for (int i = 0; i < m.srcStep * (kH + 2 * kMargin); ++i) base[i] = (uint8_t)(((unsigned)i * 7919u) >> 3);
        m.src = base + kMargin * m.srcStep + kMargin;
        m.dst = (uint8_t*)kzrMalloc(kW * kH);
        return m;
    }();
    return im;
}

std::vector<float> Kernel(int n) {
    std::vector<float> k(n);
    for (int i = 0; i < n; ++i) k[i] = 1.0f / (float)(n + i);
    return k;
}

using kzrbench::AllThreads;

// Runs band(first row, rows, thread) on `threads` threads, rows split as
// the filter frame splits them.
template <class Band>
void Bands(int threads, Band band) {
    if (threads == 1) {
        band(0, kH, 0);
        return;
    }
    std::vector<std::thread> pool;
    const int q = kH / threads;
    for (int t = 0; t < threads; ++t) pool.emplace_back(band, t * q, t == threads - 1 ? kH - t * q : q, t);
    for (auto& th : pool) th.join();
}

typedef void (*AFn)(const uint8_t*, float*, int, const float*, int, int);
typedef void (*BFn)(const uint8_t*, float*, float*, int, const float*, const float*, int, int);
typedef KzrStatusCode (*CvtFn)(const float*, uint8_t*, int, KzrRoundingMode, int);
typedef int (*RowFn)(const uint8_t*, int, uint8_t*, int, int, int, const float*, int, float*);
typedef void (*FirstFn)(const uint8_t*, int, float*, float*, int, const float*);
typedef void (*MiddleFn)(const uint8_t*, float*, float*, float*, int, const float*, int);
typedef void (*OneFn)(const uint8_t*, float*, int, const float*, int);

template <class Fn>
Fn Sym(const std::string& build, const char* name) {
    return reinterpret_cast<Fn>(kzrbench::Symbol(build + "_" + name));
}

// Per-thread scratch, 32-byte aligned, made once.
float* Slice(int t) {
    static std::vector<float*> s;
    while ((int)s.size() <= t) s.push_back(kzrsMalloc_32f(1 << 16));
    return s[t];
}

// The two-row method on destination rows [y0, y0 + rows), 8u C1.
struct TwoRow {
    AFn a;
    BFn b;
    CvtFn cvt;
    void operator()(const uint8_t* src, int ss, uint8_t* dst, int ds, int y0, int rows, const float* kern, int k,
                    float* slice) const {
        const int n = kW, S = (n + 3) & ~3;
        for (int i = 0; i < k * k; ++i)
            for (int l = 0; l < 4; ++l) slice[4 * i + l] = kern[k * k - 1 - i];
        float* A = slice + 4 * k * k;
        float* B = A + S;
        const uint8_t* f = src + (ptrdiff_t)(y0 - k / 2) * ss - k / 2;
        uint8_t* d = dst + (ptrdiff_t)y0 * ds;
        int y = 0;
        for (; y + 1 < rows; y += 2, f += 2 * ss, d += 2 * ds) {
            a(f, A, n, slice, k, 0);
            for (int r = 1; r < k; ++r) b(f + r * ss, A, B, n, slice + 4 * k * r, slice + 4 * k * (r - 1), k, r);
            a(f + k * ss, B, n, slice + 4 * k * (k - 1), k, k - 1);
            cvt(A, d, n, kzrRndNear, 0);
            cvt(B, d + ds, n, kzrRndNear, 0);
        }
        if (y < rows) {
            for (int r = 0; r < k; ++r) a(f + r * ss, A, n, slice + 4 * k * r, k, r);
            cvt(A, d, n, kzrRndNear, 0);
        }
    }
};

// The three-row column method on destination rows [y0, y0 + rows), 8u C1.
struct ThreeRow {
    FirstFn first;
    MiddleFn middle;
    FirstFn last;
    OneFn one;
    CvtFn cvt;
    void operator()(const uint8_t* src, int ss, uint8_t* dst, int ds, int y0, int rows, const float* kern, int k,
                    float* slice) const {
        const int n = kW, S = (n + 3) & ~3;
        for (int i = 0; i < k; ++i)
            for (int l = 0; l < 4; ++l) slice[4 * i + l] = kern[k - 1 - i];
        float* A0 = slice + 4 * ((k + 1) & ~1);
        float* A1 = A0 + S;
        float* A2 = A1 + S;
        const uint8_t* f = src + (ptrdiff_t)(y0 - k / 2) * ss;
        uint8_t* d = dst + (ptrdiff_t)y0 * ds;
        int r = 0;
        for (; r + 3 <= rows - rows % 3; r += 3) {
            const uint8_t* s = f + (ptrdiff_t)r * ss;
            first(s, ss, A0, A1, n, slice);
            for (int i = 2; i < k; ++i) middle(s + i * ss, A0, A1, A2, n, slice + 4 * (i - 2), i);
            last(s + k * ss, ss, A1, A2, n, slice + 4 * (k - 2));
            cvt(A0, d + (ptrdiff_t)r * ds, n, kzrRndNear, 0);
            cvt(A1, d + (ptrdiff_t)(r + 1) * ds, n, kzrRndNear, 0);
            cvt(A2, d + (ptrdiff_t)(r + 2) * ds, n, kzrRndNear, 0);
        }
        for (; r < rows; ++r) {
            for (int j = 0; j < k; ++j) one(f + (ptrdiff_t)(r + j) * ss, A0, n, slice + 4 * j, j);
            cvt(A0, d + (ptrdiff_t)r * ds, n, kzrRndNear, 0);
        }
    }
};

#if defined(KZR_BENCH_HAVE_OPENCV)
cv::Mat SrcMat() { return cv::Mat(kH, kW, CV_8UC1, Get().src, Get().srcStep); }
cv::Mat DstMat() { return cv::Mat(kH, kW, CV_8UC1, Get().dst, Get().dstStep); }
#define PEER(threads, ...)                  \
    [=] {                                   \
        cv::setNumThreads(threads);         \
        cv::Mat src = SrcMat(), dst = DstMat(); \
        __VA_ARGS__;                        \
    }
#else
#define PEER(threads, ...) std::function<void()>()
#endif

}  // namespace

KZR_BENCH(module_int) {
    const long long px = (long long)kW * kH;
    Slice(AllThreads() - 1);  // every thread's scratch, before any thread runs
    for (const char* b : {"j2", "j4", "j5", "j6", "j7"}) {
        if (!kzrbench::CpuSupports(b)) continue;
        const std::string build = b;
        const TwoRow two{Sym<AFn>(build, "ownAFilterRow32f_8u_C1R"), Sym<BFn>(build, "ownBFilterRow32f_8u_C1R"),
                         Sym<CvtFn>(build, "kzrsConvert_32f8u_Sfs")};
        for (int threads : {1, AllThreads()})
            for (int k : {5, 3}) {
                const std::vector<float> kern = Kernel(k * k);
                const std::string label = "two-row 8u C1 " + std::to_string(k) + "x" + std::to_string(k) +
                                          (threads == 1 ? " t1" : " tN");
                cases.push_back({label, build, px, 2.0 * px,
                                 [=] {
                                     const Images& im = Get();
                                     Bands(threads, [&](int y0, int rows, int t) {
                                         two(im.src, im.srcStep, im.dst, im.dstStep, y0, rows, kern.data(), k,
                                             Slice(t));
                                     });
                                 },
                                 PEER(threads, cv::filter2D(src, dst, CV_8U, cv::Mat(k, k, CV_32F, (void*)kern.data()),
                                                            cv::Point(-1, -1), 0, cv::BORDER_ISOLATED))});
            }
        if (build == "j7") continue;  // no row module, its column filters have their own kernel
        const int k = 7;
        const std::vector<float> kern = Kernel(k);
        const RowFn row = Sym<RowFn>(build, "ownFilterRow32f_8u_C1R");
        cases.push_back({"row module 8u C1 k7", build, px, 2.0 * px,
                         [=] {
                             const Images& im = Get();
                             row(im.src - k / 2, im.srcStep, im.dst, im.dstStep, kW, kH, kern.data() + k - 1, k,
                                 Slice(0));
                         },
                         PEER(1, cv::sepFilter2D(src, dst, CV_8U, cv::Mat(1, k, CV_32F, (void*)kern.data()),
                                                 cv::Mat::ones(1, 1, CV_32F), cv::Point(-1, -1), 0,
                                                 cv::BORDER_ISOLATED))});
        const ThreeRow three{Sym<FirstFn>(build, "ownFirstFiltCol32f_8u"),
                             Sym<MiddleFn>(build, "ownBFilterColumn32f_8u_C1R"),
                             Sym<FirstFn>(build, "ownLastFiltCol32f_8u"), Sym<OneFn>(build, "ownOneFiltCol32f_8u"),
                             Sym<CvtFn>(build, "kzrsConvert_32f8u_Sfs")};
        cases.push_back({"three-row column 8u C1 k7", build, px, 2.0 * px,
                         [=] {
                             const Images& im = Get();
                             three(im.src, im.srcStep, im.dst, im.dstStep, 0, kH, kern.data(), k, Slice(0));
                         },
                         PEER(1, cv::sepFilter2D(src, dst, CV_8U, cv::Mat::ones(1, 1, CV_32F),
                                                 cv::Mat(k, 1, CV_32F, (void*)kern.data()), cv::Point(-1, -1), 0,
                                                 cv::BORDER_ISOLATED))});
    }
    kzrbench::NamePeers(cases, "OpenCV");
}
