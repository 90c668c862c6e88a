/*
 * Supplies the non-template steps of the descent: drawing an axis, proposing two opposite moves,
 * judging the one taken and adapting the step sizes. All progress lives in the DescentState, which
 * the header's loop passes through these functions until the steps are too small or a stop is
 * requested. Random numbers are used only for choosing axes, once at the start and once after each
 * failure.
 */
#include "tivver/sample/coord_descent.hpp"

#include <cmath>

#include "tivver/sample/uniform_draw.hpp"

namespace tivver::sample {

namespace {

// Growth is slow and shrinking fast: after one halving it takes eight successes to pass the old
// step, as 1.1^8 is about 2.14.
constexpr float kGrowth = 1.1f;
constexpr float kShrink = 0.5f;

}  // namespace

DescentAxis draw_axis(Xoshiro256PlusPlus& generator, bool rotate) {
  switch (uniform_below(generator, rotate ? 6 : 4)) {
    case 0:
      return DescentAxis::x;
    case 1:
      return DescentAxis::y;
    case 2:
      return DescentAxis::diagonal;
    case 3:
      return DescentAxis::anti_diagonal;
    // Draws 4 and 5 both land here, and they can occur only with `rotate`.
    default:
      return DescentAxis::rotation;
  }
}

DescentState descent_start(const eval::EvaluatedSample& start, const DescentConfig& config,
                           Xoshiro256PlusPlus& generator) {
  return {start, config.translation_step, config.translation_step, config.rotation_step,
          draw_axis(generator, config.rotate)};
}

bool descent_continues(const DescentState& state, const DescentConfig& config) {
  // The rotation step counts only with `rotate`, since otherwise nothing shrinks it and the loop
  // could run on. The minimums must be above 0 for the descent to end by itself: a step of 0 still
  // satisfies >= 0.
  return state.x_step >= config.translation_step_min ||
         state.y_step >= config.translation_step_min ||
         (config.rotate && state.rotation_step >= config.rotation_step_min);
}

DescentCandidates descent_candidates(const DescentState& state) {
  const float x = state.current.dt.translation.x;
  const float y = state.current.dt.translation.y;
  const float r = state.current.dt.rotation;
  const float sx = state.x_step;
  const float sy = state.y_step;
  const auto at = [](float rotation, float tx, float ty) {
    return geometry::DTransformation::create(rotation, {tx, ty});
  };
  switch (state.axis) {
    case DescentAxis::x:
      return {at(r, x + sx, y), at(r, x - sx, y)};
    case DescentAxis::y:
      return {at(r, x, y + sy), at(r, x, y - sy)};
    case DescentAxis::diagonal:
      return {at(r, x + sx, y + sy), at(r, x - sx, y - sy)};
    case DescentAxis::anti_diagonal:
      // First means upwards here: y grows while x falls.
      return {at(r, x - sx, y + sy), at(r, x + sx, y - sy)};
    case DescentAxis::rotation:
      break;
  }
  return {at(r + state.rotation_step, x, y), at(r - state.rotation_step, x, y)};
}

DescentVerdict judge_candidate(const eval::SampleEval& current,
                               const eval::SampleEval& candidate) {
  using Kind = eval::SampleEvalKind;
  // Between two refused samples the move is still taken, as a failure, so the search wanders while
  // its steps shrink.
  if (candidate.kind == Kind::refused) return {current.kind == Kind::refused, false};
  if (current.kind == Kind::refused) return {true, true};
  if (current.kind != candidate.kind) {
    // Colliding to clear is a success; clear is never traded for colliding.
    const bool to_clear = candidate.kind == Kind::clear;
    return {to_clear, to_clear};
  }
  // Asked before the comparison, so that losses counted as equal never pass for an improvement.
  if (eval::losses_equal(candidate.loss, current.loss)) return {true, false};
  const bool smaller = candidate.loss < current.loss;
  return {smaller, smaller};
}

void descent_apply(DescentState& state, const eval::EvaluatedSample& candidate,
                   const DescentVerdict& verdict, const DescentConfig& config,
                   Xoshiro256PlusPlus& generator) {
  if (verdict.take) state.current = candidate;
  const float factor = verdict.success ? kGrowth : kShrink;
  switch (state.axis) {
    case DescentAxis::x:
      state.x_step *= factor;
      break;
    case DescentAxis::y:
      state.y_step *= factor;
      break;
    case DescentAxis::diagonal:
    case DescentAxis::anti_diagonal:
      // The square root on both steps changes their product by the factor: on a failure each
      // shrinks to about 0.707 and the product halves.
      state.x_step *= std::sqrt(factor);
      state.y_step *= std::sqrt(factor);
      break;
    case DescentAxis::rotation:
      state.rotation_step *= factor;
      break;
  }
  // Must follow the scaling above, which has to act on the axis just tried and not on the new one.
  if (!verdict.success) state.axis = draw_axis(generator, config.rotate);
}

}  // namespace tivver::sample
