/*
 * Slow reference versions of five polygon routines: point containment, first edge crossing,
 * simplification, pole search and closing of notches. Each function works on its own arguments and
 * shares no state with the others, so a test can call them in whatever order it likes and compare
 * the results with the library's. They still call library primitives such as collides_with,
 * approx_eq, candidate_area_change and quadrants, so agreement checks the search order and the
 * choices made, not those primitives. Ties are settled by scan order, which therefore belongs to
 * the expected result.
 */
#pragma once
// Straightforward transcriptions of algorithms whose library versions are optimised (a sweep
// instead of all edge pairs; an ordered candidate set instead of a full rebuild and sort per
// step; cells measured only when they can matter), so tests can check that the optimisations
// change no result.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "tivver/geometry/approx.hpp"
#include "tivver/geometry/circle.hpp"
#include "tivver/geometry/detail/polygon_queries.hpp"
#include "tivver/geometry/detail/ring_distance.hpp"
#include "tivver/geometry/pole_search.hpp"
#include "tivver/geometry/rect.hpp"
#include "tivver/geometry/edge.hpp"
#include "tivver/geometry/shape_modify_config.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/geometry/simplify_shape.hpp"

namespace tivver::geometry::testing {

// The ray-crossing count over every edge, without the skipping of edges that cannot count.
inline bool literal_contains_point(const std::vector<Point>& points, const Rect& bbox, Point p) {
  // NaN needs its own test, because each range comparison with NaN is false and would let the
  // point through.
  if (p.x < bbox.x_min || p.x > bbox.x_max || p.y < bbox.y_min || p.y > bbox.y_max ||
      std::isnan(p.x) || std::isnan(p.y)) {
    return false;
  }
  // The ray ends one box width beyond the right side, clear of the outline: for a box from x = 0
  // to 10 it ends at x = 20.
  const Edge ray{p, {bbox.x_max + (bbox.x_max - bbox.x_min), p.y}};
  const std::size_t n = points.size();
  int crossings = 0;
  for (std::size_t k = 1; k <= n; ++k) {
    const Point a = points[k - 1];
    const Point b = points[k % n];
    const auto on_ray = [&](Point v) { return approx_eq(p.y, v.y) && v.x > p.x && !approx_eq(v.x, p.x); };
    if (on_ray(a) || on_ray(b)) {
      // An edge with an endpoint on the ray counts when one of its ends is clearly below. Where
      // the outline passes through the ray at a vertex, one of the two edges counts; where it only
      // touches, both or neither do, so the parity stays right.
      if ((p.y > a.y && !approx_eq(p.y, a.y)) || (p.y > b.y && !approx_eq(p.y, b.y))) ++crossings;
    } else if (collides_with(ray, Edge{a, b})) {
      ++crossings;
    }
  }
  return crossings % 2 == 1;
}

// All pairs (i, j), i < j, in order; adjacent pairs skipped.
inline std::optional<std::pair<std::size_t, std::size_t>> all_pairs_first_crossing(
    const std::vector<Point>& points) {
  const std::size_t n = points.size();
  const auto edge = [&](std::size_t i) { return Edge{points[i], points[(i + 1) % n]}; };
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      // Neighbouring edges share a vertex and would be reported as touching. Edges 0 and n - 1 are
      // neighbours too, meeting at point 0, so a triangle has no pair to test.
      if (j == i + 1 || (i == 0 && j == n - 1)) continue;
      if (collides_with(edge(i), edge(j))) return std::pair(i, j);
    }
  }
  return std::nullopt;
}

// One full rebuild of corners and candidates per step, sorted by (key, position).
inline std::vector<Point> literal_simplify(std::vector<Point> points, float area0,
                                           ShapeModifyMode mode, float tolerance) {
  using Kind = SimplifyCandidate::Kind;
  const std::size_t n0 = points.size();
  // A step shortens the outline by exactly one vertex, a convex pair losing two and gaining one,
  // so n0 steps are enough to come down to a triangle.
  for (std::size_t step = 0; step < n0 && points.size() >= 4; ++step) {
    const std::size_t n = points.size();
    std::vector<Corner> corners;
    for (std::size_t i = 0; i < n; ++i) corners.push_back({(i + n - 1) % n, i, (i + 1) % n});
    if (mode == ShapeModifyMode::deflate) {
      // Walking the ring backwards with prev and next swapped flips the sign of each corner, so
      // deflation can reuse the rules for inflation. The corner (0,0), (1,0), (1,1) has cross
      // product 1 forwards and -1 after the swap.
      std::reverse(corners.begin(), corners.end());
      for (Corner& c : corners) std::swap(c.prev, c.next);
    }
    const auto cross = [&](const Corner& c) {
      const Point a = points[c.prev], b = points[c.curr], d = points[c.next];
      return (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
    };
    std::vector<SimplifyCandidate> candidates;
    // Seeded with the last corner, so that the pair made of the last and the first corner is found
    // as well.
    bool previous_convex = cross(corners.back()) > 0;
    for (std::size_t k = 0; k < n; ++k) {
      const float c = cross(corners[k]);
      if (c < 0) {
        candidates.push_back({Kind::concave, corners[k], {}});
      } else if (c == 0) {
        candidates.push_back({Kind::collinear, corners[k], {}});
      } else if (previous_convex) {
        candidates.push_back({Kind::convex_pair, corners[k == 0 ? n - 1 : k - 1], corners[k]});
      }
      previous_convex = c > 0;
    }
    std::vector<std::pair<float, std::size_t>> order;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const auto change = candidate_area_change(points, candidates[i]);
      // A candidate without an area change sorts to the end instead of being dropped, which keeps
      // the indices in order matching those in candidates.
      order.push_back({change ? *change : std::numeric_limits<float>::infinity(), i});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    // Tests a new edge against the outline's edges, leaving out those that touch a changed vertex:
    // they either disappear or share an end with the new edge. Vertices are matched by value, not
    // by index.
    const auto clear = [&](Edge e, std::vector<Point> changed) {
      for (std::size_t i = 0; i < n; ++i) {
        const Edge edge{points[i], points[(i + 1) % n]};
        const auto touches = [&](Point p) {
          return std::find(changed.begin(), changed.end(), p) != changed.end();
        };
        if (touches(edge.start) || touches(edge.end)) continue;
        if (collides_with(e, edge)) return false;
      }
      return true;
    };
    std::optional<SimplifyCandidate> chosen;
    for (const auto& [key, index] : order) {
      const SimplifyCandidate& c = candidates[index];
      // A collinear corner is accepted without a crossing test.
      bool valid = c.kind == Kind::collinear;
      if (c.kind == Kind::concave) {
        valid = clear({points[c.corner.prev], points[c.corner.next]},
                      {points[c.corner.prev], points[c.corner.curr], points[c.corner.next]});
      } else if (c.kind == Kind::convex_pair) {
        if (const auto x = convex_pair_point(points, c.corner, c.second)) {
          const std::vector<Point> changed{points[c.corner.prev], points[c.corner.curr],
                                           points[c.second.curr], points[c.second.next]};
          // The pair is replaced by two edges meeting at x, and both have to be clear.
          valid = clear({points[c.corner.prev], *x}, changed) && clear({*x, points[c.second.next]}, changed);
        }
      }
      if (valid) {
        chosen = c;
        break;
      }
    }
    if (!chosen) break;
    std::vector<Point> next = points;
    if (chosen->kind == Kind::convex_pair) {
      const Point x = *convex_pair_point(points, chosen->corner, chosen->second);
      const std::size_t p1 = chosen->corner.curr;
      std::size_t p2 = chosen->second.curr;
      next.erase(next.begin() + static_cast<std::ptrdiff_t>(p1));
      // Erasing p1 shifts later indices down by one. With p1 = 2 and p2 = 3, p2 becomes 2 and x
      // ends up at index 2; with p1 = 5 and p2 = 0 across the wrap, p2 stays 0.
      if (p2 > p1) --p2;
      next.erase(next.begin() + static_cast<std::ptrdiff_t>(p2));
      next.insert(next.begin() + static_cast<std::ptrdiff_t>(p2), x);
    } else {
      next.erase(next.begin() + static_cast<std::ptrdiff_t>(chosen->corner.curr));
    }
    // The change is measured from area0, not from the previous step, so small steps add up. From
    // 100 with tolerance 0.05, a step that reaches 106 ends the loop, and costlier candidates are
    // not tried. The negated form also stops on NaN.
    if (!(std::fabs(oriented_area(next) - area0) / area0 <= tolerance)) break;
    points = std::move(next);
  }
  return points;
}

// Every cell measured when it is made, every avoided circle in two full passes.
inline std::optional<Circle> literal_pole_search(const std::vector<Point>& points, const Rect& bbox,
                                                 const std::vector<Circle>& avoid) {
  // A square of the search with the signed clearance of its centre: negative when the centre is
  // outside the ring or inside an avoided circle.
  struct Cell {
    Rect rect;
    int depth;
    float half_diagonal;
    float distance;
  };
  const auto make = [&](const Rect& rect, int depth) {
    const Point c = center(rect);
    bool usable = detail::ring_contains_point(points, bbox, c);
    for (const Circle& circle : avoid) {
      if (usable && contains_point(circle, c)) usable = false;
    }
    const float closest = detail::min_squared_distance_to_ring(points, c);
    // An infinite squared distance is replaced by the largest finite float, so that no circle gets
    // an infinite radius.
    float d = std::isinf(closest) ? std::numeric_limits<float>::max() : std::sqrt(closest);
    for (const Circle& circle : avoid) d = std::fmin(d, distance_to_boundary(circle, c));
    const float half_diagonal = distance(Point{rect.x_min, rect.y_min}, Point{rect.x_max, rect.y_max}) * 0.5f;
    return Cell{rect, depth, half_diagonal, usable ? d : -d};
  };
  std::deque<Cell> queue{make(square_around(bbox), kPoleSearchDepth)};
  std::optional<Circle> best;
  while (!queue.empty()) {
    const Cell cell = queue.front();
    queue.pop_front();
    // Only a strictly larger radius replaces the best, so a tie keeps the cell queued first. With
    // no positive clearance anywhere the result stays empty.
    if (cell.distance > (best ? best->radius : 0.0f)) best = Circle{center(cell.rect), cell.distance};
    const float radius = best ? best->radius : 0.0f;
    const Point c = center(cell.rect);
    // Once the centre rounds onto a side, the cell cannot be halved further in single precision.
    const bool splittable = cell.rect.x_min < c.x && c.x < cell.rect.x_max && cell.rect.y_min < c.y &&
                            c.y < cell.rect.y_max;
    // No point of a cell is farther from its centre than the half diagonal, so the sum bounds the
    // clearance within it. With distance -1 and half diagonal 3, the cell is split while the best
    // radius is below 2.
    if (cell.distance + cell.half_diagonal > radius && cell.depth > 0 && splittable) {
      for (const Rect& child : quadrants(cell.rect)) queue.push_back(make(child, cell.depth - 1));
    }
  }
  return best;
}

// Closing the notches of an item pass by pass, every pair of vertices tried in every pass: the
// widest acceptable bridge (the earliest start on a tie) is closed. Acceptable: not a
// neighbour, the shortened bridge no longer than the limit and crossing no edge, each end
// leaving its corner outwards, and the chain from the start up to, not including, the far end
// clockwise with at most the area limit (areas in double precision).
inline std::pair<std::vector<Point>, std::size_t> literal_close_outside_concavities(
    std::vector<Point> points, const NarrowConcavityCutoff& cutoff, float diameter) {
  struct D {
    double x, y;
  };
  // The coordinates are widened before subtracting, so the difference is not rounded to float.
  const auto sub = [](Point a, Point b) { return D{double{a.x} - b.x, double{a.y} - b.y}; };
  const auto cross = [](D a, D b) { return a.x * b.y - a.y * b.x; };
  const auto twice_area = [&](const std::vector<Point>& ring) {
    double sum = 0;
    for (std::size_t k = 0; k < ring.size(); ++k) {
      const Point a = ring[k];
      const Point b = ring[(k + 1) % ring.size()];
      sum += double{a.x} * b.y - double{a.y} * b.x;
    }
    return sum;
  };
  const float length_limit = cutoff.max_distance_ratio * diameter;
  std::size_t closed = 0;
  while (true) {
    const std::size_t n = points.size();
    // Whether the direction from one vertex to another starts outside the outline, which runs
    // counterclockwise. A positive turn is a concave corner, where the direction must lie strictly
    // between the two edges; a negative turn is convex, where it must avoid the closed inner
    // wedge. On a straight run it must point to the outer side, and a vertex where the outline
    // doubles back is refused.
    const auto leaves = [&](std::size_t at, std::size_t toward) {
      const D in = sub(points[(at + n - 1) % n], points[at]);
      const D out = sub(points[(at + 1) % n], points[at]);
      const D direction = sub(points[toward], points[at]);
      const double turn = cross(in, out);
      if (turn > 0) return cross(in, direction) > 0 && cross(direction, out) > 0;
      if (turn < 0) return !(cross(out, direction) >= 0 && cross(direction, in) >= 0);
      return in.x * out.x + in.y * out.y < 0 && cross(in, direction) > 0;
    };
    // Taken afresh in each pass, so the limit follows the area as closed notches enlarge it.
    const double area_limit = double{cutoff.max_area_ratio} * twice_area(points) / 2;
    std::optional<std::pair<std::size_t, std::size_t>> best;
    std::size_t best_span = 0;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i || j == (i + 1) % n || i == (j + 1) % n) continue;
        const Point along = points[j] - points[i];
        // Each end is pulled in by 0.00005 of the length, 0.0005 for a bridge of 10, so the bridge
        // does not touch the edges that meet at its own ends.
        const Edge bridge{points[i] + along * (0.5f * (1.0f - 0.9999f)),
                          points[j] - along * (0.5f * (1.0f - 0.9999f))};
        if (distance(bridge.start, bridge.end) > length_limit) continue;
        if (!leaves(i, j) || !leaves(j, i)) continue;
        bool crosses = false;
        for (std::size_t k = 0; k < n && !crosses; ++k) {
          crosses = collides_with(bridge, Edge{points[k], points[(k + 1) % n]});
        }
        if (crosses) continue;
        std::vector<Point> chain;
        for (std::size_t k = i; k != j; k = (k + 1) % n) chain.push_back(points[k]);
        const double area = twice_area(chain) / 2;
        if (!(area < 0 && -area <= area_limit)) continue;
        // Number of edges from i forward to j, across the wrap if needed: i = 6, j = 1, n = 8
        // gives 3.
        const std::size_t span = j > i ? j - i : j + n - i;
        if (!best || span > best_span) {
          best = {i, j};
          best_span = span;
        }
      }
    }
    if (!best) break;
    const auto [from, to] = *best;
    std::vector<Point> kept;
    // Drops the vertices strictly between from and to. With from = 3, to = 6 and n = 8 this
    // collects 6, 7, 0, 1, 2, 3, and the rotation by n - to = 2 brings point 0 back to the front.
    for (std::size_t k = to; k != from; k = (k + 1) % n) kept.push_back(points[k]);
    kept.push_back(points[from]);
    // The outline keeps its start unless the start was closed away.
    if (from < to) std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n - to), kept.end());
    points = std::move(kept);
    ++closed;
  }
  return {points, closed};
}

}  // namespace tivver::geometry::testing
