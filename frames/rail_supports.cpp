#include "frames/rail_supports.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frames/frame_shapes.hpp"

namespace brennholt::frames {
namespace {

constexpr double kSpacingTolerance = 1e-6;
constexpr double kSamePlace = 0.05;  // a chosen point takes every candidate this close out of its pass

// −1, 0 or 1 by IEEE total order, for values that are not NaN: −0 before +0.
int total_compare(double a, double b) {
  if (a < b) return -1;
  if (a > b) return 1;
  return static_cast<int>(std::signbit(b)) - static_cast<int>(std::signbit(a));
}

template <class A, class B>
bool above(const A& a, const B& b) {
  if (int by_y = total_compare(a.y, b.y); by_y != 0) return by_y < 0;
  return total_compare(a.x, b.x) < 0;
}

bool far_enough(double distance, double spacing) { return distance >= spacing - kSpacingTolerance; }

// A candidate of one pass with the least distance to the chosen points it has been compared
// with, and its distance to the point chosen last (not yet held against it).
struct Entry {
  const SupportCandidate* point;
  double nearest;
  double to_latest;
};

// Whether `a` goes before `b` in a round's order (`a` wins full ties when earlier in the pass).
bool better(const Entry& a, const Entry& b, bool by_end_distance) {
  if (by_end_distance) {
    if (int c = total_compare(a.point->end_distance, b.point->end_distance); c != 0) return c < 0;
  }
  if (int c = total_compare(a.nearest, b.nearest); c != 0) return c > 0;
  return above(*a.point, *b.point);
}

std::uint64_t product(std::size_t a, std::size_t b) { return static_cast<std::uint64_t>(a) * b; }

}  // namespace

SupportCandidate support_candidate(const FlaggedPoint& point) {
  std::uint8_t kinds = 0;
  if (has_flag(point, kTerminal)) kinds |= SupportCandidate::terminal;
  if (has_flag(point, kAnchor)) kinds |= SupportCandidate::anchor;
  if (has_flag(point, kFreeEnd)) kinds |= SupportCandidate::free_end;
  if (has_flag(point, kJunction)) kinds |= SupportCandidate::junction;
  if (has_flag(point, kCorner)) kinds |= SupportCandidate::corner;
  return {point.x, point.y, end_distance(point), kinds, &point};
}

SupportRow support_row(const Row& row) {
  SupportRow reduced;
  for (const FlaggedPoint& p : row.points) reduced.points.push_back(support_candidate(p));
  for (const FlaggedPoint& p : row.extra) reduced.extra.push_back(support_candidate(p));
  return reduced;
}

void sort_by_height(FlaggedPoints& points) {
  std::ranges::stable_sort(points, [](const FlaggedPoint& a, const FlaggedPoint& b) { return above(a, b); });
}

// The rounds compare every candidate with every chosen point twice (the spacing test and the
// nearest distance), one step per distance. The distances to the points chosen before a round
// do not change, so each round computes only those to the point chosen last and keeps the
// least; the steps are still counted one per distance of the full comparison.
FrameStatus fill_rail_supports(std::span<const SupportCandidate* const> candidates, std::vector<ChosenSupport>& chosen,
                               std::optional<std::size_t> limit, double spacing, bool mark, FrameWorkBudget& budget) {
  const std::size_t cap = limit.value_or(std::numeric_limits<std::size_t>::max());
  if (candidates.empty() || chosen.size() >= cap) return {};
  std::vector<Entry> pass;
  pass.reserve(candidates.size());
  for (const SupportCandidate* point : candidates)
    pass.push_back({point, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()});
  std::ranges::stable_sort(pass, [](const Entry& a, const Entry& b) { return above(*a.point, *b.point); });
  bool first_round = true;
  while (!pass.empty() && chosen.size() < cap) {
    if (auto step = budget.tick(); !step) return step;
    // The spacing test: a candidate closer than the spacing to a chosen point drops out.
    std::uint64_t spacing_steps = 0;
    std::erase_if(pass, [&](Entry& entry) {
      if (first_round) {
        for (const ChosenSupport& held : chosen) {
          ++spacing_steps;
          const double d = frame_distance(*entry.point, held);
          if (!far_enough(d, spacing)) return true;
          entry.nearest = std::min(entry.nearest, d);
        }
        return false;
      }
      // Every earlier chosen point passed in an earlier round.
      spacing_steps += chosen.size();
      if (!far_enough(entry.to_latest, spacing)) return true;
      entry.nearest = std::min(entry.nearest, entry.to_latest);
      return false;
    });
    first_round = false;
    if (auto step = budget.tick(spacing_steps); !step) return step;
    if (pass.empty()) return {};
    if (!chosen.empty()) {
      if (auto step = budget.tick(product(pass.size(), chosen.size())); !step) return step;
    }
    const bool by_end_distance =
        std::ranges::all_of(pass, [](const Entry& e) { return e.point->is(SupportCandidate::free_end); });
    // With nothing chosen yet every `nearest` is infinite: all alike, as the distance 0 of the rule.
    std::size_t best = 0;
    for (std::size_t i = 1; i < pass.size(); ++i)
      if (better(pass[i], pass[best], by_end_distance)) best = i;

    const SupportCandidate& taken = *pass[best].point;
    chosen.push_back({taken.source, taken.x, taken.y, mark});
    const ChosenSupport& latest = chosen.back();
    std::erase_if(pass, [&](Entry& entry) {
      entry.to_latest = frame_distance(*entry.point, latest);
      return entry.to_latest <= kSamePlace;
    });
  }
  return {};
}

FrameStatus SupportChooser::fill(bool (*keep)(const SupportCandidate&), std::span<const SupportCandidate> seeds,
                                 std::optional<std::size_t> limit, double spacing, bool mark, FrameWorkBudget& budget) {
  pass_.clear();
  for (const SupportCandidate& seed : seeds)
    if (!keep || keep(seed)) pass_.push_back(&seed);
  for (const SupportCandidate* p : points_)
    if (!keep || keep(*p)) pass_.push_back(p);
  if (!keep) pass_.insert(pass_.end(), extra_.begin(), extra_.end());
  return fill_rail_supports(pass_, chosen_, limit, spacing, mark, budget);
}

FrameResult<std::span<const ChosenSupport>> SupportChooser::choose(std::span<const SupportRow* const> rows,
                                                                   std::size_t required,
                                                                   std::span<const SupportCandidate> seeds,
                                                                   double minimum, double recommended,
                                                                   FrameWorkBudget& budget) {
  using K = SupportCandidate;
  points_.clear();
  extra_.clear();
  chosen_.clear();
  for (const SupportRow* row : rows) {
    for (const SupportCandidate& p : row->points) points_.push_back(&p);
    for (const SupportCandidate& p : row->extra) extra_.push_back(&p);
  }
  const std::span<const SupportCandidate> no_seeds;
  auto failed = [](const FrameStatus& status) { return !status.has_value(); };
  // Free ends: the seeds' and the points'.
  if (auto done = fill([](const K& p) { return p.is(K::free_end); }, seeds, std::nullopt, minimum, false, budget);
      failed(done))
    return std::unexpected(done.error());
  if (auto done = fill([](const K& p) { return p.is(K::junction); }, no_seeds, std::nullopt, minimum, false, budget);
      failed(done))
    return std::unexpected(done.error());
  if (auto done = fill([](const K& p) { return p.is(K::corner); }, no_seeds, std::nullopt, minimum, false, budget);
      failed(done))
    return std::unexpected(done.error());

  // Seeds keep their order and take the spacing their kind asks for.
  for (const SupportCandidate& seed : seeds) {
    if (seed.is(K::free_end)) continue;
    const double spacing = seed.is(K::anchor) ? minimum : recommended;
    bool fits = true;
    for (const ChosenSupport& held : chosen_) {
      if (auto step = budget.tick(); !step) return std::unexpected(step.error());
      if (!far_enough(frame_distance(seed, held), spacing)) {
        fits = false;
        break;
      }
    }
    if (fits) chosen_.push_back({seed.source, seed.x, seed.y, false});
  }

  if (auto done = fill([](const K& p) { return p.is(K::anchor) && !p.is(K::free_end); }, no_seeds, std::nullopt,
                       minimum, false, budget);
      failed(done))
    return std::unexpected(done.error());
  if (auto done = fill([](const K& p) { return p.is(K::terminal) && !p.is(K::anchor) && !p.is(K::free_end); },
                       no_seeds, std::nullopt, recommended, false, budget);
      failed(done))
    return std::unexpected(done.error());
  if (auto done = fill([](const K& p) { return !p.is(K::terminal); }, no_seeds, std::nullopt, recommended, false,
                       budget);
      failed(done))
    return std::unexpected(done.error());
  // The top-up: the seeds, the points and the extra points, whatever their kind.
  if (chosen_.size() < required) {
    if (auto done = fill(nullptr, seeds, required, minimum, true, budget); failed(done))
      return std::unexpected(done.error());
  }
  std::ranges::stable_sort(chosen_, [](const ChosenSupport& a, const ChosenSupport& b) { return above(a, b); });
  return std::span<const ChosenSupport>(chosen_);
}

FlaggedPoints chosen_points(std::span<const ChosenSupport> chosen) {
  FlaggedPoints points;
  points.reserve(chosen.size());
  for (const ChosenSupport& c : chosen) {
    points.push_back(*c.source);
    if (c.filled) set_flag(points.back(), kMinFill, true);
  }
  return points;
}

FrameResult<FlaggedPoints> build_frame_rails(std::span<const Row* const> rows, std::size_t required,
                                             std::span<const FlaggedPoint> seeds, double minimum, double recommended,
                                             FrameWorkBudget& budget) {
  std::vector<SupportRow> reduced;
  reduced.reserve(rows.size());
  for (const Row* row : rows) reduced.push_back(support_row(*row));
  std::vector<const SupportRow*> reduced_rows;
  for (const SupportRow& row : reduced) reduced_rows.push_back(&row);
  std::vector<SupportCandidate> reduced_seeds;
  for (const FlaggedPoint& seed : seeds) reduced_seeds.push_back(support_candidate(seed));
  SupportChooser chooser;
  auto chosen = chooser.choose(reduced_rows, required, reduced_seeds, minimum, recommended, budget);
  if (!chosen) return std::unexpected(chosen.error());
  return chosen_points(*chosen);
}

}  // namespace brennholt::frames
