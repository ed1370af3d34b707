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

/* The example programs' command lines.  Each program is a project_cost_tool:
 * its positional arguments are its own (run_slice's FIRST COUNT FILE, all
 * needed) followed by a tail of the shared ones, simulations, seed and
 * threads (each optional, in that order).  -h or --help anywhere prints the
 * usage to standard output; anything wrong prints one line to standard
 * error, "NAME: what is wrong (try --help)", and the program exits with 2.
 * Every usage line of the shared arguments lives here, so the programs'
 * help cannot drift apart. */

/* A positional argument: a whole number in [least, most] or, with is_text,
 * any text; its help line tells the range, then `help`, then the default. */
struct project_cost_argument {
    const char *name;
    const char *help;
    unsigned long long least, most;
    int is_text, has_default;
    unsigned long long fallback;
};

/* The shared arguments, in their order. */
enum { PROJECT_COST_SIMULATIONS_ARGUMENT, PROJECT_COST_SEED_ARGUMENT, PROJECT_COST_THREADS_ARGUMENT,
       PROJECT_COST_SHARED_ARGUMENTS };

struct project_cost_tool {
    const char *name;    /* in the usage and in every message */
    const char *options; /* the program's own options in the usage's first line, or "" */
    const char *options_help; /* their help lines, each "  NAME  text\n", or "" */
    const struct project_cost_argument *own; /* its own positional arguments, all needed */
    int own_count;
    int shared_from; /* the first shared argument it takes (its tail is optional) */
    int quiet;       /* nonzero: print nothing (an MPI rank other than the root) */
};

/* What reading a command line says: run the program, or exit with this
 * status (0 after the help, 2 after a message). */
enum { PROJECT_COST_RUN = -1, PROJECT_COST_HELPED = 0, PROJECT_COST_BAD = 2 };

/* PROJECT_COST_HELPED after printing the usage (the synopsis, then a line
 * for each option and argument) to standard output when one of
 * argv[1..argc-1] is -h or --help; PROJECT_COST_RUN otherwise. */
int project_cost_help(const struct project_cost_tool *tool, int argc, char **argv);

/* Prints "NAME: <format...> (try --help)" on standard error (unless quiet)
 * and returns PROJECT_COST_BAD. */
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
int project_cost_fail(const struct project_cost_tool *tool, const char *format, ...);

/* Reads argv[1..argc-1] as tool's positional arguments: values[i] and
 * texts[i] for the i-th of its arguments (own, then shared from
 * shared_from; both arrays hold one for each), a number's text NULL and an
 * absent argument's value its default.  Returns PROJECT_COST_RUN, PROJECT_COST_HELPED, or
 * PROJECT_COST_BAD for an option (any word starting with '-' but "-"
 * alone), a missing, bad or extra argument. */
int project_cost_read(const struct project_cost_tool *tool, int argc, char **argv,
                      unsigned long long *values, const char **texts);

/* project_cost_read for a tool that takes all the shared arguments and no
 * own ones (estimate, compare_plans, mpi_estimate), into their types. */
int project_cost_arguments(const struct project_cost_tool *tool, int argc, char **argv, int *simulations,
                           uint64_t *seed, int *threads);

/* Prints the mean and the 5th, 50th and 95th percentiles of totals[0..n-1],
 * each with its 90% interval, and a histogram (it reorders the totals).
 * Returns 0, or 1 when n < 1. */
int project_cost_report(double *totals, int n, FILE *out);

#ifdef __cplusplus
}
#endif

#endif
