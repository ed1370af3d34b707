// Model runs: simulation i draws from the stream of (seed, i) alone, so the
// output is the same bits for every thread count and every split of the
// range, and each simulation replays alone from sample_model_state.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "sampling/sampling.h"
#include "stream.h"

namespace {

// ---- Models ------------------------------------------------------------------

double one_normal(void *, uint64_t *s) { return sample_unit_normal(s); }

// Steps that vary from one simulation to the next: a boosted gamma and a
// mixture whose branches take 2 and a varying number of steps.
double beta_draw(uint64_t *s) { return sample_beta(2, 3, s); }
double uneven(void *, uint64_t *s) {
    static const sampler_fn branches[] = {sample_unit_normal, beta_draw};
    static const double weights[] = {0.5, 0.5};
    return sample_gamma(0.7, s) + sample_mixture(branches, weights, 2, s);
}

void three_outcomes(void *, uint64_t *s, double *row) {
    row[0] = sample_unit_uniform(s);
    row[1] = sample_gamma(3, s);
    row[2] = sample_normal(1, 2, s);
}

// A model as rows of k: plain models are rows of one.
struct model_case {
    std::string name;
    int k;
    model_fn plain;
    model_rows_fn rows;
};

const std::vector<model_case> &models() {
    static const std::vector<model_case> t = {
        {"one normal (2 steps)", 1, one_normal, nullptr},
        {"gamma + mixture (varying steps)", 1, uneven, nullptr},
        {"three outcomes (rows)", 3, nullptr, three_outcomes},
    };
    return t;
}

int run(const model_case &m, uint64_t seed, uint64_t first, double *out, int n, int threads) {
    if (m.rows != nullptr) return sample_model_rows(m.rows, nullptr, m.k, seed, first, out, n, threads);
    return sample_model(m.plain, nullptr, seed, first, out, n, threads);
}

// Simulation `index` replayed alone: its k outcomes.
std::vector<double> replay(const model_case &m, uint64_t seed, uint64_t index) {
    std::vector<double> row(static_cast<size_t>(m.k));
    uint64_t s = sample_model_state(seed, index);
    if (m.rows != nullptr)
        m.rows(nullptr, &s, row.data());
    else
        row[0] = m.plain(nullptr, &s);
    return row;
}

void expect_same_bits(const std::vector<double> &got, const std::vector<double> &want,
                      const std::string &what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(stream::bits(got[i]), stream::bits(want[i])) << what << " at " << i;
}

const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

// ---- Same bits for every thread count, split and replay -----------------------

TEST(Model, SameBitsForEveryThreadCountAndSplit) {
    const uint64_t seed = 2026, first = 77;
    for (const model_case &m : models()) {
        for (int n : {0, 1, 2, 1023, 1024, 1025, 100003}) {
            const size_t width = static_cast<size_t>(m.k);
            std::vector<double> expected;
            for (int j = 0; j < n; ++j) {
                const std::vector<double> row = replay(m, seed, first + static_cast<uint64_t>(j));
                expected.insert(expected.end(), row.begin(), row.end());
            }
            for (int threads : {1, 2, 3, 7, hardware, 0}) {
                const std::string what =
                    m.name + " n=" + std::to_string(n) + " threads=" + std::to_string(threads);
                std::vector<double> got(static_cast<size_t>(n) * width + 1, -1.0);  // one guard element
                ASSERT_EQ(run(m, seed, first, got.data(), n, threads), SAMPLING_OK) << what;
                ASSERT_EQ(got.back(), -1.0) << "wrote past the end: " << what;
                got.pop_back();
                expect_same_bits(got, expected, what);
            }
            // Pieces run separately, concatenated: two and three ranges.
            for (const std::vector<int> &cuts : std::vector<std::vector<int>>{{n / 2}, {n / 3, 2 * n / 3}}) {
                std::vector<double> joined(static_cast<size_t>(n) * width);
                int lo = 0;
                std::vector<int> ends = cuts;
                ends.push_back(n);
                for (int hi : ends) {
                    ASSERT_EQ(run(m, seed, first + static_cast<uint64_t>(lo),
                                  joined.data() + static_cast<size_t>(lo) * width, hi - lo, 3),
                              SAMPLING_OK);
                    lo = hi;
                }
                expect_same_bits(joined, expected, m.name + " in " + std::to_string(ends.size()) + " pieces");
            }
        }
    }
}

// Every simulation is run exactly once: the model counts its calls by the
// state it starts from.
struct call_counter {
    std::unordered_map<uint64_t, size_t> index_of;
    std::unique_ptr<std::atomic<int>[]> calls;
};

double counted(void *context, uint64_t *s) {
    auto *c = static_cast<call_counter *>(context);
    auto it = c->index_of.find(*s);
    if (it != c->index_of.end()) c->calls[it->second].fetch_add(1, std::memory_order_relaxed);
    return uneven(nullptr, s);
}

TEST(Model, CallsEverySimulationOnce) {
    const uint64_t seed = 99, first = 5;
    const int n = 20011;
    call_counter c;
    for (int j = 0; j < n; ++j)
        c.index_of.emplace(sample_model_state(seed, first + static_cast<uint64_t>(j)),
                           static_cast<size_t>(j));
    ASSERT_EQ(c.index_of.size(), static_cast<size_t>(n)) << "start states must be distinct";
    for (int threads : {1, 7, 0}) {
        c.calls = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(n));
        std::vector<double> out(static_cast<size_t>(n));
        ASSERT_EQ(sample_model(counted, &c, seed, first, out.data(), n, threads), SAMPLING_OK);
        for (int j = 0; j < n; ++j)
            ASSERT_EQ(c.calls[static_cast<size_t>(j)].load(), 1) << "threads=" << threads << " index " << j;
    }
}

// ---- The start states ------------------------------------------------------------

TEST(Seed, IsTheSplitmixOutputOfTheKey) {
    // Published outputs of splitmix64, and the one key whose output is 0,
    // which becomes the zero-state replacement.
    EXPECT_EQ(sample_seed(0), UINT64_C(0xE220A8397B1DCDAF));
    EXPECT_EQ(sample_seed(1234567), UINT64_C(6457827717110365317));
    EXPECT_EQ(sample_seed(UINT64_C(0x61C8864680B583EB)), SAMPLING_ZERO_STATE_REPLACEMENT);
}

TEST(ModelState, IsTheMixedSeedJumpedByIndexTimesTwoToThe32) {
    // Index 1 by 2^32 single steps of the map (a few seconds).
    uint64_t x = sample_seed(1000);
    for (uint64_t i = 0; i < SAMPLING_MODEL_STREAM_STEPS; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    EXPECT_EQ(sample_model_state(1000, 1), x);
    EXPECT_EQ(sample_model_state(1000, 0), sample_seed(1000));

    for (uint64_t seed : {uint64_t{1}, uint64_t{2026}, ~uint64_t{0}, uint64_t{0}}) {
        for (uint64_t index :
             {uint64_t{0}, uint64_t{1}, uint64_t{2}, uint64_t{12345}, SAMPLING_MODEL_STREAMS - 1}) {
            uint64_t s = sample_seed(seed);
            sample_jump(index << 32, &s);
            EXPECT_EQ(sample_model_state(seed, index), s) << seed << " " << index;
        }
    }
}

// The generator is linear over GF(2): states used as they are, seeds 4k to
// 4k + 3 give streams that XOR to zero at every step.  Mixed, they do not.
TEST(ModelState, ConsecutiveSeedsGiveUnrelatedStreams) {
    for (uint64_t k = 0; k < 256; ++k) {
        uint64_t xor_of_four = 0;
        for (uint64_t seed = 4 * k; seed < 4 * k + 4; ++seed)
            xor_of_four ^= stream::advanced(sample_model_state(seed, 0), 1000);
        EXPECT_NE(xor_of_four, 0u) << "seeds " << 4 * k << " to " << 4 * k + 3;
    }
}

// Simulation 0 of a small seed is like any other: of the first normals of
// simulation 0 for seeds 1 to 1,000, about 2.7 fall beyond 3 sigma (625 did
// when the seed was the state itself).
TEST(ModelState, SmallSeedsGiveOrdinaryFirstDraws) {
    int beyond = 0;
    for (uint64_t seed = 1; seed <= 1000; ++seed) {
        uint64_t s = sample_model_state(seed, 0);
        if (std::fabs(sample_unit_normal(&s)) > 3) ++beyond;
    }
    EXPECT_LE(beyond, 12);  // P(Poisson(2.7) > 12) is below 1e-5
}

TEST(Model, ZeroSeedRunsAsReplayed) {
    std::vector<double> out(3000);
    ASSERT_EQ(sample_model(one_normal, nullptr, 0, 0, out.data(), 3000, 4), SAMPLING_OK);
    for (uint64_t j : {0u, 1u, 1024u, 2999u}) {
        uint64_t s = sample_model_state(0, j);
        EXPECT_EQ(stream::bits(out[j]), stream::bits(sample_unit_normal(&s))) << j;
    }
}

// The last streams of a seed are usable; one past them is an error.
TEST(Model, LastStreams) {
    double out[2] = {-1, -1};
    EXPECT_EQ(sample_model(one_normal, nullptr, 7, SAMPLING_MODEL_STREAMS - 2, out, 2, 2), SAMPLING_OK);
    uint64_t s = sample_model_state(7, SAMPLING_MODEL_STREAMS - 1);
    EXPECT_EQ(stream::bits(out[1]), stream::bits(sample_unit_normal(&s)));
    EXPECT_EQ(sample_model(one_normal, nullptr, 7, SAMPLING_MODEL_STREAMS, out, 0, 2), SAMPLING_OK);
}

// ---- Bad input: the documented code, nothing called or written ---------------------
// One table for the four entry points: sample_model and sample_model_rows,
// and their input-model forms sample_model_inputs and
// sample_model_inputs_rows, which have the same codes.

int calls_seen = 0;
double count_calls(void *, uint64_t *) { return ++calls_seen; }
void count_rows(void *, uint64_t *, double *row) { row[0] = ++calls_seen; }
double count_input_calls(void *, sample_simulation *) { return ++calls_seen; }
void count_input_rows(void *, sample_simulation *, double *row) { row[0] = ++calls_seen; }

// An entry point run on a row of the table: the model is null or a counter.
struct entry_point {
    std::string name;
    bool rows;  // takes k outcomes a simulation
    int (*run)(bool null_model, int k, uint64_t first, double *out, int n);
};

const std::vector<entry_point> &entry_points() {
    static const std::vector<entry_point> t = {
        {"sample_model", false,
         [](bool null_model, int, uint64_t first, double *out, int n) {
             return sample_model(null_model ? nullptr : count_calls, nullptr, 1, first, out, n, 2);
         }},
        {"sample_model_rows", true,
         [](bool null_model, int k, uint64_t first, double *out, int n) {
             return sample_model_rows(null_model ? nullptr : count_rows, nullptr, k, 1, first, out, n, 2);
         }},
        {"sample_model_inputs", false,
         [](bool null_model, int, uint64_t first, double *out, int n) {
             return sample_model_inputs(null_model ? nullptr : count_input_calls, nullptr, 1, first, out, n,
                                        2);
         }},
        {"sample_model_inputs_rows", true,
         [](bool null_model, int k, uint64_t first, double *out, int n) {
             return sample_model_inputs_rows(null_model ? nullptr : count_input_rows, nullptr, k, 1, first,
                                             out, n, 2);
         }},
    };
    return t;
}

TEST(ModelRuns, BadInputCallsAndWritesNothing) {
    struct bad {
        std::string name;
        int expected;
        bool rows_only;  // a row of k outcomes: the two rows forms alone; the others run on all four
        bool null_model, null_out;
        uint64_t first;
        int n, k;
    };
    const uint64_t last = SAMPLING_MODEL_STREAMS;
    const std::vector<bad> table = {
        {"negative n", SAMPLING_ERROR_COUNT, false, false, false, 0, -1, 1},
        {"null model", SAMPLING_ERROR_NULL, false, true, false, 0, 4, 1},
        {"null out", SAMPLING_ERROR_NULL, false, false, true, 0, 4, 1},
        {"past the last stream", SAMPLING_ERROR_RANGE, false, false, false, last - 3, 4, 1},
        {"first past the last stream", SAMPLING_ERROR_RANGE, false, false, false, last + 1, 1, 1},
        {"first far past, n = 0", SAMPLING_ERROR_RANGE, false, false, false, ~uint64_t{0}, 0, 1},
        {"rows: k = 0", SAMPLING_ERROR_COUNT, true, false, false, 0, 4, 0},
        {"rows: negative n", SAMPLING_ERROR_COUNT, true, false, false, 0, -5, 2},
        {"rows: null model", SAMPLING_ERROR_NULL, true, true, false, 0, 4, 2},
        {"rows: null out", SAMPLING_ERROR_NULL, true, false, true, 0, 4, 2},
        {"rows: past the last stream", SAMPLING_ERROR_RANGE, true, false, false, last, 1, 2},
        {"null everything, n = 0", SAMPLING_OK, false, true, true, 0, 0, 1},
    };
    for (const entry_point &e : entry_points()) {
        for (const bad &b : table) {
            if (b.rows_only && !e.rows) continue;
            const std::string what = e.name + ", " + b.name;
            calls_seen = 0;
            std::vector<double> out(16, -1.0);
            EXPECT_EQ(e.run(b.null_model, b.k, b.first, b.null_out ? nullptr : out.data(), b.n), b.expected)
                << what;
            EXPECT_EQ(calls_seen, 0) << what;
            EXPECT_EQ(out, std::vector<double>(16, -1.0)) << what;
        }
    }
}

}  // namespace
