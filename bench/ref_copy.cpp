// Plain zero, fill and copy loops, compiled per build: the baseline the
// library kernels must match. Kept as loops (not turned into library calls).
#include <stddef.h>
#include <stdint.h>

#pragma GCC optimize("no-tree-loop-distribute-patterns")

namespace kzrbench {
namespace KZR_BUILD {

void PlainSet8(uint8_t v, uint8_t* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = v;
}
void PlainSet16(uint16_t v, uint16_t* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = v;
}
void PlainSet32(uint32_t v, uint32_t* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = v;
}
void PlainSet64(uint64_t v, uint64_t* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = v;
}
void PlainSet64c(uint64_t re, uint64_t im, uint64_t* d, int n) {
    for (int i = 0; i < n; ++i) d[2 * i] = re, d[2 * i + 1] = im;
}
void PlainCopy8(const uint8_t* s, uint8_t* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = s[i];
}
void PlainCopy32(const uint32_t* s, uint32_t* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = s[i];
}

}  // namespace KZR_BUILD
}  // namespace kzrbench
