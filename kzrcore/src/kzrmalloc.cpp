// Aligned allocation through replaceable hooks.
//
// A block is 32-byte aligned; the pointer-sized word just below it holds the
// pointer the hook returned, which kzrFree hands back to q_free.
#include <stdlib.h>

#include "kzr_core.h"

extern "C" {

KzrMallocHook q_malloc = malloc;
KzrFreeHook q_free = free;
KzrCallocHook q_calloc = calloc;
KzrReallocHook q_realloc = realloc;
int32_t q_version = 1;
int32_t q_min_version = 0;

}  // extern "C"

namespace {
constexpr size_t kAlign = 32;
// Room for the alignment and the header word: 36 bytes on the 32-bit platform.
constexpr size_t kOverhead = kAlign + sizeof(void*);
}  // namespace

extern "C" {

KZRAPI void* kzrMalloc(int32_t length) {
    if (length <= 0) return nullptr;
    void* raw = q_malloc((size_t)length + kOverhead);
    if (raw == nullptr) return nullptr;
    uintptr_t aligned = ((uintptr_t)raw + kOverhead - 1) & ~(uintptr_t)(kAlign - 1);
    ((void**)aligned)[-1] = raw;
    return (void*)aligned;
}

KZRAPI void kzrFree(void* ptr) {
    if (ptr == nullptr) return;
    q_free(((void**)ptr)[-1]);
}

}  // extern "C"
