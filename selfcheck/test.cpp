// selfcheck - the statistical self-test of the sampling library.
//
// From the seed 1000 it runs a fixed plan of eleven groups.  Each check draws
// one or ten million samples, computes their mean and population standard
// deviation, compares them with the distribution's closed-form moments and
// prints a verdict per moment.  The whole report is a fixed function of the
// seed and of the order of draws, so two runs print the same bytes.
//
// A correct library still gets "NOT passed" lines: heavy-tailed lognormals
// converge slowly, wide normals with means near 0 meet a harsh relative rule,
// and the interval check's single-precision logarithms are too coarse for
// close bounds.  Those lines are part of the report.
//
// The verdicts never change the exit status (0).  Only a run that could not
// obtain its memory exits with 1, after saying so on standard error.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "sampling/sampling.h"
#include "selfcheck/options.h"
#include "selfcheck/progress.h"
#include "selfcheck/report_queue.h"
#include "selfcheck/selfcheck.h"

namespace {

constexpr int small_n = 1000000;
constexpr int large_n = 10000000;
constexpr int label_size = 500;
constexpr double unit_uniform_std = 0.28867513459481287;  // sqrt(1/12)

// The report's own count of what it printed, for the closing summary.  The
// report is printed by one thread, in order.
report_tally tally = {0, 0};

void report_line(const char *format, const char *name) {
    std::printf(format, name);
    ++tally.lines;
}

// How the plan runs: the fills' thread count, the queue that prints the
// report in order (without a worker thread, it prints at once), and the
// progress hooks.
struct plan_run {
    int threads;
    report_queue *queue;
    const plan_events *events;
};

// Prints what the queue still holds (when there is one yet), then why the
// run stops, and exits 1.
[[noreturn]] void out_of_memory(report_queue *queue, const char *what, size_t bytes) {
    if (queue != nullptr) queue->finish();
    // On a terminal, the progress line goes first.
    if (isatty(STDERR_FILENO) == 1) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "selfcheck: could not allocate %s (%zu bytes); the run is incomplete\n", what,
                 bytes);
    std::exit(1);
}

// Short of memory while the report queue still holds arrays, it waits for
// them to be freed, one at a time, and tries again.
double *obtain_samples(const plan_run &run, int n) {
    size_t bytes = static_cast<size_t>(n) * sizeof(double);
    for (;;) {
        if (auto *array = static_cast<double *>(std::malloc(bytes))) return array;
        if (!run.queue->wait_for_an_array()) out_of_memory(run.queue, "a sample array", bytes);
    }
}

char *obtain_label(const plan_run &run) {
    auto *label = static_cast<char *>(std::malloc(label_size));
    if (label == nullptr) out_of_memory(run.queue, "a label buffer", label_size);
    return label;
}

// The report lines of one moment, as printed.
struct moment_formats {
    const char *passed;
    const char *not_passed;
    const char *figures;
};

constexpr moment_formats mean_formats = {
    "[x] Mean test for %s PASSED\n",
    "[-] Mean test for %s NOT passed.\n",
    "Mean of %s: %f, vs expected mean: %f\n",
};
constexpr moment_formats std_formats = {
    "[x] Std test for %s PASSED\n",
    "[-] Std test for %s NOT passed.\n",
    "Std of %s: %f, vs expected std: %f\n",
};

// Fails only when the deviation is beyond the tolerance both relative to the
// observed value and absolutely; a NaN comparison is not "beyond".
void judge(const moment_formats &f, const char *name, double observed, double expected, double tolerance) {
    double delta = observed - expected;
    if (std::fabs(delta) / std::fabs(observed) > tolerance && std::fabs(delta) > tolerance) {
        std::printf(f.not_passed, name);
        std::printf(f.figures, name, observed, expected);
        std::printf("delta: %f, relative delta: %f\n", delta, delta / std::fabs(observed));
        tally.lines += 3;
        ++tally.not_passed;
    } else {
        report_line(f.passed, name);
    }
}

// The verdicts of a check whose mean is known.  array_std(array, n) is
// array_std_about(array, n, array_mean(array, n)): taking the std around
// the mean already computed saves a pass over the array and gives the same
// bits.
void judge_about_mean(const array_expectations &e, double observed_mean) {
    double observed_std = array_std_about(e.array, e.n, observed_mean);
    judge(mean_formats, e.name, observed_mean, e.expected_mean, e.tolerance);
    judge(std_formats, e.name, observed_std, e.expected_std, e.tolerance);
    report_line("%s\n", "");
}

// One check: fill, label, then judge and release (the label first, then
// the array) as a report job, which runs while the next checks draw: its
// mean in the queue's first stage, the rest in the second.
// fill(array, n) draws elements 0 to n - 1 in index order on the shared
// state, on several threads with the same result as one draw after another.
// A check without a format has a fixed label.
template <typename Fill>
void fill_in_pieces(const plan_run &run, double *array, int n, const Fill &fill) {
    const plan_events *e = run.events;
    const int piece = e != nullptr && e->piece > 0 ? e->piece : n;
    for (int done = 0; done < n;) {
        const int m = std::min(piece, n - done);
        fill(array + done, m, run.threads);
        done += m;
        if (done < n && e->piece_done != nullptr) e->piece_done(e->context);
    }
}

template <typename Fill>
void run_check(const plan_run &run, int n, Fill fill, const char *label_or_format, double p, double q,
               moments expected, double tolerance, bool formatted) {
    double *array = obtain_samples(run, n);
    fill_in_pieces(run, array, n, fill);
    char *label = nullptr;
    if (formatted) {
        label = obtain_label(run);
        std::snprintf(label, label_size, label_or_format, p, q);
    }
    const array_expectations e = {array,        n,        formatted ? label : label_or_format, expected.mean,
                                  expected.std, tolerance};
    // The mean is handed from the queue's first stage to its second.
    auto mean = std::make_shared<double>(0.0);
    run.queue->post([e, mean] { *mean = array_mean(e.array, e.n); },
                    [e, label, array, mean] {
                        judge_about_mean(e, *mean);
                        std::free(label);
                        std::free(array);
                    },
                    true);
    if (run.events != nullptr && run.events->check_done != nullptr)
        run.events->check_done(run.events->context);
}

template <typename Fill>
void check_with_label(const plan_run &run, int n, Fill fill, const char *format, double p, double q,
                      moments expected, double tolerance) {
    run_check(run, n, fill, format, p, q, expected, tolerance, true);
}

template <typename Fill>
void check_unit(const plan_run &run, int n, Fill fill, const char *label, moments expected) {
    run_check(run, n, fill, label, 0.0, 0.0, expected, 0.005, false);
}

// One group of the plan that draws its parameters: 100 trials, each drawing
// a first and then a second value, and a check when the condition holds.
enum class condition { second_above_first, second_positive, both_positive };

struct trial_group {
    const char *heading;
    double first_start, first_end;
    double second_start, second_end;
    condition when;
    void (*check)(const plan_run &, double, double, uint64_t *);
};

bool holds(condition when, double first, double second) {
    switch (when) {
        case condition::second_above_first:
            return second > first;
        case condition::second_positive:
            return second > 0;
        case condition::both_positive:
            return first > 0 && second > 0;
    }
    return false;
}

void run_trials(const plan_run &run, const trial_group &g, uint64_t *seed) {
    for (int trial = 0; trial < 100; ++trial) {
        double first = sample_uniform(g.first_start, g.first_end, seed);
        double second = sample_uniform(g.second_start, g.second_end, seed);
        if (holds(g.when, first, second)) g.check(run, first, second, seed);
    }
}

}  // namespace

// ---- Expected moments ----------------------------------------------------------

moments uniform_moments(double start, double end) {
    double w = std::fabs(end - start);
    return {(start + end) * 0.5, unit_uniform_std * w};
}

double uniform_tolerance(double start, double end) { return (std::fabs(end - start) * 5.0) / 1000.0; }

moments lognormal_moments(double logmean, double logsigma) {
    double v = logsigma * logsigma;
    return {std::exp(logmean + v * 0.5), std::sqrt((std::exp(v) - 1.0) * std::exp((logmean + logmean) + v))};
}

// The check's own reading of a 90% interval: single-precision logarithms and
// the divisor 3.2897072539029444 (the sampler uses double precision and
// 3.2897072539029453); the difference is far below the tolerance except for
// close bounds, where the check is too coarse.
moments to_moments(double low, double high) {
    double lo = static_cast<double>(std::log(static_cast<float>(low)));
    double hi = static_cast<double>(std::log(static_cast<float>(high)));
    double sigma = (hi - lo) / 3.2897072539029444;
    double v = sigma * sigma;
    double mu = (lo + hi) * 0.5;
    return {std::exp(v * 0.5 + mu), std::sqrt((std::exp(v) - 1.0) * std::exp((mu + mu) + v))};
}

moments beta_moments(double a, double b) {
    double s = a + b;
    return {a / s, std::sqrt((a * b) / ((s * s) * (1.0 + s)))};
}

// ---- The judge -------------------------------------------------------------------

void test_array_expectations(array_expectations e) { judge_about_mean(e, array_mean(e.array, e.n)); }

report_tally report_so_far() { return tally; }

// ---- The distribution checks ---------------------------------------------------
// Each check draws with the run's thread count (0: every CPU); the array,
// the state and so the report are the same for every thread count.

void check_unit_uniform(const plan_run &run, uint64_t *seed) {
    check_unit(run, small_n,
               [=](double *a, int n, int threads) { sample_fill_unit_uniform(a, n, threads, seed); },
               "unit uniform", {0.5, unit_uniform_std});
}

void check_uniform(const plan_run &run, double start, double end, uint64_t *seed) {
    check_with_label(
        run, small_n,
        [=](double *a, int n, int threads) { sample_fill_uniform(start, end, a, n, threads, seed); },
        "[%f, %f] uniform", start, end, uniform_moments(start, end), uniform_tolerance(start, end));
}

void check_unit_normal(const plan_run &run, uint64_t *seed) {
    check_unit(run, small_n,
               [=](double *a, int n, int threads) { sample_fill_unit_normal(a, n, threads, seed); },
               "unit normal", {0.0, 1.0});
}

void check_normal(const plan_run &run, double mean, double sigma, uint64_t *seed) {
    check_with_label(
        run, large_n,
        [=](double *a, int n, int threads) { sample_fill_normal(mean, sigma, a, n, threads, seed); },
        "normal(%f, %f)", mean, sigma, {mean, sigma}, 0.005);
}

void check_lognormal(const plan_run &run, double logmean, double logsigma, uint64_t *seed) {
    check_with_label(
        run, large_n,
        [=](double *a, int n, int threads) { sample_fill_lognormal(logmean, logsigma, a, n, threads, seed); },
        "lognormal(%f, %f)", logmean, logsigma, lognormal_moments(logmean, logsigma), 0.005);
}

void check_to(const plan_run &run, double low, double high, uint64_t *seed) {
    check_with_label(
        run, large_n, [=](double *a, int n, int threads) { sample_fill_to(low, high, a, n, threads, seed); },
        "to(%f, %f)", low, high, to_moments(low, high), 0.005);
}

void check_beta(const plan_run &run, double a, double b, uint64_t *seed) {
    check_with_label(
        run, large_n, [=](double *x, int n, int threads) { sample_fill_beta(a, b, x, n, threads, seed); },
        "beta(%f, %f)", a, b, beta_moments(a, b), 0.005);
}

// The single checks, for the tests: every CPU, printed at once.
namespace {
template <typename Check, typename... Args>
void at_once(Check check, Args... args) {
    report_queue now(false);
    check(plan_run{0, &now, nullptr}, args...);
}
}  // namespace

void test_unit_uniform(uint64_t *seed) { at_once(check_unit_uniform, seed); }
void test_uniform(double start, double end, uint64_t *seed) { at_once(check_uniform, start, end, seed); }
void test_unit_normal(uint64_t *seed) { at_once(check_unit_normal, seed); }
void test_normal(double mean, double sigma, uint64_t *seed) { at_once(check_normal, mean, sigma, seed); }
void test_lognormal(double logmean, double logsigma, uint64_t *seed) {
    at_once(check_lognormal, logmean, logsigma, seed);
}
void test_to(double low, double high, uint64_t *seed) { at_once(check_to, low, high, seed); }
void test_beta(double a, double b, uint64_t *seed) { at_once(check_beta, a, b, seed); }

// ---- The plan --------------------------------------------------------------------

namespace {

const trial_group small_uniforms = {"Testing small uniforms",      -10,          10, -10, 10,
                                    condition::second_above_first, check_uniform};
const trial_group wide_uniforms = {"Testing wide uniforms",       -1000000,     1000000, -1000000, 1000000,
                                   condition::second_above_first, check_uniform};
const trial_group small_normals = {"Testing small normals",    -10,         10, 0, 10,
                                   condition::second_positive, check_normal};
const trial_group larger_normals = {"Testing larger normals",   -1000000,    1000000, 0, 1000000,
                                    condition::second_positive, check_normal};
const trial_group smaller_lognormals = {
    "Testing smaller lognormals", -1, 1, 0, 1, condition::second_positive, check_lognormal};
const trial_group larger_lognormals = {
    "Testing larger lognormals", -1, 5, 0, 5, condition::second_positive, check_lognormal};
const trial_group interval_lognormals = {"Testing lognormals \xE2\x80\x94 sample_to(low, high) syntax",
                                         0,
                                         1000000,
                                         0,
                                         1000000,
                                         condition::second_above_first,
                                         check_to};
const trial_group betas = {"Testing beta distribution", 0,         1000, 0, 1000,
                           condition::both_positive,    check_beta};
const trial_group larger_betas = {
    "Testing larger beta distributions", 0, 1000000, 0, 1000000, condition::both_positive, check_beta};

// Prints a group's heading (through the report queue) and tells the
// progress hook; groups are counted in the order they start.
class group_counter {
   public:
    explicit group_counter(const plan_run &run) : run_(run) {}
    void start(const char *text) {
        run_.queue->post([text] { report_line("%s\n", text); }, false);
        if (run_.events != nullptr && run_.events->group_started != nullptr)
            run_.events->group_started(run_.events->context, next_, text);
        ++next_;
    }

   private:
    const plan_run &run_;
    int next_ = 0;
};

}  // namespace

void run_plan(uint64_t *seed, int threads, const plan_events *events) {
    // Each check's statistics run on the queue's two threads while the
    // next checks draw; the queue prints everything in plan order.  A run
    // on one thread stays on one thread.
    report_queue queue(threads != 1 && sampling_available_cpus() > 1);
    const plan_run run = {threads, &queue, events};
    group_counter group(run);
    auto run_group = [&](const trial_group &g) {
        group.start(g.heading);
        run_trials(run, g, seed);
    };
    group.start("Testing unit uniform");
    check_unit_uniform(run, seed);
    run_group(small_uniforms);
    run_group(wide_uniforms);
    group.start("Testing unit normal");
    check_unit_normal(run, seed);
    run_group(small_normals);
    run_group(larger_normals);
    run_group(smaller_lognormals);
    run_group(larger_lognormals);
    run_group(interval_lognormals);
    check_to(run, 10, 10000, seed);
    run_group(betas);
    run_group(larger_betas);
    queue.finish();
}

void keep_freed_memory() {
#if defined(__GLIBC__)
    // Serve the sample arrays from the heap and keep freed memory there, so
    // that each check reuses the pages of the one before instead of mapping
    // and faulting in a fresh 80 MB block.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
#endif
}

#ifndef SELFCHECK_NO_MAIN
namespace {

void on_group(void *context, int index, const char *text) {
    static_cast<progress_line *>(context)->group_started(index, plan_groups, text);
}
void on_check(void *context) { static_cast<progress_line *>(context)->check_done(); }
void on_piece(void *context) { static_cast<progress_line *>(context)->piece_done(); }

// On a terminal, a fill draws in pieces of this many values, so that the
// progress line moves during the longer checks.
constexpr int progress_piece = 1 << 22;

}  // namespace

int main(int argc, char **argv) {
    options opts;
    const std::string wrong = parse_options(argc, argv, &opts);
    if (!wrong.empty()) {
        std::fprintf(stderr, "selfcheck: %s\n%s", wrong.c_str(), usage_text);
        return 2;
    }
    if (opts.help) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    keep_freed_memory();
    auto *state = static_cast<uint64_t *>(std::malloc(sizeof(uint64_t)));
    if (state == nullptr) out_of_memory(nullptr, "the generator state", sizeof(uint64_t));
    *state = 1000;
    progress_line progress(stderr);
    const plan_events events = {on_group, on_check, &progress, progress.on() ? progress_piece : 0, on_piece};
    run_plan(state, opts.threads, &events);
    std::fflush(stdout);
    const report_tally t = report_so_far();
    progress.finish(t.lines, t.not_passed, opts.threads >= 1 ? opts.threads : sampling_available_cpus());
    std::free(state);
    return 0;
}
#endif
