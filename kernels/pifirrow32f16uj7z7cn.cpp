// AVX row filter kernels for 16u images: the C1R, C3R, C4R and AC4R entries
// and their worker tables (the row adapters of pifirrow32fj7z7_impl.h).
#include "pifirrow32fj7z7_impl.h"

#if KZR_IS_J7
ROW_KERNELS(16u, uint16_t)
#endif  // KZR_IS_J7
