// operations.cpp - distributions.h's constructors and operations: the
// checks every operation shares, then the family's own function through one
// table indexed by the family's number.
//
// The constructors, the draws and the fills are generated from the families'
// table (draws/families.h): dist_<name> takes the parameters of
// sample_<name> in the same order, and dist_sample and dist_fill call
// sample_<name> and sample_fill_<name> with them.
#include "sampling/distributions.h"

#include <cmath>
#include <limits>

#include "sampling/dist/family.h"
#include "sampling/draws/families.h"
#include "sampling/fills.h"
#include "sampling/samplers.h"
#include "sampling/status.h"

namespace {

using sampling::dist::family_ops;

// The answer of every double-returning operation here when it refuses its input.
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The families' numbers in the table's order: the public enumeration's.
#define SAMPLING_DIST_INDEX(name, ...) index_##name,
// The index_ prefix lets the macros below paste a family's name into a case label or a
// constructor's argument. The metalog is added by hand, here and in the two tables that follow,
// because the families' table does not hold it.
enum family_index { SAMPLING_FAMILIES(SAMPLING_DIST_INDEX) index_metalog };
#undef SAMPLING_DIST_INDEX
// Compares only the metalog's number and the total, so a family added on one side alone stops the
// build, while the order of the entries before it has to be kept alike by hand.
static_assert(int{index_metalog} == int{SAMPLING_DIST_METALOG} && SAMPLING_DIST_METALOG + 1 == SAMPLING_DIST_FAMILIES,
              "dist_value.h lists the families of draws/families.h in their order, then the metalog");

#define SAMPLING_DIST_OPS(name, ...) &sampling::dist::name##_ops,
// Indexed by sampling_dist's family, so the order must be the enumeration's.
const family_ops *const families[SAMPLING_DIST_FAMILIES] = {SAMPLING_FAMILIES(SAMPLING_DIST_OPS)
                                                                &sampling::dist::metalog_ops};
#undef SAMPLING_DIST_OPS

#define SAMPLING_DIST_NAME(name, ...) #name,
const char *const names[SAMPLING_DIST_FAMILIES] = {SAMPLING_FAMILIES(SAMPLING_DIST_NAME) "metalog"};
#undef SAMPLING_DIST_NAME

// The constructor macro picks this or with_arrays by the table's takes word. Parameters a family
// lacks stay 0: dist_normal(3, 2) gives param = {3, 2, 0, 0}, with null arrays and k = 0.
sampling_dist with_reals(int family, double p0 = 0.0, double p1 = 0.0, double p2 = 0.0, double p3 = 0.0) {
    sampling_dist d{};
    d.family = family;
    d.param[0] = p0;
    d.param[1] = p1;
    d.param[2] = p2;
    d.param[3] = p3;
    return d;
}

sampling_dist with_arrays(int family, const double *values, const double *weights, int k) {
    sampling_dist d{};
    d.family = family;
    d.values = values;
    d.weights = weights;
    d.k = k;
    return d;
}

// The family of a value whose number is one of them, else null.
const family_ops *family_of(const sampling_dist *d) {
    // The range test must come before the table lookup, as a caller can put any number in the
    // field.
    if (d == nullptr || d->family < 0 || d->family >= SAMPLING_DIST_FAMILIES) return nullptr;
    return families[d->family];
}

// The family of a value inside its domain, else null.
const family_ops *valid_family(const sampling_dist *d) {
    const family_ops *f = family_of(d);
    // The discrete family's arrays are tested before valid is called, just as in dist_check; the
    // two must stay in step so that NaN here goes with an error code there.
    if (f == nullptr || (d->family == SAMPLING_DIST_DISCRETE && (d->values == nullptr || d->weights == nullptr)))
        return nullptr;
    return f->valid(*d) ? f : nullptr;
}

// The value's parameters as the draw's arguments, each followed by a comma.
#define SAMPLING_DIST_ARGS(takes, ...) SAMPLING_DIST_ARGS_##takes(__VA_ARGS__)
// The count of parameters selects one of the lists below: two give d->param[0], d->param[1], and
// none give nothing, so the call keeps only what follows. A family of five reals would need a new
// list, a longer param and a wider with_reals.
#define SAMPLING_DIST_ARGS_reals(...) \
    SAMPLING_FAMILY_CAT(SAMPLING_DIST_ARGS_, SAMPLING_FAMILY_COUNT(__VA_ARGS__))
#define SAMPLING_DIST_ARGS_arrays(...) d->values, d->weights, d->k,
#define SAMPLING_DIST_ARGS_0
#define SAMPLING_DIST_ARGS_1 d->param[0],
#define SAMPLING_DIST_ARGS_2 d->param[0], d->param[1],
#define SAMPLING_DIST_ARGS_3 d->param[0], d->param[1], d->param[2],
#define SAMPLING_DIST_ARGS_4 d->param[0], d->param[1], d->param[2], d->param[3],

}  // namespace

extern "C" {

// __VA_OPT__ drops the comma for a family without parameters, giving
// with_reals(index_unit_uniform).
#define SAMPLING_DIST_CONSTRUCTOR(name, takes, fill, ns, doc, ...)              \
    sampling_dist dist_##name(SAMPLING_FAMILY_PARAMETERS(takes, __VA_ARGS__)) { \
        return with_##takes(index_##name __VA_OPT__(, ) __VA_ARGS__);           \
    }
SAMPLING_FAMILIES(SAMPLING_DIST_CONSTRUCTOR)
#undef SAMPLING_DIST_CONSTRUCTOR

const char *dist_family_name(int family) {
    return family >= 0 && family < SAMPLING_DIST_FAMILIES ? names[family] : "unknown";
}

int dist_check(const sampling_dist *d) {
    const family_ops *f = family_of(d);
    // family_of returns null for two reasons, told apart here: no value at all, or a number that
    // is no family's.
    if (f == nullptr) return d == nullptr ? SAMPLING_ERROR_NULL : SAMPLING_ERROR_RANGE;
    if (d->family == SAMPLING_DIST_DISCRETE && (d->values == nullptr || d->weights == nullptr))
        return SAMPLING_ERROR_NULL;
    return f->valid(*d) ? SAMPLING_OK : SAMPLING_ERROR_RANGE;
}

double dist_sample(const sampling_dist *d, uint64_t *seed) {
    if (d == nullptr) return not_a_number;
    // Calls the samplers directly, without valid_family: parameters outside the domain reach the
    // sampler as they are.
    switch (d->family) {
#define SAMPLING_DIST_SAMPLE(name, takes, fill, ns, doc, ...) \
    case index_##name:                                        \
        return sample_##name(SAMPLING_DIST_ARGS(takes, __VA_ARGS__) seed);
        SAMPLING_FAMILIES(SAMPLING_DIST_SAMPLE)
#undef SAMPLING_DIST_SAMPLE
        case index_metalog:
            return sample_metalog(d->metalog, d->k, d->low, d->high, seed);
        default:
            return not_a_number;
    }
}

void dist_fill(const sampling_dist *d, double *out, int n, int threads, uint64_t *seed) {
    if (n < 1) return;
    const double nan = not_a_number;
    // A null d becomes -1, which is no family's number, so it shares the default branch with
    // unknown families: out is filled with NaN and the seed is not advanced.
    switch (d == nullptr ? -1 : d->family) {
#define SAMPLING_DIST_FILL(name, takes, fill, ns, doc, ...)                        \
    case index_##name:                                                             \
        sample_fill_##name(SAMPLING_DIST_ARGS(takes, __VA_ARGS__) out, n, threads, seed); \
        return;
        SAMPLING_FAMILIES(SAMPLING_DIST_FILL)
#undef SAMPLING_DIST_FILL
        case index_metalog:
            sample_fill_metalog(d->metalog, d->k, d->low, d->high, out, n, threads, seed);
            return;
        default:
            for (int i = 0; i < n; ++i) out[i] = nan;
    }
}

double dist_cdf(const sampling_dist *d, double x) {
    const family_ops *f = valid_family(d);
    if (f == nullptr || std::isnan(x)) return not_a_number;
    // The lower end itself goes on to the family's cdf, since a count can have mass there, such as
    // a Poisson's 0. Minus infinity needs its own test because x < lower is false when lower is
    // -inf too.
    if (x < f->lower(*d) || x == -infinity) return 0.0;
    // Also catches x = +inf, so the family's cdf sees only finite x from lower up to, but not
    // including, upper.
    if (x >= f->upper(*d)) return 1.0;
    return f->cdf(*d, x);
}

double dist_sf(const sampling_dist *d, double x) {
    const family_ops *f = valid_family(d);
    if (f == nullptr || std::isnan(x)) return not_a_number;
    // The same cuts as dist_cdf with the results swapped, so the two add to 1 outside the support.
    if (x < f->lower(*d) || x == -infinity) return 1.0;
    if (x >= f->upper(*d)) return 0.0;
    return f->sf(*d, x);
}

double dist_quantile(const sampling_dist *d, double p) {
    const family_ops *f = valid_family(d);
    // Written as a negated range so that a NaN p, which fails both comparisons, is refused as
    // well.
    if (f == nullptr || !(p >= 0.0 && p <= 1.0)) return not_a_number;
    // The ends are answered exactly from the support, leaving the family's quantile only p
    // strictly between 0 and 1.
    if (p == 0.0) return f->lower(*d);
    if (p == 1.0) return f->upper(*d);
    // A quantile below the doubles: the smallest double whose cdf reaches
    // p is then the most negative finite one (-inf's cdf is 0).
    const double x = f->quantile(*d, p);
    return x == -infinity ? -std::numeric_limits<double>::max() : x;
}

double dist_pdf(const sampling_dist *d, double x) {
    const family_ops *f = valid_family(d);
    if (f == nullptr || std::isnan(x)) return not_a_number;
    // Unlike in dist_cdf, x equal to upper is evaluated: a binomial of 10 trials has mass at 10.
    // The infinities are tested apart because an unbounded support's ends equal them.
    if (x < f->lower(*d) || x > f->upper(*d) || x == -infinity || x == infinity) return 0.0;
    return f->pdf(*d, x);
}

double dist_mean(const sampling_dist *d) {
    const family_ops *f = valid_family(d);
    // NaN can also be the answer for a valid value, such as Student's t with dof = 1, so only
    // dist_check tells a refusal from an undefined mean.
    return f == nullptr ? not_a_number : f->mean(*d);
}

double dist_variance(const sampling_dist *d) {
    const family_ops *f = valid_family(d);
    return f == nullptr ? not_a_number : f->variance(*d);
}

}  // extern "C"
