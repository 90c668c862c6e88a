/*
 * Searches for a narrow complete layout within a time limit: it builds greedy layouts in changing
 * item orders, keeps the best in a small pool and, once the pool holds one, spends five of six
 * iterations repairing a pooled layout. The request is prepared, then validated, and only then
 * turned into footprints, keys and the one run state that the passes share. Each fresh layout has
 * its own occupancy, while the work budget, the random state and the start time carry on from pass
 * to pass. Running out of time ends the search with the statistics so far; a raised stop flag or
 * an exhausted work budget ends it with an error.
 */
#include "nesting/raster/fullnest_classic.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "nesting/raster/detail/classic_search.hpp"
#include "nesting/raster/fullnest_request_checks.hpp"
#include "nesting/raster/search_orders.hpp"

namespace brennholt::raster {

namespace detail {

// Has three answers: an error when the search or the commit fails, false when no variant fits,
// true when the item is placed. False comes back before anything is committed or recorded.
// `position` indexes the request's items and the footprints; it is not the `item_index`.
std::expected<bool, std::string> place_classic_item(ClassicRun& run, std::size_t position, FreshLayout& layout,
                                                    SheetOccupancy& occupancy, std::int32_t& used_w) {
  const ItemFootprints& variants = run.fresh.footprints[position];
  auto found = place_fullnest_items(run.budget, variants, layout.placements, occupancy, used_w);
  if (!found) return std::unexpected(found.error());
  if (!*found) return false;
  const PlacementCandidate& best = **found;
  if (auto committed = commit_fullnest_placement(run.budget, variants[best.variant_index], best.x, best.y, occupancy);
      !committed)
    return std::unexpected(committed.error());
  // Recorded after the commit, so a failed commit leaves no placement behind. `placements` and
  // `items` grow together: entry n of one belongs to entry n of the other.
  layout.placements.push_back(placement_at(run.fresh, position, best));
  layout.items.push_back(position);
  used_w = best.frontier;
  return true;
}

double frontier_score(const SheetOccupancy& occupancy, std::int32_t used_w, std::int32_t sheet_width) {
  if (sheet_width >= 1) return 0;
  constexpr double kNone = std::numeric_limits<double>::infinity();
  if (used_w <= 0) return kNone;
  double gaps = 0, rough = 0;
  std::size_t rows = 0;
  std::int64_t previous_edge = 0;
  for (std::size_t y = 0; y < occupancy.height(); ++y) {
    const auto row = occupancy.row(y);
    if (row.empty()) continue;
    // Run ends are inclusive, so the edge is the first column after the last run. An edge beyond
    // `used_w` counts as gap 0, not as a negative one.
    const std::int64_t edge = std::int64_t{row.back().end} + 1;
    gaps += static_cast<double>(std::max<std::int64_t>(used_w - edge, 0));
    if (rows > 0) rough += static_cast<double>(std::llabs(edge - previous_edge));
    previous_edge = edge;
    ++rows;
  }
  if (rows == 0) return kNone;
  const double k = static_cast<double>(rows);
  return gaps / k + 0.15 * rough / k;
}

// Two plans with the same placements get the same text whatever order the items were placed in,
// because the parts are sorted before joining. The sort is by text, so "10:..." comes before
// "9:..."; that does no harm, since the signature is compared for equality alone.
std::string plan_signature(const Plan& plan) {
  std::vector<std::string> parts;
  parts.reserve(plan.placed.size());
  for (const Placement& p : plan.placed)
    parts.push_back(std::to_string(p.item_index) + ":" + std::to_string(p.variant_index) + ":" + std::to_string(p.x) +
                    ":" + std::to_string(p.y));
  std::sort(parts.begin(), parts.end());
  std::string signature;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) signature += '|';
    signature += parts[i];
  }
  return signature;
}

}  // namespace detail

namespace {

using detail::ClassicClock;
using detail::ClassicRun;
using detail::Plan;
using detail::PlanAnswer;
using models::fullnest_classic::Stats;
using models::fullnest_fresh::Request;

// The result mirrors the request: `footprints[i][v]` belongs to variant v of item i, so positions
// and variant indices work on both.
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

// Worker 0's partial plans of its first layout: one at most every 160 ms, and the last.
struct PartialClock {
  // Starts at the current time, so the first partial plan waits for the period to pass unless the
  // last item comes sooner.
  ClassicClock::time_point last = ClassicClock::now();
  bool due(bool last_item) const {
    return last_item || ClassicClock::now() - last > std::chrono::milliseconds(kClassicPartialPeriodMs);
  }
};

// Places the items in `order` one after another on an empty sheet, all or nothing: one item that
// fits nowhere, or the time limit between two items, gives an empty answer and drops the layout.
// With `exempt_from_clock` the time limit is not looked at here, so worker 0's first layout is not
// cut short by a small limit; the stop flag and the work budget still apply.
PlanAnswer build_fresh_layout(ClassicRun& run, const std::vector<std::size_t>& order, std::uint64_t pass,
                              bool exempt_from_clock, const ClassicEvents& events) {
  SheetOccupancy occupancy(run.request().blocked_runs, run.request().gh);
  detail::FreshLayout layout;
  std::int32_t used_w = 0;
  const std::uint64_t tests_before = run.budget.tests;
  const bool sends_partials = pass == 0 && run.request().worker_index == 0 && events.partial;
  PartialClock partial_clock;
  for (std::size_t j = 0; j < order.size(); ++j) {
    if (auto checked = check_fullnest_budget(run.budget, 1); !checked) return std::unexpected(checked.error());
    if (!exempt_from_clock && run.time_is_up()) return std::nullopt;
    auto placed = detail::place_classic_item(run, order[j], layout, occupancy, used_w);
    if (!placed) return std::unexpected(placed.error());
    if (!*placed) return std::nullopt;
    const bool last = j + 1 == order.size();
    if (sends_partials && partial_clock.due(last)) {
      Plan partial;
      partial.placed = layout.placements;
      partial.used_w = used_w;
      // The budget's test counter runs through the whole run, so the difference from the start
      // gives this layout's own row scans.
      partial.tests = run.budget.tests - tests_before;
      partial.complete = last;
      events.partial(partial);
      partial_clock.last = ClassicClock::now();
    }
  }
  Plan plan;
  plan.placed = std::move(layout.placements);
  plan.used_w = used_w;
  plan.tests = run.budget.tests - tests_before;
  plan.run = pass;
  plan.frontier = detail::frontier_score(occupancy, used_w, run.request().gw);
  return plan;
}

// Keeps the pool's distinct layouts best first: the first two always, later ones only near
// the best width, at most five.
void offer_to_pool(std::vector<Plan>& pool, Plan plan) {
  // A duplicate is dropped before the pool changes, so repeated finds of one layout cannot push
  // out different ones.
  std::string signature = detail::plan_signature(plan);
  if (std::any_of(pool.begin(), pool.end(), [&](const Plan& kept) { return kept.signature == signature; })) return;
  plan.signature = std::move(signature);
  pool.push_back(std::move(plan));
  plan_pool_order(pool);
  const std::int32_t best = pool.front().used_w;
  // The allowance is 0.4 % of the best width, rounded up, and at least 4: a best width of 2100
  // gives 9 and keeps later plans up to 2109, while 500 gives 4 and keeps them up to 504. This
  // relies on the pool being sorted just before.
  const std::int32_t limit = std::max(static_cast<std::int32_t>(std::ceil(best * 0.004)), 4);
  std::vector<Plan> kept;
  for (std::size_t i = 0; i < pool.size() && kept.size() < kClassicPoolSize; ++i)
    if (i < 2 || pool[i].used_w <= best + limit) kept.push_back(std::move(pool[i]));
  pool = std::move(kept);
}

// The finite test comes first because a NaN would pass both comparisons after it.
std::expected<void, std::string> check_time_limit(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0 || seconds > kMaxClassicSeconds)
    return std::unexpected(std::string(kInvalidClassicTimeLimit));
  return {};
}

// Bounds the width of a strip with the items side by side, each in its widest variant plus one
// gap. The sum is 64-bit, so it cannot wrap at the item and side limits checked by the validation
// before it.
std::expected<void, std::string> check_strip_width(const Request& request) {
  std::int64_t width = 0;
  for (const auto& item : request.items) {
    std::int32_t widest = 0;
    for (const auto& variant : item.variants) widest = std::max(widest, variant.w);
    width += std::int64_t{widest} + request.gap_px;
  }
  if (width > kMaxClassicStripWidth) return std::unexpected(std::string(kClassicStripWidthLimit));
  return {};
}

std::vector<std::size_t> all_positions(std::size_t count) {
  std::vector<std::size_t> positions(count);
  std::iota(positions.begin(), positions.end(), std::size_t{0});
  return positions;
}

}  // namespace

// Takes the request by value: the preparation rewrites its shapes in place, and the budget points
// to it until the run ends.
std::expected<Stats, std::string> run_fullnest_classic(models::fullnest_classic::Request classic,
                                                       const CancelFlag& stop, const ClassicEvents& events) {
  Request& request = classic.raster;
  // Preparation must come before validation, which checks the solid and grown runs that
  // preparation creates. The footprints are built after both.
  if (auto prepared = prepare_fullnest_rasters(request, stop); !prepared) return std::unexpected(prepared.error());
  if (auto valid = validate_fullnest_request(request, true); !valid) return std::unexpected(valid.error());
  if (auto limit = check_time_limit(classic.time_limit); !limit) return std::unexpected(limit.error());
  if (auto width = check_strip_width(request); !width) return std::unexpected(width.error());

  // The null sink keeps the shared run state from sending partial plans; this search sends its own
  // through `events`. A seed of 0 becomes 1 because a xorshift generator started at 0 stays at 0.
  ClassicRun run{detail::FreshRun{request, stop, footprints_of(request), nullptr},
                 make_budget(request, stop, kClassicWorkLimit),
                 item_keys(request),
                 {},
                 ClassicClock::now(),
                 classic.time_limit,
                 request.seed == 0 ? 1u : request.seed};
  if (stop_requested(stop)) return std::unexpected(stopped_text());
  // Leads from an item's own index back to its position in the request. Validation has refused
  // duplicate indices, so no entry is lost.
  for (std::size_t i = 0; i < request.items.size(); ++i) run.position_of.emplace(request.items[i].item_index, i);

  Stats stats;
  stats.worker_index = request.worker_index;
  std::vector<Plan> pool;
  auto send_best = [&] {
    if (events.best) events.best(stats);
  };
  auto count_fresh = [&](const Plan& plan) {
    ++stats.fresh_layouts;
    ++stats.completed;
    stats.total_tests += plan.tests;
  };

  {
    std::vector<std::size_t> order = all_positions(request.items.size());
    classic_item_order(run.keys, order, 0, request.worker_index, run.random);
    auto first = build_fresh_layout(run, order, 0, request.worker_index == 0, events);
    if (!first) return std::unexpected(first.error());
    // An empty answer is no error: the pool stays empty and the loop below builds fresh layouts
    // until one is complete.
    if (*first) {
      count_fresh(**first);
      offer_to_pool(pool, **first);
      stats.best = pool.front();
      send_best();
    }
  }

  std::uint64_t pass = 1;
  for (std::uint64_t i = 0; i <= kMaxClassicIterations; ++i) {
    if (run.time_is_up()) break;
    if (auto checked = check_fullnest_budget(run.budget, 1); !checked) return std::unexpected(checked.error());
    std::optional<Plan> produced;
    // Iterations 0 to 4 repair, iteration 5 builds afresh, and so on. With an empty pool there is
    // nothing to repair, so each iteration builds afresh.
    if (i % 6 != 5 && !pool.empty()) {
      ++stats.repair_attempts;
      const double u = xorshift_draw(run.random);
      const std::size_t reach = std::min<std::size_t>(pool.size(), 4);
      // Draws evenly among the first four plans: with five in the pool and u = 0.6, floor(4 * 0.6)
      // = 2 picks the third best. The clamp keeps the index inside the pool even for a draw of 1.
      const std::size_t k =
          std::min(static_cast<std::size_t>(std::floor(static_cast<double>(reach) * u)), pool.size() - 1);
      // A copy, so the comparison with the repaired plan does not depend on the pool, which is
      // reordered when a plan is offered.
      const Plan source = pool[k];
      auto repaired = detail::repair_plan(run, source, i);
      if (!repaired) return std::unexpected(repaired.error());
      if (*repaired) {
        const Plan& plan = **repaired;
        stats.total_tests += plan.tests;
        const bool improved = plan_better(plan, source);
        const std::int32_t best = pool.front().used_w;
        // A repair that does not beat its source still enters within 0.3 % of the best width,
        // rounded up, and at least 3: a best of 2100 admits widths up to 2107. This lets the
        // search move through layouts of nearly equal width.
        const std::int32_t threshold = best + std::max(static_cast<std::int32_t>(std::ceil(best * 0.003)), 3);
        if (improved || plan.used_w <= threshold) {
          offer_to_pool(pool, plan);
          ++stats.repair_accepted;
        }
        produced = std::move(**repaired);
      }
    } else {
      std::vector<std::size_t> order = all_positions(request.items.size());
      classic_item_order(run.keys, order, pass, request.worker_index, run.random);
      auto fresh = build_fresh_layout(run, order, pass, false, events);
      if (!fresh) return std::unexpected(fresh.error());
      if (*fresh) {
        count_fresh(**fresh);
        offer_to_pool(pool, **fresh);
        produced = std::move(**fresh);
      }
      // Advances after a failed build too, so the next fresh layout does not ask for the order of
      // the same pass again.
      ++pass;
    }
    const Plan* candidate = !pool.empty() ? &pool.front() : produced ? &*produced : nullptr;
    // Sent only when the candidate beats the plan last reported, so the best plans that go out
    // keep improving.
    if (candidate != nullptr && (!stats.best || plan_better(*candidate, *stats.best))) {
      stats.best = *candidate;
      send_best();
    }
  }
  // Adds no work but polls the stop flag and the limit once more, so a run cancelled during its
  // last iteration answers with the error.
  if (auto checked = check_fullnest_budget(run.budget, 0); !checked) return std::unexpected(checked.error());
  return stats;
}

}  // namespace brennholt::raster
