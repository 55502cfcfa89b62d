// Private interface of the vector-math component (reciprocal and its error
// handlers).
#ifndef BQM_IMPL_H
#define BQM_IMPL_H

#include "kzr_build.h"

KZR_BEGIN
namespace bqm {

// Error codes of the handlers: the numbers of the matching status codes.
constexpr int kOverflow = kzrStsOverflow;        // 12
constexpr int kUnderflow = kzrStsUnderflow;      // 17
constexpr int kSingularity = kzrStsSingularity;  // 18
constexpr int kDomain = kzrStsDomain;            // 19

// Name the reciprocal passes to its handler.
constexpr const char* kInvName = "kzrsInv_32f_A24";

// Raises the exception of an error code; returns the code.
int RaiseFor(int code);

}  // namespace bqm
KZR_END

#endif  // BQM_IMPL_H
