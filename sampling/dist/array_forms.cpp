// array_forms.cpp - distributions.h's array forms: one operation over an
// array, spread over threads where it pays.
//
// Each element is the scalar operation of its own argument, so which thread
// evaluates it changes no bit.  The calling thread evaluates the first
// elements itself, timing them, and takes helpers for the rest only when
// the time measured says they pay (parallel/workers.h).
#include <algorithm>
#include <chrono>

#include "sampling/distributions.h"
#include "sampling/parallel/blocks.h"
#include "sampling/parallel/workers.h"

namespace {

// Elements the calling thread times before it decides on helpers, and the
// block of elements a worker claims at a time.
constexpr int probe_elements = 64;
constexpr int block_elements = 1024;

using scalar_op = double (*)(const sampling_dist *, double);

void fill_by(scalar_op op, const sampling_dist *d, const double *x, double *out, int n, int threads) {
    if (n < 1 || x == nullptr || out == nullptr) return;
    threads = sampling::detail::call_threads(threads);
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const int first = std::min(n, probe_elements);
    for (int i = 0; i < first; ++i) out[i] = op(d, x[i]);
    if (first == n) return;
    const double each = std::chrono::duration<double>(clock::now() - start).count() / first;
    const int workers = sampling::detail::workers_for(each * (n - first), threads);
    sampling::detail::spread_blocks(workers, {first, n, block_elements}, [=](int lo, int hi) {
        for (int i = lo; i < hi; ++i) out[i] = op(d, x[i]);
    });
}

}  // namespace

extern "C" {

void dist_cdf_fill(const sampling_dist *d, const double *x, double *out, int n, int threads) {
    fill_by(dist_cdf, d, x, out, n, threads);
}
void dist_sf_fill(const sampling_dist *d, const double *x, double *out, int n, int threads) {
    fill_by(dist_sf, d, x, out, n, threads);
}
void dist_quantile_fill(const sampling_dist *d, const double *p, double *out, int n, int threads) {
    fill_by(dist_quantile, d, p, out, n, threads);
}
void dist_pdf_fill(const sampling_dist *d, const double *x, double *out, int n, int threads) {
    fill_by(dist_pdf, d, x, out, n, threads);
}

}  // extern "C"
