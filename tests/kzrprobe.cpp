// Prints the start-up choice: jump index, low-power flag, enabled mask and
// the status a fresh kzrInit reports, plus the build the dispatched version
// query reaches.
#include <stdio.h>

#include "kzr.h"

int main() {
    KzrStatusCode status = kzrInit();
    printf("index=%d lp=%d mask=0x%llx status=%d build=%s\n", kzrJumpIndexForMergedLibs,
           kzrJumpIndexForMergedLibsLP, (unsigned long long)kzrGetEnabledCpuFeatures(), status,
           kzrsGetLibVersion()->targetCpu);
    return 0;
}
