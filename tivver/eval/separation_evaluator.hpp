#pragma once
// The separation worker's judge of samples for the one item it moves: how badly the item, put
// at the sample, overlaps the other items and leaves the strip, weighted by the collision
// tracker. The item stays registered at its current place during the search; its own hazard
// is never counted. Evaluations stop as soon as the loss passes the upper bound and allocate
// nothing: the shape buffer, the pole arrays and the detected-hazard map are made once.

#include <cstddef>
#include <cstdint>

#include "tivver/collision_detection/hazards/hazard.hpp"
#include "tivver/collision_detection/hazards/hazard_collector.hpp"
#include "tivver/eval/collision_loss.hpp"
#include "tivver/eval/sample_eval.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/layout/sp_problem.hpp"
#include "tivver/quantify/collision_tracker.hpp"
#include "tivver/quantify/simd/overlap_proxy_simd.hpp"

namespace tivver::eval {

class SeparationEvaluator {
 public:
  // Fatal "placed item should be registered in the CDE" when the layout's collision engine
  // holds no hazard for the placed item; fatal when `form` is AVX2 and the processor lacks it.
  SeparationEvaluator(const layout::SPProblem& problem, const quantify::CollisionTracker& tracker,
                      layout::PlacedItemKey key,
                      quantify::ProxyForm form = quantify::kBuildProxyForm);
  // The loss state points at the evaluator's own pole arrays: it stays where it was made.
  SeparationEvaluator(const SeparationEvaluator&) = delete;
  SeparationEvaluator& operator=(const SeparationEvaluator&) = delete;

  // Clear (loss 0) when the sample collides with nothing but the item itself; colliding with
  // the weighted loss; refused once the loss exceeds the bound (0 for a clear bound, its loss
  // for a colliding one, none for refused).
  SampleEval evaluate(const geometry::DTransformation& sample, const SampleEval& upper_bound);
  std::uint64_t eval_count() const { return eval_count_; }

  const layout::Item& item() const { return *item_; }
  layout::PlacedItemKey key() const { return key_; }

 private:
  // The collision engine's collector for one query: records each new hazard and weighs it.
  struct Collector {
    SeparationEvaluator& evaluator;
    bool contains(collision_detection::HazardKey key) const {
      return evaluator.detected_.contains(key);
    }
    void insert(collision_detection::HazardKey key,
                const collision_detection::HazardEntity& entity) {
      evaluator.detected_.insert(key, entity);
    }
    bool report(collision_detection::HazardKey, const collision_detection::HazardEntity& entity) {
      return quantify_overlap(evaluator.form_, evaluator.loss_, evaluator.shape_buffer_, entity);
    }
    // Runs once the shape buffer holds the sample's shape, before the query.
    void reset(collision_detection::HazardKey own_key,
               const collision_detection::HazardEntity& own_entity);
    std::size_t size() const { return evaluator.detected_.size(); }
    float loss() const { return evaluator.loss_.running_loss; }
  };

  const layout::Layout* layout_;
  const layout::Item* item_;
  layout::PlacedItemKey key_;
  collision_detection::HazardKey own_hazard_key_;
  collision_detection::HazardEntity own_hazard_;
  geometry::SimplePolygon shape_buffer_;
  quantify::PoleArrays pole_arrays_;
  collision_detection::HazardCollector detected_;
  CollisionLoss loss_;
  quantify::ProxyForm form_;
  std::uint64_t eval_count_ = 0;
};

}  // namespace tivver::eval
