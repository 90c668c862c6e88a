#pragma once
// The state a classic RARO DODI run shares between its fresh layouts and its repair steps:
// the request's footprints and item keys, the budget, the clock and the one random state.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "records/classic_plan_records.hpp"
#include "nesting/raster/detail/fresh_layout.hpp"
#include "nesting/raster/item_orders.hpp"

namespace brennholt::raster::detail {

using models::fullnest_classic::Plan;
using ClassicClock = std::chrono::steady_clock;

struct ClassicRun {
  FreshRun fresh;  // request, cancel flag, footprints by item position
  FullNestBudget budget;
  std::vector<ItemKeys> keys;                                  // by item position
  std::unordered_map<std::uint64_t, std::size_t> position_of;  // itemIndex → item position
  ClassicClock::time_point start;
  double time_limit = 0;     // seconds
  std::uint32_t random = 1;  // xorshift state, shared by every step of the run

  const models::fullnest_fresh::Request& request() const { return fresh.request; }
  bool time_is_up() const { return std::chrono::duration<double>(ClassicClock::now() - start).count() >= time_limit; }
};

using PlanAnswer = std::expected<std::optional<Plan>, std::string>;

// Places one item at its best position over all variants, commits it and raises the used
// width; false when it fits nowhere (nothing changes then).
std::expected<bool, std::string> place_classic_item(ClassicRun& run, std::size_t position, FreshLayout& layout,
                                                    SheetOccupancy& occupancy, std::int32_t& used_w);

// The frontier score: mean gap of the occupied rows' right edges to the used width, plus
// 0.15 × their mean step between neighbouring occupied rows; 0 on a sheet of fixed width.
double frontier_score(const SheetOccupancy& occupancy, std::int32_t used_w, std::int32_t sheet_width);

// Every placement as "itemIndex:variantIndex:x:y", sorted by byte order, joined by "|".
std::string plan_signature(const Plan& plan);

// How many placements a repair removes (e) and from how many right-most ones (u), by
// removal mode (0 to 4) and the plan's placement count n.
struct RepairRemoval {
  std::int64_t count = 0;
  std::int64_t window = 0;
};
RepairRemoval repair_removal(std::uint64_t mode, std::int64_t n);

// A complete plan of kind "repair" from a pooled plan, or nothing when an item no longer
// fits or the time runs out.
PlanAnswer repair_plan(ClassicRun& run, const Plan& source, std::uint64_t iteration);

}  // namespace brennholt::raster::detail
