/*
 * Floating-point control in the library's parallel regions.
 *
 * Every worker of a region computes under the calling thread's MXCSR
 * (rounding, flush-to-zero, denormals-are-zero), whatever state the pool
 * thread was left in, and the caller ends with the exception flags of the
 * whole work, as a serial call leaves them. Read the caller's state into a
 * CallerFpState before the region and open one WorkerFpControl on it at
 * the top of the region's body: it adopts the caller's value, gathers the
 * flags the worker ends with and gives the worker its own value back.
 * Deliver(), on the calling thread after the region, raises the gathered
 * flags in the caller's MXCSR next to its own.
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
    explicit WorkerFpControl(CallerFpState& caller)
        : own_(_mm_getcsr()), changed_(own_ != caller.csr()), caller_(caller) {
        if (changed_) _mm_setcsr(caller.csr());
    }
    ~WorkerFpControl() {
        caller_.Gather(_mm_getcsr());
        if (changed_) _mm_setcsr(own_);
    }
    WorkerFpControl(const WorkerFpControl&) = delete;
    WorkerFpControl& operator=(const WorkerFpControl&) = delete;

private:
    const unsigned int own_;
    const bool changed_;
    CallerFpState& caller_;
};

KZR_END

#endif /* KZR_PARALLEL_H */
