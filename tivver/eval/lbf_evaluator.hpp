#pragma once
// The left-bottom fill's judge of samples for an item about to be placed: a sample is refused
// when it collides with anything or leaves the container, and otherwise clear with a score
// that prefers positions far to the left and, among those, low ones.

#include <cstdint>

#include "tivver/eval/sample_eval.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/layout/item.hpp"
#include "tivver/layout/layout.hpp"

namespace tivver::eval {

class LbfEvaluator {
 public:
  // Fatal "surrogate not generated" when the item's shape has none.
  LbfEvaluator(const layout::Layout& layout, const layout::Item& item);

  // The bound is ignored. Clear scores 10 x (x_max + pole x) + (y_max + pole y) of the placed
  // shape's box corner and pole of inaccessibility: a move by d to the right costs 20 d, a
  // move up 2 d.
  SampleEval evaluate(const geometry::DTransformation& sample, const SampleEval& upper_bound);
  std::uint64_t eval_count() const { return eval_count_; }

 private:
  const layout::Layout* layout_;
  const layout::Item* item_;
  geometry::SimplePolygon shape_buffer_;
  geometry::Rect container_box_;
  std::uint64_t eval_count_ = 0;
};

}  // namespace tivver::eval
