// family_registry.h - every family of the library's table
// (sampling/draws/families.h) by name, for the in-tree programs: the tests,
// the tools and the benchmarks.
//
// A family gives its name, its parameters' names and count, its
// description, and its public single draw and fill (sample_<name> and
// sample_fill_<name>) behind one signature each, the parameters as an
// array:
//
//   double draw(const double *params, uint64_t *seed)
//   void fill(const double *params, double *out, int n, int threads, uint64_t *seed)
//
// Discrete takes arrays: its params are k, then its k values, then its k
// weights (arity -1; discrete_params builds them).  The registry is
// constexpr, so a program that looks a family up in a constant expression
// calls the public function directly (the benchmarks do).
//
// Outside the library's layers on purpose: it includes the public interface,
// which no header of sampling/ may, and it is never installed.
#ifndef SAMPLING_TESTS_FAMILY_REGISTRY_H
#define SAMPLING_TESTS_FAMILY_REGISTRY_H

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sampling/draws/families.h"
#include "sampling/sampling.h"

namespace sampling::detail {

struct family {
    const char *name;
    int arity;                            // the doubles a draw takes; -1: discrete's 1 + 2k
    std::array<const char *, 4> params;   // their names (the first `arity`; discrete's three)
    const char *doc;
    double (*draw)(const double *params, uint64_t *seed);
    void (*fill)(const double *params, double *out, int n, int threads, uint64_t *seed);
};

namespace registry {

template <size_t N, auto Draw>
double draw_of(const double *p, uint64_t *seed) {
    return [&]<size_t... I>(std::index_sequence<I...>) {
        return Draw(p[I]..., seed);
    }(std::make_index_sequence<N>{});
}

template <size_t N, auto Fill>
void fill_of(const double *p, double *out, int n, int threads, uint64_t *seed) {
    [&]<size_t... I>(std::index_sequence<I...>) {
        Fill(p[I]..., out, n, threads, seed);
    }(std::make_index_sequence<N>{});
}

// Discrete's k, values and weights from its params; a k that is not a
// count of at least 1 passes as itself, with no arrays to read.
inline int arrays_count(const double *p) {
    return p[0] >= 1.0 && p[0] <= 1e9 ? static_cast<int>(p[0]) : p[0] < 0.0 ? -1 : 0;
}

template <auto Draw>
double arrays_draw(const double *p, uint64_t *seed) {
    const int k = arrays_count(p);
    return Draw(p + 1, p + 1 + (k > 0 ? k : 0), k, seed);
}

template <auto Fill>
void arrays_fill(const double *p, double *out, int n, int threads, uint64_t *seed) {
    const int k = arrays_count(p);
    Fill(p + 1, p + 1 + (k > 0 ? k : 0), k, out, n, threads, seed);
}

#define SAMPLING_REGISTRY_NAME(p) #p,
#define SAMPLING_REGISTRY_reals(name, doc, ...)                                                        \
    family{#name,                                                                                     \
           SAMPLING_FAMILY_COUNT(__VA_ARGS__),                                                        \
           {SAMPLING_FAMILY_EACH(SAMPLING_REGISTRY_NAME, __VA_ARGS__)},                               \
           doc,                                                                                       \
           draw_of<SAMPLING_FAMILY_COUNT(__VA_ARGS__), sample_##name>,                                \
           fill_of<SAMPLING_FAMILY_COUNT(__VA_ARGS__), sample_fill_##name>},
#define SAMPLING_REGISTRY_arrays(name, doc, ...)                                                       \
    family{#name,                                                                                     \
           -1,                                                                                        \
           {SAMPLING_FAMILY_EACH(SAMPLING_REGISTRY_NAME, __VA_ARGS__)},                               \
           doc,                                                                                       \
           arrays_draw<sample_##name>,                                                                \
           arrays_fill<sample_fill_##name>},
#define SAMPLING_REGISTRY_LINE(name, takes, fill, ns, doc, ...) \
    SAMPLING_REGISTRY_##takes(name, doc, __VA_ARGS__)

inline constexpr family table[] = {SAMPLING_FAMILIES(SAMPLING_REGISTRY_LINE)};

#undef SAMPLING_REGISTRY_LINE
#undef SAMPLING_REGISTRY_arrays
#undef SAMPLING_REGISTRY_reals
#undef SAMPLING_REGISTRY_NAME

}  // namespace registry

// Every family, in the table's order.
constexpr std::span<const family> families() { return registry::table; }

// The family of that name, or null.
constexpr const family *find_family(std::string_view name) {
    for (const family &f : families())
        if (name == f.name) return &f;
    return nullptr;
}

// The family of that name; no such family is an error (at compile time in
// a constant expression).
constexpr const family &family_named(std::string_view name) {
    const family *f = find_family(name);
    if (f == nullptr) throw std::invalid_argument("no family named " + std::string(name));
    return *f;
}

// Whether `count` params suit the family: its arity, or for discrete k
// and then k values and k weights.
constexpr bool params_fit(const family &f, const double *p, size_t count) {
    if (f.arity >= 0) return count == static_cast<size_t>(f.arity);
    return count >= 1 && p[0] >= 0.0 && count == 1 + 2 * static_cast<size_t>(p[0]);
}

// Discrete's params: k, the values, the weights.
inline std::vector<double> discrete_params(const std::vector<double> &values,
                                           const std::vector<double> &weights) {
    std::vector<double> p{static_cast<double>(values.size())};
    p.insert(p.end(), values.begin(), values.end());
    p.insert(p.end(), weights.begin(), weights.end());
    return p;
}

}  // namespace sampling::detail

#endif
