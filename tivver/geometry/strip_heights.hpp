#pragma once
// The room a shape takes across a strip of fixed height: for each rotation it may be placed
// at, the lowest and highest y of its rotated points. An item's collision shape is grown by
// the separation and simplified outward; kept within the bands its outline needs, an item
// whose outline fits the strip is never refused for that growth.

#include <optional>
#include <span>
#include <vector>

#include "tivver/geometry/point.hpp"
#include "tivver/geometry/rect.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/geometry/transformation.hpp"

namespace tivver::geometry {

struct HeightBand {
  Transformation rotation;  // about the origin
  float lo = 0;
  float hi = 0;
};

// p's y once rotated: the arithmetic every rotated shape's points go through.
float rotated_y(const Transformation& rotation, Point p);

// The box of the points rotated about the origin by `angle` (radians).
Rect rotated_bbox(std::span<const Point> points, float angle);

// The band of the points under each distinct angle.
std::vector<HeightBand> height_bands(std::span<const Point> points, std::span<const float> angles);

// Every band widened by `margin` on both sides.
std::vector<HeightBand> widened(std::vector<HeightBand> bands, float margin);

bool within_bands(std::span<const HeightBand> bands, Point p);

// The polygon with whatever reaches beyond a band cut off along it, or nothing when it lies
// within the bands already or the cut outline is not a simple polygon (the caller keeps the
// polygon, which covers more). Cutting a convex region out of a polygon that covers it leaves
// one piece, so the cut outline is a simple polygon wherever the bands hold the polygon's
// core: an outline grown by the separation and its growth's sharp corners.
std::optional<SimplePolygon> cut_to_bands(const SimplePolygon& polygon, std::span<const HeightBand> bands);

}  // namespace tivver::geometry
