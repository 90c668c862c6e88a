#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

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

// The end of a pass of an iterative beam search: a pass that dropped no node proves its best
// node (the callback hears it once more); the queue grows for the next pass. False when no
// further pass runs: the search is complete or the queue would pass its maximum.
template <typename Output, typename Parameters, typename Formatter>
bool start_next_pass(Output& output, const Parameters& parameters, Formatter& formatter, std::int64_t& queue_size,
                     bool complete)
{
    if (complete) {
        output.search_complete = true;
        parameters.new_solution_callback(output);
    }
    formatter.print("q " + std::to_string(queue_size));
    const std::int64_t next_size = next_queue_size(queue_size, parameters.growth_factor);
    if (next_size < 0 || next_size > parameters.maximum_size_of_the_queue)
        return false;
    queue_size = next_size;
    output.maximum_size_of_the_queue = queue_size;
    return !complete;
}

}  // namespace treesearch::detail
