/*
 * Evens out the support holes of a selection, one rail run at a time. The input check must pass
 * before the computation, which relies on non-empty runs and on bounds that keep its divisions in
 * range. For each run the selection is split into the holes on the run and the rest, RunFiller
 * fills the stretches between kept holes, and the result replaces the selection only if enough
 * holes remain. Later runs therefore work on what earlier runs left. One work budget and one point
 * count run through a whole request, and the first error ends it.
 */
#include "frames/frame_spacing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "frames/frame_shapes.hpp"
#include "frames/rail_supports.hpp"
#include "frames/ring_clearance.hpp"

namespace brennholt::frames {
namespace {

constexpr std::size_t kMaxItems = 10'000;
constexpr std::size_t kMaxRequired = 10'000;
constexpr std::size_t kMaxRails = 10'000;
constexpr double kTolerance = 0.000001;
// Also the farthest in x that a hole may be moved from its ideal place to a point of the run.
constexpr double kRunReach = 2.01;  // how far beyond a run's ends a hole still belongs to it

std::string invalid_input() { return "Invalid frame spacing input"; }

bool in_range(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

bool valid_ring(const Ring& ring) {
  return ring.size() >= 3 && std::ranges::all_of(ring, [](const Point& p) { return valid_frame_point(p); });
}

// The lengths one distribution derives from its settings.
struct Clearances {
  double spacing;   // S: least distance between support holes
  double rail;      // M: least distance of a hole centre from the rail bar's edge
  double material;  // N: least distance of a hole centre from the letter's outline
  double band;      // T: greatest distance in y of a run's hole from the rail axis
};

// With diameter 10, edge 3, profile 40, frame edge 8 and least support distance 30 this gives
// spacing 30, rail 8 (it beats 5.1), material 8.1 and band 12.000001. The band turns negative when
// the profile is too narrow for the rail clearance; then no hole counts as lying on a run and
// nothing is re-spaced.
Clearances clearances_of(const Distribution& d) {
  const double r = d.diameter_mm / 2;
  const double rail = std::max(d.frame_edge_mm, r + 0.1);
  return {std::max(d.min_support_mm, d.diameter_mm + 0.2), rail, r + d.edge_mm + 0.1,
          d.profile_mm / 2 - rail + kTolerance};
}

Point position(const FlaggedPoint& p) { return {p.x, p.y}; }

// One rail run of one rail, and what filling its pairs needs.
class RunFiller {
 public:
  // Everything except `required` is held by reference, so the arguments must outlive the filler.
  // `base` must also stay as it is while pairs are filled, since its size sets the least number of
  // gaps.
  RunFiller(const Distribution& d, const Clearances& c, const Rings& rail_ring, const FlaggedPoints& run,
            const FlaggedPoints& on_run, const FlaggedPoints& base, std::size_t required, FrameWorkBudget& budget)
      : d_(d), c_(c), rail_ring_(rail_ring), run_(run), on_run_(on_run), base_(base), required_(required),
        budget_(budget) {}

  // Divides a→b into w equal gaps, trying the largest allowed w first and one fewer after each
  // failure, and adds the w − 1 inner holes of the first division that can be placed whole.
  // Finding none is not an error: `placed` stays unchanged and the caller judges the total. With
  // distance 100, spacing 30, step 40 and five holes from a to b, the limits are 3 by spacing, 4
  // by gaps and 3 by step, so two inner holes are tried, then one at the middle, then none.
  FrameStatus fill_pair(const FlaggedPoint& a, const FlaggedPoint& b, FlaggedPoints& placed) {
    if (auto step = budget_.tick(); !step) return step;
    const double d = frame_distance(a, b);
    // The tolerance lets a distance of 89.9999999 at spacing 30 still count as three gaps.
    const std::size_t support_limit = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(d / c_.spacing + kTolerance)));
    const auto between = static_cast<std::size_t>(std::ranges::count_if(
        on_run_, [&](const FlaggedPoint& p) { return p.x >= a.x - kTolerance && p.x <= b.x + kTolerance; }));
    // The holes from a to b, both included, form one gap fewer than their number, so a refill
    // cannot use more holes than were there.
    const std::size_t gap_limit = between == 0 ? 0 : between - 1;
    const double steps = d / d_.step_mm;
    std::size_t step_count = static_cast<std::size_t>(std::floor(steps));
    // Half a step or more rounds up: 2.5 steps become 3, while 2.4 stay 2.
    if (steps - std::floor(steps) >= 0.5) ++step_count;
    step_count = std::max<std::size_t>(step_count, 1);
    // Base and the w − 1 new holes together must reach `required`: with 6 required and 3 in base,
    // w is at least 4. The lower bound of 1 also ends the loop below before the unsigned w could
    // wrap.
    const std::size_t least =
        required_ + 1 > base_.size() ? std::max<std::size_t>(1, required_ + 1 - base_.size()) : 1;
    const std::size_t first = std::min({support_limit, gap_limit, std::max(least, step_count)});
    if (least > first) return {};
    for (std::size_t w = first; w >= least; --w) {
      if (auto step = budget_.tick(); !step) return step;
      // A fresh list for each try keeps the holes of a failed division out of `placed`.
      FlaggedPoints attempt;
      bool placed_all = true;
      for (std::size_t x = 1; x < w && placed_all; ++x) {
        auto hole = place_hole(a, b, x, w, step_count, placed, attempt);
        if (!hole) return std::unexpected(hole.error());
        if (*hole) attempt.push_back(std::move(**hole));
        else placed_all = false;
      }
      if (placed_all) {
        placed.insert(placed.end(), std::make_move_iterator(attempt.begin()), std::make_move_iterator(attempt.end()));
        return {};
      }
    }
    return {};
  }

 private:
  // The letter is tested first, and the rail clearance is computed only when that passes. A hole
  // short of a limit by no more than the tolerance still fits.
  FrameResult<bool> fits(const Point& p) {
    auto in_letter = ring_clearance(p, d_.polys, budget_);
    if (!in_letter) return std::unexpected(in_letter.error());
    if (*in_letter < c_.material - kTolerance) return false;
    auto in_rail = ring_clearance(p, rail_ring_, budget_);
    if (!in_rail) return std::unexpected(in_rail.error());
    return *in_rail >= c_.rail - kTolerance;
  }

  // The hole, or nothing when it cannot be placed.
  FrameResult<std::optional<FlaggedPoint>> place_hole(const FlaggedPoint& a, const FlaggedPoint& b, std::size_t x,
                                                      std::size_t w, std::size_t step_count,
                                                      const FlaggedPoints& placed, const FlaggedPoints& attempt) {
    if (auto step = budget_.tick(); !step) return std::unexpected(step.error());
    const double q = static_cast<double>(x) / static_cast<double>(w);
    const Point ideal{a.x + (b.x - a.x) * q, a.y + (b.y - a.y) * q};
    auto ideal_fits = fits(ideal);
    if (!ideal_fits) return std::unexpected(ideal_fits.error());
    FlaggedPoint hole{ideal.x, ideal.y, {}};
    // An ideal place that does not fit is traded for the nearest point of the run, the earlier one
    // on a tie. The copy brings that point's flags with it.
    if (!*ideal_fits) {
      std::size_t nearest = 0;
      double nearest_distance = frame_distance(ideal, run_[0]);
      for (std::size_t i = 1; i < run_.size(); ++i) {
        if (auto step = budget_.tick(); !step) return std::unexpected(step.error());
        const double distance = frame_distance(ideal, run_[i]);
        if (distance < nearest_distance) {
          nearest = i;
          nearest_distance = distance;
        }
      }
      hole = run_[nearest];
    }
    // Only the shift in x is limited here. One hole that cannot be placed makes the whole division
    // fail, so the caller goes on to fewer gaps.
    if (std::fabs(hole.x - ideal.x) > kRunReach) return std::nullopt;
    auto hole_fits = fits(position(hole));
    if (!hole_fits) return std::unexpected(hole_fits.error());
    if (!*hole_fits) return std::nullopt;
    // `base` holds a, b and the holes off this run, so the spacing is also kept to holes on other
    // rails, besides those of earlier pairs and of this try.
    for (const FlaggedPoints* held : {&base_, &placed, &attempt}) {
      for (const FlaggedPoint& other : *held) {
        if (auto step = budget_.tick(); !step) return std::unexpected(step.error());
        if (frame_distance(hole, other) < c_.spacing - kTolerance) return std::nullopt;
      }
    }
    // A copied run point may carry the terminal flag, which must not stay on a hole that lies
    // between two kept ones.
    set_flag(hole, kTerminal, false);
    set_flag(hole, kRailDistributed, true);
    // More gaps than the step asks for arise only from the required number: at distance 100, step
    // 100 and w 3, both inner holes get this mark.
    if (w > step_count) set_flag(hole, kMinFill, true);
    return hole;
  }

  const Distribution& d_;
  const Clearances& c_;
  const Rings& rail_ring_;
  const FlaggedPoints& run_;
  const FlaggedPoints& on_run_;
  const FlaggedPoints& base_;
  std::size_t required_;
  FrameWorkBudget& budget_;
};

}  // namespace

FrameStatus check_frame_spacing_input(const Distribution& d, std::uint64_t& rail_points) {
  if (d.rails.size() > kMaxRails) return std::unexpected(invalid_input());
  if (d.polys.empty() || !std::ranges::all_of(d.polys, valid_ring)) return std::unexpected(invalid_input());
  // The lower bounds matter to later divisions: the step is at least 5, and a diameter of at least
  // 0.5 makes the spacing at least 0.7.
  if (!in_range(d.diameter_mm, 0.5, 100) || !in_range(d.edge_mm, 0, 1000) || !in_range(d.step_mm, 5, 3000) ||
      !in_range(d.profile_mm, 1, 200) || !in_range(d.frame_edge_mm, 0, 1000) || !in_range(d.min_support_mm, 0, 1000))
    return std::unexpected(invalid_input());
  for (const auto& rail : d.rails) {
    // Empty runs are refused because the computation reads a run's first and last points without
    // asking.
    if (!valid_frame_coordinate(rail.y) || !valid_ring(rail.poly) ||
        std::ranges::any_of(rail.runs, [](const FlaggedPoints& run) { return run.empty(); }))
      return std::unexpected(invalid_input());
  }
  std::uint64_t polygon_points = 0;
  for (const Ring& ring : d.polys) polygon_points += ring.size();
  for (const auto& rail : d.rails) polygon_points += rail.poly.size();
  // The sum is held at the largest value instead of wrapping, since a wrapped count could slip
  // under the limit below.
  rail_points = rail_points > std::numeric_limits<std::uint64_t>::max() - polygon_points
                    ? std::numeric_limits<std::uint64_t>::max()
                    : rail_points + polygon_points;
  if (rail_points > kMaxRailPoints) return std::unexpected(std::string("Frame spacing point limit"));
  for (const auto& rail : d.rails)
    for (const FlaggedPoints& run : rail.runs)
      if (auto checked = check_rail_points(run, rail_points); !checked) return checked;
  return {};
}

FrameResult<FlaggedPoints> compute_frame_spacing(FlaggedPoints selection, const Distribution& d, std::size_t required,
                                                 FrameWorkBudget& budget) {
  const Clearances c = clearances_of(d);
  for (const auto& rail : d.rails) {
    const Rings rail_ring{rail.poly};
    for (const FlaggedPoints& run : rail.runs) {
      if (auto step = budget.tick(); !step) return std::unexpected(step.error());
      const double from = run.front().x - kRunReach;
      const double to = run.back().x + kRunReach;
      FlaggedPoints on_run;
      FlaggedPoints base;  // the off-run points, then the kept on-run points
      for (const FlaggedPoint& p : selection) {
        if (p.x >= from && p.x <= to && std::fabs(p.y - rail.y) <= c.band) on_run.push_back(p);
        else base.push_back(p);
      }
      std::ranges::stable_sort(on_run, [](const FlaggedPoint& a, const FlaggedPoint& b) { return a.x < b.x; });
      // Without a third hole there is nothing between the ends to re-space, and within less than
      // twice the spacing an inner hole has no room: at spacing 30 the holes must span 60 in x.
      if (on_run.size() < 3 || on_run.back().x - on_run.front().x < 2 * c.spacing) continue;
      FlaggedPoints kept;
      for (std::size_t i = 0; i < on_run.size(); ++i)
        if (i == 0 || i + 1 == on_run.size() || has_flag(on_run[i], kAnchor) || is_free_end(on_run[i]))
          kept.push_back(on_run[i]);
      base.insert(base.end(), kept.begin(), kept.end());
      FlaggedPoints placed;
      RunFiller filler(d, c, rail_ring, run, on_run, base, required, budget);
      for (std::size_t k = 0; k + 1 < kept.size(); ++k)
        if (auto filled = filler.fill_pair(kept[k], kept[k + 1], placed); !filled)
          return std::unexpected(filled.error());
      // With too few holes the selection stays as it was before this run, the holes that were not
      // kept included.
      if (placed.size() + base.size() < required) continue;
      base.insert(base.end(), std::make_move_iterator(placed.begin()), std::make_move_iterator(placed.end()));
      selection = std::move(base);
    }
  }
  if (auto step = budget.tick(); !step) return std::unexpected(step.error());
  std::ranges::stable_sort(selection, [](const FlaggedPoint& a, const FlaggedPoint& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  return selection;
}

FrameResult<std::vector<FlaggedPoints>> run_frame_distribute(const models::frame_rails::Distribute& request,
                                                             FrameWorkBudget& budget, std::uint64_t& rail_points) {
  if (request.items.size() > kMaxItems ||
      std::ranges::any_of(request.items, [](const auto& item) { return item.required > kMaxRequired; }))
    return std::unexpected(std::string("Invalid frame spacing items"));
  // The points of all items are checked and counted before the first item is computed, so bad
  // input in the last item costs no spacing work.
  for (const auto& item : request.items)
    if (auto checked = check_rail_points(item.selected, rail_points); !checked)
      return std::unexpected(checked.error());
  for (const auto& item : request.items)
    if (auto checked = check_frame_spacing_input(item.distribution, rail_points); !checked)
      return std::unexpected(checked.error());
  std::vector<FlaggedPoints> answer;
  for (const auto& item : request.items) {
    auto spaced = compute_frame_spacing(item.selected, item.distribution, item.required, budget);
    if (!spaced) return std::unexpected(spaced.error());
    answer.push_back(std::move(*spaced));
  }
  return answer;
}

}  // namespace brennholt::frames
