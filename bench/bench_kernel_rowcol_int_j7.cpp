// AVX integer row and column kernels on a 1920x1080 band, called directly with
// the whole region as one band (one thread): 8u, 16u and 16s one channel with
// kernels of 3, 7 and 15 taps, and the 8u three- and four-channel row and the
// 8u alpha-keeping column kernels with 7 taps. With OpenCV present the same
// data go through sepFilter2D (same source and destination types, a one-tap
// kernel in the other direction) in the same process; the ratio is OpenCV's
// time over ours.
#include <stdint.h>

#include <string>
#include <vector>

#include "kzr.h"
#include "kzrbench.h"

#if defined(KZR_BENCH_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const int kW = 1920, kH = 1080;
const int kMargin = 8;  // footprint room on every side (kernels up to 17 taps)

typedef void (*Fn)(const void*, int, int, int, const float*, int, void*, int, float*);

// A source image with a margin and a destination of `bytes`-byte samples and
// `ch` channels; made once per form.
struct Images {
    int srcStep, dstStep;
    uint8_t* src;  // first pixel of the region
    uint8_t* dst;
    float* acc;
};
const Images& Get(int ch, int bytes) {
    static Images all[5][3];
    Images& im = all[ch][bytes];
    if (im.src == nullptr) {
        im.srcStep = (kW + 2 * kMargin) * ch * bytes;
        im.dstStep = kW * ch * bytes;
        const int n = im.srcStep * (kH + 2 * kMargin);
        uint8_t* base = reinterpret_cast<uint8_t*>(kzrsMalloc_32f((n + 3) / 4));
        for (int i = 0; i < n; ++i) base[i] = (uint8_t)((i * 7919u) >> 3);
        if (bytes == 2)  // 16-bit samples of moderate size, as images hold
            for (int i = 1; i < n; i += 2) base[i] &= 0x3f;
        im.src = base + kMargin * im.srcStep + kMargin * ch * bytes;
        im.dst = reinterpret_cast<uint8_t*>(kzrsMalloc_32f((im.dstStep * kH + 3) / 4));
        im.acc = kzrsMalloc_32f(kW * ch);
    }
    return im;
}

std::vector<float> Kernel(int n) {
    std::vector<float> k(n);
    for (int i = 0; i < n; ++i) k[i] = 1.0f / (float)(i + 2) - 0.1f;
    return k;
}

struct Form {
    const char* name;
    bool column;
    int ch, bytes, cvDepth;  // cvDepth: 0 8u, 2 16u, 3 16s
    std::vector<int> sizes;
};

}  // namespace

KZR_BENCH(kernel_rowcol_int_j7) {
    const Form forms[] = {
        {"ownFilterRow32f_8u_C1R_j7z7", false, 1, 1, 0, {3, 7, 15}},
        {"ownFilterRow32f_16u_C1R_j7z7", false, 1, 2, 2, {3, 7, 15}},
        {"ownFilterRow32f_16s_C1R_j7z7", false, 1, 2, 3, {3, 7, 15}},
        {"ownFilterRow32f_8u_C3R_j7z7", false, 3, 1, 0, {7}},
        {"ownFilterRow32f_8u_C4R_j7z7", false, 4, 1, 0, {7}},
        {"ownFilterColumn32f_8u_C1R_j7z7", true, 1, 1, 0, {3, 7, 15}},
        {"ownFilterColumn32f_16u_C1R_j7z7", true, 1, 2, 2, {3, 7, 15}},
        {"ownFilterColumn32f_16s_C1R_j7z7", true, 1, 2, 3, {3, 7, 15}},
        {"ownFilterColumn32f_8u_AC4R_j7z7", true, 4, 1, 0, {7}},
    };
    for (const Form& f : forms) {
        auto builds = kzrbench::Builds<Fn>(f.name);
        if (builds.empty()) continue;
        const Fn fn = builds.back().second;
        for (int k : f.sizes) {
            const std::vector<float> kern = Kernel(k);
            const Form form = f;
            cases.push_back(
                {std::string(f.name) + " k" + std::to_string(k), builds.back().first, (long long)kW * kH,
                 2.0 * kW * kH * f.ch * f.bytes,
                 [=] {
                     const Images& im = Get(form.ch, form.bytes);
                     // Column kernels take elements: the four-channel form is
                     // four elements per pixel.
                     const uint8_t* s = form.column ? im.src - (size_t)(k / 2) * im.srcStep
                                                    : im.src - (size_t)(k / 2) * form.ch * form.bytes;
                     const int width = form.column ? kW * form.ch : kW;
                     fn(s, im.srcStep, width, kH, kern.data() + k - 1, k, im.dst, im.dstStep, im.acc);
                 },
#if defined(KZR_BENCH_HAVE_OPENCV)
                 [=] {
                     cv::setNumThreads(1);
                     const Images& im = Get(form.ch, form.bytes);
                     const int type = CV_MAKETYPE(form.cvDepth, form.ch);
                     const cv::Mat src(kH, kW, type, im.src, im.srcStep);
                     cv::Mat dst(kH, kW, type, im.dst, im.dstStep);
                     const cv::Mat taps(1, k, CV_32F, (void*)kern.data());
                     const cv::Mat one = cv::Mat::ones(1, 1, CV_32F);
                     cv::sepFilter2D(src, dst, form.cvDepth, form.column ? one : taps, form.column ? taps : one);
                 }
#else
                 {}
#endif
                });
        }
    }
}
