/* compare_plans.c - two plans for one project, compared without noise.
 *
 * Plan A: one engineer, 400 to 1500 hours at 80 to 120 an hour.  Plan B: a
 * second engineer, so fewer hours (300 to 1100) at a higher blended rate
 * (95 to 135), and a new risk: a handover that goes wrong 30% of the time
 * and costs 2000 to 8000.  Both share the project's other risks (a rework,
 * a redesign) and a vendor that delivered on time 18 times out of 22 (a
 * late delivery costs 15000).
 *
 * Every input draws from a label of its own, so simulation i of plan B sees
 * the same vendor, the same risks and the same "luck" in hours and rate as
 * simulation i of plan A, although B draws an input that A does not.  The
 * difference of the two plans is then measured simulation by simulation,
 * with far less noise than two independent runs would give.  The program
 * also replays the three most expensive simulations of plan B alone to show
 * their inputs, and ranks the inputs by their rank correlation with B's
 * cost (a tornado chart).  The output is the same bytes for any thread
 * count.
 *
 * usage: compare_plans [simulations [seed [threads]]]
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "project_cost.h"
#include "sampling/sampling.h"

/* The labels: one per uncertain input. */
enum { HOURS, RATE, RISK, ON_TIME, DELIVERY, HANDOVER };

/* What a simulation records: its cost, then the inputs behind it. */
enum { COST, IN_HOURS, IN_RATE, IN_RISK, IN_PENALTY, IN_HANDOVER, COLUMNS };
static const char *const input_names[COLUMNS] = {"cost",  "hours",         "rate",
                                                 "risks", "late delivery", "handover"};

struct plan {
    const char *name;
    double hours_low, hours_high, rate_low, rate_high;
    int handover_risk;
};

static const struct plan plan_a = {"A: one engineer", 400, 1500, 80, 120, 0};
static const struct plan plan_b = {"B: two engineers", 300, 1100, 95, 135, 1};

static void plan_rows(void *context, sample_simulation *sim, double *row) {
    const struct plan *p = context;
    double hours = sample_to(p->hours_low, p->hours_high, sample_input(sim, HOURS));
    double rate = sample_normal_from_90_ci(p->rate_low, p->rate_high, sample_input(sim, RATE));
    double risk = project_risks(sample_input(sim, RISK));
    double on_time = sample_laplace(18, 4, sample_input(sim, ON_TIME));
    double penalty = 15000.0 * sample_bernoulli(1.0 - on_time, sample_input(sim, DELIVERY));
    double handover = 0.0;
    if (p->handover_risk && sample_bernoulli(0.3, sample_input(sim, HANDOVER)) == 1.0)
        handover = sample_to(2000, 8000, sample_input(sim, HANDOVER));
    row[COST] = hours * rate + risk + penalty + handover;
    row[IN_HOURS] = hours;
    row[IN_RATE] = rate;
    row[IN_RISK] = risk;
    row[IN_PENALTY] = penalty;
    row[IN_HANDOVER] = handover;
}

static double plan_cost(void *context, sample_simulation *sim) {
    double row[COLUMNS];
    plan_rows(context, sim, row);
    return row[COST];
}

/* The 5th and 95th percentiles, on a copy (the quantiles reorder). */
static int interval(const double *x, int n, double *work, double q[2]) {
    static const double p[] = {0.05, 0.95};
    memcpy(work, x, (size_t)n * sizeof *x);
    array_quantiles(work, n, p, 2, q);
    return 0;
}

/* Inputs ranked by |rho| with B's cost, as bars of up to 40 characters. */
static void tornado(const double *rows, int n, double *x, double *y, FILE *out) {
    double rho[COLUMNS];
    int order[COLUMNS], count = 0, i, j;
    for (i = 0; i < n; ++i) y[i] = rows[(size_t)i * COLUMNS + COST];
    for (j = IN_HOURS; j < COLUMNS; ++j) {
        for (i = 0; i < n; ++i) x[i] = rows[(size_t)i * COLUMNS + j];
        rho[j] = array_rank_correlation(x, y, n);
        order[count++] = j;
    }
    for (i = 1; i < count; ++i) /* insertion sort by |rho|, largest first */
        for (j = i; j > 0 && fabs(rho[order[j]]) > fabs(rho[order[j - 1]]); --j) {
            int t = order[j];
            order[j] = order[j - 1];
            order[j - 1] = t;
        }
    for (i = 0; i < count; ++i) {
        char bar[41];
        size_t len = (size_t)(fabs(rho[order[i]]) * 40.0 + 0.5);
        memset(bar, '#', len);
        bar[len] = '\0';
        fprintf(out, "  %-14s %+.3f |%s\n", input_names[order[i]], rho[order[i]], bar);
    }
}

int main(int argc, char **argv) {
    enum { TORNADO_SIMULATIONS = 100000 };
    static const struct project_cost_tool tool = {"compare_plans", "", "", NULL, 0, 0, 0};
    int n = 0, threads = 0, i, k, status, top[3] = {-1, -1, -1}, rows_n;
    uint64_t seed = 0;
    double *a, *b, *work, *rows;
    double mean_a, mean_b, cheaper = 0.0, qa[2], qb[2];
    double se_paired, se_independent;
    status = project_cost_arguments(&tool, argc, argv, &n, &seed, &threads);
    if (status != PROJECT_COST_RUN) return status;
    rows_n = n < TORNADO_SIMULATIONS ? n : TORNADO_SIMULATIONS;
    a = malloc((size_t)n * sizeof *a);
    b = malloc((size_t)n * sizeof *b);
    work = malloc((size_t)n * sizeof *work);
    rows = malloc((size_t)rows_n * COLUMNS * sizeof *rows);
    if (a == NULL || b == NULL || work == NULL || rows == NULL) {
        fprintf(stderr, "compare_plans: not enough memory for %d simulations\n", n);
        return 1;
    }
    /* The same seed for both plans: simulation i of each shares its inputs. */
    status = sample_model_inputs(plan_cost, (void *)&plan_a, seed, 0, a, n, threads);
    if (status == SAMPLING_OK)
        status = sample_model_inputs(plan_cost, (void *)&plan_b, seed, 0, b, n, threads);
    if (status == SAMPLING_OK)
        status =
            sample_model_inputs_rows(plan_rows, (void *)&plan_b, COLUMNS, seed, 0, rows, rows_n, threads);
    if (status != SAMPLING_OK) {
        fprintf(stderr, "compare_plans: the model run failed with code %d\n", status);
        return 1;
    }

    mean_a = array_mean(a, n);
    mean_b = array_mean(b, n);
    for (i = 0; i < n; ++i) {
        work[i] = b[i] - a[i];
        cheaper += b[i] < a[i];
    }
    {
        const double mean_d = array_mean(work, n), sd_d = array_std_about(work, n, mean_d);
        const double sd_a = array_std_about(a, n, mean_a), sd_b = array_std_about(b, n, mean_b);
        se_paired = sd_d / sqrt(n);
        se_independent = sqrt((sd_a * sd_a + sd_b * sd_b) / n);
        interval(a, n, work, qa);
        interval(b, n, work, qb);
        printf("Two plans over %d simulated projects, the same inputs where they share them\n\n", n);
        printf("  %-20s %9s %9s %9s\n", "plan", "mean", "5%", "95%");
        printf("  %-20s %9.0f %9.0f %9.0f\n", plan_a.name, mean_a, qa[0], qa[1]);
        printf("  %-20s %9.0f %9.0f %9.0f\n\n", plan_b.name, mean_b, qb[0], qb[1]);
        printf("  B - A, paired: %.0f, standard error %.1f\n", mean_d, se_paired);
        printf("  from two independent runs the standard error would be %.1f:\n", se_independent);
        printf("  they would need %.1f times as many simulations for the same precision\n",
               (se_independent / se_paired) * (se_independent / se_paired));
        printf("  chance that B costs less: %.4f\n\n", cheaper / n);
    }

    printf("What drives plan B's cost (rank correlation over its first %d simulations)\n", rows_n);
    tornado(rows, rows_n, work, a, stdout); /* a is no longer needed */

    /* The three most expensive simulations of B, each replayed alone. */
    for (i = 0; i < n; ++i)
        for (k = 0; k < 3; ++k)
            if (top[k] < 0 || b[i] > b[top[k]]) {
                memmove(top + k + 1, top + k, (size_t)(2 - k) * sizeof *top);
                top[k] = i;
                break;
            }
    printf("\nThe most expensive simulations of plan B, replayed alone\n");
    for (k = 0; k < 3 && top[k] >= 0; ++k) {
        double row[COLUMNS];
        sample_model_inputs_rows(plan_rows, (void *)&plan_b, COLUMNS, seed, (uint64_t)top[k], row, 1, 1);
        printf(
            "  simulation %d: %.0f = %.0f hours at %.2f + risks %.0f + late delivery %.0f + handover "
            "%.0f%s\n",
            top[k], row[COST], row[IN_HOURS], row[IN_RATE], row[IN_RISK], row[IN_PENALTY], row[IN_HANDOVER],
            row[COST] == b[top[k]] ? "" : " (the replay differs!)");
    }
    free(a);
    free(b);
    free(work);
    free(rows);
    return 0;
}
