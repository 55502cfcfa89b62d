// Entry points of the transform paths that come with their kernels: the
// in-cache and in-place radix-4 cores, the bit reversal, the two-thread path
// and the large-order path, with the table builders of the last two.
//
// The drivers and the record initialisers route every order to its path
// already; a call to one of these is compiled only where TransformReady or
// TablesReady (psfft_record.h) says the path exists, so until then nothing
// refers to them. When a path lands, its declarations move to kzr.h and its
// flag in psfft_record.h is switched on.
#ifndef PSFFT_PATHS_H
#define PSFFT_PATHS_H

#include "kzr_build.h"

extern "C" {

// In-cache cores: src (through the bit-reversal table) to dst, unscaled.
KZRAPI void KZR_FN(kzrs_cRadix4FwdNorm_32fc)(const KzrComplex32f* src, KzrComplex32f* dst, int n,
                                              const float* twiddles, const int32_t* bitRev, uint8_t* buffer);
KZRAPI void KZR_FN(kzrs_cRadix4InvNorm_32fc)(const KzrComplex32f* src, KzrComplex32f* dst, int n,
                                              const float* twiddles, const int32_t* bitRev, uint8_t* buffer);
// In-place cores on bit-reversed data; lastPass 1 gives interleaved results.
KZRAPI void KZR_FN(kzrs_cRadix4Fwd_32fc)(KzrComplex32f* data, int n, const float* twiddles, uint8_t* scratch,
                                          int lastPass);
KZRAPI void KZR_FN(kzrs_cRadix4Inv_32fc)(KzrComplex32f* data, int n, const float* twiddles, uint8_t* scratch,
                                          int lastPass);
// Bit reversal with the plain table, in place and out of place.
KZRAPI void KZR_FN(kzrs_BitRev1_C)(KzrComplex32f* data, int n, const int32_t* table);
KZRAPI void KZR_FN(kzrs_BitRev2_C)(const KzrComplex32f* src, KzrComplex32f* dst, int n, const int32_t* table);
// Two-thread and large-order paths: (record, src, dst, complex order, work);
// they scale by themselves.
KZRAPI void KZR_FN(kzrs_cFftFwd_MT_32fc)(const void* spec, const KzrComplex32f* src, KzrComplex32f* dst,
                                          int order, uint8_t* work);
KZRAPI void KZR_FN(kzrs_cFftInv_MT_32fc)(const void* spec, const KzrComplex32f* src, KzrComplex32f* dst,
                                          int order, uint8_t* work);
KZRAPI void KZR_FN(kzrs_cFftFwd_Large_32fc)(const void* spec, const KzrComplex32f* src, KzrComplex32f* dst,
                                             int order, uint8_t* work);
KZRAPI void KZR_FN(kzrs_cFftInv_Large_32fc)(const void* spec, const KzrComplex32f* src, KzrComplex32f* dst,
                                             int order, uint8_t* work);
// Table builders of those two paths: (record, order, base table, base order,
// table area at word 9[, rest of the initialisation buffer]); they set the
// record words they own and return the end of their tables.
KZRAPI uint8_t* KZR_FN(kzrs_initTabTwd_MT_32f)(void* spec, int order, const float* base, int baseOrder,
                                               uint8_t* mem);
KZRAPI uint8_t* KZR_FN(kzrs_initTabTwd_Large_32f)(void* spec, int order, const float* base, int baseOrder,
                                                  uint8_t* mem, uint8_t* initRest);

}  // extern "C"

#endif  // PSFFT_PATHS_H
