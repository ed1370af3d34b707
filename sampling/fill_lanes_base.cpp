// fill_lanes_base.cpp - the lane fills on the base vector unit (two lanes),
// and the plain loop of single draws that every path is held to.
#define SAMPLING_LANES 2
#include "sampling/fill_lanes.h"

namespace sampling::detail {

lane_fill base_lane_fill() { return core::lane_fill_of_width; }

lane_fill scalar_lane_fill() {
    return [](const lane_request &r, double *out, int n, uint64_t *seed) {
        core::fill_request(r, out, n, seed, [](const auto &kernel, double *o, int m, uint64_t *s) {
            core::fill_one_by_one(kernel, o, m, s);
        });
    };
}

}  // namespace sampling::detail
