// Image copy, fill, transpose, borders, add and conversion: every build, at
// sizes around the streaming thresholds (1 MiB and the cache), next to
// memcpy/memset of the same bytes ("libc" rows and the ratio column of the
// copies) or the build's plain loop.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "kzr.h"
#include "kzrbench.h"

// Queues timing cases for single-channel float image routines, pairing each library call with a
// peer that does comparable work on the same two buffers. The first loop sweeps the shapes against
// libc copies and fills, and the later loops use the plain loop belonging to the same build, or
// memcpy for the wrapped border. Work is stored as closures in cases, so these capture sizes and
// function pointers by value. Buffer a is only read and b is the shared destination, so b holds
// whatever the previous case left there.
KZR_BENCH_REF_DECL(void, PlainImageSet, (float v, float* d, int step, int w, int h))
KZR_BENCH_REF_DECL(void, PlainImageAdd, (const float* s, int ss, float* d, int ds, int w, int h))
KZR_BENCH_REF_DECL(void, PlainImageTranspose, (const float* s, int ss, float* d, int ds, int w, int h))
KZR_BENCH_REF_DECL(void, PlainConvert8uAC4, (const float* s, int ss, uint8_t* d, int ds, int w, int h))

namespace {

using Case = kzrbench::Case;
using std::string;

// Every shape must fit in this size, since nothing checks it. The largest here, 2048x2048 floats,
// takes 16 MiB.
const size_t kBufBytes = (size_t)64 << 20;

// Allocates a slot on first use and keeps it for the life of the process, so closures may hold the
// raw pointer.
uint8_t* Buffer(int which) {
    static uint8_t* p[3] = {nullptr, nullptr, nullptr};
    if (p[which] == nullptr) {
        p[which] = (uint8_t*)aligned_alloc(64, kBufBytes);
        // Writing every byte also makes the pages resident before any timing.
        memset(p[which], 0x3C, kBufBytes);  // small positive floats
    }
    return p[which];
}

// Sizes are in one-float pixels, while pad is in bytes: 1000 wide with pad 96 gives a step of 4 *
// 1000 + 96 = 4096.
struct Shape {
    int w, h, pad;  // pad: bytes added to every row step (0: dense)
};

// Dense squares around 1 MiB and up to beyond the cache, and rows with gaps.
const Shape kShapes[] = {{256, 256, 0},   {512, 511, 0},   {512, 512, 0},  {724, 724, 0},
                         {1024, 1024, 0}, {2048, 2048, 0}, {1000, 1000, 96}};

string Label(const char* f, const Shape& s) { return string(f) + (s.pad ? "+gap" : ""); }

// memcpy of the same rows.
void CopyRows(const uint8_t* s, int ss, uint8_t* d, int ds, size_t rowBytes, int h) {
    // Dense images go down as one block, so libc sees the full size and can choose its large-copy
    // path. With gaps it only ever sees one row at a time.
    if ((size_t)ss == rowBytes && (size_t)ds == rowBytes) {
        memcpy(d, s, rowBytes * h);
        return;
    }
    for (int y = 0; y < h; ++y) memcpy(d + (size_t)y * ds, s + (size_t)y * ss, rowBytes);
}

// Appends c with its peer named.
void Add(std::vector<Case>& cases, Case c, const char* peer) {
    c.peer = peer;
    cases.push_back(std::move(c));
}

}  // namespace

KZR_BENCH(image) {
    uint8_t* const a = Buffer(0);
    uint8_t* const b = Buffer(1);
    typedef KzrStatusCode (*CopyFn)(const float*, int, float*, int, KzrRoiSize);
    typedef KzrStatusCode (*SetFn)(float, float*, int, KzrRoiSize);
    typedef KzrStatusCode (*AddFn)(const float*, int, float*, int, KzrRoiSize);
    typedef KzrStatusCode (*WrapFn)(const float*, int, KzrRoiSize, float*, int, KzrRoiSize, int, int);
    typedef KzrStatusCode (*CvtFn)(const float*, int, uint8_t*, int, KzrRoiSize, KzrRoundingMode);

    for (const Shape& s : kShapes) {
        // The step includes the padding and rb below does not, so gap bytes are neither copied nor
        // counted.
        const int step = 4 * s.w + s.pad;
        const KzrRoiSize roi{s.w, s.h};
        const long long n = (long long)s.w * s.h;
        const size_t rb = 4 * (size_t)s.w;
        // s is a reference, but capturing by value copies the Shape it refers to, so the closure
        // outlives the loop.
        auto memcpyRows = [=] { CopyRows(a, step, b, step, rb, s.h); };
        cases.push_back({Label("memcpy", s), "libc", n, 8.0 * n, memcpyRows, {}});
        cases.push_back({Label("memset", s), "libc", n, 4.0 * n, [=] {
                             for (int y = 0; y < s.h; ++y) memset(b + (size_t)y * step, 0, rb);
                         }, {}});
        for (auto& f : kzrbench::Builds<CopyFn>("kzriCopy_32f_C1R"))
            Add(cases, {Label("kzriCopy_32f_C1R", s), f.first, n, 8.0 * n,
                        [=] { f.second((const float*)a, step, (float*)b, step, roi); }, memcpyRows},
                "memcpy");
        // Filling with 0.0f, whose bytes are all zero, lets memset produce the same result.
        for (auto& f : kzrbench::Builds<SetFn>("kzriSet_32f_C1R"))
            Add(cases, {Label("kzriSet_32f_C1R", s), f.first, n, 4.0 * n,
                        [=] { f.second(0.0f, (float*)b, step, roi); },
                        [=] { for (int y = 0; y < s.h; ++y) memset(b + (size_t)y * step, 0, rb); }},
                "memset");
        // The transpose next to a copy of the same bytes.
        const int tstep = 4 * s.h + s.pad;
        // A destination row holds s.h floats, hence tstep, while roi stays the source size. For
        // 512x511 the source step is 2048 bytes and the destination step 2044.
        for (auto& f : kzrbench::Builds<CopyFn>("kzriTranspose_32f_C1R"))
            Add(cases, {Label("kzriTranspose_32f_C1R", s), f.first, n, 8.0 * n,
                        [=] { f.second((const float*)a, step, (float*)b, tstep, roi); }, memcpyRows},
                "memcpy");
    }
    // The transpose's plain loop, for the strip and block paths.
    for (const Shape& s : {Shape{512, 512, 0}, Shape{1024, 1024, 0}, Shape{1000, 1000, 96}}) {
        const int step = 4 * s.w + s.pad, tstep = 4 * s.h + s.pad;
        const long long n = (long long)s.w * s.h;
        // bld carries the build name into the peer, so the plain loop comes from the same build as
        // the function timed.
        for (auto& f : kzrbench::Builds<CopyFn>("kzriTranspose_32f_C1R"))
            cases.push_back({Label("Transpose vs loop", s), f.first, n, 8.0 * n,
                             [=] { f.second((const float*)a, step, (float*)b, tstep, KzrRoiSize{s.w, s.h}); },
                             [=, bld = f.first] {
                                 KZR_BENCH_REF(bld, PlainImageTranspose)((const float*)a, step, (float*)b, tstep,
                                                                          s.w, s.h);
                             }});
    }
    // Fill next to the build's plain loop, around the streaming thresholds.
    for (const Shape& s : {Shape{256, 511, 0}, Shape{256, 513, 0}, Shape{256, 1025, 0}, Shape{2048, 2048, 0}}) {
        // At 1024 bytes a row, 511 and 513 rows fall either side of 512 KiB, and 1025 rows is just
        // over 1 MiB.
        const long long n = (long long)s.w * s.h;
        for (auto& f : kzrbench::Builds<SetFn>("kzriSet_32f_C1R"))
            cases.push_back({Label("Set vs loop", s), f.first, n, 4.0 * n,
                             [=] { f.second(1.0f, (float*)b, 4 * s.w, KzrRoiSize{s.w, s.h}); },
                             [=, bld = f.first] { KZR_BENCH_REF(bld, PlainImageSet)(1.0f, (float*)b, 4 * s.w, s.w, s.h); }});
    }
    // In-place add (threads below AVX), wrapped border, 8u AC4 conversion.
    for (const Shape& s : {Shape{256, 256, 0}, Shape{1024, 1024, 0}}) {
        const int step = 4 * s.w;
        const long long n = (long long)s.w * s.h;
        const KzrRoiSize roi{s.w, s.h};
        // Twelve bytes a pixel: two floats read and one written. b is both input and output, so
        // its values change from run to run.
        for (auto& f : kzrbench::Builds<AddFn>("kzriAdd_32f_C1IR"))
            cases.push_back({"kzriAdd_32f_C1IR", f.first, n, 12.0 * n,
                             [=] { f.second((const float*)a, step, (float*)b, step, roi); },
                             [=, bld = f.first] {
                                 KZR_BENCH_REF(bld, PlainImageAdd)((const float*)a, step, (float*)b, step, s.w, s.h);
                             }});
        // The 16, 16 offsets leave 16 pixels on all four sides, so 256x256 becomes 288x288. Work
        // is counted in destination pixels, and the memcpy peer moves that many floats.
        const int bw = s.w + 32, bh = s.h + 32;
        const long long nb = (long long)bw * bh;
        for (auto& f : kzrbench::Builds<WrapFn>("kzriCopyWrapBorder_32f_C1R"))
            Add(cases, {"kzriCopyWrapBorder_32f_C1R", f.first, nb, 8.0 * nb,
                        [=] { f.second((const float*)a, step, roi, (float*)b, 4 * bw, KzrRoiSize{bw, bh}, 16, 16); },
                        [=] { memcpy(b, a, 4 * (size_t)nb); }},
                "memcpy");
        // Four floats make one pixel here, so the width is divided by 4: 256 floats are 64 pixels.
        // n still counts floats, each 4 bytes read and 1 written.
        const KzrRoiSize quarter{s.w / 4, s.h};
        for (auto& f : kzrbench::Builds<CvtFn>("kzriConvert_32f8u_AC4R"))
            cases.push_back({"kzriConvert_32f8u_AC4R", f.first, n, 5.0 * n,
                             [=] { f.second((const float*)a, step, b, s.w, quarter, 1); },
                             [=, bld = f.first] {
                                 KZR_BENCH_REF(bld, PlainConvert8uAC4)((const float*)a, step, b, s.w, s.w / 4, s.h);
                             }});
    }
}
