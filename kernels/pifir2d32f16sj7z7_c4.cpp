// AVX 2-D filter kernels for four-channel 16s images, with and without the
// destination alpha kept (the gather scheme of gather_j7_impl.h): drivers and
// kernel-width tables.
#include "gather_j7_impl.h"

#if KZR_IS_J7

//           driver                        kernel-width table      source    result    form
GATHER_KERNEL(ownFilter32f_16s_C4R_j7z7,    filterTable_C4R,        int16_t,  int16_t,  FormC4)
GATHER_KERNEL(ownFilter32f_16s_AC4R_j7z7,   filterTable_AC4R,       int16_t,  int16_t,  FormAC4)

#endif  // KZR_IS_J7
