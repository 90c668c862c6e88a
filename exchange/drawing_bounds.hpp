#pragma once
// The bounding box of a drawing's points, widened point by point.

#include <limits>

#include "exchange/affine2d.hpp"

namespace brennholt::exchange {

struct DrawingBounds {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  // A NaN never wins a comparison.
  void add(Vec2 p) {
    if (p.x < min_x) min_x = p.x;
    if (p.y < min_y) min_y = p.y;
    if (p.x > max_x) max_x = p.x;
    if (p.y > max_y) max_y = p.y;
  }
  bool empty() const { return !(min_x <= max_x); }
};

}  // namespace brennholt::exchange
