/* over_budget.c - the chance that the project costs more than its budget,
 * from the simulated costs and from a distribution fitted to three of
 * their percentiles, side by side.
 *
 * The project's model (project_cost.c) runs a million times.  Its P10, P50
 * and P90 are what an estimator would have elicited ("P10 50,000, P50
 * 86,000, P90 150,000"); a metalog through them (bounded below by 0: a cost
 * is not negative) and the lognormal nearest them answer the same question
 * without the model, each by its survival function.  The simulated share
 * comes with its 95% interval, so the fits' errors can be read against it:
 * between the points both are close, and beyond P90 each says what its
 * tail assumes (the three-term metalog's tail is heavier than the model's,
 * the lognormal's near it).  The output is the same bytes for any thread
 * count.
 *
 * usage: over_budget [simulations [seed [threads]]]
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "project_cost.h"
#include "sampling/sampling.h"

static const double budgets[] = {60000, 100000, 150000, 200000, 300000};
enum { BUDGETS = sizeof budgets / sizeof budgets[0] };

/* The share of the n costs above `budget`, and its 95% interval by the
 * normal approximation (n is large). */
static double share_above(const double *costs, int n, double budget, double *half_width) {
    long above = 0;
    for (int i = 0; i < n; ++i) above += costs[i] > budget;
    const double share = (double)above / n;
    *half_width = 1.959963984540054 * sqrt(share * (1.0 - share) / n);
    return share;
}

int main(int argc, char **argv) {
    static const struct project_cost_tool tool = {"over_budget", "", "", NULL, 0, 0, 0};
    static const double p[3] = {0.1, 0.5, 0.9};
    int n = 0, threads = 0;
    uint64_t seed = 0;
    int status = project_cost_arguments(&tool, argc, argv, &n, &seed, &threads);
    if (status != PROJECT_COST_RUN) return status;
    double *costs = malloc((size_t)n * sizeof *costs), *work = malloc((size_t)n * sizeof *work);
    if (costs == NULL || work == NULL) {
        fprintf(stderr, "over_budget: not enough memory for %d simulations\n", n);
        return 1;
    }
    status = sample_model(project_total, NULL, seed, 0, costs, n, threads);
    double v[3];
    memcpy(work, costs, (size_t)n * sizeof *costs);
    if (status == SAMPLING_OK) status = array_quantiles(work, n, p, 3, v);
    sampling_dist metalog, lognormal;
    double worst = 0.0;
    if (status == SAMPLING_OK) status = dist_metalog(p, v, 3, 0.0, INFINITY, &metalog);
    if (status == SAMPLING_OK) status = dist_fit_quantiles(SAMPLING_DIST_LOGNORMAL, p, v, 3, &lognormal, &worst);
    if (status != SAMPLING_OK) {
        fprintf(stderr, "over_budget: %s\n", sampling_status_reason(status));
        return 1;
    }
    printf("%d simulations: P10 %.0f, P50 %.0f, P90 %.0f\n", n, v[0], v[1], v[2]);
    printf("lognormal nearest them: logmean %.4f, logsigma %.4f (misses a percentile by up to %.0f)\n",
           lognormal.param[0], lognormal.param[1], worst);
    printf("\nP(cost > budget)\n");
    printf("%10s  %-26s  %-22s  %s\n", "budget", "simulated (95% interval)", "metalog(P10, P50, P90)",
           "lognormal");
    for (int b = 0; b < BUDGETS; ++b) {
        double half = 0.0;
        const double share = share_above(costs, n, budgets[b], &half);
        char simulated[64];
        snprintf(simulated, sizeof simulated, "%.4f (%.4f to %.4f)", share, share - half, share + half);
        printf("%10.0f  %-26s  %-22.4f  %.4f\n", budgets[b], simulated, dist_sf(&metalog, budgets[b]),
               dist_sf(&lognormal, budgets[b]));
    }
    free(costs);
    free(work);
    return 0;
}
