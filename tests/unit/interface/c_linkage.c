/* Compiled as C: proves that the public header is plain C and that the
 * library's symbols have C linkage. */
#include "sampling/sampling.h"

static double one_uniform(uint64_t *seed) { return sample_unit_uniform(seed); }

int c_linkage_smoke(uint64_t *state_after, double *uniform, double *mixture, double *mean) {
    uint64_t seed = 1000;
    sampler_fn samplers[1];
    double weights[1] = {1.0};
    double values[3] = {1.0, 2.0, 3.0};

    samplers[0] = one_uniform;
    *uniform = sample_unit_uniform(&seed);
    *state_after = seed;
    *mixture = sample_mixture(samplers, weights, 1, &seed);
    *mean = array_mean(values, 3);
    return sample_gamma(2.5, &seed) > 0.0;
}
