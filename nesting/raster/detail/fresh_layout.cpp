/*
 * Turns found candidates into placement records, rebuilds a sheet's occupancy from a layout, and
 * measures how far placements reach. The occupancy starts from the request's blocked runs, and
 * each kept placement is committed at its stored position against the caller's budget.
 */
#include "nesting/raster/detail/fresh_layout.hpp"

#include <algorithm>

namespace brennholt::raster::detail {

// The candidate's variant_index selects the footprint, but the footprint's own variant_index is
// stored. footprint_of later uses the stored one as a position, so the two must agree.
Placement placement_at(const FreshRun& run, std::size_t item, const PlacementCandidate& found) {
  const VariantFootprint& variant = run.footprints[item][found.variant_index];
  return Placement{
      run.request.items[item].item_index, variant.variant_index, found.x, found.y, variant.w, variant.h, variant.angle,
      run.request.items[item].area};
}

std::expected<SheetOccupancy, std::string> occupancy_of(const FreshRun& run, FullNestBudget& budget,
                                                        const FreshLayout& layout,
                                                        const std::function<bool(std::size_t)>& keep) {
  SheetOccupancy occupancy(run.request.blocked_runs, run.request.gh);
  for (std::size_t i = 0; i < layout.placements.size(); ++i) {
    if (!keep(i)) continue;
    const Placement& placed = layout.placements[i];
    // A failed commit ends the rebuild, and the half-filled occupancy is dropped.
    if (auto committed = commit_fullnest_placement(budget, run.footprint_of(layout, i), placed.x, placed.y, occupancy);
        !committed)
      return std::unexpected(committed.error());
  }
  return occupancy;
}

// The answer is 0 for no placements, and never negative.
std::int32_t largest_right_edge(std::span<const Placement> placements) {
  std::int32_t edge = 0;
  for (const Placement& placed : placements) edge = std::max(edge, placed.x + placed.w);
  return edge;
}

std::int32_t largest_bottom_edge(std::span<const Placement> placements) {
  std::int32_t edge = 0;
  for (const Placement& placed : placements) edge = std::max(edge, placed.y + placed.h);
  return edge;
}

}  // namespace brennholt::raster::detail
