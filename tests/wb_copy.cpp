// Streaming paths of the zero, fill and copy kernels. The processors these
// tests run on report no cache size to the kernels, so the kernels are
// driven here with a given cache size; what they write must not change.
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "kzrtest.h"

// Drives the zero, copy and fill kernels of the supported builds through one common call and
// compares the whole destination, guard bytes included, with an image built by plain byte code.
// Kernels supplies the table of calls, each with its element size and expected byte pattern. The
// test then crosses these with lengths, destination alignments and, for copies, source alignments.
// The cache size reaches a kernel as a function pointer, which is how the test selects the
// streaming path.
#define KZR_DECLARE_COPY_KERNELS(b)                                                          \
    namespace kzr {                                                                          \
    namespace b {                                                                            \
    namespace copy {                                                                         \
    typedef size_t (*CacheSizeFn)();                                                         \
    void ZeroBytes(uint8_t* d, size_t n, CacheSizeFn cache);                                 \
    void CopyBytes(const uint8_t* s, uint8_t* d, size_t n, CacheSizeFn cache);               \
    void Fill32(uint32_t v, uint8_t* d, size_t count, CacheSizeFn cache);                    \
    void Fill16(uint16_t v, uint8_t* d, size_t count, CacheSizeFn cache);                    \
    void Fill64(uint64_t v, uint8_t* d, size_t count, CacheSizeFn cache);                    \
    void Fill64c(uint64_t re, uint64_t im, uint8_t* d, size_t count, CacheSizeFn cache);     \
    }                                                                                        \
    }                                                                                        \
    }
// Declares the full set for each build, although Kernels uses fewer for j4 and j7. A function that
// is declared but never used needs no definition to link.
KZR_DECLARE_COPY_KERNELS(j2)
KZR_DECLARE_COPY_KERNELS(j4)
KZR_DECLARE_COPY_KERNELS(j5)
KZR_DECLARE_COPY_KERNELS(j6)
KZR_DECLARE_COPY_KERNELS(j7)

namespace {

// A typedef only names a type, so this is the same pointer type as the CacheSizeFn in each build's
// namespace and passes to the kernels without a cast.
typedef size_t (*CacheSizeFn)();

// The smallest cache the lookup table knows: every streaming threshold of
// every kernel lies above it, so each large call below streams.
size_t SmallCache() { return 512 * 1024; }

// For a fill or zero kernel the pattern holds exactly elem bytes in memory order. For a copy it
// stays empty and the expected bytes come from the source.
struct Kernel {
    std::string label;
    int build;
    size_t elem;
    bool copies;
    std::vector<uint8_t> pattern;
    // The size argument counts elements, not bytes. Zero and copy have elem 1, so there the two
    // agree.
    std::function<void(const uint8_t*, uint8_t*, size_t, CacheSizeFn)> run;
};

// Expands to two initializers with a comma between them, so it can stand only inside a braced
// list. The zero kernel ignores the source argument.
#define KZR_KERNELS(b, id)                                                                         \
    {#b "_ZeroBytes", id, 1, false, {0},                                                           \
     [](const uint8_t*, uint8_t* d, size_t n, CacheSizeFn c) { kzr::b::copy::ZeroBytes(d, n, c); }}, \
        {#b "_CopyBytes", id, 1, true, {},                                                         \
         [](const uint8_t* s, uint8_t* d, size_t n, CacheSizeFn c) { kzr::b::copy::CopyBytes(s, d, n, c); }}

// The pattern is the value in little-endian order: 0x11223344 is stored as 44 33 22 11.
#define KZR_FILL32(b, id)                                                                  \
    {#b "_Fill32", id, 4, false, {0x44, 0x33, 0x22, 0x11},                                 \
     [](const uint8_t*, uint8_t* d, size_t n, CacheSizeFn c) { kzr::b::copy::Fill32(0x11223344u, d, n, c); }}

// Fill64c writes re before im, so its 16-byte pattern is the eight bytes of the first value
// followed by those of the second, each lowest byte first.
#define KZR_FILLS(b, id)                                                                               \
    {#b "_Fill16", id, 2, false, {0x66, 0x55},                                                         \
     [](const uint8_t*, uint8_t* d, size_t n, CacheSizeFn c) { kzr::b::copy::Fill16(0x5566, d, n, c); }}, \
        {#b "_Fill64", id, 8, false, {8, 7, 6, 5, 4, 3, 2, 1},                                         \
         [](const uint8_t*, uint8_t* d, size_t n, CacheSizeFn c) {                                     \
             kzr::b::copy::Fill64(0x0102030405060708ull, d, n, c);                                     \
         }},                                                                                           \
        {#b "_Fill64c", id, 16, false, {8, 7, 6, 5, 4, 3, 2, 1, 0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11}, \
         [](const uint8_t*, uint8_t* d, size_t n, CacheSizeFn c) {                                     \
             kzr::b::copy::Fill64c(0x0102030405060708ull, 0x1112131415161718ull, d, n, c);             \
         }}

std::vector<Kernel> Kernels() {
    const std::vector<Kernel> all = {KZR_KERNELS(j2, 2), KZR_FILL32(j2, 2), KZR_FILLS(j2, 2),
                                     KZR_KERNELS(j4, 4),
                                     KZR_KERNELS(j5, 5), KZR_FILL32(j5, 5), KZR_FILLS(j5, 5),
                                     KZR_KERNELS(j6, 6), KZR_FILL32(j6, 6), KZR_FILLS(j6, 6),
                                     KZR_KERNELS(j7, 7), KZR_FILL32(j7, 7)};
    // Building the table runs no kernel. The filter has to come before any call, since a build may
    // use instructions that this processor lacks.
    std::vector<Kernel> out;
    for (const Kernel& k : all)
        for (const kzrtest::Build& b : kzrtest::SupportedBuilds())
            if (b.id == k.build) out.push_back(k);
    return out;
}

// A xorshift generator that keeps the top byte of each state. A zero state would stay zero for
// good; seed 1 starts at 2654435762.
void Noise(uint8_t* p, size_t n, uint32_t seed) {
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        p[i] = (uint8_t)(x >> 24);
    }
}

TEST(VectorCopyStreaming, SameBytesAsCachedStores) {
    // Sizes past every streaming threshold (2 MiB for the AVX zero and fill),
    // ending in a partial 256 KiB chunk and an odd tail; fewer where the data
    // is reduced. A copy's source is a heap block of exactly its bytes, so
    // the memory checker sees any read past it.
    const bool full = !kzrtest::ReducedData();
    const std::vector<size_t> sizes =
        full ? std::vector<size_t>{(2u << 20) + 64 + 17, (3u << 20) - 4} : std::vector<size_t>{(2u << 20) + 64 + 17};
    // An offset that is no multiple of the element size keeps elements off vector boundaries for
    // the whole run: from offset 1, 8-byte elements start at 1 + 8k, which is never a multiple of
    // 16.
    const std::vector<size_t> dstOffs = full ? std::vector<size_t>{0, 1, 2, 4, 8, 12, 40} : std::vector<size_t>{0, 2, 8};
    const std::vector<size_t> srcOffs = full ? std::vector<size_t>{0, 4, 7} : std::vector<size_t>{4};
    // The farthest write ends at most 63 + 64 + 40 + 3145724 = 3145891 bytes into a buffer of
    // 3145984, so at least 93 guard bytes follow it. At least 64 precede the first write.
    const size_t room = (3u << 20) + 128, margin = 64;
    std::vector<uint8_t> src(room), dst(room + 2 * margin), want(dst.size());
    Noise(src.data(), room, 1);
    // Rounds up to a multiple of 64, for example from an address ending in 0x10 to one ending in
    // 0x40. As margin is 64 too, off alone sets the alignment of d.
    uint8_t* base = (uint8_t*)(((uintptr_t)dst.data() + 63) & ~(uintptr_t)63);
    for (const Kernel& k : Kernels())
        for (size_t bytes : sizes)
            for (size_t off : dstOffs)
                for (size_t so : srcOffs) {
                    // A fill reads no source, so it runs for one source offset only.
                    if (!k.copies && so != srcOffs[0]) continue;
                    // Rounds down to whole elements: 2097233 bytes become 131077 elements of 16,
                    // or 2097232 bytes.
                    const size_t count = bytes / k.elem, n = count * k.elem;
                    uint8_t* d = base + margin + off;
                    memset(dst.data(), 0xE7, dst.size());
                    // Taken after the memset, so bytes outside the n written ones are expected to
                    // keep 0xE7 and a stray write on either side is found.
                    want = dst;
                    uint8_t* w = want.data() + (d - dst.data());
                    if (k.copies) memcpy(w, src.data() + so, n);
                    else
                        for (size_t i = 0; i < n; ++i) w[i] = k.pattern[i % k.elem];
                    kzrtest::ExactBuffer<uint8_t> exact(k.copies ? n : 1, so);
                    if (k.copies) memcpy(exact.data(), src.data() + so, n);
                    k.run(exact.data(), d, count, SmallCache);
                    if (dst != want) {
                        size_t i = 0;
                        while (dst[i] == want[i]) ++i;
                        // The position is counted from d, so a byte changed before the destination
                        // shows as a negative number.
                        ADD_FAILURE() << k.label << ": " << n << " bytes at offset " << off << " (source "
                                      << so << "): byte " << (long)(i - (d - dst.data())) << " differs";
                        // Leaves only the source offset loop. The next destination offset still
                        // runs.
                        break;
                    }
                }
}

}  // namespace
