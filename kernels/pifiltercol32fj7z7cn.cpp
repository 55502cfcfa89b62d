// AVX column filter kernels for float images: one channel (three- and
// four-channel images come as one-channel images three or four times as
// wide), and four channels with the destination alpha kept.
//
// Unchecked: pSrc is the top footprint row of destination row 0, pKLast the
// kernel's last tap, read backwards (tap j multiplies source row y + j); steps
// in bytes. Width x channels floats of each destination row are written (the
// AC4R kernel leaves the fourth float of every pixel as it was). A height,
// width or kernel length below 1 does nothing.
#include "kzr_build.h"

#if KZR_IS_J7

#include "fir32f_j7_impl.h"

KZR_BEGIN
namespace {
using namespace fir32f;

// Slot n filters with kernels of 8g + n taps.
constexpr Table FilterColumnTable_C1R = MakeTable<WalkC1<AssocColumnC1, StoreAll, 0, false>>();
constexpr Table FilterColumnTable_AC4R = MakeTable<WalkC4<AssocColumnC4, StoreColour, 0>>();

}  // namespace
KZR_END

#define COLUMN_ENTRY(form)                                                                        \
    extern "C" KZRAPI void KZR_FN(ownFilterColumn_32f_##form##_j7z7)(                             \
        const float* pSrc, int srcStep, int width, int height, const float* pKLast, int K,        \
        float* pDst, int dstStep) {                                                               \
        kzr::KZR_BUILD::fir32f::Call(kzr::KZR_BUILD::FilterColumnTable_##form, pSrc, srcStep,     \
                                     pDst, dstStep, width, height, pKLast, 0, K, 1);              \
    }

COLUMN_ENTRY(C1R)
COLUMN_ENTRY(AC4R)

#endif  // KZR_IS_J7
