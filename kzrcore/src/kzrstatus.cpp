// Status texts (placeholder until the full table lands).
#include "kzr_core.h"

extern "C" KZRAPI const char* kzrGetStatusString(KzrStatusCode code) {
    if (code == 0) return "kzrStsNoErr: No error, it's OK";
    return "kzrStsUnknownStatusCodeErr: Unknown Status Code";
}
