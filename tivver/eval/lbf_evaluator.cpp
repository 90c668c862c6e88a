#include "tivver/eval/lbf_evaluator.hpp"

#include <optional>

#include "tivver/collision_detection/evaluation.hpp"

namespace tivver::eval {

namespace {

// Bounds inclusive: touching the container's box from inside is within.
bool within(const geometry::Rect& box, const geometry::Rect& container) {
  return container.x_min <= box.x_min && container.y_min <= box.y_min &&
         box.x_max <= container.x_max && box.y_max <= container.y_max;
}

}  // namespace

LbfEvaluator::LbfEvaluator(const layout::Layout& layout, const layout::Item& item)
    : layout_(&layout),
      item_(&item),
      shape_buffer_(*item.shape_cd),
      container_box_(layout.container().outer_cd->bbox()) {
  static_cast<void>(shape_buffer_.surrogate());
}

SampleEval LbfEvaluator::evaluate(const geometry::DTransformation& sample, const SampleEval&) {
  ++eval_count_;
  // The engine's placement test fails fast on the surrogate, then poses the shape buffer and
  // tests its edges and containment. The box test comes after it here, which changes only
  // the cost: a shape whose box leaves the (rectangular) container crosses or leaves its
  // outline, which the placement test refuses as well.
  const std::optional<float> score =
      collision_detection::evaluate_placement(layout_->cde(), *item_->shape_cd, shape_buffer_,
                                              sample);
  if (!score || !within(shape_buffer_.bbox(), container_box_)) return SampleEval::refused();
  return SampleEval::clear(*score);
}

}  // namespace tivver::eval
