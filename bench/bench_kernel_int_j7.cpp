// AVX integer 2-D kernel drivers on a 1920x1080 band, called directly with
// the whole region as one band (one thread): 8u, 8u to 16s, 16u and 16s one
// channel and 8u three channels, kernels 3x3 to 11x11. With OpenCV present
// the same data go through filter2D (same source and destination types) in
// the same process; the ratio is OpenCV's time over ours.
#include <stdint.h>
#include <string.h>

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
const int kMargin = 8;  // footprint room on every side (kernels up to 17 wide)

typedef void (*Fn)(const void*, int, int, int, const float*, int, int, int, void*, int, float*);

// A source image with a margin and a destination, of `bytes`-byte samples
// and `ch` channels; made once per form.
struct Images {
    int ch, srcBytes, dstBytes;
    int srcStep, dstStep;
    uint8_t* srcBase;
    uint8_t* src;  // first pixel of the region
    uint8_t* dst;
    float* acc;
};
Images& Get(int ch, int srcBytes, int dstBytes) {
    static Images all[4][3][3];
    Images& im = all[ch][srcBytes][dstBytes];
    if (im.src == nullptr) {
        im.ch = ch, im.srcBytes = srcBytes, im.dstBytes = dstBytes;
        const int rowPixels = kW + 2 * kMargin;
        im.srcStep = rowPixels * ch * srcBytes;
        im.dstStep = kW * ch * dstBytes;
        const int n = im.srcStep * (kH + 2 * kMargin);
        im.srcBase = reinterpret_cast<uint8_t*>(kzrsMalloc_32f((n + 3) / 4));
        for (int i = 0; i < n; ++i) im.srcBase[i] = (uint8_t)((i * 7919u) >> 3);
        if (srcBytes == 2)  // 16-bit samples of moderate size, as images hold
            for (int i = 1; i < n; i += 2) im.srcBase[i] &= 0x3f;
        im.src = im.srcBase + kMargin * im.srcStep + kMargin * ch * srcBytes;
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

#if defined(KZR_BENCH_HAVE_OPENCV)
int CvDepth(int bytes, bool isSigned) { return bytes == 1 ? (isSigned ? CV_8S : CV_8U) : (isSigned ? CV_16S : CV_16U); }
#endif

struct Form {
    const char* name;
    int ch, srcBytes, dstBytes;
    bool srcSigned, dstSigned;
    std::vector<int> sizes;
};

}  // namespace

KZR_BENCH(kernel_int_j7) {
    const Form forms[] = {
        {"ownFilter32f_8u_C1R_j7z7", 1, 1, 1, false, false, {3, 5, 7, 11}},
        {"ownFilter32f_8u16s_C1R_j7z7", 1, 1, 2, false, true, {5}},
        {"ownFilter32f_16u_C1R_j7z7", 1, 2, 2, false, false, {5}},
        {"ownFilter32f_16s_C1R_j7z7", 1, 2, 2, true, true, {3, 5, 7}},
        {"ownFilter32f_8u_C3R_j7z7", 3, 1, 1, false, false, {3, 5, 7}},
    };
    for (const Form& f : forms) {
        auto builds = kzrbench::Builds<Fn>(f.name);
        if (builds.empty()) continue;
        const Fn fn = builds.back().second;
        for (int k : f.sizes) {
            const std::vector<float> kern = Kernel(k * k);
            const Form form = f;
            cases.push_back(
                {std::string(f.name) + " " + std::to_string(k) + "x" + std::to_string(k), builds.back().first,
                 (long long)kW * kH, (double)kW * kH * f.ch * (f.srcBytes + f.dstBytes),
                 [=] {
                     const Images& im = Get(form.ch, form.srcBytes, form.dstBytes);
                     const uint8_t* s = im.src - (size_t)(k / 2) * im.srcStep - (size_t)(k / 2) * form.ch * form.srcBytes;
                     fn(s, im.srcStep, kW, kH, kern.data() + k * k - 1, k, k, k, im.dst, im.dstStep, im.acc);
                 },
#if defined(KZR_BENCH_HAVE_OPENCV)
                 [=] {
                     cv::setNumThreads(1);
                     const Images& im = Get(form.ch, form.srcBytes, form.dstBytes);
                     const cv::Mat src(kH, kW, CV_MAKETYPE(CvDepth(form.srcBytes, form.srcSigned), form.ch), im.src,
                                       im.srcStep);
                     cv::Mat dst(kH, kW, CV_MAKETYPE(CvDepth(form.dstBytes, form.dstSigned), form.ch), im.dst,
                                 im.dstStep);
                     cv::filter2D(src, dst, dst.depth(), cv::Mat(k, k, CV_32F, (void*)kern.data()));
                 }
#else
                 {}
#endif
                });
        }
    }
}
