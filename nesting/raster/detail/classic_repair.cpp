// The repair step of the classic RARO DODI search: a copy of a pooled layout loses a few
// placements, chosen by one of five removal modes, and the removed items are placed again one
// by one in a mode-dependent order; every other placement stays where it was.

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "nesting/raster/detail/classic_search.hpp"
#include "nesting/raster/search_orders.hpp"

namespace brennholt::raster::detail {
namespace {

constexpr std::uint64_t kRemovalModes = 5;
constexpr std::uint64_t kRepairPassOffset = 17;
constexpr std::int64_t kFewestRemoved = 2;
constexpr std::int64_t kMostRemoved = 14;
constexpr std::int64_t kMostRemovedAtTheEdge = 5;

// Halves away from zero.
std::int64_t nearest(double value) { return static_cast<std::int64_t>(std::round(value)); }

}  // namespace

// Works out count first, because the window is a multiple of it. For n = 50 in mode 1, 0.12 × 50
// gives a count of 6, and 2.2 × 6 = 13.2 gives a window of 13. For n = 100 in mode 2 the share of
// 16 is cut to 14, and 3.2 × 14 = 44.8 gives 45.
RepairRemoval repair_removal(std::uint64_t mode, std::int64_t n) {
  static constexpr double kShare[] = {0.08, 0.12, 0.16, 0.1};
  static constexpr double kWindow[] = {0, 2.2, 3.2, 2.2, 2.2};
  RepairRemoval removal;
  // This mode has no entry in kShare, so it must branch off before the table is read.
  if (mode == 4) {
    const std::int64_t g = nearest(0.04 * static_cast<double>(n));
    // Up to n = 12 the share rounds to 0, so one placement is still taken; from n = 113 on the
    // result stays at 5.
    removal.count = g == 0 ? 1 : std::min(g, kMostRemovedAtTheEdge);
  } else {
    removal.count = std::clamp(nearest(kShare[mode] * static_cast<double>(n)), kFewestRemoved, kMostRemoved);
  }
  const std::int64_t e = removal.count;
  // The window covers at least the count and at most the n placements that exist. In mode 0 the
  // factor 0 makes it equal to the count.
  removal.window = std::min(std::max(nearest(kWindow[mode] * static_cast<double>(e)), e), n);
  return removal;
}

namespace {

// Works on a sorted copy, so the source plan keeps its order. Modes 0 and 4 draw no random number,
// mode 3 draws one, and modes 1 and 2 draw one for each removed placement; changing that shifts
// the shared random state for every later step of the run.
std::vector<Placement> removed_placements(ClassicRun& run, const Plan& source, std::uint64_t mode) {
  const std::int64_t n = static_cast<std::int64_t>(source.placed.size());
  const RepairRemoval removal = repair_removal(mode, n);
  std::vector<Placement> candidates = source.placed;
  right_edge_order(candidates);
  const auto first = [&](std::int64_t count) {
    return std::vector<Placement>(candidates.begin(), candidates.begin() + std::min(count, n));
  };
  switch (mode) {
    case 0:
      return first(removal.count);
    case 1:
    case 2: {
      std::vector<Placement> window = first(removal.window);
      std::vector<Placement> removed;
      while (static_cast<std::int64_t>(removed.size()) < removal.count && !window.empty()) {
        const double u = xorshift_draw(run.random);
        // Each pick leaves the window, so no placement is chosen twice and the next index is
        // scaled to the smaller size: with 13 left and u = 0.5 the index is 6. The index is in
        // range only while u stays below 1.
        const auto index = static_cast<std::size_t>(std::floor(static_cast<double>(window.size()) * u));
        removed.push_back(window[index]);
        window.erase(window.begin() + static_cast<std::ptrdiff_t>(index));
      }
      return removed;
    }
    case 3: {
      std::vector<Placement> window = first(removal.window);
      const double u = xorshift_draw(run.random);
      const Placement& reference = window[static_cast<std::size_t>(std::floor(static_cast<double>(window.size()) * u))];
      // The reference points into the window that is about to be reordered, so its centre height
      // has to be computed before the sort moves the elements.
      centre_distance_order(window, reference.y + 0.5 * reference.h);
      window.resize(static_cast<std::size_t>(std::min<std::int64_t>(removal.window, removal.count)));
      return window;
    }
    default:
      return first(std::min(removal.window, removal.count));
  }
}

}  // namespace

// An empty answer means no plan came out of this attempt, while an error comes from the occupancy,
// the budget or a placement step. The source is only read.
PlanAnswer repair_plan(ClassicRun& run, const Plan& source, std::uint64_t iteration) {
  if (source.placed.size() <= 2) return std::nullopt;
  const std::uint64_t tests_before = run.budget.tests;
  // Workers with neighbouring indexes use different modes in the same iteration: iteration 7 on
  // worker 1 gives 8 % 5 = 3.
  const std::uint64_t mode = (iteration + run.request().worker_index) % kRemovalModes;
  const std::vector<Placement> removed = removed_placements(run, source, mode);
  std::unordered_set<std::uint64_t> removed_items;
  for (const Placement& placed : removed) removed_items.insert(placed.item_index);

  FreshLayout layout;
  for (const Placement& placed : source.placed) {
    // Items are matched by item_index, so a removed index takes out every placement that carries
    // it. Both layout vectors must grow together, because footprint_of reads them with one index.
    if (removed_items.contains(placed.item_index)) continue;
    layout.placements.push_back(placed);
    layout.items.push_back(run.position_of.at(placed.item_index));
  }
  auto occupancy = occupancy_of(run.fresh, run.budget, layout, [](std::size_t) { return true; });
  if (!occupancy) return std::unexpected(occupancy.error());
  // Removing right-most placements can lower the used width. It is measured anew here because
  // placing an item only raises it.
  std::int32_t used_w = largest_right_edge(layout.placements);

  std::vector<std::size_t> again;
  for (const Placement& placed : removed) again.push_back(run.position_of.at(placed.item_index));
  switch (mode) {
    case 0:
      order_item_positions(run.keys, again, ItemOrder::area_only, run.random);
      break;
    case 1:
      order_item_positions(run.keys, again, ItemOrder::width, run.random);
      break;
    case 3:
      order_item_positions(run.keys, again, ItemOrder::height, run.random);
      break;
    default:
      // Modes 2 and 4 arrive here. The offset makes iteration 3 ask for the order of iteration 20.
      classic_item_order(run.keys, again, iteration + kRepairPassOffset, run.request().worker_index, run.random);
      break;
  }
  for (const std::size_t position : again) {
    if (auto checked = check_fullnest_budget(run.budget, 1); !checked) return std::unexpected(checked.error());
    if (run.time_is_up()) return std::nullopt;
    auto placed = place_classic_item(run, position, layout, *occupancy, used_w);
    if (!placed) return std::unexpected(placed.error());
    // One item without a place drops the whole attempt, so a returned plan holds every item of the
    // source.
    if (!*placed) return std::nullopt;
  }

  Plan plan;
  plan.placed = std::move(layout.placements);
  plan.used_w = used_w;
  // Counts only the tests of this repair, as the budget's counter runs on through the whole run.
  plan.tests = run.budget.tests - tests_before;
  plan.run = iteration;
  plan.kind = "repair";
  plan.frontier = frontier_score(*occupancy, used_w, run.request().gw);
  return plan;
}

}  // namespace brennholt::raster::detail
