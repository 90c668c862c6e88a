#pragma once
// A region quadtree of hazards over the container's square. Each node records every hazard
// that reaches it, Entire records first; it is split only while a hazard's boundary crosses
// it, and only down to level 0.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tivver/collision_detection/hazards/hazard.hpp"
#include "tivver/collision_detection/quadtree/qt_hazard.hpp"
#include "tivver/collision_detection/quadtree/quadrant_tests.hpp"
#include "tivver/geometry/rect.hpp"

namespace tivver::collision_detection {

struct QTNode {
  std::vector<QTHazard> hazards;  // every record not none, entire ahead of partial
  std::uint64_t partial_edge_count = 0;
  geometry::Rect rect;
  std::vector<QTNode> children;  // none, or the four quadrants in the order of geometry::quadrants
  std::uint8_t level = 0;        // remaining depth; a level-0 node never gets children
  std::uint8_t partial_edge_threshold = 0;

  static QTNode create(const geometry::Rect& rect, std::uint8_t level,
                       std::uint8_t partial_edge_threshold) {
    QTNode node;
    node.rect = rect;
    node.level = level;
    node.partial_edge_threshold = partial_edge_threshold;
    return node;
  }

  bool has_children() const { return !children.empty(); }

  // The corner the four children share (the lower left of the upper right one).
  geometry::Point centre() const { return {children[0].rect.x_min, children[0].rect.y_min}; }
};

// The record of a whole hazard, as the root files it: Partial, with every edge of its shape.
QTHazard whole_hazard_record(HazardKey key, const Hazard& hazard);

// The record as seen by each of the four quadrants (rect and presence set; none where the
// hazard does not reach). Reads the hazard's shape from the table.
std::array<QTHazard, 4> constrict(const QTHazard& record,
                                  const std::array<geometry::Rect, 4>& quadrant_rects,
                                  const HazardTable& table);

// Files the record in the node and, constricted, in the subtree below it, splitting a leaf
// that a Partial record reaches while its level allows.
void register_hazard(QTNode& node, QTHazard record, const HazardTable& table);

// Removes the key's records from the subtree; a node left without Partial records drops its
// children. A key the node does not hold ends the walk there.
void deregister_hazard(QTNode& node, HazardKey key);

// The deepest node on the path whose rect contains the box (borders included).
const QTNode& find_containing_node(const QTNode& node, const geometry::Rect& box);

// The entity of the first hazard found that the edge touches, ignoring `excluded`.
const HazardEntity* collides_edge(const QTNode& node, const geometry::Edge& edge,
                                  std::optional<HazardKey> excluded);

// Whether an edge lying within the box could touch a hazard other than `excluded`: the box
// reaches a node whose strongest record is entire, or a leaf with a partial record. An edge
// whose walk (collides_edge) could find a hazard always has its box overlap every quadrant it
// enters, so "no" holds for every such edge.
bool box_reaches_hazard(const QTNode& node, const quadtree_detail::Box& box,
                        std::optional<HazardKey> excluded);

// The entity of the first hazard found that the circle touches; children are visited
// starting with the quadrant that holds the centre.
const HazardEntity* collides_circle(const QTNode& node, const geometry::Circle& circle);

}  // namespace tivver::collision_detection
