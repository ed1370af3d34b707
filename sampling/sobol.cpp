// sobol.cpp - variance-based sensitivity indices of an input model.
//
// Each row j of the design is a pair of simulations, A = 2j and B = 2j + 1.
// The model runs k + 2 times a row: on A, on B, and on AB_i for each factor
// i (label i from B, every other label from A); the labelled streams make
// swapping one input's row a matter of which start that label reads.  The
// outcomes are kept, (k + 2) doubles a row, and reduced in two passes: the
// pooled mean, then every sum the indices and their standard errors need.  Every pass sums rows in order
// within fixed blocks and the blocks in order, so no thread count changes a bit.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "sampling/inputs.h"
#include "sampling/model.h"

namespace {

using sampling::detail::simulation_walker;

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
// Rows a block of the reductions sums in order.
constexpr int block_rows = 1024;

// The outcomes of one row: f(A), f(B), then f(AB_i) for each factor.
struct design {
    int factors;
    size_t width;    // factors + 2
    double *values;  // written by the run; only read by the reduction

    const double *row(size_t j) const { return values + j * width; }
};

// Runs the rows of a chunk: k + 2 model calls each.
struct design_walker {
    simulation_walker w;
    input_model_fn model;
    void *context;
    design d;
    std::atomic<bool> *failed;

    bool ready() const { return w.ready(); }

    void walk(int lo, int hi) {
        const auto k = static_cast<uint32_t>(d.factors);
        for (int j = lo; j < hi; ++j) {
            w.enter(j);
            double *row = d.values + static_cast<size_t>(j) * d.width;
            bool bad = false;
            row[0] = model(context, w.begin_call(0, 0));
            bad |= w.failed();
            row[1] = model(context, w.begin_call(0, k));
            bad |= w.failed();
            for (uint32_t i = 0; i < k; ++i) {
                row[2 + i] = model(context, w.begin_call(i, i + 1));
                bad |= w.failed();
            }
            if (bad) failed->store(true, std::memory_order_relaxed);
        }
    }
};

// Per-block sums, computed on every thread and added in block order: the
// block's `terms` sums of its rows, each in row order.
template <typename Block>
struct block_walker {
    Block block;  // block(b, sums): writes the block's sums
    double *partial;
    size_t terms;

    bool ready() const { return true; }
    void walk(int lo, int hi) const {
        for (int b = lo; b < hi; ++b) block(b, partial + static_cast<size_t>(b) * terms);
    }
};

template <typename Block>
std::vector<double> block_sums(int n, size_t terms, int threads, const Block &block) {
    const int blocks = (n - 1) / block_rows + 1;
    std::vector<double> partial(static_cast<size_t>(blocks) * terms), total(terms, 0.0);
    double *p = partial.data();
    sampling::detail::run_chunked(blocks, threads, [=] { return block_walker<Block>{block, p, terms}; });
    for (int b = 0; b < blocks; ++b)
        for (size_t t = 0; t < terms; ++t) total[t] += partial[static_cast<size_t>(b) * terms + t];
    return total;
}

// Rows [b * block_rows, ...) of n.
struct rows_of {
    size_t lo, hi;
};
rows_of block_of(int b, int n) {
    const size_t lo = static_cast<size_t>(b) * block_rows;
    return {lo, std::min(lo + block_rows, static_cast<size_t>(n))};
}

// Half the pooled squared deviations of a row: its share of the variance.
double row_variance(const double *r, double mean) {
    const double da = r[0] - mean, db = r[1] - mean;
    return (da * da + db * db) * 0.5;
}
// The row's term of the first-order sum, and of the total sum.
double first_term(const double *r, int i, double mean) { return (r[1] - mean) * (r[2 + i] - r[0]); }
double total_term(const double *r, int i) {
    const double d = r[0] - r[2 + i];
    return (d * d) * 0.5;
}

void write_nan(sample_sensitivity *out, int factors) {
    for (int i = 0; i < factors; ++i)
        out[i] = {not_a_number, not_a_number, not_a_number, not_a_number, not_a_number, not_a_number};
}

// The indices from the outcomes of the design's n rows.
void reduce(const design &d, int n, int threads, sample_sensitivity *out) {
    const int k = d.factors;
    const double rows = n;
    // The pooled mean of f(A) and f(B).
    const std::vector<double> ab = block_sums(n, 2, threads, [d, n](int b, double *sums) {
        double sa = 0.0, sb = 0.0;
        for (rows_of r = block_of(b, n); r.lo < r.hi; ++r.lo) {
            sa += d.row(r.lo)[0];
            sb += d.row(r.lo)[1];
        }
        sums[0] = sa;
        sums[1] = sb;
    });
    const double mean = (ab[0] + ab[1]) / (2.0 * rows);
    // In one pass: the variance, each factor's first-order and total sums,
    // and the sums of squares and products their standard errors need.
    // With x a row's term of an index and v its share of the variance, the
    // index is mean(x) / mean(v), and by the delta method its variance is
    // about mean((x - index * v)^2) / (n * variance^2), where
    // mean((x - index * v)^2) = mean(x^2) - 2 index mean(x v) + index^2 mean(v^2).
    const size_t terms = 2 + 6 * static_cast<size_t>(k);
    const std::vector<double> s = block_sums(n, terms, threads, [d, n, mean, terms](int b, double *sums) {
        for (size_t t = 0; t < terms; ++t) sums[t] = 0.0;
        for (rows_of r = block_of(b, n); r.lo < r.hi; ++r.lo) {
            const double *row = d.row(r.lo);
            const double v = row_variance(row, mean);
            sums[0] += v;
            sums[1] += v * v;
            for (int i = 0; i < d.factors; ++i) {
                double *f = sums + 2 + 6 * i;
                const double x = first_term(row, i, mean), y = total_term(row, i);
                f[0] += x;
                f[1] += x * x;
                f[2] += x * v;
                f[3] += y;
                f[4] += y * y;
                f[5] += y * v;
            }
        }
    });
    const double variance = s[0] / rows, mean_vv = s[1] / rows;
    const double z95 = normal_quantile(0.975);  // intervals of 95%
    if (!(variance > 0.0 && variance < std::numeric_limits<double>::infinity())) return write_nan(out, k);
    // An index, and its half-width at 95%, from its three sums.
    struct estimate {
        double index, half;
    };
    auto estimate_of = [&](const double *f) {
        const double index = f[0] / rows / variance;
        const double spread = f[1] / rows - 2.0 * index * (f[2] / rows) + (index * index) * mean_vv;
        return estimate{index, z95 * (std::sqrt(std::max(spread, 0.0)) / std::sqrt(rows) / variance)};
    };
    for (int i = 0; i < k; ++i) {
        const estimate first = estimate_of(s.data() + 2 + 6 * i), total = estimate_of(s.data() + 5 + 6 * i);
        out[i] = {first.index, first.index - first.half, first.index + first.half,
                  total.index, total.index - total.half, total.index + total.half};
    }
}

}  // namespace

extern "C" int sample_sobol(input_model_fn model, void *context, int factors, uint64_t seed, int n,
                            int threads, sample_sensitivity *out) {
    if (factors < 1 || factors > static_cast<int>(SAMPLING_INPUT_LABELS) || n < 2)
        return SAMPLING_ERROR_COUNT;
    if (model == nullptr || out == nullptr) return SAMPLING_ERROR_NULL;
    const size_t width = static_cast<size_t>(factors) + 2;
    const std::unique_ptr<double[]> values(new (std::nothrow) double[static_cast<size_t>(n) * width]);
    if (values == nullptr) return SAMPLING_ERROR_RESOURCES;
    const design d{factors, width, values.get()};
    std::atomic<bool> failed{false};
    const bool ran = sampling::detail::run_chunked(n, threads, [=, &failed] {
        return design_walker{simulation_walker(seed, 0, true), model, context, d, &failed};
    });
    if (!ran) return SAMPLING_ERROR_RESOURCES;
    if (failed.load()) {
        write_nan(out, factors);
        return SAMPLING_ERROR_LABEL;
    }
    return array_sobol(d.values, n, factors, threads, out);
}

extern "C" int array_sobol(const double *rows, int n, int factors, int threads, sample_sensitivity *out) {
    if (factors < 1 || factors > static_cast<int>(SAMPLING_INPUT_LABELS) || n < 2)
        return SAMPLING_ERROR_COUNT;
    if (rows == nullptr || out == nullptr) return SAMPLING_ERROR_NULL;
    try {
        reduce(design{factors, static_cast<size_t>(factors) + 2, const_cast<double *>(rows)}, n, threads,
               out);
    } catch (const std::bad_alloc &) {  // the blocks' sums: a few KB
        write_nan(out, factors);
        return SAMPLING_ERROR_RESOURCES;
    }
    return SAMPLING_OK;
}
