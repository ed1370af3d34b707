// model.h - the checks of a model run, shared with the run across MPI
// processes, which must agree on them before any rank starts.
#ifndef SAMPLING_MODEL_H
#define SAMPLING_MODEL_H

#include <cstdint>

namespace sampling::detail {

// The status sample_model returns for these arguments before it calls
// anything: SAMPLING_OK or one of its documented errors.
int check_model_run(bool have_model, bool have_out, uint64_t first, int n);

}  // namespace sampling::detail

#endif
