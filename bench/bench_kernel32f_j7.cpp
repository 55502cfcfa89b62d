// AVX float filter kernels on a 1920x1080 region, one thread, called
// directly: 2-D (one, three and four channels, alpha kept), row and column.
// With OpenCV present each case runs its peer on the same data (filter2D for
// the 2-D kernels, sepFilter2D with a one-tap column or row kernel for the
// row and column kernels, the four-channel form for alpha-keeping cases);
// peer/ours is the peer's time over ours.
#include <string>
#include <vector>

#include "kzr.h"
#include "kzrbench.h"

#if defined(KZR_BENCH_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

typedef void (*Fir2DFn)(const float*, int, int, int, const float*, int, int, int, float*, int);
typedef int (*RowFn)(const float*, int, float*, int, int, int, const float*, int);
typedef void (*ColumnFn)(const float*, int, int, int, const float*, int, float*, int);

// A footprint image of (width + kW - 1) x (height + kH - 1) pixels, its
// region's destination and a kernel, made once per shape and kept.
struct Data {
    int ch, kW, kH;
    int srcStep, dstStep;
    float* src;
    float* dst;
    std::vector<float> kernel;
};

Data* Make(int ch, int kW, int kH) {
    Data* d = new Data{ch, kW, kH, 0, 0, nullptr, nullptr, std::vector<float>((size_t)kW * kH)};
    const int sw = (kWidth + kW - 1) * ch, sh = kHeight + kH - 1;
    d->srcStep = 4 * sw;
    d->dstStep = 4 * kWidth * ch;
    d->src = kzrsMalloc_32f(sw * sh);
    d->dst = kzrsMalloc_32f(kWidth * ch * kHeight);
    uint32_t s = 12345;
    for (int i = 0; i < sw * sh; ++i) {
        s = s * 1664525u + 1013904223u;
        d->src[i] = (float)(s >> 8) * (1.0f / 16777216.0f);
    }
    for (size_t i = 0; i < d->kernel.size(); ++i) d->kernel[i] = 1.0f / (float)(i + 2);
    for (int i = 0; i < kWidth * ch * kHeight; ++i) d->dst[i] = 0.0f;
    return d;
}

const float* Last(const Data* d) { return d->kernel.data() + d->kernel.size() - 1; }
double Bytes(const Data* d) { return 8.0 * kWidth * kHeight * d->ch; }

#if defined(KZR_BENCH_HAVE_OPENCV)
// The peer sees the region as a view into the footprint image, so it reads
// the same neighbours and extrapolates nothing.
struct Peer {
    cv::Mat src, region, dst, kernel;
};
Peer* MakePeer(const Data* d, int kx, int ky) {
    const int type = CV_MAKETYPE(CV_32F, d->ch);
    Peer* p = new Peer;
    p->src = cv::Mat(kHeight + d->kH - 1, kWidth + d->kW - 1, type, d->src, (size_t)d->srcStep);
    p->region = p->src(cv::Rect(kx, ky, kWidth, kHeight));
    p->dst = cv::Mat(kHeight, kWidth, type);
    p->kernel = cv::Mat(d->kH, d->kW, CV_32F, const_cast<float*>(d->kernel.data())).clone();
    return p;
}
#endif

std::string Label(const char* name, int kW, int kH) {
    return std::string(name) + " " + std::to_string(kW) + "x" + std::to_string(kH);
}

}  // namespace

KZR_BENCH(kernel32f_j7) {
#if defined(KZR_BENCH_HAVE_OPENCV)
    cv::setNumThreads(1);
#endif
    struct Fir2D {
        const char* name;
        int ch, k;
    } fir2d[] = {{"ownFilter_32f_C1R_j7z7", 1, 3},  {"ownFilter_32f_C1R_j7z7", 1, 5},
                 {"ownFilter_32f_C1R_j7z7", 1, 7},  {"ownFilter_32f_C1R_j7z7", 1, 11},
                 {"ownFilter_32f_C3R_j7z7", 3, 5},  {"ownFilter_32f_C4R_j7z7", 4, 5},
                 {"ownFilter_32f_AC4R_j7z7", 4, 5}};
    for (const Fir2D& f : fir2d) {
        for (auto& b : kzrbench::Builds<Fir2DFn>(f.name)) {
            Data* d = Make(f.ch, f.k, f.k);
            std::function<void()> peer;
#if defined(KZR_BENCH_HAVE_OPENCV)
            Peer* p = MakePeer(d, f.k / 2, f.k / 2);
            peer = [p] { cv::filter2D(p->region, p->dst, CV_32F, p->kernel); };
#endif
            Fir2DFn fn = b.second;
            cases.push_back({Label(f.name, f.k, f.k), b.first, (long long)kWidth * kHeight, Bytes(d),
                             [=] {
                                 fn(d->src, d->srcStep, kWidth, kHeight, Last(d), d->kW, d->kW, d->kH,
                                    d->dst, d->dstStep);
                             },
                             peer});
        }
    }
    struct OneD {
        const char* name;
        int ch, k;
    } rows[] = {{"piFilterRow_32f_C1R_j7z7", 1, 3},  {"piFilterRow_32f_C1R_j7z7", 1, 7},
                {"piFilterRow_32f_C1R_j7z7", 1, 15}, {"piFilterRow_32f_C3R_j7z7", 3, 7},
                {"piFilterRow_32f_C4R_j7z7", 4, 7},  {"piFilterRow_32f_AC4R_j7z7", 4, 7}},
      columns[] = {{"ownFilterColumn_32f_C1R_j7z7", 1, 3},
                   {"ownFilterColumn_32f_C1R_j7z7", 1, 7},
                   {"ownFilterColumn_32f_C1R_j7z7", 1, 15},
                   {"ownFilterColumn_32f_AC4R_j7z7", 4, 7}};
    for (const OneD& f : rows) {
        for (auto& b : kzrbench::Builds<RowFn>(f.name)) {
            Data* d = Make(f.ch, f.k, 1);
            std::function<void()> peer;
#if defined(KZR_BENCH_HAVE_OPENCV)
            Peer* p = MakePeer(d, f.k / 2, 0);
            const cv::Mat one = cv::Mat::ones(1, 1, CV_32F);
            peer = [p, one] { cv::sepFilter2D(p->region, p->dst, CV_32F, p->kernel, one); };
#endif
            RowFn fn = b.second;
            cases.push_back({Label(f.name, f.k, 1), b.first, (long long)kWidth * kHeight, Bytes(d),
                             [=] { fn(d->src, d->srcStep, d->dst, d->dstStep, kWidth, kHeight, Last(d), d->kW); },
                             peer});
        }
    }
    for (const OneD& f : columns) {
        const int ch = f.ch;
        for (auto& b : kzrbench::Builds<ColumnFn>(f.name)) {
            Data* d = Make(ch, 1, f.k);
            std::function<void()> peer;
#if defined(KZR_BENCH_HAVE_OPENCV)
            Peer* p = MakePeer(d, 0, f.k / 2);
            const cv::Mat one = cv::Mat::ones(1, 1, CV_32F);
            peer = [p, one] { cv::sepFilter2D(p->region, p->dst, CV_32F, one, p->kernel); };
#endif
            ColumnFn fn = b.second;
            cases.push_back({Label(f.name, 1, f.k), b.first, (long long)kWidth * kHeight, Bytes(d),
                             [=] { fn(d->src, d->srcStep, kWidth, kHeight, Last(d), d->kH, d->dst, d->dstStep); },
                             peer});
        }
    }
    kzrbench::NamePeers(cases, "OpenCV");
}
