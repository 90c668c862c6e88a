#include "exchange/spline_interpolation.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "exchange/affine2d.hpp"
#include "exchange/native_curve.hpp"

namespace brennholt::exchange {
namespace {

// Fit points closer than this are one point: a zero chord would repeat a parameter.
constexpr double kSamePoint = 1e-9;
constexpr double kNoTangent = 1e-12;

Vec2 xy(const DxfPoint& p) { return {p.x, p.y}; }

bool fit_points_close(const DxfSpline& spline) {
  return spline.fit_points.size() >= 2 &&
         distance(xy(spline.fit_points.front()), xy(spline.fit_points.back())) < kJoinGap;
}

// The fit points in order without repeats; a closed spline ends on its first point.
std::vector<Vec2> distinct_fit_points(const DxfSpline& spline, bool closed) {
  std::vector<Vec2> points;
  points.reserve(spline.fit_points.size() + 1);
  for (const DxfPoint& fit : spline.fit_points)
    if (points.empty() || distance(points.back(), xy(fit)) > kSamePoint) points.push_back(xy(fit));
  if (closed && points.size() >= 2) {
    if (distance(points.back(), points.front()) < kJoinGap) points.back() = points.front();
    else points.push_back(points.front());
  }
  return points;
}

std::optional<Vec2> direction(Vec2 v) {
  const double n = length(v);
  if (!std::isfinite(n) || n <= kNoTangent) return std::nullopt;
  return (1 / n) * v;
}

std::optional<Vec2> file_tangent(const std::optional<DxfPoint>& tangent) {
  return tangent ? direction(xy(*tangent)) : std::nullopt;
}

// Akima's tangent at a point from the differences q1 (before the preceding one), q2 (arriving),
// q3 (leaving) and q4 (after the leaving one): the arriving and leaving differences weighted by
// how sharply the curve turns on the far side of each.
Vec2 akima_tangent(Vec2 q1, Vec2 q2, Vec2 q3, Vec2 q4) {
  const double before = std::abs(cross(q1, q2));
  const double after = std::abs(cross(q3, q4));
  const double alpha = before + after > 0 ? before / (before + after) : 0.5;
  return (1 - alpha) * q2 + alpha * q3;
}

// Estimated directions at the first and the last point. An open curve extends its differences
// beyond its ends linearly; a closed one takes them from across the seam.
std::array<Vec2, 2> estimated_end_directions(const std::vector<Vec2>& points, bool closed) {
  const std::size_t n = points.size() - 1;  // differences q[1] … q[n]
  const auto q = [&](std::size_t k) { return points[k] - points[k - 1]; };
  const Vec2 chord_start = q(1), chord_end = q(n);
  if (n < 2) return {chord_start, chord_end};
  Vec2 start, end;
  if (closed) {
    start = end = akima_tangent(q(n - 1), q(n), q(1), q(2));
  } else {
    const Vec2 q0 = 2.0 * q(1) - q(2);
    const Vec2 q_before = 2.0 * q0 - q(1);
    start = akima_tangent(q_before, q0, q(1), q(2));
    const Vec2 q_after = 2.0 * q(n) - q(n - 1);
    const Vec2 q_beyond = 2.0 * q_after - q(n);
    end = akima_tangent(q(n - 1), q(n), q_after, q_beyond);
  }
  return {direction(start).value_or(*direction(chord_start)), direction(end).value_or(*direction(chord_end))};
}

// The four cubic basis functions that may be non-zero at `u` in the knot span [U[s], U[s+1]).
std::array<double, 4> cubic_basis(const std::vector<double>& U, std::size_t s, double u) {
  std::array<double, 4> N{1, 0, 0, 0};
  std::array<double, 4> left{}, right{};
  for (std::size_t j = 1; j <= 3; ++j) {
    left[j] = u - U[s + 1 - j];
    right[j] = U[s + j] - u;
    double saved = 0;
    for (std::size_t r = 0; r < j; ++r) {
      const double denominator = right[r + 1] + left[j - r];
      const double temp = denominator > 0 ? N[r] / denominator : 0.0;
      N[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    N[j] = saved;
  }
  return N;
}

}  // namespace

std::expected<DxfSpline, std::string> spline_through_fit_points(const DxfSpline& spline) {
  const bool closed = spline.closed() || fit_points_close(spline);
  const std::vector<Vec2> Q = distinct_fit_points(spline, closed);
  if (Q.size() < 2 || Q.size() > kMaxSplineFitPoints) return std::unexpected(std::string(kInvalidFitPoints));
  const std::size_t n = Q.size() - 1;

  // Chord-length parameters from 0 to 1.
  std::vector<double> u(n + 1, 0.0);
  double total = 0;
  for (std::size_t k = 1; k <= n; ++k) u[k] = total += distance(Q[k], Q[k - 1]);
  for (double& value : u) value /= total;
  u[n] = 1;

  // Knots: four times 0, the inner parameters, four times 1; n + 3 control points.
  std::vector<double> U(4, 0.0);
  U.insert(U.end(), u.begin() + 1, u.end() - 1);
  U.insert(U.end(), 4, 1.0);

  const auto [estimated_start, estimated_end] = estimated_end_directions(Q, closed);
  const Vec2 start_derivative = total * file_tangent(spline.start_tangent).value_or(estimated_start);
  const Vec2 end_derivative = total * file_tangent(spline.end_tangent).value_or(estimated_end);

  std::vector<Vec2> P(n + 3);
  P[0] = Q[0];
  P[1] = Q[0] + (u[1] / 3) * start_derivative;
  P[n + 1] = Q[n] - ((1 - u[n - 1]) / 3) * end_derivative;
  P[n + 2] = Q[n];

  // The curve passes through Q[k] at u[k] for k = 1 … n − 1: N0·P[k] + N1·P[k+1] + N2·P[k+2] = Q[k],
  // a tridiagonal system in P[2] … P[n], solved by elimination from the first row down.
  if (n >= 2) {
    std::vector<double> upper(n + 1, 0.0);
    std::vector<Vec2> rhs(n + 1);
    for (std::size_t k = 1; k <= n - 1; ++k) {
      const auto N = cubic_basis(U, k + 3, u[k]);
      double lower = N[0], diagonal = N[1];
      const double above = k == n - 1 ? 0.0 : N[2];
      Vec2 value = Q[k];
      if (k == 1) {
        value = value - lower * P[1];
        lower = 0;
      }
      if (k == n - 1) value = value - N[2] * P[n + 1];
      if (k > 1) {
        diagonal -= lower * upper[k - 1];
        value = value - lower * rhs[k - 1];
      }
      upper[k] = above / diagonal;
      rhs[k] = (1 / diagonal) * value;
    }
    for (std::size_t k = n - 1; k >= 1; --k) {
      P[k + 1] = k == n - 1 ? rhs[k] : rhs[k] - upper[k] * P[k + 2];
    }
  }

  DxfSpline out = spline;
  if (closed) out.flags |= 1;  // the closed flag
  out.degree = 3;
  out.knots = std::move(U);
  out.weights.clear();
  out.control_points.clear();
  out.control_points.reserve(P.size());
  for (Vec2 p : P) out.control_points.push_back({p.x, p.y, 0});
  return out;
}

}  // namespace brennholt::exchange
