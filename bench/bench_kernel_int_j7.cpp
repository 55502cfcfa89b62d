// AVX integer 2-D kernel drivers on a 1920x1080 band, called directly with
// the whole region as one band (one thread): 8u, 8u to 16s, 16u and 16s one
// channel and 8u three channels, kernels 3x3 to 11x11. With OpenCV present
// the same data go through filter2D (same source and destination types) in
// the same process; the ratio is OpenCV's time over ours.
#include <stdint.h>

#include <string>
#include <vector>

#include "kzr.h"
#include "bench_filter.h"
#include "kzrbench.h"

namespace {

const int kW = 1920, kH = 1080;
const int kMargin = 8;  // footprint room on every side (kernels up to 17 wide)

typedef void (*Fn)(const void*, int, int, int, const float*, int, int, int, void*, int, float*);

struct Form {
    const char* name;
    int ch, srcBytes, dstBytes;
    benchfilter::Depth srcDepth, dstDepth;
    std::vector<int> sizes;
};

const benchfilter::Band& Get(const Form& f) {
    return benchfilter::GetBand(kW, kH, kMargin, f.ch, f.srcBytes, f.dstBytes);
}

}  // namespace

KZR_BENCH(kernel_int_j7) {
    using benchfilter::k16s;
    using benchfilter::k16u;
    using benchfilter::k8u;
    const Form forms[] = {
        {"ownFilter32f_8u_C1R_j7z7", 1, 1, 1, k8u, k8u, {3, 5, 7, 11}},
        {"ownFilter32f_8u16s_C1R_j7z7", 1, 1, 2, k8u, k16s, {5}},
        {"ownFilter32f_16u_C1R_j7z7", 1, 2, 2, k16u, k16u, {5}},
        {"ownFilter32f_16s_C1R_j7z7", 1, 2, 2, k16s, k16s, {3, 5, 7}},
        {"ownFilter32f_8u_C3R_j7z7", 3, 1, 1, k8u, k8u, {3, 5, 7}},
    };
    for (const Form& f : forms) {
        auto builds = kzrbench::Builds<Fn>(f.name);
        if (builds.empty()) continue;
        const Fn fn = builds.back().second;
        for (int k : f.sizes) {
            const std::vector<float> kern = benchfilter::MixedTaps(k * k);
            const Form form = f;
            cases.push_back(
                {std::string(f.name) + " " + std::to_string(k) + "x" + std::to_string(k), builds.back().first,
                 (long long)kW * kH, (double)kW * kH * f.ch * (f.srcBytes + f.dstBytes),
                 [=] {
                     const benchfilter::Band& im = Get(form);
                     const uint8_t* s = im.src - (size_t)(k / 2) * im.srcStep - (size_t)(k / 2) * form.ch * form.srcBytes;
                     fn(s, im.srcStep, kW, kH, kern.data() + k * k - 1, k, k, k, im.dst, im.dstStep, im.acc);
                 },
                 benchfilter::Peer(1, benchfilter::Shape::TwoD, k, kern, [=]() -> benchfilter::View {
                     const benchfilter::Band& im = Get(form);
                     return {im.src, im.srcStep, im.dst, im.dstStep, kW, kH, form.ch, form.srcDepth, form.dstDepth};
                 })});
        }
    }
    kzrbench::NamePeers(cases, "OpenCV");
}
