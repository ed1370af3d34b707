// samplers.h - the samplers Python sees: one for each line of the
// library's table of families (sampling/draws/families.h).
//
// A line gives the Python method's name (the family's), its single draw and
// fill of sampling.h, what a draw costs on one thread (ns, 0 when the fill
// weighs its work itself), a one-line description and the parameters' names.
// The parameters' types and the result's type come from the single draw's
// signature, so a sampler is bound the same way on sampling.State (scalar
// and size= through the fill) and on sampling.Inputs (one draw from every
// state).  A sampler without a fill gives `nullptr` as its fill: size= then
// draws one value after another on the calling thread, which is what the
// fill gives anyway.
//
// A family whose parameters are arrays (discrete's values and weights) or a
// callable (the mixture) does not fit a line and is bound by hand.
#ifndef SAMPLING_PYTHON_SAMPLERS_H
#define SAMPLING_PYTHON_SAMPLERS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "sampling/draws/families.h"
#include "sampling/sampling.h"

namespace sampling::python {

// The parts of a single draw's type R(P..., uint64_t *): its result and its
// parameters, P_I being param_t<Draw, I>.
template <typename Draw>
struct draw_signature;
template <typename R, typename... A>
struct draw_signature<R(A...)> {
    using result = R;
    using args = std::tuple<A...>;
    static constexpr size_t params = sizeof...(A) - 1;  // the last is the state
    static_assert(std::is_same_v<std::tuple_element_t<params, args>, uint64_t *>,
                  "a single draw takes the state last");
};
template <typename Draw, size_t I>
using param_t = std::tuple_element_t<I, typename draw_signature<Draw>::args>;

// One sampler: Draw is the single draw's function type (parameters, then
// the state), Fill the fill's (or std::nullptr_t), N the parameters.
template <typename Draw, typename Fill, size_t N>
struct sampler_line {
    const char *name;
    Draw *draw;
    Fill fill;
    double ns;
    const char *doc;
    std::array<const char *, N> params;
};

template <typename Draw, typename Fill, typename... Names>
constexpr auto line(const char *name, Draw *draw, Fill fill, double ns, const char *doc, Names... params) {
    static_assert(sizeof...(Names) == draw_signature<Draw>::params, "one name a parameter");
    return sampler_line<Draw, Fill, sizeof...(Names)>{name, draw, fill, ns, doc, {params...}};
}

// Calls visit(line) for every sampler, in the order of the table.
template <typename Visit>
void for_each_sampler(Visit &&visit) {
#define SAMPLING_PYTHON_LINE_reals(name, ns, doc, ...) \
    visit(line(#name, sample_##name, sample_fill_##name, ns, doc SAMPLING_FAMILY_STRINGS(__VA_ARGS__)));
#define SAMPLING_PYTHON_LINE_arrays(name, ns, doc, ...)
#define SAMPLING_PYTHON_LINE(name, takes, fill, ns, doc, ...) \
    SAMPLING_PYTHON_LINE_##takes(name, ns, doc, __VA_ARGS__)
    SAMPLING_FAMILIES(SAMPLING_PYTHON_LINE)
#undef SAMPLING_PYTHON_LINE
#undef SAMPLING_PYTHON_LINE_arrays
#undef SAMPLING_PYTHON_LINE_reals
}

// The descriptions of the families bound by hand, <name>_doc.
#define SAMPLING_PYTHON_DOC_reals(name, doc)
#define SAMPLING_PYTHON_DOC_arrays(name, doc) inline constexpr const char *name##_doc = doc;
#define SAMPLING_PYTHON_DOC(name, takes, fill, ns, doc, ...) SAMPLING_PYTHON_DOC_##takes(name, doc)
SAMPLING_FAMILIES(SAMPLING_PYTHON_DOC)
#undef SAMPLING_PYTHON_DOC
#undef SAMPLING_PYTHON_DOC_arrays
#undef SAMPLING_PYTHON_DOC_reals

}  // namespace sampling::python

#endif
