// Entry points of the path that comes with its kernels: the large-order
// path and its table builder.
//
// The drivers and the record initialisers route every order to its path
// already; a call to one of these is compiled only where TransformReady or
// TablesReady (psfft_record.h) says the path exists, so until then nothing
// refers to them. When the path lands, its declarations move to kzr.h and its
// flag in psfft_record.h is switched on.
#ifndef PSFFT_PATHS_H
#define PSFFT_PATHS_H

#include "kzr_build.h"

extern "C" {

// Large-order path: (record, src, dst, complex order, work); it scales by
// itself.
KZRAPI void KZR_FN(kzrs_cFftFwd_Large_32fc)(const void* spec, const KzrComplex32f* src, KzrComplex32f* dst,
                                             int order, uint8_t* work);
KZRAPI void KZR_FN(kzrs_cFftInv_Large_32fc)(const void* spec, const KzrComplex32f* src, KzrComplex32f* dst,
                                             int order, uint8_t* work);
// Its table builder: (record, order, base table, base order, table area at
// word 9, rest of the initialisation buffer); it sets the record words it
// owns and returns the end of its tables.
KZRAPI uint8_t* KZR_FN(kzrs_initTabTwd_Large_32f)(void* spec, int order, const float* base, int baseOrder,
                                                  uint8_t* mem, uint8_t* initRest);

}  // extern "C"

#endif  // PSFFT_PATHS_H
