#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace packing::rectangle::detail {

// What the k-th copy (from 0) of an item type in one bin consumes of a resource: its entry of
// the schedule, the last entry beyond the schedule's end, nothing for an empty schedule.
inline double consumption(const std::vector<double>& schedule, std::int64_t copy)
{
    if (schedule.empty())
        return 0;
    const auto last = static_cast<std::int64_t>(schedule.size()) - 1;
    return schedule[static_cast<std::size_t>(std::min(copy, last))];
}

}  // namespace packing::rectangle::detail
