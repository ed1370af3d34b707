// single.cpp - the single draws of samplers.h, one value each, and the
// mixture: each the formula of draws/ that the fills take too.
//
// Every family of families.h gets its sample_<name>, which calls
// core::<name>_draw (inline, so each forwarder is its formula's code).  The
// definitions are extern "C" beside samplers.h's declarations: a line whose
// parameters differ from the declared ones declares a second C function of
// that name, which the compiler refuses.
#include "sampling/samplers.h"

#include "sampling/draws/counts.h"
#include "sampling/draws/elicited.h"
#include "sampling/draws/families.h"
#include "sampling/draws/gamma.h"
#include "sampling/draws/location_scale.h"
#include "sampling/draws/sum.h"
#include "sampling/draws/units.h"

namespace core = sampling::core;

#define SAMPLING_SINGLE_DRAW(name, takes, fill, ns, doc, ...)                        \
    double sample_##name(SAMPLING_FAMILY_DECLARE(takes, __VA_ARGS__) uint64_t *seed) { \
        return core::name##_draw(__VA_ARGS__ __VA_OPT__(, ) seed);                     \
    }

extern "C" {

SAMPLING_FAMILIES(SAMPLING_SINGLE_DRAW)

double sample_mixture(const sample_sampler_fn *samplers, const double *weights, int n, uint64_t *seed) {
    if (n < 1) return core::not_a_number;
    const double total = core::sum_in_order(weights, n);
    if (core::total_is_bad(total)) return core::not_a_number;
    const double p = core::unit_uniform(seed);
    return samplers[core::cumulative_pick(weights, n, total, p)](seed);
}

}  // extern "C"
