// Shared by the integer-filter stand-ins (kernels/standin_*int*.cpp,
// standin_fir2dc4j7.cpp) only: float sums of whole output rows, each output
// its products added one by one from +0 in footprint order (rows from the
// top, columns from the left), vectorised across neighbouring outputs.
#ifndef STANDIN_INTCOMMON_H
#define STANDIN_INTCOMMON_H

#include <stddef.h>
#include <stdint.h>

#include "../image/pifilter_int.h"

KZR_BEGIN
namespace standin {

// out[e] for e < n: the sum over i < kH, j < kW of
// float(row[i * sS + e + Ch * j]) * kLast[-(i * kW + j)].
template <int Ch, class T>
void SumRow(const T* row, int sS, float* out, int n, const float* kLast, int kW, int kH) {
    typedef filt::FVec<filt::kLanes> W;
    int e = 0;
    for (; e + 4 * filt::kLanes <= n; e += 4 * filt::kLanes) {
        typename W::V acc[4];
        filt::SumVectors<4>(row, sS, e, Ch, kLast, kW, kH, acc);
        for (int v = 0; v < 4; ++v) W::Store(out + e + v * filt::kLanes, acc[v]);
    }
    for (; e + filt::kLanes <= n; e += filt::kLanes) {
        typename W::V acc[1];
        filt::SumVectors<1>(row, sS, e, Ch, kLast, kW, kH, acc);
        W::Store(out + e, acc[0]);
    }
    for (; e < n; ++e) {
        float s = 0.0f;
        const float* k = kLast;
        for (int i = 0; i < kH; ++i)
            for (int j = 0; j < kW; ++j, --k) s = s + filt::Load1(row + (ptrdiff_t)i * sS + e + Ch * j) * *k;
        out[e] = s;
    }
}

// Element step of a byte step: 16-bit rows advance by the byte step halved
// (an arithmetic shift), 32-bit rows by it quartered.
template <class T> inline int Elems(int step) { return sizeof(T) == 1 ? step : sizeof(T) == 2 ? step >> 1 : step >> 2; }

// Gather-scheme kernels: every output row summed into the float row `acc`
// (n = width * Ch floats), then converted by `fin`.
template <int Ch, class S, class D, class Fin>
void Gather(const S* pSrc, int srcStep, int width, int height, const float* pKLast, int kW, int kH, D* pDst,
            int dstStep, float* acc, Fin fin) {
    const int sS = Elems<S>(srcStep), dS = Elems<D>(dstStep);
    for (int y = 0; y < height; ++y) {
        SumRow<Ch>(pSrc + (ptrdiff_t)y * sS, sS, acc, width * Ch, pKLast, kW, kH);
        fin(acc, pDst + (ptrdiff_t)y * dS, width * Ch);
    }
}

}  // namespace standin
KZR_END

#endif  // STANDIN_INTCOMMON_H
