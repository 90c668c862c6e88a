/*
 * Turns SVG path data into subpaths, and subpaths into DXF entities. Parsing applies each command
 * to one PathState, which carries the current point, the subpath's start and the last control
 * points from command to command, and reduces the commands to lines, cubics and centre-form arcs
 * in user units. Conversion picks the output from the segments found: any arc means one entity per
 * segment, otherwise any cubic means one spline, and lines alone give a polyline. The
 * transformation is applied only in this second step.
 */
#include "exchange/svg_subpaths.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "exchange/svg_path_data.hpp"

namespace brennholt::exchange {
namespace {

using Refusal = std::unexpected<std::string>;
constexpr double kTwoPi = 2 * std::numbers::pi;
// In user units: an arc whose ends are no further apart is dropped, and Z adds no closing line
// across such a gap.
constexpr double kSamePoint = 1e-12;

// Signed angle from a to b, between -pi and pi, positive when turning from the x axis towards the
// y axis.
double vector_angle(Vec2 a, Vec2 b) { return std::atan2(cross(a, b), dot(a, b)); }

// The endpoint-to-centre conversion of the SVG 1.1 arc implementation notes.
ArcSegment arc_segment(Vec2 p0, Vec2 p, double rx, double ry, double rotation_degrees, bool large_arc, bool sweep) {
  const double phi = rotation_degrees * std::numbers::pi / 180.0;
  const double cos_phi = std::cos(phi), sin_phi = std::sin(phi);
  rx = std::abs(rx);
  ry = std::abs(ry);
  const Vec2 half{(p0.x - p.x) / 2, (p0.y - p.y) / 2};
  // Half the chord, turned into the ellipse's own axes so that the radii apply per coordinate.
  const Vec2 prime{cos_phi * half.x + sin_phi * half.y, -sin_phi * half.x + cos_phi * half.y};
  // Above 1 the radii are too short to span the chord, and both grow by the same factor. With
  // radii 1 and a chord of length 4, prime.x is 2 and lambda 4, so the radii become 2 and the
  // centre falls on the chord's midpoint.
  const double lambda = prime.x * prime.x / (rx * rx) + prime.y * prime.y / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double numerator = rx * rx * ry * ry - rx * rx * prime.y * prime.y - ry * ry * prime.x * prime.x;
  const double denominator = rx * rx * prime.y * prime.y + ry * ry * prime.x * prime.x;
  // After the radii were enlarged, the numerator is zero up to rounding and may come out slightly
  // negative, hence the max. The denominator is nonzero because apply() never passes zero radii or
  // coincident ends.
  double factor = std::sqrt(std::max(0.0, numerator / denominator));
  // Two ellipses of this size pass through both ends; the flags choose between their centres,
  // which lie on opposite sides of the chord.
  if (large_arc == sweep) factor = -factor;
  const Vec2 centre_prime{factor * rx * prime.y / ry, -factor * ry * prime.x / rx};
  const Vec2 centre{cos_phi * centre_prime.x - sin_phi * centre_prime.y + (p0.x + p.x) / 2,
                    sin_phi * centre_prime.x + cos_phi * centre_prime.y + (p0.y + p.y) / 2};
  const Vec2 from{(prime.x - centre_prime.x) / rx, (prime.y - centre_prime.y) / ry};
  const Vec2 to{(-prime.x - centre_prime.x) / rx, (-prime.y - centre_prime.y) / ry};
  const double theta1 = vector_angle({1, 0}, from);
  double delta = vector_angle(from, to);
  // vector_angle gives the turn of at most pi, so the sweep flag may require the other way round:
  // -pi/2 with sweep set becomes 3pi/2.
  if (sweep && delta < 0) delta += kTwoPi;
  if (!sweep && delta > 0) delta -= kTwoPi;
  // The last two vectors are the ellipse's half axes u and v; a point at angle a is centre +
  // cos(a) * u + sin(a) * v, the form arc_entity relies on.
  return {theta1, delta, centre, rx * Vec2{cos_phi, sin_phi}, ry * Vec2{-sin_phi, cos_phi}};
}

// Path-data state between commands.
struct PathState {
  std::vector<SvgSubpath> subpaths;
  std::vector<CurveSegment> segments;
  Vec2 current, start;
  // Meaningful only while the matching flag below is set.
  Vec2 last_cubic_control, last_quadratic_control;
  bool after_cubic = false, after_quadratic = false;

  // A move alone leaves no subpath, whereas "M0 0Z" leaves a closed one without segments, which
  // convert_svg_subpath skips. Clearing after the move makes the vector usable for the next
  // subpath.
  void close_off(bool closed) {
    if (!segments.empty() || closed) subpaths.push_back({std::move(segments), closed});
    segments.clear();
  }
  void cubic_to(Vec2 c1, Vec2 c2, Vec2 p) {
    segments.push_back(CubicSegment{current, c1, c2, p});
    last_cubic_control = c2;
    current = p;
  }
  void quadratic_to(Vec2 q, Vec2 p) {
    const Vec2 p0 = current;
    // Raises the quadratic to the identical cubic: from (0,0) over (3,3) to (6,0) the controls
    // become (2,2) and (4,2).
    cubic_to(p0 + (2.0 / 3) * (q - p0), p + (2.0 / 3) * (q - p), p);
    last_quadratic_control = q;
  }
};

void apply(PathState& state, const SvgPathCommand& command) {
  const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(command.letter)));
  const bool relative = command.letter != kind;
  const auto& v = command.values;
  const Vec2 base = relative ? state.current : Vec2{};
  const auto point = [&](std::size_t i) { return base + Vec2{v[i], v[i + 1]}; };
  // Taken before the flags are cleared, so that S and T mirror a control point only if the command
  // directly before was of their own family; otherwise the current point serves as control.
  const bool was_cubic = state.after_cubic, was_quadratic = state.after_quadratic;
  state.after_cubic = state.after_quadratic = false;
  switch (kind) {
    case 'M':
      state.close_off(false);
      state.current = state.start = point(0);
      break;
    case 'L':
    case 'H':
    case 'V': {
      Vec2 p = kind == 'L' ? point(0) : state.current;
      if (kind == 'H') p.x = base.x + v[0];
      if (kind == 'V') p.y = base.y + v[0];
      state.segments.push_back(LineSegment{state.current, p});
      state.current = p;
      break;
    }
    case 'C':
      state.cubic_to(point(0), point(2), point(4));
      state.after_cubic = true;
      break;
    case 'S': {
      // Mirrors the last control through the current point: (8,4) about (10,0) gives (12,-4).
      const Vec2 c1 = was_cubic ? 2.0 * state.current - state.last_cubic_control : state.current;
      state.cubic_to(c1, point(0), point(2));
      state.after_cubic = true;
      break;
    }
    case 'Q':
      state.quadratic_to(point(0), point(2));
      state.after_quadratic = true;
      break;
    case 'T': {
      const Vec2 q = was_quadratic ? 2.0 * state.current - state.last_quadratic_control : state.current;
      state.quadratic_to(q, point(0));
      state.after_quadratic = true;
      break;
    }
    case 'A': {
      const Vec2 p = point(5);
      // A zero radius means a straight line in SVG; it would also divide by zero in arc_segment.
      if (v[0] == 0 || v[1] == 0) {
        state.segments.push_back(LineSegment{state.current, p});
      } else if (distance(p, state.current) > kSamePoint) {
        state.segments.push_back(arc_segment(state.current, p, v[0], v[1], v[2], v[3] != 0, v[4] != 0));
      }
      state.current = p;
      break;
    }
    default:  // 'Z'
      // The closing edge becomes a segment of its own, so a closed subpath's last segment ends at
      // its start. The polyline output depends on this.
      if (distance(state.current, state.start) > kSamePoint) state.segments.push_back(LineSegment{state.current, state.start});
      state.close_off(true);
      // Drawing may go on after Z without a new move; the next subpath then begins at this point.
      state.current = state.start;
      break;
  }
}

DxfEntityRecord on_layer(DxfGeometry geometry, const std::string& layer) {
  DxfEntityRecord entity;
  entity.geometry = std::move(geometry);
  entity.layer = layer;
  return entity;
}

DxfPoint dxf_point(Vec2 p) { return {p.x, p.y, 0}; }

// fmod keeps the sign of its argument, so negative results are lifted by one period: -90 degrees
// becomes 270.
double reduce(double value, double period) {
  double reduced = std::fmod(value, period);
  if (reduced < 0) reduced += period;
  return reduced;
}

std::expected<DxfGeometry, std::string> arc_entity(const ArcSegment& arc, const Affine2D& t) {
  const Vec2 g = t.apply_linear(arc.u);
  const Vec2 f = t.apply_linear(arc.v);
  const Vec2 centre = t.apply(arc.centre);
  // The mapped half axes g and f need not be perpendicular; these sums give the lengths of the
  // resulting ellipse's true axes. For g = (2,0) and f = (0,1), s is 5 and r is 3, so major is 2
  // and minor 1.
  const double s = dot(g, g) + dot(f, f);
  const double p = dot(g, f);
  const double q = dot(g, g) - dot(f, f);
  const double r = std::sqrt(4 * p * p + q * q);
  const double major = std::sqrt((s + r) / 2);
  const double minor = std::sqrt(std::max(0.0, (s - r) / 2));
  // A transformation that flattens the ellipse to a line ends here, before the divisions by minor.
  if (minor < 1e-10) return Refusal("Degenerate SVG ellipse");
  const double phi = std::atan2(2 * p, q) / 2;
  const Vec2 m_hat{std::cos(phi), std::sin(phi)};
  const Vec2 n_hat{-std::sin(phi), std::cos(phi)};
  const auto parameter = [&](double angle) {
    const Vec2 at = centre + std::cos(angle) * g + std::sin(angle) * f;
    return std::atan2(dot(at - centre, n_hat) / minor, dot(at - centre, m_hat) / major);
  };
  const double t1 = parameter(arc.start_angle);
  const double t2 = parameter(arc.start_angle + arc.sweep);
  // DXF arcs run counter-clockwise from start to end. A mirroring transformation makes the cross
  // product negative and so reverses the sweep; the ends are swapped whenever the result runs
  // clockwise.
  const bool counter_clockwise = cross(g, f) * arc.sweep > 0;
  const double start = counter_clockwise ? t1 : t2;
  const double end = counter_clockwise ? t2 : t1;
  // A full turn has equal start and end angles once reduced, so it needs a circle or an explicit
  // range of 0 to 2 pi.
  const bool full = std::abs(std::abs(arc.sweep) - kTwoPi) < 1e-8;
  if (std::abs(major - minor) < 1e-9 * major) {
    if (full) return DxfCircle{dxf_point(centre), major};
    constexpr double kDegrees = 180.0 / std::numbers::pi;
    // DXF takes arc angles in degrees but ellipse parameters in radians.
    return DxfArc{dxf_point(centre), major, reduce((phi + start) * kDegrees, 360.0), reduce((phi + end) * kDegrees, 360.0)};
  }
  DxfEllipse ellipse;
  ellipse.center = dxf_point(centre);
  ellipse.major_axis = {major * m_hat.x, major * m_hat.y, 0};
  ellipse.ratio = minor / major;
  ellipse.start_param = full ? 0 : reduce(start, kTwoPi);
  ellipse.end_param = full ? kTwoPi : reduce(end, kTwoPi);
  return ellipse;
}

constexpr std::int32_t kPlanar = 8;

DxfSpline bezier_spline(const Affine2D& t, std::initializer_list<Vec2> points) {
  DxfSpline spline;
  spline.degree = 3;
  spline.flags = kPlanar;
  // Fourfold end knots make this spline exactly the Bezier curve of its four control points,
  // starting at the first and ending at the last.
  spline.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  for (Vec2 p : points) spline.control_points.push_back(dxf_point(t.apply(p)));
  return spline;
}

}  // namespace

std::expected<std::vector<SvgSubpath>, std::string> parse_svg_path_data(std::string_view data) {
  SvgPathReader reader(data);
  PathState state;
  std::size_t commands = 0;
  while (!reader.at_end()) {
    // Implicitly repeated commands count too, since next() returns each of them separately.
    if (++commands > kMaxPathCommands) return Refusal("SVG path command limit");
    auto command = reader.next();
    if (!command) return Refusal("SVG path: " + command.error());
    apply(state, *command);
  }
  // Stores the last subpath if no Z ended it; after a Z there is nothing left to store.
  state.close_off(false);
  return std::move(state.subpaths);
}

std::expected<void, std::string> convert_svg_subpath(std::vector<DxfEntityRecord>& out, const SvgSubpath& subpath,
                                                     const Affine2D& t, const std::string& layer) {
  const auto& segments = subpath.segments;
  if (segments.empty()) return {};
  // Only the argument's type matters, not its value.
  const auto has = [&](auto kind) {
    return std::any_of(segments.begin(), segments.end(),
                       [](const CurveSegment& s) { return std::holds_alternative<decltype(kind)>(s); });
  };
  if (has(ArcSegment{})) {
    // Measured in user units before the transformation, and checked before anything is appended. A
    // refusal from arc_entity further down leaves the entities of earlier segments in out.
    if (!subpath.closed && distance(segment_start(segments.front()), segment_end(segments.back())) < 1e-7)
      return Refusal(
          "An explicitly open arc chain has coincident endpoints; DXF output would lose its open-contour status");
    for (const CurveSegment& segment : segments) {
      if (const auto* straight = std::get_if<LineSegment>(&segment)) {
        DxfLine line;
        line.start = dxf_point(t.apply(straight->start));
        line.end = dxf_point(t.apply(straight->end));
        out.push_back(on_layer(line, layer));
      } else if (const auto* cubic = std::get_if<CubicSegment>(&segment)) {
        out.push_back(on_layer(bezier_spline(t, {cubic->start, cubic->control1, cubic->control2, cubic->end}), layer));
      } else {
        auto arc = arc_entity(std::get<ArcSegment>(segment), t);
        if (!arc) return Refusal(std::move(arc.error()));
        out.push_back(on_layer(std::move(*arc), layer));
      }
    }
    return {};
  }
  if (has(CubicSegment{})) {
    DxfSpline spline;
    spline.degree = 3;
    spline.flags = kPlanar | (subpath.closed ? 1 : 0);
    // The start is written once and each segment adds three points, so neighbours share their
    // joint and n segments give 3n + 1 control points.
    spline.control_points.push_back(dxf_point(t.apply(segment_start(segments.front()))));
    for (const CurveSegment& segment : segments) {
      if (const auto* cubic = std::get_if<CubicSegment>(&segment)) {
        for (Vec2 p : {cubic->control1, cubic->control2, cubic->end}) spline.control_points.push_back(dxf_point(t.apply(p)));
      } else {
        const auto& straight = std::get<LineSegment>(segment);
        // Lines become cubics with controls at their thirds, which keeps them straight inside the
        // one spline.
        const Vec2 step = straight.end - straight.start;
        for (Vec2 p : {straight.start + (1.0 / 3) * step, straight.start + (2.0 / 3) * step, straight.end})
          spline.control_points.push_back(dxf_point(t.apply(p)));
      }
    }
    const double n = static_cast<double>(segments.size());
    spline.knots.assign(4, 0.0);
    // Each inner joint gets a triple knot, which lets the curve have a corner there. Two segments
    // give 0 0 0 0 1 1 1 2 2 2 2: 11 knots for 7 control points, the count plus degree plus one.
    for (std::size_t k = 1; k < segments.size(); ++k) spline.knots.insert(spline.knots.end(), 3, static_cast<double>(k));
    spline.knots.insert(spline.knots.end(), 4, n);
    out.push_back(on_layer(std::move(spline), layer));
    return {};
  }
  DxfLwPolyline polyline;
  polyline.closed = subpath.closed;
  const auto vertex = [&](Vec2 p) {
    const Vec2 q = t.apply(p);
    polyline.vertices.push_back({.x = q.x, .y = q.y});
  };
  vertex(segment_start(segments.front()));
  // A closed polyline draws its last edge itself, so the final end point, equal to the first
  // vertex, is left out: "M0 0H10V10Z" has three segments and three vertices.
  for (std::size_t i = 0; i < segments.size(); ++i)
    if (!(subpath.closed && i + 1 == segments.size())) vertex(segment_end(segments[i]));
  out.push_back(on_layer(std::move(polyline), layer));
  return {};
}

}  // namespace brennholt::exchange
