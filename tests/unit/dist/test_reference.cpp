// Every family's cdf, sf, pdf and quantile against tests/data/dist_reference.txt,
// exact values from tests/scripts/dist_reference.py (mpmath at 50 digits) at
// points across the body and both tails and at parameters near the ends of
// their domains.  The goals: cdf, sf and pdf within 1e-13 relative where the
// exact value is at least 1e-300, within 1e-13 * 1e-300 absolute below that,
// and exactly 0 where it is below half the smallest subnormal; quantiles
// within 1e-12 relative (1e-12 * 1e-300 absolute below 1e-300, where the
// smallest subnormal is as good an answer as 0), and those of the counts,
// Bernoulli and discrete exact.  A row may carry an allowance, added to its
// goal: the error of the library's formula rounding the argument of a
// special function to a double (the normal family's standard score far in
// the tails; the table's header says how it is computed).  The same goals
// hold under SAMPLING_SYSTEM_MATH.  The worst error of each family and
// operation goes to the test's output, for bench/dist_accuracy_peers.py and
// the docs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dist_makers.h"
#include "family_registry.h"
#include "sampling/sampling.h"

namespace {

using sampling::detail::families;
using sampling::detail::family_named;

using sampling::detail::dist_makers;

// ---- The table -----------------------------------------------------------------
using operation = double (*)(const sampling_dist *, double);

struct op_entry {
    const char *name;
    operation op;
    double tolerance;  // relative
};

constexpr op_entry operations[] = {
    {"cdf", dist_cdf, 1e-13},
    {"sf", dist_sf, 1e-13},
    {"pdf", dist_pdf, 1e-13},
    {"quantile", dist_quantile, 1e-12},
};

const op_entry *find_operation(const std::string &name) {
    for (const op_entry &o : operations)
        if (name == o.name) return &o;
    return nullptr;
}

struct row {
    std::string line;
    std::string family;
    std::vector<double> params;  // discrete: k, its values, its weights
    const op_entry *op = nullptr;
    double x = 0.0, want = 0.0;
    double tolerance = 0.0;  // the operation's goal and the row's allowance
};

// strtod, not stod: stod refuses the subnormals (ERANGE).  Reads "inf" too.
double number_of(const std::string &word) {
    char *end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0') throw std::invalid_argument(word);
    return v;
}

// family params... op x value [allowance]; false for a line that is none.
bool parse(const std::string &line, row &r) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    size_t at = 1;
    while (at < words.size() && find_operation(words[at]) == nullptr) ++at;
    if (words.empty() || at + 3 > words.size() || at + 4 < words.size()) return false;
    r.line = line;
    r.family = words[0];
    r.op = find_operation(words[at]);
    try {
        for (size_t i = 1; i < at; ++i) r.params.push_back(number_of(words[i]));
        r.x = number_of(words[at + 1]);
        r.want = number_of(words[at + 2]);
        r.tolerance = r.op->tolerance + (at + 4 == words.size() ? number_of(words[at + 3]) : 0.0);
    } catch (const std::exception &) {
        return false;
    }
    const sampling::detail::family *f = sampling::detail::find_family(r.family);
    return f != nullptr && sampling::detail::params_fit(*f, r.params.data(), r.params.size());
}

std::vector<row> read_table(std::vector<std::string> &bad) {
    std::ifstream in(SAMPLING_DIST_REFERENCE);
    std::vector<row> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        row r;
        if (parse(line, r))
            rows.push_back(std::move(r));
        else
            bad.push_back(line);
    }
    return rows;
}

// ---- The goals -------------------------------------------------------------------
// Below this the relative goal gives way to an absolute one (the exact value
// is then a subnormal or nearly).
constexpr double relative_floor = 1e-300;

// The counts' quantiles are values of the support: exact.
bool exact_row(const row &r) {
    static const char *const counts[] = {"discrete", "bernoulli", "poisson", "binomial"};
    if (std::string(r.op->name) != "quantile") return false;
    for (const char *c : counts)
        if (r.family == c) return true;
    return false;
}

// The error the row's goal bounds: relative to the exact value, or to
// relative_floor below it; 0 or +inf for the rows that must be met exactly
// (infinities, the counts' quantiles, and the zeros of cdf, sf and pdf).
double error_of(const row &r, double got) {
    if (std::isnan(got)) return std::numeric_limits<double>::infinity();
    const bool zero = r.want == 0.0 && std::string(r.op->name) != "quantile";
    if (zero || std::isinf(r.want) || exact_row(r))
        return got == r.want ? 0.0 : std::numeric_limits<double>::infinity();
    return std::fabs(got - r.want) / std::fmax(std::fabs(r.want), relative_floor);
}

struct worst {
    double error = 0.0;
    int rows = 0;
    std::string where;
};

std::string arguments(const row &r) {
    std::ostringstream s;
    s.precision(17);
    s << r.family << "(";
    for (size_t i = 0; i < r.params.size(); ++i) s << (i ? ", " : "") << r.params[i];
    s << ") " << r.op->name << " at " << r.x;
    return s.str();
}

TEST(DistReference, EveryFamilyMeetsItsGoalsAgainstMpmath) {
    std::vector<std::string> bad;
    const std::vector<row> rows = read_table(bad);
    ASSERT_GT(rows.size(), 1000u) << "cannot read " << SAMPLING_DIST_REFERENCE;
    EXPECT_TRUE(bad.empty()) << bad.size() << " lines are not rows, the first: " << bad.front();

    std::map<std::pair<std::string, std::string>, worst> worsts;
    int failures = 0;
    for (const row &r : rows) {
        const size_t number = static_cast<size_t>(&family_named(r.family) - families().data());
        const sampling_dist d = dist_makers[number](r.params.data());
        const double got = r.op->op(&d, r.x);
        const double error = error_of(r, got);
        worst &w = worsts[{r.family, r.op->name}];
        ++w.rows;
        if (error > w.error || w.where.empty()) {
            w.error = error;
            w.where = arguments(r);
        }
        if (error <= r.tolerance) continue;
        if (++failures <= 60)
            ADD_FAILURE() << std::setprecision(17) << arguments(r) << ": got " << got << ", want " << r.want
                          << ", error " << error << " > " << r.tolerance << "\n  row: " << r.line;
    }
    EXPECT_EQ(failures, 0) << failures << " of " << rows.size()
                           << " rows miss their goal (the first 60 above)";

    // The worst error of each family and operation: relative (to 1e-300
    // below it); the exact rows count 0 met and inf missed.
    std::cout << "worst family op error rows where\n";
    for (const auto &[key, w] : worsts) {
        char error[32];
        std::snprintf(error, sizeof error, "%.3g", w.error);
        std::cout << "worst " << key.first << " " << key.second << " " << error << " " << w.rows << " "
                  << w.where << "\n";
    }
}

}  // namespace
