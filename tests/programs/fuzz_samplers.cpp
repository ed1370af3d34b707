// libFuzzer target: the mixture, the discrete draw, the elicited samplers, the
// array statistics, the quantiles and the histogram on arbitrary doubles,
// counts and states, and the model runs on arbitrary ranges, labels,
// targets and designs.  Nothing may crash, hang or trip a sanitizer, the
// mixture must call exactly one of the samplers it was given (or none, and
// return NaN, for a count below 1 or weights whose total is infinite) and
// the discrete draw pick the same one,
// the elicited samplers must give NaN exactly outside their domains, the
// statistics must agree with each other's definitions, the quantiles with a
// sorted copy and the histogram must account for every value.  The
// labelled runs must refuse what their header refuses and otherwise give
// each simulation the draws of its labels' streams (NaN, and
// SAMPLING_ERROR_LABEL, for a label past the last); a run until precise
// must stop with a documented code at a documented count, its outcomes
// those of one labelled run; the Sobol' indices must be the same on one
// thread and two, and NaN where the header says.  Correlations from
// arbitrary matrices, their repairs and Iman and Conover's reordering must
// answer with documented codes (the reordering only moving values), and
// runs under arbitrary plans give coordinates in (0, 1) with the same bits
// on one thread and two.  The runs are kept to a few hundred model calls,
// so that each input runs fast.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "sampling/sampling.h"

namespace {

constexpr int most = 64;
constexpr int input_labels = static_cast<int>(SAMPLING_INPUT_LABELS);
int calls = 0;

template <int I>
double pick(uint64_t *seed) {
    ++calls;
    sample_unit_uniform(seed);
    return I;
}

template <int... I>
constexpr auto make_pickers(std::integer_sequence<int, I...>) {
    return std::vector<sampler_fn>{pick<I>...};
}

const std::vector<sampler_fn> pickers = make_pickers(std::make_integer_sequence<int, most>{});

template <typename T>
T take(const uint8_t *&data, size_t &size) {
    T v{};
    size_t k = size < sizeof v ? size : sizeof v;
    std::memcpy(&v, data, k);
    data += k;
    size -= k;
    return v;
}

void require(bool ok) {
    if (!ok) std::abort();
}

// Bits of the input that choose the model runs' counts, ranges and labels.
struct knobs {
    uint64_t bits;
    // The next `width` bits, as a number in [0, 2^width).
    int next(int width) {
        const int v = static_cast<int>(bits & ((uint64_t{1} << width) - 1));
        bits >>= width;
        return v;
    }
    // A count in [lo, lo + 2^width).
    int count(int lo, int width) { return lo + next(width); }
};

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_bits(const std::vector<double> &a, const std::vector<double> &b, size_t n) {
    return std::memcmp(a.data(), b.data(), n * sizeof(double)) == 0;
}

// ---- The labelled runs ----------------------------------------------------------

// An input model that draws once from each of its labels in turn (a label
// may come twice, or lie past the last) and returns outcomes[i] for the
// draws' sum's fraction, i of `count`: so it may return NaN or infinities.
struct label_model {
    uint32_t labels[3];
    int label_count;
    const double *outcomes;
    int count;
};

int outcome_index(double u, int count) { return std::min(count - 1, static_cast<int>(u * count)); }

double labelled(void *context, sample_simulation *sim) {
    const auto *m = static_cast<const label_model *>(context);
    double sum = 0.0;
    for (int i = 0; i < m->label_count; ++i) sum += sample_unit_uniform(sample_input(sim, m->labels[i]));
    const double u = sum / m->label_count;
    return m->count > 0 ? m->outcomes[outcome_index(u, m->count)] : u;
}

void labelled_rows(void *context, sample_simulation *sim, double *row) {
    row[0] = labelled(context, sim);
    row[1] = -row[0];
}

bool label_in_range(const label_model &m) {
    for (int i = 0; i < m.label_count; ++i)
        if (m.labels[i] >= SAMPLING_INPUT_LABELS) return false;
    return true;
}

// What `labelled` returns for simulation `index`, from the labels' starts.
double replayed(const label_model &m, uint64_t seed, uint64_t index) {
    uint64_t states[3];
    double sum = 0.0;
    for (int i = 0; i < m.label_count; ++i) {
        int seen = 0;
        while (m.labels[seen] != m.labels[i]) ++seen;  // a label drawn again goes on from its state
        if (seen == i) states[i] = sample_input_state(seed, index, m.labels[i]);
        sum += sample_unit_uniform(&states[seen]);
    }
    const double u = sum / m.label_count;
    return m.count > 0 ? m.outcomes[outcome_index(u, m.count)] : u;
}

// The code sample_model_inputs documents for these arguments before it runs.
int refusal(bool have_out, uint64_t first, int n) {
    if (n < 0) return SAMPLING_ERROR_COUNT;
    if (n >= 1 && !have_out) return SAMPLING_ERROR_NULL;
    if (first > SAMPLING_MODEL_STREAMS || static_cast<uint64_t>(n) > SAMPLING_MODEL_STREAMS - first)
        return SAMPLING_ERROR_RANGE;
    return SAMPLING_OK;
}

void check_labelled_runs(knobs &k, uint64_t seed, const label_model &m) {
    // first near 0 or near the last stream, on either side of it.
    const uint64_t offset = static_cast<uint64_t>(k.next(7));
    const uint64_t first = k.next(1) ? SAMPLING_MODEL_STREAMS + 64 - offset : offset;
    const int n = k.count(-2, 6), threads = k.count(1, 1);
    const bool have_out = k.next(3) != 0;
    std::vector<double> out(64 * 2, -1.0), rows(64 * 2, -1.0);
    const int status = sample_model_inputs(labelled, const_cast<label_model *>(&m), seed, first,
                                           have_out ? out.data() : nullptr, n, threads);
    const int expected = refusal(have_out, first, n);
    if (expected != SAMPLING_OK || n == 0) {
        require(status == expected && out == std::vector<double>(64 * 2, -1.0));
        return;
    }
    require(status == (label_in_range(m) ? SAMPLING_OK : SAMPLING_ERROR_LABEL));
    for (int j = 0; j < n; ++j) {
        const double x = out[static_cast<size_t>(j)];
        require(status == SAMPLING_OK ? same_bits(x, replayed(m, seed, first + static_cast<uint64_t>(j)))
                                      : std::isnan(x));
    }
    // Two outcomes a row: the same simulations.
    require(sample_model_inputs_rows(labelled_rows, const_cast<label_model *>(&m), 2, seed, first,
                                     rows.data(), n, threads) == status);
    for (int j = 0; j < n; ++j)
        require(same_bits(rows[2 * static_cast<size_t>(j)], out[static_cast<size_t>(j)]));
}

// ---- Runs until precise -----------------------------------------------------------

void check_until(knobs &k, uint64_t seed, const label_model &m, double p, double confidence,
                 double half_width) {
    const sample_precision target = {k.count(-1, 2), p, confidence, half_width, k.next(1)};
    const int start = k.count(-1, 6), limit = k.count(-1, 8);
    std::vector<double> out(static_cast<size_t>(std::max(limit, 1)), -1.0);
    int done = -1;
    const int status = sample_model_until(labelled, const_cast<label_model *>(&m), seed, &target, start,
                                          limit, out.data(), &done, k.count(1, 1));
    const bool good_target =
        (target.watch == SAMPLING_WATCH_MEAN || target.watch == SAMPLING_WATCH_QUANTILE) &&
        (target.watch == SAMPLING_WATCH_MEAN || (p >= 0 && p <= 1)) && confidence > 0 && confidence < 1 &&
        half_width > 0;
    if (start < 1 || start > limit || !good_target) {
        require(done == 0 &&
                status == (start < 1 || start > limit ? SAMPLING_ERROR_COUNT : SAMPLING_ERROR_RANGE));
        return;
    }
    require(done >= 0 && done <= limit);
    switch (status) {
        case SAMPLING_OK:
            require(done >= start);
            break;
        case SAMPLING_NOT_PRECISE:
            require(done == limit);
            break;
        case SAMPLING_ERROR_NAN:
        case SAMPLING_ERROR_LABEL:
            break;
        default:
            require(false);
    }
    require(status != SAMPLING_ERROR_LABEL || !label_in_range(m));
    // Only appended: one labelled run of the same size, NaN stopping it.
    std::vector<double> once(static_cast<size_t>(std::max(done, 1)));
    sample_model_inputs(labelled, const_cast<label_model *>(&m), seed, 0, once.data(), done, 1);
    require(same_bits(out, once, static_cast<size_t>(done)));
    const bool any_nan = std::any_of(out.begin(), out.begin() + done, [](double x) { return std::isnan(x); });
    require(!any_nan || status == SAMPLING_ERROR_NAN || status == SAMPLING_ERROR_LABEL);
}

// ---- The Sobol' design and its indices ----------------------------------------------

bool all_nan(const sample_sensitivity &s) {
    return std::isnan(s.first) && std::isnan(s.first_low) && std::isnan(s.first_high) &&
           std::isnan(s.total) && std::isnan(s.total_low) && std::isnan(s.total_high);
}

bool same_bits(const sample_sensitivity &a, const sample_sensitivity &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The code sample_sobol and array_sobol document before they run.
int sobol_refusal(int factors, int n) {
    return factors < 1 || factors > input_labels || n < 2 ? SAMPLING_ERROR_COUNT : SAMPLING_OK;
}

void check_sobol(knobs &k, uint64_t seed, const label_model &m, const std::vector<double> &values) {
    const int factors = k.next(1) ? input_labels + k.count(-1, 1) : k.count(-1, 3);
    const int n = k.count(-1, 5);
    sample_sensitivity one[8], two[8];
    const sample_sensitivity unset = {-1, -1, -1, -1, -1, -1};
    std::fill(one, one + 8, unset);
    std::fill(two, two + 8, unset);
    const int shown = std::clamp(factors, 0, 8);
    if (factors <= 8) {
        const int status = sample_sobol(labelled, const_cast<label_model *>(&m), factors, seed, n, 1, one);
        require(sample_sobol(labelled, const_cast<label_model *>(&m), factors, seed, n, 2, two) == status);
        const int refused = sobol_refusal(factors, n);
        require(refused == SAMPLING_OK ? status == SAMPLING_OK || status == SAMPLING_ERROR_LABEL
                                       : status == refused);
        for (int i = 0; i < shown; ++i) {
            require(same_bits(one[i], two[i]));
            if (refused != SAMPLING_OK) require(same_bits(one[i], unset));
            if (status == SAMPLING_ERROR_LABEL) require(all_nan(one[i]));
        }
    }
    // A design of fuzzed outcomes, as many rows as the values fill.
    const int width = std::max(factors, 1) + 2;
    const int rows = std::min(n, static_cast<int>(values.size()) / width);
    std::fill(one, one + 8, unset);
    const int status = array_sobol(values.data(), rows, factors, 1, one);
    require(status == sobol_refusal(factors, rows));
    require(array_sobol(values.data(), rows, factors, 2, two) == status);
    for (int i = 0; i < shown && status == SAMPLING_OK; ++i) require(same_bits(one[i], two[i]));
}

}  // namespace

// ---- Correlations and plans -----------------------------------------------------

// A planned model: each label of the group through sample_input_dist with a
// unit uniform, so the outcomes are the coordinates themselves, then once
// more from its stream.
struct planned_model {
    uint32_t labels[4];
    int k;
};

void planned(void *context, sample_simulation *sim, double *row) {
    const auto *m = static_cast<const planned_model *>(context);
    const sampling_dist unit = dist_unit_uniform();
    for (int i = 0; i < m->k; ++i) row[i] = sample_input_dist(sim, m->labels[i], &unit);
    for (int i = 0; i < m->k; ++i) row[m->k + i] = sample_input_dist(sim, m->labels[i], &unit);
}

// A k x k matrix from the values (whatever they hold), its labels from the
// knobs: create, the repairs and the reordering answer with a documented
// code; an accepted correlation drives runs under every plan (and plans
// that are none) whose coordinates lie in (0, 1) and whose bits do not
// depend on the thread count.
void check_correlation(knobs &k, uint64_t seed, const std::vector<double> &values) {
    const int size = k.count(1, 2);
    std::vector<double> matrix(static_cast<size_t>(size * size), 1.0);
    for (size_t i = 0; i < matrix.size() && i < values.size(); ++i) matrix[i] = values[i];
    if (k.next(1))  // mostly symmetric with a unit diagonal, so that more get past the checks
        for (int i = 0; i < size; ++i)
            for (int j = 0; j <= i; ++j)
                matrix[static_cast<size_t>(j * size + i)] = matrix[static_cast<size_t>(i * size + j)] =
                    i == j ? 1.0 : std::fmod(matrix[static_cast<size_t>(i * size + j)], 1.0);
    planned_model m = {{}, size};
    for (int i = 0; i < size; ++i)
        m.labels[i] = static_cast<uint32_t>(k.next(3) * 600);  // 4200 is past the last
    sample_correlation *c = nullptr;
    const int made = sample_correlation_create(size, m.labels, matrix.data(), &c);
    require(made == SAMPLING_OK || made == SAMPLING_ERROR_RANGE ||
            made == SAMPLING_ERROR_NOT_POSITIVE_DEFINITE);
    require((made == SAMPLING_OK) == (c != nullptr));
    std::vector<double> repaired(matrix.size());
    const int nearest = sample_correlation_nearest(size, matrix.data(), repaired.data());
    require(nearest == SAMPLING_OK || nearest == SAMPLING_ERROR_RANGE);
    if (nearest == SAMPLING_OK && made != SAMPLING_ERROR_RANGE) {
        sample_correlation *fixed = nullptr;
        require(sample_correlation_create(size, m.labels, repaired.data(), &fixed) == SAMPLING_OK);
        sample_correlation_free(fixed);
    }
    std::vector<double> columns(values.begin(), values.end());
    const int rows = static_cast<int>(columns.size()) / size;
    std::vector<double> before(columns);
    const int reordered = array_rank_reorder(columns.data(), rows, size, matrix.data(), seed, 1 + k.next(1));
    require(reordered == SAMPLING_OK || reordered == SAMPLING_ERROR_RANGE ||
            reordered == SAMPLING_ERROR_NAN || reordered == SAMPLING_ERROR_NOT_POSITIVE_DEFINITE);
    for (int j = 0; j < size; ++j) {  // only moved, or not at all
        auto lo = before.begin() + j * rows, hi = lo + rows;
        auto now = columns.begin() + j * rows;
        std::sort(lo, hi, [](double a, double b) { return std::memcmp(&a, &b, 8) < 0; });
        std::sort(now, now + rows, [](double a, double b) { return std::memcmp(&a, &b, 8) < 0; });
        require(std::equal(lo, hi, now, [](double a, double b) { return same_bits(a, b); }));
    }
    sample_run run;
    sample_run_init(&run);
    run.rows_model = planned;
    run.k = 2 * size;
    run.context = &m;
    run.seed = seed;
    run.first = static_cast<uint64_t>(k.next(8));
    run.plan = k.count(-1, 2);
    run.plan_size = k.count(-1, 4);
    run.correlation = c;
    const int n = k.count(0, 5);
    std::vector<double> one(static_cast<size_t>(n * 2 * size) + 1), two(one.size());
    run.threads = 1;
    const int status = sample_run_model(&run, one.data(), n);
    run.threads = 2;
    require(sample_run_model(&run, two.data(), n) == status && same_bits(one, two, one.size()));
    const bool bad_plan =
        run.plan < 0 || run.plan > 2 || (run.plan == SAMPLING_PLAN_LATIN && run.plan_size < 1);
    require(status == (bad_plan ? SAMPLING_ERROR_RANGE : SAMPLING_OK) || status == SAMPLING_ERROR_LABEL);
    if (status == SAMPLING_OK)
        for (int j = 0; j < n * size * 2; ++j)
            require(one[static_cast<size_t>(j)] > 0 && one[static_cast<size_t>(j)] <= 1);
    sample_correlation_free(c);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    uint64_t seed = take<uint64_t>(data, size);
    int count = take<int8_t>(data, size);  // below 1 too
    knobs k = {take<uint64_t>(data, size)};
    knobs runs = {take<uint64_t>(data, size)};
    std::vector<double> values;
    while (size >= sizeof(double) && values.size() < most) values.push_back(take<double>(data, size));
    const int available = static_cast<int>(values.size());
    const int n = count < available ? count : available;  // may be 0 or negative

    calls = 0;
    const uint64_t before = seed;
    double chosen = sample_mixture(pickers.data(), values.data(), n, &seed);
    // No samplers, or weights whose total is +-inf: NaN, nothing called.
    const bool refused = n < 1 || std::isinf(array_sum(values.data(), n));
    if (refused) {
        require(std::isnan(chosen) && calls == 0 && seed == before);
    } else {
        require(calls == 1 && chosen >= 0 && chosen < n && chosen == std::floor(chosen));
    }

    // The discrete draw picks what the mixture picks for the same weights.
    std::vector<double> index(values.size());
    for (size_t i = 0; i < index.size(); ++i) index[i] = static_cast<double>(i);
    uint64_t same = before;
    const double picked = sample_discrete(index.data(), values.data(), n, &same);
    require(refused ? std::isnan(picked) && same == before : picked == chosen);

    // The elicited samplers end for any parameters, give NaN exactly outside
    // their domains, and stay within their ranges.
    if (available >= 3) {
        const double a = values[0], b = values[1], c = values[2];
        uint64_t s = seed;
        const double k = sample_poisson(a, &s);
        const bool mean_ok = a >= 0 && a <= 0x1p52;
        require(std::isnan(k) != mean_ok && (!mean_ok || (k >= 0 && k == std::floor(k))));
        const double m = sample_binomial(a, b, &s);
        const bool trials_ok = a >= 0 && a <= 0x1p53 && std::floor(a) == a && b >= 0 && b <= 1;
        require(std::isnan(m) != trials_ok && (!trials_ok || (m >= 0 && m <= a && m == std::floor(m))));
        const double t = sample_triangular(a, b, c, &s), pert = sample_pert(a, b, c, &s);
        const bool bounded = a <= b && b <= c && std::isfinite(c - a);
        require(std::isnan(t) != bounded && (!bounded || (t >= a && t <= c)));
        require(std::isnan(pert) != bounded && (!bounded || (pert >= a && pert <= c)));
        const double coin = sample_bernoulli(a, &s);
        require(std::isnan(a)
                    ? std::isnan(coin)
                    : (coin == 0.0 || coin == 1.0) && (a < 1 || coin == 1.0) && (a > 0 || coin == 0.0));
        require(!(sample_exponential(a, &s) < 0) && !(sample_weibull(a, b, &s) < 0));
        sample_student_t(a, &s);
    }

    const double sum = array_sum(values.data(), n);
    const double mean = array_mean(values.data(), n);
    const double sd = array_std(values.data(), n);
    if (n > 0) {
        const double m = sum / n;
        require((std::isnan(m) && std::isnan(mean)) || m == mean);
        const double about = array_std_about(values.data(), n, mean);
        require((std::isnan(about) && std::isnan(sd)) || about == sd);
    }
    std::vector<double> running(values.begin(), values.end());
    array_cumsum(running.data(), running.data(), n);
    if (n > 0) {
        require((std::isnan(running[static_cast<size_t>(n - 1)]) && std::isnan(sum)) ||
                running[static_cast<size_t>(n - 1)] == sum);
    }

    // Quantiles of the values at probabilities made of the values' fractions.
    std::vector<double> probabilities, q(values.size()), work = values;
    for (double v : values) probabilities.push_back(v - std::floor(v));
    const int quantiles_status = array_quantiles(work.data(), n, probabilities.data(), available, q.data());
    const bool finite =
        n > 0 && std::all_of(values.begin(), values.begin() + n, [](double v) { return std::isfinite(v); });
    const bool has_nan =
        n > 0 && std::any_of(values.begin(), values.begin() + n, [](double v) { return std::isnan(v); });
    require(quantiles_status == (available == 0     ? SAMPLING_OK
                                 : n < 1 || has_nan ? SAMPLING_ERROR_NAN
                                                    : SAMPLING_OK));
    if (finite) {
        std::vector<double> sorted(values.begin(), values.begin() + n), moved(work.begin(), work.begin() + n);
        std::sort(sorted.begin(), sorted.end());
        std::sort(moved.begin(), moved.end());
        require(sorted == moved);
        for (int i = 0; i < available; ++i) {
            const double p = probabilities[static_cast<size_t>(i)];
            if (!(p >= 0 && p <= 1)) {
                require(std::isnan(q[static_cast<size_t>(i)]));
                continue;
            }
            const double h = (n - 1) * p;
            const auto j = static_cast<size_t>(std::floor(h));
            const double g = h - static_cast<double>(j);
            const double want = g == 0 ? sorted[j] : sorted[j] + g * (sorted[j + 1] - sorted[j]);
            require(q[static_cast<size_t>(i)] == want ||
                    (std::isnan(want) && std::isnan(q[static_cast<size_t>(i)])));
        }
    }

    // A histogram between the first two values: every value counted once or
    // left out.
    if (available >= 2 && n >= 0) {
        uint64_t counts[7], left_out = 0;
        const int status = array_histogram(values.data(), n, values[0], values[1], 7, counts, &left_out);
        if (status == SAMPLING_OK) {
            uint64_t total = left_out;
            for (uint64_t c : counts) total += c;
            require(total == static_cast<uint64_t>(n));
        } else {
            require(status == SAMPLING_ERROR_BOUNDS);
        }
    }

    // The model runs: labels from 0 to past the last, outcomes taken from
    // the values (NaN and infinities among them).
    label_model m = {{}, k.count(1, 2) % 3 + 1, values.data(), k.next(1) ? available : 0};
    for (uint32_t &label : m.labels) label = static_cast<uint32_t>(k.next(13));  // 0 .. 2 * labels - 1
    if (k.next(2) != 0)
        for (uint32_t &label : m.labels) label %= SAMPLING_INPUT_LABELS;  // mostly in range
    check_labelled_runs(runs, seed, m);
    const double p = available >= 1 ? values[0] : 0.5, confidence = available >= 2 ? values[1] : 0.9,
                 half_width = available >= 3 ? values[2] : 0.1;
    check_until(runs, seed, m, p, confidence, half_width);
    check_sobol(runs, seed, m, values);
    check_correlation(runs, seed, values);
    return 0;
}
