#pragma once
// The collision detection engine of one layout: every hazard an item must not overlap, in a
// table with versioned keys and in a quadtree, answering whether a shape in a candidate
// position collides (detection) and with which hazards (collection). A container's base
// engine holds only the static hazards; each layout copies it and adds its placed items.
// Queries never change the engine and never allocate.

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "tivver/collision_detection/cde_config.hpp"
#include "tivver/collision_detection/hazards/hazard.hpp"
#include "tivver/collision_detection/hazards/hazard_collector.hpp"
#include "tivver/collision_detection/quadtree/qt_collect.hpp"
#include "tivver/collision_detection/quadtree/qt_node.hpp"
#include "tivver/geometry/containment.hpp"
#include "tivver/geometry/simple_polygon.hpp"

namespace tivver::collision_detection {

// The dynamic hazards (placed items) in slot order; shapes are shared.
struct CDESnapshot {
  std::vector<Hazard> dynamic_hazards;
};

class CDE {
 public:
  // Registers the static hazards in the order given (the exterior first, then the quality
  // zones' shapes); fatal "No exterior hazard registered in the CDE" without an exterior.
  static CDE create(const geometry::Rect& root_rect, std::vector<Hazard> static_hazards,
                    const CDEConfig& config);

  HazardKey register_hazard(Hazard hazard);
  // Removes the placed item's hazard; fatal "Cannot deregister hazard that is not registered"
  // when no hazard has this entity.
  void deregister_item(const HazardEntity& entity);

  CDESnapshot snapshot() const;
  // Brings the dynamic hazards to the snapshot's, touching only those that differ: hazards
  // equal to one of the snapshot's stay registered under their keys, the others are removed,
  // and the snapshot's missing ones are registered under new keys in snapshot order.
  void restore(const CDESnapshot& snapshot);

  // Whether the shape, already in place, collides with any hazard but `ignored`.
  bool detect_poly_collision(const geometry::SimplePolygon& shape,
                             std::optional<HazardKey> ignored = std::nullopt) const;
  // Whether a fail-fast pole or a pier of the surrogate, already in place, hits a hazard.
  bool detect_surrogate_collision(const geometry::SPSurrogate& surrogate) const;

  // Every hazard that collides with the shape and that the collector does not hold yet, in
  // four phases: the shape's fail-fast poles (when it has a surrogate), the exterior when the
  // shape's box leaves the root square, the shape's edges against the deepest node containing
  // its box, and containment against that node's Partial records.
  template <HazardSink Sink>
  void collect_poly_collisions(const geometry::SimplePolygon& shape, Sink& sink) const {
    collect_phases<false>(shape, sink);
  }
  // The same, reporting after every insert; true when the collector stopped the query.
  template <ScoredHazardSink Sink>
  bool collect_poly_collisions_scored(const geometry::SimplePolygon& shape, Sink& sink) const {
    return collect_phases<true>(shape, sink);
  }

  // The single tests the evaluators combine.
  bool circle_collides(const geometry::Circle& circle) const {
    return collides_circle(quadtree_, circle) != nullptr;
  }
  bool segment_collides(const geometry::Edge& edge) const {
    return collides_edge(quadtree_, edge, std::nullopt) != nullptr;
  }
  const QTNode& find_containing_node(const geometry::Rect& box) const {
    return collision_detection::find_containing_node(quadtree_, box);
  }
  bool edge_collides(const QTNode& node, const geometry::Edge& edge,
                     std::optional<HazardKey> ignored = std::nullopt) const {
    return collides_edge(node, edge, ignored) != nullptr;
  }
  // Whether a Partial hazard of the node lies inside the shape or contains it (colliding by
  // containment); meant for the node that contains the shape's box, after the edge tests.
  bool containment_test(const QTNode& node, const geometry::SimplePolygon& shape,
                        std::optional<HazardKey> ignored = std::nullopt) const;
  // Borders included.
  bool within_root(const geometry::Rect& box) const;

  const QTNode& quadtree() const { return quadtree_; }
  const HazardTable& hazards() const { return hazard_table_; }
  const Hazard& hazard(HazardKey key) const { return hazard_table_.at(key); }
  HazardKey exterior_key() const { return exterior_key_; }
  const CDEConfig& config() const { return config_; }

 private:
  CDE() = default;

  bool contains_by_key(const QTHazard& record, const geometry::SimplePolygon& shape) const {
    const geometry::HazardPosition position = position_of(record.entity);
    // Boxes apart by more than rounding noise: the containment test's own answer, found
    // without looking the shape up or comparing approximately.
    if (boxes_clearly_apart(shape.bbox(), record.hazard_bbox)) {
      return position == geometry::HazardPosition::exterior;
    }
    return geometry::collides_by_containment(shape, *hazard_table_.at(record.hazard_key).shape,
                                             position);
  }

  static bool boxes_clearly_apart(const geometry::Rect& a, const geometry::Rect& b) {
    // Far beyond approx_eq's reach (2^-23 absolute, or 4 floats: below 2^-20 relative).
    const auto apart = [](float lo, float hi) {
      return lo - hi > 0x1p-20f + (std::fabs(lo) + std::fabs(hi)) * 0x1p-18f;
    };
    return apart(std::max(a.x_min, b.x_min), std::min(a.x_max, b.x_max)) ||
           apart(std::max(a.y_min, b.y_min), std::min(a.y_max, b.y_max));
  }

  template <bool Scored, class Sink>
  bool insert_and_report(Sink& sink, HazardKey key, const HazardEntity& entity) const {
    sink.insert(key, entity);
    if constexpr (Scored) {
      return sink.report(key, entity);
    } else {
      return false;
    }
  }

  template <bool Scored, class Sink>
  bool collect_phases(const geometry::SimplePolygon& shape, Sink& sink) const {
    if (shape.has_surrogate()) {
      for (const geometry::Circle& pole : shape.surrogate().fail_fast_poles()) {
        if (quadtree_detail::collect_circle_walk<Scored>(quadtree_, pole, sink)) return true;
      }
    }
    if (!within_root(shape.bbox()) && !sink.contains(exterior_key_)) {
      if (insert_and_report<Scored>(sink, exterior_key_, HazardEntity::exterior())) return true;
    }
    const QTNode& virtual_root = find_containing_node(shape.bbox());
    for (const geometry::Edge edge : shape.edges()) {
      if (quadtree_detail::collect_edge_walk<Scored>(virtual_root, edge, sink)) return true;
    }
    for (const QTHazard& record : virtual_root.hazards) {
      if (record.presence != HazardPresence::partial || sink.contains(record.hazard_key)) {
        continue;
      }
      if (contains_by_key(record, shape) &&
          insert_and_report<Scored>(sink, record.hazard_key, record.entity)) {
        return true;
      }
    }
    return false;
  }

  QTNode quadtree_;
  HazardTable hazard_table_;
  HazardKey exterior_key_;
  CDEConfig config_;
};

}  // namespace tivver::collision_detection
