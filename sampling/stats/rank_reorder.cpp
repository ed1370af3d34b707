// rank_reorder.cpp - correlation.h's array_rank_reorder: Iman and Conover's
// reordering of columns toward a rank correlation.
//
// With n rows and k columns:
//  1. the van der Waerden scores a_i = Phi^-1(i / (n + 1)), i = 1 .. n, each
//     upper one the lower one's mirror, a_(n+1-i) = -a_i (their sum is
//     exactly 0, and n odd has a middle score of exactly 0);
//  2. column j of the score matrix S is the scores shuffled (Fisher-Yates)
//     from its own stream, the one sample_model_state(seed, j) starts, each
//     index drawn without bias from the top 32 bits of a step (Lemire's
//     multiply and rejection);
//  3. E = S^T S / q, q = a_1^2 + ... + a_n^2 (every column holds the same
//     scores, so E's diagonal is exactly 1), and its Cholesky factor F; the
//     target's scores' correlation T = 2 sin(pi rho / 6) and its factor P;
//  4. S* = S M with M = F^-T P^T (upper triangular), so that S*^T S* / q =
//     P F^-1 E F^-T P^T = T: the shuffle's chance correlation is taken out
//     before the target's is put in.  When E's factor is refused (n <= k
//     makes E singular) that correction is skipped: M = P^T;
//  5. column j's values, sorted, are put in the ranks of S*'s column j, ties
//     of S* broken by the row, so the order is one and the same everywhere.
// Each value of a step is computed by one thread in a fixed order (a
// column's shuffle, its row of E, its ranks; a row's S*), so no thread
// count changes a bit.  The caller's values are only moved: equal values
// are interchangeable except -0 and +0, which the sort keeps in that order.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "sampling/correlation.h"
#include "sampling/parallel/blocks.h"
#include "sampling/parallel/workers.h"
#include "sampling/rng/seed.h"
#include "sampling/rng/step.h"
#include "sampling/stats/correlation_matrix.h"
#include "sampling/stats/select.h"
#include "sampling/summaries.h"

namespace {

using sampling::detail::block_range;
using sampling::detail::entry;
using sampling::detail::matrix_size;

// Rows a worker claims at a time, and what the steps cost on one thread
// (nanoseconds), from which the pool's rule decides whether helpers pay.
constexpr int row_block = 1 << 13;
constexpr double score_ns = 60.0;    // a normal quantile
constexpr double shuffle_ns = 10.0;  // a swap with a random place
constexpr double product_ns = 1.0;   // a product of E or of S M
constexpr double sort_ns = 4.0;      // a comparison of the sorts, of about n log2 n

// A row's S* value and the row, sorted together (a sort through the rows'
// indexes would fetch each value from afar): by value, ties by the row.
struct ranked_row {
    double key;
    uint32_t row;
    bool operator<(const ranked_row &o) const { return key < o.key || (key == o.key && row < o.row); }
};

// The arrays of one reordering: the caller's columns and the score matrix S
// (later S*), column j of each n values from j * n; the scores; and each
// rank worker's room for one column's ranks and sorted values.
struct reorder_work {
    double *columns;
    int n, k;
    std::vector<double> scores, s;
    std::vector<ranked_row> orders;
    std::vector<double> sorted;
    double *column(int j) { return columns + static_cast<size_t>(j) * static_cast<size_t>(n); }
    double *score_column(int j) { return s.data() + static_cast<size_t>(j) * static_cast<size_t>(n); }
};

// body(lo, hi) for each of the blocks, on as many workers as work of `ns`
// nanoseconds on one thread pays for (at most one a block).
template <typename Range>
void spread(double ns, int threads, block_range blocks, const Range &body) {
    const int workers = std::min(sampling::detail::workers_for(ns * 1e-9, threads), blocks.count());
    sampling::detail::spread_blocks(workers, blocks, body);
}

// A uniform integer in [0, range), 1 <= range <= 2^31: the top 32 bits of a
// step times range, a low part below 2^32 mod range drawn again.
uint32_t index_below(uint32_t range, uint64_t *state) {
    uint64_t m = (sampling::core::xorshift64(state) >> 32) * range;
    if (static_cast<uint32_t>(m) < range) {
        const uint32_t least = static_cast<uint32_t>(0u - range) % range;
        while (static_cast<uint32_t>(m) < least) m = (sampling::core::xorshift64(state) >> 32) * range;
    }
    return static_cast<uint32_t>(m >> 32);
}

// Column j of S: the scores in the order of column j's own shuffle.
void shuffle_scores(reorder_work &w, int j, uint64_t seed) {
    double *col = w.score_column(j);
    std::copy(w.scores.begin(), w.scores.end(), col);
    uint64_t state =
        sampling::detail::run_stream_start(seed, static_cast<uint64_t>(j) << SAMPLING_MODEL_STREAM_BITS);
    for (int i = w.n - 1; i > 0; --i)
        std::swap(col[i], col[index_below(static_cast<uint32_t>(i) + 1, &state)]);
}

// Row a of E above the diagonal, and its mirror: S_a . S_b / q, the
// products summed in row order.
void correlation_row(reorder_work &w, int a, double q, double *e) {
    const int k = w.k;
    const double *sa = w.score_column(a);
    e[entry(a, a, k)] = 1.0;
    for (int b = a + 1; b < k; ++b) {
        const double *sb = w.score_column(b);
        double sum = 0.0;
        for (int i = 0; i < w.n; ++i) sum += sa[i] * sb[i];
        e[entry(a, b, k)] = e[entry(b, a, k)] = sum / q;
    }
}

// M = F^-T P^T by back substitution, column by column (f null: M = P^T).
std::vector<double> transform_of(const std::vector<double> &p, const double *f, int k) {
    std::vector<double> m(matrix_size(k), 0.0);
    for (int j = 0; j < k; ++j)
        for (int i = j; i >= 0; --i) {
            double s = p[entry(j, i, k)];
            if (f != nullptr) {
                for (int l = i + 1; l <= j; ++l) s -= f[entry(l, i, k)] * m[entry(l, j, k)];
                s /= f[entry(i, i, k)];
            }
            m[entry(i, j, k)] = s;
        }
    return m;
}

// Row i of S becomes row i of S M, in place: column j from the columns up
// to it, last column first, so each reads S's own values.
void transform_row(reorder_work &w, const std::vector<double> &m, int i) {
    const int k = w.k;
    for (int j = k - 1; j >= 0; --j) {
        double sum = 0.0;
        for (int l = 0; l <= j; ++l) sum += w.score_column(l)[i] * m[entry(l, j, k)];
        w.score_column(j)[i] = sum;
    }
}

// The values' order: ascending, -0 before +0 (no NaN here).
struct value_before {
    bool operator()(double a, double b) const {
        return a < b || (a == b && std::signbit(a) && !std::signbit(b));
    }
};

// Column j's values put in the ranks of S*'s column j.
void place_in_ranks(reorder_work &w, int j, ranked_row *order, double *sorted) {
    const size_t n = static_cast<size_t>(w.n);
    const double *key = w.score_column(j);
    double *col = w.column(j);
    for (size_t i = 0; i < n; ++i) order[i] = {key[i], static_cast<uint32_t>(i)};
    std::sort(order, order + n);
    std::copy(col, col + n, sorted);
    std::sort(sorted, sorted + n, value_before{});
    for (size_t r = 0; r < n; ++r) col[order[r].row] = sorted[r];
}

// Steps 1 to 5 on n >= 2 rows and k >= 2 columns, p the target's factor.
// Throws std::bad_alloc (before any column is written) when its memory
// cannot be had.
void reorder(reorder_work &w, const std::vector<double> &p, uint64_t seed, int threads) {
    const int n = w.n, k = w.k;
    const double nk = static_cast<double>(n) * k, pairs = nk * (k + 1) * 0.5;
    const double sort_work = nk * 2.0 * std::log2(static_cast<double>(n)) * sort_ns;
    const int rank_workers = std::min(sampling::detail::workers_for(sort_work * 1e-9, threads), k);
    w.scores.resize(static_cast<size_t>(n));
    w.s.resize(static_cast<size_t>(nk));
    w.orders.resize(static_cast<size_t>(n) * static_cast<size_t>(rank_workers));
    w.sorted.resize(static_cast<size_t>(n) * static_cast<size_t>(rank_workers));
    std::vector<double> e(matrix_size(k));

    const double rows = static_cast<double>(n) + 1.0;
    spread(n * 0.5 * score_ns, threads, {0, (n + 1) / 2, row_block}, [&w, rows](int lo, int hi) {
        for (int i = lo; i < hi; ++i) {
            const double a = sampling_normal_quantile((i + 1) / rows);
            w.scores[static_cast<size_t>(w.n - 1 - i)] = -a;
            w.scores[static_cast<size_t>(i)] = a;  // the middle one of odd n: +0
        }
    });
    double q = 0.0;
    for (double a : w.scores) q += a * a;
    spread(nk * shuffle_ns, threads, {0, k, 1}, [&w, seed](int lo, int hi) {
        for (int j = lo; j < hi; ++j) shuffle_scores(w, j, seed);
    });
    spread(pairs * product_ns, threads, {0, k, 1}, [&w, q, &e](int lo, int hi) {
        for (int a = lo; a < hi; ++a) correlation_row(w, a, q, e.data());
    });
    const bool corrected = sampling::detail::cholesky_in_place(e.data(), k);
    const std::vector<double> m = transform_of(p, corrected ? e.data() : nullptr, k);
    spread(pairs * product_ns, threads, {0, n, row_block}, [&w, &m](int lo, int hi) {
        for (int i = lo; i < hi; ++i) transform_row(w, m, i);
    });
    sampling::detail::run_blocks(rank_workers, {0, k, 1}, [&w](int index, const auto &claim) {
        ranked_row *order = w.orders.data() + static_cast<size_t>(index) * static_cast<size_t>(w.n);
        double *sorted = w.sorted.data() + static_cast<size_t>(index) * static_cast<size_t>(w.n);
        claim([&w, order, sorted](int lo, int hi) {
            for (int j = lo; j < hi; ++j) place_in_ranks(w, j, order, sorted);
        });
    });
}

}  // namespace

extern "C" int array_rank_reorder(double *columns, int n, int k, const double *rank_correlation,
                                  uint64_t seed, int threads) {
    if (rank_correlation == nullptr || (columns == nullptr && n > 0)) return SAMPLING_ERROR_NULL;
    if (n < 0 || k < 1) return SAMPLING_ERROR_COUNT;
    try {
        std::vector<double> p;
        const int status = sampling::detail::scores_factor(rank_correlation, k, p);
        if (status != SAMPLING_OK) return status;
        reorder_work w{columns, n, k, {}, {}, {}, {}};
        for (int j = 0; j < k; ++j)
            if (sampling::detail::holds_nan(w.column(j), n)) return SAMPLING_ERROR_NAN;
        if (n < 2 || k < 2) return SAMPLING_OK;
        if (static_cast<uint64_t>(n) * static_cast<uint64_t>(k) > SIZE_MAX / sizeof(double))
            return SAMPLING_ERROR_RESOURCES;
        reorder(w, p, seed, sampling::detail::call_threads(threads));
    } catch (const std::bad_alloc &) {
        return SAMPLING_ERROR_RESOURCES;
    }
    return SAMPLING_OK;
}
