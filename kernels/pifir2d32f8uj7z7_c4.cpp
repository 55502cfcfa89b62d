// AVX 2-D filter kernels for four-channel 8u sources: 8u results, 8u results
// with the destination alpha kept, and 16s results (the gather scheme of
// gather_j7_impl.h): drivers and kernel-width tables.
#include "gather_j7_impl.h"

#if KZR_IS_J7

//           driver                        kernel-width table      source    result    form
GATHER_KERNEL(ownFilter32f_8u_C4R_j7z7,     filterTable_C4R,        uint8_t,  uint8_t,  FormC4)
GATHER_KERNEL(ownFilter32f_8u_AC4R_j7z7,    filterTable_AC4R,       uint8_t,  uint8_t,  FormAC4)
GATHER_KERNEL(ownFilter32f_8u16s_C4R_j7z7,  filterTable_8u16s_C4R,  uint8_t,  int16_t,  FormC4)

#endif  // KZR_IS_J7
