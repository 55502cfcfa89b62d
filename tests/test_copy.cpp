// Vector zero, fill and copy: every entry and exported kernel of every build
// against plain byte models, at every small count and destination offset,
// around the kernels' size thresholds, at guard pages, and through the
// dispatched entries.
#include <cpuid.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "kzrtest.h"

namespace {

using kzrtest::GuardedBuffer;

// Fills p with a repeatable xorshift sequence, so a failing case can be run again with the same
// bytes. A state of zero would stay zero for good; the odd multiplier plus 1 turns seed 0 into
// state 1 and leaves a single 32-bit seed value that would start at zero.
void Noise(uint8_t* p, size_t n, uint32_t seed) {
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        // The top byte of the state is taken, one byte per step.
        p[i] = (uint8_t)(x >> 24);
    }
}

// One operation of one build, seen as "write count elements of elem bytes
// at dst" (reading src when it copies).
struct Op {
    // Starts with the build's name and an underscore; the test of the AVX upper halves picks its
    // operations by the prefix "j7_".
    std::string label;
    size_t elem;
    bool copies;
    // Holds elem bytes for a fill and stays empty for a copy, so it may be read only when copies
    // is false.
    std::vector<uint8_t> pattern;  // the element a fill writes
    // The count is in elements and must fit an int, since the wrappers narrow it. A failed ASSERT
    // inside a wrapper returns from the wrapper alone; the caller still goes on to compare the
    // bytes.
    std::function<void(const uint8_t* src, uint8_t* dst, size_t count)> run;
};

// Takes the value as it lies in memory, so on a little-endian processor kSetBits becomes C4 B3 A2
// C1.
std::vector<uint8_t> Bytes(const void* p, size_t n) {
    const uint8_t* b = (const uint8_t*)p;
    return std::vector<uint8_t>(b, b + n);
}

const uint32_t kSetBits = 0xC1A2B3C4u;  // distinct bytes: a phase error shows
const int32_t kVal32 = (int32_t)0x8899AABBu;
const uint16_t kVal16 = 0xB1C2;
const uint8_t kVal8 = 0x5A;
const int64_t kVal64 = (int64_t)0x0102030405060708ull;
// All sixteen bytes differ, so swapped halves or a shift by any number of bytes inside an element
// changes the result.
const KzrComplex64s kValC = {(int64_t)0x1112131415161718ull, (int64_t)0x2122232425262728ull};

template <class Fn>
std::vector<kzrtest::BuildFn<Fn>> Get(const char* name, const char* builds) {
    return kzrtest::Builds<Fn>(name, builds);
}

// Wraps functions of different signatures into one form, so that each test loops over a single
// list. The lambdas copy the function pointer, because b refers into a temporary vector that is
// gone once its loop ends, while the operations live on.
std::vector<Op> AllOps() {
    std::vector<Op> ops;
    auto label = [](const kzrtest::Build& b, const char* name) { return std::string(b.name) + "_" + name; };
    // A zero operation is modelled as a fill whose pattern is one zero element.
    const std::vector<uint8_t> z1(1, 0), z4(4, 0);
    const char* all = "j2 j4 j5 j6 j7";

    // Checked entries.
    for (auto& b : Get<KzrStatusCode (*)(uint8_t*, int)>("kzrsZero_8u", all))
        ops.push_back({label(b.build, "kzrsZero_8u"), 1, false, z1,
                       [f = b.fn](const uint8_t*, uint8_t* d, size_t n) { ASSERT_EQ(0, f(d, (int)n)); }});
    // The cast from bytes is deliberate: the tests place d at arbitrary byte offsets, so the float
    // functions also get destinations that are not multiples of 4.
    for (auto& b : Get<KzrStatusCode (*)(float*, int)>("kzrsZero_32f", all))
        ops.push_back({label(b.build, "kzrsZero_32f"), 4, false, z4,
                       [f = b.fn](const uint8_t*, uint8_t* d, size_t n) { ASSERT_EQ(0, f((float*)d, (int)n)); }});
    for (auto& b : Get<KzrStatusCode (*)(float, float*, int)>("kzrsSet_32f", "j2 j5 j6 j7"))
        ops.push_back({label(b.build, "kzrsSet_32f"), 4, false, Bytes(&kSetBits, 4),
                       [f = b.fn](const uint8_t*, uint8_t* d, size_t n) {
                           // The value is built from its bits, an ordinary finite float near
                           // -20.34, so the expected pattern and the argument come from the same
                           // constant.
                           float v;
                           memcpy(&v, &kSetBits, 4);
                           ASSERT_EQ(0, f(v, (float*)d, (int)n));
                       }});
    for (auto& b : Get<KzrStatusCode (*)(const uint8_t*, uint8_t*, int)>("kzrsCopy_8u", all))
        ops.push_back({label(b.build, "kzrsCopy_8u"), 1, true, {},
                       [f = b.fn](const uint8_t* s, uint8_t* d, size_t n) { ASSERT_EQ(0, f(s, d, (int)n)); }});
    for (auto& b : Get<KzrStatusCode (*)(const float*, float*, int)>("kzrsCopy_32f", all))
        ops.push_back({label(b.build, "kzrsCopy_32f"), 4, true, {},
                       [f = b.fn](const uint8_t* s, uint8_t* d, size_t n) {
                           ASSERT_EQ(0, f((const float*)s, (float*)d, (int)n));
                       }});

    // Kernels.
    typedef void (*Zero)(uint8_t*, int);
    typedef void (*Copy)(const uint8_t*, uint8_t*, int);
    typedef void (*Set8)(uint8_t, uint8_t*, int);
    typedef void (*Set16)(uint16_t, uint16_t*, int);
    typedef void (*Set32)(int32_t, int32_t*, int);
    typedef void (*Set64)(int64_t, int64_t*, int);
    typedef void (*Set64c)(int64_t, int64_t, KzrComplex64s*, int);
    // A name with the J7 suffix is looked up in the j7 build alone, the plain name in the list
    // given for it. The same scheme serves the copy and set kernels below.
    for (const char* name : {"ownsZero_8u", "ownsZero_8u_J7"})
        for (auto& b : Get<Zero>(name, strstr(name, "J7") ? "j7" : all))
            ops.push_back({label(b.build, name), 1, false, z1,
                           [f = b.fn](const uint8_t*, uint8_t* d, size_t n) { f(d, (int)n); }});
    for (const char* name : {"ownsCopy_8u", "ownsCopy_8u_J7"})
        for (auto& b : Get<Copy>(name, strstr(name, "J7") ? "j7" : all))
            ops.push_back({label(b.build, name), 1, true, {},
                           [f = b.fn](const uint8_t* s, uint8_t* d, size_t n) { f(s, d, (int)n); }});
    for (const char* name : {"ownsSet_32s", "ownsSet_32s_J7"})
        for (auto& b : Get<Set32>(name, strstr(name, "J7") ? "j7" : "j2 j5 j6 j7"))
            ops.push_back({label(b.build, name), 4, false, Bytes(&kVal32, 4),
                           [f = b.fn](const uint8_t*, uint8_t* d, size_t n) { f(kVal32, (int32_t*)d, (int)n); }});
    // Unlike the 32-bit fill above, the plain 16-bit name is not requested from j7; that build is
    // covered by the suffixed name.
    for (const char* name : {"ownsSet_16u", "ownsSet_16u_J7"})
        for (auto& b : Get<Set16>(name, strstr(name, "J7") ? "j7" : "j2 j5 j6"))
            ops.push_back({label(b.build, name), 2, false, Bytes(&kVal16, 2),
                           [f = b.fn](const uint8_t*, uint8_t* d, size_t n) { f(kVal16, (uint16_t*)d, (int)n); }});
    for (auto& b : Get<Set8>("ownsSet_8u_J7", "j7"))
        ops.push_back({label(b.build, "ownsSet_8u_J7"), 1, false, Bytes(&kVal8, 1),
                       [f = b.fn](const uint8_t*, uint8_t* d, size_t n) { f(kVal8, d, (int)n); }});
    for (auto& b : Get<Set64>("ownsSet_64s", "j2 j5 j6"))
        ops.push_back({label(b.build, "ownsSet_64s"), 8, false, Bytes(&kVal64, 8),
                       [f = b.fn](const uint8_t*, uint8_t* d, size_t n) { f(kVal64, (int64_t*)d, (int)n); }});
    for (auto& b : Get<Set64c>("ownsSet_64sc", "j2 j5 j6"))
        ops.push_back({label(b.build, "ownsSet_64sc"), 16, false, Bytes(&kValC, 16),
                       [f = b.fn](const uint8_t*, uint8_t* d, size_t n) {
                           // The two halves go in as separate arguments while the pattern is the
                           // bytes of the whole struct, so the check also fixes that re comes
                           // first in memory.
                           f(kValC.re, kValC.im, (KzrComplex64s*)d, (int)n);
                       }});
    return ops;
}

// The bytes an operation must write.
void Model(const Op& op, const uint8_t* src, uint8_t* out, size_t count) {
    const size_t bytes = count * op.elem;
    if (op.copies) {
        memcpy(out, src, bytes);
        return;
    }
    // One element is written whatever the count, so count must be at least 1; the callers start
    // there.
    memcpy(out, op.pattern.data(), op.elem);
    // Doubles the finished prefix, so the two ranges of each memcpy do not overlap. With 4-byte
    // elements and 20 bytes, it copies 4, then 8, then the remaining 4.
    for (size_t done = op.elem; done < bytes; done *= 2) memcpy(out + done, out, done < bytes - done ? done : bytes - done);
}

// This value occurs in none of the fill patterns, so a byte that a fill skipped differs from the
// model.
const uint8_t kSentinel = 0xE7;
// A multiple of 64, so the margin before the destination does not change its offset from the
// 64-byte boundary.
const size_t kMargin = 64;

// A destination `off` bytes past a 64-byte boundary, with sentinel bytes
// before and after it; the source lies elsewhere at its own offset.
class Window {
public:
    // Aligning uses up to 63 bytes, the offset up to 63 more and the margins 128, which fits in
    // the 320 bytes added here. The 128 extra source bytes leave room for source offsets up to
    // 128.
    explicit Window(size_t maxBytes)
        : dst_(maxBytes + 4 * kMargin + 64), want_(dst_.size()), src_(maxBytes + 128) {
        Noise(src_.data(), src_.size(), (uint32_t)maxBytes);
    }

    // Runs op for count elements at offset off; false (with a failure
    // reported) when any byte differs from the model.
    bool Check(const Op& op, size_t count, size_t off, size_t srcOff) {
        // The compared range takes in both margins, so one memcmp covers wrong results and writes
        // just outside the destination.
        const size_t bytes = count * op.elem, span = kMargin + off + bytes + kMargin;
        uint8_t* base = Align64(dst_.data());
        const uint8_t* src = src_.data() + srcOff;
        // Both buffers are refilled for each check, so damage from an earlier count cannot hide or
        // cause a failure in this one.
        memset(base, kSentinel, span);
        memset(want_.data(), kSentinel, span);
        // The expected bytes are taken from the source before the operation runs.
        Model(op, src, want_.data() + kMargin + off, count);
        op.run(src, base + kMargin + off, count);
        if (memcmp(base, want_.data(), span) == 0) return true;
        // The search needs no bound, because memcmp has just found a difference within span.
        size_t i = 0;
        while (base[i] == want_[i]) ++i;
        // A negative position means a write before the destination, and one of at least count *
        // elem a write past its end. With off 0, a difference at i = 60 is reported as byte -4.
        ADD_FAILURE() << op.label << ": count " << count << " at offset " << off << " (source offset "
                      << srcOff << "): byte " << (long)(i - kMargin - off) << " relative to the destination";
        return false;
    }

private:
    // Moves p up by at most 63 bytes; an address already on a boundary stays where it is.
    static uint8_t* Align64(uint8_t* p) { return (uint8_t*)(((uintptr_t)p + 63) & ~(uintptr_t)63); }
    // The order of declaration matters: want_ takes its size from dst_, which must be initialized
    // first.
    std::vector<uint8_t> dst_, want_, src_;
};

// For a fixed count, the source offset runs through all 64 values as off does, since 3 and 64
// share no factor. The distance between the two offsets is even for even counts and odd for odd
// ones, so neighbouring counts together cover both kinds. The first failure ends the loops for
// that operation, which keeps the report short.
TEST(VectorCopy, EveryCountAtEveryOffset) {
    const size_t maxBytes = 600;
    Window w(maxBytes);
    for (const Op& op : AllOps()) {
        bool ok = true;
        for (size_t count = 1; ok && count * op.elem <= maxBytes; ++count)
            for (size_t off = 0; ok && off < 64; ++off) ok = w.Check(op, count, off, (count * 7 + off * 3) % 64);
    }
}

// Destination and source end exactly at inaccessible pages.
TEST(VectorCopy, EndsAtGuardPage) {
    const size_t maxBytes = 600 + 16;
    // The destination has kMargin bytes more than the longest vector, so the sentinels before it
    // still fit at the largest count.
    GuardedBuffer<uint8_t> dst(maxBytes + kMargin), src(maxBytes);
    Noise(src.data(), maxBytes, 5);
    std::vector<uint8_t> want(maxBytes);
    for (const Op& op : AllOps()) {
        for (size_t count = 1; count * op.elem <= maxBytes; ++count) {
            const size_t bytes = count * op.elem;
            // The end is fixed and the start moves down with the count, so the alignment of the
            // start changes from count to count.
            uint8_t* d = dst.data() + dst.size() - bytes;
            const uint8_t* s = src.data() + src.size() - bytes;
            memset(d - kMargin, kSentinel, kMargin + bytes);
            op.run(s, d, count);
            Model(op, s, want.data(), count);
            bool ok = memcmp(d, want.data(), bytes) == 0;
            // Only the bytes below need a look, as a write past the end would fault. The index is
            // cast to a signed type before negation because -i on a size_t would wrap.
            for (size_t i = 1; i <= kMargin; ++i) ok = ok && d[-(ptrdiff_t)i] == kSentinel;
            if (!ok) {
                ADD_FAILURE() << op.label << ": count " << count << " ending at a guard page";
                // Gives up on this operation alone; the next one starts again at count 1.
                break;
            }
        }
    }
}

// Source and destination in heap blocks that hold exactly the vector, at
// every count up to 256 bytes and every source offset from a 16-byte
// boundary, with the destination aligned and 7 bytes off (so every relative
// alignment of the copies occurs): the memory checker reports any byte read
// or written outside them, also within the last 16-byte block, which no
// guard page can catch. Fills run at both destination offsets.
TEST(VectorCopy, TouchesOnlyTheCallersBytes) {
    const size_t maxBytes = 256;
    // Built once, since the operations form the innermost loop here and the list would otherwise
    // be rebuilt for each pair of blocks.
    const std::vector<Op> ops = AllOps();
    std::vector<uint8_t> want(maxBytes);
    for (size_t bytes = 1; bytes <= maxBytes; ++bytes) {
        bool ok = true;
        for (size_t so = 0; ok && so < 16; ++so) {
            kzrtest::ExactBuffer<uint8_t> src(bytes, so);
            // Since so is below 16, bytes * 16 + so gives a different seed for each pair of length
            // and source offset.
            Noise(src.data(), bytes, (uint32_t)(bytes * 16 + so));
            for (size_t dOff : {0, 7}) {
                kzrtest::ExactBuffer<uint8_t> dst(bytes, dOff);
                for (const Op& op : ops) {
                    // A length that is not a whole number of elements is skipped: 6 bytes suit the
                    // 1-byte and 2-byte operations only. Fills ignore the source, so repeating
                    // them at other source offsets would add nothing.
                    if (bytes % op.elem != 0 || (!op.copies && so != 0)) continue;
                    const size_t count = bytes / op.elem;
                    memset(dst.data(), kSentinel, bytes);
                    op.run(src.data(), dst.data(), count);
                    Model(op, src.data(), want.data(), count);
                    if (memcmp(dst.data(), want.data(), bytes) != 0) {
                        ADD_FAILURE() << op.label << ": " << bytes << " bytes, source offset " << so
                                      << ", destination offset " << dOff;
                        // The flag is read only by the source-offset loop, so the other operations
                        // and the second destination offset still run before the test moves to the
                        // next length.
                        ok = false;
                    }
                }
            }
        }
    }
}

#if defined(__x86_64__)
// Counts around the block, streaming and kernel-choice thresholds, and
// around the cache size when the processor reports one (under the memory
// checker just below and above each, at one offset).
TEST(VectorCopy, CountsAroundThresholds) {
    // The marks are in bytes and are turned into element counts below.
    std::vector<size_t> marks = {32768, 131072, 262144, 524288, 1u << 20, 2u << 20};
    int cache = 0;
    if (kzrGetMaxCacheSizeB(&cache) == kzrStsNoErr && cache > 0) marks.push_back((size_t)cache);
    // Sized for the larger of 2 MiB and the reported cache; the 256 spare bytes cover the largest
    // delta, 83.
    Window w((2u << 20) > (size_t)cache ? (2u << 20) + 256 : (size_t)cache + 256);
    const bool reduced = kzrtest::ReducedData();
    const std::vector<long> deltas = reduced ? std::vector<long>{-1, 1} : std::vector<long>{-1, 0, 1, 64 + 19};
    const std::vector<size_t> offsets = reduced ? std::vector<size_t>{13} : std::vector<size_t>{0, 2, 13};
    for (const Op& op : AllOps()) {
        bool ok = true;
        for (size_t mark : marks)
            for (long delta : deltas)
                for (size_t off : offsets) {
                    // A negative delta wraps in the unsigned sum and still gives the right result.
                    // The division rounds down: at mark 32768 with 4-byte elements, the deltas -1,
                    // 0, 1 and 83 give 8191, 8192, 8192 and 8212 elements.
                    const size_t count = (mark + delta) / op.elem;
                    // After a failure the remaining combinations are passed over. For marks that
                    // are multiples of 64, the offsets 0, 2 and 13 pair with source offsets 0, 10
                    // and 1.
                    if (ok) ok = w.Check(op, count, off, (off * 5 + mark) % 64);
                }
    }
}

// Source 4096 bytes below the destination, both 16-byte aligned: the
// SSE4/SSSE3 kernel copies this case backward, which gives memmove's bytes.
TEST(VectorCopy, BackwardCopyOfAliasedBuffers) {
    const size_t n = 1000000;
    // The extra 4096 bytes hold the shift and the 64 cover the up to 15 bytes lost to alignment.
    std::vector<uint8_t> buf(n + 4096 + 64), want(buf.size());
    uint8_t* s = (uint8_t*)(((uintptr_t)buf.data() + 15) & ~(uintptr_t)15);
    typedef void (*Copy)(const uint8_t*, uint8_t*, int);
    for (auto& b : kzrtest::Builds<Copy>("ownsCopy_8u")) {
        if (b.build.id != 4 && b.build.id != 6) continue;
        Noise(buf.data(), buf.size(), 9);
        want = buf;
        // The two regions overlap in all but 4096 bytes, so a plain forward copy would read source
        // bytes it had already replaced. The expected result is made in a separate buffer at the
        // same position, with memmove, which allows overlap.
        memmove(want.data() + (s - buf.data()) + 4096, want.data() + (s - buf.data()), n);
        b.fn(s, s + 4096, (int)n);
        // Comparing the whole buffer also shows writes before the source or after the destination.
        EXPECT_TRUE(buf == want) << b.build.name;
    }
}
#endif

// Aligned buffers at page-offset distances on both sides of the direction
// rule give the source's bytes.
TEST(VectorCopy, AlignedCopyInBothDirections) {
    typedef void (*Copy)(const uint8_t*, uint8_t*, int);
    // Three pages hold the farthest case: destination offset 8096 plus 4109 bytes ends at 12205,
    // leaving room below 12288 for the sentinel after it.
    const size_t room = 3 * 4096;
    std::vector<uint8_t> a(room + 4096), b(room + 4096);
    uint8_t* srcPage = (uint8_t*)(((uintptr_t)a.data() + 4095) & ~(uintptr_t)4095);
    uint8_t* dstPage = (uint8_t*)(((uintptr_t)b.data() + 4095) & ~(uintptr_t)4095);
    for (auto& k : kzrtest::Builds<Copy>("ownsCopy_8u"))
        for (long delta : {0L, 16L, 160L, 176L, 2048L, -3936L, -3952L})
            for (size_t n : {64, 127, 1000, 4096 + 13}) {
                // page offsets whose difference is delta
                const size_t dOff = 4096 + (delta < 0 ? 4000 : 0);
                // For a negative delta the destination starts 4000 bytes into its page, so that
                // the source can have the smaller page offset. With delta -3936 the offsets are
                // 8096 and 4160, that is 4000 and 64 within their pages. Both pointers stay
                // 16-byte aligned for each delta listed.
                const uint8_t* s = srcPage + dOff + delta;
                uint8_t* d = dstPage + dOff;
                Noise(srcPage, room, (uint32_t)n);
                memset(dstPage, kSentinel, room);
                k.fn(s, d, (int)n);
                EXPECT_EQ(0, memcmp(s, d, n)) << k.build.name << " delta " << delta << " n " << n;
                EXPECT_EQ(kSentinel, d[-1]);
                EXPECT_EQ(kSentinel, d[n]);
            }
}

// Whether the upper halves of the AVX registers hold data (XGETBV 1), or -1
// when the processor cannot tell.
int AvxUpperInUse() {
    unsigned a, b, c, d;
    // Bit 2 of EAX in this CPUID leaf says that XGETBV accepts ECX = 1. Without it the instruction
    // below would fault, so the check has to come first.
    if (!__get_cpuid_count(0xD, 1, &a, &b, &c, &d) || !(a & 4)) return -1;
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    // Bit 2 stands for the AVX state, the upper halves of the YMM registers.
    return (int)((lo >> 2) & 1);
}

// The AVX functions return with the upper register halves cleared, so SSE
// code after them pays no transition.
TEST(VectorCopy, AvxBuildLeavesUpperHalvesClear) {
    // Takes the last entry of the build list as the AVX build, so this test depends on the order
    // of that list. The check also has to precede vzeroupper, which is itself an AVX instruction.
    if (!kzrtest::CpuSupports(kzrtest::AllBuilds().back())) GTEST_SKIP() << "no AVX here";
    if (AvxUpperInUse() < 0) GTEST_SKIP() << "no XGETBV 1 here";
    __asm__ volatile("vzeroupper");
    // A control reading: right after an explicit clear the bit must be 0, otherwise a 1 after an
    // operation would prove nothing.
    if (AvxUpperInUse() != 0) GTEST_SKIP() << "XGETBV 1 does not track the upper halves here";
    const size_t maxBytes = 40000;
    std::vector<uint8_t> src(maxBytes + 64), dst(maxBytes + 64);
    for (const Op& op : AllOps()) {
        if (op.label.compare(0, 3, "j7_") != 0) continue;
        for (size_t bytes : {1, 100, 300, 5000, 40000}) {
            // Cleared before each run, so a 1 afterwards comes from this operation and not from
            // earlier code.
            __asm__ volatile("vzeroupper");
            // Runs at least one element: 1 byte becomes one float, 300 bytes become 75. The
            // offsets 3 and 1 leave both pointers misaligned and fit in the 64 spare bytes.
            op.run(src.data() + 3, dst.data() + 1, bytes < op.elem ? 1 : bytes / op.elem);
            EXPECT_EQ(0, AvxUpperInUse()) << op.label << " for " << bytes << " bytes";
        }
    }
}

TEST(VectorCopy, FloatBitsKeptExactly) {
    // Negative zero, a quiet NaN with a payload, two signalling NaNs and the smallest denormal.
    // Arithmetic on the way could turn a signalling NaN into a quiet one or flush the denormal to
    // zero, whereas moving the bits keeps them.
    const uint32_t patterns[] = {0x80000000u, 0x7FC12345u, 0xFFA00001u, 0x7F800001u, 0x00000001u};
    // Not a multiple of 4 or 8, so elements are left over after whole vectors of either width.
    const int n = 37;
    for (auto& b : kzrtest::Builds<KzrStatusCode (*)(float, float*, int)>("kzrsSet_32f", "j2 j5 j6 j7"))
        for (uint32_t bits : patterns) {
            float v, dst[n];
            memcpy(&v, &bits, 4);
            ASSERT_EQ(kzrStsNoErr, b.fn(v, dst, n));
            for (int i = 0; i < n; ++i) {
                uint32_t got;
                // Compared as integers, because as floats a NaN is unequal to itself and -0 equals
                // 0.
                memcpy(&got, &dst[i], 4);
                ASSERT_EQ(bits, got) << b.build.name << " element " << i;
            }
        }
    uint32_t src[n], dst[n];
    // A period of five puts each pattern in each position of a four-element vector within the
    // first twenty elements.
    for (int i = 0; i < n; ++i) src[i] = patterns[i % 5];
    for (auto& b : kzrtest::Builds<KzrStatusCode (*)(const float*, float*, int)>("kzrsCopy_32f")) {
        // Cleared for each build, so the previous build's output cannot pass for this one's.
        memset(dst, 0, sizeof dst);
        ASSERT_EQ(kzrStsNoErr, b.fn((const float*)src, (float*)dst, n));
        EXPECT_EQ(0, memcmp(src, dst, sizeof src)) << b.build.name;
    }
}

// Null pointers first, then a length below 1; nothing is written.
TEST(VectorCopy, ArgumentChecks) {
    float buf[4] = {1, 2, 3, 4};
    const float src[4] = {5, 6, 7, 8};
    struct Case {
        bool nullSrc, nullDst;
        int len;
        KzrStatusCode want;
    };
    // The cases with both a null pointer and a bad length expect the pointer error, which fixes
    // the order of the checks. INT32_MIN also catches a length scaled to bytes before it is
    // tested: times 4 it wraps to 0 in 32 bits.
    const Case cases[] = {{false, true, 4, kzrStsNullPtrErr}, {false, true, 0, kzrStsNullPtrErr},
                          {true, false, 0, kzrStsNullPtrErr}, {true, true, -1, kzrStsNullPtrErr},
                          {false, false, 0, kzrStsSizeErr},   {false, false, -5, kzrStsSizeErr},
                          {false, false, INT32_MIN, kzrStsSizeErr}};
    for (const Case& c : cases) {
        float* d = c.nullDst ? nullptr : buf;
        const float* s = c.nullSrc ? nullptr : src;
        const std::string what = "case len " + std::to_string(c.len);
        for (auto& b : kzrtest::Builds<KzrStatusCode (*)(const uint8_t*, uint8_t*, int)>("kzrsCopy_8u"))
            EXPECT_EQ(c.want, b.fn((const uint8_t*)s, (uint8_t*)d, c.len)) << b.build.name << what;
        for (auto& b : kzrtest::Builds<KzrStatusCode (*)(const float*, float*, int)>("kzrsCopy_32f"))
            EXPECT_EQ(c.want, b.fn(s, d, c.len)) << b.build.name << what;
        // These functions have no source to find null, so with a valid destination and length 0
        // they would report the size error instead of the expected one.
        if (c.nullSrc) continue;  // the one-pointer operations
        for (auto& b : kzrtest::Builds<KzrStatusCode (*)(uint8_t*, int)>("kzrsZero_8u"))
            EXPECT_EQ(c.want, b.fn((uint8_t*)d, c.len)) << b.build.name << what;
        for (auto& b : kzrtest::Builds<KzrStatusCode (*)(float*, int)>("kzrsZero_32f"))
            EXPECT_EQ(c.want, b.fn(d, c.len)) << b.build.name << what;
        for (auto& b : kzrtest::Builds<KzrStatusCode (*)(float, float*, int)>("kzrsSet_32f", "j2 j5 j6 j7"))
            EXPECT_EQ(c.want, b.fn(9.0f, d, c.len)) << b.build.name << what;
        EXPECT_EQ(c.want, kzrsZero_32f(d, c.len)) << "dispatched" << what;
    }
    // The values differ from anything the calls could have stored at either end: 5 and 8 from a
    // copy, 0 from a zero, 9 from a set.
    EXPECT_EQ(1.0f, buf[0]);
    EXPECT_EQ(4.0f, buf[3]);
}

// The dispatched entries: the tables hold j2, j2, j5, j5, j6, j7, and the
// entry does the build's work under every tier this processor can run.
TEST(VectorCopy, DispatchedEntries) {
    const char* slots[6] = {"j2", "j2", "j5", "j5", "j6", "j7"};
    const struct {
        const char* name;
        KzrDispatchTable* table;
    } entries[] = {{"kzrsZero_32f", &kzrsZero_32f_arraddr},
                   {"kzrsSet_32f", &kzrsSet_32f_arraddr},
                   {"kzrsCopy_32f", &kzrsCopy_32f_arraddr}};
    for (const auto& e : entries)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(kzrtest::Symbol(std::string(slots[i]) + "_" + e.name), (void*)(*e.table)[i])
                << e.name << " slot " << i;

    const int n = 1001;
    // The extra element is a guard, set again for each tier and checked after the three
    // operations.
    std::vector<float> src(n), dst(n + 1);
    Noise((uint8_t*)src.data(), n * 4, 3);
    for (const kzrtest::Build& b : kzrtest::SupportedBuilds()) {
        kzrtest::ForcedTier tier(b);
        dst[n] = 42.0f;
        EXPECT_EQ(kzrStsNoErr, kzrsCopy_32f(src.data(), dst.data(), n));
        // The noise may contain NaN bit patterns, so the bytes are compared and not the float
        // values.
        EXPECT_EQ(0, memcmp(src.data(), dst.data(), n * 4)) << b.name;
        // Negative zero differs from the zeros written next in its sign bit, so a zero entry that
        // did nothing would be caught by the following bit check.
        EXPECT_EQ(kzrStsNoErr, kzrsSet_32f(-0.0f, dst.data(), n));
        for (int i = 0; i < n; ++i) ASSERT_EQ(0x80000000u, kzrtest::Bits(dst[i])) << b.name;
        EXPECT_EQ(kzrStsNoErr, kzrsZero_32f(dst.data(), n));
        for (int i = 0; i < n; ++i) ASSERT_EQ(0u, kzrtest::Bits(dst[i])) << b.name;
        EXPECT_EQ(42.0f, dst[n]);
        EXPECT_EQ(kzrStsSizeErr, kzrsCopy_32f(src.data(), dst.data(), 0)) << b.name;
    }
}

}  // namespace
