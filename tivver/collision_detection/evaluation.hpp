#pragma once
// The two ways the optimiser asks the engine about a candidate placement of an item: the
// placement test (left-bottom fill, coordinate descent: collides or not, and a position
// score) and the sample evaluation (separator: which hazards, weighed by the collector).
// Both pose the item's working copy in place without allocating; the callers count their
// evaluations.

#include <concepts>
#include <cstddef>
#include <optional>

#include "tivver/collision_detection/cde.hpp"
#include "tivver/collision_detection/hazards/hazard_collector.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/geometry/transformation.hpp"

namespace tivver::collision_detection {

// Nothing when the item collides at dt; otherwise its position score
// 10 x (x_max + pole x) + (y_max + pole y) of the placed shape, so that positions further
// left count ten times more than positions further down. The fail-fast poles and piers of
// `reference` (fatal "surrogate not generated" without them) are tried before `working` is
// posed and tested in full.
std::optional<float> evaluate_placement(const CDE& cde, const geometry::SimplePolygon& reference,
                                        geometry::SimplePolygon& working,
                                        const geometry::DTransformation& dt);

// A collector that weighs what it collects. `reset` empties it, records the item's own
// hazard (so the item never collides with itself) and sets its loss to 0; `report` after an
// insert answers whether the loss has passed the collector's bound.
template <class C>
concept SampleCollector =
    ScoredHazardSink<C> && requires(C& c, const C& cc, HazardKey key, const HazardEntity& e) {
      c.reset(key, e);
      { cc.size() } -> std::convertible_to<std::size_t>;
      { cc.loss() } -> std::convertible_to<float>;
    };

struct SampleVerdict {
  enum class Kind { clear, colliding, refused };
  Kind kind = Kind::clear;
  float loss = 0;  // 0 when clear; meaningless when refused
};

// Poses `working` from `reference` at dt and collects into the collector, in the four phases
// of CDE::collect_poly_collisions (the working copy needs a surrogate: fatal "surrogate not
// generated"). Refused when the collector stopped the query, clear when nothing besides the
// item's own hazard was found, otherwise colliding with the collector's loss.
template <SampleCollector Collector>
SampleVerdict evaluate_sample(const CDE& cde, const geometry::SimplePolygon& reference,
                              geometry::SimplePolygon& working,
                              const geometry::DTransformation& dt, HazardKey own_key,
                              const HazardEntity& own_entity, Collector& collector) {
  working.transform_from(reference, geometry::transformation_from_dt(dt));
  collector.reset(own_key, own_entity);
  const std::size_t entries_before = collector.size();
  static_cast<void>(working.surrogate());  // checked before the query starts
  if (cde.collect_poly_collisions_scored(working, collector)) {
    return {SampleVerdict::Kind::refused, 0.0f};
  }
  if (collector.size() <= entries_before) return {SampleVerdict::Kind::clear, 0.0f};
  return {SampleVerdict::Kind::colliding, collector.loss()};
}

}  // namespace tivver::collision_detection
