// The remnant search: moves placed items towards x = 0, one at a time or together with up
// to three items in the way, without widening the layout, so that the free remnant on the
// right of the sheet (or container) grows.

#include <algorithm>
#include <numeric>

#include "nesting/raster/detail/fresh_layout.hpp"

namespace brennholt::raster::detail {
namespace {

constexpr int kMaxPasses = 3;
constexpr int kGroupAttempts = 2;
constexpr std::size_t kMaxConflicts = 3;
constexpr double kLargerAreaRatio = 1.6;  // items this much larger stay in P's private occupancy
// At unchanged width a group move must lower the left moment by more than this, so rounding
// differences do not count as progress.
constexpr double kMomentGain = 0.000001;

// Item positions sorted by right edge, rightmost first, so the items that determine the used width
// are tried first. An item at x 40 with width 10 precedes one at x 30 with width 15, as 50 > 45;
// ties keep their list order.
std::vector<std::size_t> right_edge_order(const FreshLayout& layout) {
  std::vector<std::size_t> order(layout.placements.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Placement& pa = layout.placements[a];
    const Placement& pb = layout.placements[b];
    return pa.x + pa.w > pb.x + pb.w;
  });
  return order;
}

// Compares placements at equal positions, so both layouts must list the same items in the same
// order. A changed variant counts as a move even when x and y are unchanged.
std::uint64_t moved_count(const FreshLayout& before, const FreshLayout& after) {
  std::uint64_t moved = 0;
  for (std::size_t i = 0; i < before.placements.size(); ++i) {
    const Placement& a = before.placements[i];
    const Placement& b = after.placements[i];
    if (a.x != b.x || a.y != b.y || a.variant_index != b.variant_index) ++moved;
  }
  return moved;
}

// State of one search. The layout, width and counters are the caller's own objects, so an accepted
// move is visible there at once and remains when a later step fails. The budget is shared by all
// attempts and passes.
struct Search {
  const FreshRun& run;
  FreshLayout& layout;
  std::int32_t& used_w;
  ImprovementCounters& counters;
  std::uint64_t main_tests;
  FullNestBudget budget;

  void send_partial() const {
    if (run.partial) (*run.partial)(layout.placements, used_w, main_tests + budget.tests);
  }

  void accept(FreshLayout trial, std::uint64_t moves) {
    counters.moves += moves;
    layout = std::move(trial);
    // The width is derived from the new layout before it is reported, and later searches take it
    // as their limit.
    used_w = largest_right_edge(layout.placements);
    send_partial();
  }

  // The trial layout with P at `found` and its conflicts placed again, or nothing when a
  // conflict finds no place within the used width.
  std::expected<std::optional<FreshLayout>, std::string> displace(std::size_t p, const PlacementCandidate& found,
                                                                  std::vector<std::size_t> conflicts) {
    // Works on a copy, so a refused or failed trial leaves the current layout untouched.
    FreshLayout trial = layout;
    trial.placements[p] = placement_at(run, layout.items[p], found);
    // P already stands at its new place in `trial`, so it is blocked here, while the conflicts are
    // left out and their old places are free to reuse.
    auto occupancy = occupancy_of(run, budget, trial, [&](std::size_t i) {
      return std::find(conflicts.begin(), conflicts.end(), i) == conflicts.end();
    });
    if (!occupancy) return std::unexpected(occupancy.error());
    // Larger conflicts are placed first, while the most room is left.
    std::stable_sort(conflicts.begin(), conflicts.end(), [&](std::size_t a, std::size_t b) {
      return layout.placements[a].area > layout.placements[b].area;
    });
    for (const std::size_t c : conflicts) {
      auto again = place_fullnest_items(budget, run.footprints[trial.items[c]], trial.placements, *occupancy, used_w,
                                        kNoBound, used_w);
      if (!again) return std::unexpected(again.error());
      if (!*again || (*again)->frontier > used_w) return std::optional<FreshLayout>{};
      const VariantFootprint& variant = run.footprints[trial.items[c]][(*again)->variant_index];
      // Each placed conflict is entered into the occupancy, so the next one cannot be put on top
      // of it.
      if (auto committed = commit_fullnest_placement(budget, variant, (*again)->x, (*again)->y, *occupancy); !committed)
        return std::unexpected(committed.error());
      trial.placements[c] = placement_at(run, trial.items[c], **again);
    }
    return std::optional<FreshLayout>{std::move(trial)};
  }

  // Up to two attempts to move P left past one to three items in its way.
  std::expected<bool, std::string> group_move(std::size_t p) {
    const Placement moving = layout.placements[p];
    // Only items with more than 1.6 times P's area block this search: for an area of 100, those
    // above 160. Smaller ones are ignored here and become candidates for displacement if P lands
    // on them.
    auto occupancy = occupancy_of(run, budget, layout, [&](std::size_t i) {
      return i != p && layout.placements[i].area > kLargerAreaRatio * moving.area;
    });
    if (!occupancy) return std::unexpected(occupancy.error());
    for (int attempt = 0; attempt < kGroupAttempts; ++attempt) {
      auto found = place_fullnest_items(budget, run.footprints[layout.items[p]], layout.placements, *occupancy, used_w,
                                        moving.x - 1, used_w);
      if (!found) return std::unexpected(found.error());
      // A place is useful only when P ends strictly further left and within the used width.
      // Without one the method gives up at once, since another attempt would search with no more
      // free space.
      if (!*found || (*found)->x >= moving.x || (*found)->frontier > used_w) return false;
      const PlacementCandidate at = **found;
      const VariantFootprint& variant = run.footprints[layout.items[p]][at.variant_index];

      std::vector<std::size_t> conflicts;
      // Collecting stops at the fourth overlap, which is enough to know that the limit of three is
      // exceeded. Such an attempt is skipped, as is one without overlap, and its rows are then
      // ruled out.
      for (std::size_t i = 0; i < layout.placements.size() && conflicts.size() <= kMaxConflicts; ++i) {
        if (i == p) continue;
        const Placement& other = layout.placements[i];
        auto overlaps = variants_overlap(budget, variant, at.x, at.y, run.footprint_of(layout, i), other.x, other.y);
        if (!overlaps) return std::unexpected(overlaps.error());
        if (*overlaps) conflicts.push_back(i);
      }
      if (!conflicts.empty() && conflicts.size() <= kMaxConflicts) {
        auto trial = displace(p, at, conflicts);
        if (!trial) return std::unexpected(trial.error());
        if (*trial) {
          const bool narrower = largest_right_edge((*trial)->placements) < used_w;
          if (narrower || left_moment((*trial)->placements) + kMomentGain < left_moment(layout.placements)) {
            // Moves are counted before `accept`, which replaces the layout that serves as the
            // reference and empties the trial.
            const std::uint64_t moves = moved_count(layout, **trial);
            accept(std::move(**trial), moves);
            return true;
          }
        }
      }
      // Rule out the rows this attempt used, so that the next attempt looks elsewhere.
      const std::int32_t first = std::max(0, at.y);
      const std::int32_t last = std::min(at.y + variant.h, run.request.gh);
      // The occupancy is local to this call, so the filled rows affect only P's next attempt. A
      // place at y 30 with height 12 in a grid of height 40 fills rows 30 to 39.
      for (std::int32_t y = first; y < last; ++y)
        occupancy->fill(static_cast<std::size_t>(y), models::Run{0, run.request.gw - 1});
    }
    return false;
  }

  // P alone, moved left within its old right edge.
  std::expected<bool, std::string> single_move(std::size_t p) {
    const Placement moving = layout.placements[p];
    // Here every other item blocks, whatever its size, so no neighbour has to give way.
    auto occupancy = occupancy_of(run, budget, layout, [&](std::size_t i) { return i != p; });
    if (!occupancy) return std::unexpected(occupancy.error());
    auto found = place_fullnest_items(budget, run.footprints[layout.items[p]], layout.placements, *occupancy, used_w,
                                      moving.x - 1, used_w);
    if (!found) return std::unexpected(found.error());
    if (!*found) return false;
    const PlacementCandidate at = **found;
    const VariantFootprint& variant = run.footprints[layout.items[p]][at.variant_index];
    // The new variant may be wider than the old one, so a smaller x is not enough. An item at x 50
    // with width 10 ends at 60; a variant of width 20 at x 45 would end at 65 and is refused.
    if (at.frontier > used_w || at.x >= moving.x || at.x + variant.w > moving.x + moving.w) return false;
    FreshLayout trial = layout;
    trial.placements[p] = placement_at(run, layout.items[p], at);
    accept(std::move(trial), 1);
    return true;
  }

  // Each pass tries group moves for all items not yet at the left edge, then single moves for
  // every item, and the search ends after a pass without a move or after the third. The order is
  // taken once per pass; moves may outdate its sorting, but its positions stay valid.
  std::expected<void, std::string> passes() {
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      bool moved = false;
      const std::vector<std::size_t> order = right_edge_order(layout);
      for (const std::size_t p : order) {
        // Counted before the check below, so items already at the left edge are included.
        ++counters.group_attempts;
        if (layout.placements[p].x <= 0) continue;
        auto group = group_move(p);
        if (!group) return std::unexpected(group.error());
        moved = moved || *group;
      }
      for (const std::size_t p : order) {
        auto single = single_move(p);
        if (!single) return std::unexpected(single.error());
        moved = moved || *single;
      }
      if (!moved) break;
    }
    return {};
  }
};

}  // namespace

std::expected<void, std::string> remnant_search(const FreshRun& run, FreshLayout& layout, std::int32_t& used_w,
                                                ImprovementCounters& counters, std::uint64_t main_tests) {
  Search search{run, layout, used_w, counters, main_tests, make_budget(run.request, run.stop, kImprovementPassWork)};
  auto searched = search.passes();
  // Tests are added before the result is examined, so work done by a failed search is counted too.
  counters.tests += search.budget.tests;
  // Only errors that `pass_error_ends_run` confirms reach the caller. Others merely end the
  // search, and the moves accepted so far stand.
  if (!searched && pass_error_ends_run(search.budget)) return searched;
  return {};
}

}  // namespace brennholt::raster::detail
