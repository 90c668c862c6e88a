/*
 * Cuts a segment down to its parts inside a polygon: collects its crossings with the polygon's
 * edges, sorts them by distance from the ray's start, and turns each consecutive pair into one
 * shortened piece.
 */
#include "tivver/geometry/fail_fast/clip_ray.hpp"

#include <algorithm>
#include <cmath>

#include "tivver/util/fatal_error.hpp"

namespace tivver::geometry {

namespace {

// Each piece gives up this share of its length, half at each end: 1 - 0.999 in single
// precision.
constexpr float kPieceShortening = 1.0f - 0.999f;

}  // namespace

void clip_ray(const SimplePolygon& polygon, const Edge& ray, std::vector<Point>& crossings,
              std::vector<Edge>& pieces) {
  if (polygon.contains_point(ray.start) || polygon.contains_point(ray.end)) {
    fatal_error("a ray to clip must start and end outside the polygon");
  }
  crossings.clear();
  for (const Edge edge : polygon.edges()) {
    if (const auto at = collides_at(ray, edge)) crossings.push_back(*at);
  }
  // A NaN distance would break the strict ordering the sort needs, so it is ruled out first.
  for (const Point& p : crossings) {
    if (std::isnan(distance(ray.start, p))) fatal_error("ray crossing distance is NaN");
  }
  std::stable_sort(crossings.begin(), crossings.end(), [&](Point a, Point b) {
    return distance(ray.start, a) < distance(ray.start, b);
  });
  for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
    const Point p = crossings[i];
    const Point q = crossings[i + 1];
    // A ray through a shared vertex can meet both edges there; equal crossings would make an edge
    // whose ends coincide.
    if (p == q) continue;
    // A piece 10 long loses about 0.005 at each end.
    const Point inset = (q - p) * (kPieceShortening / 2.0f);
    pieces.push_back({p + inset, q - inset});
  }
}

std::vector<Edge> clip_ray(const SimplePolygon& polygon, const Edge& ray) {
  std::vector<Point> crossings;
  std::vector<Edge> pieces;
  clip_ray(polygon, ray, crossings, pieces);
  return pieces;
}

}  // namespace tivver::geometry
