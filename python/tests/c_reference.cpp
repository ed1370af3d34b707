// c_reference.cpp - what the Python tests compare with: the C library's own
// draws, labelled inputs, a labelled-input model and Sobol' indices,
// printed as the bits of each double (16 hex digits).  Its samplers are the
// registry's (tests/support/family_registry.h), which calls sample_NAME as
// the C interface declares it: a method of the extension that converts its
// parameters, fills or draws for Inputs otherwise than the plain C loop
// shows as a difference.  The Ishigami function is the tests' own
// (tests/support/ishigami.h).
//
//   c_reference draws NAME N SEED [P...]    the state after N draws of NAME
//                                           (a family; discrete's P are k,
//                                           k values and k weights)
//                                           in a plain loop, their digest
//                                           (the sum of bits_i * (2i + 1)
//                                           modulo 2^64) and the first 8
//   c_reference inputs NAME SEED FIRST N LABEL K [P...]
//                                           for each simulation, K draws from
//                                           its label's state, then the state
//   c_reference plans SEED FIRST N          the two-plan model of the tests
//                                           through sample_model_inputs
//   c_reference ishigami SEED N             sample_sobol of the Ishigami
//                                           model with a noise label
//   c_reference until SEED P CONFIDENCE HALF_WIDTH RELATIVE START LIMIT [RUN]
//                                           sample_model_until of the
//                                           two-plan model, P a quantile's
//                                           probability or "mean": the status
//                                           and the count it stopped at (in
//                                           hex), then the outcomes; with RUN
//                                           (below) sample_run_until of the
//                                           planned model's cost instead
//   c_reference planned SEED FIRST N RUN    sample_run_model of the planned
//                                           model, a line of its columns for
//                                           each simulation; RUN is
//                                           PLAN PLAN_SIZE K [LABELS MATRIX]:
//                                           the plan's code and block size,
//                                           and K = 0 or a correlation of K
//                                           labels and K x K rank
//                                           correlations (row by row)
//   c_reference reorder SEED N K MATRIX     array_rank_reorder of K columns
//                                           of N unit normals, column j drawn
//                                           from the state j + 1, toward the
//                                           K x K MATRIX: a line a column
//   c_reference dist NAME N X1 .. XN [P...] the distribution dist_NAME of P
//                                           (as draws takes them; the
//                                           metalog's: k, k probabilities,
//                                           k values, low and high, through
//                                           dist_metalog): for each X a line
//                                           of its cdf, sf, quantile and
//                                           pdf, then one of the mean and
//                                           variance (X and P as strtod reads
//                                           them: hex floats, inf, nan)
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "../../tests/support/family_registry.h"
#include "../../tests/support/ishigami.h"
#include "sampling/distributions.h"
#include "sampling/sampling.h"

namespace {

uint64_t bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

void print_bits(double x) { std::printf(" %016" PRIx64, bits(x)); }

using sampling::detail::family;
using sampling::detail::find_family;

// The parameters from argv[at] on, as many as the family takes.
bool read_params(const family &f, int argc, char **argv, int at, std::vector<double> *p) {
    for (int i = at; i < argc; ++i) p->push_back(std::strtod(argv[i], nullptr));
    return sampling::detail::params_fit(f, p->data(), p->size());
}

uint64_t number(const char *text) { return std::strtoull(text, nullptr, 10); }

// Plan B of the README: hours, rate and a handover that happens 30% of the
// time, each input from a label of its own; the handover's cost is drawn
// only when it happens.
double plan_b(void *, sample_simulation *sim) {
    double cost = sample_to(300, 1100, sample_input(sim, 0)) * sample_normal_from_90_ci(95, 135, sample_input(sim, 1));
    if (sample_unit_uniform(sample_input(sim, 2)) < 0.3) cost += sample_to(2000, 8000, sample_input(sim, 2));
    return cost;
}

// The Ishigami function of tests/support/ishigami.h (labels 0 to 2), plus a little
// noise from label 3, which is not a factor.
double ishigami_with_noise(void *, sample_simulation *sim) {
    const double f = ishigami::model(nullptr, sim);
    return f + sample_normal(0.0, 0.01, sample_input(sim, 3));
}

// The inputs of the planned model, each drawn by sample_input_dist.
struct planned_inputs {
    sampling_dist hours = dist_to(400, 1500), rate = dist_normal_from_90_ci(80, 120), count = dist_poisson(4),
                  share = dist_triangular(0, 0.2, 1), delay = dist_gamma(2.5);
};

// The planned model's columns: label 0 drawn twice by sample_input_dist and
// then by its sampler; a count (label 2); label 3 drawn twice by its
// sampler before its first sample_input_dist and once after; label 4 only
// where the rate (label 1) is above 100, then in every simulation.
enum { PLANNED_COLUMNS = 11 };
void planned_rows(void *context, sample_simulation *sim, double *row) {
    const auto &in = *static_cast<const planned_inputs *>(context);
    row[0] = sample_input_dist(sim, 0, &in.hours);
    row[1] = sample_input_dist(sim, 0, &in.hours);
    row[2] = sample_normal(0.0, 1.0, sample_input(sim, 0));
    row[3] = sample_input_dist(sim, 1, &in.rate);
    row[4] = sample_input_dist(sim, 2, &in.count);
    row[5] = sample_unit_uniform(sample_input(sim, 3));
    row[6] = sample_unit_uniform(sample_input(sim, 3));
    row[7] = sample_input_dist(sim, 3, &in.share);
    row[8] = sample_unit_uniform(sample_input(sim, 3));
    row[9] = row[3] > 100.0 ? sample_input_dist(sim, 4, &in.delay) : std::numeric_limits<double>::quiet_NaN();
    row[10] = sample_input_dist(sim, 4, &in.delay);
}

// The planned model's cost, for until: hours times rate.
double planned_cost(void *context, sample_simulation *sim) {
    const auto &in = *static_cast<const planned_inputs *>(context);
    return sample_input_dist(sim, 0, &in.hours) * sample_input_dist(sim, 1, &in.rate);
}

using correlation_ptr = std::unique_ptr<sample_correlation, void (*)(sample_correlation *)>;

// The plan and correlation of a run from argv[at ..] (PLAN PLAN_SIZE K
// [LABELS MATRIX], the arguments' end), into run; false when they do not
// fit or the library refuses the correlation.
bool read_run(int argc, char **argv, int at, sample_run *run, correlation_ptr *correlation) {
    if (argc - at < 3) return false;
    run->plan = static_cast<int>(number(argv[at]));
    run->plan_size = static_cast<int>(number(argv[at + 1]));
    const auto k = static_cast<int>(number(argv[at + 2]));
    if (k == 0) return argc == at + 3;
    if (argc != at + 3 + k + k * k) return false;
    std::vector<uint32_t> labels;
    std::vector<double> matrix;
    for (int i = 0; i < k; ++i) labels.push_back(static_cast<uint32_t>(number(argv[at + 3 + i])));
    for (int i = 0; i < k * k; ++i) matrix.push_back(std::strtod(argv[at + 3 + k + i], nullptr));
    sample_correlation *made = nullptr;
    if (sample_correlation_create(k, labels.data(), matrix.data(), &made) != SAMPLING_OK) return false;
    correlation->reset(made);
    run->correlation = made;
    return true;
}

// The target of the until command from argv[3 .. 6].
sample_precision read_target(char **argv) {
    const bool mean = std::strcmp(argv[3], "mean") == 0;
    return {mean ? SAMPLING_WATCH_MEAN : SAMPLING_WATCH_QUANTILE, mean ? 0.0 : std::strtod(argv[3], nullptr),
            std::strtod(argv[4], nullptr), std::strtod(argv[5], nullptr), static_cast<int>(number(argv[6]))};
}

// A distribution through its family's constructor, dist_NAME(p[0], ...);
// discrete's p are k, the values and the weights.
template <size_t N, auto Make>
sampling_dist reals_of(const double *p) {
    return [&]<size_t... I>(std::index_sequence<I...>) {
        return Make(p[I]...);
    }(std::make_index_sequence<N>{});
}

template <auto Make>
sampling_dist arrays_of(const double *p) {
    const int k = sampling::detail::registry::arrays_count(p);
    return Make(p + 1, p + 1 + (k > 0 ? k : 0), k);
}

#define C_REFERENCE_DIST_reals(name, ...) {#name, reals_of<SAMPLING_FAMILY_COUNT(__VA_ARGS__), dist_##name>},
#define C_REFERENCE_DIST_arrays(name, ...) {#name, arrays_of<dist_##name>},
#define C_REFERENCE_DIST(name, takes, fill, ns, doc, ...) C_REFERENCE_DIST_##takes(name, __VA_ARGS__)
const struct {
    const char *name;
    sampling_dist (*make)(const double *p);
} constructors[] = {SAMPLING_FAMILIES(C_REFERENCE_DIST)};
#undef C_REFERENCE_DIST
#undef C_REFERENCE_DIST_arrays
#undef C_REFERENCE_DIST_reals

// The distribution NAME of the parameters p, as the dist command reads
// them; false for another count of them or points the metalog refuses.
bool read_dist(const char *name, const std::vector<double> &p, sampling_dist *d) {
    if (std::strcmp(name, "metalog") == 0) {
        const auto k = static_cast<size_t>(p.empty() || !(p[0] >= 0.0 && p[0] <= 16.0) ? 0.0 : p[0]);
        return p.size() == 2 * k + 3 && dist_metalog(&p[1], &p[1 + k], static_cast<int>(k), p[2 * k + 1],
                                                     p[2 * k + 2], d) == SAMPLING_OK;
    }
    const family *f = find_family(name);
    if (f == nullptr || !sampling::detail::params_fit(*f, p.data(), p.size())) return false;
    for (const auto &c : constructors)
        if (std::strcmp(c.name, name) == 0) *d = c.make(p.data());
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: c_reference draws|inputs|plans|ishigami|until|planned|reorder|dist ... "
                         "(see the source)\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage();
    const char *command = argv[1];
    std::vector<double> p;
    if (std::strcmp(command, "draws") == 0 && argc >= 5) {
        const family *s = find_family(argv[2]);
        if (s == nullptr || !read_params(*s, argc, argv, 5, &p)) return usage();
        const auto n = static_cast<int>(number(argv[3]));
        uint64_t state = number(argv[4]);
        std::vector<double> out(static_cast<size_t>(n));
        uint64_t digest = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = s->draw(p.data(), &state);
            digest += bits(out[i]) * (2 * i + 1);
        }
        std::printf("%016" PRIx64 " %016" PRIx64, state, digest);
        for (size_t i = 0; i < out.size() && i < 8; ++i) print_bits(out[i]);
        std::printf("\n");
        return 0;
    }
    if (std::strcmp(command, "inputs") == 0 && argc >= 8) {
        const family *s = find_family(argv[2]);
        if (s == nullptr || !read_params(*s, argc, argv, 8, &p)) return usage();
        const uint64_t seed = number(argv[3]), first = number(argv[4]);
        const auto n = number(argv[5]), k = number(argv[7]);
        const auto label = static_cast<uint32_t>(number(argv[6]));
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t state = sample_input_state(seed, first + i, label);
            for (uint64_t d = 0; d < k; ++d) print_bits(s->draw(p.data(), &state));
            std::printf(" %016" PRIx64 "\n", state);
        }
        return 0;
    }
    if (std::strcmp(command, "plans") == 0 && argc == 5) {
        const auto n = static_cast<int>(number(argv[4]));
        std::vector<double> out(static_cast<size_t>(n));
        const int status = sample_model_inputs(plan_b, nullptr, number(argv[2]), number(argv[3]), out.data(), n, 0);
        if (status != SAMPLING_OK) return 1;
        for (double x : out) print_bits(x);
        std::printf("\n");
        return 0;
    }
    if (std::strcmp(command, "ishigami") == 0 && argc == 4) {
        sample_sensitivity s[3];
        if (sample_sobol(ishigami_with_noise, nullptr, 3, number(argv[2]), static_cast<int>(number(argv[3])), 0,
                         s) != SAMPLING_OK)
            return 1;
        for (const sample_sensitivity &e : s) {
            for (double x : {e.first, e.first_low, e.first_high, e.total, e.total_low, e.total_high}) print_bits(x);
            std::printf("\n");
        }
        return 0;
    }
    const planned_inputs planned;
    sample_run run;
    sample_run_init(&run);
    run.context = const_cast<planned_inputs *>(&planned);
    correlation_ptr correlation(nullptr, sample_correlation_free);
    if (std::strcmp(command, "until") == 0 && argc >= 9) {
        const sample_precision target = read_target(argv);
        const auto start = static_cast<int>(number(argv[7])), limit = static_cast<int>(number(argv[8]));
        std::vector<double> out(static_cast<size_t>(limit));
        int done = 0, status;
        if (argc == 9) {
            status = sample_model_until(plan_b, nullptr, number(argv[2]), &target, start, limit, out.data(),
                                        &done, 0);
        } else {
            if (!read_run(argc, argv, 9, &run, &correlation)) return usage();
            run.model = planned_cost;
            run.seed = number(argv[2]);
            status = sample_run_until(&run, &target, start, limit, out.data(), &done);
        }
        std::printf("%x %x\n", static_cast<unsigned>(status), static_cast<unsigned>(done));
        for (int i = 0; i < done; ++i) print_bits(out[static_cast<size_t>(i)]);
        std::printf("\n");
        return 0;
    }
    if (std::strcmp(command, "planned") == 0 && argc >= 5) {
        if (!read_run(argc, argv, 5, &run, &correlation)) return usage();
        const auto n = static_cast<int>(number(argv[4]));
        std::vector<double> out(static_cast<size_t>(n) * PLANNED_COLUMNS);
        run.rows_model = planned_rows;
        run.k = PLANNED_COLUMNS;
        run.seed = number(argv[2]);
        run.first = number(argv[3]);
        if (sample_run_model(&run, out.data(), n) != SAMPLING_OK) return 1;
        for (size_t i = 0; i < out.size(); ++i) {
            print_bits(out[i]);
            if (i % PLANNED_COLUMNS == PLANNED_COLUMNS - 1) std::printf("\n");
        }
        return 0;
    }
    if (std::strcmp(command, "reorder") == 0 && argc >= 5) {
        const auto n = static_cast<size_t>(number(argv[3])), k = static_cast<size_t>(number(argv[4]));
        if (argc != static_cast<int>(5 + k * k)) return usage();
        std::vector<double> columns(n * k), matrix;
        for (size_t j = 0; j < k; ++j) {
            uint64_t state = j + 1;
            for (size_t i = 0; i < n; ++i) columns[j * n + i] = sample_unit_normal(&state);
        }
        for (size_t i = 0; i < k * k; ++i) matrix.push_back(std::strtod(argv[5 + i], nullptr));
        if (array_rank_reorder(columns.data(), static_cast<int>(n), static_cast<int>(k), matrix.data(),
                               number(argv[2]), 0) != SAMPLING_OK)
            return 1;
        for (size_t i = 0; i < columns.size(); ++i) {
            print_bits(columns[i]);
            if (i % n == n - 1) std::printf("\n");
        }
        return 0;
    }
    if (std::strcmp(command, "dist") == 0 && argc >= 4) {
        const auto n = static_cast<int>(number(argv[3]));
        if (n < 0 || n > argc - 4) return usage();
        for (int i = 4 + n; i < argc; ++i) p.push_back(std::strtod(argv[i], nullptr));
        sampling_dist d;
        if (!read_dist(argv[2], p, &d)) return usage();
        for (int i = 0; i < n; ++i) {
            const double x = std::strtod(argv[4 + i], nullptr);
            for (double y : {dist_cdf(&d, x), dist_sf(&d, x), dist_quantile(&d, x), dist_pdf(&d, x)})
                print_bits(y);
            std::printf("\n");
        }
        print_bits(dist_mean(&d));
        print_bits(dist_variance(&d));
        std::printf("\n");
        return 0;
    }
    return usage();
}
