#pragma once

#include "rectangle/opttools/timer.hpp"
#include "rectangle/packing/quantities.hpp"

#include <cstdint>
#include <vector>

// The exact two-dimensional check of a contiguity selection: every item keeps its x-interval,
// and the check looks for y positions inside the bin height with no two items overlapping.
namespace packing::rectangle::onedimensional_contiguity {

// An item with a fixed x-interval: it covers the units position to position + length - 1.
struct IntervalItem {
    Length position = 0;
    Length length = 0;
    Length height = 0;
};

// 0 feasible (`y` holds every item's y, in input order), 1 infeasible, 2 interrupted.
struct ContiguityCheckResult {
    std::int32_t status = 2;
    std::vector<Length> y;
};

// Items the search places as one block: their y relative to the block's bottom are fixed.
struct ItemGroup {
    Length position = 0;
    Length length = 0;
    Length height = 0;
    std::vector<std::int64_t> item_ids;
    std::vector<Length> offsets;
};

// Merges items into blocks that lose nothing, widens and compresses them, then searches
// exactly. The timer is polled at every step; its end gives status 2.
ContiguityCheckResult check_contiguity_selection(Length width, Length height, const std::vector<IntervalItem>& items,
                                                 const opttools::Timer& timer);

// The exact depth-first search over the groups: fills a skyline from its lowest segment.
// Status 0 gives one y per group, in group order.
ContiguityCheckResult place_groups(Length width, Length height, const std::vector<ItemGroup>& groups,
                                   const opttools::Timer& timer);

}  // namespace packing::rectangle::onedimensional_contiguity
