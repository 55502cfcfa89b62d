/*
 * Floating-point control in the library's parallel regions.
 *
 * Every worker of a region computes under the calling thread's MXCSR
 * (rounding, flush-to-zero, denormals-are-zero), whatever state the pool
 * thread was left in: read the caller's value before the region, and open
 * one WorkerFpControl at the top of the region's body. It adopts the
 * caller's value and gives the worker its own back when the body ends.
 */
#ifndef KZR_PARALLEL_H
#define KZR_PARALLEL_H

#include <immintrin.h>

#include "kzr_build.h"

KZR_BEGIN

class WorkerFpControl {
public:
    explicit WorkerFpControl(unsigned int callerCsr) : own_(_mm_getcsr()), changed_(own_ != callerCsr) {
        if (changed_) _mm_setcsr(callerCsr);
    }
    ~WorkerFpControl() {
        if (changed_) _mm_setcsr(own_);
    }
    WorkerFpControl(const WorkerFpControl&) = delete;
    WorkerFpControl& operator=(const WorkerFpControl&) = delete;

private:
    const unsigned int own_;
    const bool changed_;
};

KZR_END

#endif /* KZR_PARALLEL_H */
