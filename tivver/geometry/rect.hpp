#pragma once
// Axis-aligned rectangles: bounding boxes, quadtree cells and pole-search cells.

#include <array>
#include <expected>
#include <span>
#include <string>

#include "tivver/geometry/point.hpp"

namespace tivver::geometry {

// Invariant: x_min < x_max and y_min < y_max (no empty side, no NaN bound). Built checked
// with try_new.
struct Rect {
  float x_min = 0;
  float y_min = 0;
  float x_max = 0;
  float y_max = 0;

  static std::expected<Rect, std::string> try_new(float x_min, float y_min, float x_max,
                                                  float y_max);

  float width() const { return x_max - x_min; }
  float height() const { return y_max - y_min; }

  friend bool operator==(const Rect& a, const Rect& b) = default;
};

// The box of the points, ignoring NaN coordinates; fails when the extent is zero in either
// axis (or there is no point).
std::expected<Rect, std::string> bounding_rect(std::span<const Point> points);

// Mean of the bounds, evaluated in double precision and rounded once.
Point center(const Rect& r);

// Upper right, upper left, lower left, lower right: the quadtree and the pole search rely on
// this order. A rectangle too small to split is a fatal error.
std::array<Rect, 4> quadrants(const Rect& r);

// Same centre, width and height multiplied by factor; an invalid result is a fatal error.
Rect scale(const Rect& r, float factor);

// The smallest square with the same centre that contains the rectangle.
Rect square_around(const Rect& r);

}  // namespace tivver::geometry
