#pragma once
// Polygon buffering in double precision: every edge moves parallel to itself by the distance
// and corners stay sharp up to a miter of kSharpMiterLimit distances, so acute corners stay
// sharp too; a sharper corner is squared off at one distance from its vertex.

#include <expected>
#include <span>
#include <string>
#include <vector>

namespace tivver::geometry {

struct DPoint {
  double x = 0;
  double y = 0;

  friend bool operator==(const DPoint& a, const DPoint& b) = default;
};

// Offsets the polygon with this outer ring and no holes (the ring may repeat its first point
// at the end) by distance: positive grows, negative shrinks. Returns the outer rings of the
// resulting polygons (holes dropped; rings not closed), possibly none. Fails for a
// non-finite distance or coordinate.
inline constexpr double kSharpMiterLimit = 1e8;
std::expected<std::vector<std::vector<DPoint>>, std::string> buffer_polygon(std::span<const DPoint> ring,
                                                                          double distance);

}  // namespace tivver::geometry
