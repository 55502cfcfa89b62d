// Linear convolution: the direct kernel's scheme and the three methods of
// the checked entry, shared by the kernel source, the entry and the
// white-box tests.
//
// Every output of the direct kernel is one sequential sum: with a the longer
// input and b the shorter (a the first when both are equally long),
//     s = +0; for j from its highest valid tap down to its lowest: s += b[j] * a[n - j];
//     y[n] += s
// The vector body keeps that order per lane, so the result does not depend
// on the build, the vector width, the alignment or on how outputs are grouped
// into blocks, and the rising, full and falling parts give the bits of the
// whole.
#ifndef PSCONV_IMPL_H
#define PSCONV_IMPL_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kzr_build.h"
#include "kzr_lanes.h"

KZR_BEGIN
namespace conv {

// The float lanes of the build's kernel: eight in the AVX build, four below.
typedef lanes::Wide<float> FloatLanes;

// Methods of the checked entry (long: nL samples, short: nS <= nL samples;
// dst holds nL + nS - 1 floats). Each returns the entry's status.
KzrStatusCode Direct(const float* lng, int64_t nL, const float* sht, int64_t nS, float* dst);
KzrStatusCode SingleFft(const float* lng, int64_t nL, const float* sht, int64_t nS, float* dst);
KzrStatusCode OverlapSave(const float* lng, int64_t nL, const float* sht, int64_t nS, float* dst, bool threaded);

}  // namespace conv
KZR_END

#endif  // PSCONV_IMPL_H
