/*
 * Calling kzr from C: a 5 x 5 filter over a 1920 x 1080 float image with a
 * zero border, its conversion to 8 bits, its minimum and maximum, a 1-D real
 * FFT and a 2-D real FFT there and back. Every result is checked against a
 * plain loop; the program prints what differs and exits with 1.
 *
 * Dispatched entries (kzriCopyConstBorder_32f_C1R, kzrsMinMax_32f) are called
 * by their plain names. The filter, the conversion and the FFTs exist only as
 * build copies (j2_ ... j7_): the program calls the copy of the build that
 * the library chose for this processor, or a lower one where that build has
 * no such function.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "kzr.h"

/* ------------------------------------------------------------------------ */
/* Which build copy to call                                                 */
/* ------------------------------------------------------------------------ */

/* The builds, lowest tier first. A build runs on its own tier and above. */
enum { J2, J4, J5, J6, J7, NBUILDS };

/* The build to call for one function, given which builds have it: the
 * build of the tier the library chose at load time, else (on the two SSSE3
 * tiers, which run the same instructions) the other SSSE3 build, else the
 * nearest lower one; -1 when none may run (jump index 0: no SSE2). */
static int pick_build(const int have[NBUILDS]) {
    static const int by_index[6] = {-1, J2, J4, J5, J6, J7};
    static const int order[NBUILDS][NBUILDS] = {
        {J2, -1, -1, -1, -1}, {J4, J5, J2, -1, -1}, {J5, J4, J2, -1, -1},
        {J6, J4, J5, J2, -1}, {J7, J6, J4, J5, J2}};
    int index = kzrJumpIndexForMergedLibs, chosen, i;
    if (index < 1 || index > 5) return -1;          /* below SSE2: nothing runs */
    chosen = by_index[index];
    for (i = 0; i < NBUILDS && order[chosen][i] >= 0; i++)
        if (have[order[chosen][i]]) return order[chosen][i];
    return -1;
}

/* The five copies of a function that every build has, in build order. */
#define ALL_BUILDS(name) {j2_##name, j4_##name, j5_##name, j6_##name, j7_##name}
/* Which entries of such a table exist. */
#define HAVE(t) ((const int[NBUILDS]){t[J2] != NULL, t[J4] != NULL, t[J5] != NULL, t[J6] != NULL, t[J7] != NULL})

typedef KzrStatusCode (*FilterFn)(const float*, int, float*, int, KzrRoiSize, const float*, KzrRoiSize,
                                  KzrAnchor);
typedef KzrStatusCode (*ConvertFn)(const float*, int, uint8_t*, int, KzrRoiSize, KzrRoundingMode);

static const FilterFn filter_builds[NBUILDS] = ALL_BUILDS(kzriFilter_32f_C1R);
/* The AVX build has no one-channel 8u conversion (kzr.h declares no j7_
 * copy): on that tier the SSE4.1 copy runs. */
static const ConvertFn convert_builds[NBUILDS] = {j2_kzriConvert_32f8u_C1R, j4_kzriConvert_32f8u_C1R,
                                                  j5_kzriConvert_32f8u_C1R, j6_kzriConvert_32f8u_C1R, NULL};

/* An FFT record belongs to the build that made it: size it, build it,
 * transform with it and release it through that one build. */
struct Fft1d {
    KzrStatusCode (*get_size)(int, KzrFftFlag, KzrAlgorithmHint, int*, int*, int*);
    KzrStatusCode (*init)(KzrFftRealSpec**, int, KzrFftFlag, KzrAlgorithmHint, uint8_t*, uint8_t*);
    KzrStatusCode (*buf_size)(const KzrFftRealSpec*, int*);
    KzrStatusCode (*fwd)(const float*, float*, const KzrFftRealSpec*, uint8_t*);
    KzrStatusCode (*inv)(const float*, float*, const KzrFftRealSpec*, uint8_t*);
    KzrStatusCode (*free_spec)(KzrFftRealSpec*);
};
#define FFT1D(j)                                                                                     \
    {j##_kzrsFFTGetSize_R_32f, j##_kzrsFFTInit_R_32f, j##_kzrsFFTGetBufSize_R_32f,                    \
     j##_kzrsFFTFwd_RToPack_32f, j##_kzrsFFTInv_PackToR_32f, j##_kzrsFFTFree_R_32f}
static const struct Fft1d fft1d_builds[NBUILDS] = {FFT1D(j2), FFT1D(j4), FFT1D(j5), FFT1D(j6), FFT1D(j7)};

struct Fft2d {
    KzrStatusCode (*init_alloc)(KzrFft2DRealSpec**, int, int, KzrFftFlag, KzrAlgorithmHint);
    KzrStatusCode (*buf_size)(const KzrFft2DRealSpec*, int*);
    KzrStatusCode (*fwd)(const float*, int, float*, int, const KzrFft2DRealSpec*, uint8_t*);
    KzrStatusCode (*inv)(const float*, int, float*, int, const KzrFft2DRealSpec*, uint8_t*);
    KzrStatusCode (*free_spec)(KzrFft2DRealSpec*);
};
#define FFT2D(j)                                                                                      \
    {j##_kzriFFTInitAlloc_R_32f, j##_kzriFFTGetBufSize_R_32f, j##_kzriFFTFwd_RToPack_32f_C1R,          \
     j##_kzriFFTInv_PackToR_32f_C1R, j##_kzriFFTFree_R_32f}
static const struct Fft2d fft2d_builds[NBUILDS] = {FFT2D(j2), FFT2D(j4), FFT2D(j5), FFT2D(j6), FFT2D(j7)};

/* ------------------------------------------------------------------------ */
/* Checks                                                                   */
/* ------------------------------------------------------------------------ */

static int failures = 0;

/* A status other than kzrStsNoErr is a failure, reported with its text. */
static int ok(KzrStatusCode status, const char* what) {
    if (status == kzrStsNoErr) return 1;
    fprintf(stderr, "%s: status %d, \"%s\"\n", what, (int)status, kzrGetStatusString(status));
    failures++;
    return 0;
}

/* Compares n values with what they should be, within tol; reports the first
 * difference. */
static void expect_near(const char* what, const float* got, const double* want, long n, double tol) {
    long i;
    for (i = 0; i < n; i++) {
        if (!(fabs(got[i] - want[i]) <= tol)) {
            fprintf(stderr, "%s: element %ld is %.6g, expected %.6g\n", what, i, got[i], want[i]);
            failures++;
            return;
        }
    }
}

/* Repeatable pseudo-random values in [0, 1). */
static double next_random(unsigned* state) {
    *state = *state * 1103515245u + 12345u;
    return (double)(*state >> 8) / 16777216.0;
}

/* ------------------------------------------------------------------------ */
/* Filter: padding placed by the anchor                                     */
/* ------------------------------------------------------------------------ */

enum { W = 1920, H = 1080, KW = 5, KH = 5 };

static void filter_example(int b) {
    /* The anchor is the kernel tap that lands on the output pixel; the border
     * the source needs around the image follows from it. */
    const KzrAnchor anchor = {1, 3};
    const int left = KW - 1 - anchor.x, top = KH - 1 - anchor.y;
    const KzrRoiSize roi = {W, H}, ksize = {KW, KH};
    const KzrRoiSize padded = {W + KW - 1, H + KH - 1};
    const int step = W * (int)sizeof(float), padded_step = padded.width * (int)sizeof(float);
    float kernel[KH * KW];
    float* image = malloc(sizeof(float) * W * H);
    float* src = malloc(sizeof(float) * padded.width * padded.height);
    float* dst = malloc(sizeof(float) * W * H);
    uint8_t* dst8 = malloc(W * H);
    double* want = malloc(sizeof(double) * W * H);
    float* want8 = malloc(sizeof(float) * W * H);
    unsigned seed = 1;
    float lo, hi;
    long i;
    int x, y, r, c, b8;

    if (!image || !src || !dst || !dst8 || !want || !want8) {
        fprintf(stderr, "out of memory\n");
        exit(2);
    }
    /* A lopsided kernel, so that a flipped or shifted one shows. */
    for (i = 0; i < KH * KW; i++) kernel[i] = (float)(i + 1) / 325.0f;
    for (i = 0; i < (long)W * H; i++) image[i] = (float)(255.0 * next_random(&seed));

    /* Zero border: the image at (left, top) of the padded source. */
    if (!ok(kzriCopyConstBorder_32f_C1R(image, step, roi, src, padded_step, padded, top, left, 0.0f),
            "kzriCopyConstBorder_32f_C1R"))
        return;
    /* The filter reads the region's footprint around src + (left, top). */
    if (!ok(filter_builds[b](src + (size_t)top * padded.width + left, padded_step, dst, step, roi, kernel,
                             ksize, anchor),
            "kzriFilter_32f_C1R"))
        return;

    /* A true convolution: dst(x, y) = sum of K(c, r) * image(x + ax - c, y + ay - r). */
    for (y = 0; y < H; y++)
        for (x = 0; x < W; x++) {
            double s = 0;
            for (r = 0; r < KH; r++)
                for (c = 0; c < KW; c++) {
                    int sx = x + anchor.x - c, sy = y + anchor.y - r;
                    if (sx >= 0 && sx < W && sy >= 0 && sy < H) s += kernel[r * KW + c] * (double)image[sy * W + sx];
                }
            want[(long)y * W + x] = s;
        }
    expect_near("filter", dst, want, (long)W * H, 1e-3);

    /* Minimum and maximum through the dispatched entry. */
    if (ok(kzrsMinMax_32f(dst, W * H, &lo, &hi), "kzrsMinMax_32f")) {
        double wlo = dst[0], whi = dst[0];
        for (i = 1; i < (long)W * H; i++) {
            if (dst[i] < wlo) wlo = dst[i];
            if (dst[i] > whi) whi = dst[i];
        }
        expect_near("minimum", &lo, &wlo, 1, 0);
        expect_near("maximum", &hi, &whi, 1, 0);
    }

    /* To 8 bits, rounding to nearest even and saturating. */
    b8 = pick_build(HAVE(convert_builds));
    if (b8 < 0 || !ok(convert_builds[b8](dst, step, dst8, W, roi, kzrRndNear), "kzriConvert_32f8u_C1R")) {
        if (b8 < 0) failures++;
        return;
    }
    for (i = 0; i < (long)W * H; i++) {
        double v = nearbyint(dst[i]);
        want[i] = v < 0 ? 0 : v > 255 ? 255 : v;
        want8[i] = dst8[i];
    }
    expect_near("conversion", want8, want, (long)W * H, 0);

    free(image);
    free(src);
    free(dst);
    free(dst8);
    free(want);
    free(want8);
}

/* ------------------------------------------------------------------------ */
/* 1-D real FFT: a record in the caller's memory                            */
/* ------------------------------------------------------------------------ */

enum { ORDER = 12, N = 1 << ORDER };

static void fft1d_example(const struct Fft1d* f) {
    KzrFftRealSpec* spec = NULL;
    int spec_size, init_size, work_size, buf_size, n;
    uint8_t *spec_mem, *init_mem, *buf;
    float x[N], X[N], y[N];
    double want[N], back[N];
    const double pi = 3.14159265358979323846;

    /* Unscaled forward, inverse scaled by 1/N: a round trip gives x back. */
    if (!ok(f->get_size(ORDER, kzrFftScaleInv, kzrAlgHintNone, &spec_size, &init_size, &work_size),
            "kzrsFFTGetSize_R_32f"))
        return;
    spec_mem = malloc(spec_size);
    init_mem = init_size > 0 ? malloc(init_size) : NULL;
    if (!spec_mem || (init_size > 0 && !init_mem)) {
        fprintf(stderr, "out of memory\n");
        exit(2);
    }
    if (!ok(f->init(&spec, ORDER, kzrFftScaleInv, kzrAlgHintNone, spec_mem, init_mem), "kzrsFFTInit_R_32f")) {
        free(spec_mem);
        free(init_mem);
        return;
    }
    /* The initialisation memory is needed during Init only. */
    free(init_mem);
    buf = ok(f->buf_size(spec, &buf_size), "kzrsFFTGetBufSize_R_32f") ? malloc(buf_size > 0 ? buf_size : 1) : NULL;

    /* 1 + 3 cos(2 pi 5 n / N): the Pack spectrum is N at R0, 1.5 N at R5,
     * zero elsewhere; Pack holds R0, R1, I1, ..., R(N/2 - 1), I(N/2 - 1), R(N/2). */
    for (n = 0; n < N; n++) {
        x[n] = (float)(1.0 + 3.0 * cos(2 * pi * 5 * n / N));
        want[n] = 0;
        back[n] = x[n];
    }
    want[0] = N;
    want[2 * 5 - 1] = 1.5 * N;
    if (buf && ok(f->fwd(x, X, spec, buf), "kzrsFFTFwd_RToPack_32f")) {
        expect_near("1-D spectrum", X, want, N, 1e-3 * N);
        /* A null buffer: the transform allocates its own. */
        if (ok(f->inv(X, y, spec, NULL), "kzrsFFTInv_PackToR_32f")) expect_near("1-D round trip", y, back, N, 1e-4);
    }
    /* Free ends the record; its memory stays the caller's. */
    ok(f->free_spec(spec), "kzrsFFTFree_R_32f");
    free(buf);
    free(spec_mem);
}

/* ------------------------------------------------------------------------ */
/* 2-D real FFT: a record the library allocates                             */
/* ------------------------------------------------------------------------ */

enum { OX = 8, OY = 7, FW = 1 << OX, FH = 1 << OY };

static void fft2d_example(const struct Fft2d* f) {
    KzrFft2DRealSpec* spec = NULL;
    const int step = FW * (int)sizeof(float);
    float *img = malloc(sizeof(float) * FW * FH), *spectrum = malloc(sizeof(float) * FW * FH);
    double* back = malloc(sizeof(double) * FW * FH);
    uint8_t* buf = NULL;
    unsigned seed = 7;
    double sum = 0;
    int i, buf_size;

    if (!img || !spectrum || !back) {
        fprintf(stderr, "out of memory\n");
        exit(2);
    }
    for (i = 0; i < FW * FH; i++) {
        img[i] = (float)next_random(&seed);
        back[i] = img[i];
        sum += img[i];
    }
    if (ok(f->init_alloc(&spec, OX, OY, kzrFftScaleInv, kzrAlgHintNone), "kzriFFTInitAlloc_R_32f")) {
        if (ok(f->buf_size(spec, &buf_size), "kzriFFTGetBufSize_R_32f")) buf = malloc(buf_size);
        if (buf && ok(f->fwd(img, step, spectrum, step, spec, buf), "kzriFFTFwd_RToPack_32f_C1R")) {
            /* The first float of the 2-D Pack layout is the sum of all pixels. */
            expect_near("2-D spectrum at (0, 0)", spectrum, &sum, 1, 1e-5 * FW * FH);
            /* In place, with the same steps. */
            if (ok(f->inv(spectrum, step, spectrum, step, spec, buf), "kzriFFTInv_PackToR_32f_C1R"))
                expect_near("2-D round trip", spectrum, back, FW * FH, 1e-5);
        }
        if (!buf) failures++;
        ok(f->free_spec(spec), "kzriFFTFree_R_32f");
    }
    free(buf);
    free(img);
    free(spectrum);
    free(back);
}

int main(void) {
    static const char* names[NBUILDS] = {"j2", "j4", "j5", "j6", "j7"};
    int have_all[NBUILDS] = {1, 1, 1, 1, 1};
    int b = pick_build(have_all);

    if (b < 0) {
        printf("kzr example: this processor has no SSE2, which every build needs\n");
        return 1;
    }
    printf("kzr example: tier %d, build %s (%s)\n", kzrJumpIndexForMergedLibs, names[b],
           kzrsGetLibVersion()->version);
    filter_example(b);
    fft1d_example(&fft1d_builds[b]);
    fft2d_example(&fft2d_builds[b]);
    printf("kzr example: %s\n", failures ? "FAILED" : "all results as expected");
    return failures ? 1 : 0;
}
