// Integer-image filters with float kernels: what the 2-D, row and column
// entries of the 8-, 16- and 32-bit families share beyond the frame.
//
//  - Families (source and destination sample types) and each build's path
//    choice for them: pure functions, testable for every build anywhere.
//  - The 32s reference loop (double sums; the other types use the frame's
//    RefLoop, whose per-type result rules live in pifilter_ref.h).
//  - The two-row accumulation method of the 2-D filters and the three-row
//    column method of the 8u column filters: fast paths built from the
//    instruction-level row and column steps and the image conversions. Each
//    either filters the whole band or declines before writing anything.
//
// Steps reaching these paths are whole elements (the frame rounds them), so
// every path addresses the same rows.
#ifndef PIFILTER_INT_H
#define PIFILTER_INT_H

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#include "kzr_build.h"
#include "kzr_lanes.h"
#include "pifilter_paths.h"
#include "pifilter_ref.h"


KZR_BEGIN
namespace filt {

// Source and destination sample types of an integer filter.
enum class Family { U8, U8S16, S8S16, S8, U16, S16, S32 };

template <class S, class D>
constexpr Family FamilyOf() {
    return std::is_same<S, uint8_t>::value    ? (std::is_same<D, uint8_t>::value ? Family::U8 : Family::U8S16)
           : std::is_same<S, int8_t>::value   ? (std::is_same<D, int8_t>::value ? Family::S8 : Family::S8S16)
           : std::is_same<S, uint16_t>::value ? Family::U16
           : std::is_same<S, int16_t>::value  ? Family::S16
                                              : Family::S32;
}

// The 2-D paths of the integer filters. Fast: the AVX kernel (j7). Narrow:
// the AVX path for one-channel regions below 8 pixels (never declines).
// TwoRow: the two-row accumulation method (may decline). Ref: the
// reference loop.
enum class Path2D { Ref, TwoRow, Narrow, Fast };

// Families and layouts that have a two-row member (8u, 8u to 16s, 16s, 16u).
constexpr bool HasTwoRow(Family f) {
    return f == Family::U8 || f == Family::U8S16 || f == Family::U16 || f == Family::S16;
}

// Path of one band of an integer 2-D filter. `slice`: the thread has its
// scratch slice. The AVX kernels need the slice as their float row; without
// it the band goes to the reference loop.
constexpr Path2D ChooseInt2D(Family f, Layout l, int w, bool slice) {
    if (kBuild != 7) return HasTwoRow(f) ? Path2D::TwoRow : Path2D::Ref;
    const bool four = l == Layout::C4 || l == Layout::AC4;
    const bool wide16 = f == Family::U16 || f == Family::S16 || f == Family::S32;
    const bool fast = wide16 ? four || w >= 8 : w >= (four ? 9 : 8);
    if (fast) return slice ? Path2D::Fast : Path2D::Ref;
    if (l == Layout::C1) return f == Family::U8 || f == Family::U16 || f == Family::S16 ? Path2D::Narrow : Path2D::Ref;
    return HasTwoRow(f) ? Path2D::TwoRow : Path2D::Ref;
}

// Integer row filters: the AVX kernel from 8 pixels with a slice (j7); the
// module from 3 taps and 16 pixels with a slice, and for 16-bit images only
// when `taps` (the tap-sum bound and, for 16s, the tap scaling) allows it.
constexpr Path ChooseRowInt(int w, int L, bool slice, bool taps) {
    if (kBuild == 7) return w >= 8 && slice ? Path::Fast : Path::Ref;
    return L > 2 && w > 15 && slice && taps ? Path::Module : Path::Ref;
}

// 8u column filters: the AVX kernel (j7, with its float row); the three-row
// method (Module here) from 3 taps and 16 samples (one channel) or 4 pixels
// (alpha) with a slice.
constexpr Path ChooseColumn8u(Layout l, int w, int L, bool slice) {
    if (kBuild == 7) return slice ? Path::Fast : Path::Ref;
    return L >= 3 && w >= (l == Layout::C1 ? 16 : 4) && slice ? Path::Module : Path::Ref;
}

// ---------------------------------------------------------------------------
// Taps

// The 16-bit paths that scale samples by 2^16 and taps by 2^-16 are exact
// only while the absolute taps, summed in index order from +0 in single
// precision, stay within the type's maximum (a NaN sum passes, an infinite
// one does not), and, for 16s, while every nonzero tap keeps its bits when
// scaled (|tap| of at least 2^-110; smaller taps would be flushed).
template <class T> constexpr float kTapBound = 32767.0f;
template <> constexpr float kTapBound<uint16_t> = 65535.0f;
template <class T>
bool TapsFit(const float* k, int64_t count) {
    float s = 0.0f;
    bool tiny = false;
    for (int64_t i = 0; i < count; ++i) {
        const float a = k[i] < 0.0f ? -k[i] : k[i];
        s = s + a;
        tiny |= a != 0.0f && a < 0x1p-110f;
    }
    return !(s > kTapBound<T>) && !(std::is_same<T, int16_t>::value && tiny);
}

// 2^-16 for the broadcast taps of 16s sources, 1 otherwise.
template <class S> constexpr float kTapScale = std::is_same<S, int16_t>::value ? 0x1p-16f : 1.0f;

// Writes the KzrBroadcastKernel of `taps` taps read backwards from kLast:
// block i holds four copies of kLast[-i] (times the source's tap scale).
// `buf` is 16-byte aligned.
template <class S>
inline void BroadcastKernel(float* buf, const float* kLast, int64_t taps) {
    for (int64_t i = 0; i < taps; ++i) lanes::Store(buf + 4 * i, lanes::Set1(lanes::F32x4(), kLast[-i] * kTapScale<S>));
}

// ---------------------------------------------------------------------------
// 32s reference loop: double sums, strictly ordered per output, vectorised
// across neighbouring outputs.

// Double sums of the n outputs of one row (floats e < n of the row, pixels
// of Ch samples): out[e] = 0 + sum over i < kH, j < kW of
// double(row[i * sS + e + Ch * j]) * double(kLast[-(i * kW + j)]).
template <int Ch>
void SumRow64(const int32_t* row, int sS, double* out, int n, const float* kLast, int kW, int kH) {
    using namespace lanes;
    typedef Wide<double> D;
    typedef Vec<D> V;
    constexpr int kL = D::kLanes;
    int e = 0;
    for (; e + 2 * kL <= n; e += 2 * kL) {
        V a0 = Zero(D()), a1 = Zero(D());
        const float* k = kLast;
        for (int i = 0; i < kH; ++i) {
            const int32_t* s = row + (ptrdiff_t)i * sS + e;
            for (int j = 0; j < kW; ++j, --k) {
                const V t = Set1(D(), (double)*k);
                a0 = Add(a0, Mul(LoadWiden(D(), s + Ch * j), t));
                a1 = Add(a1, Mul(LoadWiden(D(), s + Ch * j + kL), t));
            }
        }
        StoreU(out + e, a0);
        StoreU(out + e + kL, a1);
    }
    for (; e < n; ++e) {
        double a = 0.0;
        const float* k = kLast;
        for (int i = 0; i < kH; ++i) {
            const int32_t* s = row + (ptrdiff_t)i * sS + e;
            for (int j = 0; j < kW; ++j, --k) a = a + (double)s[Ch * j] * (double)*k;
        }
        out[e] = a;
    }
}

// A double sum to 32s: saturated, then rounded to nearest with ties to even
// by its own tests; a NaN gives 0.
inline int32_t Round32s(double v) {
    if (v != v) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    const int64_t i = (int64_t)v;
    const double d = v - (double)i;  // exact
    if (d > 0.5 || (d == 0.5 && (i & 1))) return (int32_t)(i + 1);
    if (d < -0.5 || (d == -0.5 && (i & 1))) return (int32_t)(i - 1);
    return (int32_t)i;
}

template <int Ch>
void RefLoop32s(const int32_t* origin, int sS, int32_t* dst, int dS, int w, int rows, const float* kLast, int kW,
                int kH) {
    const int n = w * Ch;
    double sums[64];
    for (int y = 0; y < rows; ++y) {
        const int32_t* row = origin + (ptrdiff_t)y * sS;
        int32_t* d = dst + (ptrdiff_t)y * dS;
        for (int e = 0; e < n; e += 64) {
            const int m = n - e < 64 ? n - e : 64;
            SumRow64<Ch>(row + e, sS, sums, m, kLast, kW, kH);
            for (int i = 0; i < m; ++i) d[e + i] = Round32s(sums[i]);
        }
    }
}

// ---------------------------------------------------------------------------
// Row steps of the two-row and three-row methods (instruction-level modules)
// and the conversions that finish their accumulator rows.

template <class S> struct RowSteps;
#define KZR_ROW_STEPS(S, tag)                                                                                  \
    template <> struct RowSteps<S> {                                                                           \
        static void A(int ch, const S* s, float* acc, int n, const float* k, int kW, int flag) {               \
            (ch == 1   ? KZR_FN(ownAFilterRow32f_##tag##_C1R)                                                  \
             : ch == 3 ? KZR_FN(ownAFilterRow32f_##tag##_C3R)                                                  \
                       : KZR_FN(ownAFilterRow32f_##tag##_C4R))(s, acc, n, k, kW, flag);                        \
        }                                                                                                      \
        static void B(int ch, const S* s, float* a, float* b, int n, const float* ka, const float* kb, int kW, \
                      int k) {                                                                                 \
            (ch == 1   ? KZR_FN(ownBFilterRow32f_##tag##_C1R)                                                  \
             : ch == 3 ? KZR_FN(ownBFilterRow32f_##tag##_C3R)                                                  \
                       : KZR_FN(ownBFilterRow32f_##tag##_C4R))(s, a, b, n, ka, kb, kW, k);                     \
        }                                                                                                      \
    };
KZR_ROW_STEPS(uint8_t, 8u)
KZR_ROW_STEPS(int16_t, 16s)
KZR_ROW_STEPS(uint16_t, 16u)
#undef KZR_ROW_STEPS

// Accumulator rows to destination rows, rounded to nearest with ties to even
// and saturated (the conversions set that rounding for the call): `rows`
// rows of n floats lying `stride` floats apart; the alpha forms keep every
// destination alpha sample.
template <class D, bool Alpha> struct Finish;
#define KZR_FINISH(D, tag)                                                                                    \
    template <> struct Finish<D, false> {                                                                     \
        static void Rows(const float* acc, int stride, D* dst, int dstStep, int n, int, int rows) {           \
            for (int r = 0; r < rows; ++r)                                                                    \
                KZR_FN(kzrsConvert_32f##tag##_Sfs)(acc + (ptrdiff_t)r * stride,                                \
                                                   (D*)((uint8_t*)dst + (ptrdiff_t)r * dstStep), n, 1, 0);     \
        }                                                                                                     \
    };
KZR_FINISH(uint8_t, 8u)
KZR_FINISH(int16_t, 16s)
KZR_FINISH(uint16_t, 16u)
#undef KZR_FINISH
#define KZR_FINISH_ALPHA(D, tag)                                                                              \
    template <> struct Finish<D, true> {                                                                      \
        static void Rows(const float* acc, int stride, D* dst, int dstStep, int, int w, int rows) {           \
            KZR_FN(kzriConvert_32f##tag##_AC4R)(acc, 4 * stride, dst, dstStep, {w, rows}, 1);                  \
        }                                                                                                     \
    };
KZR_FINISH_ALPHA(uint8_t, 8u)
#if !KZR_IS_J7
KZR_FINISH_ALPHA(int16_t, 16s)
KZR_FINISH_ALPHA(uint16_t, 16u)
#endif
#undef KZR_FINISH_ALPHA

// ---------------------------------------------------------------------------
// Two-row accumulation method of the 2-D filters.
//
// Slice: the broadcast kernel (4 * kW * kH floats), then accumulator rows A
// and B of P = n rounded up to a multiple of 4 floats each (n = w * Ch
// samples of a destination row). Rows y, y + 1 of a pair share one pass over
// their kH + 1 footprint rows: A gathers row y, B row y + 1, both from the
// top footprint row down; an odd last row goes through A alone. Every
// accumulator thus adds its products kernel row by kernel row from the top.

// Widths from which each layout's two-row member filters.
constexpr int TwoRowMinWidth(int ch) { return ch == 1 ? 16 : ch == 3 ? 6 : 4; }

template <class S, class D, int Ch, bool Alpha>
int TwoRowFilter(const S* pSrc, int srcStep, D* pDst, int dstStep, int w, int h, const float* pKernel, int kW,
                 int kH, int ax, int ay, float* buf) {
    if (kW < 3 || w < TwoRowMinWidth(Ch)) return kzrStsSizeErr;
    const int64_t taps = (int64_t)kW * kH;
    if (!std::is_same<S, uint8_t>::value && !TapsFit<S>(pKernel, taps)) return kzrStsSizeErr;
    if (buf == nullptr) return kzrStsNoMemErr;
    if (h <= 0) return kzrStsNoErr;
    typedef RowSteps<S> R;
    const int n = w * Ch;
    const int P = (n + 3) & ~3;
    BroadcastKernel<S>(buf, pKernel + taps - 1, taps);
    float* A = buf + 4 * taps;
    float* B = A + P;
    auto krow = [&](int j) { return buf + (ptrdiff_t)4 * kW * j; };
    const uint8_t* f = reinterpret_cast<const uint8_t*>(pSrc) + ((ptrdiff_t)ay - (kH - 1)) * srcStep +
                       ((ptrdiff_t)ax - (kW - 1)) * Ch * (ptrdiff_t)sizeof(S);
    uint8_t* d = reinterpret_cast<uint8_t*>(pDst);
    auto row = [&](int k) { return reinterpret_cast<const S*>(f + (ptrdiff_t)k * srcStep); };
    for (int y = 0; y + 1 < h; y += 2) {
        R::A(Ch, row(0), A, n, krow(0), kW, 0);
        for (int k = 1; k < kH; ++k) R::B(Ch, row(k), A, B, n, krow(k), krow(k - 1), kW, k);
        R::A(Ch, row(kH), B, n, krow(kH - 1), kW, kH - 1);
        Finish<D, Alpha>::Rows(A, P, reinterpret_cast<D*>(d), dstStep, n, w, 2);
        f += 2 * (ptrdiff_t)srcStep;
        d += 2 * (ptrdiff_t)dstStep;
    }
    if (h & 1) {
        for (int k = 0; k < kH; ++k) R::A(Ch, row(k), A, n, krow(k), kW, k);
        Finish<D, Alpha>::Rows(A, P, reinterpret_cast<D*>(d), dstStep, n, w, 1);
    }
    return kzrStsNoErr;
}

// ---------------------------------------------------------------------------
// Three-row method of the 8u column filters (builds below AVX).
//
// Slice: the broadcast kernel of the L taps in E = L rounded up to an even
// number of blocks, then accumulator rows A0, A1, A2 of P = n rounded up to
// a multiple of 4 floats (n = w samples, or 4 * w for alpha images). Three
// destination rows share one pass over their L + 2 window rows; each
// accumulator receives its L products one at a time in tap order, the first
// stored. The last rows of a band (height mod 3) go through A0 one by one.

#if !KZR_IS_J7
template <bool Alpha>
int ThreeRowColumn(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, int w, int rows,
                   const float* pKernel, int L, int ya, float* buf) {
    if (L < 3 || w < (Alpha ? 4 : 16)) return kzrStsSizeErr;
    if (buf == nullptr) return kzrStsNoMemErr;
    if (rows <= 0) return kzrStsNoErr;
    const int n = Alpha ? 4 * w : w;
    const int P = (n + 3) & ~3;
    const int E = (L + 1) & ~1;
    const float* k = buf;
    BroadcastKernel<uint8_t>(buf, pKernel + L - 1, L);
    float* A0 = buf + 4 * E;
    float* A1 = A0 + P;
    float* A2 = A1 + P;
    const uint8_t* win = pSrc + ((ptrdiff_t)ya - (L - 1)) * srcStep;
    auto finish = [&](int count) {
        if (Alpha) KZR_FN(kzriConvert_32f8u_AC4R)(A0, 4 * P, pDst, dstStep, {w, count}, 1);
        else KZR_FN(kzriConvert_32f8u_C1R)(A0, 4 * P, pDst, dstStep, {w, count}, 1);
        pDst += (ptrdiff_t)count * dstStep;
    };
    for (int r = 0; r + 3 <= rows; r += 3) {
        KZR_FN(ownFirstFiltCol32f_8u)(win, srcStep, A0, A1, n, k);
        for (int i = 2; i < L; ++i)
            KZR_FN(ownBFilterColumn32f_8u_C1R)(win + (ptrdiff_t)i * srcStep, A0, A1, A2, n, k + 4 * (i - 2), i);
        KZR_FN(ownLastFiltCol32f_8u)(win + (ptrdiff_t)L * srcStep, srcStep, A1, A2, n, k + 4 * (L - 2));
        finish(3);
        win += 3 * (ptrdiff_t)srcStep;
    }
    for (int r = rows - rows % 3; r < rows; ++r) {
        for (int j = 0; j < L; ++j) KZR_FN(ownOneFiltCol32f_8u)(win + (ptrdiff_t)j * srcStep, A0, n, k + 4 * j, j);
        finish(1);
        win += srcStep;
    }
    return kzrStsNoErr;
}
#endif

}  // namespace filt
KZR_END

#endif  // PIFILTER_INT_H
