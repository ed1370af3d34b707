// checks.h - the checks every kind of model run makes of its arguments before
// it calls anything.
//
// Internal; defined in runs.cpp.  Also made by the run across MPI processes,
// whose ranks must agree on them before any rank starts, and by the Python
// extension's label states (label_states.cpp).
#ifndef SAMPLING_MODEL_CHECKS_H
#define SAMPLING_MODEL_CHECKS_H

#include <cstdint>

namespace sampling::detail {

// The status sample_model returns for these arguments before it calls
// anything: SAMPLING_OK or one of its documented errors (status.h).
int check_model_run(bool have_model, bool have_out, uint64_t first, int n);

}  // namespace sampling::detail

#endif
