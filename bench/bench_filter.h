// Helpers shared by the filter benchmarks: the processor's best build of a
// function, the library's thread count at start-up, a case run at a given
// thread count, the OpenCV peer of a filter case, and the source and
// destination bands of the kernel benchmarks.
#ifndef BENCH_FILTER_H
#define BENCH_FILTER_H

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "kzr.h"
#include "kzrbench.h"

#if defined(KZR_BENCH_HAVE_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace benchfilter {

// The best build of `name` this processor runs.
template <class Fn>
bool Best(const char* name, std::string* build, Fn* fn) {
    auto all = kzrbench::Builds<Fn>(name);
    if (all.empty()) return false;
    *build = all.back().first;
    *fn = all.back().second;
    return true;
}

using kzrbench::AllThreads;
using kzrbench::AtThreads;

// Sample depths, numbered as OpenCV numbers them.
enum Depth { k8u = 0, k8s = 1, k16u = 2, k16s = 3, k32f = 5 };

// A region as the peer sees it: first pixels, byte steps, size, channels
// and the source's and destination's depths.
struct View {
    const void* src;
    int srcStep;
    void* dst;
    int dstStep;
    int width, height, ch;
    Depth srcDepth, dstDepth;
};

// The kernel of a case: k x k taps, or k taps along a row or a column.
enum class Shape { TwoD, Row, Column };

// The OpenCV peer of a filter case: at `threads` OpenCV threads, filter2D
// with the k x k kernel, or sepFilter2D with the k taps one way and a
// one-tap kernel the other, from where()'s source to its destination (of
// the destination's depth). Empty without OpenCV.
template <class Where>
std::function<void()> Peer(int threads, Shape shape, int k, const std::vector<float>& kern, Where where) {
#if defined(KZR_BENCH_HAVE_OPENCV)
    return [=] {
        cv::setNumThreads(threads);
        const View v = where();
        const cv::Mat src(v.height, v.width, CV_MAKETYPE(v.srcDepth, v.ch), const_cast<void*>(v.src), v.srcStep);
        cv::Mat dst(v.height, v.width, CV_MAKETYPE(v.dstDepth, v.ch), v.dst, v.dstStep);
        if (shape == Shape::TwoD) {
            cv::filter2D(src, dst, v.dstDepth, cv::Mat(k, k, CV_32F, (void*)kern.data()));
        } else {
            const cv::Mat taps(1, k, CV_32F, (void*)kern.data());
            const cv::Mat one = cv::Mat::ones(1, 1, CV_32F);
            const bool row = shape == Shape::Row;
            cv::sepFilter2D(src, dst, v.dstDepth, row ? taps : one, row ? one : taps);
        }
    };
#else
    (void)threads, (void)shape, (void)k, (void)kern, (void)where;
    return {};
#endif
}

// " t1" or " tN": a case's name at `threads` threads.
inline std::string ThreadTag(int threads) { return threads == 1 ? " t1" : " tN"; }

// A public 2-D filter case "name KxK tN": fn over the roi of where()'s
// region with the k x k kernel anchored at its centre, at `threads` threads,
// against its peer.
template <class S, class D, class Where>
kzrbench::Case TwoDCase(const char* name, const std::string& build, int threads, KzrRoiSize roi, double bytes,
                        KzrStatusCode (*fn)(const S*, int, D*, int, KzrRoiSize, const float*, KzrRoiSize, KzrAnchor),
                        int k, const std::vector<float>& kern, Where where) {
    const std::string size = std::to_string(k);
    return {std::string(name) + " " + size + "x" + size + ThreadTag(threads), build,
            (long long)roi.width * roi.height, bytes, AtThreads(threads, [=] {
                const View v = where();
                fn(static_cast<const S*>(v.src), v.srcStep, static_cast<D*>(v.dst), v.dstStep, roi, kern.data(),
                   {k, k}, {k / 2, k / 2});
            }),
            Peer(threads, Shape::TwoD, k, kern, where)};
}

// A public row (row true) or column filter case "name kK tN": fn over the
// roi of where()'s region with k taps anchored at the middle one, at
// `threads` threads, against its peer.
template <class S, class D, class Where>
kzrbench::Case SepCase(const char* name, const std::string& build, int threads, KzrRoiSize roi, double bytes,
                       KzrStatusCode (*fn)(const S*, int, D*, int, KzrRoiSize, const float*, int, int), bool row,
                       int k, const std::vector<float>& kern, Where where) {
    return {std::string(name) + " k" + std::to_string(k) + ThreadTag(threads), build,
            (long long)roi.width * roi.height, bytes, AtThreads(threads, [=] {
                const View v = where();
                fn(static_cast<const S*>(v.src), v.srcStep, static_cast<D*>(v.dst), v.dstStep, roi, kern.data(), k,
                   k / 2);
            }),
            Peer(threads, row ? Shape::Row : Shape::Column, k, kern, where)};
}

// A band of the kernel benchmarks: `ch` channels, source samples of
// `srcBytes` bytes with `margin` pixels on every side, a destination of
// `dstBytes`-byte samples and one accumulator row; made once per form.
struct Band {
    int srcStep, dstStep;
    uint8_t* src;  // first pixel of the region
    uint8_t* dst;
    float* acc;
};
inline const Band& GetBand(int width, int height, int margin, int ch, int srcBytes, int dstBytes) {
    static std::map<std::tuple<int, int, int, int, int, int>, Band> all;
    const auto key = std::make_tuple(width, height, margin, ch, srcBytes, dstBytes);
    auto it = all.find(key);
    if (it != all.end()) return it->second;
    Band b;
    b.srcStep = (width + 2 * margin) * ch * srcBytes;
    b.dstStep = width * ch * dstBytes;
    const int n = b.srcStep * (height + 2 * margin);
    uint8_t* base = reinterpret_cast<uint8_t*>(kzrsMalloc_32f((n + 3) / 4));
    for (int i = 0; i < n; ++i) base[i] = (uint8_t)((i * 7919u) >> 3);
    if (srcBytes == 2)  // 16-bit samples of moderate size, as images hold
        for (int i = 1; i < n; i += 2) base[i] &= 0x3f;
    b.src = base + margin * b.srcStep + margin * ch * srcBytes;
    b.dst = reinterpret_cast<uint8_t*>(kzrsMalloc_32f((b.dstStep * height + 3) / 4));
    b.acc = kzrsMalloc_32f(width * ch);
    return all.emplace(key, b).first->second;
}

// n taps of both signs for the kernel benchmarks.
inline std::vector<float> MixedTaps(int n) {
    std::vector<float> k(n);
    for (int i = 0; i < n; ++i) k[i] = 1.0f / (float)(i + 2) - 0.1f;
    return k;
}

}  // namespace benchfilter

#endif  // BENCH_FILTER_H
