/*
 * Builds a short candidate list for each of the two raw vectors, tries every combination except
 * raw with raw, and ranks those that pass. The cheap cell-area test comes before the raster test,
 * which walks neighbouring cells and takes most of the work. Rasters are prepared and checked once
 * up front, and all later steps draw on the same budget, so a stop or an exhausted budget ends the
 * call with an error instead of a partial list.
 */
#include "nesting/pattern/pattern_refit.hpp"

#include <algorithm>
#include <cmath>

#include "nesting/pattern/detail/total_order.hpp"
#include "nesting/pattern/pattern_raster_variants.hpp"

namespace brennholt::pattern {
namespace {

constexpr double kMaxMagnitude = 10'000'000;
constexpr int kPeriodicReach = 3;

bool bounded(double v) { return std::isfinite(v) && std::abs(v) <= kMaxMagnitude; }

// Distance to the nearest whole number, from 0 to 0.5: 22.7 gives about 0.3.
double rounding_drift(double v) { return std::abs(v - std::floor(v + 0.5)); }

// Copies A (index p) and B (index q) of every cell within three lattice steps keep the gap;
// each unordered pair of copies meets each offset once.
std::expected<bool, std::string> periodically_clear(const RefitRequest& r, const RefitVector& c1, const RefitVector& c2,
                                                   PatternRasterBudget& budget) {
  for (std::size_t p = 0; p < r.basis.size(); ++p)
    for (std::size_t q = 0; q < r.basis.size(); ++q)
      for (int i = -kPeriodicReach; i <= kPeriodicReach; ++i)
        for (int j = -kPeriodicReach; j <= kPeriodicReach; ++j) {
          if (auto status = pattern_raster_work_step(budget); !status) return std::unexpected(status.error());
          // Offset (i, j) for p and q is the same relation as (-i, -j) for q and p, so half of the
          // offsets is enough: 24 of the 49. A copy is also tested against its own translates (p
          // equal to q), but in the home cell only q > p is left, or a copy would collide with
          // itself.
          if (!(i > 0 || (i == 0 && j > 0) || (i == 0 && j == 0 && q > p))) continue;
          const auto& a = r.basis[p];
          const auto& b = r.basis[q];
          // The pair test reads only the centre and the variant of an item.
          Item moving{0, 0, a.cx, a.cy, 0, 0, {}, a.variant};
          Item other{0, 0, b.cx + i * c1.x + j * c2.x, b.cy + i * c1.y + j * c2.y, 0, 0, {}, b.variant};
          auto collides = pattern_pair_collides(moving, other, 0, r.variants, budget);
          if (!collides) return std::unexpected(collides.error());
          if (*collides) return false;
        }
  return true;
}

}  // namespace

void add_refit_candidate(std::vector<RefitVector>& list, std::vector<std::pair<double, double>>& seen, double x,
                         double y, std::string_view label, models::StrictPoint raw) {
  if (!std::isfinite(x) || !std::isfinite(y) || std::hypot(x, y) < 1) return;
  x += 0.0;  // a negative zero becomes zero
  y += 0.0;
  // The first label wins. The raw vector goes in first, so when it is already whole its grid and
  // rounded forms are dropped as duplicates.
  if (std::find(seen.begin(), seen.end(), std::pair{x, y}) != seen.end()) return;
  seen.emplace_back(x, y);
  list.push_back({label, x, y, std::hypot(x - raw.x, y - raw.y)});
}

std::vector<RefitVector> refit_candidates(models::StrictPoint raw) {
  std::vector<RefitVector> list;
  std::vector<std::pair<double, double>> seen;
  add_refit_candidate(list, seen, raw.x, raw.y, "raw", raw);
  // (-31.82, 0.71) gives (-32, 0), (-32, 1), (-31, 0) and (-31, 1). On a whole coordinate floor
  // and ceil agree, and the repeats are dropped.
  for (double gx : {std::floor(raw.x), std::ceil(raw.x)})
    for (double gy : {std::floor(raw.y), std::ceil(raw.y)}) add_refit_candidate(list, seen, gx, gy, "grid", raw);
  add_refit_candidate(list, seen, std::floor(raw.x + 0.5), std::floor(raw.y + 0.5), "round", raw);
  const double length = std::hypot(raw.x, raw.y);
  const double lengths[] = {std::floor(length), std::floor(length + 0.5), std::ceil(length)};
  // For (20.3, 1.4) the length is about 20.35, which adds (20, 0) and (21, 0); the grid step
  // reaches only y = 1 and y = 2. The sign of the long coordinate is kept, and the length is held
  // at 1 or more so the candidate is not refused as too short.
  if (std::abs(raw.y) < 1.5)
    for (double t : lengths) {
      const double v = std::max(t, 1.0);
      add_refit_candidate(list, seen, raw.x < 0 ? -v : v, 0, "axis-y0", raw);
    }
  if (std::abs(raw.x) < 1.5)
    for (double t : lengths) {
      const double v = std::max(t, 1.0);
      add_refit_candidate(list, seen, 0, raw.y < 0 ? -v : v, "axis-x0", raw);
    }
  // Ties keep the order of insertion. A raw vector of length 1 or more has distance 0 and was
  // added first, so it survives the cut to eight.
  std::stable_sort(list.begin(), list.end(), [](const RefitVector& a, const RefitVector& b) {
    return detail::total_order_key(a.dist) < detail::total_order_key(b.dist);
  });
  if (list.size() > kRefitCandidates) list.resize(kRefitCandidates);
  return list;
}

std::expected<std::vector<RefitPair>, std::string> refit_pattern(RefitRequest request, const StopFlag& stop) {
  if (stop_requested(stop)) return fail(kPatternStopped);
  if (request.basis.empty() || request.basis.size() > kMaxRefitCopies || request.variants.empty() ||
      request.variants.size() > kMaxRefitCopies)
    return fail(kInvalidRefitLimits);
  const bool valid = bounded(request.raw_v1.x) && bounded(request.raw_v1.y) && bounded(request.raw_v2.x) &&
                     bounded(request.raw_v2.y) &&
                     std::all_of(request.basis.begin(), request.basis.end(), [&](const auto& b) {
                       // The pair test indexes the variants without a check of its own and depends
                       // on this one.
                       return bounded(b.cx) && bounded(b.cy) && b.variant < request.variants.size();
                     });
  if (!valid) return fail(kInvalidRefitInput);
  PatternRasterBudget budget(stop);
  // Preparation comes first because the check must see the runs it produces.
  if (auto status = prepare_pattern_rasters(request.variants, stop); !status) return std::unexpected(status.error());
  if (auto status = check_pattern_variants(request.variants, budget); !status) return std::unexpected(status.error());

  const std::vector<RefitVector> firsts = refit_candidates(request.raw_v1);
  const std::vector<RefitVector> seconds = refit_candidates(request.raw_v2);
  const auto& v1 = request.raw_v1;
  const auto& v2 = request.raw_v2;
  const double raw_det = std::abs(v1.x * v2.y - v1.y * v2.x);
  // A cell of 400 square pixels may change by 14; one of 40 gets the floor of 2 instead of 1.4.
  // `scale` keeps the division in the rank away from zero.
  const double tolerance = std::max(0.035 * raw_det, 2.0), scale = std::max(raw_det, 1.0);
  std::vector<RefitPair> kept;
  for (const RefitVector& c1 : firsts)
    for (const RefitVector& c2 : seconds) {
      if (auto status = pattern_raster_work_step(budget); !status) return std::unexpected(status.error());
      if (c1.label == "raw" && c2.label == "raw") continue;
      const double det = std::abs(c1.x * c2.y - c1.y * c2.x);
      // A determinant below 1 means the vectors are nearly parallel and span no usable cell.
      if (det < 1 || std::abs(det - raw_det) > tolerance) continue;
      auto clear = periodically_clear(request, c1, c2, budget);
      if (!clear) return std::unexpected(clear.error());
      if (!*clear) continue;
      const double drift = rounding_drift(c1.x) + rounding_drift(c1.y) + rounding_drift(c2.x) + rounding_drift(c2.y);
      // Lower is better. Whole vectors at distances 0.4 and 0.3 with a cell of 396 against 400
      // rank 0.4 + 0.3 + 0 + 0.25 × 4 / 400 = 0.7025. If no pair passes, the answer is an empty
      // list, not an error.
      kept.push_back({{c1.x, c1.y}, {c2.x, c2.y}, c1.dist + c2.dist + 0.15 * drift + 0.25 * std::abs(det - raw_det) / scale});
    }
  std::stable_sort(kept.begin(), kept.end(), [](const RefitPair& a, const RefitPair& b) {
    return detail::total_order_key(a.rank) < detail::total_order_key(b.rank);
  });
  if (kept.size() > kRefitPairs) kept.resize(kRefitPairs);
  return kept;
}

}  // namespace brennholt::pattern
