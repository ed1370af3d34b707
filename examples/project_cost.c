/* project_cost.c - the project-cost model and its report. */
#include "project_cost.h"

#include <errno.h>
#include <stdarg.h>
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
    /* At least one round is always charged. A Poisson draw of 2 gives rounds = 3, and each round
       draws its own cost rather than one cost being tripled. */
    double rounds = 1.0 + sample_poisson(0.5, seed), cost = 0.0, round;
    for (round = 0.0; round < rounds; round += 1.0) cost += sample_to(5000, 20000, seed);
    return cost;
}

static double redesign(uint64_t *seed) { return sample_to(40000, 150000, seed); }

double project_risks(uint64_t *seed) {
    static const sampler_fn risks[] = {no_risk, rework, redesign};
    /* Weights pair with risks by position; a new risk needs its weight at the same index and the 3
       below raised to match. */
    static const double risk_weights[] = {0.75, 0.2, 0.05};
    return sample_mixture(risks, risk_weights, 3, seed);
}

double project_total(void *context, uint64_t *seed) {
    (void)context;
    /* Each draw advances the same state, so each has a statement of its own. Inside one expression
       C would leave their order open, and another order changes the total a given seed yields. */
    double hours = sample_to(400, 1500, seed);
    double rate = sample_normal_from_90_ci(80, 120, seed);
    double risk = project_risks(seed);
    double on_time = sample_laplace(18, 4, seed);        /* a chance, itself uncertain */
    double late = sample_bernoulli(1.0 - on_time, seed); /* the event: 1 when late */
    /* With 800 hours at a rate of 100, no risk and a late delivery this is 80000 + 0 + 15000 =
       95000. */
    return hours * rate + risk + 15000.0 * late;
}

/* The rows follow the order of the enum in project_cost.h, which also indexes the values read. The
   upper limits on simulations and threads keep their later casts to int in range. */
static const struct project_cost_argument shared_arguments[PROJECT_COST_SHARED_ARGUMENTS] = {
    {"simulations", "", 1, 2147483647ULL, 0, 1, PROJECT_COST_SIMULATIONS},
    {"seed", "", 0, UINT64_MAX, 0, 1, PROJECT_COST_SEED},
    {"threads", ", 0 for every CPU", 0, 1024, 0, 1, 0},
};

/* The i-th positional argument of tool: its own, then the shared tail. */
static const struct project_cost_argument *argument(const struct project_cost_tool *tool, int i) {
    /* For run_slice (own_count 3, shared_from 1), i = 3 gives shared index 1 + 3 - 3 = 1, the
       seed. The index is not checked, so i must be below argument_count. */
    return i < tool->own_count ? &tool->own[i] : &shared_arguments[tool->shared_from + i - tool->own_count];
}

static int argument_count(const struct project_cost_tool *tool) {
    return tool->own_count + PROJECT_COST_SHARED_ARGUMENTS - tool->shared_from;
}

static void print_argument(const struct project_cost_argument *a, FILE *out) {
    fprintf(out, "  %-12s ", a->name);
    if (a->is_text)
        fputs(a->help, out);
    else
        fprintf(out, "%llu to %llu%s", a->least, a->most, a->help);
    if (a->has_default) fprintf(out, " (default %llu)", a->fallback);
    fputc('\n', out);
}

static void usage(const struct project_cost_tool *tool, FILE *out) {
    const int n = argument_count(tool);
    int i;
    fprintf(out, "usage: %s%s%s", tool->name, tool->options[0] != '\0' ? " " : "", tool->options);
    /* Each shared argument opens a bracket that the next loop closes, which nests the optional
       tail: FIRST COUNT FILE [seed [threads]]. */
    for (i = 0; i < n; ++i) fprintf(out, " %s%s", i < tool->own_count ? "" : "[", argument(tool, i)->name);
    for (i = tool->own_count; i < n; ++i) fputc(']', out);
    fputc('\n', out);
    fputs(tool->options_help, out);
    for (i = 0; i < n; ++i) print_argument(argument(tool, i), out);
    fprintf(out, "  %-12s print this help and exit\n", "-h, --help");
}

int project_cost_help(const struct project_cost_tool *tool, int argc, char **argv) {
    int i;
    for (i = 1; i < argc; ++i)
        if (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0) {
            /* A quiet tool still returns the same status, so all MPI ranks stop together though
               only the root prints. */
            if (!tool->quiet) usage(tool, stdout);
            return PROJECT_COST_HELPED;
        }
    return PROJECT_COST_RUN;
}

int project_cost_fail(const struct project_cost_tool *tool, const char *format, ...) {
    va_list args;
    if (tool->quiet) return PROJECT_COST_BAD;
    fprintf(stderr, "%s: ", tool->name);
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputs(" (try --help)\n", stderr);
    return PROJECT_COST_BAD;
}

/* A whole decimal number in [least, most], digits only, into *value.
 * Returns 0, or -1 for anything else. */
static int whole_number(const char *text, unsigned long long least, unsigned long long most,
                        unsigned long long *value) {
    char *end = NULL;
    /* strtoull itself would take leading spaces and a sign, and would turn -1 into a huge value;
       asking for a digit first rules these out. */
    if (text[0] < '0' || text[0] > '9') return -1;
    /* strtoull reports overflow through errno but never clears it. Overflow yields ULLONG_MAX,
       which the seed's range would admit if errno were not tested. */
    errno = 0;
    *value = strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || *value < least || *value > most) return -1;
    return 0;
}

int project_cost_read(const struct project_cost_tool *tool, int argc, char **argv,
                      unsigned long long *values, const char **texts) {
    const int n = argument_count(tool);
    int i, status = project_cost_help(tool, argc, argv);
    if (status != PROJECT_COST_RUN) return status;
    for (i = 0; i < n; ++i) {
        /* Defaults go in first, so an absent trailing argument needs no further step. Own
           arguments get their fallback too, but the count check at the end refuses a line that
           lacks one. */
        values[i] = argument(tool, i)->fallback;
        texts[i] = NULL;
    }
    for (i = 1; i < argc; ++i) {
        const char *text = argv[i];
        const struct project_cost_argument *a = i <= n ? argument(tool, i - 1) : NULL;
        /* Options are tested before numbers are read, so -5 is reported as an unknown option; a
           lone - goes on as ordinary text. */
        if (text[0] == '-' && text[1] != '\0') return project_cost_fail(tool, "unknown option %s", text);
        if (a == NULL) return project_cost_fail(tool, "unexpected argument '%s'", text);
        if (a->is_text)
            texts[i - 1] = text;
        else if (whole_number(text, a->least, a->most, &values[i - 1]) != 0)
            return project_cost_fail(tool, "%s must be a whole number from %llu to %llu, not '%s'", a->name,
                                     a->least, a->most, text);
    }
    /* The number of words given is also the index of the first one missing: run_slice 0 100 has
       two, and argument 2 is FILE. */
    if (argc - 1 < tool->own_count)
        return project_cost_fail(tool, "%s is missing", argument(tool, argc - 1)->name);
    return PROJECT_COST_RUN;
}

int project_cost_arguments(const struct project_cost_tool *tool, int argc, char **argv, int *simulations,
                           uint64_t *seed, int *threads) {
    /* Three slots are enough because the tool has own_count 0 and shared_from 0; only then are the
       enum values also the indexes into v. */
    unsigned long long v[PROJECT_COST_SHARED_ARGUMENTS];
    const char *texts[PROJECT_COST_SHARED_ARGUMENTS];
    const int status = project_cost_read(tool, argc, argv, v, texts);
    if (status != PROJECT_COST_RUN) return status;
    *simulations = (int)v[PROJECT_COST_SIMULATIONS_ARGUMENT];
    *seed = (uint64_t)v[PROJECT_COST_SEED_ARGUMENT];
    *threads = (int)v[PROJECT_COST_THREADS_ARGUMENT];
    return status;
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
        /* The fullest bin gets 50 marks, which with the terminator fill bar exactly. With most =
           1200, a count of 300 gives 300 * 50 / 1200 = 12, rounded down; dividing first would give
           0. The test of most avoids a division by zero when all bins are empty. */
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
    /* Leaving out half a percent at each end keeps a few extreme totals from stretching the bins
       until the bulk falls into a handful of them. */
    array_quantiles(totals, n, p, 2, q);
    print_histogram(totals, n, q[0], q[1], out);
    return 0;
}
