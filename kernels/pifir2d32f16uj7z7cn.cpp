// AVX 2-D filter kernels for 16u sources and results, one and three channels:
// drivers and kernel-width tables (the gather scheme of gather_j7_impl.h).
#include "gather_j7_impl.h"

#if KZR_IS_J7

//           driver                        kernel-width table      source    result    form
GATHER_KERNEL_R(int, ownFilter32f_16u_C1R_j7z7,   filterTable_C1R,        uint16_t, uint16_t, FormC1)
GATHER_KERNEL(ownFilter32f_16u_C3R_j7z7,    filterTable_C3R,        uint16_t, uint16_t, FormC3)

#endif  // KZR_IS_J7
