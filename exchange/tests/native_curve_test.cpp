/*
 * Turns single DXF entities into contours and checks the sampled points, the closed flag and the
 * native entity that the contour keeps beside them. Small builders make the entities, and a helper
 * reduces a result to "ok" or its error text so that accepted and refused input can share one
 * table. Curves are judged by geometry, through the distance of chords from a known circle, and
 * not by fixed point lists, so the sampling density may change within the tolerance. A sampling
 * budget is the one piece of state carried from call to call, and the last test uses it up.
 */
#include "exchange/native_curve.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "exchange/spline_interpolation.hpp"

namespace brennholt::exchange {
namespace {

DxfEntityRecord entity(DxfGeometry geometry) {
  DxfEntityRecord record;
  record.geometry = std::move(geometry);
  return record;
}

// Success and failure come back as one string, so a table row needs just one expected value. No
// error text may therefore ever be "ok".
std::string outcome(const DxfEntityRecord& record) {
  auto contour = build_native_curve(record);
  return contour ? "ok" : contour.error();
}

// Four zeros and four ones around the interior knots make the curve start and end on its outer
// control points. A cubic needs four more knots than control points, so the caller has to pass one
// interior knot for each point beyond four: 5 points and 1 interior knot give 9 knots.
DxfSpline clamped_cubic(std::vector<DxfPoint> points, std::vector<double> interior = {}) {
  DxfSpline spline;
  spline.degree = 3;
  spline.control_points = std::move(points);
  spline.knots = {0, 0, 0, 0};
  for (double k : interior) spline.knots.push_back(k);
  spline.knots.insert(spline.knots.end(), {1, 1, 1, 1});
  return spline;
}

// Every chord lies within the tolerance of the curve at its quarter points.
template <class Curve>
void expect_chords_close(const std::vector<Vec2>& points, const Curve& distance_to_curve) {
  // Writing the bound as i + 1 < size keeps an empty list from wrapping around, which size - 1
  // would do. The 1e-12 leaves room for rounding on top of the 0.005 tolerance.
  for (std::size_t i = 0; i + 1 < points.size(); ++i)
    for (double t : {0.25, 0.5, 0.75}) EXPECT_LE(distance_to_curve(points[i] + t * (points[i + 1] - points[i])), 0.005 + 1e-12);
}

TEST(NativeCurve, LinesArcsAndCircles) {
  auto line = build_native_curve(entity(DxfLine{{1, 2, 0}, {3, 4, 0}}));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->points.size(), 2u);
  EXPECT_FALSE(line->closed);

  // Equal start and end angles give an arc of no length with two coinciding points, not a full
  // circle. The ellipse test below expects the opposite for equal parameters.
  auto same = build_native_curve(entity(DxfArc{{0, 0, 0}, 1, 30, 30}));
  ASSERT_EQ(same->points.size(), 2u);
  EXPECT_EQ(same->points[0].x, same->points[1].x);

  // From 350 to 10 degrees the arc passes through 0 and sweeps 20 degrees. Its start is the same
  // direction as -10 degrees, so the first y is about -1.74.
  auto wrap = build_native_curve(entity(DxfArc{{0, 0, 0}, 10, 350, 10}));
  const Vec2 end = wrap->points.back();
  EXPECT_NEAR(std::atan2(end.y, end.x) * 180 / std::numbers::pi, 10, 1e-9);
  EXPECT_NEAR(wrap->points.front().y, 10 * std::sin(-10 * std::numbers::pi / 180), 1e-9);

  auto circle = build_native_curve(entity(DxfCircle{{0, 0, 0}, 10}));
  ASSERT_TRUE(circle->closed);
  // A closed contour repeats its first point at the end, so the last chord is part of the list and
  // is checked with the others.
  EXPECT_LE(distance(circle->points.front(), circle->points.back()), 1e-6);
  // Chords of a circle lie inside it, so radius minus distance from the centre is how far a chord
  // point has strayed.
  expect_chords_close(circle->points, [](Vec2 p) { return 10 - length(p); });
}

TEST(NativeCurve, EllipsesAndBulgedPolylines) {
  // Start and end parameter are both 1, which stands for the whole ellipse.
  auto full = build_native_curve(entity(DxfEllipse{{0, 0, 0}, {20, 0, 0}, 0.5, 1, 1}));
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->closed);

  DxfLwPolyline round;
  round.closed = true;
  // A bulge is the tangent of a quarter of the arc's angle, so 1 means a half circle. Two of them
  // over the same 10 unit chord, the second on the closing edge, make a circle of radius 5 around
  // (5, 0).
  round.vertices = {{0, 0, 0, 0, 0, 1}, {10, 0, 0, 0, 0, 1}};
  auto circle = build_native_curve(entity(round));
  ASSERT_TRUE(circle);
  EXPECT_TRUE(circle->closed);
  expect_chords_close(circle->points, [](Vec2 p) { return 5 - distance(p, {5, 0}); });
  // The closing edge takes the bulge of the last vertex and has to come back to the first one.
  EXPECT_NEAR(distance(circle->points.back(), {0, 0}), 0, 1e-9);

  DxfLwPolyline one;
  one.vertices = {{1, 1}};
  EXPECT_EQ(outcome(entity(one)), "Polyline has fewer than two vertices");
  DxfLwPolyline twice;
  twice.vertices = {{1, 1}, {1, 1}};
  // Two equal vertices pass the check for two vertices but merge into one point. The result is a
  // contour with a single point and no error, so callers must be ready for that.
  EXPECT_EQ(build_native_curve(entity(twice))->points.size(), 1u);
  DxfLwPolyline bad_bulge;
  bad_bulge.vertices = {{0, 0, 0, 0, 0, NAN}, {1, 1}};
  EXPECT_EQ(outcome(entity(bad_bulge)), "Invalid bulge");
}

TEST(NativeCurve, SplinesAreCheckedAndSampled) {
  DxfSpline degree11 = clamped_cubic({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
  degree11.degree = 11;
  DxfSpline extra_knot = clamped_cubic({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
  extra_knot.knots.push_back(1);
  DxfSpline decreasing = clamped_cubic({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}}, {0.5});
  // Index 4 is the one interior knot, giving 0 0 0 0 -1 1 1 1 1. The count still fits the five
  // control points, so this reaches the check on order and not the one on size.
  decreasing.knots[4] = -1;
  DxfSpline zero_weight = clamped_cubic({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
  zero_weight.weights = {1, 0, 1, 1};
  DxfSpline open_closed = clamped_cubic({{0, 0, 0}, {10, 10, 0}, {20, 0, 0}, {0.01, 0, 0}});
  // The closed flag is set while the ends lie 0.01 apart, too far to count as the same point. The
  // next case moves the end to 0.00001 and is accepted.
  open_closed.flags = 1;
  DxfSpline near_closed = open_closed;
  near_closed.control_points.back().x = 0.00001;  // within the rounding of drawing programs
  const struct Case {
    DxfSpline spline;
    std::string expected;
  } cases[] = {
      {degree11, "Unsupported/invalid SPLINE: control points, degree or knot vector"},
      {extra_knot, "Unsupported/invalid SPLINE: control points, degree or knot vector"},
      {decreasing, "Invalid SPLINE knots"},
      {zero_weight, "Invalid rational SPLINE weights"},
      {open_closed, "Entity declares closed but endpoints differ; no automatic repair"},
      {near_closed, "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(entity(c.spline)), c.expected);

  // A rational quadratic with weights 1, √½, 1 is a quarter circle.
  DxfSpline quarter;
  quarter.degree = 2;
  quarter.control_points = {{10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  quarter.knots = {0, 0, 0, 1, 1, 1};
  quarter.weights = {1, std::sqrt(0.5), 1};
  auto arc = build_native_curve(entity(quarter));
  ASSERT_TRUE(arc);
  // At u = 0.5 the basis values 0.25, 0.5, 0.25 times the weights are 0.25, 0.354, 0.25, which add
  // up to 0.854. Both x and y become (2.5 + 3.54) / 0.854 = 7.07, and that point is 10 from the
  // origin.
  for (double u : {0.1, 0.5, 0.9}) EXPECT_NEAR(length(evaluate_spline_point(quarter, u)), 10, 1e-12);
  expect_chords_close(arc->points, [](Vec2 p) { return 10 - length(p); });
}

// Control points and knots stay empty, which leaves the builder nothing but the fit points to work
// from. Bit value 1 in the flags marks the spline as closed.
DxfSpline fit_spline(std::vector<DxfPoint> fit, bool closed = false) {
  DxfSpline spline;
  spline.fit_points = std::move(fit);
  spline.flags = closed ? 1 : 0;
  return spline;
}

// The contour's analysis polyline passes through every fit point, and its native entity is the
// interpolated cubic (the curve checks against ezdxf live in fit_point_splines_test.py).
TEST(NativeCurve, FitPointSplinesAreBuiltThroughTheirPoints) {
  const std::vector<DxfPoint> wave = {{0, 0, 0}, {10, 8, 0}, {20, 0, 0}, {25, 0, 0}, {40, 12, 0}, {55, -3, 0}};
  auto open = build_native_curve(entity(fit_spline(wave)));
  ASSERT_TRUE(open) << open.error();
  EXPECT_FALSE(open->closed);
  for (const DxfPoint& fit : wave) {
    // The fit points must be among the sampled points themselves. A chord passing close by would
    // not satisfy this.
    const auto on = std::find_if(open->points.begin(), open->points.end(), [&](Vec2 p) { return distance(p, {fit.x, fit.y}) < 1e-9; });
    EXPECT_NE(on, open->points.end()) << fit.x << " " << fit.y;
  }
  const auto& native = std::get<DxfSpline>(open->natives.front().geometry);
  EXPECT_EQ(native.degree, 3);
  // The six fit points give 8 control points: one for each plus two for the end conditions. A
  // cubic then needs 8 + 4 = 12 knots, which is the fit point count plus 6.
  EXPECT_EQ(native.control_points.size(), wave.size() + 2);
  EXPECT_EQ(native.knots.size(), wave.size() + 6);

  // The file's end tangent sets the direction the curve leaves along.
  DxfSpline tangent = fit_spline(wave);
  tangent.start_tangent = DxfPoint{0, 1, 0};
  const auto along = build_native_curve(entity(tangent));
  const auto& leaving = std::get<DxfSpline>(along->natives.front().geometry);
  // A clamped curve leaves along the line from its first to its second control point, so this leg
  // shows the start direction without evaluating the curve.
  const Vec2 first_leg{leaving.control_points[1].x - leaving.control_points[0].x, leaving.control_points[1].y - leaving.control_points[0].y};
  EXPECT_NEAR(first_leg.x, 0, 1e-12);
  EXPECT_GT(first_leg.y, 0);

  // Two points make a straight line; a repeated point is dropped.
  auto straight = build_native_curve(entity(fit_spline({{0, 0, 0}, {5, 5, 0}, {5, 5, 0}, {10, 10, 0}})));
  ASSERT_TRUE(straight) << straight.error();
  for (Vec2 p : straight->points) EXPECT_NEAR(p.x, p.y, 1e-9);

  // A closed spline closes on its first point whether or not the file repeats it, smoothly:
  // it leaves its first point in the direction it arrives. A spline whose last fit point
  // repeats its first (within the join gap) is closed without the flag, and built the same.
  const std::vector<DxfPoint> ring = {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -12, 0}};
  // The reference has the flag but no repeated point. The three variants in the loop have to
  // reproduce its control points.
  const auto flagged = build_native_curve(entity(fit_spline(ring, true)));
  ASSERT_TRUE(flagged) << flagged.error();
  const auto& flagged_points = std::get<DxfSpline>(flagged->natives.front().geometry).control_points;
  for (const auto& [flag, repeat] : {std::pair{true, DxfPoint{10, 0, 0}}, {false, DxfPoint{10, 0, 0}},
                                     {false, DxfPoint{10, 0.00001, 0}}}) {
    std::vector<DxfPoint> fit = ring;
    fit.push_back(repeat);
    auto closed = build_native_curve(entity(fit_spline(fit, flag)));
    ASSERT_TRUE(closed) << closed.error();
    EXPECT_TRUE(closed->closed);
    const auto& curve = std::get<DxfSpline>(closed->natives.front().geometry);
    EXPECT_TRUE(curve.closed());
    const auto& P = curve.control_points;
    ASSERT_EQ(P.size(), flagged_points.size());
    // The limit of 1e-6 is tighter than the 1e-5 by which the third variant misses its first
    // point. That variant passes when the near repeat is treated as the first point, and would
    // fail if it were interpolated where it stands.
    for (std::size_t i = 0; i < P.size(); ++i)
      EXPECT_LT(distance({P[i].x, P[i].y}, {flagged_points[i].x, flagged_points[i].y}), 1e-6) << i;
    const Vec2 leaves{P[1].x - P[0].x, P[1].y - P[0].y};
    const Vec2 arrives{P[P.size() - 1].x - P[P.size() - 2].x, P[P.size() - 1].y - P[P.size() - 2].y};
    // A zero cross product alone would also accept a curve that turns back on itself at the joint.
    // The positive dot product rules that out.
    EXPECT_NEAR(cross(leaves, arrives), 0, 1e-9);
    EXPECT_GT(dot(leaves, arrives), 0);
  }
  // One gap wider than the join gap stays an open curve.
  std::vector<DxfPoint> almost = ring;
  almost.push_back({10, 2 * kJoinGap, 0});
  EXPECT_FALSE(build_native_curve(entity(fit_spline(almost)))->closed);

  // Control points that describe a curve win over fit points; nothing usable keeps the refusal.
  DxfSpline both = clamped_cubic({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
  both.fit_points = {{0, 0, 0}, {100, 100, 0}};
  const auto own = build_native_curve(entity(both));
  EXPECT_EQ(std::get<DxfSpline>(own->natives.front().geometry).control_points.size(), 4u);
  std::vector<DxfPoint> too_many;
  // Counting up to and including the limit makes one point too many. The points are all different,
  // so dropping repeats cannot bring the number back under the limit.
  for (std::size_t i = 0; i <= kMaxSplineFitPoints; ++i) too_many.push_back({static_cast<double>(i), 0, 0});
  // Three equal fit points are refused like a single one, because too few remain once the repeats
  // are gone.
  const struct Case {
    DxfSpline spline;
    std::string expected;
  } cases[] = {
      {DxfSpline{}, "Unsupported/invalid SPLINE: control points, degree or knot vector"},
      {fit_spline({{1, 1, 0}}), "Unsupported/invalid SPLINE: fit points"},
      {fit_spline({{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}), "Unsupported/invalid SPLINE: fit points"},
      {fit_spline(too_many), "Unsupported/invalid SPLINE: fit points"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(entity(c.spline)), c.expected);
}

TEST(NativeCurve, RangeAndPointLimits) {
  // The limit on coordinates is inclusive: 10,000,000 passes and one more is refused.
  EXPECT_EQ(outcome(entity(DxfLine{{0, 0, 0}, {10'000'001, 0, 0}})), "Invalid/out-of-range geometry");
  EXPECT_EQ(outcome(entity(DxfLine{{0, 0, 0}, {10'000'000, 0, 0}})), "ok");
  // A circle of radius 5,000 km needs about 131,000 points: one fits, the budget of a few doesn't.
  const DxfEntityRecord huge = entity(DxfCircle{{0, 0, 0}, 5'000'000});
  const std::size_t per_circle = build_native_curve(huge)->points.size();
  EXPECT_GT(per_circle, 100'000u);
  // One budget is shared by the calls in the loop, and each circle that is built uses up its
  // points. The number that fit is the whole part of the limit divided by the points per circle.
  SamplingBudget budget;
  std::size_t circles = 0;
  while (build_native_curve(huge, &budget)) ++circles;
  EXPECT_EQ(circles, kMaxAnalysisPoints / per_circle);
  // The refusal lasts: after the loop has ended on a failed call, the same request with the same
  // budget fails again.
  EXPECT_EQ(build_native_curve(huge, &budget).error(), "Curve sampling point limit");
  EXPECT_EQ(sample_arc({0, 0}, 0, 0, 1).error(), "Invalid arc");
}

}  // namespace
}  // namespace brennholt::exchange
