// The two-dimensional real FFT record and the sizes of a transform's work
// buffer, shared by the record functions (pifftinit.cpp) and the transforms
// (pifft.cpp).
//
// A record holds the two orders, the three one-dimensional records the
// transforms drive (a real record for the rows, a complex record for the
// pairs of columns, a real record for the two real columns; the row record
// serves the columns too when the image is square), the bytes of one
// thread's work area and the number of work areas a buffer holds.
#ifndef PIFFT_IMPL_H
#define PIFFT_IMPL_H

#include <stddef.h>
#include <stdint.h>

#include "kzr_build.h"

KZR_BEGIN
namespace fft2d {

constexpr int32_t kId = 26;
// The one-dimensional records refuse what they cannot serve; these are only
// the bounds tested before anything is allocated.
constexpr int kMaxOrder = 30;

struct Record {
    int32_t id;               // kId while valid, 0 once released
    int32_t orderX;           // log2 of the width (the row length)
    int32_t orderY;           // log2 of the height (the column length)
    int32_t hint;             // given to the one-dimensional records only
    int32_t workBytes;        // one thread's work area
    int32_t threadCount;      // work areas in a buffer, and the most threads a transform uses
    void* reserved;           // always null
    KzrFftComplexSpec* colComplex;  // order orderY: the column pairs
    KzrFftRealSpec* row;            // order orderX: the rows (and the real columns when square)
    KzrFftRealSpec* colReal;        // order orderY: the real columns; null when square
};
#if defined(__i386__)
static_assert(sizeof(Record) == 40, "the record is ten words");
#endif

// A transform's buffer: `threads` work areas of `area` bytes, one status
// word per area and 16 bytes for aligning the start.
struct BufferSizes {
    int64_t area;
    int threads;
    int64_t Total() const { return (area + 4) * threads + 16; }
};

// The work area that holds a group of eight column pairs (and their complex
// transform's buffer), a real column with its transform's buffer and a row
// transform's buffer, for a W x H image whose one-dimensional records report
// buffers of bX (rows), bC (column pairs) and bY (real columns) bytes; the
// library thread count `threads` is used from 256 x 256 up, where the area
// is also rounded up to 16 bytes. Computed in 64 bits: the caller refuses
// what does not fit an int.
BufferSizes WorkSizes(int64_t w, int64_t h, int64_t bX, int64_t bC, int64_t bY, int threads);

}  // namespace fft2d
KZR_END

#endif  // PIFFT_IMPL_H
