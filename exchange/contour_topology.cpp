/*
 * Refuses closed contours that touch or cross, and sorts contours into outer outlines with their
 * holes. The audit drops repeated points, cuts each contour into segments with bounding boxes,
 * sorts these by left edge and sweeps over them, so that a segment is compared only with those
 * whose x range still reaches it. The grouping judges nesting by area and by one point of each
 * contour, which is enough only when no contours cross; it does not run the audit itself, so that
 * order is up to the caller.
 */
#include "exchange/contour_topology.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace brennholt::exchange {
namespace {

constexpr double kSamePoint = 1e-9;
// Boxes are widened by this on both sides, so they let through gaps up to 2e-8 while conflict()
// reports below 1e-8: the box test never drops a pair that conflict() would refuse.
constexpr double kTouch = 1e-8;
constexpr double kLargerArea = 1e-7;

struct Segment {
  Vec2 a, b;
  std::uint32_t contour = 0;
  std::uint32_t index = 0;
  std::uint32_t count = 0;  // segments of its contour
  double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
};

double distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const double length_squared = dot(ab, ab);
  // A segment of no length would divide by zero below; it counts as its single point.
  if (length_squared == 0) return distance(p, a);
  const double t = std::clamp(dot(p - a, ab) / length_squared, 0.0, 1.0);
  return distance(p, a + t * ab);
}

bool neighbours(const Segment& s, const Segment& t) {
  if (s.contour != t.contour) return false;
  const std::uint32_t gap = s.index > t.index ? s.index - t.index : t.index - s.index;
  // Neighbours share an end and would count as touching. The second case is the wrap-around: in a
  // contour of 4 segments, 0 and 3 meet at its first point. In a triangle all pairs are
  // neighbours.
  return gap == 1 || gap == s.count - 1;
}

bool boxes_overlap(const Segment& s, const Segment& t) {
  return s.min_x - kTouch <= t.max_x + kTouch && t.min_x - kTouch <= s.max_x + kTouch &&
         s.min_y - kTouch <= t.max_y + kTouch && t.min_y - kTouch <= s.max_y + kTouch;
}

bool conflict(const Segment& s, const Segment& t) {
  if (distance_to_segment(s.a, t.a, t.b) < kTouch || distance_to_segment(s.b, t.a, t.b) < kTouch ||
      distance_to_segment(t.a, s.a, s.b) < kTouch || distance_to_segment(t.b, s.a, s.b) < kTouch)
    return true;
  // Past the end tests only a true crossing is left: the ends of each segment lie on opposite
  // sides of the other. For (0,0)-(2,2) and (0,2)-(2,0) the products are 4 · -4 and -4 · 4, both
  // negative.
  const double t_a = cross(s.b - s.a, t.a - s.a);
  const double t_b = cross(s.b - s.a, t.b - s.a);
  const double s_a = cross(t.b - t.a, s.a - t.a);
  const double s_b = cross(t.b - t.a, s.b - t.a);
  return t_a * t_b < 0 && s_a * s_b < 0;
}

// The contour's points without repeats; empty when fewer than three remain.
std::vector<Vec2> kept_points(const std::vector<Vec2>& points) {
  std::vector<Vec2> kept;
  for (Vec2 p : points)
    if (kept.empty() || distance(p, kept.back()) > kSamePoint) kept.push_back(p);
  // Drawings may repeat the first point at the end; kept, it would make a closing segment of no
  // length.
  if (kept.size() > 1 && distance(kept.back(), kept.front()) < kSamePoint) kept.pop_back();
  if (kept.size() < 3) kept.clear();
  return kept;
}

// Order of binary64 values, NaN included, as a sortable integer.
std::int64_t total_order_key(double value) {
  std::int64_t bits;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  // Negative values have the sign bit set and grow with magnitude, so their other bits are flipped
  // to sort -2 below -1. The sort needs a consistent order, which a plain < does not give once a
  // NaN is present.
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

}  // namespace

double polyline_area(std::span<const Vec2> points) {
  double twice = 0;
  for (std::size_t i = 0; i < points.size(); ++i) twice += cross(points[i], points[(i + 1) % points.size()]);
  return std::abs(twice) / 2;
}

bool polygon_contains(std::span<const Vec2> polygon, Vec2 point) {
  bool inside = false;
  for (std::size_t i = 0, n = polygon.size(); i < n; ++i) {
    const Vec2 p = polygon[i];
    const Vec2 q = polygon[(i + 1) % n];
    // Comparing with > on both ends counts a corner at the point's height for one of its two edges
    // at most consistently, and skips level edges, so the division never meets q.y == p.y.
    if ((p.y > point.y) != (q.y > point.y) && p.x + (point.y - p.y) * (q.x - p.x) / (q.y - p.y) > point.x)
      inside = !inside;
  }
  return inside;
}

std::expected<void, std::string> audit_contour_topology(std::span<const std::vector<Vec2>* const> contours) {
  std::vector<Segment> segments;
  std::size_t total = 0;
  for (std::size_t c = 0; c < contours.size(); ++c) {
    const std::vector<Vec2> kept = kept_points(*contours[c]);
    if (kept.empty()) return std::unexpected("Degenerate closed contour");
    total += kept.size();
    if (total > kMaxAuditSegments) continue;  // refused below, once every contour is checked
    const auto count = static_cast<std::uint32_t>(kept.size());
    for (std::uint32_t i = 0; i < count; ++i) {
      const Vec2 a = kept[i];
      const Vec2 b = kept[(i + 1) % count];
      segments.push_back({a, b, static_cast<std::uint32_t>(c), i, count, std::min(a.x, b.x), std::max(a.x, b.x),
                          std::min(a.y, b.y), std::max(a.y, b.y)});
    }
  }
  // Comes after the loop, so a degenerate contour anywhere in the list is reported before the
  // limit.
  if (total > kMaxAuditSegments) return std::unexpected("Topology audit limit: 12000 analysis segments");

  std::stable_sort(segments.begin(), segments.end(), [](const Segment& s, const Segment& t) {
    return total_order_key(s.min_x) < total_order_key(t.min_x);
  });
  std::vector<const Segment*> active;
  std::size_t work = 0;
  for (const Segment& s : segments) {
    // Left edges only grow from here on, so a segment left behind now cannot reach any later one.
    // The pointers hold because `segments` no longer changes.
    std::erase_if(active, [&](const Segment* t) { return t->max_x + kTouch < s.min_x; });
    for (const Segment* t : active) {
      // Counts every pair looked at, also those dropped as neighbours or by their boxes.
      if (++work > kMaxAuditWork) return std::unexpected("Topology audit work limit; simplify analysis input explicitly");
      if (neighbours(s, *t) || !boxes_overlap(s, *t)) continue;
      if (conflict(s, *t))
        return std::unexpected("Intersecting/touching CUT contours; resolve topology in the source drawing");
    }
    active.push_back(&s);
  }
  return {};
}

std::vector<std::vector<std::size_t>> group_contours_into_parts(std::span<const std::vector<Vec2>* const> contours) {
  const std::size_t n = contours.size();
  struct Box {
    // The inverted box of an empty contour contains no point.
    double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  };
  std::vector<double> areas(n);
  std::vector<Box> boxes(n);
  for (std::size_t i = 0; i < n; ++i) {
    areas[i] = polyline_area(*contours[i]);
    for (Vec2 p : *contours[i])
      boxes[i] = {std::min(boxes[i].min_x, p.x), std::min(boxes[i].min_y, p.y), std::max(boxes[i].max_x, p.x),
                  std::max(boxes[i].max_y, p.y)};
  }
  constexpr std::size_t kNone = SIZE_MAX;
  std::vector<std::size_t> parent(n, kNone);
  for (std::size_t c = 0; c < n; ++c) {
    if (contours[c]->empty()) continue;
    const Vec2 first = contours[c]->front();
    for (std::size_t d = 0; d < n; ++d) {
      // A parent must be clearly larger, so two equal contours never contain each other and the
      // walk up the parents below always ends. A NaN area fails the test and is passed over.
      if (d == c || !(areas[d] > areas[c] + kLargerArea)) continue;
      // Keeps the smallest container. With nested areas 100, 50 and 10, the last gets 50 as
      // parent, not 100.
      if (parent[c] != kNone && !(areas[d] < areas[parent[c]])) continue;
      const Box& box = boxes[d];
      if (first.x < box.min_x || first.x > box.max_x || first.y < box.min_y || first.y > box.max_y) continue;
      if (polygon_contains(*contours[d], first)) parent[c] = d;
    }
  }
  std::vector<std::size_t> depth(n, 0);
  for (std::size_t c = 0; c < n; ++c)
    for (std::size_t up = parent[c]; up != kNone; up = parent[up]) ++depth[c];

  std::vector<std::vector<std::size_t>> children(n);
  for (std::size_t h = 0; h < n; ++h)
    if (parent[h] != kNone) children[parent[h]].push_back(h);
  std::vector<std::vector<std::size_t>> parts;
  for (std::size_t c = 0; c < n; ++c) {
    // Odd depths are holes, listed with their parent, whose depth is even. In the nest of 100, 50
    // and 10 the parts are {100, 50} and {10}.
    if (depth[c] % 2 != 0) continue;
    std::vector<std::size_t>& part = parts.emplace_back(1, c);
    part.insert(part.end(), children[c].begin(), children[c].end());
  }
  return parts;
}

}  // namespace brennholt::exchange
