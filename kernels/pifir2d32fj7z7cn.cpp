// AVX 2-D filter kernels for float images of one, three and four channels,
// and four channels with the destination alpha kept.
//
// Unchecked: pSrc is the footprint origin (the source float that the last tap
// multiplies for destination pixel (0, 0)), pKLast the kernel's last tap, read
// backwards with kstep floats between kernel rows; steps in bytes. Every float
// of the width x height region is written (the AC4R kernel leaves the fourth
// float of every pixel as it was); nothing else is written, nothing outside
// the footprint read. A height, width or kernel size below 1 does nothing.
#include "kzr_build.h"

#if KZR_IS_J7

#include "fir32f_j7_impl.h"

KZR_BEGIN
namespace {
using namespace fir32f;

// Per channel form: slot n filters with kernels whose width leaves n taps
// after the whole 8-tap blocks of each kernel row. One and three channels:
// tiles of one vector by a few destination rows (fir32f_j7_impl.h), each
// source row's windows built once for all of them. One channel: 3 rows (7x7
// 6 % and 11x11 3 % faster than 4 rows, 5 rows slower). (Kernels of 5 taps
// per row take tiles of 2 rows by 2 vectors instead, Tile5: fewer loads.)
constexpr int kTileRowsC1 = 3;
// Three channels: 3 rows below 8 taps per kernel row (3x3 also tiles then,
// 20-30 % faster than its rows one by one; 5x5 13 % and 7x7 5 % faster than
// 4 rows), 4 with a block (11x11: about 1 % ahead of 3 rows; 2 rows lose a
// quarter). Tiles of two vectors lose 10-30 % from 5x5 up.
constexpr int kTileRowsC3 = 3, kTileRowsC3Block = 4;

constexpr Table filterTable_C1R =
    MakeTable2D<WalkC1<AssocC1, StoreAll, 1, false>, 1, kTileRowsC1, kTileRowsC1>();
constexpr Table filterTable_C3R = MakeTable2D<WalkC3<AssocC3, StoreAll>, 1, kTileRowsC3, kTileRowsC3Block>();
// Four channels (two pixels per vector): 3 rows below 8 taps per kernel row
// (against rows one by one, over four runs: 3x3 30-35 % and 5x5 1-20 %
// faster, 7x7 even; 2 rows gain less); rows one by one with a block (11x11
// in tiles of 3 rows lost 10 %).
constexpr int kTileRowsC4 = 3;
constexpr Table filterTable_C4R = MakeTable2D<WalkC4<AssocC4, StoreAll, 4>, 1, kTileRowsC4, 0>();
constexpr Table filterTable_AC4R = MakeTable2D<WalkC4<AssocC4, StoreColour, 4>, 1, kTileRowsC4, 0>();

}  // namespace
KZR_END

#define FIR2D_ENTRY(form)                                                                        \
    extern "C" KZRAPI void KZR_FN(ownFilter_32f_##form##_j7z7)(                                  \
        const float* pSrc, int srcStep, int width, int height, const float* pKLast, int kstep,  \
        int kW, int kH, float* pDst, int dstStep) {                                              \
        kzr::KZR_BUILD::fir32f::Call2D(kzr::KZR_BUILD::filterTable_##form, pSrc, srcStep, pDst,  \
                                       dstStep, width, height, pKLast, kstep, kW, kH);           \
    }

FIR2D_ENTRY(C1R)
FIR2D_ENTRY(C3R)
FIR2D_ENTRY(C4R)
FIR2D_ENTRY(AC4R)

#endif  // KZR_IS_J7
