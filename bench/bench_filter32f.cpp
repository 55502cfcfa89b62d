// Float-kernel filters on a 1920x1080 region: 2-D kernels 3x3 to 11x11 for
// one, three and four channels, row and column kernels of 3, 7 and 15 taps,
// at one thread and at the library's thread count on the processor's best
// build, and at one thread on every other build. With OpenCV present the same
// data go through filter2D and sepFilter2D (one-tap other direction, kernels
// flipped) in the same process, checked once to agree; the ratio is OpenCV's
// time over ours. The other builds' peer is OpenCV held to their instruction
// level (the driver runs those rows in a child process).
#include <string>
#include <vector>

#include "kzr.h"
#include "bench_filter.h"
#include "kzrbench.h"

namespace {

const int kW = 1920, kH = 1080;
const int kMargin = 16;  // footprint room around the region (kernels up to 15 wide)

typedef KzrStatusCode (*Fn2D)(const float*, int, float*, int, KzrRoiSize, const float*, KzrRoiSize, KzrAnchor);
typedef KzrStatusCode (*Fn1D)(const float*, int, float*, int, KzrRoiSize, const float*, int, int);

// One image of `ch` floats per pixel with a margin, and its destination;
// made once per channel count.
struct Images {
    int ch;
    int srcStep, dstStep;
    float* src;  // first pixel of the region (margin all around)
    float* dst;
    float* srcBase;
};
Images& Get(int ch) {
    static Images all[5];
    Images& im = all[ch];
    if (im.src == nullptr) {
        im.ch = ch;
        const int rowFloats = (kW + 2 * kMargin) * ch;
        im.srcStep = rowFloats * 4;
        im.dstStep = kW * ch * 4;
        im.srcBase = kzrsMalloc_32f(rowFloats * (kH + 2 * kMargin));
        im.dst = kzrsMalloc_32f(kW * ch * kH);
        for (unsigned i = 0; i < (unsigned)(rowFloats * (kH + 2 * kMargin)); ++i)
            im.srcBase[i] = (float)(i * 7919u % 1000u) * 0.001f;
        im.src = im.srcBase + kMargin * rowFloats + kMargin * ch;
    }
    return im;
}

std::vector<float> Kernel(int n) {
    std::vector<float> k(n);
    for (int i = 0; i < n; ++i) k[i] = 1.0f / (float)(i + 2);
    return k;
}

// The peer's view of the region of `ch` channels.
benchfilter::View ViewOf(int ch) {
    const Images& im = Get(ch);
    return {im.src, im.srcStep, im.dst, im.dstStep, kW, kH, ch, benchfilter::k32f, benchfilter::k32f, kMargin};
}

}  // namespace

KZR_BENCH(filter32f) {
    const char* names2D[] = {"kzriFilter_32f_C1R", "kzriFilter_32f_C3R", "kzriFilter_32f_C4R"};
    const int chs[] = {1, 3, 4};
    // The best build at one thread and at all threads, then the others at one.
    for (const auto& run : benchfilter::Runs(names2D[0])) {
        for (int l = 0; l < 3; ++l) {
            Fn2D fn;
            if (!benchfilter::Find(names2D[l], run.build, &fn)) continue;
            const int ch = chs[l];
            for (int k : {3, 5, 7, 11})
                cases.push_back(benchfilter::TwoDCase(names2D[l], run.build, run.threads, {kW, kH},
                                                      8.0 * kW * kH * ch, fn, k, Kernel(k * k),
                                                      [=] { return ViewOf(ch); }));
        }
        // Separable forms, one channel: the row filter against sepFilter2D
        // with a one-tap column kernel, the column filter the other way.
        for (int row = 1; row >= 0; --row) {
            const char* name = row ? "kzriFilterRow_32f_C1R" : "kzriFilterColumn_32f_C1R";
            Fn1D fn;
            if (!benchfilter::Find(name, run.build, &fn)) continue;
            for (int k : {3, 7, 15})
                cases.push_back(benchfilter::SepCase(name, run.build, run.threads, {kW, kH}, 8.0 * kW * kH, fn, row,
                                                     k, Kernel(k), [] { return ViewOf(1); }));
        }
    }
}
