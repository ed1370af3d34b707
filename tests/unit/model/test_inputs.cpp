// Labelled inputs: label l of simulation i draws from its own stream, fixed
// by (seed, i, l) alone, whatever else the model draws; the runs give the
// same bits for every thread count and split, and a model that draws only
// from label 0 is a plain model run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "sampling/sampling.h"
#include "stream.h"

namespace {

const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
constexpr int width = 4;  // outcomes a simulation in the models below

// ---- Models, written once against "the state of label l" -----------------------
// Each runs under a run (labels from sample_input) and under the reference
// below (labels from sample_input_state, continued by hand).

template <typename Label>
void label_zero_only(Label label, double *row) {
    row[0] = sample_normal(3, 2, label(0));
    row[1] = sample_gamma(2.5, label(0));
    row[2] = row[3] = 0;
}

// Labels asked for again after other labels' draws continue where they were.
template <typename Label>
void three_labels(Label label, double *row) {
    row[0] = sample_to(400, 1500, label(1));
    row[1] = sample_beta(2, 3, label(2));
    row[2] = sample_normal(0, 1, label(1));
    row[3] = sample_gamma(0.7, label(7));
}

// Labels asked for in some simulations only, the last label among them: each
// is positioned wherever in a thread's chunk it is first asked for.
template <typename Label>
void sparse_labels(Label label, double *row) {
    const double u = sample_unit_uniform(label(0));
    row[0] = u;
    row[1] = u < 0.3 ? sample_unit_normal(label(5)) : 0.0;
    row[2] = u > 0.8 ? sample_gamma(3, label(SAMPLING_INPUT_LABELS - 1)) : 0.0;
    row[3] = sample_unit_uniform(label(5));
}

struct model_case {
    std::string name;
    input_model_rows_fn run;  // under a run
    void (*reference)(uint64_t seed, uint64_t index, double *row);
};

#define MODEL_CASE(model)                                                                     \
    model_case {                                                                              \
#model,                                                                                     \
            [](void *, sample_simulation *sim, double *row) {                                       \
                model([sim](uint32_t l) { return sample_input(sim, l); }, row);                     \
            },                                                                                      \
            [](uint64_t seed, uint64_t index, double *row) {                                        \
                std::map<uint32_t, uint64_t> states;                                                \
                model(                                                                              \
                    [&](uint32_t l) {                                                               \
                        auto it = states.try_emplace(l, sample_input_state(seed, index, l)).first; \
                        return &it->second;                                                         \
                    },                                                                              \
                    row);                                                                           \
            } \
    }

const std::vector<model_case> &models() {
    static const std::vector<model_case> t = {MODEL_CASE(label_zero_only), MODEL_CASE(three_labels),
                                              MODEL_CASE(sparse_labels)};
    return t;
}

std::vector<double> reference(const model_case &m, uint64_t seed, uint64_t first, int n) {
    std::vector<double> rows(static_cast<size_t>(n) * width);
    for (int j = 0; j < n; ++j)
        m.reference(seed, first + static_cast<uint64_t>(j), &rows[static_cast<size_t>(j) * width]);
    return rows;
}

void expect_same_bits(const std::vector<double> &got, const std::vector<double> &want,
                      const std::string &what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(stream::bits(got[i]), stream::bits(want[i])) << what << " at " << i;
}

// ---- Where labels start -------------------------------------------------------------

TEST(InputState, IsTheSeedJumpedToTheLabel) {
    // Label 1 of simulation 0 by 2^20 single steps from the mixed seed.
    EXPECT_EQ(sample_input_state(1000, 0, 1), stream::advanced(sample_seed(1000), SAMPLING_INPUT_STEPS));
    EXPECT_EQ(uint64_t{SAMPLING_INPUT_LABELS} * SAMPLING_INPUT_STEPS, SAMPLING_MODEL_STREAM_STEPS);
    for (uint64_t seed : {uint64_t{1}, uint64_t{2026}, ~uint64_t{0}, uint64_t{0}}) {
        for (uint64_t index : {uint64_t{0}, uint64_t{1}, uint64_t{12345}, SAMPLING_MODEL_STREAMS - 1}) {
            EXPECT_EQ(sample_input_state(seed, index, 0), sample_model_state(seed, index));
            for (uint32_t label : {1u, 2u, 1000u, SAMPLING_INPUT_LABELS - 1}) {
                uint64_t s = sample_seed(seed);
                sample_jump((index << 32) + uint64_t{label} * SAMPLING_INPUT_STEPS, &s);
                EXPECT_EQ(sample_input_state(seed, index, label), s) << seed << " " << index << " " << label;
            }
        }
    }
    // The last label ends where the next simulation starts.
    uint64_t end = sample_input_state(5, 9, SAMPLING_INPUT_LABELS - 1);
    sample_jump(SAMPLING_INPUT_STEPS, &end);
    EXPECT_EQ(end, sample_model_state(5, 10));
    EXPECT_EQ(sample_input_state(5, 9, SAMPLING_INPUT_LABELS), SAMPLING_INPUT_FALLBACK_STATE);
    EXPECT_EQ(sample_input_state(5, 9, UINT32_MAX), SAMPLING_INPUT_FALLBACK_STATE);
}

// ---- Runs ----------------------------------------------------------------------------

TEST(Inputs, SameBitsForEveryThreadCountAndSplit) {
    const uint64_t seed = 2026, first = 77;
    for (const model_case &m : models()) {
        for (int n : {1, 2, 1025, 20011}) {
            const std::vector<double> expected = reference(m, seed, first, n);
            for (int threads : {1, 2, 7, hardware, 0}) {
                const std::string what =
                    m.name + " n=" + std::to_string(n) + " threads=" + std::to_string(threads);
                std::vector<double> got(static_cast<size_t>(n) * width + 1, -1.0);  // one guard element
                ASSERT_EQ(
                    sample_model_inputs_rows(m.run, nullptr, width, seed, first, got.data(), n, threads),
                    SAMPLING_OK)
                    << what;
                ASSERT_EQ(got.back(), -1.0) << "wrote past the end: " << what;
                got.pop_back();
                expect_same_bits(got, expected, what);
            }
            std::vector<double> joined(static_cast<size_t>(n) * width);
            const int cut = n / 3;
            ASSERT_EQ(sample_model_inputs_rows(m.run, nullptr, width, seed, first, joined.data(), cut, 3),
                      SAMPLING_OK);
            ASSERT_EQ(
                sample_model_inputs_rows(m.run, nullptr, width, seed, first + static_cast<uint64_t>(cut),
                                         joined.data() + static_cast<size_t>(cut) * width, n - cut, 2),
                SAMPLING_OK);
            expect_same_bits(joined, expected, m.name + " in two pieces");
        }
    }
}

// The one-outcome form, and label 0 alone is a plain model run.
double label_zero_model(void *, sample_simulation *sim) {
    double x = sample_to(400, 1500, sample_input(sim, 0));
    return x * sample_normal_from_90_ci(80, 120, sample_input(sim, 0));
}
double plain_model(void *, uint64_t *s) {
    double x = sample_to(400, 1500, s);
    return x * sample_normal_from_90_ci(80, 120, s);
}

TEST(Inputs, LabelZeroAloneIsAPlainModelRun) {
    const int n = 5000;
    std::vector<double> plain(n), inputs(n);
    ASSERT_EQ(sample_model(plain_model, nullptr, 31, 1000, plain.data(), n, 1), SAMPLING_OK);
    for (int threads : {1, 4, 0}) {
        ASSERT_EQ(sample_model_inputs(label_zero_model, nullptr, 31, 1000, inputs.data(), n, threads),
                  SAMPLING_OK);
        expect_same_bits(inputs, plain, "threads=" + std::to_string(threads));
    }
}

// A variant that adds an input under a new label, and draws more from an
// existing one after the others, leaves every other input's draws as they were.
void base_plan(void *, sample_simulation *sim, double *row) {
    row[0] = sample_to(400, 1500, sample_input(sim, 0));
    row[1] = sample_normal_from_90_ci(80, 120, sample_input(sim, 1));
    row[2] = sample_laplace(18, 4, sample_input(sim, 2));
}
void variant_plan(void *, sample_simulation *sim, double *row) {
    row[3] = sample_gamma(0.5, sample_input(sim, 9));  // new, drawn first
    row[0] = sample_to(400, 1500, sample_input(sim, 0));
    row[1] = sample_normal_from_90_ci(80, 120, sample_input(sim, 1));
    sample_beta(3, 4, sample_input(sim, 0));  // more from label 0, after its input
    row[2] = sample_laplace(18, 4, sample_input(sim, 2));
}

TEST(Inputs, AnotherInputLeavesTheOthersUnchanged) {
    const int n = 3000;
    std::vector<double> base(static_cast<size_t>(n) * 4, 0.0), variant(static_cast<size_t>(n) * 4);
    ASSERT_EQ(sample_model_inputs_rows(base_plan, nullptr, 4, 8, 0, base.data(), n, 0), SAMPLING_OK);
    ASSERT_EQ(sample_model_inputs_rows(variant_plan, nullptr, 4, 8, 0, variant.data(), n, 3), SAMPLING_OK);
    for (size_t j = 0; j < static_cast<size_t>(n); ++j)
        for (size_t c = 0; c < 3; ++c)
            ASSERT_EQ(stream::bits(base[j * 4 + c]), stream::bits(variant[j * 4 + c])) << j << " " << c;
}

// ---- A label past the last ----------------------------------------------------------

// Every third simulation asks for a bad label (twice: each call gives the
// fallback afresh); the others are unharmed.
void sometimes_bad(void *, sample_simulation *sim, double *row) {
    const double u = sample_unit_uniform(sample_input(sim, 3));
    row[0] = u;
    row[1] = 0.0;
    if (static_cast<uint64_t>(u * 3e6) % 3 == 0) {
        uint64_t *bad = sample_input(sim, SAMPLING_INPUT_LABELS);
        EXPECT_EQ(*bad, SAMPLING_INPUT_FALLBACK_STATE);
        sample_unit_uniform(bad);
        bad = sample_input(sim, UINT32_MAX);
        EXPECT_EQ(*bad, SAMPLING_INPUT_FALLBACK_STATE);
        row[1] = sample_unit_uniform(bad);
    }
}
double sometimes_bad_plain(void *, sample_simulation *sim) {
    double row[2];
    sometimes_bad(nullptr, sim, row);
    return row[0] + row[1];
}

TEST(Inputs, ABadLabelMakesItsSimulationNaNAndTheRunFail) {
    const int n = 4000;
    for (int threads : {1, 5}) {
        std::vector<double> rows(static_cast<size_t>(n) * 2), plain(n);
        EXPECT_EQ(sample_model_inputs_rows(sometimes_bad, nullptr, 2, 4, 0, rows.data(), n, threads),
                  SAMPLING_ERROR_LABEL);
        EXPECT_EQ(sample_model_inputs(sometimes_bad_plain, nullptr, 4, 0, plain.data(), n, threads),
                  SAMPLING_ERROR_LABEL);
        int bad = 0;
        for (int j = 0; j < n; ++j) {
            uint64_t s = sample_input_state(4, static_cast<uint64_t>(j), 3);
            const double u = sample_unit_uniform(&s);
            const bool is_bad = static_cast<uint64_t>(u * 3e6) % 3 == 0;
            bad += is_bad;
            const size_t r = static_cast<size_t>(j) * 2;
            if (is_bad) {
                ASSERT_TRUE(std::isnan(rows[r]) && std::isnan(rows[r + 1]) && std::isnan(plain[r / 2])) << j;
            } else {
                ASSERT_EQ(rows[r], u) << j;
                ASSERT_EQ(plain[r / 2], u) << j;
            }
        }
        EXPECT_GT(bad, n / 4);
    }
    EXPECT_EQ(sample_input(nullptr, 0), nullptr);
}

// Blocks of a walker's size filled with a nonzero pattern and freed, so that
// the calling thread's next walker is likely to be given memory that held
// them: a field the walker fails to set then shows in the bits or the code.
void leave_garbage_on_the_heap() {
    for (size_t size : {size_t{180} << 10, size_t{400} << 10, size_t{180} << 10, size_t{400} << 10}) {
        std::vector<unsigned char> block(size, 0xA5);
        EXPECT_EQ(block[size / 2], 0xA5);
    }
}

TEST(Inputs, AWalkerOnReusedMemoryGivesTheSameBits) {
    const uint64_t seed = 31, first = 5;
    for (const model_case &m : models()) {
        for (int n : {1, 33, 1100}) {
            const std::vector<double> expected = reference(m, seed, first, n);
            for (int threads : {1, 3}) {
                std::vector<double> got(static_cast<size_t>(n) * width);
                leave_garbage_on_the_heap();
                const int status =
                    sample_model_inputs_rows(m.run, nullptr, width, seed, first, got.data(), n, threads);
                ASSERT_EQ(status, SAMPLING_OK) << m.name;
                expect_same_bits(got, expected, m.name + " n=" + std::to_string(n));
            }
        }
    }
}

// Bad arguments to sample_model_inputs and sample_model_inputs_rows are in
// the table of every model run's bad input (test_model.cpp).

}  // namespace
