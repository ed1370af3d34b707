/*
 * dist_value.h - a distribution as a plain value: its family's number and
 * its parameters.
 *
 * Public and installed; included by distributions.h (include sampling.h),
 * and by the library's own headers that take a distribution, so that they
 * need not see the whole interface.  Plain C.  What can be done with the
 * value: distributions.h.
 */
#ifndef SAMPLING_DIST_VALUE_H
#define SAMPLING_DIST_VALUE_H

/* The families, in the order of the samplers (sampling.SAMPLERS in Python),
 * then the metalog. */
enum {
    SAMPLING_DIST_UNIT_UNIFORM,
    SAMPLING_DIST_UNIFORM,
    SAMPLING_DIST_UNIT_NORMAL,
    SAMPLING_DIST_NORMAL,
    SAMPLING_DIST_LOGNORMAL,
    SAMPLING_DIST_NORMAL_FROM_90_CI,
    SAMPLING_DIST_TO,
    SAMPLING_DIST_GAMMA,
    SAMPLING_DIST_BETA,
    SAMPLING_DIST_LAPLACE,
    SAMPLING_DIST_PERT,
    SAMPLING_DIST_TRIANGULAR,
    SAMPLING_DIST_DISCRETE,
    SAMPLING_DIST_BERNOULLI,
    SAMPLING_DIST_EXPONENTIAL,
    SAMPLING_DIST_WEIBULL,
    SAMPLING_DIST_POISSON,
    SAMPLING_DIST_BINOMIAL,
    SAMPLING_DIST_STUDENT_T,
    SAMPLING_DIST_METALOG,
    SAMPLING_DIST_FAMILIES /* how many there are */
};

/* The most terms a metalog has. */
#define SAMPLING_METALOG_TERMS 16

/* A distribution: a plain value, copied freely.  Made by the constructors
 * below; its fields may be read, and are what the operations use. */
typedef struct sampling_dist {
    int family;      /* SAMPLING_DIST_... */
    double param[4]; /* the family's parameters, in the order its draw takes them; unused ones 0 */
    /* The discrete family: the caller's arrays of k values and weights,
     * read at every call (they must outlive the value, and may be changed
     * between calls).  NULL otherwise. */
    const double *values;
    const double *weights;
    int k; /* discrete: the arrays' length; metalog: its terms, 2 .. 16; otherwise 0 */
    /* The metalog: its coefficients a[0 .. k-1] and bounds (low -inf and
     * high +inf where unbounded on that side). */
    double metalog[SAMPLING_METALOG_TERMS];
    double low, high;
} sampling_dist;

#endif /* SAMPLING_DIST_VALUE_H */
