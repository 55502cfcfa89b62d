// Path choice of the float-kernel filter drivers, per build: which kernel a
// band of a given width and kernel size goes to. Pure functions of the
// arguments, one table per family, so that each build's choice can be tested
// on any processor.
#ifndef PIFILTER_PATHS_H
#define PIFILTER_PATHS_H

#include <stdint.h>

#include "kzr_build.h"

KZR_BEGIN
namespace filt {

enum class Layout { C1, C3, C4, AC4 };
// Fast: the tier's own kernel (AVX on j7, the SSSE3-tier kernel on j4, j5
// and j6). Module: the instruction-level module, which may decline. Ref: the
// driver's reference loop.
enum class Path { Ref, Module, Fast };

// Floats (or samples) per pixel of a layout.
constexpr int Floats(Layout l) { return l == Layout::C1 ? 1 : l == Layout::C3 ? 3 : 4; }

constexpr int kBuild = KZR_BUILD_ID;

// Float 2-D filters. `slice`: the thread has its scratch slice.
constexpr Path Choose2D(Layout l, int w, int kW, bool slice) {
    const int moduleMinW = l == Layout::C1 ? 16 : l == Layout::C3 ? 6 : 4;
    const bool module = kW >= 3 && w >= moduleMinW && slice;
    if (kBuild == 7) {
        if (l == Layout::C4 || l == Layout::AC4) return Path::Fast;
        if (l == Layout::C1 && w >= 8 && kW >= 4) return Path::Fast;
        if (l == Layout::C3 && w >= 8) return Path::Fast;
    } else if (kBuild != 2 && l != Layout::AC4) {
        if (w > kW + (l == Layout::C1 ? 8 : 0)) return Path::Fast;
    }
    return module ? Path::Module : Path::Ref;
}

// Float row filters. `scratch`: the module's kernel copy could be made.
constexpr Path ChooseRow(Layout l, int w, int L, bool scratch) {
    if (kBuild == 7) return l == Layout::C1 || w >= 2 ? Path::Fast : Path::Ref;
    return L > 2 && w > 15 && scratch ? Path::Module : Path::Ref;
}

// Float column filters (w: samples for C1, pixels for AC4).
constexpr Path ChooseColumn32f(Layout l, int w, int L, bool scratch) {
    if (kBuild == 7 && w >= 8) return Path::Fast;
    if (kBuild == 7 && l == Layout::C1) return Path::Ref;
    const int moduleMinW = l == Layout::C1 ? 16 : 4;
    return L >= 3 && w >= moduleMinW && scratch ? Path::Module : Path::Ref;
}

// 16-bit column filters (w: samples for C1, pixels for AC4). `bound`: the
// sum of the absolute taps does not exceed the type's maximum.
constexpr Path ChooseColumn16(Layout l, int w, int L, bool slice, bool bound) {
    if (kBuild == 7) return slice ? Path::Fast : Path::Ref;
    const int moduleMinW = l == Layout::C1 ? 16 : 4;
    return L >= 3 && w >= moduleMinW && slice && bound ? Path::Module : Path::Ref;
}

// The kernel copy of a module call that has no slice of its own: a 32-byte
// aligned 1 KiB area on the stack when the count fits, else a heap block
// released when the call ends. `data()` is null when the allocation failed.
class ModuleScratch {
public:
    explicit ModuleScratch(int64_t floats) {
        if (floats <= kStackFloats) {
            data_ = stack_;
        } else if (floats <= INT32_MAX / 4) {
            heap_ = KZR_FN(kzrsMalloc_32f)((int)floats);
            data_ = heap_;
        }
    }
    ~ModuleScratch() {
        if (heap_ != nullptr) KZR_FN(kzrsFree)(heap_);
    }
    ModuleScratch(const ModuleScratch&) = delete;
    ModuleScratch& operator=(const ModuleScratch&) = delete;
    float* data() const { return data_; }

private:
    static constexpr int64_t kStackFloats = 256;
    alignas(32) float stack_[kStackFloats];
    float* heap_ = nullptr;
    float* data_ = nullptr;
};

}  // namespace filt
KZR_END

#endif  // PIFILTER_PATHS_H
