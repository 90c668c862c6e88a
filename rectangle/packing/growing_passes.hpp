#pragma once

#include "rectangle/packing/optimization_mode.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace packing {

// The passes of a meta-algorithm whose sub-problems search ever wider: in the anytime mode
// `pass(q)` runs with the queue sizes q = 1, 2, 4, ... (the larger of q + 1 and 2q) until
// `ended()` or until a pass answers false (another pass would find nothing new); in the other
// modes one pass runs, with `not_anytime_queue_size`.
template <typename Pass, typename Ended>
void run_growing_passes(OptimizationMode mode, std::int64_t not_anytime_queue_size, Pass&& pass, Ended&& ended)
{
    if (mode != OptimizationMode::Anytime) {
        pass(not_anytime_queue_size);
        return;
    }
    for (std::int64_t queue_size = 1;;) {
        if (!pass(queue_size) || ended())
            return;
        // Doubled while it stays a count.
        if (queue_size <= std::numeric_limits<std::int64_t>::max() / 2)
            queue_size = std::max(2 * queue_size, queue_size + 1);
    }
}

}  // namespace packing
