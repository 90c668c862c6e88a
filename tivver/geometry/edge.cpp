/*
 * Checked construction of an edge, plus the crossing point and point distance that go with the
 * header's segment test.
 */
#include "tivver/geometry/edge.hpp"

namespace tivver::geometry {

std::expected<Edge, std::string> Edge::try_new(Point start, Point end) {
  if (start.x == end.x && start.y == end.y) {
    return std::unexpected("degenerate edge, " + point_debug_text(start) +
                           " == " + point_debug_text(end));
  }
  return Edge{start, end};
}

std::optional<Point> collides_at(const Edge& e1, const Edge& e2) {
  if (!collides_with(e1, e2)) return std::nullopt;
  const Point d1 = e1.end - e1.start;
  const Point d2 = e2.end - e2.start;
  const float den = d2.y * d1.x - d1.y * d2.x;
  const Point w = e1.end - e2.end;
  // Measured back from e1.end: (0, 0)-(4, 0) against (1, -1)-(1, 1) gives 6 / 8 = 0.75, so the
  // point is (1, 0). `den` is not zero here, as collides_with refuses that case.
  const float t = (d2.y * w.x - d2.x * w.y) / den;
  return e1.end + (e1.start - e1.end) * t;
}

float distance_to(const Edge& edge, Point p) {
  const Point l = edge.end - edge.start;
  const float q = l.x * l.x + l.y * l.y;
  // An Edge can be built without try_new, so equal ends are handled before the division.
  if (q == 0.0f) return distance(p, edge.start);
  const Point from_start = p - edge.start;
  const float t = (from_start.x * l.x + from_start.y * l.y) / q;
  Point closest;
  if (t < 0.0f) {
    closest = edge.start;
  } else if (t > 1.0f) {
    closest = edge.end;
  } else {
    closest = edge.start + l * t;
  }
  return distance(p, closest);
}

}  // namespace tivver::geometry
