/* project_cost.h - the project-cost model and its report, shared by the
 * one-process example (estimate.cpp) and the example run across processes.
 *
 * Each input is known only roughly, so it is given the way people estimate:
 *  - effort: 400 to 1500 hours (a 90% interval, skewed: a lognormal);
 *  - hourly rate: 80 to 120 (a 90% interval, symmetric: a normal);
 *  - risks: usually nothing, sometimes a rework, rarely a redesign (a mixture);
 *    a rework takes one round and a Poisson count of further rounds;
 *  - the vendor delivered on time 18 times out of 22; a late delivery costs
 *    a 15000 penalty (the rule of succession gives the chance of being late,
 *    and the delivery is a Bernoulli event with that chance).
 */
#ifndef EXAMPLES_PROJECT_COST_H
#define EXAMPLES_PROJECT_COST_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The defaults when the command line gives none. */
#define PROJECT_COST_SIMULATIONS 1000000
#define PROJECT_COST_SEED UINT64_C(2026)

/* One simulated project's total cost (a model_fn; the context is unused). */
double project_total(void *context, uint64_t *seed);

/* The project's risks, one draw: nothing (75%), a rework (20%) or a
 * redesign (5%), as sample_mixture chooses. */
double project_risks(uint64_t *seed);

/* A whole decimal number in [least, most] (digits only) into *value.
 * Returns 0, or -1 for anything else. */
int project_cost_number(const char *text, unsigned long long least, unsigned long long most,
                        unsigned long long *value);

/* Reads "[simulations [seed [threads]]]" after the program name.  Returns 0,
 * or 2 for a bad argument, after printing the usage to `errors` (when not
 * NULL). */
int project_cost_arguments(int argc, char **argv, int *simulations, uint64_t *seed, int *threads,
                           FILE *errors);

/* Prints the mean and the 5th, 50th and 95th percentiles of totals[0..n-1],
 * each with its 90% interval, and a histogram (it reorders the totals).
 * Returns 0, or 1 when n < 1. */
int project_cost_report(double *totals, int n, FILE *out);

#ifdef __cplusplus
}
#endif

#endif
