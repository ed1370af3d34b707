// What will the project cost?  The model of project_cost.h, a million
// simulated projects on every core by default.  Simulation i draws from the
// stream of (seed, i), so the report is the same bytes for any thread count.
//
// usage: estimate [simulations [seed [threads]]]
#include <cstdio>
#include <vector>

#include "project_cost.h"
#include "sampling/sampling.h"

int main(int argc, char **argv) {
    int n = 0, threads = 0;
    uint64_t seed = 0;
    if (project_cost_arguments(argc, argv, &n, &seed, &threads, stderr) != 0) return 2;
    std::vector<double> total(static_cast<size_t>(n));
    const int status = sample_model(project_total, nullptr, seed, 0, total.data(), n, threads);
    if (status != SAMPLING_OK) {
        std::fprintf(stderr, "estimate: the model run failed with code %d\n", status);
        return 1;
    }
    return project_cost_report(total.data(), n, stdout);
}
