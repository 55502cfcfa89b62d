// Helpers shared by the filter tests: one call form for the 2-D, row and
// column entries of every build and the walk over a destination that checks
// its samples, alpha and row tails. (The thread-split check is kzrtest's.)
#ifndef TEST_FILTER_H
#define TEST_FILTER_H

#include <string.h>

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
