// Clock frequency: time-stamp counter increments over whole seconds of the
// calendar clock.
#include <time.h>

#include "kzr_core.h"

namespace kzr {
namespace core {

int32_t MhzFromCounts(uint64_t c1, uint64_t c2) {
    // The sum is formed in single precision, then scaled in double. The
    // stores round each step where the arithmetic runs in the x87 unit, whose
    // registers would otherwise keep the extra precision.
    volatile float sum = (float)c1 + (float)c2;
    volatile double mhz2 = (double)sum / 1000000.0;
    return (int32_t)(mhz2 * 0.5);
}

}  // namespace core
}  // namespace kzr

namespace {

// Counter increments from now to the next change of the calendar second.
uint64_t CountToNextSecond() {
    const uint64_t start = kzr_get_zeltor_counter();
    const time_t now = time(nullptr);
    while (time(nullptr) == now) {
    }
    return kzr_get_zeltor_counter() - start;
}

}  // namespace

extern "C" KZRAPI KzrStatusCode kzrGetCpuFreqMhz(int* pMhz) {
    if (pMhz == nullptr) return kzrStsNullPtrErr;
    CountToNextSecond();  // starts anywhere within a second: discarded
    const uint64_t c1 = CountToNextSecond();
    const uint64_t c2 = CountToNextSecond();
    *pMhz = kzr::core::MhzFromCounts(c1, c2);
    return kzrStsNoErr;
}
