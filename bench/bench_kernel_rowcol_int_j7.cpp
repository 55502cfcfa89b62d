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
#include "bench_filter.h"
#include "kzrbench.h"

namespace {

const int kW = 1920, kH = 1080;
const int kMargin = 8;  // footprint room on every side (kernels up to 17 taps)

typedef void (*Fn)(const void*, int, int, int, const float*, int, void*, int, float*);

struct Form {
    const char* name;
    bool column;
    int ch, bytes;
    benchfilter::Depth depth;
    std::vector<int> sizes;
};

const benchfilter::Band& Get(const Form& f) { return benchfilter::GetBand(kW, kH, kMargin, f.ch, f.bytes, f.bytes); }

}  // namespace

KZR_BENCH(kernel_rowcol_int_j7) {
    using benchfilter::k16s;
    using benchfilter::k16u;
    using benchfilter::k8u;
    const Form forms[] = {
        {"ownFilterRow32f_8u_C1R_j7z7", false, 1, 1, k8u, {3, 7, 15}},
        {"ownFilterRow32f_16u_C1R_j7z7", false, 1, 2, k16u, {3, 7, 15}},
        {"ownFilterRow32f_16s_C1R_j7z7", false, 1, 2, k16s, {3, 7, 15}},
        {"ownFilterRow32f_8u_C3R_j7z7", false, 3, 1, k8u, {7}},
        {"ownFilterRow32f_8u_C4R_j7z7", false, 4, 1, k8u, {7}},
        {"ownFilterColumn32f_8u_C1R_j7z7", true, 1, 1, k8u, {3, 7, 15}},
        {"ownFilterColumn32f_16u_C1R_j7z7", true, 1, 2, k16u, {3, 7, 15}},
        {"ownFilterColumn32f_16s_C1R_j7z7", true, 1, 2, k16s, {3, 7, 15}},
        {"ownFilterColumn32f_8u_AC4R_j7z7", true, 4, 1, k8u, {7}},
    };
    for (const Form& f : forms) {
        auto builds = kzrbench::Builds<Fn>(f.name);
        if (builds.empty()) continue;
        const Fn fn = builds.back().second;
        for (int k : f.sizes) {
            const std::vector<float> kern = benchfilter::MixedTaps(k);
            const Form form = f;
            cases.push_back(
                {std::string(f.name) + " k" + std::to_string(k), builds.back().first, (long long)kW * kH,
                 2.0 * kW * kH * f.ch * f.bytes,
                 [=] {
                     const benchfilter::Band& im = Get(form);
                     // Column kernels take elements: the four-channel form is
                     // four elements per pixel.
                     const uint8_t* s = form.column ? im.src - (size_t)(k / 2) * im.srcStep
                                                    : im.src - (size_t)(k / 2) * form.ch * form.bytes;
                     const int width = form.column ? kW * form.ch : kW;
                     fn(s, im.srcStep, width, kH, kern.data() + k - 1, k, im.dst, im.dstStep, im.acc);
                 },
                 benchfilter::Peer(1, form.column ? benchfilter::Shape::Column : benchfilter::Shape::Row, k, kern,
                                   [=]() -> benchfilter::View {
                                       const benchfilter::Band& im = Get(form);
                                       return {im.src, im.srcStep, im.dst, im.dstStep, kW, kH, form.ch, form.depth,
                                               form.depth};
                                   })});
        }
    }
    kzrbench::NamePeers(cases, "OpenCV");
}
