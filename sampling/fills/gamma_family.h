// gamma_family.h - the gamma family's fills with their candidates judged on a
// lane path of the caller's choice.
//
// Internal.  The public fills (sample_fill_gamma, _beta, _laplace and _pert
// through beta) take chosen_lane_path(); the tests hold every path this CPU
// has to the single draws.  A path the build or the CPU lacks is judged one
// candidate at a time.
#ifndef SAMPLING_FILLS_GAMMA_FAMILY_H
#define SAMPLING_FILLS_GAMMA_FAMILY_H

#include <cstdint>

#include "sampling/lanes/paths.h"

namespace sampling::detail {

// sample_fill_gamma(alpha, out, n, threads, seed) on `path`.
void fill_gamma_on(lane_path path, double alpha, double *out, int n, int threads, uint64_t *seed);

// sample_fill_beta(a, b, out, n, threads, seed) on `path`.
void fill_beta_on(lane_path path, double a, double b, double *out, int n, int threads, uint64_t *seed);

// sample_fill_laplace(successes, failures, ...) on `path`.
void fill_laplace_on(lane_path path, double successes, double failures, double *out, int n, int threads,
                     uint64_t *seed);

// sample_fill_student_t(dof, ...) on `path` (student_t.cpp): its
// candidates are judged at every position of the stream.
void fill_student_t_on(lane_path path, double dof, double *out, int n, int threads, uint64_t *seed);

// sample_fill_pert(low, mode, high, ...) on `path` (varying_steps.cpp).
void fill_pert_on(lane_path path, double low, double mode, double high, double *out, int n, int threads,
                  uint64_t *seed);

}  // namespace sampling::detail

#endif
