#pragma once
// One hazard as one quadtree node sees it: absent, crossing the node with some of its edges,
// or covering the node entirely.

#include <cstdint>
#include <vector>

#include "tivver/collision_detection/hazards/hazard.hpp"
#include "tivver/geometry/edge.hpp"
#include "tivver/geometry/rect.hpp"

namespace tivver::collision_detection {

// Ordered: a node keeps its Entire records ahead of its Partial ones.
enum class HazardPresence : std::uint8_t { none = 0, partial = 1, entire = 2 };

// The fields the walks read for every record come first, so that a record's test usually
// touches one cache line.
struct QTHazard {
  HazardPresence presence = HazardPresence::none;  // never none inside a node
  HazardKey hazard_key;
  // Partial only: the hazard shape's edges that touch the node, and their bounding box.
  geometry::Rect partial_bbox;
  std::vector<geometry::Edge> partial_edges;
  HazardEntity entity;
  geometry::Rect rect;  // the node the record was made for
  // The whole hazard shape's box, kept so that the containment test can pass over hazards
  // far from the query without looking the shape up.
  geometry::Rect hazard_bbox;
};

}  // namespace tivver::collision_detection
