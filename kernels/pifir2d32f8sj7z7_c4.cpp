// AVX 2-D filter kernels for four-channel 8s sources: 8s and 16s results (the
// gather scheme of gather_j7_impl.h): drivers and kernel-width tables.
#include "gather_j7_impl.h"

#if KZR_IS_J7

//           driver                        kernel-width table      source    result    form
GATHER_KERNEL(ownFilter32f_8s_C4R_j7z7,     filterTable_C4R,        int8_t,   int8_t,   FormC4)
GATHER_KERNEL(ownFilter32f_8s16s_C4R_j7z7,  filterTable_8s16s_C4R,  int8_t,   int16_t,  FormC4)

#endif  // KZR_IS_J7
