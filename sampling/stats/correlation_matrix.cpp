// correlation_matrix.cpp - the plain matrix functions of the correlated
// inputs, each in one fixed order of operations.
//
// The normal copula works on the correlation of normal scores: two normals
// with correlation r have the Spearman coefficient (6 / pi) asin(r / 2), so
// a rank correlation rho asks for r = 2 sin(pi rho / 6).  Both directions
// take the library's own sin and asin, never the system's libm.
//
// The Jacobi rotation is the classic one (Rutishauser's form): for the pair
// (p, q), theta = (a_qq - a_pp) / (2 a_pq), t = sign(theta) / (|theta| +
// sqrt(theta^2 + 1)) the tangent of the smaller angle that zeroes a_pq,
// c = 1 / sqrt(t^2 + 1), s = t c, tau = s / (1 + c); the skip rule bounds
// |theta| below 2^59, so theta^2 stays finite.
//
// The nearest correlation matrix is Higham's (2002) alternating projections
// with Dykstra's correction: from Y_0 = m with a unit diagonal (on the unit
// diagonal matrices the distance to m is the distance to Y_0 and a
// constant, so the answer is the same) and dS_0 = 0,
//     R = Y - dS,  X = P_S(R),  dS = X - R,  Y = P_U(X),
// P_S taking R's eigenvalues up to `floor` (V diag(max(l, floor)) V^T) and
// P_U setting the diagonal to 1.  The differences are measured by their
// largest entry, which no finite input can overflow.
#include "sampling/stats/correlation_matrix.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sampling/math/asin.h"
#include "sampling/math/math.h"
#include "sampling/status.h"

namespace sampling::detail {
namespace {

constexpr double pi_over_6 = 0x1.0c152382d7366p-1;    // pi / 6, rounded
constexpr double six_over_pi = 0x1.e8ec8a4aeacc4p+0;  // 6 / pi, rounded
constexpr double negligible_rotation = 0x1p-60;

double within_one(double x) { return std::min(1.0, std::max(-1.0, x)); }

// out = f(m) entry by entry off the diagonal (the upper triangle, mirrored),
// 1 on it.
template <typename F>
void convert(const double *m, int k, double *out, F f) {
    for (int i = 0; i < k; ++i) {
        out[entry(i, i, k)] = 1.0;
        for (int j = i + 1; j < k; ++j) out[entry(i, j, k)] = out[entry(j, i, k)] = f(m[entry(i, j, k)]);
    }
}

// One Jacobi rotation of the pair (p, q), p < q, applied to a (both
// triangles) and to the columns p and q of v.
void rotate(double *a, double *v, int k, int p, int q) {
    const double app = a[entry(p, p, k)], aqq = a[entry(q, q, k)], apq = a[entry(p, q, k)];
    const double theta = (aqq - app) / (2.0 * apq);
    const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
    const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c, tau = s / (1.0 + c);
    a[entry(p, p, k)] = app - t * apq;
    a[entry(q, q, k)] = aqq + t * apq;
    a[entry(p, q, k)] = a[entry(q, p, k)] = 0.0;
    for (int r = 0; r < k; ++r) {
        if (r != p && r != q) {
            const double g = a[entry(r, p, k)], h = a[entry(r, q, k)];
            a[entry(r, p, k)] = a[entry(p, r, k)] = g - s * (h + g * tau);
            a[entry(r, q, k)] = a[entry(q, r, k)] = h + s * (g - h * tau);
        }
        const double g = v[entry(r, p, k)], h = v[entry(r, q, k)];
        v[entry(r, p, k)] = g - s * (h + g * tau);
        v[entry(r, q, k)] = h + s * (g - h * tau);
    }
}

// The matrices Higham's iteration works on, k x k each.
struct nearest_work {
    std::vector<double> y, ds, r, x, scratch, vectors, values;
    explicit nearest_work(int k)
        : y(matrix_size(k)),
          ds(matrix_size(k)),
          r(matrix_size(k)),
          x(matrix_size(k)),
          scratch(matrix_size(k)),
          vectors(matrix_size(k)),
          values(static_cast<size_t>(k)) {}
};

// w.x = P_S(w.r): w.r's eigenvalues raised to `floor`, the upper triangle
// summed over the eigenvectors in order and mirrored.
void project_eigenvalues(nearest_work &w, int k, double floor) {
    std::copy(w.r.begin(), w.r.end(), w.scratch.begin());
    symmetric_eigen(w.scratch.data(), k, w.values.data(), w.vectors.data());
    for (double &l : w.values) l = std::max(l, floor);
    const double *v = w.vectors.data();
    for (int i = 0; i < k; ++i)
        for (int j = i; j < k; ++j) {
            double sum = 0.0;
            for (int m = 0; m < k; ++m)
                sum += v[entry(i, m, k)] * w.values[static_cast<size_t>(m)] * v[entry(j, m, k)];
            w.x[entry(i, j, k)] = w.x[entry(j, i, k)] = sum;
        }
}

// One iteration; returns whether it has converged: Y moved by at most the
// tolerance, and X's diagonal is within it of 1.
bool nearest_step(nearest_work &w, int k, double floor) {
    for (size_t e = 0; e < w.y.size(); ++e) w.r[e] = w.y[e] - w.ds[e];
    project_eigenvalues(w, k, floor);
    double moved = 0.0, off_unit = 0.0;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            const size_t e = entry(i, j, k);
            w.ds[e] = w.x[e] - w.r[e];
            const double next = i == j ? 1.0 : w.x[e];
            moved = std::max(moved, std::fabs(next - w.y[e]));
            if (i == j) off_unit = std::max(off_unit, std::fabs(w.x[e] - 1.0));
            w.y[e] = next;
        }
    return moved <= nearest_tolerance && off_unit <= nearest_tolerance;
}

// out = D^-1/2 X D^-1/2 with unit diagonal, or Y when X has a diagonal
// entry that is not positive.
void unit_diagonal(const nearest_work &w, int k, double *out) {
    for (int i = 0; i < k; ++i)
        if (!(w.x[entry(i, i, k)] > 0.0)) {
            std::copy(w.y.begin(), w.y.end(), out);
            return;
        }
    for (int i = 0; i < k; ++i) {
        out[entry(i, i, k)] = 1.0;
        const double di = std::sqrt(w.x[entry(i, i, k)]);
        for (int j = i + 1; j < k; ++j) {
            const double dj = std::sqrt(w.x[entry(j, j, k)]);
            out[entry(i, j, k)] = out[entry(j, i, k)] = within_one(w.x[entry(i, j, k)] / (di * dj));
        }
    }
}

}  // namespace

bool symmetric_within(const double *m, int k, double bound) {
    for (int i = 0; i < k; ++i)
        for (int j = i; j < k; ++j)
            if (!(m[entry(i, j, k)] == m[entry(j, i, k)] && std::fabs(m[entry(i, j, k)]) <= bound))
                return false;
    return true;
}

int check_rank_correlation(const double *m, int k) {
    if (!symmetric_within(m, k, 1.0)) return SAMPLING_ERROR_RANGE;
    for (int i = 0; i < k; ++i)
        if (m[entry(i, i, k)] != 1.0) return SAMPLING_ERROR_RANGE;
    return SAMPLING_OK;
}

double scores_of_rank(double rho) { return within_one(2.0 * math::sin(pi_over_6 * rho)); }

double rank_of_scores(double r) { return within_one(six_over_pi * math::asin(0.5 * r)); }

void scores_of_ranks(const double *m, int k, double *out) { convert(m, k, out, scores_of_rank); }

void ranks_of_scores(const double *m, int k, double *out) { convert(m, k, out, rank_of_scores); }

bool cholesky_in_place(double *a, int k) {
    for (int j = 0; j < k; ++j) {
        for (int i = j; i < k; ++i) {
            double s = a[entry(i, j, k)];
            for (int m = 0; m < j; ++m) s -= a[entry(i, m, k)] * a[entry(j, m, k)];
            if (i == j) {
                if (!(s > least_pivot * a[entry(j, j, k)])) return false;
                a[entry(j, j, k)] = std::sqrt(s);
            } else {
                a[entry(i, j, k)] = s / a[entry(j, j, k)];
            }
        }
        for (int i = 0; i < j; ++i) a[entry(i, j, k)] = 0.0;
    }
    return true;
}

int scores_factor(const double *rho, int k, std::vector<double> &l) {
    const int status = check_rank_correlation(rho, k);
    if (status != SAMPLING_OK) return status;
    l.resize(matrix_size(k));
    scores_of_ranks(rho, k, l.data());
    return cholesky_in_place(l.data(), k) ? SAMPLING_OK : SAMPLING_ERROR_NOT_POSITIVE_DEFINITE;
}

void symmetric_eigen(double *a, int k, double *values, double *vectors) {
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) vectors[entry(i, j, k)] = i == j ? 1.0 : 0.0;
    for (int sweep = 0; sweep < jacobi_most_sweeps; ++sweep) {
        bool rotated = false;
        for (int p = 0; p < k - 1; ++p)
            for (int q = p + 1; q < k; ++q) {
                const double bar =
                    negligible_rotation * (std::fabs(a[entry(p, p, k)]) + std::fabs(a[entry(q, q, k)]));
                if (std::fabs(a[entry(p, q, k)]) <= bar) continue;
                rotate(a, vectors, k, p, q);
                rotated = true;
            }
        if (!rotated) break;
    }
    for (int i = 0; i < k; ++i) values[i] = a[entry(i, i, k)];
}

void nearest_correlation(const double *m, int k, double floor, double *out) {
    nearest_work w(k);
    std::copy(m, m + w.y.size(), w.y.begin());
    for (int i = 0; i < k; ++i) w.y[entry(i, i, k)] = 1.0;
    for (int iteration = 0; iteration < nearest_most_iterations; ++iteration)
        if (nearest_step(w, k, floor)) break;
    unit_diagonal(w, k, out);
}

}  // namespace sampling::detail
