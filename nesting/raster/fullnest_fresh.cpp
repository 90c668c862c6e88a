/*
 * Places the items of a job one by one in the order of its worker, and then lets an optional
 * improvement pass rework the layout. The request is prepared, validated and turned into
 * footprints before the first placement. The main loop carries three things from item to item,
 * namely the layout, the sheet occupancy and the used width, and an item that fits nowhere is
 * skipped. The improvement passes change the same layout and used width, from which the final plan
 * is then read.
 */
#include "nesting/raster/fullnest_fresh.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "nesting/raster/detail/fresh_layout.hpp"
#include "nesting/raster/fullnest_request_checks.hpp"
#include "nesting/raster/item_orders.hpp"

namespace brennholt::raster {
namespace {

using models::fullnest_fresh::FreshPlan;
using models::fullnest_fresh::Objective;
using models::fullnest_fresh::Request;
using Clock = std::chrono::steady_clock;

// One block of work for each started 64 items, from 1 to 8 blocks: 130 items give (130 + 63) / 64
// = 3 blocks, no items still give 1, and from 449 items on the limit stays at 8.
std::uint64_t main_work_limit(std::size_t items) {
  const std::uint64_t blocks =
      std::max<std::uint64_t>(1, std::min<std::uint64_t>(kFreshMaxWorkBlocks, (items + 63) / 64));
  return kFreshWorkPerBlock * blocks;
}

// Indexed like the request, first by item position and then by variant, which lets the main loop
// look up the variant it was given.
std::vector<ItemFootprints> footprints_of(const Request& request) {
  std::vector<ItemFootprints> footprints;
  footprints.reserve(request.items.size());
  for (const auto& item : request.items) {
    ItemFootprints variants;
    variants.reserve(item.variants.size());
    for (const auto& variant : item.variants) variants.push_back(make_variant_footprint(variant));
    footprints.push_back(std::move(variants));
  }
  return footprints;
}

// Worker 0's partial plans during the main placement: the first placement, then one at
// most every 160 ms, and the placement of the last item of the order.
struct PartialPlanClock {
  Clock::time_point last_sent{};
  // Needed for the first placement: it goes out at once, whatever the clock says.
  bool sent = false;

  bool due(bool last_item) const {
    return !sent || last_item || Clock::now() - last_sent > std::chrono::milliseconds(kPartialPlanPeriodMs);
  }
  void mark() {
    sent = true;
    last_sent = Clock::now();
  }
};

}  // namespace

// Grows as area lies farther to the right: a placement at x = 10 with width 4 and area 50 adds (10
// + 2) * 50 = 600. No placements give 0.
double left_moment(std::span<const models::fullnest_fresh::Placement> placements) {
  double moment = 0;
  for (const auto& placed : placements) moment += (placed.x + placed.w * 0.5) * placed.area;
  return moment;
}

std::expected<FreshPlan, std::string> run_fullnest_fresh(Request request, const CancelFlag& stop,
                                                         const PartialPlanSink& partial) {
  if (auto prepared = prepare_fullnest_rasters(request, stop); !prepared) return std::unexpected(prepared.error());
  const std::size_t count = request.items.size();
  // The budget points to the by-value `request`, which lives until the function returns.
  FullNestBudget budget = make_budget(request, stop, main_work_limit(count));
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  // Validation does not poll the stop flag, so the flag is checked before and after it. A strip is
  // refused here: the sheet width must be at least 1.
  if (auto valid = validate_fullnest_request(request, false); !valid) return std::unexpected(valid.error());
  if (stop_requested(stop)) return std::unexpected(stopped_text());

  const std::vector<std::size_t> order = fresh_item_order(request);
  const bool sends_partials = request.worker_index == 0 && partial;
  detail::FreshRun run{request, stop, footprints_of(request), sends_partials ? &partial : nullptr};
  SheetOccupancy occupancy(request.blocked_runs, request.gh);
  detail::FreshLayout layout;
  std::int32_t used_w = 0;
  PartialPlanClock partial_clock;

  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t item = order[k];
    if (auto checked = check_fullnest_budget(budget, 1); !checked) return std::unexpected(checked.error());
    auto found = place_fullnest_items(budget, run.footprints[item], layout.placements, occupancy, used_w);
    if (!found) return std::unexpected(found.error());
    // Skipping the item leaves the layout, the occupancy and the used width as they were, and
    // later items are still tried. No partial plan goes out for it, even when it is the last of
    // the order.
    if (!*found) continue;
    const VariantFootprint& variant = run.footprints[item][(*found)->variant_index];
    if (auto committed = commit_fullnest_placement(budget, variant, (*found)->x, (*found)->y, occupancy); !committed)
      return std::unexpected(committed.error());
    // The commit comes first: the next search must see this item as occupied, and a failed commit
    // records nothing.
    layout.placements.push_back(detail::placement_at(run, item, **found));
    layout.items.push_back(item);
    used_w = (*found)->frontier;
    if (run.partial && partial_clock.due(k + 1 == order.size())) {
      (*run.partial)(layout.placements, used_w, budget.tests);
      partial_clock.mark();
    }
  }
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  if (budget.work > budget.limit) return std::unexpected(std::string(kFullnestWorkLimit));

  // The improvement passes count here, apart from the main budget; their row scans are added to
  // the plan's total at the end.
  detail::ImprovementCounters counters;
  if (request.remnant_search && request.objective == Objective::compact) {
    if (auto searched = detail::remnant_search(run, layout, used_w, counters, budget.tests); !searched)
      return std::unexpected(searched.error());
  }
  // Runs only when every item was placed; a layout with items left out keeps its main placement.
  if (request.objective == Objective::area && layout.placements.size() == count) {
    if (auto passed = detail::area_pass(run, layout, used_w, counters); !passed) return std::unexpected(passed.error());
  }
  if (auto checked = check_fullnest_budget(budget, 0); !checked) return std::unexpected(checked.error());

  FreshPlan plan;
  plan.used_w = used_w;
  plan.tests = budget.tests + counters.tests;
  for (const auto& placed : layout.placements) plan.placed_area += placed.area;
  plan.placed_count = layout.placements.size();
  // Zero counts leave the field unset, so a plan without moves carries no count at all.
  if (counters.moves != 0) plan.remnant_moves = counters.moves;
  if (counters.group_attempts != 0) plan.remnant_group_attempts = counters.group_attempts;
  if (request.remnant_search) {
    const double moment = left_moment(layout.placements);
    // An infinite or NaN moment is left out of the plan.
    if (std::isfinite(moment)) plan.remnant_left_moment = moment;
  }
  // Moved last, because the area, the count and the moment above still read the placements.
  plan.placed = std::move(layout.placements);
  return plan;
}

}  // namespace brennholt::raster
