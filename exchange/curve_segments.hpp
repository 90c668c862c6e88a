#pragma once
// The segments curves are drawn with, both ways between DXF and SVG: straight lines, cubic
// Béziers and elliptical arcs.

#include <variant>

#include "exchange/affine2d.hpp"

namespace brennholt::exchange {

struct LineSegment {
  Vec2 start, end;
};

// (1−t)³·start + 3(1−t)²t·control1 + 3(1−t)t²·control2 + t³·end, t in [0, 1].
struct CubicSegment {
  Vec2 start, control1, control2, end;
};

// centre + cos t · u + sin t · v, for t from `start_angle` to start + sweep (radians, positive
// counter-clockwise). A circle of radius r has u = (r, 0) and v = (0, r).
struct ArcSegment {
  double start_angle = 0;
  double sweep = 0;
  Vec2 centre, u, v;

  Vec2 point(double t) const;
  Vec2 start() const { return point(start_angle); }
  Vec2 end() const { return point(start_angle + sweep); }
};

using CurveSegment = std::variant<LineSegment, CubicSegment, ArcSegment>;

Vec2 segment_start(const CurveSegment& segment);
Vec2 segment_end(const CurveSegment& segment);
// The same curve run from its end to its start.
CurveSegment reversed(const CurveSegment& segment);
Vec2 cubic_point(const CubicSegment& cubic, double t);

}  // namespace brennholt::exchange
