/*
 * Converts DXF entities into the line, arc and cubic segments of the SVG preview and checks that
 * the shapes stay the same. Bounds are gathered from each segment's extreme points and compared
 * with known values or with dense sampling. Splines are held to a stricter rule than elsewhere:
 * they convert to cubics that match the curve, or they are refused with a message. The remaining
 * tests cover bulged polylines, steps too short to keep, and reversing a segment.
 */
#include "exchange/preview_segments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace brennholt::exchange {
namespace {

DxfEntityRecord entity(DxfGeometry geometry) {
  DxfEntityRecord record;
  record.geometry = std::move(geometry);
  return record;
}

std::array<double, 4> bounds_of(const std::vector<PreviewSegment>& segments) {
  // The order is min x, min y, max x, max y. Starting from inverted infinities lets the first
  // point set all four values, and an empty list leaves them inverted.
  std::array<double, 4> b{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const auto& segment : segments)
    for (Vec2 p : segment_extreme_points(segment)) b = {std::min(b[0], p.x), std::min(b[1], p.y), std::max(b[2], p.x), std::max(b[3], p.y)};
  return b;
}

// The knots are taken as given, so the caller has to pass four more of them than control points.
DxfSpline cubic(std::vector<DxfPoint> points, std::vector<double> knots) {
  DxfSpline spline;
  spline.degree = 3;
  spline.control_points = std::move(points);
  spline.knots = std::move(knots);
  return spline;
}

TEST(PreviewSegments, ArcsAndCirclesWithTheirExtremes) {
  auto quarter = convert_entity_for_svg(entity(DxfArc{{0, 0, 0}, 1, 0, 90}));
  ASSERT_EQ(quarter->size(), 1u);
  const auto extremes = segment_extreme_points(quarter->front());
  ASSERT_EQ(extremes.size(), 4u);  // start, end, and the same two again as axis extremes
  // The cosine of a rounded quarter turn is a tiny number and not 0. The minimum x is compared
  // with that same value, so no tolerance is needed.
  EXPECT_EQ(bounds_of(*quarter)[0], std::cos(std::numbers::pi / 2));
  EXPECT_EQ(bounds_of(*quarter)[3], 1);

  auto circle = convert_entity_for_svg(entity(DxfCircle{{0, 0, 0}, 1}));
  // A full circle must reach its four axis extremes without rounding error, since this is an exact
  // comparison.
  EXPECT_EQ(bounds_of(*circle), (std::array<double, 4>{-1, -1, 1, 1}));

  // A tilted ellipse: its extremes agree with dense sampling.
  auto ellipse = convert_entity_for_svg(entity(DxfEllipse{{1, 2, 0}, {3, 4, 0}, 0.3, 0.5, 4}));
  const auto& segment = std::get<ArcSegment>(ellipse->front());
  std::array<double, 4> sampled{INFINITY, INFINITY, -INFINITY, -INFINITY};
  // The steps are 3.5 / 100,000 = 3.5e-5 wide. Sampling can then miss a smooth extreme by less
  // than 1e-9, well within the 1e-8 allowed below.
  for (int i = 0; i <= 100'000; ++i) {
    const Vec2 p = segment.point(segment.start_angle + segment.sweep * i / 100'000);
    sampled = {std::min(sampled[0], p.x), std::min(sampled[1], p.y), std::max(sampled[2], p.x), std::max(sampled[3], p.y)};
  }
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(bounds_of(*ellipse)[k], sampled[k], 1e-8);
}

TEST(PreviewSegments, SplinesBecomeExactCubicsOrAreRefused) {
  const std::vector<DxfPoint> four{{0, 0, 0}, {1, 3, 0}, {4, 3, 0}, {5, 0, 0}};
  auto clamped = convert_entity_for_svg(entity(cubic(four, {0, 0, 0, 0, 1, 1, 1, 1})));
  ASSERT_TRUE(clamped);
  ASSERT_EQ(clamped->size(), 1u);
  // With a single span between clamped ends, the control points of the spline are already those of
  // the Bézier curve.
  const auto& bezier = std::get<CubicSegment>(clamped->front());
  EXPECT_NEAR(bezier.control1.x, 1, 1e-12);
  EXPECT_NEAR(bezier.control1.y, 3, 1e-12);
  EXPECT_NEAR(bezier.control2.x, 4, 1e-12);

  DxfSpline weighted = cubic(four, {0, 0, 0, 0, 1, 1, 1, 1});
  // Equal weights cancel out, so this is still a polynomial curve and must give the same cubic.
  // The unequal weights further down are refused.
  weighted.weights = {2, 2, 2, 2};
  auto same = convert_entity_for_svg(entity(weighted));
  EXPECT_EQ(std::get<CubicSegment>(same->front()).control2.y, bezier.control2.y);

  // An interior knot of full multiplicity splits the spline into two Béziers.
  const std::vector<double> split{0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1};
  // The knot 0.5 occurs four times, so the halves share no control point. The first ends on point
  // 3 and the second starts on point 4, both at (3, 0). Moving point 4 to y = 0.5 opens a gap,
  // which has to be reported and not bridged.
  DxfSpline joined = cubic({{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}, {3, 0, 0}, {4, -1, 0}, {5, -1, 0}, {6, 0, 0}}, split);
  EXPECT_EQ(convert_entity_for_svg(entity(joined))->size(), 2u);
  DxfSpline broken = joined;
  broken.control_points[4].y = 0.5;

  // Five control points and ten knots are a consistent spline of degree 4, so the degree itself is
  // the reason for the refusal.
  DxfSpline quartic = cubic({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}}, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1});
  quartic.degree = 4;
  DxfSpline rational = cubic(four, {0, 0, 0, 0, 1, 1, 1, 1});
  rational.weights = {1, 1, 0.5, 1};
  const struct Case {
    DxfSpline spline;
    std::string expected;
  } cases[] = {
      {broken, "Discontinuous DXF spline; no automatic bridging"},
      {quartic, "DXF SPLINE: only polynomial degree 1\u20133 can be transferred exactly to the production SVG bridge"},
      {rational, "Rational DXF SPLINE cannot be transferred exactly to SVG; export polynomial splines or polylines"},
  };
  for (const Case& c : cases) EXPECT_EQ(convert_entity_for_svg(entity(c.spline)).error(), c.expected);

  // With interior knots of multiplicity one, each span's cubic equals the spline everywhere.
  DxfSpline smooth = cubic({{0, 0, 0}, {1, 2, 0}, {3, 3, 0}, {4, 0, 0}, {6, -1, 0}, {7, 2, 0}}, {0, 0, 0, 0, 0.3, 0.7, 1, 1, 1, 1});
  auto spans = convert_entity_for_svg(entity(smooth));
  ASSERT_EQ(spans->size(), 3u);
  const double starts[] = {0, 0.3, 0.7, 1};
  for (std::size_t s = 0; s < 3; ++s) {
    for (double t : {0.1, 0.5, 0.9}) {
      // The second argument is the index of the knot that opens the span. The first three knots
      // are repeats of 0, so span s starts at knot s + 3. For s = 1 and t = 0.5 the parameter is
      // 0.3 + 0.5 * 0.4 = 0.5.
      const Vec2 expected = evaluate_polynomial_spline_point(smooth, s + 3, starts[s] + t * (starts[s + 1] - starts[s]));
      EXPECT_NEAR(distance(cubic_point(std::get<CubicSegment>((*spans)[s]), t), expected), 0, 1e-12);
    }
  }
}

TEST(PreviewSegments, BulgesAndTinySegments) {
  const std::vector<DxfVertex> vertices{{0, 0, 0, 0, 0, 1}, {10, 0}, {10, 5e-13}, {10, 10}};
  auto segments = bulge_preview_segments(vertices, false);
  ASSERT_EQ(segments.size(), 2u);  // the 5e-13 step is dropped
  const auto& half = std::get<ArcSegment>(segments[0]);
  // A bulge of 1 is a half circle, and a positive bulge gives a positive sweep.
  EXPECT_NEAR(half.sweep, std::numbers::pi, 1e-12);
  EXPECT_NEAR(distance(half.end(), {10, 0}), 0, 1e-12);
  // Closing a polyline of one vertex would lead back to the same point, so there is no segment at
  // all.
  EXPECT_TRUE(bulge_preview_segments(std::vector<DxfVertex>{{1, 1}}, true).empty());
}

TEST(PreviewSegments, ReversedSegmentsRunBackwards) {
  // Each kind of segment appears once, and the comparison goes through the start and end
  // functions, so it needs no knowledge of how a kind stores its shape.
  const PreviewSegment segments[] = {LineSegment{{0, 0}, {1, 2}}, CubicSegment{{0, 0}, {1, 1}, {2, 1}, {3, 0}},
                                     ArcSegment{0.5, 2, {1, 1}, {2, 0}, {0, 1}}};
  for (const PreviewSegment& segment : segments) {
    const PreviewSegment back = reversed(segment);
    EXPECT_NEAR(distance(segment_start(back), segment_end(segment)), 0, 1e-12);
    EXPECT_NEAR(distance(segment_end(back), segment_start(segment)), 0, 1e-12);
  }
}

}  // namespace
}  // namespace brennholt::exchange
