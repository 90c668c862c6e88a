/*
 * Checks a layout request, fits its lattice as given, and keeps that fit as the result to beat.
 * Where the angle and vectors call for it, the raster variants go to the refit, and each vector
 * pair that comes back runs through the same phase fit. An error or a stop at any stage ends the
 * run without a partial result.
 */
#include "nesting/pattern/pattern_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "nesting/pattern/pattern_fit.hpp"
#include "nesting/pattern/pattern_refit.hpp"

namespace brennholt::pattern {
namespace {

constexpr double kMaxAngle = 10'000'000;
constexpr double kNearAxis = 1.5;

LayoutResult layout_of(FitResult fit, models::StrictPoint v1, models::StrictPoint v2, bool refitted) {
  return {std::move(fit.placed), fit.count,    fit.capacity, fit.used_w, fit.used_h, fit.phase_index,
          fit.phase_fu,          fit.phase_fv, fit.refinement_accepted, v1, v2,       refitted};
}

}  // namespace

bool is_quarter_turn(double degrees) {
  // The inner fmod keeps the sign, so -90 becomes 270 after adding 360; the outer one brings sums
  // of 360 or more back below 360.
  const double turn = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
  const double quarters = turn / 90;
  // An angle just under 360 gives almost 4 quarters, which rounds to 4 and still counts.
  return std::abs(quarters - std::floor(quarters + 0.5)) < 1e-9;
}

bool is_near_axis(models::StrictPoint v1, models::StrictPoint v2) {
  const auto magnitude = [](double c) { return std::isfinite(c) ? std::abs(c) : std::numeric_limits<double>::infinity(); };
  return std::min({magnitude(v1.x), magnitude(v1.y), magnitude(v2.x), magnitude(v2.y)}) < kNearAxis;
}

std::expected<LayoutResult, std::string> run_pattern_layout(LayoutRequest request, const StopFlag& stop) {
  if (stop_requested(stop)) return fail(kPatternStopped);
  const FitRequest& fit = request.fit;
  if (!std::isfinite(request.angle) || std::abs(request.angle) > kMaxAngle || !fit.phase_grid || fit.phase_center ||
      fit.refinement_base || !fit.phases.empty() || request.variants.size() > kMaxLayoutVariants)
    return fail(kInvalidLayoutRequest);

  const models::StrictPoint v1 = fit.v1, v2 = fit.v2;
  auto first = fit_pattern_phases(fit, stop);
  if (!first) return std::unexpected(first.error());
  LayoutResult best = layout_of(std::move(*first), v1, v2, false);

  if (is_near_axis(v1, v2) && !is_quarter_turn(request.angle)) {
    // Must precede the move below: basis entry k is paired with index k, so the counts have to
    // match.
    if (request.variants.size() != fit.basis.size()) return fail(kMissingLayoutVariants);
    RefitRequest refit{v1, v2, {}, std::move(request.variants)};
    for (std::size_t k = 0; k < fit.basis.size(); ++k) refit.basis.push_back({fit.basis[k].cx, fit.basis[k].cy, k});
    auto pairs = refit_pattern(std::move(refit), stop);
    if (!pairs) return std::unexpected(pairs.error());
    for (const RefitPair& pair : *pairs) {
      // A copy, because every pair starts from the same request and changes only the vectors.
      FitRequest refitted = fit;
      refitted.v1 = pair.v1;
      refitted.v2 = pair.v2;
      auto result = fit_pattern_phases(std::move(refitted), stop);
      if (!result) return std::unexpected(result.error());
      if (fit_is_better(result->capacity, result->count, result->used_w, result->used_h, best.capacity, best.count,
                        best.used_w, best.used_h))
        best = layout_of(std::move(*result), pair.v1, pair.v2, true);
    }
  } else if (!request.variants.empty()) {
    // Variants are accepted only when the refit runs; at 90 degrees even one fails the request.
    return fail(kUnexpectedLayoutVariants);
  }
  if (stop_requested(stop)) return fail(kPatternStopped);
  return best;
}

}  // namespace brennholt::pattern
