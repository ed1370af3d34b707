// paths.h - fills of the uniform and normal families that draw several
// values at once, one per vector lane, with each value the single draw's
// bits.
//
// Internal.  A lane is a stretch of the array with a stream of its own: the
// lanes' states start where their first values sit in the stream, reached
// by jump-ahead as the threads' blocks are, and each lane steps its own
// state.  The math runs lane-wise by exactly the scalar operations
// (math/math_core.h), and a lane that meets a special case (a NaN, an overflow,
// a tiny angle) takes the scalar function instead.  So every path below
// gives the same bits as the plain loop of single draws, and the state ends
// where n single draws leave it.
#ifndef SAMPLING_LANES_PATHS_H
#define SAMPLING_LANES_PATHS_H

#include <cstdint>

namespace sampling::detail {

// What a lane fill draws, and its two parameters (unused ones are ignored).
enum class lane_draw {
    unit_uniform,
    uniform,      // a = start, b = end
    unit_normal,
    normal,       // a = mean, b = sigma
    lognormal,    // a = mean, b = sigma of the logarithm
    exponential,  // a = rate, inside the domain (one step a draw)
    weibull,      // a = shape, b = scale, both inside the domain (one step a draw)
};

struct lane_request {
    lane_draw draw;
    double a, b;
};

// The instruction sets the lanes run on: one value at a time (the plain
// loop), two lanes on the base vector unit (SSE2 on x86, NEON on aarch64,
// the compiler's emulation elsewhere), four with AVX2, eight with AVX-512.
enum class lane_path { scalar, base, avx2, avx512 };
constexpr lane_path lane_paths[] = {lane_path::scalar, lane_path::base, lane_path::avx2, lane_path::avx512};

using lane_fill = void (*)(const lane_request &request, double *out, int n, uint64_t *seed);

// The gamma family's aligned candidates (fills/gamma_block.h): one shape or the two
// of a ratio, each >= 1, as Marsaglia-Tsang's d and c.
struct candidate_plan {
    int shapes;
    double d[2], c[2];
};

// Judges `count` candidates that start 3 steps apart, the first at state s:
// flags[j] has candidate j's accepted and thrown bits per shape, value0[j]
// (and value1[j] for two shapes) the gamma it gives where it accepts.
using candidate_judge = void (*)(const candidate_plan &plan, uint64_t s, int count, uint8_t *flags,
                                 double *value0, double *value1);

// Student's t draws whose first candidate is accepted, as the t fill
// (fills/student_t_block.h) guesses them ahead: slot j of `count` takes the
// units units[j * steps, (j + 1) * steps), steps = 5 (6 with the boost):
// z from the first two, the candidate's normal from the next two and its
// uniform from the fifth (the boost's uniform the sixth).  t[j] is the draw
// where flags[j] has the candidate's accepted bit (else the flags tell a
// thrown candidate from one the test rejected).
struct t_slot_plan {
    double d, c;   // Marsaglia-Tsang's constants of the candidates' shape (>= 1)
    double dof;
    double alpha;  // the gamma's shape, dof / 2
    int boost;     // 1 below a shape of 1, else 0
};

using t_slot_judge = void (*)(const t_slot_plan &plan, const double *units, int count, double *t,
                              uint8_t *flags);

// x[i] = x[i]^y for i in [0, n), each the single draws' pow (the gamma
// family's boost below a shape of 1, with y = 1 / shape).
using lane_power = void (*)(double *x, int n, double y);

// What a path offers; all null where this build or this CPU lacks it.
struct lane_functions {
    lane_fill fill;
    candidate_judge judge;
    t_slot_judge t_slots = nullptr;
    lane_power power = nullptr;
};

// The fill of one path, or nullptr when this build or this CPU lacks it.
lane_fill lane_fill_of(lane_path path);
candidate_judge candidate_judge_of(lane_path path);
t_slot_judge t_slot_judge_of(lane_path path);
lane_power lane_power_of(lane_path path);

// The path fill_by_lanes takes: the fastest one this CPU has.
lane_path chosen_lane_path();

const char *lane_path_name(lane_path path);

// n >= 0 draws into out, from *seed, on the chosen path; *seed ends where n
// single draws leave it.
void fill_by_lanes(const lane_request &request, double *out, int n, uint64_t *seed);

// The functions of each path, defined by the translation units built for
// it (path_base.cpp, path_avx2.cpp, path_avx512.cpp); null where the compiler was not given that instruction set.
lane_functions scalar_lanes();
lane_functions base_lanes();
lane_functions avx2_lanes();
lane_functions avx512_lanes();

}  // namespace sampling::detail

#endif
