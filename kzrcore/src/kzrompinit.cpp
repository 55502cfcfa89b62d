// Library thread count, read by every parallel operation at its start.
#include <omp.h>

#include "kzr_core.h"

// Keeps one process-wide thread count, which a reset sets to the smaller of OpenMP's processor
// count and its thread maximum: 8 processors and a maximum of 4 give 4.
int32_t threads_omp_of_n_kzr = 1;

void kzrResetNumThreads(void) {
    int procs = omp_get_num_procs();
    int maxThreads = omp_get_max_threads();
    (void)kzrSetNumThreads(procs < maxThreads ? procs : maxThreads);
}

extern "C" {

KZRAPI KzrStatusCode kzrSetNumThreads(int numThr) {
    // A refused count leaves the previous one in force.
    if (numThr <= 0) return kzrStsSizeErr;
    threads_omp_of_n_kzr = numThr;
    return kzrStsNoErr;
}

KZRAPI KzrStatusCode kzrGetNumThreads(int* pNumThr) {
    if (pNumThr == nullptr) return kzrStsNullPtrErr;
    *pNumThr = threads_omp_of_n_kzr;
    return kzrStsNoErr;
}

KZRAPI int ownGetNumThreads(void) { return threads_omp_of_n_kzr; }

}  // extern "C"
