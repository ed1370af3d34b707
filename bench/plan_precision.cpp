// The precision a plan buys on a smooth cost model: the standard deviation
// of the mean of n simulations over R replications, under the Latin
// hypercube (plan_size n: each replication one block) and the scrambled
// Sobol' points, as a share of plain Monte Carlo's (the random plan): the
// share of Monte Carlo's spread over its own replications, as asked, and of
// its exact spread sqrt(variance / n), which has no sampling error of its
// own.  Replication r of the plan in place p (random, Latin, Sobol') runs
// seed p * R + r + 1, so the three spreads are independent estimates; for
// normal means an estimated spread's log has a standard error of about
// 1 / sqrt(2 (R - 1)), whence the shares' 95% intervals.
//
// The study, bench/plan_precision.txt (bench/plan_precision_scipy.py reads
// it too): R, n, the goals and the model, whose labelled inputs are all
// drawn by sample_input_dist.  A table in markdown; not a test.
//
//   plan_precision [--replications R] [--n N] [--study PATH]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cpu_flags.h"
#include "sampling/sampling.h"

namespace {

struct input {
    bool factor;  // multiplies the sum of the costs
    sampling_dist d;
};

struct plan_kind {
    const char *key, *name;  // the key in the study's goal lines; the table's name
    int plan;
};
constexpr plan_kind plans[] = {{"random", "random (plain Monte Carlo)", SAMPLING_PLAN_RANDOM},
                               {"latin", "Latin hypercube (plan_size n)", SAMPLING_PLAN_LATIN},
                               {"sobol", "scrambled Sobol'", SAMPLING_PLAN_SOBOL}};
constexpr int plan_count = sizeof plans / sizeof plans[0];

struct study {
    int replications = 0, n = 0;
    double goal[plan_count] = {};  // the share of Monte Carlo's spread each plan should reach; 0: none
    std::vector<input> inputs;
    std::string error;  // why the file was refused; empty when read
};

// One line "cost to LOW HIGH" or "factor triangular LOW MODE HIGH" (its
// first word already read) as an input; false for anything else.
bool parse_input(const std::string &role, std::istringstream &words, input *out) {
    std::string family;
    double a = 0, b = 0, c = 0;
    words >> family >> a >> b;
    if (!words) return false;
    out->factor = role == "factor";
    if (family == "to")
        out->d = dist_to(a, b);
    else if (family == "triangular" && words >> c)
        out->d = dist_triangular(a, b, c);
    else
        return false;
    return dist_check(&out->d) == SAMPLING_OK;
}

// A positive count below 2^30 from a word; 0 for anything else.
int positive_count(const std::string &word) {
    char *end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    return !word.empty() && *end == '\0' && v > 0 && v <= (1 << 30) ? static_cast<int>(v) : 0;
}

// One line of the study into s; false when it is none of its kinds.
bool parse_line(const std::string &line, study *s) {
    std::istringstream words(line);
    std::string key, value;
    words >> key;
    input in;
    if (key == "cost" || key == "factor") {
        if (!parse_input(key, words, &in)) return false;
        s->inputs.push_back(in);
    } else if (key == "replications" || key == "simulations") {
        words >> value;
        (key == "replications" ? s->replications : s->n) = positive_count(value);
    } else if (key == "goal") {
        double share = 0;
        words >> value >> share;
        int at = 0;
        while (at < plan_count && value != plans[at].key) ++at;
        if (!words || at == plan_count || !(share > 0)) return false;
        s->goal[at] = share;
    } else {
        return false;
    }
    return !(words >> value);
}

study read_study(const char *path) {
    study s;
    std::ifstream file(path);
    if (!file) s.error = std::string("cannot read ") + path;
    std::string line;
    for (int number = 1; s.error.empty() && std::getline(file, line); ++number) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        if (!parse_line(line, &s))
            s.error = std::string(path) + ":" + std::to_string(number) + ": not a line of the study: " + line;
    }
    if (s.error.empty() && s.inputs.empty()) s.error = std::string(path) + ": no inputs";
    return s;
}

double cost(void *context, sample_simulation *sim) {
    const study &m = *static_cast<const study *>(context);
    double sum = 0.0, factor = 1.0;
    for (uint32_t label = 0; label < m.inputs.size(); ++label) {
        const input &in = m.inputs[label];
        const double x = sample_input_dist(sim, label, &in.d);
        if (in.factor)
            factor *= x;
        else
            sum += x;
    }
    return sum * factor;
}

// The outcome's exact mean and variance: the inputs are independent, so
// for the sum S of the costs and the product T of the factors E[S T] =
// E[S] E[T] and E[(S T)^2] = E[S^2] E[T^2].
struct moments {
    double mean, variance;
};
moments exact_moments(const study &m) {
    double sum = 0.0, sum_variance = 0.0, factor = 1.0, factor_square = 1.0;
    for (const input &in : m.inputs) {
        const double mean = dist_mean(&in.d), variance = dist_variance(&in.d);
        if (in.factor) {
            factor *= mean;
            factor_square *= variance + mean * mean;
        } else {
            sum += mean;
            sum_variance += variance;
        }
    }
    const double mean = sum * factor;
    return {mean, (sum_variance + sum * sum) * factor_square - mean * mean};
}

struct spread {
    double mean_of_means, sd;  // over the replications; sd with divisor R - 1
    int status;                // SAMPLING_OK, or the first failed run's code
};

spread replicate(study &m, int plan, uint64_t first_seed) {
    const int replications = m.replications, n = m.n;
    std::vector<double> out(static_cast<size_t>(n)), means;
    for (int r = 0; r < replications; ++r) {
        sample_run run;
        sample_run_init(&run);
        run.model = cost;
        run.context = &m;
        run.seed = first_seed + static_cast<uint64_t>(r);
        run.plan = plan;
        run.plan_size = n;
        const int status = sample_run_model(&run, out.data(), n);
        if (status != SAMPLING_OK) return {std::nan(""), std::nan(""), status};
        means.push_back(array_mean(out.data(), n));
    }
    const double scale = std::sqrt(replications / (replications - 1.0));
    return {array_mean(means.data(), replications), array_std(means.data(), replications) * scale,
            SAMPLING_OK};
}

}  // namespace

int main(int argc, char **argv) {
    std::string path = SAMPLING_SOURCE_DIR "/bench/plan_precision.txt";
    int replications = -1, n = -1;  // -1: the study's
    bool usage = argc % 2 == 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--replications") == 0)
            replications = positive_count(argv[i + 1]);
        else if (std::strcmp(argv[i], "--n") == 0)
            n = positive_count(argv[i + 1]);
        else if (std::strcmp(argv[i], "--study") == 0)
            path = argv[i + 1];
        else
            usage = true;
    }
    study m = read_study(path.c_str());
    if (replications >= 0) m.replications = replications;
    if (n >= 0) m.n = n;
    if (!usage && !m.error.empty()) {
        std::fprintf(stderr, "plan_precision: %s\n", m.error.c_str());
        return 2;
    }
    if (usage || m.replications < 2 || m.n < 1) {
        std::fprintf(stderr, "usage: plan_precision [--replications R >= 2] [--n N >= 1] [--study PATH]\n");
        return 2;
    }
    const moments exact = exact_moments(m);
    const double exact_sd = std::sqrt(exact.variance / m.n);
    std::printf(
        "%d replications of n = %d simulations, %zu inputs of %s: exact mean %.4f, plain Monte Carlo's "
        "sd of the mean %.4f (sqrt(variance / n)); CPU vector flags: %s\n\n",
        m.replications, m.n, m.inputs.size(), path.c_str(), exact.mean, exact_sd,
        bench::vector_flags().c_str());
    std::printf(
        "| plan | mean of the means | sd of the mean | share of Monte Carlo's, replicated (95%%) "
        "| share of the exact (95%%) | goal |\n|---|---|---|---|---|---|\n");
    // The shares' logs: two estimated spreads, or one.
    const double one = 1.96 / std::sqrt(2.0 * (m.replications - 1)), two = one * std::sqrt(2.0);
    double monte_carlo_sd = 0.0;
    for (int p = 0; p < plan_count; ++p) {
        const spread s = replicate(m, plans[p].plan, static_cast<uint64_t>(p) * m.replications + 1);
        if (s.status != SAMPLING_OK) {
            std::printf("| %s | the run failed: %s |\n", plans[p].name, sampling_status_name(s.status));
            continue;
        }
        if (plans[p].plan == SAMPLING_PLAN_RANDOM) monte_carlo_sd = s.sd;
        const double share = s.sd / monte_carlo_sd, of_exact = s.sd / exact_sd, goal = m.goal[p];
        char replicated[64] = "1", verdict[32] = "-";
        if (plans[p].plan != SAMPLING_PLAN_RANDOM)
            std::snprintf(replicated, sizeof replicated, "%.4f (%.4f to %.4f)", share, share * std::exp(-two),
                          share * std::exp(two));
        if (goal > 0)
            std::snprintf(verdict, sizeof verdict, "%s<= %.2f", share <= goal ? "" : "missed: ", goal);
        std::printf("| %s | %.4f | %.4f | %s | %.4f (%.4f to %.4f) | %s |\n", plans[p].name, s.mean_of_means,
                    s.sd, replicated, of_exact, of_exact * std::exp(-one), of_exact * std::exp(one), verdict);
    }
    return 0;
}
