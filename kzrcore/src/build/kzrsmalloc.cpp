// Vector allocation of every build. All builds share kzrMalloc/kzrFree, so a
// block from one build may be released through any other.
#include "kzr_build.h"

extern "C" {

KZRAPI uint8_t* KZR_FN(kzrsMalloc_8u)(int len) {
    if (len <= 0) return nullptr;
    return (uint8_t*)kzrMalloc(len);
}

KZRAPI float* KZR_FN(kzrsMalloc_32f)(int len) {
    if (len <= 0) return nullptr;
    // The byte count must fit in a positive int32.
    if (len > INT32_MAX / (int)sizeof(float)) return nullptr;
    return (float*)kzrMalloc(len * (int)sizeof(float));
}

KZRAPI void KZR_FN(kzrsFree)(void* ptr) { kzrFree(ptr); }

}  // extern "C"
