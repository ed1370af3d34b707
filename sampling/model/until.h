// until.h - the run that grows until its estimate is precise enough, with
// its simulations run by a callback: its checks of the arguments, its
// counts and its stopping rule, for sample_model_until and for the Python
// extension's run of a NumPy model.
//
// Internal; defined in until.cpp.  sample_model_until runs each new range
// of simulations with sample_model_inputs; the extension hands each range
// to a NumPy model.  Both go through run_until, so they check at the same
// counts and stop at the same one for the same outcomes.
#ifndef SAMPLING_MODEL_UNTIL_H
#define SAMPLING_MODEL_UNTIL_H

#include "sampling/model/caller_work.h"

namespace sampling::detail {

// The fields of sample_precision (model_runs.h, which an internal header
// does not include), with the same meanings.
struct precision_target {
    int watch;  // SAMPLING_WATCH_MEAN or SAMPLING_WATCH_QUANTILE
    double p, confidence, half_width;
    int relative;
};

// The first field of a target outside its domain, as a message says it:
// "<field> must be <domain>, got <value>"; field null when the target is
// good.
struct target_fault {
    const char *field;   // "watch", "p", "confidence" or "half_width"
    const char *domain;  // "in [0, 1]" for p, say
    double value;
};
target_fault find_target_fault(const precision_target &t);

// SAMPLING_OK, or what sample_model_until returns for these before it runs
// anything: SAMPLING_ERROR_COUNT for start < 1 or start > limit, then
// SAMPLING_ERROR_RANGE for a target with a fault.
int check_until(const precision_target &t, int start, int limit);

// Writes the outcomes of simulations [first, first + n) to out[first ..
// first + n): SAMPLING_OK, or a status that ends the run (what it wrote
// then is not counted, but for SAMPLING_ERROR_LABEL: NaN where a label was
// bad, as sample_model_inputs writes it).  Runs work.run() once on the
// calling thread, without the GIL for a Python model, while the range is
// being run or before it is: it checks the outcomes before `first`.  Once
// work.skipped(), the range's outcomes and the status are not used: the
// run may start no more simulations (what it wrote stays past *done).
using until_run_fn = int (*)(void *context, int first, int n, double *out, const caller_work &work);

// sample_model_until's run, once check_until has held: run the simulations
// up to start, then up to 2 start, 4 start, ... (capped at limit) into
// out[0 .. limit), checking the target at each of these counts: a mean's
// check made while the range up to the next count is being run, a
// quantile's once the range up to its count has run.  The statuses
// and *done of sample_model_until (a status of `run` as it gives it);
// SAMPLING_ERROR_RESOURCES, before the run up to that count, when a
// quantile's check cannot have its copy of the outcomes.  A quantile's
// check takes up to `threads` threads (as sample_model's) when the run is
// not using them.
int run_until(until_run_fn run, void *context, const precision_target &t, int start, int limit, double *out,
              int *done, int threads);

}  // namespace sampling::detail

#endif
