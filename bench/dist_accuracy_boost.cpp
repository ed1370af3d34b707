// Boost.Math's distributions at the points of tests/data/dist_reference.txt,
// for bench/dist_accuracy_peers.py, which puts their errors beside the
// library's and SciPy's.
//
// Reads lines `family op x params...` on standard input (the script
// writes them from the table) and prints one value a line, as %.17g, or
// "nan" where Boost has no such family or gives up.  Each family is Boost's
// with the parameters the library's draw forms (the 90% interval's mean and
// sigma, the logs of `to`'s bounds, PERT's and the rule of succession's
// shapes): its cdf, cdf(complement(...)), pdf and quantile.  PERT is Boost's
// beta on [low, high], as a user would write it.  Boost's default policy,
// with errors giving NaN or infinities instead of exceptions, and the counts'
// quantiles rounded up: the smallest count whose cdf reaches p, as the
// library's.
#include <boost/math/distributions/bernoulli.hpp>
#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <boost/math/distributions/uniform.hpp>
#include <boost/math/distributions/weibull.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "sampling/draws/elicited.h"
#include "sampling/draws/gamma.h"
#include "sampling/draws/location_scale.h"
#include "sampling/math/draw_math.h"

namespace {

namespace bm = boost::math;
namespace core = sampling::core;

using policy = bm::policies::policy<bm::policies::domain_error<bm::policies::ignore_error>,
                                    bm::policies::overflow_error<bm::policies::ignore_error>,
                                    bm::policies::evaluation_error<bm::policies::ignore_error>,
                                    bm::policies::pole_error<bm::policies::ignore_error>,
                                    bm::policies::discrete_quantile<bm::policies::integer_round_up>>;

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// One operation of a Boost distribution; x is the probability for the quantile.
template <class Distribution>
double apply(const Distribution &d, const std::string &op, double x) {
    if (op == "cdf") return bm::cdf(d, x);
    if (op == "sf") return bm::cdf(bm::complement(d, x));
    if (op == "pdf") return bm::pdf(d, x);
    if (op == "quantile") return bm::quantile(d, x);
    return not_a_number;
}

// A beta on [low, low + width], as a user of Boost writes PERT.
double scaled_beta(double a, double b, double low, double width, const std::string &op, double x) {
    const bm::beta_distribution<double, policy> d(a, b);
    if (op == "quantile") return low + width * bm::quantile(d, x);
    const double u = (x - low) / width;
    if (u < 0.0) return op == "sf" ? 1.0 : 0.0;
    if (u > 1.0) return op == "cdf" ? 1.0 : 0.0;
    return op == "pdf" ? bm::pdf(d, u) / width : apply(d, op, u);
}

double normal(double mean, double sigma, const std::string &op, double x) {
    return apply(bm::normal_distribution<double, policy>(mean, sigma), op, x);
}

double lognormal(double mean, double sigma, const std::string &op, double x) {
    return apply(bm::lognormal_distribution<double, policy>(mean, sigma), op, x);
}

double evaluate(const std::string &family, const std::vector<double> &p, const std::string &op, double x) {
    if (family == "unit_uniform") return apply(bm::uniform_distribution<double, policy>(0.0, 1.0), op, x);
    if (family == "uniform") return apply(bm::uniform_distribution<double, policy>(p[0], p[1]), op, x);
    if (family == "unit_normal") return normal(0.0, 1.0, op, x);
    if (family == "normal") return normal(p[0], p[1], op, x);
    if (family == "lognormal") return lognormal(p[0], p[1], op, x);
    if (family == "normal_from_90_ci")
        return normal(core::ci90_mean(p[0], p[1]), core::ci90_sigma(p[0], p[1]), op, x);
    if (family == "to") {
        const double low = sampling::math::draw_log(p[0]), high = sampling::math::draw_log(p[1]);
        return lognormal(core::ci90_mean(low, high), core::ci90_sigma(low, high), op, x);
    }
    if (family == "gamma") return apply(bm::gamma_distribution<double, policy>(p[0], 1.0), op, x);
    if (family == "beta") return scaled_beta(p[0], p[1], 0.0, 1.0, op, x);
    if (family == "laplace")
        return scaled_beta(core::laplace_first_shape(p[0]), core::laplace_second_shape(p[1]), 0.0, 1.0, op,
                           x);
    if (family == "pert") {
        const core::pert_shapes s = core::pert_setup(p[0], p[1], p[2]);
        return scaled_beta(s.alpha, s.beta, p[0], p[2] - p[0], op, x);
    }
    if (family == "triangular")
        return apply(bm::triangular_distribution<double, policy>(p[0], p[1], p[2]), op, x);
    if (family == "bernoulli") return apply(bm::bernoulli_distribution<double, policy>(p[0]), op, x);
    if (family == "exponential") return apply(bm::exponential_distribution<double, policy>(p[0]), op, x);
    if (family == "weibull") return apply(bm::weibull_distribution<double, policy>(p[0], p[1]), op, x);
    if (family == "poisson") return apply(bm::poisson_distribution<double, policy>(p[0]), op, x);
    if (family == "binomial") return apply(bm::binomial_distribution<double, policy>(p[0], p[1]), op, x);
    if (family == "student_t") return apply(bm::students_t_distribution<double, policy>(p[0]), op, x);
    return not_a_number;  // discrete: Boost.Math has none
}

bool is_count(const std::string &family) {
    return family == "bernoulli" || family == "poisson" || family == "binomial";
}

// Boost's value, NaN where it throws all the same.  Boost takes a count's
// argument as a real, and only on the support (Bernoulli's: 0 and 1): below
// it the cdf is 0, the sf 1 and the mass 0, above Bernoulli's the cdf 1 and
// the rest 0, and between counts the cdf and sf are those of the count below
// and the mass 0, as a user would write them.
double guarded(const std::string &family, const std::vector<double> &p, const std::string &op, double x) {
    try {
        if (is_count(family) && op != "quantile" && x < 0.0) return op == "sf" ? 1.0 : 0.0;
        if (family == "bernoulli" && op != "quantile" && x > 1.0) return op == "cdf" ? 1.0 : 0.0;
        if (is_count(family) && op != "quantile" && std::floor(x) != x)
            return op == "pdf" ? 0.0 : evaluate(family, p, op, std::floor(x));
        return evaluate(family, p, op, x);
    } catch (const std::exception &) {
        return not_a_number;
    }
}

}  // namespace

// The numbers of a line, "inf" among them (which operator>> does not read).
bool numbers_of(std::istringstream &fields, std::vector<double> &out) {
    for (std::string word; fields >> word;) {
        char *end = nullptr;
        out.push_back(std::strtod(word.c_str(), &end));
        if (*end != '\0') return false;
    }
    return true;
}

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::string family, op;
        std::vector<double> numbers;  // x, then the parameters
        fields >> family >> op;
        if (!numbers_of(fields, numbers) || numbers.empty()) {
            std::fprintf(stderr, "dist_accuracy_boost: not a row: %s\n", line.c_str());
            return 2;
        }
        const std::vector<double> params(numbers.begin() + 1, numbers.end());
        std::printf("%.17g\n", guarded(family, params, op, numbers[0]));
    }
    return 0;
}
