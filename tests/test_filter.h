// Helpers shared by the filter tests: one call form for the 2-D, row and
// column entries of every build, the thread-split check and the walk over a
// destination that checks its samples, alpha and row tails.
#ifndef TEST_FILTER_H
#define TEST_FILTER_H

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "kzrtest.h"

namespace filttest {

enum class Form { TwoD, Row, Column };

typedef KzrStatusCode (*Fn2D)(const void*, int, void*, int, KzrRoiSize, const float*, KzrRoiSize, KzrAnchor);
typedef KzrStatusCode (*Fn1D)(const void*, int, void*, int, KzrRoiSize, const float*, int, int);

// One build's export of a filter entry (`Entry` names it and gives its
// form), called in the 2-D terms of every form: a row filter has one kernel
// row, a column filter one kernel column.
template <class Entry>
struct Callable {
    Entry entry;
    kzrtest::Build build;
    void* fn;
    KzrStatusCode operator()(const void* s, int ss, void* d, int ds, KzrRoiSize roi, const float* k, int kW, int kH,
                             int ax, int ay) const {
        if (entry.form == Form::TwoD) return reinterpret_cast<Fn2D>(fn)(s, ss, d, ds, roi, k, {kW, kH}, {ax, ay});
        if (entry.form == Form::Row) return reinterpret_cast<Fn1D>(fn)(s, ss, d, ds, roi, k, kW, ax);
        return reinterpret_cast<Fn1D>(fn)(s, ss, d, ds, roi, k, kH, ay);
    }
};

// Every build this processor runs of every entry in `entries`.
template <class Entry, size_t N>
std::vector<Callable<Entry>> AllCallables(const Entry (&entries)[N]) {
    std::vector<Callable<Entry>> out;
    for (const Entry& e : entries)
        for (auto& b : kzrtest::Builds<void*>(e.name)) out.push_back({e, b.build, b.fn});
    return out;
}

// The build-prefixed name, for messages.
template <class Entry>
std::string Label(const Callable<Entry>& c) {
    return std::string(c.build.name) + "_" + c.entry.name;
}

// Runs `run`, which filters into the `bytes` bytes at `dst` (filled with
// 0x5a before each run), at one to nine library threads (under emulation
// and the checkers 1, 2, 3, 5, 7 and 9) and, natively when `many`, at 100
// (more threads than rows), each time under a round-up control with the
// caller's own divide-by-zero flag set (no filter raises it). The results
// must agree bit for bit with the one-thread result; the control bits and
// the caller's flag come back, and where MXCSR acts as on the processor
// every count leaves the flags the one-thread call left. Returns the MXCSR
// the one-thread call left.
inline uint32_t ExpectSameAtThreadCounts(bool many, uint8_t* dst, size_t bytes,
                                         const std::function<KzrStatusCode()>& run, const std::string& label) {
    const uint32_t kFlags = 0x3f, kCallerFlag = 0x4;
    int saved;
    kzrGetNumThreads(&saved);
    kzrtest::MxcsrScope scope;
    const uint32_t csr = ((kzrtest::GetMxcsr() & ~(0x6000u | kFlags)) | 0x4000u) | kCallerFlag;
    std::vector<int> counts = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    if (kzrtest::ReducedData()) counts = {1, 2, 3, 5, 7, 9};
    else if (many) counts.push_back(100);
    std::vector<uint8_t> first;
    uint32_t firstCsr = 0;
    for (int threads : counts) {
        kzrSetNumThreads(threads);
        memset(dst, 0x5a, bytes);
        kzrtest::SetMxcsr(csr);
        EXPECT_EQ(kzrStsNoErr, run()) << label;
        const uint32_t after = kzrtest::GetMxcsr();
        kzrtest::SetMxcsr(csr);
        const std::string at = label + " threads " + std::to_string(threads);
        EXPECT_EQ(csr & ~kFlags, after & ~kFlags) << at;
        if (kzrtest::ExactFpEnvironment()) EXPECT_EQ(kCallerFlag, after & kCallerFlag) << at;
        std::vector<uint8_t> got(dst, dst + bytes);
        if (first.empty()) {
            first = got;
            firstCsr = after;
            continue;
        }
        EXPECT_TRUE(first == got) << at;
        if (kzrtest::ExactFpEnvironment()) EXPECT_EQ(firstCsr, after) << at << ": MXCSR";
    }
    kzrSetNumThreads(saved);
    return firstCsr;
}

// Checks a filtered destination of h rows of w pixels, `ch` samples of
// `bytes` bytes each, rows `step` bytes apart: `sample(row, x, y, c)` checks
// one sample and returns false after reporting a fault; the alpha samples
// (channel 3 when `alpha`) and the bytes past each row but the last must
// keep `fill`. Stops after five faults.
template <class Sample>
void CheckRows(const uint8_t* dst, int step, int w, int h, int ch, int bytes, bool alpha, uint8_t fill,
               const std::string& what, const Sample& sample) {
    const int most = 5;
    int bad = 0;
    for (int y = 0; y < h && bad < most; ++y) {
        const uint8_t* row = dst + (size_t)y * step;
        for (int x = 0; x < w && bad < most; ++x)
            for (int c = 0; c < ch && bad < most; ++c) {
                if (!(alpha && c == 3)) {
                    if (!sample(row, x, y, c)) ++bad;
                    continue;
                }
                const uint8_t* at = row + (size_t)(x * ch + c) * bytes;
                for (int b = 0; b < bytes; ++b)
                    if (at[b] != fill) {
                        ++bad, ADD_FAILURE() << what << " alpha written at " << x << "," << y;
                        break;
                    }
            }
        for (size_t i = (size_t)w * ch * bytes; i < (size_t)step && y + 1 < h; ++i)
            if (row[i] != fill) {
                ++bad, ADD_FAILURE() << what << " wrote past row " << y;
                break;
            }
    }
}

}  // namespace filttest

#endif  // TEST_FILTER_H
