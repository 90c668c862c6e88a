#pragma once
// The collecting walks: every hazard that a query edge or circle touches goes into a
// collector. They descend only while a node holds more partial edges than its threshold;
// below that, testing the node's edges directly is cheaper than walking on.

#include "tivver/collision_detection/hazards/hazard_collector.hpp"
#include "tivver/collision_detection/quadtree/quadrant_tests.hpp"
#include "tivver/collision_detection/quadtree/qt_node.hpp"

namespace tivver::collision_detection {

namespace quadtree_detail {

inline bool descends(const QTNode& node) {
  return node.has_children() && node.partial_edge_count > node.partial_edge_threshold;
}

// Inserts the record when it passes `touches`; true when the collector asked to stop.
template <bool Scored, class Sink, class Touches>
bool collect_record(const QTHazard& record, Sink& sink, const Touches& touches) {
  if (sink.contains(record.hazard_key)) return false;
  if (record.presence != HazardPresence::entire && !touches(record)) return false;
  sink.insert(record.hazard_key, record.entity);
  if constexpr (Scored) {
    return sink.report(record.hazard_key, record.entity);
  } else {
    return false;
  }
}

template <bool Scored, class Sink>
bool collect_edge_walk(const QTNode& node, const geometry::Edge& edge, Sink& sink) {
  if (descends(node)) {
    const Touched touched = edge_quadrants(edge, node.rect, node.centre());
    for (std::size_t i = 0; i < 4; ++i) {
      if (touched[i] && collect_edge_walk<Scored>(node.children[i], edge, sink)) return true;
    }
    return false;
  }
  const Box box = edge_box(edge);
  const auto touches = [&edge, &box](const QTHazard& r) {
    return partial_edge_collides(r, edge, box);
  };
  for (const QTHazard& record : node.hazards) {
    if (collect_record<Scored>(record, sink, touches)) return true;
  }
  return false;
}

template <bool Scored, class Sink>
bool collect_circle_walk(const QTNode& node, const geometry::Circle& circle, Sink& sink) {
  if (descends(node)) {
    const Touched touched = circle_quadrants(circle, node.rect, node.centre());
    for (std::size_t i = 0; i < 4; ++i) {
      if (touched[i] && collect_circle_walk<Scored>(node.children[i], circle, sink)) return true;
    }
    return false;
  }
  const auto touches = [&circle](const QTHazard& r) { return partial_circle_collides(r, circle); };
  for (const QTHazard& record : node.hazards) {
    if (collect_record<Scored>(record, sink, touches)) return true;
  }
  return false;
}

}  // namespace quadtree_detail

// Inserts every hazard the edge touches that the collector does not hold yet.
template <HazardSink Sink>
void collect_edge(const QTNode& node, const geometry::Edge& edge, Sink& sink) {
  quadtree_detail::collect_edge_walk<false>(node, edge, sink);
}

// As collect_edge, reporting after every insert; true when the collector asked to stop.
template <ScoredHazardSink Sink>
bool collect_edge_scored(const QTNode& node, const geometry::Edge& edge, Sink& sink) {
  return quadtree_detail::collect_edge_walk<true>(node, edge, sink);
}

template <HazardSink Sink>
void collect_circle(const QTNode& node, const geometry::Circle& circle, Sink& sink) {
  quadtree_detail::collect_circle_walk<false>(node, circle, sink);
}

template <ScoredHazardSink Sink>
bool collect_circle_scored(const QTNode& node, const geometry::Circle& circle, Sink& sink) {
  return quadtree_detail::collect_circle_walk<true>(node, circle, sink);
}

}  // namespace tivver::collision_detection
