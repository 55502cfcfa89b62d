// Plain image loops, compiled per build: the baselines of the image
// benchmarks. Kept as loops (not turned into library calls).
#include <math.h>
#include <stddef.h>
#include <stdint.h>

#pragma GCC optimize("no-tree-loop-distribute-patterns")

namespace kzrbench {
namespace KZR_BUILD {

void PlainImageSet(float v, float* d, int step, int w, int h) {
    for (int y = 0; y < h; ++y, d = (float*)((char*)d + step))
        for (int x = 0; x < w; ++x) d[x] = v;
}

void PlainImageAdd(const float* s, int ss, float* d, int ds, int w, int h) {
    for (int y = 0; y < h; ++y, s = (const float*)((const char*)s + ss), d = (float*)((char*)d + ds))
        for (int x = 0; x < w; ++x) d[x] += s[x];
}

void PlainImageTranspose(const float* s, int ss, float* d, int ds, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ((float*)((char*)d + (ptrdiff_t)x * ds))[y] = ((const float*)((const char*)s + (ptrdiff_t)y * ss))[x];
}

// 32f AC4 to 8u AC4, to nearest, alpha kept.
void PlainConvert8uAC4(const float* s, int ss, uint8_t* d, int ds, int w, int h) {
    for (int y = 0; y < h; ++y, s = (const float*)((const char*)s + ss), d += ds)
        for (int x = 0; x < 4 * w; ++x) {
            if ((x & 3) == 3) continue;
            const float v = s[x] != s[x] ? 255.0f : fminf(fmaxf(s[x], 0.0f), 255.0f);
            d[x] = (uint8_t)lrintf(v);
        }
}

}  // namespace KZR_BUILD
}  // namespace kzrbench
