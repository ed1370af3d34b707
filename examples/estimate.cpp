// What will the project cost?  The model of project_cost.h, a million
// simulated projects on every core by default.  Simulation i draws from the
// stream of (seed, i), so the report is the same bytes for any thread count.
//
// With --until W the run grows (10,000 simulations, then doubling, up to
// `simulations`) until the 95th percentile is known to +-W (0.01: 1%) at 95%
// confidence, and says how many simulations that took.  The checks come at
// simulation counts, never at times, so that count is the same on any
// thread count.
//
// usage: estimate [--until W] [simulations [seed [threads]]]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "project_cost.h"
#include "sampling/sampling.h"

namespace {

// The model as an input model drawing from label 0 alone: the same bits as
// project_total under sample_model.
double project_inputs(void *context, sample_simulation *sim) {
    return project_total(context, sample_input(sim, 0));
}

const project_cost_tool tool = {
    "estimate", "[--until W]",
    "  --until W    run until the 95th percentile is known to +-W (0 < W < 1) at 95%,\n"
    "               simulations being the most it may run\n",
    nullptr, 0, PROJECT_COST_SIMULATIONS_ARGUMENT, 0};

// W after --until: a number in (0, 1).
bool read_width(const char *text, double *w) {
    char *end = nullptr;
    *w = std::strtod(text, &end);
    return end != text && *end == '\0' && *w > 0.0 && *w < 1.0;
}

// Takes --until W out of the command line, wherever it stands, into *until;
// the rest, the program's name first, goes to `rest`.
int read_until(int argc, char **argv, double *until, std::vector<char *> *rest) {
    rest->assign(argv, argv + 1);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--until") != 0) {
            rest->push_back(argv[i]);
        } else if (*until > 0.0) {
            return project_cost_fail(&tool, "--until is given twice");
        } else if (i + 1 == argc) {
            return project_cost_fail(&tool, "--until needs a width W, 0 < W < 1");
        } else if (!read_width(argv[++i], until)) {
            return project_cost_fail(&tool, "--until needs a width W, 0 < W < 1, not '%s'", argv[i]);
        }
    }
    return PROJECT_COST_RUN;
}

}  // namespace

int main(int argc, char **argv) {
    double until = 0.0;
    std::vector<char *> rest;
    int n = 0, threads = 0;
    uint64_t seed = 0;
    int command = project_cost_help(&tool, argc, argv);
    if (command == PROJECT_COST_RUN) command = read_until(argc, argv, &until, &rest);
    if (command == PROJECT_COST_RUN)
        command = project_cost_arguments(&tool, static_cast<int>(rest.size()), rest.data(), &n, &seed,
                                         &threads);
    if (command != PROJECT_COST_RUN) return command;
    std::vector<double> total(static_cast<size_t>(n));
    int status;
    if (until > 0.0) {
        const sample_precision p95 = {SAMPLING_WATCH_QUANTILE, 0.95, 0.95, until, 1};
        int done = 0;
        status = sample_model_until(project_inputs, nullptr, seed, &p95, n < 10000 ? n : 10000, n,
                                    total.data(), &done, threads);
        if (status == SAMPLING_OK)
            std::printf("The 95th percentile is known to +-%g%% at 95%% after %d simulations.\n\n",
                        until * 100, done);
        else if (status == SAMPLING_NOT_PRECISE)
            std::printf(
                "The 95th percentile is not known to +-%g%% at 95%% after %d simulations, the most "
                "allowed.\n\n",
                until * 100, done);
        if (status == SAMPLING_NOT_PRECISE) status = SAMPLING_OK;  // reported above
        n = done;
    } else {
        status = sample_model(project_total, nullptr, seed, 0, total.data(), n, threads);
    }
    if (status != SAMPLING_OK) {
        std::fprintf(stderr, "estimate: the model run failed with code %d\n", status);
        return 1;
    }
    return project_cost_report(total.data(), n, stdout);
}
