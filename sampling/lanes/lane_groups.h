// lane_groups.h - lanes held as two vectors of the vector unit's width, side
// by side: the lanes' type where one vector of work is too short a chain to
// keep the unit busy.
//
// Internal, for vector.h.  A draw's formula is one long chain of dependent
// operations (a logarithm, a sine, a square root).  On AVX2 the chain of one
// vector of four lanes is longer than the processor can look ahead, and its
// arithmetic units wait; two vectors, each operation applied to both side by
// side, put two independent chains into the same stretch of instructions
// (measured on an AVX2-only EPYC: a normal fill 15% faster, a lognormal
// one 24%).
// The operations are the same IEEE-754 operations on every lane, so the
// values are the single draws' bits whatever the grouping.
//
// The compiler's own vectors wider than the unit would do the same on paper,
// but it keeps them in memory between operations.  A struct of two native
// vectors stays in registers, provided no aggregate of it is a const local:
// GCC does not split a const aggregate into registers (the lanes' math
// declares such locals without const for that reason).
#ifndef SAMPLING_LANES_LANE_GROUPS_H
#define SAMPLING_LANES_LANE_GROUPS_H

#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace sampling {
namespace {

// Two vectors V: lanes [0, width) in the first, [width, 2 width) in the second.
template <class V>
struct vector_pair {
    using lane_type = std::remove_cvref_t<decltype(V{}[0])>;
    static constexpr int width = static_cast<int>(sizeof(V) / sizeof(lane_type));
    V first, second;

    // Lane k, to read or to set.
    struct lane_ref {
        vector_pair &v;
        int k;
        operator lane_type() const { return k < width ? v.first[k] : v.second[k - width]; }
        lane_ref &operator=(lane_type x) {
            if (k < width)
                v.first[k] = x;
            else
                v.second[k - width] = x;
            return *this;
        }
    };
    lane_type operator[](int k) const { return k < width ? first[k] : second[k - width]; }
    lane_ref operator[](int k) { return {*this, k}; }
};

template <class T>
struct is_vector_pair : std::false_type {};
template <class V>
struct is_vector_pair<vector_pair<V>> : std::true_type {};

// The signed integer vector as wide as V: what a comparison of V gives (the
// compilers differ on its element type's name, so it is made one type here).
template <int Bytes>
struct mask_by_size;
template <>
struct mask_by_size<16> {
    using type = int64_t __attribute__((vector_size(16)));
};
template <>
struct mask_by_size<32> {
    using type = int64_t __attribute__((vector_size(32)));
};
template <class V>
using mask_of = typename mask_by_size<sizeof(V)>::type;

// f of each vector of a pair (and of a second pair beside it).
template <class V, class F>
auto each_vector(vector_pair<V> a, F f) {
    return vector_pair<std::remove_cvref_t<decltype(f(a.first))>>{f(a.first), f(a.second)};
}
template <class V, class F>
auto each_vector(vector_pair<V> a, vector_pair<V> b, F f) {
    return vector_pair<std::remove_cvref_t<decltype(f(a.first, b.first))>>{f(a.first, b.first),
                                                                           f(a.second, b.second)};
}

template <class S>
constexpr bool is_scalar = std::is_arithmetic_v<S>;

// The compiler's vector operators, vector by vector: a pair with a pair and
// with a scalar on either side.  `result` turns each vector's result into
// the pair's element type (the identity but for comparisons).
#define SAMPLING_PAIR_OPERATOR(op, result)                                 \
    template <class V>                                                     \
    auto operator op(vector_pair<V> a, vector_pair<V> b) {                 \
        return each_vector(a, b, [](V x, V y) { return result(x op y); }); \
    }                                                                      \
    template <class V, class S, std::enable_if_t<is_scalar<S>, int> = 0>   \
    auto operator op(vector_pair<V> a, S b) {                              \
        return each_vector(a, [b](V x) { return result(x op b); });        \
    }                                                                      \
    template <class V, class S, std::enable_if_t<is_scalar<S>, int> = 0>   \
    auto operator op(S a, vector_pair<V> b) {                              \
        return each_vector(b, [a](V y) { return result(a op y); });        \
    }
#define SAMPLING_AS_IS(x) (x)
#define SAMPLING_AS_MASK(x) ((mask_of<V>)(x))
SAMPLING_PAIR_OPERATOR(+, SAMPLING_AS_IS)
SAMPLING_PAIR_OPERATOR(-, SAMPLING_AS_IS)
SAMPLING_PAIR_OPERATOR(*, SAMPLING_AS_IS)
SAMPLING_PAIR_OPERATOR(/, SAMPLING_AS_IS)
SAMPLING_PAIR_OPERATOR(&, SAMPLING_AS_IS)
SAMPLING_PAIR_OPERATOR(|, SAMPLING_AS_IS)
SAMPLING_PAIR_OPERATOR(^, SAMPLING_AS_IS)
SAMPLING_PAIR_OPERATOR(<<, SAMPLING_AS_IS)
SAMPLING_PAIR_OPERATOR(>>, SAMPLING_AS_IS)
SAMPLING_PAIR_OPERATOR(<, SAMPLING_AS_MASK)
SAMPLING_PAIR_OPERATOR(<=, SAMPLING_AS_MASK)
SAMPLING_PAIR_OPERATOR(>, SAMPLING_AS_MASK)
SAMPLING_PAIR_OPERATOR(>=, SAMPLING_AS_MASK)
SAMPLING_PAIR_OPERATOR(==, SAMPLING_AS_MASK)
SAMPLING_PAIR_OPERATOR(!=, SAMPLING_AS_MASK)
#undef SAMPLING_AS_MASK
#undef SAMPLING_AS_IS
#undef SAMPLING_PAIR_OPERATOR

#define SAMPLING_PAIR_ASSIGNMENT(op)                                \
    template <class V, class B>                                     \
    vector_pair<V> &operator op##=(vector_pair<V> &a, const B &b) { \
        a = a op b;                                                 \
        return a;                                                   \
    }
SAMPLING_PAIR_ASSIGNMENT(&)
SAMPLING_PAIR_ASSIGNMENT(|)
SAMPLING_PAIR_ASSIGNMENT(^)
#undef SAMPLING_PAIR_ASSIGNMENT

template <class V>
vector_pair<V> operator-(vector_pair<V> a) {
    return each_vector(a, [](V x) { return -x; });
}
template <class V>
vector_pair<V> operator~(vector_pair<V> a) {
    return each_vector(a, [](V x) { return ~x; });
}

// The bits of a vector as another lane type; a pair vector by vector.
template <class To, class From>
To lane_cast(From x) {
    if constexpr (is_vector_pair<From>::value) {
        using P = decltype(To::first);
        return To{std::bit_cast<P>(x.first), std::bit_cast<P>(x.second)};
    } else {
        return std::bit_cast<To>(x);
    }
}

// A vector R whose lane k is f(k), K = 0, 1, ... its lanes.
template <class V, int Offset, class F, int... J>
V vector_from_lanes(F f, std::integer_sequence<int, J...>) {
    return V{f(Offset + J)...};
}
template <class R, class F, int... K>
R from_lanes(F f, std::integer_sequence<int, K...> all) {
    if constexpr (is_vector_pair<R>::value) {
        using V = decltype(R::first);
        const auto half = std::make_integer_sequence<int, R::width>{};
        return R{vector_from_lanes<V, 0>(f, half), vector_from_lanes<V, R::width>(f, half)};
    } else {
        return vector_from_lanes<R, 0>(f, all);
    }
}

}  // namespace
}  // namespace sampling

#endif
