// The self-test's routines, declared for its unit tests.
#ifndef SELFCHECK_SELFCHECK_H
#define SELFCHECK_SELFCHECK_H

#include <cstdint>

// One check: a filled sample array, its label, the expected moments and the
// bound used for both the relative and the absolute deviation.  It owns
// nothing; the caller releases the array and the label afterwards.
struct array_expectations {
    const double *array;
    int n;
    const char *name;
    double expected_mean;
    double expected_std;
    double tolerance;
};

// Prints the mean verdict, the std verdict (each one line on a pass, three on
// a failure) and an empty line.
void test_array_expectations(array_expectations e);

struct moments {
    double mean;
    double std;
};

moments uniform_moments(double start, double end);
double uniform_tolerance(double start, double end);
moments lognormal_moments(double logmean, double logsigma);
moments to_moments(double low, double high);
moments beta_moments(double a, double b);

void test_unit_uniform(uint64_t *seed);
void test_uniform(double start, double end, uint64_t *seed);
void test_unit_normal(uint64_t *seed);
void test_normal(double mean, double sigma, uint64_t *seed);
void test_lognormal(double logmean, double logsigma, uint64_t *seed);
void test_to(double low, double high, uint64_t *seed);
void test_beta(double a, double b, uint64_t *seed);

// Told of the plan's progress as it runs; a null hook is skipped.
struct plan_events {
    void (*group_started)(void *context, int index, const char *heading);  // index 0 .. plan_groups - 1
    void (*check_done)(void *context);
    void *context;
    // Above 0: a check's fill draws at most this many values at a time and
    // calls piece_done between the pieces, with the array and the state
    // those of one fill (a fill of n equals fills of its pieces in turn).
    int piece;
    void (*piece_done)(void *context);
};

constexpr int plan_groups = 11;

// The eleven groups, headings and checks, on one state, drawing with
// `threads` threads (0: every CPU).  The report is the same for any count.
void run_plan(uint64_t *seed, int threads, const plan_events *events = nullptr);

// What the report has printed so far in this process: its lines, and the
// verdicts "NOT passed" among them.
struct report_tally {
    long lines;
    long not_passed;
};
report_tally report_so_far();

// Makes freed sample arrays stay in the heap for the next check (glibc).
void keep_freed_memory();

#endif
