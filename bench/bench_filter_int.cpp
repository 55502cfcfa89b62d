// Integer-image filters with float kernels on a 1920x1080 region: 2-D
// kernels 3x3, 5x5 and 7x7 for 8u images of one, three and four channels
// and one-channel 16s and 16u images, and 7-tap row and column kernels for
// one-channel 8u images, at one thread and at the library's thread count on
// the processor's best build, and at one thread on every other build. With
// OpenCV present the same data go through filter2D and sepFilter2D (one-tap
// other direction, kernels flipped) in the same process, checked once to
// agree within 1; the ratio is OpenCV's time over ours. The other builds'
// peer is OpenCV held to their instruction level (the driver runs those rows
// in a child process).
#include <stdint.h>

#include <string>
#include <vector>

#include "kzr.h"
#include "bench_filter.h"
#include "kzrbench.h"

namespace {

const int kW = 1920, kH = 1080;
const int kMargin = 8;  // footprint room around the region (kernels up to 7 wide)

// One source image with a margin and its destination, per sample type and
// channel count; made once.
struct Images {
    int srcStep = 0, dstStep = 0;
    uint8_t* src = nullptr;  // first pixel of the region
    uint8_t* dst = nullptr;
};
template <class T>
Images& Get(int ch) {
    static Images all[5];
    Images& im = all[ch];
    if (im.src == nullptr) {
        const int rowElems = (kW + 2 * kMargin) * ch;
        im.srcStep = rowElems * (int)sizeof(T);
        im.dstStep = kW * ch * (int)sizeof(T);
        const int rows = kH + 2 * kMargin;
        uint8_t* base = reinterpret_cast<uint8_t*>(kzrsMalloc_32f((im.srcStep * rows + 3) / 4));
        im.dst = reinterpret_cast<uint8_t*>(kzrsMalloc_32f((im.dstStep * kH + 3) / 4));
        T* s = reinterpret_cast<T*>(base);
        for (unsigned i = 0; i < (unsigned)(rowElems * rows); ++i) s[i] = (T)(i * 7919u % (sizeof(T) == 1 ? 256u : 4000u));
        im.src = base + kMargin * im.srcStep + kMargin * ch * (int)sizeof(T);
    }
    return im;
}

// A smoothing kernel of n taps summing to one.
std::vector<float> Kernel(int n) {
    std::vector<float> k(n);
    float s = 0.0f;
    for (int i = 0; i < n; ++i) s += k[i] = 1.0f / (float)(i + 2);
    for (float& t : k) t /= s;
    return k;
}

typedef KzrStatusCode (*Fn2D)(const void*, int, void*, int, KzrRoiSize, const float*, KzrRoiSize, KzrAnchor);
typedef KzrStatusCode (*Fn1D)(const void*, int, void*, int, KzrRoiSize, const float*, int, int);

struct Form2D {
    const char* name;
    int ch;
    int bytes;
    bool sign;
};

Images& ImagesOf(const Form2D& f) { return f.bytes == 1 ? Get<uint8_t>(f.ch) : Get<uint16_t>(f.ch); }

// The peer's view of a form's region.
benchfilter::View ViewOf(const Form2D& f) {
    const Images& im = ImagesOf(f);
    const benchfilter::Depth d = f.bytes == 1 ? benchfilter::k8u : f.sign ? benchfilter::k16s : benchfilter::k16u;
    return {im.src, im.srcStep, im.dst, im.dstStep, kW, kH, f.ch, d, d, kMargin};
}

}  // namespace

KZR_BENCH(filter_int) {
    const Form2D forms[] = {{"kzriFilter32f_8u_C1R", 1, 1, false},
                            {"kzriFilter32f_8u_C3R", 3, 1, false},
                            {"kzriFilter32f_8u_C4R", 4, 1, false},
                            {"kzriFilter32f_16s_C1R", 1, 2, true},
                            {"kzriFilter32f_16u_C1R", 1, 2, false}};
    for (const auto& run : benchfilter::Runs(forms[0].name)) {
        for (const Form2D& f : forms) {
            Fn2D fn;
            if (!benchfilter::Find(f.name, run.build, &fn)) continue;
            for (int k : {3, 5, 7})
                cases.push_back(benchfilter::TwoDCase(f.name, run.build, run.threads, {kW, kH},
                                                      2.0 * kW * kH * f.ch * f.bytes, fn, k, Kernel(k * k),
                                                      [=] { return ViewOf(f); }));
        }
        // Separable forms, one channel 8u, 7 taps: the row filter against
        // sepFilter2D with a one-tap column kernel, the column filter the
        // other way.
        for (int row = 1; row >= 0; --row) {
            const char* name = row ? "kzriFilterRow32f_8u_C1R" : "kzriFilterColumn32f_8u_C1R";
            const Form2D f = {name, 1, 1, false};
            Fn1D fn;
            if (!benchfilter::Find(name, run.build, &fn)) continue;
            cases.push_back(benchfilter::SepCase(name, run.build, run.threads, {kW, kH}, 2.0 * kW * kH, fn, row, 7,
                                                 Kernel(7), [=] { return ViewOf(f); }));
        }
    }
}
