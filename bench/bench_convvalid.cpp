// Valid 2-D convolution of a 1024x1024 image with 5x5 (direct filter),
// 15x15 and 63x63 kernels (FFT tiles), at one thread and at the library's
// thread count, on the processor's best build. With OpenCV present the same
// data go through filter2D (a correlation: the kernel is flipped) over the
// valid region of the image, in the same process; the ratio is OpenCV's
// time over ours.
#include <string>
#include <vector>

#include "kzr.h"
#include "bench_filter.h"
#include "kzrbench.h"

#if defined(KZR_BENCH_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const int kSide = 1024;

typedef KzrStatusCode (*ConvFn)(const float*, int, KzrRoiSize, const float*, int, KzrRoiSize, float*, int);

// The image and a destination large enough for every kernel, made once.
struct Data {
    float* img;
    float* dst;
};
const Data& Get() {
    static Data d = [] {
        Data r;
        r.img = kzrsMalloc_32f(kSide * kSide);
        r.dst = kzrsMalloc_32f(kSide * kSide);
        for (unsigned i = 0; i < (unsigned)(kSide * kSide); ++i) r.img[i] = (float)(i * 7919u % 1000u) * 0.001f;
        return r;
    }();
    return d;
}

std::vector<float> Kernel(int k) {
    std::vector<float> v((size_t)k * k);
    for (size_t i = 0; i < v.size(); ++i) v[i] = 1.0f / (float)(i % 97 + 2);
    return v;
}

using benchfilter::AllThreads;
using benchfilter::Best;

}  // namespace

KZR_BENCH(convvalid) {
    std::string build;
    ConvFn fn;
    if (!Best("kzriConvValid_32f_C1R", &build, &fn)) return;
    for (int threads : {1, AllThreads()}) {
        const std::string t = threads == 1 ? " t1" : " tN";
        for (int k : {5, 15, 63}) {
            const std::vector<float> kern = Kernel(k);
            const int d = kSide - k + 1;
            kzrbench::Case c{"kzriConvValid_32f_C1R 1024x1024 " + std::to_string(k) + "x" + std::to_string(k) + t,
                             build, (long long)d * d, 4.0 * ((double)kSide * kSide + (double)d * d),
                             kzrbench::AtThreads(threads, [=] {
                                 const Data& m = Get();
                                 fn(m.img, 4 * kSide, {kSide, kSide}, kern.data(), 4 * k, {k, k}, m.dst, 4 * d);
                             }),
#if defined(KZR_BENCH_HAVE_OPENCV)
                             [=] {
                                 cv::setNumThreads(threads);
                                 const Data& m = Get();
                                 const cv::Mat image(kSide, kSide, CV_32F, m.img);
                                 cv::Mat flipped;
                                 cv::flip(cv::Mat(k, k, CV_32F, (void*)kern.data()), flipped, -1);
                                 // The valid region: every footprint lies inside the image.
                                 const cv::Mat src = image(cv::Rect(k / 2, k / 2, d, d));
                                 cv::Mat dst(d, d, CV_32F, m.dst, 4 * (size_t)d);
                                 cv::filter2D(src, dst, CV_32F, flipped);
                             }
#else
                             {}
#endif
            };
            c.peer = "OpenCV";
            c.threads = threads;
            cases.push_back(c);
        }
    }
}
