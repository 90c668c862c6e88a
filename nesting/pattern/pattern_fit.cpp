/*
 * Places a lattice with a motif of copies on a sheet once per phase and keeps the best placement
 * found. fit_pattern_phases builds the plan with fit_phase_plan and checks the request before any
 * geometry, since the later steps rely on finite, bounded values. place_phase then fills one
 * shared vector of placements per phase, and capacity, used box and fit_is_better decide whether
 * it replaces the best so far. Sorting is put off until the result needs it. The stop flag is read
 * before each phase and each lattice row.
 */
#include "nesting/pattern/pattern_fit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>

#include "nesting/pattern/detail/total_order.hpp"
#include "nesting/pattern/pattern_raster_variants.hpp"

namespace brennholt::pattern {
namespace {

using models::pattern_fit::Basis;
using models::pattern_fit::Placement;

constexpr double kMaxMagnitude = 10'000'000;
constexpr std::size_t kMaxBasis = 128;
constexpr std::size_t kMaxPhases = 1024;
constexpr std::uint64_t kMaxFamilyCount = 100'000;
constexpr std::uint64_t kMaxBaseCount = 100'000;
constexpr std::uint64_t kMaxBaseCapacity = 1'000'000;
constexpr std::int64_t kMaxReach = 160;
constexpr double kEdge = 0.000001;
constexpr double kClose = 0.000001;

bool bounded(double v) { return std::isfinite(v) && std::abs(v) <= kMaxMagnitude; }

// The box the copy's material occupies, relative to its centre.
struct Box {
  double min_x, min_y, max_x, max_y;
};

// Bounds are stored as min x, min y, max x, max y from the copy's centre; without them the full w
// × h box counts, so 10 × 6 gives −5, −3, 5, 3.
Box occupied(const Basis& b) {
  if (b.bounds) return {(*b.bounds)[0], (*b.bounds)[1], (*b.bounds)[2], (*b.bounds)[3]};
  return {-b.w / 2, -b.h / 2, b.w / 2, b.h / 2};
}

}  // namespace

// Three exclusive requests: no grid means the given list, taken as it stands and range-checked
// later by fit_pattern_phases; a grid alone means all its points; a grid with a centre and a
// refinement base means the neighbours of that centre. Mixed forms are refused.
std::expected<std::vector<FitPhase>, std::string> fit_phase_plan(const FitRequest& r) {
  std::vector<FitPhase> phases;
  if (!r.phase_grid) {
    if (r.phase_center || r.refinement_base) return fail(kMissingPhaseGrid);
    for (const auto& p : r.phases) phases.push_back({p[0], p[1]});
    return phases;
  }
  const std::size_t n = *r.phase_grid;
  if (n < 2 || n > 32 || !r.phases.empty()) return fail(kInvalidPhasePlan);
  if (r.phase_center) {
    const auto [fu0, fv0] = *r.phase_center;
    const auto unit = [](double f) { return std::isfinite(f) && f >= 0 && f < 1; };
    if (!unit(fu0) || !unit(fv0) || !r.refinement_base) return fail(kInvalidPhaseCenter);
    // A quarter of the grid spacing: for n = 8 the step is 1/32, and two steps reach 1/16, half
    // way to the next grid point.
    const double step = 1.0 / (4.0 * static_cast<double>(n));
    const auto wrap = [](double f) {
      // fmod keeps the sign of f, so −0.03 must gain 1 to become 0.97, the same shift modulo the
      // lattice.
      const double m = std::fmod(f, 1.0);
      return m < 0 ? m + 1 : m;
    };
    for (int a = -2; a <= 2; ++a)
      for (int b = -2; b <= 2; ++b)
        if (a != 0 || b != 0) phases.push_back({wrap(a * step + fu0), wrap(b * step + fv0)});
    return phases;
  }
  if (r.refinement_base) return fail(kMissingPhaseCenter);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t k = 0; k < n; ++k)
      phases.push_back({static_cast<double>(j) / static_cast<double>(n), static_cast<double>(k) / static_cast<double>(n)});
  return phases;
}

namespace {

StepStatus check_request(const FitRequest& r, std::size_t phase_count) {
  if (r.refinement_base) {
    const auto& base = *r.refinement_base;
    const auto extent = [](double v) { return std::isfinite(v) && v >= 0 && v <= kMaxMagnitude; };
    if (base.count > kMaxBaseCount || base.capacity > kMaxBaseCapacity || !extent(base.used_w) || !extent(base.used_h))
      return fail(kInvalidRefinementBase);
  }
  const auto size = [](double v) { return std::isfinite(v) && v > 0 && v <= kMaxMagnitude; };
  // An empty basis is refused, but a family_count of 0 passes: capacity is still searched and no
  // copy is kept.
  if (!size(r.part_w) || !size(r.part_h) || !size(r.sheet_w) || !size(r.sheet_h) || r.family_count > kMaxFamilyCount ||
      r.basis.empty() || r.basis.size() > kMaxBasis || phase_count < 1 || phase_count > kMaxPhases)
    return fail(kInvalidFitDimensions);
  if (!bounded(r.v1.x) || !bounded(r.v1.y) || !bounded(r.v2.x) || !bounded(r.v2.y)) return fail(kInvalidFitVector);
  for (const Basis& b : r.basis) {
    if (!bounded(b.cx) || !bounded(b.cy) || !bounded(b.angle) || !bounded(b.w) || !bounded(b.h) || b.w <= 0 || b.h <= 0)
      return fail(kInvalidFitBasis);
    const Box box = occupied(b);
    // Material may stick out of the w × h box by up to two pixels a side: for w = 10, min_x may go
    // down to −7 and max_x up to 7.
    if (!bounded(box.min_x) || !bounded(box.min_y) || !bounded(box.max_x) || !bounded(box.max_y) ||
        !(box.min_x < box.max_x) || !(box.min_y < box.max_y) || box.min_x < -b.w / 2 - 2 || box.min_y < -b.h / 2 - 2 ||
        box.max_x > b.w / 2 + 2 || box.max_y > b.h / 2 + 2)
      return fail(kInvalidOccupiedBounds);
  }
  return {};
}

// Copies whose centres round to the same twentieth of a pixel and whose angles round to the
// same twentieth of a degree count as one. An open-addressing set of these keys: a phase
// can place a million copies, and a node per key would cost more than the search.
struct PlacementKey {
  std::int64_t x, y, angle;
  friend bool operator==(const PlacementKey&, const PlacementKey&) = default;
};

class PlacementKeys {
 public:
  // False when the key was there already.
  bool insert(const PlacementKey& key) {
    // Keeps the table at most half full, so the probe below always meets a free slot and ends. The
    // first insert finds no slots and makes 1024; the 513th doubles them, as 513 × 2 exceeds 1024.
    if ((size_ + 1) * 2 > slots_.size()) grow();
    std::size_t slot = home(key);
    for (; slots_[slot].used; slot = (slot + 1) & (slots_.size() - 1))
      if (slots_[slot].key == key) return false;
    slots_[slot] = {key, true};
    ++size_;
    return true;
  }

 private:
  struct Slot {
    PlacementKey key{};
    bool used = false;
  };
  std::size_t home(const PlacementKey& k) const {
    std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E37'79B9'7F4A'7C15ULL;
    h = (h ^ static_cast<std::uint64_t>(k.y)) * 0xC2B2'AE3D'27D4'EB4FULL;
    h = (h ^ static_cast<std::uint64_t>(k.angle)) * 0x1656'67B1'9E37'79F9ULL;
    // Each multiplication pushes differences towards the high bits, so the slot is taken from the
    // upper half of the hash.
    return static_cast<std::size_t>(h >> 32) & (slots_.size() - 1);
  }
  void grow() {
    // The larger table must be in place before the keys go back in through insert, which recounts
    // size_; they fill at most a quarter of it, so insert does not grow again.
    const std::vector<Slot> previous = std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(slots_.size() * 2, 1024)));
    size_ = 0;
    for (const Slot& s : previous)
      if (s.used) insert(s.key);
  }
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

// Folds into 0 up to but not including 360: −90 gives 270 and 360 gives 0. The outer fmod also
// catches a sum that rounds to 360.
double folded_angle(double angle) { return std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0); }

// The steps j for which offset + j·step can lie within [low, high], widened by one step on
// each side against rounding; all of −reach..reach when the step is zero and the offset fits.
std::pair<std::int64_t, std::int64_t> steps_within(double offset, double step, double low, double high,
                                                   std::int64_t reach) {
  if (step == 0) return offset >= low && offset <= high ? std::pair{-reach, reach} : std::pair{reach + 1, reach};
  // For offset 10, step 20 and limits 0 to 100 the quotients are −0.5 and 4.5, so the range is
  // −2..6 around the exact 0..4.
  double a = (low - offset) / step, b = (high - offset) / step;
  if (step < 0) std::swap(a, b);
  // Clamped to the reach while still double, so a huge quotient from a tiny step is never cast.
  const double from = std::max(std::floor(a) - 1, static_cast<double>(-reach));
  const double to = std::min(std::ceil(b) + 1, static_cast<double>(reach));
  if (!(from <= to)) return {reach + 1, reach};
  return {static_cast<std::int64_t>(from), static_cast<std::int64_t>(to)};
}

// Orders the placements by x, then y, then angle, in the total order of doubles, equal keys
// keeping their order; only the first `keep` need to end in place.
void sort_placements(std::vector<Placement>& placed, std::size_t keep) {
  struct Keyed {
    std::array<std::int64_t, 3> key;
    std::size_t index;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(placed.size());
  for (std::size_t i = 0; i < placed.size(); ++i)
    keyed.push_back({{detail::total_order_key(placed[i].x), detail::total_order_key(placed[i].y),
                      detail::total_order_key(placed[i].angle)},
                     i});
  // partial_sort does not keep equal keys in order, so the index breaks ties.
  const auto before = [](const Keyed& a, const Keyed& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; };
  keep = std::min(keep, keyed.size());
  std::partial_sort(keyed.begin(), keyed.begin() + static_cast<std::ptrdiff_t>(keep), keyed.end(), before);
  std::vector<Placement> sorted;
  sorted.reserve(keep);
  for (std::size_t k = 0; k < keep; ++k) sorted.push_back(placed[keyed[k].index]);
  placed.swap(sorted);
}

// The width and height of the box around the occupied boxes of the placements.
std::pair<double, double> used_extent(const FitRequest& r, std::span<const Placement> placed) {
  if (placed.empty()) return {0, 0};
  double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  for (const Placement& p : placed) {
    // p.angle was copied from a basis entry, so exact equality finds one and the search never
    // returns the end.
    const Basis& b = *std::find_if(r.basis.begin(), r.basis.end(), [&](const Basis& e) { return e.angle == p.angle; });
    const Box box = b.bounds ? Box{p.cx + (*b.bounds)[0], p.cy + (*b.bounds)[1], p.cx + (*b.bounds)[2], p.cy + (*b.bounds)[3]}
                             : Box{p.x, p.y, p.x + b.w, p.y + b.h};
    min_x = std::min(min_x, box.min_x);
    min_y = std::min(min_y, box.min_y);
    max_x = std::max(max_x, box.max_x);
    max_y = std::max(max_y, box.max_y);
  }
  return {max_x - min_x, max_y - min_y};
}

// Every copy within the reach that lies on the sheet, each place once, in the order of the
// search: row by row (i), step by step (j), copy by copy. Each row visits only the steps at
// which some copy can reach the sheet; every copy visited is still tested whole.
StepStatus place_phase(const FitRequest& r, FitPhase phase, std::int64_t reach, const StopFlag& stop,
                       std::vector<Placement>& placed) {
  const double ox = phase.fu * r.v1.x + phase.fv * r.v2.x, oy = phase.fu * r.v1.y + phase.fv * r.v2.y;
  placed.clear();
  PlacementKeys seen;
  std::vector<Box> boxes;  // the occupied box around the centre, bounds or the turned box
  std::vector<std::int64_t> angle_keys;
  for (const Basis& b : r.basis) {
    boxes.push_back(occupied(b));
    angle_keys.push_back(saturated_round(20 * folded_angle(b.angle)));
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> steps(r.basis.size());
  for (std::int64_t i = -reach; i <= reach; ++i) {
    if (stop_requested(stop)) return fail(kPatternStopped);
    std::int64_t first = reach + 1, last = -reach - 1;
    for (std::size_t k = 0; k < r.basis.size(); ++k) {
      const Basis& b = r.basis[k];
      const Box& box = boxes[k];
      const double row_x = static_cast<double>(i) * r.v1.x + ox + b.cx;
      const double row_y = static_cast<double>(i) * r.v1.y + oy + b.cy;
      // The limits on the box become limits on the centre: on a sheet 100 wide, a box from −5 to 5
      // allows centres from 5 to 95, plus the kEdge tolerance.
      const auto xs = steps_within(row_x, r.v2.x, -kEdge - box.min_x, r.sheet_w + kEdge - box.max_x, reach);
      const auto ys = steps_within(row_y, r.v2.y, -kEdge - box.min_y, r.sheet_h + kEdge - box.max_y, reach);
      steps[k] = {std::max(xs.first, ys.first), std::min(xs.second, ys.second)};
      if (steps[k].first <= steps[k].second) {
        first = std::min(first, steps[k].first);
        last = std::max(last, steps[k].second);
      }
    }
    for (std::int64_t j = first; j <= last; ++j) {
      const double lx = static_cast<double>(i) * r.v1.x + static_cast<double>(j) * r.v2.x + ox;
      const double ly = static_cast<double>(i) * r.v1.y + static_cast<double>(j) * r.v2.y + oy;
      for (std::size_t k = 0; k < r.basis.size(); ++k) {
        // The j loop covers the union of the ranges, so each copy must still skip the steps
        // outside its own.
        if (j < steps[k].first || j > steps[k].second) continue;
        const Basis& b = r.basis[k];
        const double cx = lx + b.cx, cy = ly + b.cy;
        const double qx = cx - b.w / 2, qy = cy - b.h / 2;
        const Box& box = boxes[k];
        const double min_x = b.bounds ? cx + box.min_x : qx, min_y = b.bounds ? cy + box.min_y : qy;
        const double max_x = b.bounds ? cx + box.max_x : qx + b.w, max_y = b.bounds ? cy + box.max_y : qy + b.h;
        if (min_x < -kEdge || min_y < -kEdge || max_x > r.sheet_w + kEdge || max_y > r.sheet_h + kEdge) continue;
        // Only copies on the sheet enter the set, and the first of two equal ones stays. Centres
        // at x = 10.01 and 10.02 both give 200, so they count as one if y and angle agree.
        if (!seen.insert({saturated_round(20 * cx), saturated_round(20 * cy), angle_keys[k]})) continue;
        // Exactly kMaxFitPlacements copies are allowed; one more fails the whole fit, not just
        // this phase.
        if (placed.size() > kMaxFitPlacements - 1) return fail(kCapacityExceeded);
        placed.push_back({qx, qy, b.angle, cx, cy});
      }
    }
  }
  return {};
}

}  // namespace

bool fit_is_better(std::uint64_t capacity_a, std::uint64_t count_a, double used_w_a, double used_h_a,
                   std::uint64_t capacity_b, std::uint64_t count_b, double used_w_b, double used_h_b) {
  if (capacity_a != capacity_b) return capacity_a > capacity_b;
  if (count_a != count_b) return count_a > count_b;
  // Differences up to kClose count as equal and pass the choice on, so rounding noise cannot
  // decide it; a full tie returns false, and the earlier phase stays.
  if (std::abs(used_w_a - used_w_b) > kClose) return used_w_a < used_w_b;
  if (std::abs(used_h_a - used_h_b) > kClose) return used_h_a < used_h_b;
  const double area_a = used_w_a * used_h_a, area_b = used_w_b * used_h_b;
  if (std::abs(area_a - area_b) > kClose) return area_a < area_b;
  return false;
}

bool fit_is_better(const FitResult& a, const FitResult& b) {
  return fit_is_better(a.capacity, a.count, a.used_w, a.used_h, b.capacity, b.count, b.used_w, b.used_h);
}

std::expected<FitResult, std::string> fit_pattern_phases(FitRequest request, const StopFlag& stop) {
  if (stop_requested(stop)) return fail(kPatternStopped);
  auto phases = fit_phase_plan(request);
  if (!phases) return std::unexpected(phases.error());
  if (auto status = check_request(request, phases->size()); !status) return std::unexpected(status.error());
  for (const FitPhase& p : *phases)
    if (!std::isfinite(p.fu) || !std::isfinite(p.fv) || p.fu < 0 || p.fu >= 1 || p.fv < 0 || p.fv >= 1)
      return fail(kInvalidPhase);

  // At least 1, so short or zero vectors neither divide by zero nor blow up the step count.
  const double shortest =
      std::max(std::min(std::hypot(request.v1.x, request.v1.y), std::hypot(request.v2.x, request.v2.y)), 1.0);
  const double steps =
      std::ceil((std::hypot(request.sheet_w, request.sheet_h) + 4 * std::max(request.part_w, request.part_h)) / shortest);
  // Sheet 300 × 400 and part 50 × 50 give 500 + 200 = 700; with a shortest vector of 50 that is 14
  // steps, so the reach is 21 and side is 43.
  const std::int64_t reach = std::min<std::int64_t>(static_cast<std::int64_t>(steps) + 7, kMaxReach);
  const auto side = static_cast<std::uint64_t>(2 * reach + 1);
  // At the full reach of 160 side is 321, and 321² = 103,041 leaves room for 1455 pairs of phase
  // and copy.
  if (phases->size() * request.basis.size() * side * side > kPhaseSearchWorkLimit) return fail(kPhaseSearchExceeded);

  // A phase's result is only made in full when it can win: capacity decides first, and
  // when every copy is kept the used box does not depend on the order of the placements.
  std::optional<FitResult> best;
  std::vector<Placement> placed;
  for (std::size_t p = 0; p < phases->size(); ++p) {
    if (stop_requested(stop)) return fail(kPatternStopped);
    if (auto status = place_phase(request, (*phases)[p], reach, stop, placed); !status)
      return std::unexpected(status.error());
    const std::uint64_t capacity = placed.size();
    if (best && capacity < best->capacity) continue;
    const std::uint64_t count = std::min<std::uint64_t>(capacity, request.family_count);
    // Here the order decides which copies are kept, so the sort, which also cuts the list to
    // count, must come before the used box is measured.
    if (count < capacity) sort_placements(placed, count);
    const auto [used_w, used_h] = used_extent(request, std::span(placed).first(count));
    if (best && !fit_is_better(capacity, count, used_w, used_h, best->capacity, best->count, best->used_w, best->used_h))
      continue;
    if (count == capacity) sort_placements(placed, count);
    FitResult result;
    result.placed = std::move(placed);
    result.count = count;
    result.capacity = capacity;
    result.used_w = used_w;
    result.used_h = used_h;
    result.phase_index = p;
    if (request.phase_grid) {
      result.phase_fu = (*phases)[p].fu;
      result.phase_fv = (*phases)[p].fv;
    }
    best = std::move(result);
    placed = {};
  }
  if (request.refinement_base) {
    const auto& base = *request.refinement_base;
    // best is set: the plan has at least one phase, and the first one placed always becomes the
    // best.
    best->refinement_accepted =
        fit_is_better(best->capacity, best->count, best->used_w, best->used_h, base.capacity, base.count, base.used_w,
                      base.used_h);
  }
  return std::move(*best);
}

}  // namespace brennholt::pattern
