// The area pass: under the `area` objective, moves placed items one at a time wherever the
// bounding rectangle of the layout (blocked pixels included) gets smaller.

#include <algorithm>
#include <numeric>

#include "nesting/raster/detail/fresh_layout.hpp"
#include "nesting/raster/item_orders.hpp"

namespace brennholt::raster::detail {
namespace {

constexpr int kMaxPasses = 3;

// One past the last row that holds a blocked run, or 0 if there is none: with runs in rows 1 and 3
// only, the result is 4.
std::int32_t blocked_bottom_extent(const models::RunRows& blocked) {
  for (std::size_t y = blocked.row_count(); y > 0; --y)
    if (!blocked.row(y - 1).empty()) return static_cast<std::int32_t>(y);
  return 0;
}

// Placement indices with the lowest-reaching item first, since those items set the layout's
// height; ties go to the larger right edge, then to the lower index.
std::vector<std::size_t> bottom_edge_order(const FreshLayout& layout) {
  std::vector<std::size_t> order(layout.placements.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Placement& pa = layout.placements[a];
    const Placement& pb = layout.placements[b];
    if (pa.y + pa.h != pb.y + pb.h) return pa.y + pa.h > pb.y + pb.h;
    return pa.x + pa.w > pb.x + pb.w;
  });
  return order;
}

struct Extent {
  std::int64_t w = 0, h = 0;
  bool smaller_than(const Extent& other) const {
    // Areas are 64-bit because a layout of 30000 by 80000 cells already exceeds 32 signed bits. At
    // equal area the lower height wins, so 20 wide by 10 high counts as smaller than 10 by 20.
    const std::int64_t area = w * h, other_area = other.w * other.h;
    if (area != other_area) return area < other_area;
    if (h != other.h) return h < other.h;
    return w < other.w;
  }
};

}  // namespace

std::expected<void, std::string> area_pass(const FreshRun& run, FreshLayout& layout, std::int32_t& used_w,
                                           ImprovementCounters& counters) {
  const std::int32_t right_extent = rows_right_edge(run.request.blocked_runs, 0);
  const std::int32_t bottom_extent = blocked_bottom_extent(run.request.blocked_runs);
  auto extent_of = [&](std::span<const Placement> placements) {
    return Extent{std::max(right_extent, largest_right_edge(placements)),
                  std::max(bottom_extent, largest_bottom_edge(placements))};
  };
  // One budget serves all passes together, not each pass anew.
  FullNestBudget budget = make_budget(run.request, run.stop, kImprovementPassWork);

  auto passes = [&]() -> std::expected<void, std::string> {
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      bool moved = false;
      // The order is computed once per pass. It stays usable after a move because a move replaces
      // the placement at p and shifts no index.
      for (const std::size_t p : bottom_edge_order(layout)) {
        FreshLayout others = layout;
        others.placements.erase(others.placements.begin() + static_cast<std::ptrdiff_t>(p));
        // Both lists lose the same index, so that items and placements still correspond.
        others.items.erase(others.items.begin() + static_cast<std::ptrdiff_t>(p));
        auto occupancy = occupancy_of(run, budget, others, [](std::size_t) { return true; });
        if (!occupancy) return std::unexpected(occupancy.error());
        auto found = place_fullnest_items(budget, run.footprints[layout.items[p]], others.placements, *occupancy,
                                          largest_right_edge(others.placements));
        if (!found) return std::unexpected(found.error());
        if (!*found) continue;
        FreshLayout trial = layout;
        trial.placements[p] = placement_at(run, layout.items[p], **found);
        // Only a strictly smaller extent is accepted, so items cannot move back and forth between
        // equal layouts.
        if (extent_of(trial.placements).smaller_than(extent_of(layout.placements))) {
          layout = std::move(trial);
          ++counters.moves;
          moved = true;
        }
      }
      if (!moved) break;
    }
    return {};
  };
  auto passed = passes();
  // Tests and used_w are updated even after an error, because moves accepted before it remain in
  // the layout.
  counters.tests += budget.tests;
  used_w = largest_right_edge(layout.placements);
  // An error is passed on only if pass_error_ends_run says so; otherwise the layout reached so far
  // counts as the result.
  if (!passed && pass_error_ends_run(budget)) return passed;
  return {};
}

}  // namespace brennholt::raster::detail
