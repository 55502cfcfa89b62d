// Vector zero, fill and copy: every entry and kernel of every build against
// the plain loop of its build, with memset/memcpy as the "libc" rows.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "kzr.h"
#include "kzrbench.h"

// The value comes first and the length last, counted in elements. PlainSet64c writes two 64-bit
// words per element.
KZR_BENCH_REF_DECL(void, PlainSet8, (uint8_t v, uint8_t* d, int n))
KZR_BENCH_REF_DECL(void, PlainSet16, (uint16_t v, uint16_t* d, int n))
KZR_BENCH_REF_DECL(void, PlainSet32, (uint32_t v, uint32_t* d, int n))
KZR_BENCH_REF_DECL(void, PlainSet64, (uint64_t v, uint64_t* d, int n))
KZR_BENCH_REF_DECL(void, PlainSet64c, (uint64_t re, uint64_t im, uint64_t* d, int n))
KZR_BENCH_REF_DECL(void, PlainCopy8, (const uint8_t* s, uint8_t* d, int n))
KZR_BENCH_REF_DECL(void, PlainCopy32, (const uint32_t* s, uint32_t* d, int n))

namespace {

const int kSizes[] = {256, 4096, 256 * 1024, 16 * 1024 * 1024};
// Equals the largest entry of kSizes times the widest element written, 256 MiB in all. A longer
// size or a wider element needs a larger value here.
const size_t kMaxBytes = (size_t)16 * 1024 * 1024 * 16;  // 16 Mi 16-byte elements

// 64-byte-aligned buffers, allocated on first use and kept.
uint8_t* Dst() {
    // The static is initialised once, so every case shares one destination. aligned_alloc wants a
    // size that is a multiple of the alignment, which this is.
    static uint8_t* p = (uint8_t*)aligned_alloc(64, kMaxBytes);
    return p;
}
uint8_t* Src() {
    static uint8_t* p = [] {
        // A quarter of the destination's size is enough because the widest element copied is 4
        // bytes: 16 Mi * 4 = 64 MiB. Copying wider elements would read past the end.
        uint8_t* q = (uint8_t*)aligned_alloc(64, kMaxBytes / 4);
        // Fresh memory from aligned_alloc has indeterminate contents, so it is filled before any
        // copy reads it.
        memset(q, 0x3C, kMaxBytes / 4);
        return q;
    }();
    return p;
}

using Case = kzrbench::Case;
using std::string;

// Cases for one function of every build: `call(fn, n)` runs the build's
// function, `plain(build, n)` its plain loop; elem bytes written per element,
// read as well when the function copies.
template <class Fn, class Call, class Plain>
void Add(std::vector<Case>& cases, const char* name, size_t elem, bool copies, Call call, Plain plain) {
    for (auto& b : kzrbench::Builds<Fn>(name)) {
        // The name and the pointer are copied into locals so that the lambdas capture them by
        // value and do not depend on the loop variable.
        const string build = b.first;
        const Fn fn = b.second;
        // A copy counts its bytes twice, once read and once written. At n = 256 a float copy gives
        // 2 * 4 * 256 = 2048 and a float fill 1024.
        for (int n : kSizes)
            cases.push_back({name, build, n, (copies ? 2.0 : 1.0) * elem * n, [=] { call(fn, n); },
                             [=] { plain(build, n); }});
    }
}

}  // namespace

KZR_BENCH(copy) {
    // Fetching the pointers here allocates both buffers at registration, 320 MiB together, so no
    // timed call pays for it. The lambdas below capture the pointers by value.
    uint8_t* const d = Dst();
    const uint8_t* const s = Src();
    // The types ending in E return a status and those ending in K return nothing.
    typedef KzrStatusCode (*ZeroE)(uint8_t*, int);
    typedef KzrStatusCode (*Zero32E)(float*, int);
    typedef KzrStatusCode (*SetE)(float, float*, int);
    typedef KzrStatusCode (*CopyE)(const uint8_t*, uint8_t*, int);
    typedef KzrStatusCode (*Copy32E)(const float*, float*, int);
    typedef void (*ZeroK)(uint8_t*, int);
    typedef void (*CopyK)(const uint8_t*, uint8_t*, int);
    typedef void (*Set8K)(uint8_t, uint8_t*, int);
    typedef void (*Set16K)(uint16_t, uint16_t*, int);
    typedef void (*Set32K)(int32_t, int32_t*, int);
    typedef void (*Set64K)(int64_t, int64_t*, int);
    typedef void (*Set64cK)(int64_t, int64_t, KzrComplex64s*, int);

    // Zeroing has no loop of its own: the plain fill with value 0 stands in. These helpers look up
    // the loop by build name on each call.
    auto zero8 = [d](const string& b, int n) { KZR_BENCH_REF(b, PlainSet8)(0, d, n); };
    auto zero32 = [d](const string& b, int n) { KZR_BENCH_REF(b, PlainSet32)(0, (uint32_t*)d, n); };
    // 0x3F800000 is the bit pattern of 1.0f, the value given to kzrsSet_32f below, so the loop and
    // the entry write identical bytes.
    auto set32 = [d](const string& b, int n) { KZR_BENCH_REF(b, PlainSet32)(0x3F800000u, (uint32_t*)d, n); };
    auto copy8 = [s, d](const string& b, int n) { KZR_BENCH_REF(b, PlainCopy8)(s, d, n); };
    auto copy32 = [s, d](const string& b, int n) {
        KZR_BENCH_REF(b, PlainCopy32)((const uint32_t*)s, (uint32_t*)d, n);
    };

    // libc baselines, next to the j2 plain loop.
    for (int n : kSizes) {
        // The libc rows belong to no build, so the reference has to name one explicitly. The _32f
        // rows handle four bytes per element to line up with the float functions at equal n.
        cases.push_back({"memset", "libc", n, 1.0 * n, [=] { memset(d, 0, n); }, [=] { zero8("j2", n); }});
        cases.push_back({"memset_32f", "libc", n, 4.0 * n, [=] { memset(d, 0, 4 * (size_t)n); },
                         [=] { zero32("j2", n); }});
        cases.push_back({"memcpy", "libc", n, 2.0 * n, [=] { memcpy(d, s, n); }, [=] { copy8("j2", n); }});
        cases.push_back({"memcpy_32f", "libc", n, 8.0 * n, [=] { memcpy(d, s, 4 * (size_t)n); },
                         [=] { copy32("j2", n); }});
    }

    // Each call lambda adapts the shared byte buffers to one signature, and the element size
    // passed before it must agree with that signature or the byte figures go wrong.
    Add<ZeroE>(cases, "kzrsZero_8u", 1, false, [d](ZeroE f, int n) { f(d, n); }, zero8);
    Add<Zero32E>(cases, "kzrsZero_32f", 4, false, [d](Zero32E f, int n) { f((float*)d, n); }, zero32);
    Add<SetE>(cases, "kzrsSet_32f", 4, false, [d](SetE f, int n) { f(1.0f, (float*)d, n); }, set32);
    Add<CopyE>(cases, "kzrsCopy_8u", 1, true, [s, d](CopyE f, int n) { f(s, d, n); }, copy8);
    Add<Copy32E>(cases, "kzrsCopy_32f", 4, true, [s, d](Copy32E f, int n) { f((const float*)s, (float*)d, n); },
                 copy32);

    for (const char* k : {"ownsZero_8u", "ownsZero_8u_J7"})
        Add<ZeroK>(cases, k, 1, false, [d](ZeroK f, int n) { f(d, n); }, zero8);
    for (const char* k : {"ownsCopy_8u", "ownsCopy_8u_J7"})
        Add<CopyK>(cases, k, 1, true, [s, d](CopyK f, int n) { f(s, d, n); }, copy8);
    // The integer fill gets the bits of 1.0f, so it can share set32 with the float entry.
    for (const char* k : {"ownsSet_32s", "ownsSet_32s_J7"})
        Add<Set32K>(cases, k, 4, false, [d](Set32K f, int n) { f(0x3F800000, (int32_t*)d, n); }, set32);
    // The fill value is 7 here, so zero8 does not fit and a loop writing the same 7 is passed
    // instead.
    Add<Set8K>(cases, "ownsSet_8u_J7", 1, false, [d](Set8K f, int n) { f(7, d, n); },
               [d](const string& b, int n) { KZR_BENCH_REF(b, PlainSet8)(7, d, n); });
    for (const char* k : {"ownsSet_16u", "ownsSet_16u_J7"})
        Add<Set16K>(cases, k, 2, false, [d](Set16K f, int n) { f(7, (uint16_t*)d, n); },
                    [d](const string& b, int n) { KZR_BENCH_REF(b, PlainSet16)(7, (uint16_t*)d, n); });
    Add<Set64K>(cases, "ownsSet_64s", 8, false, [d](Set64K f, int n) { f(7, (int64_t*)d, n); },
                [d](const string& b, int n) { KZR_BENCH_REF(b, PlainSet64)(7, (uint64_t*)d, n); });
    // n counts 16-byte elements, each holding the pair 7 and 9, so the largest size fills the
    // destination exactly. The loop writes the same pairs through a uint64_t pointer.
    Add<Set64cK>(cases, "ownsSet_64sc", 16, false, [d](Set64cK f, int n) { f(7, 9, (KzrComplex64s*)d, n); },
                 [d](const string& b, int n) { KZR_BENCH_REF(b, PlainSet64c)(7, 9, (uint64_t*)d, n); });
}
