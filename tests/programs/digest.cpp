// Prints a 64-bit digest of the bits of a million draws of every sampler
// (and of a few array statistics) from fixed seeds, one line per sampler,
// then of every family's distribution functions over fixed grids, one line
// per operation and family, and one of their moments, then of the runs under
// each plan and correlation and the correlation repairs.  Builds with other
// optimisation levels, instruction sets or compilers must print the same
// lines: any difference is a changed bit somewhere.  A line names a family
// of the registry and its parameters, after the operation's name for the
// distributions.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "family_registry.h"
#include "sampling/sampling.h"

namespace {

// FNV-1a over the 8 bytes of each value.
struct digest {
    uint64_t h = 0xcbf29ce484222325u;
    void add(uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            h ^= (word >> (8 * i)) & 0xFF;
            h *= 0x100000001b3u;
        }
    }
    void add(double x) {
        uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        add(b);
    }
};

using one_draw = std::function<double(uint64_t *)>;
using draws = std::vector<std::pair<const char *, one_draw>>;
using one_fill = std::function<void(double *, int, uint64_t *)>;

// The family's parameters, checked against its count.
std::vector<double> checked(const sampling::detail::family &f, std::vector<double> params) {
    if (!sampling::detail::params_fit(f, params.data(), params.size())) {
        std::fprintf(stderr, "digest: wrong parameters for %s\n", f.name);
        std::exit(2);
    }
    return params;
}

// The single draw of a family at these parameters.
one_draw drawn(const char *name, std::vector<double> params) {
    const sampling::detail::family &f = sampling::detail::family_named(name);
    return [&f, p = checked(f, std::move(params))](uint64_t *s) { return f.draw(p.data(), s); };
}

// The fill of a family at these parameters, on every CPU.
one_fill filled(const char *name, std::vector<double> params) {
    const sampling::detail::family &f = sampling::detail::family_named(name);
    return [&f, p = checked(f, std::move(params))](double *out, int n, uint64_t *s) {
        f.fill(p.data(), out, n, 0, s);
    };
}

void print_line(const char *name, const digest &d) {
    std::printf("%-18s %016llx\n", name, static_cast<unsigned long long>(d.h));
}

// One line a sampler: a million draws from the seed 1000, the state after
// them, and their mean and standard deviation.
void print_digests(const draws &samplers, std::vector<double> &x) {
    const int n = static_cast<int>(x.size());
    for (const auto &[name, draw] : samplers) {
        uint64_t seed = 1000;
        for (double &v : x) v = draw(&seed);
        digest d;
        for (double v : x) d.add(v);
        d.add(seed);
        d.add(array_mean(x.data(), n));
        d.add(array_std(x.data(), n));
        print_line(name, d);
    }
}

// A fill's array and final state from the seed 1000.
void print_fill_digest(const char *name, std::vector<double> &x, const one_fill &f) {
    uint64_t seed = 1000;
    f(x.data(), static_cast<int>(x.size()), &seed);
    digest d;
    for (double v : x) d.add(v);
    d.add(seed);
    print_line(name, d);
}

// ---- The distributions over fixed grids ---------------------------------------

// A family at these parameters, and the interval its cdf, sf and pdf are
// evaluated over (past the support's finite ends).
struct dist_line {
    const char *name;
    sampling_dist d;
    double from, to;
};

// 10,001 points evenly from `from` to `to`.
std::vector<double> evenly(double from, double to) {
    std::vector<double> x(10001);
    for (size_t i = 0; i < x.size(); ++i) x[i] = from + (to - from) * (static_cast<double>(i) / 10000.0);
    return x;
}

// 0, the tails by decades, 10^4 probabilities through the body, and 1.
std::vector<double> probabilities() {
    std::vector<double> p = {0.0, 1e-300, 1e-100, 1e-20, 1e-10, 1e-5};
    for (int i = 0; i < 10000; ++i) p.push_back((i + 0.5) / 10000);
    for (double tail : {1e-5, 1e-10, 0x1p-53, 0.0}) p.push_back(1.0 - tail);
    return p;
}

using dist_fill_fn = void (*)(const sampling_dist *, const double *, double *, int, int);

// One line an operation and a family: the operation's array form over the
// grid on every CPU; then one line of every family's mean and variance.
void print_dist_digests(const std::vector<dist_line> &lines) {
    const std::vector<double> p = probabilities();
    const std::pair<const char *, dist_fill_fn> operations[] = {{"cdf", dist_cdf_fill},
                                                                {"sf", dist_sf_fill},
                                                                {"quantile", dist_quantile_fill},
                                                                {"pdf", dist_pdf_fill}};
    for (const auto &[op, fill] : operations) {
        for (const dist_line &line : lines) {
            const std::vector<double> x = fill == dist_quantile_fill ? p : evenly(line.from, line.to);
            std::vector<double> out(x.size());
            fill(&line.d, x.data(), out.data(), static_cast<int>(x.size()), 0);
            digest d;
            for (double v : out) d.add(v);
            print_line((std::string(op) + "_" + line.name).c_str(), d);
        }
    }
    digest moments;
    for (const dist_line &line : lines) {
        moments.add(dist_mean(&line.d));
        moments.add(dist_variance(&line.d));
    }
    print_line("dist_moments", moments);
}

const double discrete_values[] = {1, 2.5, 7}, discrete_weights[] = {0.2, 0.5, 0.3};

// ---- The plans and the correlation -------------------------------------------

// Five labels of different families, each drawn twice by sample_input_dist:
// the plan's coordinate first, then the stream after it.
const sampling_dist plan_dists[5] = {dist_to(400, 1500), dist_normal(1, 0.1), dist_gamma(2.5),
                                     dist_triangular(0.9, 1, 1.3), dist_poisson(4)};
const uint32_t plan_labels[5] = {0, 3, 17, 200, 4095};

void five_labels(void *, sample_simulation *sim, double *row) {
    for (int i = 0; i < 5; ++i) row[i] = sample_input_dist(sim, plan_labels[i], &plan_dists[i]);
    for (int i = 0; i < 5; ++i) row[5 + i] = sample_input_dist(sim, plan_labels[i], &plan_dists[i]);
}

// One line a plan, with and without a correlation of the five labels: 10^5
// simulations of the seed 1000 from simulation 1000.
void print_plan_digests(std::vector<double> &x) {
    const double rank[25] = {1,   0.7, 0.2, 0,    -0.3,  //
                             0.7, 1,   0.1, 0,    0,     //
                             0.2, 0.1, 1,   0.5,  0,     //
                             0,   0,   0.5, 1,    0.4,   //
                             -0.3, 0,  0,   0.4,  1};
    sample_correlation *c = nullptr;
    if (sample_correlation_create(5, plan_labels, rank, &c) != SAMPLING_OK) {
        std::fprintf(stderr, "digest: the plans' correlation was refused\n");
        std::exit(2);
    }
    const struct {
        const char *name;
        int plan, size;
        bool correlated;
    } plans[] = {{"plan_random_corr", SAMPLING_PLAN_RANDOM, 0, true},
                 {"plan_latin_1000", SAMPLING_PLAN_LATIN, 1000, false},
                 {"plan_latin_corr", SAMPLING_PLAN_LATIN, 1000, true},
                 {"plan_sobol", SAMPLING_PLAN_SOBOL, 0, false},
                 {"plan_sobol_corr", SAMPLING_PLAN_SOBOL, 0, true}};
    const int n = 100000;
    x.resize(static_cast<size_t>(n) * 10);
    for (const auto &p : plans) {
        sample_run run;
        sample_run_init(&run);
        run.rows_model = five_labels;
        run.k = 10;
        run.seed = 1000;
        run.first = 1000;
        run.plan = p.plan;
        run.plan_size = p.size;
        run.correlation = p.correlated ? c : nullptr;
        digest d;
        if (sample_run_model(&run, x.data(), n) != SAMPLING_OK) d.add(~uint64_t{0});
        for (double v : x) d.add(v);
        print_line(p.name, d);
    }
    sample_correlation_free(c);
    // Iman and Conover's reordering of five columns of draws, and the
    // repairs of a matrix that is not a correlation.
    uint64_t s = sample_seed(1000);
    const int rows = 20000;
    x.resize(static_cast<size_t>(rows) * 5);
    for (size_t i = 0; i < x.size(); ++i) x[i] = sample_lognormal(0, 1, &s);
    digest reordered;
    reordered.add(static_cast<uint64_t>(array_rank_reorder(x.data(), rows, 5, rank, 1000, 0)));
    for (double v : x) reordered.add(v);
    print_line("rank_reorder", reordered);
    const double bad[9] = {1, 0.9, 0.9, 0.9, 1, -0.9, 0.9, -0.9, 1};
    double out[9];
    digest repaired;
    repaired.add(static_cast<uint64_t>(array_nearest_correlation(bad, 3, out)));
    for (double v : out) repaired.add(v);
    repaired.add(static_cast<uint64_t>(sample_correlation_nearest(3, bad, out)));
    for (double v : out) repaired.add(v);
    print_line("nearest_corr", repaired);
}

double pick_normal(uint64_t *s) { return sample_normal(5, 2, s); }
double pick_gamma(uint64_t *s) { return sample_gamma(3, s); }
double pick_uniform(uint64_t *s) { return sample_unit_uniform(s); }

}  // namespace

int main() {
    const int n = 1000000;
    std::vector<double> x(n);
    print_digests(
        {
            {"unit_uniform", drawn("unit_uniform", {})},
            {"unit_normal", drawn("unit_normal", {})},
            {"uniform", drawn("uniform", {-3, 11})},
            {"normal", drawn("normal", {1, 4})},
            {"lognormal", drawn("lognormal", {0.5, 1.5})},
            {"normal_from_90_ci", drawn("normal_from_90_ci", {-2, 9})},
            {"to", drawn("to", {10, 10000})},
            {"gamma_0.5", drawn("gamma", {0.5})},
            {"gamma_1", drawn("gamma", {1})},
            {"gamma_2.5", drawn("gamma", {2.5})},
            {"beta_2_3", drawn("beta", {2, 3})},
            {"beta_300_500", drawn("beta", {300, 500})},
            {"laplace_7_3", drawn("laplace", {7, 3})},
            {"mixture",
             [](uint64_t *s) {
                 static const sampler_fn f[] = {pick_normal, pick_gamma, pick_uniform};
                 static const double w[] = {0.5, 0.3, 0.2};
                 return sample_mixture(f, w, 3, s);
             }},
        },
        x);
    print_fill_digest("fill_beta_40_60", x, filled("beta", {40, 60}));
    // The elicited distributions, each algorithm's regimes among them.
    print_digests(
        {
            {"pert_2_5_12", drawn("pert", {2, 5, 12})},
            {"triangular_2_5_12", drawn("triangular", {2, 5, 12})},
            {"discrete", drawn("discrete", sampling::detail::discrete_params({1, 2.5, 7}, {0.2, 0.5, 0.3}))},
            {"bernoulli_0.3", drawn("bernoulli", {0.3})},
            {"exponential_2", drawn("exponential", {2})},
            {"weibull_1.5_3", drawn("weibull", {1.5, 3})},
            {"poisson_0.5", drawn("poisson", {0.5})},
            {"poisson_9.9", drawn("poisson", {9.9})},
            {"poisson_10", drawn("poisson", {10})},
            {"poisson_1e7", drawn("poisson", {1e7})},
            {"binomial_20_0.3", drawn("binomial", {20, 0.3})},
            {"binomial_1000_0.3", drawn("binomial", {1000, 0.3})},
            {"binomial_1000_0.8", drawn("binomial", {1000, 0.8})},
            {"student_t_0.5", drawn("student_t", {0.5})},
            {"student_t_3", drawn("student_t", {3})},
        },
        x);
    print_fill_digest("fill_pert_0_5_10", x, filled("pert", {0, 5, 10}));
    print_fill_digest("fill_poisson_3", x, filled("poisson", {3}));
    // Every family, each method's regimes among them: the gamma and beta
    // below and above a shape of 1, the counts below and above the means
    // where their quantiles' guesses change, Student's t with and without a
    // variance.
    print_dist_digests({
        {"unit_uniform", dist_unit_uniform(), -0.5, 1.5},
        {"uniform_-3_11", dist_uniform(-3, 11), -5, 13},
        {"unit_normal", dist_unit_normal(), -40, 40},
        {"normal_1_4", dist_normal(1, 4), -150, 150},
        {"lognormal_0.5_1.5", dist_lognormal(0.5, 1.5), -1, 300},
        {"normal_from_90_ci_-2_9", dist_normal_from_90_ci(-2, 9), -40, 50},
        {"to_10_10000", dist_to(10, 10000), -10, 1e5},
        {"gamma_0.5", dist_gamma(0.5), -1, 60},
        {"gamma_2.5", dist_gamma(2.5), -1, 70},
        {"gamma_1000", dist_gamma(1000), 800, 1200},
        {"beta_0.5_0.5", dist_beta(0.5, 0.5), -0.1, 1.1},
        {"beta_2_3", dist_beta(2, 3), -0.1, 1.1},
        {"beta_300_500", dist_beta(300, 500), -0.1, 1.1},
        {"laplace_7_3", dist_laplace(7, 3), -0.1, 1.1},
        {"pert_2_5_12", dist_pert(2, 5, 12), 0, 14},
        {"triangular_2_5_12", dist_triangular(2, 5, 12), 0, 14},
        {"discrete", dist_discrete(discrete_values, discrete_weights, 3), -1, 9},
        {"bernoulli_0.3", dist_bernoulli(0.3), -1, 2},
        {"exponential_2", dist_exponential(2), -1, 40},
        {"weibull_1.5_3", dist_weibull(1.5, 3), -1, 40},
        {"poisson_0.5", dist_poisson(0.5), -1, 30},
        {"poisson_9.9", dist_poisson(9.9), -1, 60},
        {"poisson_1e7", dist_poisson(1e7), 1e7 - 2e4, 1e7 + 2e4},
        {"binomial_20_0.3", dist_binomial(20, 0.3), -1, 21},
        {"binomial_1000_0.8", dist_binomial(1000, 0.8), 600, 1001},
        {"student_t_0.5", dist_student_t(0.5), -1e4, 1e4},
        {"student_t_3", dist_student_t(3), -60, 60},
    });
    print_plan_digests(x);
    return 0;
}
