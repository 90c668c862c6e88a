#include "tivver/geometry/convex_hull.hpp"

#include "tivver/geometry/stable_sort.hpp"

namespace tivver::geometry {

namespace {

// Positive when a, b, c turn left.
float cross(Point a, Point b, Point c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Appends p to the chain after dropping every last point that does not turn left before it;
// a NaN turn keeps the point.
void extend_chain(std::vector<Point>& chain, Point p) {
  while (chain.size() >= 2 && cross(chain[chain.size() - 2], chain.back(), p) <= 0.0f) {
    chain.pop_back();
  }
  chain.push_back(p);
}

}  // namespace

std::vector<Point> convex_hull(std::vector<Point> points) {
  if (points.empty()) return {};
  // Ties in x are ordered by y: with x alone, equal-x points at either end of the sweep in
  // input order would let the chains drop an extreme point (the hull of (0,13), (0,0), (0,4),
  // ... would lose (0,0)).
  stable_sort_by(std::span<Point>(points),
                 [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });

  std::vector<Point> lower;
  for (const Point& p : points) extend_chain(lower, p);
  std::vector<Point> upper;
  for (auto it = points.rbegin(); it != points.rend(); ++it) extend_chain(upper, *it);

  lower.pop_back();
  upper.pop_back();
  lower.insert(lower.end(), upper.begin(), upper.end());
  return lower;
}

}  // namespace tivver::geometry
