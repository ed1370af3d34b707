// caller_work.h - work the calling thread of a model run does once while
// its helpers walk, and the flag that makes the rest of the run unwanted.
//
// Internal.  The run that grows until a mean is precise (until.cpp) checks
// the count it has reached while its helpers already run the next range:
// the check is this work, and when it finds the target met it sets `skip`,
// after which no walker starts another chunk (the outcomes are dropped, and
// a simulation's outcome is fixed by its index, so nothing else changes).
// A quantile's run finds the next check's ranks here instead.
#ifndef SAMPLING_MODEL_CALLER_WORK_H
#define SAMPLING_MODEL_CALLER_WORK_H

#include <atomic>

namespace sampling::detail {

struct caller_work {
    void (*fn)(void *context);
    void *context;
    const std::atomic<bool> *skip;  // set by fn: the run's outcomes will not be used

    void run() const { fn(context); }
    bool skipped() const { return skip->load(std::memory_order_relaxed); }
};

}  // namespace sampling::detail

#endif
