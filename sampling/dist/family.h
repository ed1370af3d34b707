// family.h - what each family of distributions provides to the generic
// operations of distributions.h.
//
// Internal.  One family_ops a family, <name>_ops, defined beside its
// formulas (continuous.cpp, gamma_family.cpp, counts.cpp, metalog.cpp);
// operations.cpp holds them in one table indexed by the family's number
// and makes every check the operations share, so that a family's functions
// see only parameters inside its domain and arguments inside its support:
//  - cdf and sf at x with lower <= x < upper (x finite), pdf at x with
//    lower <= x <= upper, quantile at p with 0 < p < 1;
//  - below the support the cdf is 0, the sf 1 and the pdf 0; at or above
//    its upper end the cdf is 1 and the sf 0, and above it the pdf 0;
//    quantile(0) is lower and quantile(1) upper.
#ifndef SAMPLING_DIST_FAMILY_H
#define SAMPLING_DIST_FAMILY_H

#include "sampling/dist_value.h"
#include "sampling/draws/families.h"

namespace sampling::dist {

struct family_ops {
    bool (*valid)(const sampling_dist &d);  // the parameters are inside the domain
    double (*lower)(const sampling_dist &d);  // the support's ends: -inf and +inf where unbounded
    double (*upper)(const sampling_dist &d);
    double (*cdf)(const sampling_dist &d, double x);
    double (*sf)(const sampling_dist &d, double x);
    double (*quantile)(const sampling_dist &d, double p);
    double (*pdf)(const sampling_dist &d, double x);
    double (*mean)(const sampling_dist &d);
    double (*variance)(const sampling_dist &d);
};

// <name>_ops for each family of draws/families.h, and the metalog's.
#define SAMPLING_DIST_DECLARE_OPS(name, ...) extern const family_ops name##_ops;
SAMPLING_FAMILIES(SAMPLING_DIST_DECLARE_OPS)
#undef SAMPLING_DIST_DECLARE_OPS
extern const family_ops metalog_ops;

}  // namespace sampling::dist

#endif
