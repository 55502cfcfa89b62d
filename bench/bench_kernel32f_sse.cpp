// Float filter kernels of the SSE builds called directly on a 1920x1080
// region at one thread: the SSSE3-tier 2-D kernels (j4, j5, j6) and the 2-D
// module (the SSE2 build's path for the same filters), one, three and four
// channels; the row and column modules (j2 .. j6). With OpenCV present the
// same data go through filter2D / sepFilter2D at one thread in the same
// process; the ratio is OpenCV's time over ours.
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
const int kMargin = 8;  // footprint room around the region (kernels up to 17 wide)

typedef void (*FastFn)(const float*, int, int, int, const float*, int, int, int, float*, int);
typedef int (*Mod2DFn)(const float*, int, float*, int, int, int, const float*, int, int, float*);
typedef int (*Mod1DFn)(const float*, int, float*, int, int, int, const float*, int, float*);

struct Images {
    int srcStep = 0, dstStep = 0;
    float* base = nullptr;  // footprint origin of a kernel up to 2 * kMargin + 1 wide
    float* dst = nullptr;
};
// One 16-byte aligned image of `ch` floats per pixel (steps multiples of 64
// bytes) and its destination, made once per channel count.
Images& Get(int ch) {
    static Images all[5];
    Images& im = all[ch];
    if (im.base == nullptr) {
        const int rowFloats = ((kW + 2 * kMargin) * ch + 15) & ~15;
        im.srcStep = rowFloats * 4;
        im.dstStep = ((kW * ch + 15) & ~15) * 4;
        im.base = kzrsMalloc_32f(rowFloats * (kH + 2 * kMargin));
        im.dst = kzrsMalloc_32f(im.dstStep / 4 * kH);
        for (int i = 0; i < rowFloats * (kH + 2 * kMargin); ++i) im.base[i] = (float)((i * 7919) % 1000) * 0.001f;
    }
    return im;
}
// Footprint origin of a k x k kernel centred on the region.
const float* Origin(const Images& im, int ch, int k) {
    const int off = kMargin - k / 2;
    return im.base + (size_t)off * (im.srcStep / 4) + (size_t)off * ch;
}

std::vector<float> Kernel(int n) {
    std::vector<float> k(n);
    for (int i = 0; i < n; ++i) k[i] = 1.0f / (float)(i + 2);
    return k;
}

std::function<void()> Peer2D(int ch, int k, std::vector<float> kern) {
#if defined(KZR_BENCH_HAVE_OPENCV)
    return [=] {
        cv::setNumThreads(1);
        Images& im = Get(ch);
        const cv::Mat src(kH, kW, CV_32FC(ch), const_cast<float*>(Origin(im, ch, k)) + (k / 2) * (im.srcStep / 4 + ch),
                          im.srcStep);
        cv::Mat dst(kH, kW, CV_32FC(ch), im.dst, im.dstStep);
        cv::filter2D(src, dst, CV_32F, cv::Mat(k, k, CV_32F, (void*)kern.data()));
    };
#else
    (void)ch, (void)k, (void)kern;
    return {};
#endif
}

std::function<void()> PeerSep(bool row, int k, std::vector<float> kern) {
#if defined(KZR_BENCH_HAVE_OPENCV)
    return [=] {
        cv::setNumThreads(1);
        Images& im = Get(1);
        const cv::Mat src(kH, kW, CV_32F, const_cast<float*>(Origin(im, 1, 1)), im.srcStep);
        cv::Mat dst(kH, kW, CV_32F, im.dst, im.dstStep);
        const cv::Mat taps(1, k, CV_32F, (void*)kern.data()), one = cv::Mat::ones(1, 1, CV_32F);
        cv::sepFilter2D(src, dst, CV_32F, row ? taps : one, row ? one : taps);
    };
#else
    (void)row, (void)k, (void)kern;
    return {};
#endif
}

}  // namespace

KZR_BENCH(kernel32f_sse) {
    const int chs[] = {1, 3, 4};
    const char* fast[] = {"ownFilter_32f_C1R_j4z4", "ownFilter_32f_C3R_j4z4", "ownFilter_32f_C4R_j4z4"};
    const char* module[] = {"ownFilter_32f_C1R", "ownFilter_32f_C3R", "ownFilter_32f_C4R"};
    for (int l = 0; l < 3; ++l) {
        const int ch = chs[l];
        for (int k : {3, 5, 7, 11, 17}) {
            if (ch != 1 && k != 5) continue;
            const std::vector<float> kern = Kernel(k * k);
            const std::string size = " " + std::to_string(k) + "x" + std::to_string(k);
            const double bytes = 8.0 * kW * kH * ch;
            for (auto& b : kzrbench::Builds<FastFn>(fast[l])) {
                FastFn fn = b.second;
                cases.push_back({fast[l] + size, b.first, (long long)kW * kH, bytes,
                                 [=] {
                                     Images& im = Get(ch);
                                     fn(Origin(im, ch, k), im.srcStep, kW, kH, kern.data() + k * k - 4, k, k, k,
                                        im.dst, im.dstStep);
                                 },
                                 Peer2D(ch, k, kern)});
            }
            for (auto& b : kzrbench::Builds<Mod2DFn>(module[l])) {
                if (b.first != "j2") continue;  // the SSE2 build's path; j4..j6 take the kernel above
                Mod2DFn fn = b.second;
                cases.push_back({module[l] + size, b.first, (long long)kW * kH, bytes,
                                 [=] {
                                     static float* buf = kzrsMalloc_32f(4 * 17 * 17);
                                     Images& im = Get(ch);
                                     fn(Origin(im, ch, k), im.srcStep, im.dst, im.dstStep, kW, kH,
                                        kern.data() + k * k - 1, k, k, buf);
                                 },
                                 Peer2D(ch, k, kern)});
            }
        }
    }
    for (int row = 1; row >= 0; --row) {
        const char* name = row ? "ownFilterRow_32f_C1R" : "ownFilterColumn_32f_C1R";
        for (int k : {3, 7, 15}) {
            const std::vector<float> kern = Kernel(k);
            for (auto& b : kzrbench::Builds<Mod1DFn>(name)) {
                if (b.first == "j7") continue;
                Mod1DFn fn = b.second;
                cases.push_back({std::string(name) + " k" + std::to_string(k), b.first, (long long)kW * kH,
                                 8.0 * kW * kH,
                                 [=] {
                                     static float* buf = kzrsMalloc_32f(4 * 64);
                                     Images& im = Get(1);
                                     fn(Origin(im, 1, 1), im.srcStep, im.dst, im.dstStep, kW, kH,
                                        kern.data() + k - 1, k, buf);
                                 },
                                 PeerSep(row != 0, k, kern)});
            }
        }
    }
    kzrbench::NamePeers(cases, "OpenCV");
}
