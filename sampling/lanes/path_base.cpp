// path_base.cpp - the lane fills and the gamma candidates on the base
// vector unit (two lanes), and one value at a time: the plain loop of single
// draws that every path is held to.
#define SAMPLING_LANES 2
#include "sampling/lanes/fills_of_width.h"

namespace sampling::detail {

lane_functions base_lanes() { return core::functions_of_width(); }

lane_functions scalar_lanes() { return core::one_at_a_time(); }

}  // namespace sampling::detail
