#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace treesearch::detail {

// The queue size after `queue_size`: max(Q + 1, Q × growth factor truncated), or no size at all
// (-1) when it would not fit into 64 bits.
inline std::int64_t next_queue_size(std::int64_t queue_size, double growth_factor)
{
    const double grown = static_cast<double>(queue_size) * growth_factor;
    if (!(grown < 9.2e18))
        return std::isnan(grown) ? queue_size + 1 : -1;
    return std::max(queue_size + 1, static_cast<std::int64_t>(grown));
}

}  // namespace treesearch::detail
