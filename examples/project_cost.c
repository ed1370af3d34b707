/* project_cost.c - the project-cost model and its report. */
#include "project_cost.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "sampling/sampling.h"

static double no_risk(uint64_t *seed) {
    (void)seed;
    return 0.0;
}

/* A rework takes one round, and a Poisson count of further rounds (0.5 on
 * average), each costing 5000 to 20000. */
static double rework(uint64_t *seed) {
    double rounds = 1.0 + sample_poisson(0.5, seed), cost = 0.0, round;
    for (round = 0.0; round < rounds; round += 1.0) cost += sample_to(5000, 20000, seed);
    return cost;
}

static double redesign(uint64_t *seed) { return sample_to(40000, 150000, seed); }

double project_risks(uint64_t *seed) {
    static const sampler_fn risks[] = {no_risk, rework, redesign};
    static const double risk_weights[] = {0.75, 0.2, 0.05};
    return sample_mixture(risks, risk_weights, 3, seed);
}

double project_total(void *context, uint64_t *seed) {
    (void)context;
    double hours = sample_to(400, 1500, seed);
    double rate = sample_normal_from_90_ci(80, 120, seed);
    double risk = project_risks(seed);
    double on_time = sample_laplace(18, 4, seed);        /* a chance, itself uncertain */
    double late = sample_bernoulli(1.0 - on_time, seed); /* the event: 1 when late */
    return hours * rate + risk + 15000.0 * late;
}

int project_cost_number(const char *text, unsigned long long least, unsigned long long most,
                        unsigned long long *value) {
    char *end = NULL;
    if (text[0] < '0' || text[0] > '9') return -1;
    errno = 0;
    *value = strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || *value < least || *value > most) return -1;
    return 0;
}

int project_cost_arguments(int argc, char **argv, int *simulations, uint64_t *seed, int *threads,
                           FILE *errors) {
    unsigned long long v[3] = {PROJECT_COST_SIMULATIONS, PROJECT_COST_SEED, 0};
    const unsigned long long least[3] = {1, 0, 0}, most[3] = {2147483647ULL, UINT64_MAX, 1024};
    int i;
    if (argc > 4) goto usage;
    for (i = 1; i < argc; ++i)
        if (project_cost_number(argv[i], least[i - 1], most[i - 1], &v[i - 1]) != 0) goto usage;
    *simulations = (int)v[0];
    *seed = (uint64_t)v[1];
    *threads = (int)v[2];
    return 0;
usage:
    if (errors == NULL) return 2;
    fprintf(errors,
            "usage: %s [simulations [seed [threads]]]\n"
            "  simulations  1 to 2147483647 (default %d)\n"
            "  seed         any 64-bit value (default %llu)\n"
            "  threads      0 for every CPU (the default), up to 1024\n",
            argc > 0 ? argv[0] : "estimate", PROJECT_COST_SIMULATIONS, (unsigned long long)PROJECT_COST_SEED);
    return 2;
}

static void print_histogram(const double *totals, int n, double lo, double hi, FILE *out) {
    enum { bins = 24, width = 50 };
    uint64_t count[bins], most = 0;
    int b;
    if (array_histogram(totals, n, lo, hi, bins, count, NULL) != SAMPLING_OK) return;
    for (b = 0; b < bins; ++b)
        if (count[b] > most) most = count[b];
    for (b = 0; b < bins; ++b) {
        char bar[width + 1];
        const size_t len = most == 0 ? 0 : (size_t)(count[b] * width / most);
        memset(bar, '#', len);
        bar[len] = '\0';
        fprintf(out, "%9.0f | %s\n", array_histogram_edge(lo, hi, bins, b), bar);
    }
}

/* The 90% interval of a quantile, printed as "low - high". */
static void print_quantile_row(const char *name, double *totals, int n, double p, FILE *out) {
    double q, low, high;
    array_quantiles(totals, n, &p, 1, &q);
    if (array_quantile_interval(totals, n, p, 0.90, &low, &high, NULL) == SAMPLING_OK)
        fprintf(out, "  %-5s %9.0f   %9.0f - %.0f\n", name, q, low, high);
    else
        fprintf(out, "  %-5s %9.0f   (too few simulations for an interval)\n", name, q);
}

int project_cost_report(double *totals, int n, FILE *out) {
    /* The histogram spans the central 99% of the totals. */
    static const double p[] = {0.005, 0.995};
    double q[2], mean, low, high;
    if (n < 1) return 1;
    mean = array_mean(totals, n); /* before the quantiles reorder the totals */
    fprintf(out, "Project cost over %d simulated projects\n", n);
    fprintf(out, "  %-5s %9s   %s\n", "", "estimate", "90% interval");
    if (array_mean_interval(totals, n, 0.90, &low, &high) == SAMPLING_OK)
        fprintf(out, "  %-5s %9.0f   %9.0f - %.0f\n", "mean", mean, low, high);
    else
        fprintf(out, "  %-5s %9.0f   (too few simulations for an interval)\n", "mean", mean);
    print_quantile_row("5%", totals, n, 0.05, out);
    print_quantile_row("50%", totals, n, 0.50, out);
    print_quantile_row("95%", totals, n, 0.95, out);
    fputc('\n', out);
    array_quantiles(totals, n, p, 2, q);
    print_histogram(totals, n, q[0], q[1], out);
    return 0;
}
