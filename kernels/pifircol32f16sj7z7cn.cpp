// AVX column filter kernels for 16s images: the C1R and AC4R entries and
// their worker tables (pifircol32fj7z7_impl.h).
#include "pifircol32fj7z7_impl.h"

#if KZR_IS_J7
COLUMN_KERNELS(16s, int16_t)
#endif  // KZR_IS_J7
