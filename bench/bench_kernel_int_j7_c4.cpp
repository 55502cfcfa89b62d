// AVX four-channel and 32s 2-D kernel drivers on a 1920x1080 region, called
// directly with the whole region as one band (one thread). The four-channel
// cases compare with OpenCV's filter2D at one thread (same source and
// destination types), when present; the 32s one-channel cases with a plain
// double-precision loop of the same sums (bench/ref_kernel_int_j7_c4.cpp).
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "kzr.h"
#include "kzrbench.h"

#if defined(KZR_BENCH_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

KZR_BENCH_REF_DECL(void, RefFilter32s_C1,
                   (const int32_t* src, int sstep, int w, int h, const float* last, int kW, int kH, int32_t* dst,
                    int dstep))

namespace {

const int kWidth = 1920, kHeight = 1080;
const int kPad = 8;  // footprint room around the region (kernels up to 17 wide)

typedef void (*Fn)(const void*, int, int, int, const float*, int, int, int, void*, int, void*);

// Source (region plus a margin), destination and accumulator row of one
// sample form, made on first use and kept for the process.
struct Planes {
    int ch = 0, sb = 0, db = 0;
    int srcStep = 0, dstStep = 0;
    std::vector<uint8_t> src, dst;
    std::vector<double> acc;  // room for float and double rows
    const uint8_t* Origin(int k) const {  // footprint origin of a k x k kernel centred on pixel (0, 0)
        return src.data() + (size_t)(kPad - k / 2) * srcStep + (size_t)(kPad - k / 2) * ch * sb;
    }
    uint8_t* Region() { return src.data() + (size_t)kPad * srcStep + (size_t)kPad * ch * sb; }
};

Planes& PlanesFor(int ch, int sb, int db) {
    static std::unique_ptr<Planes> made[5][5][5];
    std::unique_ptr<Planes>& p = made[ch][sb][db];
    if (!p) {
        p.reset(new Planes);
        p->ch = ch, p->sb = sb, p->db = db;
        p->srcStep = (kWidth + 2 * kPad) * ch * sb;
        p->dstStep = kWidth * ch * db;
        p->src.resize((size_t)p->srcStep * (kHeight + 2 * kPad));
        uint32_t r = 12345;
        for (size_t i = 0; i < p->src.size(); ++i) {
            r = r * 1103515245u + 12345u;
            p->src[i] = (uint8_t)(r >> 16);
        }
        if (sb > 1)  // moderate magnitudes in the top byte of every sample, as images hold
            for (size_t i = sb - 1; i < p->src.size(); i += sb) p->src[i] &= 0x3f;
        p->dst.resize((size_t)p->dstStep * kHeight);
        p->acc.resize((size_t)kWidth * ch);
    }
    return *p;
}

std::vector<float> Taps(int k) {
    std::vector<float> t((size_t)k * k);
    for (int i = 0; i < k * k; ++i) t[i] = 1.0f / (float)(i + 2) - 0.1f;
    return t;
}

struct Form {
    const char* name;
    int ch, sb, db;
    int cvSrc, cvDst;  // OpenCV depths (-1: no peer)
    std::vector<int> sizes;
};

#if defined(KZR_BENCH_HAVE_OPENCV)
void CvFilter(Planes& p, int cvSrc, int cvDst, const std::vector<float>& taps, int k) {
    cv::setNumThreads(1);
    const cv::Mat s(kHeight, kWidth, CV_MAKETYPE(cvSrc, p.ch), p.Region(), p.srcStep);
    cv::Mat d(kHeight, kWidth, CV_MAKETYPE(cvDst, p.ch), p.dst.data(), p.dstStep);
    cv::filter2D(s, d, cvDst, cv::Mat(k, k, CV_32F, (void*)taps.data()));
}
#endif

}  // namespace

KZR_BENCH(kernel_int_j7_c4) {
#if defined(KZR_BENCH_HAVE_OPENCV)
    const int u8 = CV_8U, s16 = CV_16S, u16 = CV_16U;
#else
    const int u8 = 0, s16 = 0, u16 = 0;
#endif
    const Form forms[] = {
        {"ownFilter32f_8u_C4R_j7z7", 4, 1, 1, u8, u8, {3, 5, 7}},
        {"ownFilter32f_8u_AC4R_j7z7", 4, 1, 1, -1, -1, {5}},
        {"ownFilter32f_16s_C4R_j7z7", 4, 2, 2, s16, s16, {3, 5}},
        {"ownFilter32f_16u_C4R_j7z7", 4, 2, 2, u16, u16, {5}},
        {"ownFilter32f_32s_C1R_j7z7", 1, 4, 4, -1, -1, {3, 5, 9}},
        {"ownFilter32f_32s_C4R_j7z7", 4, 4, 4, -1, -1, {5}},
    };
    for (const Form& f : forms) {
        const auto builds = kzrbench::Builds<Fn>(f.name);
        if (builds.empty()) continue;
        const Fn fn = builds.back().second;
        const std::string build = builds.back().first;
        for (int k : f.sizes) {
            const std::vector<float> taps = Taps(k);
            const Form form = f;
            std::function<void()> peer;
#if defined(KZR_BENCH_HAVE_OPENCV)
            if (form.cvSrc >= 0)
                peer = [=] { CvFilter(PlanesFor(form.ch, form.sb, form.db), form.cvSrc, form.cvDst, taps, k); };
#endif
            if (form.ch == 1 && form.sb == 4)
                peer = [=] {
                    Planes& p = PlanesFor(form.ch, form.sb, form.db);
                    KZR_BENCH_REF(build, RefFilter32s_C1)(reinterpret_cast<const int32_t*>(p.Origin(k)), p.srcStep / 4,
                                                          kWidth, kHeight, taps.data() + k * k - 1, k, k,
                                                          reinterpret_cast<int32_t*>(p.dst.data()), p.dstStep / 4);
                };
            cases.push_back({std::string(f.name) + " " + std::to_string(k) + "x" + std::to_string(k), build,
                             (long long)kWidth * kHeight, (double)kWidth * kHeight * f.ch * (f.sb + f.db),
                             [=] {
                                 Planes& p = PlanesFor(form.ch, form.sb, form.db);
                                 fn(p.Origin(k), p.srcStep, kWidth, kHeight, taps.data() + k * k - 1, k, k, k,
                                    p.dst.data(), p.dstStep, p.acc.data());
                             },
                             peer});
            if (form.ch == 1 && form.sb == 4) cases.back().peer = "loop";
        }
    }
    kzrbench::NamePeers(cases, "OpenCV");
}
