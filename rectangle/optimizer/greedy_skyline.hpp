#pragma once

#include "rectangle/instance/instance.hpp"
#include "rectangle/opttools/timer.hpp"
#include "rectangle/solution/solution.hpp"

#include <optional>

namespace packing::rectangle {

// A fast greedy packing that the optimiser reports before any bound or search, so that a time
// limit never leaves it without an answer. Items in a fixed order (mandatory items first; the
// tallest first for bin packings, the most profitable per area first for a knapsack) each go
// to the lowest position of a skyline in one of the last few bins opened, turned when that
// places them lower; a new bin is opened when none of those holds the item. Open dimensions
// are filled along their open axis. Bins avoid their defects and carry no more than their
// maximum weight.
//
// No packing (nullopt) for instances it does not handle: objectives other than bin packings,
// knapsack, feasibility and one open dimension; unloading constraints; bin types with fixed
// items, resources or axle data. Stops early, with the items placed so far, when the timer
// ends.
std::optional<Solution> greedy_skyline_packing(const Instance& instance, const opttools::Timer& timer);

}  // namespace packing::rectangle
