#include "exchange/native_curve.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "exchange/spline_interpolation.hpp"

namespace brennholt::exchange {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kMaxDepth = 23;  // refinement levels below the first piece
constexpr int kMaxSplineDegree = 10;

using Refusal = std::unexpected<std::string>;

// The list one curve fills, charged to the import's budget.
class PointSink {
 public:
  PointSink(std::vector<Vec2>& list, SamplingBudget* budget) : list_(list), budget_(budget) {}

  std::expected<void, std::string> push(Vec2 p) {
    if (list_.size() >= kMaxPointsPerCurve) return Refusal(std::string(kPointLimit));
    if (budget_) {
      if (budget_->points_left == 0) return Refusal(std::string(kPointLimit));
      --budget_->points_left;
    }
    list_.push_back(p);
    return {};
  }
  std::size_t size() const { return list_.size(); }

 private:
  std::vector<Vec2>& list_;
  SamplingBudget* budget_;
};

// Squared, so that the hot loop of the sampling takes no square root.
double squared_distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const double length_squared = dot(ab, ab);
  const double t = length_squared == 0 ? 0.0 : std::clamp(dot(p - a, ab) / length_squared, 0.0, 1.0);
  const Vec2 off = p - (a + t * ab);
  return dot(off, off);
}

// One refinement step on [u0, u1]: accept the chord when three probes lie within the
// tolerance, else halve.
template <class Curve>
std::expected<void, std::string> sample_curve_adaptive(const Curve& curve, double u0, double u1, Vec2 p0, Vec2 p1,
                                                       int depth, PointSink& sink) {
  if (sink.size() >= kMaxPointsPerCurve) return Refusal(std::string(kPointLimit));
  const double span = u1 - u0;
  // The chord is accepted when all three probes lie within the tolerance; the middle one, most
  // often the farthest, is tried first so that a piece to be halved costs one evaluation.
  constexpr double kLimit = kSamplingTolerance * kSamplingTolerance;
  const bool close = squared_distance_to_segment(curve(u0 + span / 2), p0, p1) <= kLimit &&
                     squared_distance_to_segment(curve(u0 + span / 4), p0, p1) <= kLimit &&
                     squared_distance_to_segment(curve(u0 + 3 * span / 4), p0, p1) <= kLimit;
  if (close) return sink.push(p1);
  if (depth > kMaxDepth) return Refusal("Curve sampling tolerance could not be reached");
  const double middle = (u0 + u1) / 2;
  const Vec2 pm = curve(middle);
  if (auto first = sample_curve_adaptive(curve, u0, middle, p0, pm, depth + 1, sink); !first) return first;
  return sample_curve_adaptive(curve, middle, u1, pm, p1, depth + 1, sink);
}

struct ArcCurve {
  Vec2 c;
  double r;
  Vec2 operator()(double theta) const { return {c.x + r * std::cos(theta), c.y + r * std::sin(theta)}; }
};

struct EllipseCurve {
  Vec2 c, a, b;
  Vec2 operator()(double t) const {
    const double cos_t = std::cos(t);
    const double sin_t = std::sin(t);
    return {c.x + cos_t * a.x + sin_t * b.x, c.y + cos_t * a.y + sin_t * b.y};
  }
};

struct SplineCurve {
  const DxfSpline& spline;
  Vec2 operator()(double u) const { return evaluate_spline_point(spline, u); }
};

std::expected<void, std::string> sample_arc_into(PointSink& sink, Vec2 c, double r, double start, double sweep) {
  if (!(r > 0) || !std::isfinite(r) || !std::isfinite(start) || !std::isfinite(sweep)) return Refusal("Invalid arc");
  const ArcCurve curve{c, r};
  if (auto first = sink.push(curve(start)); !first) return first;
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 4))));
  for (int i = 0; i < pieces; ++i) {
    const double u0 = start + i * sweep / pieces;
    const double u1 = start + (i + 1) * sweep / pieces;
    if (auto piece = sample_curve_adaptive(curve, u0, u1, curve(u0), curve(u1), 0, sink); !piece) return piece;
  }
  return {};
}

double degrees_sweep(double start, double end) {
  double sweep = std::fmod(end - start, 360.0);
  if (sweep < 0) sweep += 360.0;
  return sweep;
}

std::expected<void, std::string> sample_ellipse(PointSink& sink, const DxfEllipse& ellipse, bool& closed) {
  const Vec2 a{ellipse.major_axis.x, ellipse.major_axis.y};
  const EllipseCurve curve{{ellipse.center.x, ellipse.center.y}, a, ellipse.ratio * Vec2{-a.y, a.x}};
  const double t0 = ellipse.start_param;
  const double difference = ellipse.end_param - t0;
  const double sweep = difference > 0 ? difference : kTwoPi + difference;
  closed = std::abs(sweep - kTwoPi) < 1e-8;
  if (auto first = sink.push(curve(t0)); !first) return first;
  constexpr int kPieces = 16;
  for (int i = 0; i < kPieces; ++i) {
    const double u0 = t0 + i * sweep / kPieces;
    const double u1 = t0 + (i + 1) * sweep / kPieces;
    if (auto piece = sample_curve_adaptive(curve, u0, u1, curve(u0), curve(u1), 0, sink); !piece) return piece;
  }
  return {};
}

// Whether the control points, degree, knots and weights describe a curve; the first fault's text.
std::expected<void, std::string> check_control_form(const DxfSpline& spline) {
  const std::size_t n = spline.control_points.size();
  const int p = spline.degree;
  if (p < 1 || p > kMaxSplineDegree || static_cast<std::size_t>(p) >= n || n > kMaxSplineControlPoints ||
      spline.knots.size() != n + static_cast<std::size_t>(p) + 1)
    return Refusal(std::string(kInvalidSpline));
  const auto& U = spline.knots;
  const bool finite = std::all_of(U.begin(), U.end(), [](double k) { return std::isfinite(k); });
  if (!finite || !std::is_sorted(U.begin(), U.end()) || !(U[p] < U[n])) return Refusal("Invalid SPLINE knots");
  if (!spline.weights.empty() &&
      (spline.weights.size() != n ||
       !std::all_of(spline.weights.begin(), spline.weights.end(), [](double w) { return std::isfinite(w) && w > 0; })))
    return Refusal("Invalid rational SPLINE weights");
  return {};
}

std::expected<void, std::string> sample_spline(PointSink& sink, const DxfSpline& spline) {
  const std::size_t n = spline.control_points.size();
  const auto p = static_cast<std::size_t>(spline.degree);
  const auto& U = spline.knots;
  const SplineCurve curve{spline};
  if (auto first = sink.push(curve(U[p])); !first) return first;
  for (std::size_t j = p; j < n; ++j) {
    if (!(U[j] < U[j + 1])) continue;
    if (auto span = sample_curve_adaptive(curve, U[j], U[j + 1], curve(U[j]), curve(U[j + 1]), 0, sink); !span)
      return span;
  }
  return {};
}

Vec2 xy(const DxfPoint& p) { return {p.x, p.y}; }

}  // namespace

std::expected<std::vector<Vec2>, std::string> sample_arc(Vec2 c, double r, double start, double sweep,
                                                         SamplingBudget* budget) {
  std::vector<Vec2> points;
  PointSink sink(points, budget);
  if (auto sampled = sample_arc_into(sink, c, r, start, sweep); !sampled) return Refusal(std::move(sampled.error()));
  return points;
}

std::expected<std::vector<Vec2>, std::string> read_polyline_vertices(std::span<const DxfVertex> vertices, bool closed,
                                                                     SamplingBudget* budget) {
  const std::size_t m = vertices.size();
  if (m <= 1) return Refusal("Polyline has fewer than two vertices");
  std::vector<Vec2> points;
  PointSink sink(points, budget);
  if (auto first = sink.push({vertices[0].x, vertices[0].y}); !first) return Refusal(std::move(first.error()));
  const std::size_t segments = closed ? m : m - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const double bulge = vertices[i].bulge;
    if (!std::isfinite(bulge)) return Refusal("Invalid bulge");
    const Vec2 p{vertices[i].x, vertices[i].y};
    const Vec2 q{vertices[(i + 1) % m].x, vertices[(i + 1) % m].y};
    const double d = distance(p, q);
    if (d < kShortestSegment) continue;
    if (std::abs(bulge) < 1e-12) {
      if (auto pushed = sink.push(q); !pushed) return Refusal(std::move(pushed.error()));
      continue;
    }
    const double h = (1 - bulge * bulge) * d / (4 * bulge);
    const Vec2 chord = q - p;
    const Vec2 centre = 0.5 * (p + q) + (h / d) * Vec2{-chord.y, chord.x};
    const double radius = distance(centre, p);
    auto arc = sample_arc(centre, radius, std::atan2(p.y - centre.y, p.x - centre.x), 4 * std::atan(bulge), budget);
    if (!arc) return Refusal(std::move(arc.error()));
    for (std::size_t k = 1; k < arc->size(); ++k)
      if (auto pushed = sink.push((*arc)[k]); !pushed) return Refusal(std::move(pushed.error()));
  }
  return points;
}

Vec2 evaluate_spline_point(const DxfSpline& spline, double u) {
  const auto& U = spline.knots;
  const std::size_t n = spline.control_points.size();
  const std::size_t p = static_cast<std::size_t>(spline.degree);
  std::size_t k;
  if (u >= U[n]) {
    k = n - 1;
  } else {
    // The first span from p upwards whose end lies above u; p when u lies below the range.
    const auto above = std::upper_bound(U.begin() + static_cast<std::ptrdiff_t>(p) + 1,
                                        U.begin() + static_cast<std::ptrdiff_t>(n) + 1, u);
    k = static_cast<std::size_t>(above - U.begin()) - 1;
  }
  struct Homogeneous {
    double x, y, w;
  };
  Homogeneous d[kMaxSplineDegree + 1];
  for (std::size_t j = 0; j <= p; ++j) {
    const DxfPoint& c = spline.control_points[k - p + j];
    const double w = spline.weights.empty() ? 1.0 : spline.weights[k - p + j];
    d[j] = {w * c.x, w * c.y, w};
  }
  for (std::size_t r = 1; r <= p; ++r) {
    for (std::size_t j = p; j >= r; --j) {
      const double low = U[k - p + j];
      const double denominator = U[k + 1 + j - r] - low;
      const double alpha = denominator > 0 ? (u - low) / denominator : 0.0;
      d[j] = {alpha * d[j].x + (1 - alpha) * d[j - 1].x, alpha * d[j].y + (1 - alpha) * d[j - 1].y,
              alpha * d[j].w + (1 - alpha) * d[j - 1].w};
    }
  }
  return {d[p].x / d[p].w, d[p].y / d[p].w};
}

std::expected<DxfContour, std::string> build_native_curve(const DxfEntityRecord& entity, SamplingBudget* budget) {
  DxfContour contour;
  std::optional<DxfEntityRecord> interpolated;  // a SPLINE built through its fit points
  PointSink sink(contour.points, budget);
  std::expected<void, std::string> built;
  if (const auto* line = std::get_if<DxfLine>(&entity.geometry)) {
    built = sink.push(xy(line->start));
    if (built) built = sink.push(xy(line->end));
  } else if (const auto* arc = std::get_if<DxfArc>(&entity.geometry)) {
    const double sweep = degrees_sweep(arc->start_angle, arc->end_angle);
    built = sample_arc_into(sink, xy(arc->center), arc->radius, arc->start_angle * std::numbers::pi / 180,
                            sweep * std::numbers::pi / 180);
  } else if (const auto* circle = std::get_if<DxfCircle>(&entity.geometry)) {
    built = sample_arc_into(sink, xy(circle->center), circle->radius, 0, kTwoPi);
    contour.closed = true;
  } else if (const auto* ellipse = std::get_if<DxfEllipse>(&entity.geometry)) {
    built = sample_ellipse(sink, *ellipse, contour.closed);
  } else if (const auto* lw = std::get_if<DxfLwPolyline>(&entity.geometry)) {
    auto points = read_polyline_vertices(lw->vertices, lw->closed, budget);
    if (points) contour.points = std::move(*points);
    else built = Refusal(std::move(points.error()));
    contour.closed = lw->closed;
  } else if (const auto* polyline = std::get_if<DxfPolyline>(&entity.geometry)) {
    auto points = read_polyline_vertices(polyline->vertices, polyline->closed(), budget);
    if (points) contour.points = std::move(*points);
    else built = Refusal(std::move(points.error()));
    contour.closed = polyline->closed();
  } else if (const auto* spline = std::get_if<DxfSpline>(&entity.geometry)) {
    if (auto checked = check_control_form(*spline); !checked) {
      if (spline->fit_points.empty()) return Refusal(std::move(checked.error()));
      auto through = spline_through_fit_points(*spline);
      if (!through) return Refusal(std::move(through.error()));
      interpolated = entity;
      interpolated->geometry = std::move(*through);
      spline = &std::get<DxfSpline>(interpolated->geometry);
    }
    built = sample_spline(sink, *spline);
    contour.closed = spline->closed();
  } else {
    return Refusal("Unsupported entity");
  }
  if (!built) return Refusal(std::move(built.error()));

  const bool in_range = std::all_of(contour.points.begin(), contour.points.end(), [](Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) <= kMaxCoordinate && std::abs(p.y) <= kMaxCoordinate;
  });
  if (!in_range) return Refusal("Invalid/out-of-range geometry");
  if (contour.closed) {
    if (!(distance(contour.points.front(), contour.points.back()) < kJoinGap))
      return Refusal("Entity declares closed but endpoints differ; no automatic repair");
    // A rounded end that overshoots its start would cross the curve's first piece on the way
    // back: the analysis ends on the first point.
    contour.points.back() = contour.points.front();
  }
  contour.natives.push_back(interpolated ? std::move(*interpolated) : entity);
  return contour;
}

}  // namespace brennholt::exchange
