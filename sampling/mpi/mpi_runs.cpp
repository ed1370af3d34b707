// mpi_runs.cpp - sampling_mpi.h's model runs split over the ranks of a
// communicator.
//
// Each rank runs one contiguous slice of the simulations with sample_model;
// the slices are gathered to the root in index order (or, for the
// histogram, only their counts are added there).  Before anything runs, the
// ranks agree on one verdict in a single reduction, so a bad argument on
// any rank makes every rank return the same code.
#include "sampling/sampling_mpi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "sampling/model/checks.h"
#include "sampling/model/correlation.h"
#include "sampling/model/plans.h"

namespace {

struct slice {
    int lo, hi;
};

// Rank r's share of n simulations: [n*r/R, n*(r+1)/R).
slice slice_of(int n, int rank, int ranks) {
    auto at = [&](int r) { return static_cast<int>(static_cast<int64_t>(n) * r / ranks); };
    return {at(rank), at(rank + 1)};
}

uint64_t bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// The verdict on every rank: the largest local status, or, when all are
// fine, SAMPLING_ERROR_RANKS_DISAGREE if the shared arguments differ between
// ranks.  One MPI_MAX reduction over the statuses, the values and their
// complements (the largest complement is the complement of the smallest).
int agree(int status, std::initializer_list<uint64_t> shared, MPI_Comm comm) {
    std::vector<uint64_t> v{static_cast<uint64_t>(status)};
    for (uint64_t x : shared) v.insert(v.end(), {x, ~x});
    MPI_Allreduce(MPI_IN_PLACE, v.data(), static_cast<int>(v.size()), MPI_UINT64_T, MPI_MAX, comm);
    if (v[0] != SAMPLING_OK) return static_cast<int>(v[0]);
    for (size_t i = 1; i < v.size(); i += 2)
        if (v[i] != ~v[i + 1]) return SAMPLING_ERROR_RANKS_DISAGREE;
    return SAMPLING_OK;
}

struct place {
    int rank, ranks;
};

place where(MPI_Comm comm) {
    place p{};
    MPI_Comm_rank(comm, &p.rank);
    MPI_Comm_size(comm, &p.ranks);
    return p;
}

// The model of a run: exactly one of the four is given, or a described
// run with its own.
struct any_model {
    model_fn plain;
    model_rows_fn rows;
    input_model_fn inputs;
    input_model_rows_fn input_rows;
    const sample_run *described = nullptr;

    bool given() const {
        if (described != nullptr) return (described->model != nullptr) != (described->rows_model != nullptr);
        return plain != nullptr || rows != nullptr || inputs != nullptr || input_rows != nullptr;
    }
};

// A fingerprint of a correlation's labels and factor, for the ranks to
// compare (FNV-1a over their bits); 0 for none.
uint64_t fingerprint(const sample_correlation *c) {
    if (c == nullptr) return 0;
    uint64_t h = UINT64_C(0xcbf29ce484222325);
    auto mix = [&h](uint64_t x) { h = (h ^ x) * UINT64_C(0x100000001b3); };
    mix(static_cast<uint64_t>(c->k));
    for (uint32_t label : c->labels) mix(label);
    for (double x : c->factor) mix(bits(x));
    return h;
}

// Runs this rank's slice of rows of k into `mine`; returns the run's code
// (an input model's run can fail while it runs: a bad label, no memory).
int run_slice(const any_model &m, void *context, int k, uint64_t seed, uint64_t first, slice s, double *mine,
              int threads) {
    const uint64_t from = first + static_cast<uint64_t>(s.lo);
    const int count = s.hi - s.lo;
    if (m.described != nullptr) {
        sample_run slice_run = *m.described;
        slice_run.first = from;
        return sample_run_model(&slice_run, mine, count);
    }
    if (m.plain != nullptr) return sample_model(m.plain, context, seed, from, mine, count, threads);
    if (m.rows != nullptr) return sample_model_rows(m.rows, context, k, seed, from, mine, count, threads);
    if (m.inputs != nullptr) return sample_model_inputs(m.inputs, context, seed, from, mine, count, threads);
    return sample_model_inputs_rows(m.input_rows, context, k, seed, from, mine, count, threads);
}

int run_gathered(const any_model &m, void *context, int k, uint64_t seed, uint64_t first, double *out, int n,
                 int threads, int root, MPI_Comm comm) {
    const place at = where(comm);
    const bool is_root = at.rank == root;
    int status = k < 1 ? SAMPLING_ERROR_COUNT
                       : sampling::detail::check_model_run(m.given(), !is_root || out != nullptr, first, n);
    if (status == SAMPLING_OK && (root < 0 || root >= at.ranks)) status = SAMPLING_ERROR_RANGE;
    const sample_run *d = m.described;
    if (status == SAMPLING_OK && d != nullptr) status = sampling::detail::check_plan(d->plan, d->plan_size);
    if (status == SAMPLING_OK && d != nullptr && d->watch != nullptr) status = SAMPLING_ERROR_UNSUPPORTED;
    const slice mine = status == SAMPLING_OK ? slice_of(n, at.rank, at.ranks) : slice{0, 0};
    const size_t width = static_cast<size_t>(std::max(k, 1));
    std::vector<double> local;
    std::vector<int> counts, displs;
    try {
        if (!is_root) local.resize(static_cast<size_t>(mine.hi - mine.lo) * width);
        if (is_root)
            counts.resize(static_cast<size_t>(at.ranks)), displs.resize(static_cast<size_t>(at.ranks));
    } catch (const std::bad_alloc &) {
        if (status == SAMPLING_OK) status = SAMPLING_ERROR_RESOURCES;
    }
    const bool planned = d != nullptr && status == SAMPLING_OK;
    status = agree(status,
                   {seed, first, static_cast<uint64_t>(n), static_cast<uint64_t>(k), static_cast<uint64_t>(root),
                    planned ? static_cast<uint64_t>(d->plan) : 0, planned ? static_cast<uint64_t>(d->plan_size) : 0,
                    planned ? fingerprint(d->correlation) : 0},
                   comm);
    if (status != SAMPLING_OK || n == 0) return status;

    double *slice_out = is_root ? out + static_cast<size_t>(mine.lo) * width : local.data();
    int ran = run_slice(m, context, k, seed, first, mine, slice_out, threads);

    // Rows of k doubles as one type, so counts stay within int for any k.
    MPI_Datatype row;
    MPI_Type_contiguous(k, MPI_DOUBLE, &row);
    MPI_Type_commit(&row);
    if (is_root) {
        for (int r = 0; r < at.ranks; ++r) {
            const slice s = slice_of(n, r, at.ranks);
            counts[static_cast<size_t>(r)] = s.hi - s.lo;
            displs[static_cast<size_t>(r)] = s.lo;
        }
        MPI_Gatherv(MPI_IN_PLACE, 0, row, out, counts.data(), displs.data(), row, root, comm);
    } else {
        MPI_Gatherv(slice_out, mine.hi - mine.lo, row, nullptr, nullptr, nullptr, row, root, comm);
    }
    MPI_Type_free(&row);
    // What went wrong while a slice ran, on every rank.
    MPI_Allreduce(MPI_IN_PLACE, &ran, 1, MPI_INT, MPI_MAX, comm);
    return ran;
}

// Simulations a rank runs at a time for the histogram: 8 MB of outcomes.
constexpr int histogram_block = 1 << 20;

}  // namespace

extern "C" {

int sample_model_mpi(model_fn model, void *context, uint64_t seed, uint64_t first, double *out, int n,
                     int threads, int root, MPI_Comm comm) {
    return run_gathered({model, nullptr, nullptr, nullptr}, context, 1, seed, first, out, n, threads, root,
                        comm);
}

int sample_model_rows_mpi(model_rows_fn model, void *context, int k, uint64_t seed, uint64_t first,
                          double *out, int n, int threads, int root, MPI_Comm comm) {
    return run_gathered({nullptr, model, nullptr, nullptr}, context, k, seed, first, out, n, threads, root,
                        comm);
}

int sample_model_inputs_mpi(input_model_fn model, void *context, uint64_t seed, uint64_t first, double *out,
                            int n, int threads, int root, MPI_Comm comm) {
    return run_gathered({nullptr, nullptr, model, nullptr}, context, 1, seed, first, out, n, threads, root,
                        comm);
}

int sample_model_inputs_rows_mpi(input_model_rows_fn model, void *context, int k, uint64_t seed,
                                 uint64_t first, double *out, int n, int threads, int root, MPI_Comm comm) {
    return run_gathered({nullptr, nullptr, nullptr, model}, context, k, seed, first, out, n, threads, root,
                        comm);
}

int sample_run_mpi(const sample_run *run, double *out, int n, int root, MPI_Comm comm) {
    // A null run still takes part in the ranks' verdict, as a run without a model.
    sample_run none;
    sample_run_init(&none);
    const sample_run *r = run != nullptr ? run : &none;
    any_model m{nullptr, nullptr, nullptr, nullptr, r};
    const int k = r->model != nullptr ? 1 : r->k;
    return run_gathered(m, r->context, k, r->seed, r->first, out, n, r->threads, root, comm);
}

int sample_model_histogram_mpi(model_fn model, void *context, uint64_t seed, uint64_t first, int n,
                               int threads, double low, double high, int bins, uint64_t *counts,
                               uint64_t *left_out, int root, MPI_Comm comm) {
    const place at = where(comm);
    const bool is_root = at.rank == root;
    int status = sampling::detail::check_model_run(model != nullptr, true, first, n);
    if (status == SAMPLING_OK && (root < 0 || root >= at.ranks)) status = SAMPLING_ERROR_RANGE;
    if (status == SAMPLING_OK && bins < 1) status = SAMPLING_ERROR_COUNT;
    if (status == SAMPLING_OK && is_root && counts == nullptr) status = SAMPLING_ERROR_NULL;
    const slice mine = status == SAMPLING_OK ? slice_of(n, at.rank, at.ranks) : slice{0, 0};
    // This rank's counts, with the values left out after them.
    std::vector<uint64_t> tally, block_counts, total;
    std::vector<double> block;
    try {
        if (status == SAMPLING_OK) {
            tally.assign(static_cast<size_t>(bins) + 1, 0);
            block_counts.resize(static_cast<size_t>(bins));
            block.resize(static_cast<size_t>(std::min(histogram_block, mine.hi - mine.lo)));
            if (is_root) total.resize(tally.size());
        }
    } catch (const std::bad_alloc &) {
        status = SAMPLING_ERROR_RESOURCES;
    }
    // The bounds' verdict is array_histogram's own, on no values.
    if (status == SAMPLING_OK)
        status = array_histogram(nullptr, 0, low, high, bins, block_counts.data(), nullptr);
    status = agree(status,
                   {seed, first, static_cast<uint64_t>(n), bits(low), bits(high), static_cast<uint64_t>(bins),
                    static_cast<uint64_t>(root)},
                   comm);
    if (status != SAMPLING_OK) return status;

    for (int lo = mine.lo; lo < mine.hi; lo += histogram_block) {
        const int m = std::min(histogram_block, mine.hi - lo);
        sample_model(model, context, seed, first + static_cast<uint64_t>(lo), block.data(), m, threads);
        uint64_t outside = 0;
        array_histogram(block.data(), m, low, high, bins, block_counts.data(), &outside);
        for (int b = 0; b < bins; ++b) tally[static_cast<size_t>(b)] += block_counts[static_cast<size_t>(b)];
        tally[static_cast<size_t>(bins)] += outside;
    }
    MPI_Reduce(tally.data(), is_root ? total.data() : nullptr, bins + 1, MPI_UINT64_T, MPI_SUM, root, comm);
    if (is_root) {
        std::copy(total.begin(), total.begin() + bins, counts);
        if (left_out != nullptr) *left_out = total[static_cast<size_t>(bins)];
    }
    return SAMPLING_OK;
}

}  // extern "C"
