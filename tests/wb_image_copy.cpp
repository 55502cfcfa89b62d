// Streaming paths of the image copy engines. The processors these tests
// run on report no cache size to the engines' own query, so the engines are
// driven here with a given cache size; the bytes they write must not change.
#include <string.h>

#include <string>
#include <vector>

#include "test_image.h"

#define KZR_DECLARE_IMAGE_COPY(b)                                                                     \
    namespace kzr {                                                                                   \
    namespace b {                                                                                     \
    namespace img {                                                                                   \
    typedef size_t (*CacheSizeFn)();                                                                  \
    void CopyRegion(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, size_t widthBytes,      \
                    size_t height, CacheSizeFn cache);                                                \
    }                                                                                                 \
    }                                                                                                 \
    }
KZR_DECLARE_IMAGE_COPY(j4)
KZR_DECLARE_IMAGE_COPY(j5)
KZR_DECLARE_IMAGE_COPY(j6)
KZR_DECLARE_IMAGE_COPY(j7)

namespace {

typedef void (*RegionFn)(const uint8_t*, ptrdiff_t, uint8_t*, ptrdiff_t, size_t, size_t, size_t (*)());

// Small enough that every large case below streams in both engines.
size_t SmallCache() { return 512 * 1024; }
size_t NoCache() { return 0; }

struct Engine {
    int build;
    const char* label;
    RegionFn fn;
};

std::vector<Engine> Engines() {
    const Engine all[] = {{4, "j4", kzr::j4::img::CopyRegion},
                          {5, "j5", kzr::j5::img::CopyRegion},
                          {6, "j6", kzr::j6::img::CopyRegion},
                          {7, "j7", kzr::j7::img::CopyRegion}};
    std::vector<Engine> out;
    for (const Engine& e : all)
        for (const kzrtest::Build& b : kzrtest::SupportedBuilds())
            if (b.id == e.build) out.push_back(e);
    return out;
}

TEST(ImageCopyStreaming, StreamedRegionsMatchTheSource) {
    struct Case {
        size_t widthBytes, height, srcPad, dstPad, srcOff, dstOff;
    } cases[] = {
        {(1 << 20) + 17, 1, 0, 0, 3, 5},     // one run: four 256 KiB chunks and a partial one
        {300000, 4, 0, 0, 0, 0},             // dense rows merged into one run
        {300001, 4, 13, 3, 1, 14},           // rows with gaps, each with its own partial chunk
        {40, 30000, 0, 0, 4, 8},             // narrow but dense: one run
        {40, 30000, 24, 8, 4, 0},            // narrow rows with gaps: the SSE4 form's plain path
        {70, 20000, 2, 0, 0, 9},             // rows of at least 64 bytes
    };
    for (const Engine& e : Engines())
        for (auto cache : {SmallCache, NoCache})
            for (const Case& c : cases) {
                imgtest::Region src(c.widthBytes, c.height, c.widthBytes + c.srcPad, c.srcOff);
                imgtest::Region dst(c.widthBytes, c.height, c.widthBytes + c.dstPad, c.dstOff);
                src.Noise((uint32_t)c.widthBytes);
                e.fn(src.data(), src.step(), dst.data(), dst.step(), c.widthBytes, c.height, cache);
                for (size_t y = 0; y < c.height; ++y)
                    ASSERT_EQ(0, memcmp(src.row(y), dst.row(y), c.widthBytes))
                        << e.label << " width " << c.widthBytes << " row " << y;
                ASSERT_TRUE(dst.OutsideIntact()) << e.label << " width " << c.widthBytes;
            }
}

}  // namespace
