// The distributions' constructors behind the families' registry: the value
// of family i at parameters in the registry's array form (family_registry.h;
// discrete's k, values and weights), for the tests that table every family.
#ifndef SAMPLING_TESTS_DIST_MAKERS_H
#define SAMPLING_TESTS_DIST_MAKERS_H

#include <cstddef>
#include <utility>

#include "family_registry.h"
#include "sampling/sampling.h"

namespace sampling::detail {

namespace registry {

template <size_t N, auto Make>
sampling_dist made_of(const double *p) {
    return [&]<size_t... I>(std::index_sequence<I...>) { return Make(p[I]...); }
    (std::make_index_sequence<N>{});
}

template <auto Make>
sampling_dist made_of_arrays(const double *p) {
    const int k = arrays_count(p);
    return Make(p + 1, p + 1 + (k > 0 ? k : 0), k);
}

}  // namespace registry

#define SAMPLING_DIST_MAKER_reals(name, ...) registry::made_of<SAMPLING_FAMILY_COUNT(__VA_ARGS__), dist_##name>,
#define SAMPLING_DIST_MAKER_arrays(name, ...) registry::made_of_arrays<dist_##name>,
#define SAMPLING_DIST_MAKER(name, takes, fill, ns, doc, ...) SAMPLING_DIST_MAKER_##takes(name, __VA_ARGS__)
// dist_makers[i](p): family i's value, in the order of the registry.
constexpr sampling_dist (*const dist_makers[])(const double *) = {SAMPLING_FAMILIES(SAMPLING_DIST_MAKER)};
#undef SAMPLING_DIST_MAKER
#undef SAMPLING_DIST_MAKER_arrays
#undef SAMPLING_DIST_MAKER_reals
static_assert(sizeof dist_makers / sizeof dist_makers[0] == SAMPLING_DIST_METALOG,
              "the registry's families come before the metalog");

}  // namespace sampling::detail

#endif
