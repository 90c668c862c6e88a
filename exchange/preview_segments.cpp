/*
 * Turns one DXF entity into line, arc and cubic segments, or a refusal text. Conversion dispatches
 * on the entity's type: polylines go through the bulge code, and splines are cut at their knots,
 * with points evaluated on each span to recover its Bézier control points. Arcs share one form, a
 * centre, two axis vectors and a range in radians, which the search for extreme points also relies
 * on.
 */
#include "exchange/preview_segments.hpp"

#include <cmath>
#include <numbers>

namespace brennholt::exchange {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
using Refusal = std::unexpected<std::string>;

ArcSegment circular_arc(Vec2 centre, double radius, double start, double sweep) {
  return {start, sweep, centre, {radius, 0}, {0, radius}};
}

Vec2 xy(const DxfPoint& p) { return {p.x, p.y}; }

std::expected<std::vector<PreviewSegment>, std::string> spline_segments(const DxfSpline& spline) {
  const std::size_t n = spline.control_points.size();
  const int p = spline.degree;
  // These checks also keep the span evaluation in bounds: it has room for four control points and
  // indexes the knots untested.
  if (p < 1 || p > 3 || static_cast<std::size_t>(p) >= n || spline.knots.size() != n + static_cast<std::size_t>(p) + 1)
    return Refusal("DXF SPLINE: only polynomial degree 1\u20133 can be transferred exactly to the production SVG bridge");
  // Equal weights cancel out of a rational spline, so only differing ones are refused; the negated
  // test refuses NaN too.
  for (double w : spline.weights)
    if (!(std::abs(w - spline.weights.front()) <= 1e-12))
      return Refusal(
          "Rational DXF SPLINE cannot be transferred exactly to SVG; export polynomial splines or polylines");
  const auto& U = spline.knots;
  std::vector<PreviewSegment> segments;
  for (std::size_t k = static_cast<std::size_t>(p); k < n; ++k) {
    // Repeated knots make empty spans that draw nothing: cubic knots 0 0 0 0 1 1 1 1 leave only k
    // = 3.
    if (!(U[k] < U[k + 1])) continue;
    const Vec2 p0 = evaluate_polynomial_spline_point(spline, k, U[k]);
    const Vec2 p3 = evaluate_polynomial_spline_point(spline, k, U[k + 1]);
    // An inner knot repeated degree + 1 times can tear the curve apart, so each span must start
    // where the last one ended.
    if (!segments.empty() && !(distance(segment_end(segments.back()), p0) <= 1e-7))
      return Refusal("Discontinuous DXF spline; no automatic bridging");
    if (p == 1) {
      segments.push_back(LineSegment{p0, p3});
      continue;
    }
    const double width = U[k + 1] - U[k];
    const Vec2 g = evaluate_polynomial_spline_point(spline, k, U[k] + width / 3);
    const Vec2 m = evaluate_polynomial_spline_point(spline, k, U[k] + 2 * width / 3);
    // The cubic through P0, G, M, P3 at t = 0, 1/3, 2/3, 1 is the span's own polynomial.
    const Vec2 gg = 27 * g - 8 * p0 - p3;
    // With inner control points C1 and C2, gg is 12 C1 + 6 C2 and hh is 6 C1 + 12 C2, so 2 gg - hh
    // is 18 C1. Quadratic spans fit as well, being cubics too.
    const Vec2 hh = 27 * m - p0 - 8 * p3;
    segments.push_back(CubicSegment{p0, (1.0 / 18) * (2 * gg - hh), (1.0 / 18) * (2 * hh - gg), p3});
  }
  return segments;
}

struct ToSegments {
  using Result = std::expected<std::vector<PreviewSegment>, std::string>;

  Result operator()(const DxfLine& line) const { return std::vector<PreviewSegment>{LineSegment{xy(line.start), xy(line.end)}}; }
  Result operator()(const DxfArc& arc) const {
    // Arcs run counter-clockwise in degrees, so a negative difference wraps: 350 to 10 gives -340,
    // then 20.
    double sweep = std::fmod(arc.end_angle - arc.start_angle, 360.0);
    if (sweep < 0) sweep += 360.0;
    const double to_radians = std::numbers::pi / 180;
    return std::vector<PreviewSegment>{
        circular_arc(xy(arc.center), arc.radius, arc.start_angle * to_radians, sweep * to_radians)};
  }
  Result operator()(const DxfCircle& circle) const {
    return std::vector<PreviewSegment>{circular_arc(xy(circle.center), circle.radius, 0, kTwoPi)};
  }
  Result operator()(const DxfEllipse& ellipse) const {
    const double t0 = ellipse.start_param;
    // An end at or below the start lies one turn further on: 3π/2 to π/2 sweeps π.
    const double sweep = t0 < ellipse.end_param ? ellipse.end_param - t0 : kTwoPi + (ellipse.end_param - t0);
    const Vec2 a = xy(ellipse.major_axis);
    return std::vector<PreviewSegment>{ArcSegment{t0, sweep, xy(ellipse.center), a, ellipse.ratio * Vec2{-a.y, a.x}}};
  }
  Result operator()(const DxfLwPolyline& polyline) const {
    return bulge_preview_segments(polyline.vertices, polyline.closed);
  }
  Result operator()(const DxfPolyline& polyline) const {
    return bulge_preview_segments(polyline.vertices, polyline.closed());
  }
  Result operator()(const DxfSpline& spline) const { return spline_segments(spline); }
  Result operator()(const DxfInsert&) const { return Refusal("Unsupported DXF geometry"); }
  Result operator()(const DxfOtherEntity&) const { return Refusal("Unsupported DXF geometry"); }
};

// Roots in (0, 1) of the derivative of one coordinate of a cubic.
void add_cubic_extremes(const CubicSegment& cubic, double q0, double q1, double q2, double q3, std::vector<Vec2>& out) {
  // Coefficients of the derivative divided by 3. Values 0, 1, 1, 0 give a = 0, b = -2, c = 1, so
  // the linear case finds t = 0.5.
  const double a = -q0 + 3 * q1 - 3 * q2 + q3;
  const double b = 2 * (q0 - 2 * q1 + q2);
  const double c = q1 - q0;
  auto add = [&](double t) {
    if (t > 0 && t < 1) out.push_back(cubic_point(cubic, t));
  };
  if (std::abs(a) < 1e-14) {
    if (std::abs(b) > 1e-14) add(-c / b);
    return;
  }
  const double discriminant = b * b - 4 * a * c;
  if (discriminant < 0) return;
  const double root = std::sqrt(discriminant);
  add((root - b) / (2 * a));
  add((-b - root) / (2 * a));
}

}  // namespace






std::expected<std::vector<PreviewSegment>, std::string> convert_entity_for_svg(const DxfEntityRecord& entity) {
  return std::visit(ToSegments{}, entity.geometry);
}

std::vector<PreviewSegment> bulge_preview_segments(std::span<const DxfVertex> vertices, bool closed) {
  std::vector<PreviewSegment> segments;
  const std::size_t m = vertices.size();
  if (m < 2) return segments;
  const std::size_t count = closed ? m : m - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const Vec2 p{vertices[i].x, vertices[i].y};
    const Vec2 q{vertices[(i + 1) % m].x, vertices[(i + 1) % m].y};
    const double d = distance(p, q);
    // Dropping repeated vertices also keeps d from being zero in the division below.
    if (d < 1e-12) continue;
    const double bulge = vertices[i].bulge;
    if (std::abs(bulge) < 1e-12) {
      segments.push_back(LineSegment{p, q});
      continue;
    }
    // The bulge is the tangent of a quarter of the sweep, and h the signed distance from the
    // chord's midpoint to the centre, positive to the left. From (0, 0) to (2, 0) with bulge 1, h
    // is 0, the centre (1, 0) and the sweep π.
    const double h = (1 - bulge * bulge) * d / (4 * bulge);
    const Vec2 chord = q - p;
    const Vec2 centre = 0.5 * (p + q) + (h / d) * Vec2{-chord.y, chord.x};
    const double radius = distance(centre, p);
    segments.push_back(circular_arc(centre, radius, std::atan2(p.y - centre.y, p.x - centre.x), 4 * std::atan(bulge)));
  }
  return segments;
}

// De Boor's algorithm. It needs degree at most 3, degree <= k < number of control points and a
// full knot vector, none of which it checks. Because the caller names the span, u may equal U[k +
// 1] and still use this span's polynomial.
Vec2 evaluate_polynomial_spline_point(const DxfSpline& spline, std::size_t k, double u) {
  const auto& U = spline.knots;
  const std::size_t p = static_cast<std::size_t>(spline.degree);
  Vec2 d[4];
  for (std::size_t j = 0; j <= p; ++j) d[j] = xy(spline.control_points[k - p + j]);
  for (std::size_t r = 1; r <= p; ++r) {
    // Downwards, because d[j] needs d[j - 1] from the previous round.
    for (std::size_t j = p; j >= r; --j) {
      const double low = U[k - p + j];
      const double denominator = U[k + 1 + j - r] - low;
      const double alpha = denominator > 0 ? (u - low) / denominator : 0.0;
      d[j] = alpha * d[j] + (1 - alpha) * d[j - 1];
    }
  }
  return d[p];
}

std::vector<Vec2> segment_extreme_points(const PreviewSegment& segment) {
  std::vector<Vec2> points{segment_start(segment), segment_end(segment)};
  if (const auto* cubic = std::get_if<CubicSegment>(&segment)) {
    add_cubic_extremes(*cubic, cubic->start.x, cubic->control1.x, cubic->control2.x, cubic->end.x, points);
    add_cubic_extremes(*cubic, cubic->start.y, cubic->control1.y, cubic->control2.y, cubic->end.y, points);
  } else if (const auto* arc = std::get_if<ArcSegment>(&segment)) {
    // x is extremal where the arc's angle is atan2(v.x, u.x) and half a turn further; y likewise.
    const double phis[2] = {std::atan2(arc->v.x, arc->u.x), std::atan2(arc->v.y, arc->u.y)};
    for (double phi : phis) {
      for (double angle : {phi, phi + std::numbers::pi}) {
        // The angle's distance from the start, measured along the sweep. Start 0 with sweep π/2
        // keeps 0 and π/2 and drops π and 3π/2.
        double along = arc->sweep >= 0 ? angle - arc->start_angle : arc->start_angle - angle;
        along = std::fmod(along, kTwoPi);
        if (along < 0) along += kTwoPi;
        if (along <= std::abs(arc->sweep) + 1e-12) points.push_back(arc->point(angle));
      }
    }
  }
  return points;
}

}  // namespace brennholt::exchange
