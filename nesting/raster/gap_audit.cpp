/*
 * Measures the smallest gap between placed outlines and the smallest distance to the strip's
 * edges, then compares both with the requested target and margin. It first checks each outline and
 * stores its box and its edge boxes, then compares the outlines pair by pair. Distances between
 * boxes rule out most of the work before exact segment distances are taken. The smallest gap so
 * far narrows the search in later pairs, and the stop flag is polled throughout.
 */
#include "nesting/raster/gap_audit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

namespace brennholt::raster {
namespace {

using models::gap_audit::GapAudit;
using models::gap_audit::Request;

// Serves both as a slack on coordinates and as the threshold below which a cross product counts as
// zero.
constexpr double kSegmentEps = 1e-9;
// Also stands for "nothing measured yet": a result that is still infinite at the end is left
// unset.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::string stopped() { return std::string(kServiceStopped); }

// Euclidean length scaled by the larger component, so that large coordinates do not overflow.
double length(double u, double v) {
  const double m = std::max(std::fabs(u), std::fabs(v));
  if (m == 0) return 0;
  const double a = u / m, b = v / m;
  return m * std::sqrt(a * a + b * b);
}

// Positive when v points to the left of u with y upwards, negative on the other side, and 0 when
// the two are parallel.
double cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

// Starts inside out, so the first point added sets all four limits.
struct Box {
  double min_x = kInfinity, min_y = kInfinity, max_x = -kInfinity, max_y = -kInfinity;
  void add(const PointPair& p) {
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
  }
  bool contains(const Box& other) const {
    return min_x <= other.min_x && min_y <= other.min_y && max_x >= other.max_x && max_y >= other.max_y;
  }
};

Box segment_box(const PointPair& a, const PointPair& b) {
  Box box;
  box.add(a);
  box.add(b);
  return box;
}

// Zero when the boxes touch or overlap, since negative separations are raised to 0. With a gap of
// 3 in x and 4 in y the answer is 5. The contents of two boxes are never closer than this, which
// makes it usable for ruling out pairs.
double box_distance(const Box& a, const Box& b) {
  const double sx = std::max({b.min_x - a.max_x, a.min_x - b.max_x, 0.0});
  const double sy = std::max({b.min_y - a.max_y, a.min_y - b.max_y, 0.0});
  return length(sx, sy);
}

// Segment distances carry rounding of a few units in the last place, which a box distance
// need not share: a pair is passed over only when its box lies beyond the bound by more.
bool clearly_beyond(double distance, double bound) { return distance > bound + 1e-9 * (1.0 + std::fabs(bound)); }

// Tells a point on the segment from one that merely lies on its line, so it has meaning only once
// the cross product has shown the point to be on that line.
bool on_segment_box(const PointPair& p, const PointPair& a, const PointPair& b) {
  return p.x >= std::min(a.x, b.x) - kSegmentEps && p.x <= std::max(a.x, b.x) + kSegmentEps &&
         p.y >= std::min(a.y, b.y) - kSegmentEps && p.y <= std::max(a.y, b.y) + kSegmentEps;
}

// Even-odd rule against the closed ring.
bool inside_ring(const PointPair& p, std::span<const PointPair> ring) {
  bool inside = false;
  // Begins with the edge from the last point to the first, which closes the ring. An empty ring
  // would wrap `j`; the audit refuses outlines with fewer than 3 points.
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const PointPair& a = ring[i];
    const PointPair& b = ring[j];
    // The two y tests differ only when the edge crosses the height of p, so horizontal edges drop
    // out and the division never meets a zero. A corner exactly at that height counts as not
    // above, so an outline passing through it is counted once.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Refers to the request's points without copying them, so the request must outlive the outlines.
struct Outline {
  std::span<const PointPair> points;
  std::vector<Box> edge_boxes;  // edge i: point i to point i + 1, the last back to point 0
  Box box;
  std::uint64_t root_index = 0;

  // Accepts an index one past the end and wraps it to point 0, which gives the last edge its end
  // point.
  const PointPair& at(std::size_t i) const { return points[i == points.size() ? 0 : i]; }
};

// Edges of `outline` whose boxes lie within `bound` of `other`.
std::vector<std::uint32_t> edges_near(const Outline& outline, const Box& other, double bound) {
  std::vector<std::uint32_t> near;
  for (std::size_t i = 0; i < outline.edge_boxes.size(); ++i)
    if (!clearly_beyond(box_distance(outline.edge_boxes[i], other), bound))
      near.push_back(static_cast<std::uint32_t>(i));
  return near;
}

// The smallest segment distance between the two rings when it is at most `bound`; otherwise
// some value above `bound`. Edge pairs whose boxes lie farther apart than the best distance
// so far cannot lower it and are passed over.
std::expected<double, std::string> ring_distance(const Outline& j, const Outline& k, double bound,
                                                 const CancelFlag& stop, std::size_t& steps) {
  // Each list keeps the edges close to the other outline's whole box. If either is empty, the
  // loops find no pair and the answer stays infinite, which is above any finite bound.
  const std::vector<std::uint32_t> near_j = edges_near(j, k.box, bound);
  const std::vector<std::uint32_t> near_k = edges_near(k, j.box, bound);
  double best = kInfinity;
  for (const std::uint32_t a : near_j) {
    if (stop_requested(stop)) return std::unexpected(stopped());
    const PointPair& a0 = j.at(a);
    const PointPair& a1 = j.at(a + 1);
    for (const std::uint32_t b : near_k) {
      if (stop_due(steps++, stop)) return std::unexpected(stopped());
      if (clearly_beyond(box_distance(j.edge_boxes[a], k.edge_boxes[b]), std::min(best, bound))) continue;
      best = std::min(best, segment_distance(a0, a1, k.at(b), k.at(b + 1)));
      // Nothing can be smaller than 0, so crossing or touching edges end the search.
      if (best <= 0) return best;
    }
  }
  return best;
}

// The distance D of a pair when D is below `best_gap` (the smallest found so far); any value
// not below `best_gap` otherwise.
std::expected<double, std::string> pair_distance(const Outline& j, const Outline& k, double best_gap, double near,
                                                 const CancelFlag& stop, std::size_t& steps) {
  // A hole-free outline wholly inside another overlaps it.
  if ((j.box.contains(k.box) && inside_ring(k.points[0], j.points)) ||
      (k.box.contains(j.box) && inside_ring(j.points[0], k.points)))
    return 0.0;
  // Most measured pairs lie within `near` of each other: their facing edges decide.
  const double first_bound = std::min(best_gap, near);
  auto first = ring_distance(j, k, first_bound, stop, steps);
  if (!first || *first <= first_bound || first_bound == best_gap) return first;
  return ring_distance(j, k, best_gap, stop, steps);
}

// Also refuses NaN and infinity, because the comparison is false for both.
bool valid_dimension(double value) { return std::fabs(value) <= kMaxAuditValue; }

}  // namespace

// Projects p onto the segment and limits the foot to its ends. For the segment (0,0)-(10,0), p =
// (3,4) gives t = 0.3 and distance 4, while p = (13,4) gives t = 1.3, cut to 1, and distance 5.
double point_segment_distance(const PointPair& p, const PointPair& a, const PointPair& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double squared = dx * dx + dy * dy;
  // A segment no longer than 1e-9 is treated as the point a, which keeps the division below away
  // from zero.
  if (squared <= 1e-18) return length(p.x - a.x, p.y - a.y);
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / squared, 0.0, 1.0);
  return length(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Answers 0 for segments that cross or touch. Otherwise the shortest link between two segments has
// an end point on at least one of them, so the smallest of the four point distances is the answer.
double segment_distance(const PointPair& a0, const PointPair& a1, const PointPair& b0, const PointPair& b1) {
  auto ends = [&] {
    return std::min({point_segment_distance(a0, b0, b1), point_segment_distance(a1, b0, b1),
                     point_segment_distance(b0, a0, a1), point_segment_distance(b1, a0, a1)});
  };
  // Segments whose boxes are apart on one axis cannot cross, so the cross products are skipped.
  if (std::min(b0.x, b1.x) > std::max(a0.x, a1.x) + kSegmentEps ||
      std::min(a0.x, a1.x) > std::max(b0.x, b1.x) + kSegmentEps ||
      std::min(b0.y, b1.y) > std::max(a0.y, a1.y) + kSegmentEps ||
      std::min(a0.y, a1.y) > std::max(b0.y, b1.y) + kSegmentEps)
    return ends();
  const double ax = a1.x - a0.x, ay = a1.y - a0.y, bx = b1.x - b0.x, by = b1.y - b0.y;
  const double d_b0 = cross(ax, ay, b0.x - a0.x, b0.y - a0.y);
  const double d_b1 = cross(ax, ay, b1.x - a0.x, b1.y - a0.y);
  const double d_a0 = cross(bx, by, a0.x - b0.x, a0.y - b0.y);
  const double d_a1 = cross(bx, by, a1.x - b0.x, a1.y - b0.y);
  auto apart = [](double u, double v) {
    return (u > kSegmentEps && v < -kSegmentEps) || (u < -kSegmentEps && v > kSegmentEps);
  };
  // A crossing needs the ends of each segment on opposite sides of the other. For (0,0)-(4,4) and
  // (0,4)-(4,0) the products are 16 and -16, then -16 and 16, so the answer is 0.
  if (apart(d_b0, d_b1) && apart(d_a0, d_a1)) return 0;
  // Catches what the test above misses: an end resting on the other segment, and segments that
  // overlap along one line.
  if ((std::fabs(d_b0) <= kSegmentEps && on_segment_box(b0, a0, a1)) ||
      (std::fabs(d_b1) <= kSegmentEps && on_segment_box(b1, a0, a1)) ||
      (std::fabs(d_a0) <= kSegmentEps && on_segment_box(a0, b0, b1)) ||
      (std::fabs(d_a1) <= kSegmentEps && on_segment_box(a1, b0, b1)))
    return 0;
  return ends();
}

std::expected<GapAudit, std::string> audit_layout_gaps(const Request& request, const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(stopped());
  if (request.placed.size() > kMaxAuditPlacements) return std::unexpected(std::string(kAuditPlacementLimit));
  if (!valid_dimension(request.target) || !valid_dimension(request.margin) ||
      !valid_dimension(request.boundary_offset) || !valid_dimension(request.strip_height) || request.target < 0 ||
      request.margin < 0)
    return std::unexpected(std::string(kInvalidAuditDimensions));

  std::vector<Outline> outlines(request.placed.size());
  std::size_t total = 0;
  double boundary = kInfinity;
  for (std::size_t i = 0; i < request.placed.size(); ++i) {
    if (stop_requested(stop)) return std::unexpected(stopped());
    const auto& placed = request.placed[i];
    total += placed.points.size();
    // Counts the points of all outlines together, and is tested before this outline's points are
    // read.
    if (total > kMaxAuditPoints) return std::unexpected(std::string(kAuditPointLimit));
    if (placed.points.size() < 3) return std::unexpected(std::string(kAuditPolygonPoints));
    Outline& outline = outlines[i];
    outline.points = placed.points;
    outline.root_index = placed.root_index;
    outline.edge_boxes.reserve(placed.points.size());
    for (std::size_t p = 0; p < placed.points.size(); ++p) {
      if (stop_due(p, stop)) return std::unexpected(stopped());
      const PointPair& point = placed.points[p];
      if (!valid_dimension(point.x) || !valid_dimension(point.y))
        return std::unexpected(std::string(kInvalidAuditCoordinate));
      outline.box.add(point);
    }
    // A separate loop after the coordinate check, so edge boxes are built from valid points.
    for (std::size_t p = 0; p < placed.points.size(); ++p)
      outline.edge_boxes.push_back(segment_box(outline.at(p), outline.at(p + 1)));
    // Takes the left side, the lower side and the strip height; the right end of the strip is not
    // measured. With min_x 5, min_y 3, max_y 96, height 100 and offset 2 the three values are 7, 5
    // and 6, so 5 counts.
    boundary =
        std::min({boundary, outline.box.min_x + request.boundary_offset, outline.box.min_y + request.boundary_offset,
                  request.strip_height - outline.box.max_y + request.boundary_offset});
  }

  const double near = request.target + 1;
  double best_gap = kInfinity;
  GapAudit audit;
  // One counter runs through all pairs, so the polling does not start over with each small pair.
  std::size_t steps = 0;
  for (std::size_t j = 0; j < outlines.size(); ++j) {
    if (stop_requested(stop)) return std::unexpected(stopped());
    for (std::size_t k = j + 1; k < outlines.size(); ++k) {
      // Pairs passed over by the box test never reach the polling inside the distance search, so
      // this loop polls for itself.
      if (k % kPointPollPeriod == 0 && stop_requested(stop)) return std::unexpected(stopped());
      // Outlines whose boxes are more than target + 1 apart cannot break the target. They are
      // neither measured nor counted, so `min_gap` says nothing about them.
      if (box_distance(outlines[j].box, outlines[k].box) > near) continue;
      ++audit.checked;
      auto distance = pair_distance(outlines[j], outlines[k], best_gap, near, stop, steps);
      if (!distance) return std::unexpected(distance.error());
      // A strict comparison, so of several pairs with the same gap the first one found is
      // reported.
      if (*distance < best_gap) {
        best_gap = *distance;
        audit.pair = {outlines[j].root_index, outlines[k].root_index};
      }
    }
  }
  if (stop_requested(stop)) return std::unexpected(stopped());
  if (std::isfinite(best_gap)) audit.min_gap = best_gap;
  if (std::isfinite(boundary)) audit.min_boundary = boundary;
  // With no pair measured the gap counts as kept, and with no outlines the margin does too. Both
  // comparisons are exact: a gap a rounding step below the target fails.
  audit.gap_ok = !audit.min_gap || best_gap >= request.target;
  audit.margin_ok = !audit.min_boundary || boundary >= request.margin;
  return audit;
}

}  // namespace brennholt::raster
