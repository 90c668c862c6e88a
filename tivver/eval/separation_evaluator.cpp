/*
 * Judges one placed item at trial positions by running a collision query whose collector adds up
 * weighted overlap. The constructor sets up buffers and the loss state once; each evaluation then
 * sets the bound, lets the query pose the shape and feed the collector, and translates the
 * verdict. The buffers are shared between evaluations, so one evaluator cannot serve two at the
 * same time.
 */
#include "tivver/eval/separation_evaluator.hpp"

#include <limits>

#include "tivver/collision_detection/evaluation.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::eval {

namespace {

using collision_detection::Hazard;
using collision_detection::HazardKind;
using collision_detection::SampleVerdict;

// Searches the registered hazards by placed item key, because the engine uses its own keys for
// them.
collision_detection::HazardKey own_hazard_key(const layout::Layout& layout,
                                              layout::PlacedItemKey key) {
  const auto found = layout.cde().hazards().find_if([key](const Hazard& hazard) {
    return hazard.entity.kind == HazardKind::placed_item && hazard.entity.placed_item_key == key;
  });
  if (!found) fatal_error("placed item should be registered in the CDE");
  return *found;
}

// Turns a judgement into a loss limit. A clear bound gives 0, so a first overlap of 0.3 already
// exceeds it; a colliding bound of 2.5 still admits a loss of exactly 2.5.
float bound_of(const SampleEval& upper_bound) {
  switch (upper_bound.kind) {
    case SampleEvalKind::clear:
      return 0.0f;
    case SampleEvalKind::colliding:
      return upper_bound.loss;
    case SampleEvalKind::refused:
      break;
  }
  return std::numeric_limits<float>::infinity();
}

}  // namespace

// The problem's layout and the tracker are held by pointer and must outlive the evaluator. The
// item's hazard key, tracker index and container box are read once here, so later changes to them
// go unnoticed.
SeparationEvaluator::SeparationEvaluator(const layout::SPProblem& problem,
                                         const quantify::CollisionTracker& tracker,
                                         layout::PlacedItemKey key, quantify::ProxyForm form)
    : layout_(&problem.layout()),
      item_(&problem.instance().item(problem.layout().placed_item(key).item_id)),
      key_(key),
      own_hazard_key_(own_hazard_key(problem.layout(), key)),
      own_hazard_(problem.layout().cde().hazard(own_hazard_key_).entity),
      shape_buffer_(*item_->shape_cd),
      detected_(problem.layout().placed_count() + 2),
      form_(form) {
  if (form_ == quantify::ProxyForm::avx2 && !quantify::avx2_supported()) {
    fatal_error("the AVX2 overlap proxy needs a processor with AVX2");
  }
  // Room for all poles is reserved now so that refilling the arrays for each sample need not
  // allocate.
  pole_arrays_.reserve(shape_buffer_.surrogate().poles.size());
  loss_.layout = layout_;
  loss_.tracker = &tracker;
  loss_.item_index = tracker.index_of(key);
  loss_.candidate_poles = &pole_arrays_;
  loss_.container_box = layout_->container().outer_cd->bbox();
}

// Entering the item's own hazard as already detected keeps it from being counted. Clearing comes
// first, since it would otherwise wipe that entry along with the last sample's hazards.
void SeparationEvaluator::Collector::reset(collision_detection::HazardKey own_key,
                                           const collision_detection::HazardEntity& own_entity) {
  evaluator.detected_.clear();
  evaluator.detected_.insert(own_key, own_entity);
  evaluator.loss_.running_loss = 0.0f;
  // The arrays must be refilled from the newly posed shape, or the sum would use the previous
  // sample's poles.
  if (evaluator.form_ == quantify::ProxyForm::avx2) {
    evaluator.pole_arrays_.assign(evaluator.shape_buffer_.surrogate().poles);
  }
}

SampleEval SeparationEvaluator::evaluate(const geometry::DTransformation& sample,
                                         const SampleEval& upper_bound) {
  ++eval_count_;
  loss_.loss_bound = bound_of(upper_bound);
  Collector collector{*this};
  const SampleVerdict verdict =
      collision_detection::evaluate_sample(layout_->cde(), *item_->shape_cd, shape_buffer_,
                                           sample, own_hazard_key_, own_hazard_, collector);
  switch (verdict.kind) {
    case SampleVerdict::Kind::clear:
      return SampleEval::clear(0.0f);
    case SampleVerdict::Kind::colliding:
      return SampleEval::colliding(verdict.loss);
    case SampleVerdict::Kind::refused:
      break;
  }
  return SampleEval::refused();
}

}  // namespace tivver::eval
