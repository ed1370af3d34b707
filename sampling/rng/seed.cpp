// seed.cpp - streams.h's sample_seed.
#include "sampling/rng/seed.h"

extern "C" uint64_t sample_seed(uint64_t key) { return sampling::detail::mixed_seed(key); }
