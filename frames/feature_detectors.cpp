/*
 * Finds corners and bends along paths and strokes, and the point where a stroke end, extended
 * straight on, crosses the material's boundary. Paths are polylines with a running arc length per
 * point, so corners come back as arc lengths; bends and exits come back as points. A path is
 * tested vertex by vertex first, and a closed one without a hit is tested again with chords around
 * each vertex. Loops draw steps from the caller's work budget, and a refused step ends the search
 * with that error instead of a partial answer.
 */
#include "frames/feature_detectors.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "frames/ring_clearance.hpp"

namespace brennholt::frames {
namespace {

constexpr double kCornerAngle = 100;  // degrees: a vertex or chord pair this sharp is a corner
// Corners closer together than this along the path count as one; a path shorter than this is not
// searched.
constexpr double kSameCorner = 0.001;
constexpr double kDegrees = 180 / std::numbers::pi;

double dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y; }
double cross(const Point& a, const Point& b) { return a.x * b.y - a.y * b.x; }
double norm(const Point& a) { return std::hypot(a.x, a.y); }
Point minus(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y}; }

// The divisor is the product of both lengths and must not be zero. Rounding can push the quotient
// just past 1, where acos would give NaN, hence the clamp.
double angle_between(const Point& u, const Point& v, double divisor) {
  return std::acos(std::clamp(dot(u, v) / divisor, -1.0, 1.0)) * kDegrees;
}

// Sharp vertices; the corners found.
FrameResult<std::vector<double>> sharp_corners(const Path& path, double lo, double hi, FrameWorkBudget& budget) {
  std::vector<double> corners;
  const auto& p = path.points;
  const std::ptrdiff_t n = std::ssize(p);
  // A looped path repeats its first point at the end, so indices wrap before the repeat: a square
  // stored as 5 points has m = 4, and vertex 0 gets neighbours 3 and 1.
  const std::ptrdiff_t m = path.looped ? n - 1 : n;
  // The ends of an open path have only one edge and are left out. The signed index keeps n - 2
  // negative for an empty path, so the loop does not run.
  for (std::ptrdiff_t l = path.looped ? 0 : 1; l <= n - 2; ++l) {
    if (auto step = budget.tick(); !step) return std::unexpected(step.error());
    const Point& v = p[static_cast<std::size_t>(l)];
    const Point u = minus(p[static_cast<std::size_t>((l - 1 + m) % m)], v);
    const Point w = minus(p[static_cast<std::size_t>((l + 1) % m)], v);
    const double lengths = norm(u) * norm(w);
    // A neighbour that practically coincides with the vertex gives no usable direction.
    if (lengths < 1e-10) continue;
    const double at = path.ls[static_cast<std::size_t>(l)];
    // Both edges point away from the vertex, so a straight run measures 180° and a square corner
    // 90°; small angles are the sharp ones.
    if (angle_between(u, w, lengths) > kCornerAngle || at < lo || at > hi) continue;
    bool known = false;
    for (double corner : corners) {
      if (auto step = budget.tick(); !step) return std::unexpected(step.error());
      if (std::fabs(corner - at) < kSameCorner) {
        known = true;
        break;
      }
    }
    if (!known) corners.push_back(at);
  }
  return corners;
}

// Rounded corners of a loop: where the chords on either side of a vertex meet at 100° or less.
FrameResult<std::vector<double>> rounded_corners(const Path& path, FrameWorkBudget& budget) {
  const double length = path.length;
  // Chord reach grows with the loop up to a cap: a 160 mm loop gives s = 10, h = 5 and w = 20, and
  // from 320 mm on they stay at 20, 10 and 40.
  const double s = std::min(0.0625 * length, 20.0);
  const double h = s / 2;
  const double w = 2 * s;
  // fmod keeps the sign of its argument, so a position before the start is lifted by one length:
  // -5 on a 100 mm loop becomes 95.
  auto wrap = [length](double pos) {
    const double r = std::fmod(pos, length);
    return r < 0 ? r + length : r;
  };
  // Distance the shorter way round: 98 and 3 on a 100 mm loop are 5 apart, not 95.
  auto around = [length](double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, length - d);
  };
  struct Candidate {
    double position;
    double angle;
  };
  std::vector<Candidate> candidates;
  const auto& p = path.points;
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    if (auto step = budget.tick(); !step) return std::unexpected(step.error());
    const double at = path.ls[i];
    Point chord_points[4];
    // This order makes the chord pairs below: points 0 and 1 lie behind the vertex, 2 and 3 ahead.
    // The stretch within h of the vertex is skipped, so a rounding there does not hide the turn.
    const double offsets[] = {-h, -s, h, s};
    for (int k = 0; k < 4; ++k) {
      auto q = point_at_distance(path, wrap(at + offsets[k]), budget);
      if (!q) return std::unexpected(q.error());
      chord_points[k] = *q;
    }
    const Point& u = chord_points[0];
    const Point& y = chord_points[2];
    const Point a = minus(chord_points[1], u);
    const Point e = minus(chord_points[3], y);
    double lengths = norm(a) * norm(e);
    if (lengths == 0) lengths = 1;
    const double angle = angle_between(a, e, lengths);
    if (angle > kCornerAngle) continue;
    double position = at;
    const double turn = cross(a, e);
    // Nearly parallel chords have no dependable crossing, so the position stays at the vertex
    // itself.
    if (std::fabs(turn) > 1e-8) {
      // Solves u + k·a = y + m·e for k by crossing both sides with e. With u (7,10), a (-5,0), y
      // (10,7) and e (0,-5), turn is 25 and k is -15/25 = -0.6, which puts x at (10,10), the
      // corner before rounding.
      const double k = cross(minus(y, u), e) / turn;
      const Point x{u.x + k * a.x, u.y + k * a.y};
      double nearest = std::numeric_limits<double>::infinity();
      for (std::size_t j = 0; j + 1 < p.size(); ++j) {
        if (auto step = budget.tick(); !step) return std::unexpected(step.error());
        // Only edges whose middle lies within w of the vertex may take the projection of x;
        // otherwise a distant part of the loop that passes close by could claim the corner.
        if (around((path.ls[j] + path.ls[j + 1]) / 2, at) > w) continue;
        const Point edge = minus(p[j + 1], p[j]);
        double edge2 = dot(edge, edge);
        if (edge2 == 0) edge2 = 1;
        const double t = std::clamp(dot(minus(x, p[j]), edge) / edge2, 0.0, 1.0);
        const Point on{p[j].x + t * edge.x, p[j].y + t * edge.y};
        const double d = norm(minus(x, on));
        if (d < nearest) {
          nearest = d;
          position = path.ls[j] + t * (path.ls[j + 1] - path.ls[j]);
        }
      }
    }
    candidates.push_back({position, angle});
  }
  // Sharpest first, so that of several vertices around one rounding the sharpest survives; equal
  // angles keep path order.
  std::ranges::stable_sort(candidates, {}, &Candidate::angle);
  std::vector<double> survivors;
  for (const Candidate& c : candidates) {
    bool near = false;
    for (double kept : survivors) {
      if (auto step = budget.tick(); !step) return std::unexpected(step.error());
      // Each survivor suppresses later candidates up to w away, measured round the loop, so the
      // seam at arc length 0 does not split a corner in two.
      if (around(kept, c.position) <= w) {
        near = true;
        break;
      }
    }
    if (!near) survivors.push_back(c.position);
  }
  // Back from order of sharpness to ascending arc length.
  std::ranges::sort(survivors);
  return survivors;
}

// A cubic's point, tangent and second derivative at t.
struct CubicSample {
  Point point, tangent, second;
};
// Weights the four control points by the Bernstein polynomials and their derivatives, so c must
// hold four points. At t = 0 the tangent is 3·(c[1] - c[0]).
CubicSample sample_cubic(const std::vector<Point>& c, double t) {
  const double s = 1 - t;
  auto mix = [&](double a, double b, double d, double e) {
    return Point{a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x, a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y};
  };
  return {mix(s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t),
          mix(-3 * s * s, 3 * s * s - 6 * t * s, 6 * t * s - 3 * t * t, 3 * t * t),
          mix(6 * s, -12 * s + 6 * t, 6 * s - 12 * t, 6 * t)};
}

}  // namespace

FrameResult<Point> point_at_distance(const Path& path, double pos, FrameWorkBudget& budget) {
  const auto& ls = path.ls;
  std::size_t j = 1;
  // Stops at the first arc length not below pos, or at the last one. For lengths 0, 10, 30,
  // position 15 gives j = 2 and t = 0.25, while 40 gives t = 1.5, past the end.
  while (j + 1 < ls.size() && ls[j] < pos) {
    if (auto step = budget.tick(); !step) return std::unexpected(step.error());
    ++j;
  }
  // Has to come before ls[j] is read, since j starts at 1.
  if (ls.size() < 2) return path.points.empty() ? Point{} : path.points[0];
  double span = ls[j] - ls[j - 1];
  if (span == 0) span = 1;
  const double t = (pos - ls[j - 1]) / span;
  const Point& a = path.points[j - 1];
  const Point& b = path.points[j];
  return Point{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

FrameResult<std::vector<double>> find_path_corners(const Path& path, double lo, double hi, FrameWorkBudget& budget) {
  if (path.length < kSameCorner) return std::vector<double>{};
  auto corners = sharp_corners(path, lo, hi, budget);
  // Errors and open paths return here too. The range lo to hi limits only the sharp search, so
  // rounded corners may lie outside it.
  if (!corners || !path.looped || !corners->empty()) return corners;
  return rounded_corners(path, budget);
}

FrameResult<std::vector<Point>> find_curve_corners(const Line& line, FrameWorkBudget& budget) {
  constexpr int kSamples = 64;
  constexpr double kLeastRun = 15;
  constexpr double kLeastTurn = 1.3962634015954636;  // 80°
  constexpr double kMostTurn = 2.9670597283903604;   // 170°
  std::vector<Point> corners;
  const auto& segments = line.segments;
  if (line.looped || segments.empty()) return corners;
  const bool any_straight = std::ranges::any_of(segments, [](const LineSegment& s) { return s.kind == "L"; });
  if (!any_straight && !line.start_end && !line.end_end) return corners;

  // A segment that is not "C" closes the current run, and several in a row leave at most one empty
  // run. The pointers refer to line.segments, which must stay unchanged meanwhile.
  std::vector<std::vector<const LineSegment*>> runs(1);
  for (const LineSegment& segment : segments) {
    if (auto step = budget.tick(); !step) return std::unexpected(step.error());
    if (segment.kind != "C") {
      if (!runs.back().empty()) runs.emplace_back();
      continue;
    }
    if (segment.p.size() != 4) return std::unexpected(std::string("Invalid corner cubic"));
    runs.back().push_back(&segment);
  }
  for (const auto& run : runs) {
    if (run.empty()) continue;
    double arc = 0, turn = 0, most_curved = -1;
    std::optional<Point> previous_point, bend;
    std::optional<double> previous_direction;
    // Previous point and direction carry over from one cubic to the next, so a kink at their joint
    // adds to the turn.
    for (const LineSegment* cubic : run) {
      for (int k = 0; k <= kSamples; ++k) {
        if (auto step = budget.tick(); !step) return std::unexpected(step.error());
        const CubicSample at = sample_cubic(cubic->p, static_cast<double>(k) / kSamples);
        const double speed = norm(at.tangent);
        if (previous_point) arc += norm(minus(at.point, *previous_point));
        previous_point = at.point;
        // A vanishing tangent, as where a control point coincides with its end, has no direction;
        // the sample still counts towards the arc.
        if (speed <= 1e-7) continue;
        const double direction = std::atan2(at.tangent.y, at.tangent.x);
        if (previous_direction) {
          double change = direction - *previous_direction;
          while (change > std::numbers::pi) change -= 2 * std::numbers::pi;
          while (change <= -std::numbers::pi) change += 2 * std::numbers::pi;
          // The sum is signed, so an S-shaped run turning 60° left and then 60° right ends near 0
          // and gets no corner.
          turn += change;
        }
        previous_direction = direction;
        // Curvature divides by speed cubed and can shoot up where the tangent shrinks towards an
        // end, so the three samples at either end cannot become the bend.
        if (k >= 3 && k <= kSamples - 3) {
          double cube = speed * speed * speed;
          if (cube == 0) cube = 1;
          const double curvature = std::fabs(cross(at.second, at.tangent)) / cube;
          if (curvature > most_curved) {
            most_curved = curvature;
            bend = at.point;
          }
        }
      }
    }
    if (bend && arc >= kLeastRun && std::fabs(turn) >= kLeastTurn && std::fabs(turn) < kMostTurn)
      corners.push_back(*bend);
  }
  return corners;
}

FrameResult<double> point_clearance(const Point& p, const Rings& polygons, FrameWorkBudget& budget) {
  return ring_clearance(p, polygons, budget);
}

FrameResult<std::optional<Point>> stroke_end_exit(const Ring& points, bool at_start, const Rings& polygons,
                                                  const EndReach& reach, FrameWorkBudget& budget) {
  if (points.size() < 2) return std::nullopt;
  const Point& end = at_start ? points.front() : points.back();
  const Point& neighbour = at_start ? points[1] : points[points.size() - 2];
  const Point away = minus(end, neighbour);
  const double length = norm(away);
  if (length < reach.degenerate) return std::nullopt;
  auto clearance = point_clearance(end, polygons, budget);
  if (!clearance) return std::unexpected(clearance.error());
  // With an inclusive limit of 0 an end lying exactly on an edge qualifies; without it the
  // clearance must exceed the limit.
  if (reach.inclusive ? *clearance < reach.least_clearance : *clearance <= reach.least_clearance) return std::nullopt;
  // Unit length makes t below a distance from the end.
  const Point d{away.x / length, away.y / length};
  std::optional<double> nearest;
  for (const Ring& ring : polygons) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      if (auto step = budget.tick(); !step) return std::unexpected(step.error());
      const Point& a = ring[i];
      const Point edge = minus(ring[(i + 1) % ring.size()], a);
      // Solves end + t·d = a + u·edge. From (0,0) along (1,0), an edge from (5,-1) to (5,3) gives
      // denominator 4, t = 20/4 = 5 and u = 1/4.
      const double denominator = cross(d, edge);
      if (std::fabs(denominator) < 1e-10) continue;
      const Point delta = minus(a, end);
      const double t = cross(delta, edge) / denominator;
      const double u = cross(delta, d) / denominator;
      // The lower bound on t keeps an end on the boundary from hitting its own edge. Bounds on u
      // slightly wider than 0 to 1 catch a ray through a vertex that rounding would let slip
      // between two edges.
      if (t > reach.least_t && u >= reach.u_from && u <= reach.u_to && (!nearest || t < *nearest)) nearest = t;
    }
  }
  if (!nearest) return std::nullopt;
  return Point{end.x + d.x * *nearest, end.y + d.y * *nearest};
}

FrameStatus extend_line_end(Ring& points, bool at_start, const Rings& polygons, FrameWorkBudget& budget) {
  auto exit = stroke_end_exit(points, at_start, polygons, kLineEndReach, budget);
  if (!exit) return std::unexpected(exit.error());
  // Without an exit the line stays as it is. Otherwise the old end remains as the neighbour of the
  // new one, and an insertion at the start shifts all indices by one.
  if (*exit) {
    if (at_start) points.insert(points.begin(), **exit);
    else points.push_back(**exit);
  }
  return {};
}

}  // namespace brennholt::frames
