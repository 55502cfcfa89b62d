// Shared by the stand-in kernels (kernels/standin_*.cpp) only: scalar
// evaluation of a kernel's specified association of additions, one output at
// a time. A stand-in computes the very sums its kernel specifies (so results
// are the kernel's to the bit), without the kernel's vector schedule.
#ifndef STANDIN_COMMON_H
#define STANDIN_COMMON_H

#include <stddef.h>
#include <stdint.h>

#include "kzr_build.h"

KZR_BEGIN
namespace standin {

// x + D, or x alone when the group stores (no D).
inline float PD(float x, const float* D) { return D != nullptr ? x + *D : x; }

// Scatter-scheme 2-D kernels: for every destination float e (< outs) of
// every row, the 8-tap blocks of kernel rows q = 0..kH-1 (row q pairs with
// footprint row r + q; the first block stores), then, when kW & 7 (or kW
// below 8), the tail group of every kernel row. `pKLast` is the last tap,
// tap t of kernel row q at pKLast - (q * kstep + t); tap t meets footprint
// float e + ch * t. `assoc(n, e, p, D)` forms one group of n products (D null
// for a storing group); `written(e)` says whether float e is stored.
template <class Assoc, class Written>
void Scatter2D(const float* src, int sF, float* dst, int dF, int outs, int height, int ch, const float* pKLast,
               int kstep, int kW, int kH, Assoc assoc, Written written) {
    const int blocks = kW >= 8 ? kW / 8 : 0;
    const int tail = kW >= 8 ? kW & 7 : kW;
    float p[8];
    for (int r = 0; r < height; ++r) {
        for (int e = 0; e < outs; ++e) {
            if (!written(e)) continue;
            float v = 0.0f;
            bool first = true;
            auto group = [&](int q, int t0, int n) {
                const float* s = src + (ptrdiff_t)(r + q) * sF + e + ch * t0;
                for (int i = 0; i < n; ++i) p[i] = s[ch * i] * pKLast[-(q * kstep + t0 + i)];
                v = assoc(n, e, p, first ? nullptr : &v);
                first = false;
            };
            for (int q = 0; q < kH; ++q)
                for (int b = 0; b < blocks; ++b) group(q, 8 * b, 8);
            if (tail != 0)
                for (int q = 0; q < kH; ++q) group(q, 8 * blocks, tail);
            dst[(ptrdiff_t)r * dF + e] = v;
        }
    }
}

// The AVX float kernels' associations, shared by the 2-D and row kernels
// (their tables agree; they differ in which step covers an output).
// One channel. Step kinds along a row: 8 (wide), 4, 2, 1.
inline int StepC1(int x, int width) {
    if (x < (width & ~7)) return 8;
    if ((width & 4) && x < (width & ~3)) return 4;
    if ((width & 2) && x < (width & ~1)) return 2;
    return 1;
}
inline float AssocC1(int n, int kind, const float* P, const float* D) {
    const bool wide = kind == 8;
    switch (n) {
        case 1: return PD(P[0], D);
        case 2: return PD(P[0], D) + P[1];
        case 3:
            if (wide) return PD(P[0] + P[2], D) + P[1];
            if (kind == 1) return (P[0] + P[2]) + PD(P[1], D);
            return (P[0] + P[1]) + PD(P[2], D);
        case 4:
            return wide ? (PD(P[1] + P[2], D) + P[0]) + P[3] : PD(P[0] + P[1], D) + (P[2] + P[3]);
        case 5:
            return wide ? (((P[1] + P[2]) + P[0]) + PD(P[4], D)) + P[3]
                        : PD((P[0] + P[1]) + (P[2] + P[3]), D) + P[4];
        case 6:
            return wide ? PD(((((P[1] + P[2]) + P[0]) + P[4]) + P[3]), D) + P[5]
                        : (((P[0] + P[1]) + (P[2] + P[3])) + P[5]) + PD(P[4], D);
        case 7:
            return wide ? (PD(((((P[1] + P[2]) + P[0]) + P[4]) + P[3]), D) + P[6]) + P[5]
                        : (((P[0] + P[1]) + (P[2] + P[3])) + P[5]) + (PD(P[4], D) + P[6]);
        default:
            return wide ? PD((((((P[1] + P[2]) + P[0]) + P[4]) + P[3]) + P[6]) + P[5], D) + P[7]
                        : PD((((P[0] + P[1]) + (P[2] + P[3])) + P[5]) + (P[4] + P[6]), D) + P[7];
    }
}

// Three channels, by float f of the row: 'A' (24-float steps, the first 8
// floats of the 12-float step, the 6-float step), 'B' (last 4 floats of the
// 12-float step), 'C' (the 3-float step).
inline char StepC3(int f, int width) {
    const int f12 = 3 * (width & ~7);
    if (f < f12) return 'A';
    if ((width & 4) && f < f12 + 12) return f < f12 + 8 ? 'A' : 'B';
    if ((width & 2) && f < 3 * (width & ~1)) return 'A';
    return 'C';
}
inline float AssocC3(int n, char kind, const float* P, const float* D) {
    const float Q = (P[0] + P[3]) + (P[1] + P[2]);
    switch (n) {
        case 1: return PD(P[0], D);
        case 2: return kind == 'B' ? PD(P[0] + P[1], D) : PD(P[0], D) + P[1];
        case 3: return kind == 'B' ? PD(P[0] + (P[1] + P[2]), D) : PD(P[0], D) + (P[1] + P[2]);
        case 4: return kind == 'A' ? (PD(P[0], D) + P[3]) + (P[1] + P[2]) : PD(Q, D);
        case 5:
            if (kind == 'A') return ((PD(P[4], D) + P[0]) + P[3]) + (P[1] + P[2]);
            if (kind == 'B') return PD(((P[0] + P[4]) + P[3]) + (P[1] + P[2]), D);
            return PD(P[1] + P[2], D) + ((P[0] + P[4]) + P[3]);
        case 6: return kind == 'B' ? PD((Q + P[4]) + P[5], D) : (PD(Q, D) + P[4]) + P[5];
        case 7: return kind == 'B' ? PD(((Q + P[4]) + P[5]) + P[6], D) : PD(P[6], D) + ((Q + P[4]) + P[5]);
        default:
            return kind == 'B' ? PD(((Q + P[4]) + P[5]) + (P[6] + P[7]), D)
                               : ((PD(Q, D) + P[4]) + P[5]) + (P[6] + P[7]);
    }
}

// Four channels: two-pixel steps, and the 1-pixel step of an odd width.
inline float AssocC4(int n, bool single, const float* P, const float* D) {
    const float Q = (P[0] + P[1]) + (P[2] + P[3]);
    switch (n) {
        case 1: return PD(P[0], D);
        case 2: return single ? PD(P[0] + P[1], D) : PD(P[0], D) + P[1];
        case 3: return single ? (P[0] + P[1]) + PD(P[2], D) : (P[0] + PD(P[2], D)) + P[1];
        case 4: return single ? PD(Q, D) : (P[0] + PD(P[1], D)) + (P[2] + P[3]);
        case 5: return PD(Q, D) + P[4];
        case 6: return PD(Q, D) + (P[4] + P[5]);
        case 7: return single ? (PD(Q, D) + P[4]) + (P[5] + P[6]) : (PD(Q, D) + P[6]) + (P[4] + P[5]);
        default:
            return single ? ((PD(Q, D) + P[7]) + P[4]) + (P[5] + P[6]) : ((PD(Q, D) + P[7]) + P[6]) + (P[4] + P[5]);
    }
}

inline bool All(int) { return true; }
inline bool Colour(int e) { return (e & 3) != 3; }

}  // namespace standin
KZR_END

#endif  // STANDIN_COMMON_H
