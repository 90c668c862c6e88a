/*
 * Builds and reshapes axis-aligned boxes in single precision. Boxes from point sets, splitting and
 * scaling go through one checked factory that returns an error text: the point-set code hands it
 * to the caller, while splitting and scaling stop the program. Squaring skips the factory, since
 * it only pads the shorter axis.
 */
#include "tivver/geometry/rect.hpp"

#include <cmath>
#include <limits>

#include "tivver/geometry/float_text.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::geometry {

std::expected<Rect, std::string> Rect::try_new(float x_min, float y_min, float x_max,
                                               float y_max) {
  // Written as a negated conjunction so that a NaN bound, for which these comparisons are false,
  // is rejected too.
  if (!(x_min < x_max && y_min < y_max)) {
    return std::unexpected("invalid rectangle, x_min: " + float_text(x_min) +
                           ", x_max: " + float_text(x_max) + ", y_min: " + float_text(y_min) +
                           ", y_max: " + float_text(y_max));
  }
  return Rect{x_min, y_min, x_max, y_max};
}

std::expected<Rect, std::string> bounding_rect(std::span<const Point> points) {
  // The start box is inverted, so with no points, or with one axis entirely NaN, min stays above
  // max and try_new fails.
  constexpr float kLargest = std::numeric_limits<float>::max();
  float x_min = kLargest;
  float y_min = kLargest;
  float x_max = -kLargest;
  float y_max = -kLargest;
  for (const Point& p : points) {
    // fmin and fmax return the other operand when one is NaN.
    x_min = std::fmin(x_min, p.x);
    y_min = std::fmin(y_min, p.y);
    x_max = std::fmax(x_max, p.x);
    y_max = std::fmax(y_max, p.y);
  }
  return Rect::try_new(x_min, y_min, x_max, y_max);
}

Point center(const Rect& r) {
  // Two floats near the largest value would overflow if summed in single precision.
  const double x = (static_cast<double>(r.x_min) + static_cast<double>(r.x_max)) * 0.5;
  const double y = (static_cast<double>(r.y_min) + static_cast<double>(r.y_max)) * 0.5;
  return {static_cast<float>(x), static_cast<float>(y)};
}

std::array<Rect, 4> quadrants(const Rect& r) {
  const Point c = center(r);
  const std::array<std::expected<Rect, std::string>, 4> parts = {
      Rect::try_new(c.x, c.y, r.x_max, r.y_max),
      Rect::try_new(r.x_min, c.y, c.x, r.y_max),
      Rect::try_new(r.x_min, r.y_min, c.x, c.y),
      Rect::try_new(c.x, r.y_min, r.x_max, c.y),
  };
  std::array<Rect, 4> result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i]) fatal_error(parts[i].error());
    result[i] = *parts[i];
  }
  return result;
}

Rect scale(const Rect& r, float factor) {
  // Half the growth goes to each side: width 10 with factor 1.2 moves both x bounds out by about
  // 1.
  const float grow_x = r.width() * (factor - 1.0f) * 0.5f;
  const float grow_y = r.height() * (factor - 1.0f) * 0.5f;
  auto scaled =
      Rect::try_new(r.x_min - grow_x, r.y_min - grow_y, r.x_max + grow_x, r.y_max + grow_y);
  if (!scaled) fatal_error("scaling should not lead to invalid rectangle");
  return *scaled;
}

Rect square_around(const Rect& r) {
  const float w = r.width();
  const float h = r.height();
  if (w > h) {
    // Width 10 and height 4 give a pad of 3, so the height becomes 10 as well.
    const float pad = (w - h) * 0.5f;
    return {r.x_min, r.y_min - pad, r.x_max, r.y_max + pad};
  }
  if (h > w) {
    const float pad = (h - w) * 0.5f;
    return {r.x_min - pad, r.y_min, r.x_max + pad, r.y_max};
  }
  return r;
}

}  // namespace tivver::geometry
