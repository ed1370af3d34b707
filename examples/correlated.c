/* correlated.c - inputs that move together, and plans that need fewer
 * simulations.
 *
 * A project pays for labour (90% of the time 400 to 1500, a lognormal) and
 * materials (300 to 1200, a lognormal).  Inflation raises both at once, so
 * they are given a rank correlation of 0.7.  The mean cost does not care,
 * but the tail does: expensive labour now tends to come with expensive
 * materials, and the P95 rises.  The program runs the model with the inputs
 * independent and with the correlation, on the same seed, and prints both
 * estimates side by side with the rank correlation each run achieved.
 *
 * Then the error of a small run's mean: 50 runs of 1024 simulations each,
 * on 50 seeds, under each plan (plain random draws; a Latin hypercube of
 * 1024, one a run; scrambled Sobol' points), and the spread of their means.
 * Each input is its distribution's quantile at the plan's coordinate
 * (sample_input_dist), so the three plans run the same model unchanged.
 * Fifty runs measure an error roughly: the shares move a little with the
 * seed (the Latin plan's from about 0.10 to 0.12 of the random plan's).
 * The output is the same bytes for any thread count.
 *
 * usage: correlated [simulations [seed [threads]]]
 */
#include <stdio.h>
#include <stdlib.h>

#include "project_cost.h"
#include "sampling/sampling.h"

/* The labels, and what a simulation records. */
enum { LABOUR, MATERIALS };
enum { COST, IN_LABOUR, IN_MATERIALS, COLUMNS };

/* The runs of the plans' comparison. */
enum { PLAN_SIMULATIONS = 1024, REPLICATIONS = 50 };

struct inputs {
    sampling_dist labour, materials;
};

static void project_rows(void *context, sample_simulation *sim, double *row) {
    const struct inputs *in = context;
    row[IN_LABOUR] = sample_input_dist(sim, LABOUR, &in->labour);
    row[IN_MATERIALS] = sample_input_dist(sim, MATERIALS, &in->materials);
    row[COST] = row[IN_LABOUR] + row[IN_MATERIALS];
}

static double project_cost(void *context, sample_simulation *sim) {
    double row[COLUMNS];
    project_rows(context, sim, row);
    return row[COST];
}

struct estimate {
    double mean, p50, p95, rho;
};

static void column(const double *rows, int n, int j, double *out) {
    for (int i = 0; i < n; ++i) out[i] = rows[(size_t)i * COLUMNS + j];
}

/* Runs n simulations of `run` (rows of COLUMNS) and summarises them. */
static int estimate(const sample_run *run, int n, double *rows, double *x, double *y, struct estimate *e) {
    static const double p[2] = {0.5, 0.95};
    double q[2];
    int status = sample_run_model(run, rows, n);
    if (status != SAMPLING_OK) return status;
    column(rows, n, COST, x);
    e->mean = array_mean(x, n);
    status = array_quantiles(x, n, p, 2, q); /* reorders x */
    e->p50 = q[0];
    e->p95 = q[1];
    column(rows, n, IN_LABOUR, x);
    column(rows, n, IN_MATERIALS, y);
    e->rho = array_rank_correlation(x, y, n);
    return status;
}

/* The standard deviation of the mean of PLAN_SIMULATIONS simulations over
 * REPLICATIONS runs of `run`, on seeds seed, seed + 1, ...: the plans'
 * coordinates are not independent within a run, so the spread of whole
 * runs is what measures a plan's error. */
static int spread_of_means(sample_run *run, uint64_t seed, double *out, double *sd) {
    double means[REPLICATIONS];
    for (int r = 0; r < REPLICATIONS; ++r) {
        run->seed = seed + (uint64_t)r;
        const int status = sample_run_model(run, out, PLAN_SIMULATIONS);
        if (status != SAMPLING_OK) return status;
        means[r] = array_mean(out, PLAN_SIMULATIONS);
    }
    *sd = array_std(means, REPLICATIONS);
    return SAMPLING_OK;
}

static void print_estimates(int n, const struct estimate *alone, const struct estimate *together) {
    printf("Project cost = labour + materials, %d simulations\n", n);
    printf("  labour     lognormal, 90%% interval 400 to 1500\n");
    printf("  materials  lognormal, 90%% interval 300 to 1200\n");
    printf("  both rise with inflation: rank correlation 0.7 between them\n\n");
    printf("  %-18s %12s %12s\n", "", "independent", "correlated");
    printf("  %-18s %12.0f %12.0f\n", "mean", alone->mean, together->mean);
    printf("  %-18s %12.0f %12.0f\n", "P50", alone->p50, together->p50);
    printf("  %-18s %12.0f %12.0f\n", "P95", alone->p95, together->p95);
    printf("  %-18s %12.3f %12.3f\n\n", "rank correlation", alone->rho, together->rho);
}

/* The three plans on the correlated inputs, each against the random plan. */
static int compare_plans(sample_run *run, uint64_t seed) {
    static const struct {
        const char *name;
        int plan;
    } plans[] = {{"random", SAMPLING_PLAN_RANDOM},
                 {"Latin hypercube", SAMPLING_PLAN_LATIN},
                 {"Sobol' (scrambled)", SAMPLING_PLAN_SOBOL}};
    double out[PLAN_SIMULATIONS], random_sd = 0.0;
    printf("The error of the mean of %d simulations (the correlated inputs): the standard\n",
           PLAN_SIMULATIONS);
    printf("deviation of the means of %d runs, on seeds %llu, %llu, ...\n", REPLICATIONS,
           (unsigned long long)seed, (unsigned long long)(seed + 1));
    printf("  %-18s %12s %12s  %s\n", "plan", "error", "of random's", "random simulations for it");
    run->plan_size = PLAN_SIMULATIONS; /* the Latin plan: one hypercube a run */
    for (size_t i = 0; i < sizeof plans / sizeof plans[0]; ++i) {
        double sd = 0.0;
        run->plan = plans[i].plan;
        const int status = spread_of_means(run, seed, out, &sd);
        if (status != SAMPLING_OK) return status;
        if (plans[i].plan == SAMPLING_PLAN_RANDOM) random_sd = sd;
        const double share = sd / random_sd;
        /* the random plan's error falls as 1 / sqrt(n): this error would take n / share^2 */
        const double random_n = PLAN_SIMULATIONS / (share * share);
        printf("  %-18s %12.2f %12.3f  %25.0f\n", plans[i].name, sd, share, random_n);
    }
    return SAMPLING_OK;
}

int main(int argc, char **argv) {
    static const struct project_cost_tool tool = {"correlated", "", "", NULL, 0, 0, 0};
    static const uint32_t labels[2] = {LABOUR, MATERIALS};
    static const double rank_correlation[4] = {1.0, 0.7, 0.7, 1.0};
    int n = 0, threads = 0;
    uint64_t seed = 0;
    int status = project_cost_arguments(&tool, argc, argv, &n, &seed, &threads);
    if (status != PROJECT_COST_RUN) return status;
    struct inputs in = {dist_to(400, 1500), dist_to(300, 1200)};
    sample_correlation *inflation = NULL;
    double *rows = malloc((size_t)n * COLUMNS * sizeof *rows);
    double *x = malloc((size_t)n * sizeof *x), *y = malloc((size_t)n * sizeof *y);
    if (rows == NULL || x == NULL || y == NULL) {
        fprintf(stderr, "correlated: not enough memory for %d simulations\n", n);
        return 1;
    }
    sample_run run;
    sample_run_init(&run);
    run.rows_model = project_rows;
    run.k = COLUMNS;
    run.context = &in;
    run.seed = seed;
    run.threads = threads;
    struct estimate alone, together;
    status = sample_correlation_create(2, labels, rank_correlation, &inflation);
    if (status == SAMPLING_OK) status = estimate(&run, n, rows, x, y, &alone);
    run.correlation = inflation;
    if (status == SAMPLING_OK) status = estimate(&run, n, rows, x, y, &together);
    if (status == SAMPLING_OK) print_estimates(n, &alone, &together);
    run.rows_model = NULL;
    run.model = project_cost;
    if (status == SAMPLING_OK) status = compare_plans(&run, seed);
    sample_correlation_free(inflation);
    free(rows);
    free(x);
    free(y);
    if (status != SAMPLING_OK) {
        fprintf(stderr, "correlated: %s\n", sampling_status_reason(status));
        return 1;
    }
    return 0;
}
