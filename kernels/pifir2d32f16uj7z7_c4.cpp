// AVX 2-D filter kernels for four-channel 16u images, with and without the
// destination alpha kept (the gather scheme of gather_j7_impl.h): drivers and
// kernel-width tables.
#include "gather_j7_impl.h"

#if KZR_IS_J7

//           driver                        kernel-width table      source    result    form
GATHER_KERNEL(ownFilter32f_16u_C4R_j7z7,    filterTable_C4R,        uint16_t, uint16_t, FormC4)
GATHER_KERNEL(ownFilter32f_16u_AC4R_j7z7,   filterTable_AC4R,       uint16_t, uint16_t, FormAC4)

#endif  // KZR_IS_J7
