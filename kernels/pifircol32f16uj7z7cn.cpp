// AVX column filter kernels for 16u images: the C1R and AC4R entries and
// their worker tables (pifircol32fj7z7_impl.h).
#include "pifircol32fj7z7_impl.h"

#if KZR_IS_J7
COLUMN_KERNELS(16u, uint16_t)
#endif  // KZR_IS_J7
