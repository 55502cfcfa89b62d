// Permission flag of the AVX tier (type code 70).
#include "kzr_core.h"

int32_t is_avx_cpu_enabled = 1;

namespace {
constexpr KzrCpuTypeCode kAvxCode = 70;
}

extern "C" {

KZRAPI int kzrIsCpuEnabled(KzrCpuTypeCode cpu) {
    if (cpu != kAvxCode) return 1;
    return is_avx_cpu_enabled != 0 ? 1 : 0;
}

KZRAPI KzrStatusCode kzrEnableCpu(KzrCpuTypeCode cpu) {
    if (cpu == kAvxCode) is_avx_cpu_enabled = 1;
    return kzrStsNoErr;
}

}  // extern "C"
