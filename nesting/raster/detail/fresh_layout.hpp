#pragma once
// The layout a fresh run works on: its placements in placement order, the request position
// of each placement's item, and the footprints by item position.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "records/fresh_plan_records.hpp"
#include "nesting/raster/fullnest_budget.hpp"
#include "nesting/raster/fullnest_fresh.hpp"
#include "nesting/raster/placement_scan.hpp"

namespace brennholt::raster::detail {

struct FreshLayout {
  std::vector<Placement> placements;
  std::vector<std::size_t> items;  // request position of each placement's item
};

struct FreshRun {
  const models::fullnest_fresh::Request& request;
  const CancelFlag& stop;
  std::vector<ItemFootprints> footprints;    // by item position
  const PartialPlanSink* partial = nullptr;  // worker 0 only

  const VariantFootprint& footprint_of(const FreshLayout& layout, std::size_t index) const {
    return footprints[layout.items[index]][layout.placements[index].variant_index];
  }
};

// The placement of `item` at a found position.
Placement placement_at(const FreshRun& run, std::size_t item, const PlacementCandidate& found);

// The blocked rows plus the grown footprints of the placements `keep` accepts.
std::expected<SheetOccupancy, std::string> occupancy_of(const FreshRun& run, FullNestBudget& budget,
                                                        const FreshLayout& layout,
                                                        const std::function<bool(std::size_t)>& keep);

std::int32_t largest_right_edge(std::span<const Placement> placements);
std::int32_t largest_bottom_edge(std::span<const Placement> placements);

struct ImprovementCounters {
  std::uint64_t moves = 0;
  std::uint64_t group_attempts = 0;
  std::uint64_t tests = 0;
};

// Squeezes a complete layout towards x = 0 without widening it.
std::expected<void, std::string> remnant_search(const FreshRun& run, FreshLayout& layout, std::int32_t& used_w,
                                                ImprovementCounters& counters, std::uint64_t main_tests);

// Shrinks the bounding rectangle of a complete layout under the `area` objective.
std::expected<void, std::string> area_pass(const FreshRun& run, FreshLayout& layout, std::int32_t& used_w,
                                           ImprovementCounters& counters);

// An error of an improvement pass ends the run, unless the pass's own budget is what ran
// out: then the pass just stops with the layout it reached.
inline bool pass_error_ends_run(const FullNestBudget& budget) {
  return stop_requested(*budget.stop) || budget.work <= budget.limit;
}

}  // namespace brennholt::raster::detail
