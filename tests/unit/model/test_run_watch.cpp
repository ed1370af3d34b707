// The described run (sample_run_model): the bits of the labelled runs, a
// watch that sees the run's progress from the calling thread, and a stop
// that leaves a prefix of the simulations complete with those same bits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "sampling/sampling.h"

namespace {

double two_labels(void *, sample_simulation *sim) {
    return sample_to(400, 1500, sample_input(sim, 0)) * sample_normal(1, 0.1, sample_input(sim, 3));
}

void rows_of_two(void *, sample_simulation *sim, double *row) {
    row[0] = sample_gamma(2.5, sample_input(sim, 1));
    row[1] = sample_unit_normal(sample_input(sim, 0));
}

// A model slow enough (it sleeps about 50 microseconds a simulation, so
// that threads add up even on a busy host) that a run lasts past the
// watch's first call.
double slow(void *, sample_simulation *sim) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    return sample_unit_normal(sample_input(sim, 0));
}

struct watch_log {
    int calls = 0;
    int stop_at_call = 0;  // 0: never stop
    int64_t last_done = 0, total = 0;
    bool on_caller = true, increasing = true;
    std::thread::id caller = std::this_thread::get_id();
};

int log_watch(void *context, int64_t done, int64_t total) {
    auto *log = static_cast<watch_log *>(context);
    log->on_caller = log->on_caller && std::this_thread::get_id() == log->caller;
    log->increasing = log->increasing && done >= log->last_done && done <= total;
    log->last_done = done;
    log->total = total;
    ++log->calls;
    return log->stop_at_call != 0 && log->calls >= log->stop_at_call;
}

sample_run run_of(sample_input_model_fn model, uint64_t seed, int threads) {
    sample_run run;
    sample_run_init(&run);
    run.model = model;
    run.seed = seed;
    run.threads = threads;
    return run;
}

bool same_bits(const double *a, const double *b, int n) {
    return std::memcmp(a, b, sizeof(double) * static_cast<size_t>(n)) == 0;
}

TEST(Run, InitIsAPlainRun) {
    sample_run run;
    std::memset(&run, 0xAB, sizeof run);
    sample_run_init(&run);
    EXPECT_EQ(run.model, nullptr);
    EXPECT_EQ(run.rows_model, nullptr);
    EXPECT_EQ(run.k, 1);
    EXPECT_EQ(run.context, nullptr);
    EXPECT_EQ(run.seed, 0u);
    EXPECT_EQ(run.first, 0u);
    EXPECT_EQ(run.threads, 0);
    EXPECT_EQ(run.watch, nullptr);
    EXPECT_EQ(run.done, nullptr);
    sample_run_init(nullptr);  // nothing
}

// The described run is the labelled run, for one outcome and for rows, over
// seeds, firsts, lengths about the chunk sizes and thread counts.
TEST(Run, GivesTheLabelledRunsBits) {
    for (uint64_t seed = 0; seed < 200; ++seed) {
        const int n = 1 + static_cast<int>(seed * 37 % 3000);
        const uint64_t first = seed * 1000003;
        const int threads = static_cast<int>(seed % 4);
        std::vector<double> want(2 * static_cast<size_t>(n)), got(want.size());
        sample_run run = run_of(two_labels, seed, threads);
        run.first = first;
        int done = -1;
        run.done = &done;
        ASSERT_EQ(sample_model_inputs(two_labels, nullptr, seed, first, want.data(), n, threads),
                  SAMPLING_OK);
        ASSERT_EQ(sample_run_model(&run, got.data(), n), SAMPLING_OK);
        EXPECT_TRUE(same_bits(want.data(), got.data(), n)) << seed;
        EXPECT_EQ(done, n);

        run.model = nullptr;
        run.rows_model = rows_of_two;
        run.k = 2;
        ASSERT_EQ(sample_model_inputs_rows(rows_of_two, nullptr, 2, seed, first, want.data(), n, threads),
                  SAMPLING_OK);
        ASSERT_EQ(sample_run_model(&run, got.data(), n), SAMPLING_OK);
        EXPECT_TRUE(same_bits(want.data(), got.data(), 2 * n)) << seed;
    }
}

TEST(Run, BadDescriptionsCallNothing) {
    double out[4] = {};
    int done = -1;
    struct bad_case {
        const char *name;
        void (*spoil)(sample_run *);
        int n, status;
    };
    const bad_case cases[] = {
        {"no model", [](sample_run *r) { r->model = nullptr; }, 4, SAMPLING_ERROR_NULL},
        {"both models", [](sample_run *r) { r->rows_model = rows_of_two; }, 4, SAMPLING_ERROR_NULL},
        {"rows of 0",
         [](sample_run *r) {
             r->model = nullptr;
             r->rows_model = rows_of_two;
             r->k = 0;
         },
         4, SAMPLING_ERROR_COUNT},
        {"negative n", [](sample_run *) {}, -1, SAMPLING_ERROR_COUNT},
        {"past the streams", [](sample_run *r) { r->first = SAMPLING_MODEL_STREAMS - 3; }, 4,
         SAMPLING_ERROR_RANGE},
    };
    for (const bad_case &c : cases) {
        sample_run run = run_of(two_labels, 1, 2);
        run.done = &done;
        c.spoil(&run);
        EXPECT_EQ(sample_run_model(&run, out, c.n), c.status) << c.name;
        EXPECT_EQ(done, 0) << c.name;
    }
    EXPECT_EQ(sample_run_model(nullptr, out, 4), SAMPLING_ERROR_NULL);
    sample_run run = run_of(two_labels, 1, 2);
    EXPECT_EQ(sample_run_model(&run, nullptr, 4), SAMPLING_ERROR_NULL);
    EXPECT_EQ(sample_run_model(&run, nullptr, 0), SAMPLING_OK);
}

// A watch that never stops sees the run's progress from the calling thread
// and leaves its bits alone; one that stops leaves a complete prefix with
// the unwatched run's bits, on every thread count.
TEST(Run, WatchSeesProgressAndStopsBetweenChunks) {
    for (int threads : {1, 2, 4, 0}) {
        // About 4,000 simulations a thread: a quarter of a second or more.
        const int n = 4000 * (threads > 0 ? threads : sampling_available_cpus());
        std::vector<double> want(static_cast<size_t>(n)), got(want.size());
        ASSERT_EQ(sample_model_inputs(slow, nullptr, 7, 0, want.data(), n, threads), SAMPLING_OK);

        watch_log seen;
        sample_run run = run_of(slow, 7, threads);
        run.watch = log_watch;
        run.watch_context = &seen;
        int done = -1;
        run.done = &done;
        ASSERT_EQ(sample_run_model(&run, got.data(), n), SAMPLING_OK) << threads;
        EXPECT_TRUE(same_bits(want.data(), got.data(), n));
        EXPECT_EQ(done, n);
        EXPECT_GE(seen.calls, 1) << threads;
        EXPECT_TRUE(seen.on_caller && seen.increasing);
        EXPECT_EQ(seen.total, n);

        watch_log stopper;
        stopper.stop_at_call = 1;
        run.watch_context = &stopper;
        std::vector<double> part(want.size(), -1.0);
        ASSERT_EQ(sample_run_model(&run, part.data(), n), SAMPLING_STOPPED) << threads;
        EXPECT_EQ(stopper.calls, 1);
        EXPECT_GT(done, 0);
        EXPECT_LT(done, n);
        EXPECT_TRUE(same_bits(want.data(), part.data(), done)) << threads;
    }
}

}  // namespace
