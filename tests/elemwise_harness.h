// Test harness for element-wise kernels (conversions, thresholds): runs a
// kernel over many lengths and placements of its vectors and compares every
// result byte for byte with precomputed expected elements.
//
// Each vector is placed at a chosen offset from a 16-byte boundary, after 16
// canary bytes and followed by canary bytes up to the next 16-byte boundary,
// which is the start of an inaccessible page: a write outside the vector
// changes a canary, a read more than 15 bytes past it faults, and the
// placement whose vector ends at the page catches any read past the end.
// Source offsets are swept against a destination at offset 0 and
// destination offsets against a source at offset 0 (with an odd pair), which
// covers every peel count and every pairing of the main loops.
#ifndef ELEMWISE_HARNESS_H
#define ELEMWISE_HARNESS_H

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "kzrtest.h"

namespace elemtest {

// Vectors placed at the end of one guarded region, reused placement after
// placement: `bytes` bytes at `offset` from a 16-byte boundary, with 16
// canary bytes before them and canary bytes after them up to the next
// 16-byte boundary, where the inaccessible page begins.
class Arena {
public:
    explicit Arena(size_t maxBytes) : region_(maxBytes + 48) {
        end_ = static_cast<unsigned char*>(region_.data()) + maxBytes + 48;
    }
    void* Place(size_t bytes, size_t offset) {
        bytes_ = bytes;
        tail_ = (16 - (offset + bytes) % 16) % 16;
        start_ = end_ - tail_ - bytes;
        memset(start_ - 16, kCanary, 16 + bytes + tail_);
        return start_;
    }
    bool CanariesIntact() const {
        for (const unsigned char* p = start_ - 16; p < start_; ++p)
            if (*p != kCanary) return false;
        for (const unsigned char* p = start_ + bytes_; p < end_; ++p)
            if (*p != kCanary) return false;
        return true;
    }

private:
    static constexpr unsigned char kCanary = 0xA5;
    kzrtest::GuardedRegion region_;
    unsigned char* end_ = nullptr;
    unsigned char* start_ = nullptr;
    size_t bytes_ = 0, tail_ = 0;
};

// Lengths that cover every tail of the kernels' blocks and a few main-loop
// turns, and a long one.
inline std::vector<int> SweepLengths() {
    std::vector<int> lens;
    for (int n = 1; n <= 40; ++n) lens.push_back(n);
    for (int n : {63, 64, 65, 127, 200}) lens.push_back(n);
    lens.push_back(kzrtest::ReducedData() ? 700 : 5000);
    return lens;
}

// Byte offsets from a 16-byte boundary for an element of `size` bytes: every
// multiple of the element size below 16, and one odd offset for elements
// wider than a byte (such pointers are not aligned to their element; the
// kernels must still work).
inline std::vector<size_t> Offsets(size_t size) {
    std::vector<size_t> v;
    for (size_t o = 0; o < 16; o += size) v.push_back(o);
    if (size > 1) v.push_back(3);
    return v;
}

// First differing element of `n` elements of `size` bytes, or -1.
inline long FirstDifference(const void* got, const void* want, size_t n, size_t size) {
    const unsigned char* g = static_cast<const unsigned char*>(got);
    const unsigned char* w = static_cast<const unsigned char*>(want);
    for (size_t i = 0; i < n; ++i)
        if (memcmp(g + i * size, w + i * size, size) != 0) return (long)i;
    return -1;
}

// Bytes of one element as hex, for messages.
inline std::string HexBytes(const void* p, size_t size) {
    std::string s;
    const unsigned char* b = static_cast<const unsigned char*>(p);
    char buf[4];
    for (size_t i = size; i-- > 0;) {
        snprintf(buf, sizeof buf, "%02x", b[i]);
        s += buf;
    }
    return s;
}

// Runs call(src, dst, len) over the sweep: the first `len` elements of
// `src` in, `want` (element i the expected result for src[i]) out. With
// `inPlace` the source vector itself is passed as the destination too.
// Stops at the first failure.
template <class S, class D, class Call>
void Sweep(const std::string& label, const std::vector<S>& src, const std::vector<D>& want, Call call,
           bool inPlace = false, std::vector<int> lens = SweepLengths()) {
    ASSERT_EQ(src.size(), want.size());
    int maxLen = 0;
    for (int len : lens) maxLen = len > maxLen ? len : maxLen;
    Arena as((size_t)maxLen * sizeof(S)), ad((size_t)maxLen * sizeof(D));
    for (int len : lens) {
        if ((size_t)len > src.size()) continue;
        const size_t sb = (size_t)len * sizeof(S), db = (size_t)len * sizeof(D);
        std::vector<std::pair<size_t, size_t>> places;
        if (inPlace) {
            for (size_t o : Offsets(sizeof(S))) places.push_back({o, o});
        } else {
            for (size_t os : Offsets(sizeof(S))) places.push_back({os, 0});
            for (size_t od : Offsets(sizeof(D))) places.push_back({0, od});
            places.push_back({3, 7});
        }
        // Ending at the guard page.
        places.push_back({(16 - sb % 16) % 16, (16 - db % 16) % 16});
        for (auto& pl : places) {
            if (inPlace && pl.first != pl.second) continue;
            void* ps = as.Place(sb, pl.first);
            void* pd = ad.Place(db, pl.second);
            memcpy(ps, src.data(), sb);
            memset(pd, 0x5A, db);
            const S* s = static_cast<const S*>(ps);
            D* d = inPlace ? static_cast<D*>(ps) : static_cast<D*>(pd);
            call(s, d, len);
            const long bad = FirstDifference(d, want.data(), (size_t)len, sizeof(D));
            ASSERT_EQ(-1, bad) << label << " len " << len << " src+" << pl.first << " dst+"
                               << pl.second << (inPlace ? " in place" : "") << ": element " << bad
                               << " of source " << HexBytes(&src[bad < 0 ? 0 : bad], sizeof(S))
                               << " is " << HexBytes(d + (bad < 0 ? 0 : bad), sizeof(D))
                               << ", expected " << HexBytes(&want[bad < 0 ? 0 : bad], sizeof(D));
            ASSERT_TRUE(as.CanariesIntact() && ad.CanariesIntact())
                << label << " len " << len << ": wrote outside its vectors";
            if (!inPlace) {
                ASSERT_EQ(0, memcmp(ps, src.data(), sb)) << label << ": source written";
            }
        }
    }
}

// Bit patterns to and from floating-point values through memory, never
// through the x87 unit (which would quieten signalling NaNs on i386).
template <class To, class From>
inline To BitCast(const From& v) {
    static_assert(sizeof(To) == sizeof(From), "same size");
    To t;
    memcpy(&t, &v, sizeof t);
    return t;
}
inline float F32(uint32_t u) { return kzrtest::FromBits(u); }
inline uint32_t Bits32(float f) { return kzrtest::Bits(f); }
inline double F64(uint64_t u) { return BitCast<double>(u); }
inline uint64_t Bits64(double d) { return BitCast<uint64_t>(d); }

}  // namespace elemtest

#endif  // ELEMWISE_HARNESS_H
