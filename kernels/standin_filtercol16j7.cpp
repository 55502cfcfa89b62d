// Stand-in: AVX column kernels for 16u and 16s images. Each output row is
// summed in the accumulator row (passes of eight rows, then the worker of the
// remaining rows, each in the grouping of the step that covers the element)
// and converted by the build's AVX finaliser.
#include "standin_filtercol16j7.h"

#include "standin_common.h"

#if KZR_IS_J7
KZR_BEGIN
namespace standin {

// Steps over x: '6' steps of 16 (workers 3 to 5 only), 'V' steps of 8, 4
// and 2, '1' the last element of an odd width.
inline char StepCol16(int x, int width, int n) {
    if ((width & 1) && x == width - 1) return '1';
    if (n >= 3 && n <= 5 && x < (width & ~15)) return '6';
    return 'V';
}

// One pass of n rows; A is null for a storing pass.
inline float PassCol16(int n, char kind, const float* P, const float* A) {
    const float Q = n >= 4 ? (P[0] + P[1]) + (P[2] + P[3]) : 0.0f;
    if (kind == '1') {
        float s;
        switch (n) {
            case 1: s = P[0]; break;
            case 2: s = P[0] + P[1]; break;
            case 3: s = (P[0] + P[1]) + P[2]; break;
            default:
                s = Q;
                for (int i = 4; i < n; ++i) s = s + P[i];
        }
        return PD(s, A);
    }
    if (n == 5 && kind == '6') return (PD(P[0], A) + P[1]) + (P[2] + (P[3] + P[4]));
    switch (n) {
        case 1: return PD(P[0], A);
        case 2: return PD(P[0] + P[1], A);
        case 3: return PD((P[0] + P[1]) + P[2], A);
        case 4: return PD(Q, A);
        case 5: return P[4] + PD(Q, A);
        case 6: return (P[4] + P[5]) + PD(Q, A);
        case 7: return (P[4] + P[5]) + (P[6] + PD(Q, A));
        default: return (P[4] + P[5]) + (P[6] + (P[7] + PD(Q, A)));
    }
}

template <class T, void (*Fin)(const float*, T*, int)>
void Column16(const T* pSrc, int srcStep, int width, int height, const float* pKLast, int K, T* pDst, int dstStep,
              float* acc) {
    const int sS = srcStep >> 1, dS = dstStep >> 1;
    float p[8];
    for (int y = 0; y < height; ++y) {
        for (int e = 0; e < width; ++e) {
            float a = 0.0f;
            for (int j0 = 0; j0 < K; j0 += 8) {
                const int n = K - j0 < 8 ? K - j0 : 8;
                // Passes of eight rows step like the entry (no steps of 16).
                const char kind = StepCol16(e, width, n == 8 ? 8 : n);
                for (int i = 0; i < n; ++i)
                    p[i] = (float)pSrc[(ptrdiff_t)(y + j0 + i) * sS + e] * pKLast[-(j0 + i)];
                a = PassCol16(n, kind, p, j0 == 0 ? nullptr : &a);
            }
            acc[e] = a;
        }
        Fin(acc, pDst + (ptrdiff_t)y * dS, width);
    }
}

}  // namespace standin
KZR_END

#define STANDIN_COL16(name, T, fin)                                                                        \
    void KZR_FN(name)(const T* pSrc, int srcStep, int width, int height, const float* pKLast, int K, T* pDst, \
                      int dstStep, float* pAcc) {                                                          \
        kzr::KZR_BUILD::standin::Column16<T, KZR_FN(fin)>(pSrc, srcStep, width, height, pKLast, K, pDst,     \
                                                         dstStep, pAcc);                                  \
    }

extern "C" {
STANDIN_COL16(ownFilterColumn32f_16s_C1R_j7z7, int16_t, ownkzrsCnvrtFin_32f16s_AVX)
STANDIN_COL16(ownFilterColumn32f_16s_AC4R_j7z7, int16_t, ownkzrsCnvrtFin_32f16sA_AVX)
STANDIN_COL16(ownFilterColumn32f_16u_C1R_j7z7, uint16_t, ownkzrsCnvrtFin_32f16u_AVX)
STANDIN_COL16(ownFilterColumn32f_16u_AC4R_j7z7, uint16_t, ownkzrsCnvrtFin_32f16uA_AVX)
}
#undef STANDIN_COL16
#endif
