// sobol_estimator.cpp - variance-based sensitivity indices from the rows of
// a design (sobol_estimator.h), and sampling.h's array_sobol.
//
// A row holds f(A), f(B) and f(AB_i) for each factor i (sobol_design.cpp
// runs them).  The rows are reduced in three passes:
// their extent (the scales the sums take, and whether there is a finite
// variance at all), the pooled mean, then every sum the indices and their
// standard errors need.  Every pass goes over rows in order within fixed
// blocks and the blocks in order, so no thread count changes a bit.  The
// memory of the sums (sums_space) is had by the caller, before a design
// runs.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>

#include "sampling/model/chunks.h"
#include "sampling/model/sobol_estimator.h"
#include "sampling/model_runs.h"
#include "sampling/summaries.h"

namespace {

using sampling::detail::sobol::block_rows;
using sampling::detail::sobol::design;
using sampling::detail::sobol::sums_space;

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double largest_finite = std::numeric_limits<double>::max();

// Per-block results, computed on every thread and combined in block order:
// block(b, out) writes the block's `terms` results, each over its rows in
// row order; combine(total, x) folds one block's result into the total.
template <typename Block>
struct block_walker {
    Block block;
    double *partial;
    size_t terms;

    bool ready() const { return true; }
    void walk(int lo, int hi) const {
        for (int b = lo; b < hi; ++b) block(b, partial + static_cast<size_t>(b) * terms);
    }
};

template <typename Block, typename Combine>
const double *fold_blocks(const sums_space &space, size_t terms, int threads, const Block &block,
                          Combine combine) {
    double *const partial = space.buffer.get();
    double *const total = partial + static_cast<size_t>(space.blocks) * space.terms;
    sampling::detail::run_chunked(space.blocks, threads, [=] {
        return block_walker<Block>{block, partial, terms};
    });
    for (size_t t = 0; t < terms; ++t) total[t] = partial[t];
    for (int b = 1; b < space.blocks; ++b)
        for (size_t t = 0; t < terms; ++t)
            total[t] = combine(total[t], partial[static_cast<size_t>(b) * terms + t]);
    return total;
}

template <typename Block>
const double *block_sums(const sums_space &space, size_t terms, int threads, const Block &block) {
    return fold_blocks(space, terms, threads, block, [](double a, double b) { return a + b; });
}

// Rows [b * block_rows, ...) of n.
struct rows_of {
    size_t lo, hi;
};
rows_of block_of(int b, int n) {
    const size_t lo = static_cast<size_t>(b) * block_rows;
    return {lo, std::min(lo + block_rows, static_cast<size_t>(n))};
}

// A power of two that brings x (finite, above 0) to [0.5, 1), kept a
// normal number: multiplying by it is exact.
double power_of_two_for(double x) {
    int e;
    std::frexp(x, &e);
    return std::ldexp(1.0, -std::clamp(e, -1022, 1022));
}

// The outcomes as the sums see them.  Each is scaled by `scale`, a power of
// two that brings the largest outcome to about 1, so no sum or difference
// overflows; centred on the mean of the scaled f(A) and f(B); and the
// centred values and the differences scaled by `spread`, a power of two
// that brings the range of f(A) and f(B) to about 1, so their squares and
// fourth powers neither overflow nor vanish.  Powers of two scale exactly,
// and every index is a ratio of sums of one degree, so the indices are
// those of the outcomes as given, whatever their magnitude.
struct scaling {
    double scale, mean, spread;

    double centred(double f) const { return (f * scale - mean) * spread; }
    // f - g, g given as g * scale.
    double apart(double f, double g_scaled) const { return (f * scale - g_scaled) * spread; }
};

// Half the pooled squared deviations of a row, from its centred f(A) and
// f(B): the row's share of the variance.
double row_variance(double da, double db) { return (da * da + db * db) * 0.5; }
// The row's term of the first-order sum, from its centred f(B) and
// f(AB_i) - f(A); and of the total sum, from f(AB_i) - f(A).
double first_term(double db, double ab_minus_a) { return db * ab_minus_a; }
double total_term(double ab_minus_a) { return (ab_minus_a * ab_minus_a) * 0.5; }

// What the first pass finds: the largest magnitude of any outcome, the
// largest and smallest f(A) and f(B), and whether an outcome is NaN or
// infinite.  Each is a largest value, so blocks fold by max (the smallest
// as the largest of -f).
struct extent {
    double largest, high, low;
    bool not_finite;
};

// A block's outcomes are one stretch of the design: its largest magnitude
// in four running maxima (so that no comparison waits on the one before)
// and its NaNs as a flag.  An infinite outcome is the largest.
void extent_of_block(const design &d, rows_of r, double *out) {
    const double *const begin = d.row(r.lo), *const end = d.row(r.hi);
    double m[4] = {0.0, 0.0, 0.0, 0.0};
    bool nan = false;
    const double *p = begin;
    for (; end - p >= 4; p += 4)
        for (int l = 0; l < 4; ++l) {
            m[l] = std::max(m[l], std::fabs(p[l]));
            nan |= std::isnan(p[l]);
        }
    for (; p < end; ++p) {
        m[0] = std::max(m[0], std::fabs(*p));
        nan |= std::isnan(*p);
    }
    double high = -infinity, minus_low = -infinity;
    for (; r.lo < r.hi; ++r.lo) {
        const double *row = d.row(r.lo);
        high = std::max(high, std::max(row[0], row[1]));
        minus_low = std::max(minus_low, -std::min(row[0], row[1]));
    }
    out[0] = std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
    out[1] = high;
    out[2] = minus_low;
    out[3] = nan ? 1.0 : 0.0;
}

extent extent_of(const design &d, int n, int threads, const sums_space &space) {
    const double *e = fold_blocks(
        space, 4, threads, [d, n](int b, double *out) { extent_of_block(d, block_of(b, n), out); },
        [](double a, double b) { return std::max(a, b); });
    return {e[0], e[1], -e[2], e[3] != 0.0 || !(e[0] <= largest_finite)};
}

// The scaling of the sums: the pooled mean of f(A) and f(B) as the sums
// see them, and the spread from the extent.
scaling scaling_of(const design &d, int n, int threads, const sums_space &space, const extent &e) {
    scaling s{power_of_two_for(e.largest), 0.0, 1.0};
    const double *ab = block_sums(space, 2, threads, [d, n, s](int b, double *sums) {
        double sa = 0.0, sb = 0.0;
        for (rows_of r = block_of(b, n); r.lo < r.hi; ++r.lo) {
            sa += d.row(r.lo)[0] * s.scale;
            sb += d.row(r.lo)[1] * s.scale;
        }
        sums[0] = sa;
        sums[1] = sb;
    });
    s.mean = (ab[0] + ab[1]) / (2.0 * static_cast<double>(n));
    s.spread = power_of_two_for(e.high * s.scale - e.low * s.scale);
    return s;
}

// In one pass: the variance, each factor's first-order and total sums, and
// the sums of squares and products their standard errors need (sum[0] and
// sum[1] for the variance, then six a factor).
const double *index_sums(const design &d, int n, int threads, const sums_space &space, const scaling &s) {
    const size_t terms = space.terms;
    return block_sums(space, terms, threads, [d, n, s, terms](int b, double *sums) {
        for (size_t t = 0; t < terms; ++t) sums[t] = 0.0;
        for (rows_of r = block_of(b, n); r.lo < r.hi; ++r.lo) {
            // Read once a row: for all the compiler knows, the sums alias the row.
            const double *row = d.row(r.lo);
            const double db = s.centred(row[1]), a_scaled = row[0] * s.scale;
            const double v = row_variance(s.centred(row[0]), db);
            sums[0] += v;
            sums[1] += v * v;
            for (int i = 0; i < d.factors; ++i) {
                double *f = sums + 2 + 6 * i;
                const double apart = s.apart(row[2 + i], a_scaled);
                const double x = first_term(db, apart), y = total_term(apart);
                f[0] += x;
                f[1] += x * x;
                f[2] += x * v;
                f[3] += y;
                f[4] += y * y;
                f[5] += y * v;
            }
        }
    });
}

// The indices and their intervals from index_sums' sums over n rows.  With
// x a row's term of an index and v its share of the variance, the index is
// mean(x) / mean(v), and by the delta method its variance is about
// mean((x - index * v)^2) / (n * variance^2), where
// mean((x - index * v)^2) = mean(x^2) - 2 index mean(x v) + index^2 mean(v^2).
void write_indices(const double *sum, int n, int k, sample_sensitivity *out) {
    const double rows = n;
    const double variance = sum[0] / rows, mean_vv = sum[1] / rows;
    const double z95 = normal_quantile(0.975);  // intervals of 95%
    if (!(variance > 0.0 && variance < infinity)) return sampling::detail::sobol::write_nan(out, k);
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
        const estimate first = estimate_of(sum + 2 + 6 * i), total = estimate_of(sum + 5 + 6 * i);
        out[i] = {first.index, first.index - first.half, first.index + first.half,
                  total.index, total.index - total.half, total.index + total.half};
    }
}

}  // namespace

namespace sampling::detail::sobol {

void reduce(const design &d, int n, int threads, const sums_space &space, sample_sensitivity *out) {
    const extent e = extent_of(d, n, threads, space);
    if (e.not_finite || !(e.low < e.high)) return write_nan(out, d.factors);
    const scaling s = scaling_of(d, n, threads, space, e);
    write_indices(index_sums(d, n, threads, space, s), n, d.factors, out);
}

void write_nan(sample_sensitivity *out, int factors) {
    for (int i = 0; i < factors; ++i)
        out[i] = {not_a_number, not_a_number, not_a_number, not_a_number, not_a_number, not_a_number};
}

}  // namespace sampling::detail::sobol

extern "C" int array_sobol(const double *rows, int n, int factors, int threads, sample_sensitivity *out) {
    if (sampling::detail::sobol::counts_are_bad(factors, n)) return SAMPLING_ERROR_COUNT;
    if (rows == nullptr || out == nullptr) return SAMPLING_ERROR_NULL;
    const sums_space space(n, factors);
    if (!space.ready()) return SAMPLING_ERROR_RESOURCES;
    sampling::detail::sobol::reduce(design{factors, static_cast<size_t>(factors) + 2, const_cast<double *>(rows)},
                                    n, threads, space, out);
    return SAMPLING_OK;
}
