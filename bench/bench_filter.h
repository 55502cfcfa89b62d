// Helpers shared by the filter benchmarks: the processor's best build of a
// function, the library's thread count at start-up, a case run at a given
// thread count, the OpenCV peer of a filter case and the check that both
// agree, the instruction level the peer of an SSE build is held to, and the
// source and destination bands of the kernel benchmarks.
#ifndef BENCH_FILTER_H
#define BENCH_FILTER_H

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <cmath>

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

// The build `build` of `name`, when exported and runnable here.
template <class Fn>
bool Find(const char* name, const std::string& build, Fn* fn) {
    for (auto& b : kzrbench::Builds<Fn>(name))
        if (b.first == build) {
            *fn = b.second;
            return true;
        }
    return false;
}

// The runs of a family of public filters: its best build at one thread and
// at the library's thread count, then every other build at one thread.
struct Run {
    std::string build;
    int threads;
};
template <class Fn = void*>
std::vector<Run> Runs(const char* name) {
    const auto all = kzrbench::Builds<Fn>(name);
    std::vector<Run> runs;
    if (all.empty()) return runs;
    runs.push_back({all.back().first, 1});
    if (AllThreads() > 1) runs.push_back({all.back().first, AllThreads()});
    for (size_t i = all.size() - 1; i-- > 0;) runs.push_back({all[i].first, 1});
    return runs;
}

// Sample depths, numbered as OpenCV numbers them.
enum Depth { k8u = 0, k8s = 1, k16u = 2, k16s = 3, k32f = 5 };

// A region as the peer sees it: first pixels, byte steps, size, channels,
// the source's and destination's depths, and the source pixels readable
// around the region on every side (0: the peer extrapolates its border).
struct View {
    const void* src;
    int srcStep;
    void* dst;
    int dstStep;
    int width, height, ch;
    Depth srcDepth, dstDepth;
    int margin = 0;
};

inline int DepthBytes(Depth d) { return d == k8u || d == k8s ? 1 : d == k32f ? 4 : 2; }

// The kernel of a case: k x k taps, or k taps along a row or a column.
enum class Shape { TwoD, Row, Column };

// The OpenCV peer of a filter case: at `threads` OpenCV threads, filter2D
// with the k x k kernel, or sepFilter2D with the k taps one way and a
// one-tap kernel the other, from where()'s source to its destination (of
// the destination's depth). Ours convolves and filter2D correlates, so the
// peer gets the kernel flipped; with the default (centre) anchor both then
// read the same footprint for odd k. With a margin the peer's source is the
// region inside the larger image, so it reads the same neighbours as ours.
// Empty without OpenCV.
template <class Where>
std::function<void()> Peer(int threads, Shape shape, int k, const std::vector<float>& kern, Where where) {
#if defined(KZR_BENCH_HAVE_OPENCV)
    cv::Mat flipped;
    if (shape == Shape::TwoD) cv::flip(cv::Mat(k, k, CV_32F, (void*)kern.data()), flipped, -1);
    else cv::flip(cv::Mat(1, k, CV_32F, (void*)kern.data()), flipped, 1);
    return [=] {
        cv::setNumThreads(threads);
        const View v = where();
        const int type = CV_MAKETYPE(v.srcDepth, v.ch), m = v.margin;
        const uint8_t* origin = static_cast<const uint8_t*>(v.src) - (ptrdiff_t)m * v.srcStep -
                                (ptrdiff_t)m * v.ch * DepthBytes(v.srcDepth);
        const cv::Mat whole(v.height + 2 * m, v.width + 2 * m, type, const_cast<uint8_t*>(origin), v.srcStep);
        const cv::Mat src = whole(cv::Rect(m, m, v.width, v.height));
        cv::Mat dst(v.height, v.width, CV_MAKETYPE(v.dstDepth, v.ch), v.dst, v.dstStep);
        if (shape == Shape::TwoD) {
            cv::filter2D(src, dst, v.dstDepth, flipped);
        } else {
            const cv::Mat one = cv::Mat::ones(1, 1, CV_32F);
            const bool row = shape == Shape::Row;
            cv::sepFilter2D(src, dst, v.dstDepth, row ? flipped : one, row ? one : flipped);
        }
    };
#else
    (void)threads, (void)shape, (void)k, (void)kern, (void)where;
    return {};
#endif
}

// Checks once that ours and the peer write the same destination: float
// results within taps x 2^-20 of the larger magnitude, integer results within
// 1 (both round their float sums, in their own order and tie rule).
template <class Where>
std::function<std::string()> Agreement(std::function<void()> ours, std::function<void()> peer, int taps,
                                       Where where) {
    if (!peer) return {};
    return [=]() -> std::string {
        const View v = where();
        const size_t rowBytes = (size_t)v.width * v.ch * DepthBytes(v.dstDepth);
        std::vector<uint8_t> mine(rowBytes * v.height), theirs(rowBytes * v.height);
        auto copy = [&](std::vector<uint8_t>& to) {
            for (int y = 0; y < v.height; ++y)
                memcpy(to.data() + y * rowBytes, static_cast<const uint8_t*>(v.dst) + (size_t)y * v.dstStep, rowBytes);
        };
        ours();
        copy(mine);
        peer();
        copy(theirs);
        const long long n = (long long)v.width * v.ch * v.height;
        switch (v.dstDepth) {
            case k8u: return kzrbench::Within(kzrbench::Compare(mine.data(), theirs.data(), n), 1.0);
            case k8s: return kzrbench::Within(kzrbench::Compare((const int8_t*)mine.data(), (const int8_t*)theirs.data(), n), 1.0);
            case k16u: return kzrbench::Within(kzrbench::Compare((const uint16_t*)mine.data(), (const uint16_t*)theirs.data(), n), 1.0);
            case k16s: return kzrbench::Within(kzrbench::Compare((const int16_t*)mine.data(), (const int16_t*)theirs.data(), n), 1.0);
            case k32f: {
                const float* a = (const float*)mine.data();
                const float* b = (const float*)theirs.data();
                double big = 0;
                for (long long i = 0; i < n; ++i) big = std::max(big, (double)std::fabs(b[i]));
                return kzrbench::Within(kzrbench::Compare(a, b, n), taps * std::ldexp(std::max(big, 1.0), -20));
            }
        }
        return "unknown depth";
    };
}

// " t1" or " tN": a case's name at `threads` threads.
inline std::string ThreadTag(int threads) { return threads == 1 ? " t1" : " tN"; }

// A public filter case's peer name, thread count and the check against its
// peer.
template <class Where>
kzrbench::Case Finish(kzrbench::Case c, int threads, int taps, Where where) {
    c.threads = threads;
    if (c.reference) {
        c.peer = "OpenCV";
        c.check = Agreement(c.run, c.reference, taps, where);
    }
    return c;
}

// A public 2-D filter case "name KxK tN": fn over the roi of where()'s
// region with the k x k kernel anchored at its centre, at `threads` threads,
// against its peer.
template <class S, class D, class Where>
kzrbench::Case TwoDCase(const char* name, const std::string& build, int threads, KzrRoiSize roi, double bytes,
                        KzrStatusCode (*fn)(const S*, int, D*, int, KzrRoiSize, const float*, KzrRoiSize, KzrAnchor),
                        int k, const std::vector<float>& kern, Where where) {
    const std::string size = std::to_string(k);
    kzrbench::Case c{std::string(name) + " " + size + "x" + size + ThreadTag(threads), build,
                     (long long)roi.width * roi.height, bytes, AtThreads(threads, [=] {
                         const View v = where();
                         fn(static_cast<const S*>(v.src), v.srcStep, static_cast<D*>(v.dst), v.dstStep, roi,
                            kern.data(), {k, k}, {k / 2, k / 2});
                     }),
                     Peer(threads, Shape::TwoD, k, kern, where)};
    return Finish(c, threads, k * k, where);
}

// A public row (row true) or column filter case "name kK tN": fn over the
// roi of where()'s region with k taps anchored at the middle one, at
// `threads` threads, against its peer.
template <class S, class D, class Where>
kzrbench::Case SepCase(const char* name, const std::string& build, int threads, KzrRoiSize roi, double bytes,
                       KzrStatusCode (*fn)(const S*, int, D*, int, KzrRoiSize, const float*, int, int), bool row,
                       int k, const std::vector<float>& kern, Where where) {
    kzrbench::Case c{std::string(name) + " k" + std::to_string(k) + ThreadTag(threads), build,
                     (long long)roi.width * roi.height, bytes, AtThreads(threads, [=] {
                         const View v = where();
                         fn(static_cast<const S*>(v.src), v.srcStep, static_cast<D*>(v.dst), v.dstStep, roi,
                            kern.data(), k, k / 2);
                     }),
                     Peer(threads, row ? Shape::Row : Shape::Column, k, kern, where)};
    return Finish(c, threads, k, where);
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
