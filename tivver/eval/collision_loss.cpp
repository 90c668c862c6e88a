#include "tivver/eval/collision_loss.hpp"

#include <cmath>

#include "tivver/quantify/overlap_proxy.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::eval {

namespace {

using collision_detection::HazardEntity;
using collision_detection::HazardKind;

// The exterior is weighed the same way by both forms.
bool add_exterior(CollisionLoss& state, const geometry::SimplePolygon& candidate) {
  static_cast<void>(candidate.surrogate());
  const float weight = state.tracker->exterior_entry(state.item_index).weight;
  state.running_loss +=
      quantify::exterior_overlap_proxy(candidate, state.container_box) * weight;
  return state.running_loss > state.loss_bound;
}

struct OtherItem {
  const geometry::SimplePolygon* shape;
  float weight;
};

OtherItem other_item(const CollisionLoss& state, const HazardEntity& hazard) {
  const layout::PlacedItem& other = state.layout->placed_item(hazard.placed_item_key);
  const std::size_t j = state.tracker->index_of(hazard.placed_item_key);
  return {other.shape.get(), state.tracker->pair_entry(state.item_index, j).weight};
}

[[noreturn]] void unsupported() { fatal_error("unsupported hazard entity"); }

}  // namespace

bool quantify_overlap_scalar(CollisionLoss& state, const geometry::SimplePolygon& candidate,
                             const HazardEntity& hazard) {
  if (hazard.kind == HazardKind::exterior) return add_exterior(state, candidate);
  if (hazard.kind != HazardKind::placed_item) unsupported();

  const OtherItem other = other_item(state, hazard);
  const float epsilon = quantify::pole_epsilon(*other.shape, candidate);
  const float sum = quantify::pole_overlap_sum(other.shape->surrogate().poles,
                                               candidate.surrogate().poles, epsilon);
  const float value =
      other.weight * (std::sqrt(epsilon * epsilon + quantify::kPi * sum) *
                      quantify::shape_factor(candidate.area(), other.shape->area()));
  // Without a bound nothing is refused, even once the weights have driven the loss to
  // infinity (where bound − loss is NaN): the separation worker relies on it for the item's
  // current placement.
  if (std::isinf(state.loss_bound) || state.loss_bound - state.running_loss >= value) {
    state.running_loss += value;
    return state.running_loss > state.loss_bound;
  }
  return true;
}

bool quantify_overlap_avx2(CollisionLoss& state, const geometry::SimplePolygon& candidate,
                           const HazardEntity& hazard) {
  if (hazard.kind == HazardKind::exterior) return add_exterior(state, candidate);
  if (hazard.kind != HazardKind::placed_item) unsupported();

  const OtherItem other = other_item(state, hazard);
  const std::span<const geometry::Circle> other_poles = other.shape->surrogate().poles;
  static_cast<void>(candidate.surrogate());
  const float epsilon = quantify::pole_epsilon(*other.shape, candidate);
  const float factor = quantify::shape_factor(other.shape->area(), candidate.area());

  // The final test L + sqrt(eps^2 + pi S) f w > U solved for S: the sum may stop as soon as
  // it passes this budget. The budget only saves work, so it carries a slack of 2^-10 of its
  // scale: it never stops a sum that the final test, made on the finished sum, would let
  // through (a loss that comes exactly to the bound is not refused). L <= U holds at every
  // call, so the budget is only negative when even S = 0 would pass the bound.
  const float left = (state.loss_bound - state.running_loss) / other.weight / factor;
  const float left_sq = left * left;
  const float budget =
      (left_sq - epsilon * epsilon) / quantify::kPi + left_sq * (0x1p-10f / quantify::kPi);
  if (budget < 0.0f) return true;

  float sum = 0.0f;
  if (quantify::pole_overlap_sum_exceeds_avx2(other_poles, *state.candidate_poles, epsilon,
                                              budget, sum)) {
    return true;
  }
  state.running_loss +=
      std::sqrt(epsilon * epsilon + quantify::kPi * sum) * factor * other.weight;
  return state.running_loss > state.loss_bound;
}

}  // namespace tivver::eval
