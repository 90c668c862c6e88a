/*
 * Evaluates segments, finds their ends and reverses them by trying the variant's kinds in turn; a
 * kind added to the variant would reach the closing std::get and throw.
 */
#include "exchange/curve_segments.hpp"

#include <cmath>

namespace brennholt::exchange {

Vec2 ArcSegment::point(double t) const { return centre + std::cos(t) * u + std::sin(t) * v; }

Vec2 cubic_point(const CubicSegment& cubic, double t) {
  const double s = 1 - t;
  return s * s * s * cubic.start + 3 * s * s * t * cubic.control1 + 3 * s * t * t * cubic.control2 +
         t * t * t * cubic.end;
}

Vec2 segment_start(const CurveSegment& segment) {
  if (const auto* arc = std::get_if<ArcSegment>(&segment)) return arc->start();
  if (const auto* cubic = std::get_if<CubicSegment>(&segment)) return cubic->start;
  return std::get<LineSegment>(segment).start;
}

Vec2 segment_end(const CurveSegment& segment) {
  // Arc ends are computed, not stored, so a full circle's two ends can differ by rounding.
  if (const auto* arc = std::get_if<ArcSegment>(&segment)) return arc->end();
  if (const auto* cubic = std::get_if<CubicSegment>(&segment)) return cubic->end;
  return std::get<LineSegment>(segment).end;
}

CurveSegment reversed(const CurveSegment& segment) {
  if (const auto* line = std::get_if<LineSegment>(&segment)) return LineSegment{line->end, line->start};
  if (const auto* cubic = std::get_if<CubicSegment>(&segment))
    return CubicSegment{cubic->end, cubic->control2, cubic->control1, cubic->start};
  const auto& arc = std::get<ArcSegment>(segment);
  // The axes stay and only the run turns: start 0 with sweep π/2 becomes start π/2 with sweep
  // -π/2, ending at 0.
  return ArcSegment{arc.start_angle + arc.sweep, -arc.sweep, arc.centre, arc.u, arc.v};
}

}  // namespace brennholt::exchange
