/*
 * Floating-point control in the library's parallel regions.
 *
 * Every worker of a region computes under the calling thread's MXCSR
 * (rounding, flush-to-zero, denormals-are-zero), whatever state the pool
 * thread was left in: read the caller's value before the region, and open
 * one WorkerFpControl at the top of the region's body. It adopts the
 * caller's value and gives the worker its own back when the body ends.
 *
 * A region whose caller must see the exception flags of the whole work, as
 * a serial call leaves them, reads the caller's value into a CallerFpState
 * instead: its workers' WorkerFpControls gather the flags they end with,
 * and Deliver(), on the calling thread after the region, raises them in
 * the caller's MXCSR next to its own.
 */
#ifndef KZR_PARALLEL_H
#define KZR_PARALLEL_H

#include <immintrin.h>

#include "kzr_build.h"

KZR_BEGIN

class CallerFpState {
public:
    CallerFpState() : csr_(_mm_getcsr()) {}
    unsigned int csr() const { return csr_; }
    // From a worker: the exception flags its MXCSR holds.
    void Gather(unsigned int workerCsr) {
        const unsigned int f = workerCsr & kFlags;
        if (f != 0) __atomic_fetch_or(&raised_, f, __ATOMIC_RELAXED);
    }
    // On the calling thread, after the region.
    void Deliver() const {
        const unsigned int f = __atomic_load_n(&raised_, __ATOMIC_RELAXED);
        const unsigned int now = _mm_getcsr();
        if ((f & ~now) != 0) _mm_setcsr(now | f);
    }
    CallerFpState(const CallerFpState&) = delete;
    CallerFpState& operator=(const CallerFpState&) = delete;

private:
    static constexpr unsigned int kFlags = 0x3f;  // MXCSR exception flags
    const unsigned int csr_;
    unsigned int raised_ = 0;
};

class WorkerFpControl {
public:
    explicit WorkerFpControl(unsigned int callerCsr) : WorkerFpControl(callerCsr, nullptr) {}
    explicit WorkerFpControl(CallerFpState& caller) : WorkerFpControl(caller.csr(), &caller) {}
    ~WorkerFpControl() {
        if (caller_ != nullptr) caller_->Gather(_mm_getcsr());
        if (changed_) _mm_setcsr(own_);
    }
    WorkerFpControl(const WorkerFpControl&) = delete;
    WorkerFpControl& operator=(const WorkerFpControl&) = delete;

private:
    WorkerFpControl(unsigned int callerCsr, CallerFpState* caller)
        : own_(_mm_getcsr()), changed_(own_ != callerCsr), caller_(caller) {
        if (changed_) _mm_setcsr(callerCsr);
    }
    const unsigned int own_;
    const bool changed_;
    CallerFpState* const caller_;
};

KZR_END

#endif /* KZR_PARALLEL_H */
