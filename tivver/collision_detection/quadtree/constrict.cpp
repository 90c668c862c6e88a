// Constriction: how a record of a node looks from each of its four quadrants.

#include <limits>

#include "tivver/collision_detection/quadtree/quadrant_tests.hpp"
#include "tivver/collision_detection/quadtree/qt_node.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::collision_detection {

namespace {

// Borders included, but a box equal to the quadrant does not count.
bool strictly_within(const geometry::Rect& box, const geometry::Rect& quadrant) {
  return box.x_min >= quadrant.x_min && box.y_min >= quadrant.y_min &&
         box.x_max <= quadrant.x_max && box.y_max <= quadrant.y_max && box != quadrant;
}

// Bounding box of the edges' end points; nothing when it has no positive extent.
std::optional<geometry::Rect> edges_box(const std::vector<geometry::Edge>& edges) {
  // The limits start inverted, so the first end point replaces them. A lone horizontal edge from
  // (0,2) to (4,2) gives y_min = y_max = 2 and thus no box, which the caller has to handle.
  constexpr float kLargest = std::numeric_limits<float>::max();
  float x_min = kLargest;
  float y_min = kLargest;
  float x_max = -kLargest;
  float y_max = -kLargest;
  for (const geometry::Edge& e : edges) {
    for (const geometry::Point& p : {e.start, e.end}) {
      x_min = std::fmin(x_min, p.x);
      y_min = std::fmin(y_min, p.y);
      x_max = std::fmax(x_max, p.x);
      y_max = std::fmax(y_max, p.y);
    }
  }
  auto box = geometry::Rect::try_new(x_min, y_min, x_max, y_max);
  if (!box) return std::nullopt;
  return *box;
}

// Quadrants that share a side with each quadrant.
constexpr std::array<std::array<std::size_t, 2>, 4> kNeighbours = {{{1, 3}, {0, 2}, {1, 3}, {0, 2}}};

}  // namespace

// Settles the quadrants in stages: an Entire record covers all four, a shape lying in one quadrant
// goes there whole, and otherwise the edges are shared out and the quadrants left without any are
// decided from their neighbours or by a point test.
std::array<QTHazard, 4> constrict(const QTHazard& record,
                                  const std::array<geometry::Rect, 4>& quadrant_rects,
                                  const HazardTable& table) {
  // Presence starts as none, so the early return for a shape inside one quadrant leaves the other
  // three correctly marked without touching them.
  std::array<QTHazard, 4> result;
  for (std::size_t i = 0; i < 4; ++i) {
    result[i].hazard_key = record.hazard_key;
    result[i].entity = record.entity;
    result[i].rect = quadrant_rects[i];
    result[i].hazard_bbox = record.hazard_bbox;
  }

  switch (record.presence) {
    case HazardPresence::none:
      fatal_error("Hazard presence cannot be None in a QTHazard");
    case HazardPresence::entire:
      for (QTHazard& r : result) r.presence = HazardPresence::entire;
      return result;
    case HazardPresence::partial:
      break;
  }

  const geometry::SimplePolygon& shape = *table.at(record.hazard_key).shape;
  for (std::size_t i = 0; i < 4; ++i) {
    if (strictly_within(shape.bbox(), quadrant_rects[i])) {
      result[i].presence = HazardPresence::partial;
      result[i].partial_edges = record.partial_edges;
      result[i].partial_bbox = record.partial_bbox;
      return result;
    }
  }

  std::array<bool, 4> resolved{};
  for (std::size_t i = 0; i < 4; ++i) {
    std::vector<geometry::Edge> kept;
    // An edge is copied into every quadrant it touches, so one crossing a centre line is held
    // twice or more and the children's edge counts can add up to more than the parent's.
    for (const geometry::Edge& e : record.partial_edges) {
      if (edge_touches_rect(e, quadrant_rects[i])) kept.push_back(e);
    }
    if (kept.empty()) continue;
    resolved[i] = true;
    result[i].presence = HazardPresence::partial;
    // With all edges kept the old box still fits; with a flat set there is no box to build. Both
    // fall back to the record's box, which may be larger than needed but still encloses the edges,
    // so quick rejection stays correct.
    const std::optional<geometry::Rect> box =
        kept.size() == record.partial_edges.size() ? std::nullopt : edges_box(kept);
    result[i].partial_bbox = box ? *box : record.partial_bbox;
    result[i].partial_edges = std::move(kept);
  }

  // A quadrant that no edge touches lies wholly inside or wholly outside the hazard, like a
  // neighbour it shares an edge-free side with.
  const bool exterior = record.entity.kind == HazardKind::exterior;
  for (std::size_t i = 0; i < 4; ++i) {
    if (resolved[i]) continue;
    bool entire_neighbour = false;
    bool none_neighbour = false;
    // Only resolved neighbours are asked, and a Partial one tells nothing, since its edges may
    // separate the two. The diagonal quadrant shares just a corner and is not consulted.
    for (std::size_t n : kNeighbours[i]) {
      if (!resolved[n]) continue;
      entire_neighbour = entire_neighbour || result[n].presence == HazardPresence::entire;
      none_neighbour = none_neighbour || result[n].presence == HazardPresence::none;
    }
    if (entire_neighbour && none_neighbour) {
      fatal_error(
          "No unresolved quadrant should not have both None and Entire neighbors, this indicates "
          "a bug in the quadtree construction logic.");
    }
    if (entire_neighbour) {
      result[i].presence = HazardPresence::entire;
    } else if (none_neighbour) {
      result[i].presence = HazardPresence::none;
    } else {
      // No edge touches this quadrant, so its centre speaks for all of it. For an exterior hazard
      // the answer flips: centre inside the shape gives none, outside gives entire.
      const bool centre_inside = shape.contains_point(geometry::center(quadrant_rects[i]));
      result[i].presence =
          centre_inside != exterior ? HazardPresence::entire : HazardPresence::none;
    }
    // Later quadrants can now copy this answer. If only quadrant 0 has edges, 1 takes the point
    // test, 2 copies from 1 and 3 copies from 2, so one polygon test serves three quadrants.
    resolved[i] = true;
  }
  return result;
}

}  // namespace tivver::collision_detection
