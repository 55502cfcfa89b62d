// AVX row filter kernels for float images of one, three and four channels,
// and four channels with the destination alpha kept.
//
// Unchecked: pSrc is the footprint origin of row 0 (the first source float
// that output 0 needs), pKLast the kernel's last tap, read backwards; steps in
// bytes. Every row of the region is filtered on its own; width x channels
// floats of each destination row are written (the AC4R kernel leaves the
// fourth float of every pixel as it was). A height, width or kernel length
// below 1 does nothing. The result is always 0.
#include "kzr_build.h"

#if KZR_IS_J7

#include "fir32f_j7_impl.h"

KZR_BEGIN
namespace {
using namespace fir32f;

// Per channel form: slot n filters with kernels of 8b + n taps. In one-channel
// rows narrower than 16 pixels, the taps after the blocks take the narrow
// grouping at every output.
constexpr Table ownFilterRowTab = MakeTable<WalkC1<AssocC1, StoreAll, 1, true>>();
constexpr Table ownFilterRowTab_C3R = MakeTable<WalkC3<AssocC3, StoreAll>>();
constexpr Table ownFilterRowTab_C4R = MakeTable<WalkC4<AssocC4, StoreAll, 4>>();
constexpr Table ownFilterRowTab_AC4R = MakeTable<WalkC4<AssocC4, StoreColour, 4>>();

}  // namespace
KZR_END

#define ROW_ENTRY(form, table)                                                                   \
    extern "C" KZRAPI int KZR_FN(piFilterRow_32f_##form##_j7z7)(                                 \
        const float* pSrc, int srcStep, float* pDst, int dstStep, int width, int height,         \
        const float* pKLast, int K) {                                                            \
        kzr::KZR_BUILD::fir32f::Call(kzr::KZR_BUILD::table, pSrc, srcStep, pDst, dstStep, width, \
                                     height, pKLast, 0, K, 1);                                   \
        return kzrStsNoErr;                                                                      \
    }

ROW_ENTRY(C1R, ownFilterRowTab)
ROW_ENTRY(C3R, ownFilterRowTab_C3R)
ROW_ENTRY(C4R, ownFilterRowTab_C4R)
ROW_ENTRY(AC4R, ownFilterRowTab_AC4R)

#endif  // KZR_IS_J7
