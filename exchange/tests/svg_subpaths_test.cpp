/*
 * Checks the two steps from SVG path data to DXF entities: parse_svg_path_data splits the text
 * into subpaths, and convert_svg_subpath appends the entities of one subpath under a transform.
 * Most tests chain both through entities_of and then look at entity types or at exact geometry.
 * Full ellipses are built by hand and go straight to the second step. The last test fixes the
 * parser's command limit.
 */
#include "exchange/svg_subpaths.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace brennholt::exchange {
namespace {

// Parsing has to succeed for the whole text before anything is converted. The first failing
// subpath ends the run, and entities already made are dropped.
std::expected<std::vector<DxfEntityRecord>, std::string> entities_of(std::string_view d, const Affine2D& t = {}) {
  auto subpaths = parse_svg_path_data(d);
  if (!subpaths) return std::unexpected(subpaths.error());
  std::vector<DxfEntityRecord> out;
  for (const SvgSubpath& subpath : *subpaths)
    if (auto converted = convert_svg_subpath(out, subpath, t, "S001_CUT"); !converted)
      return std::unexpected(converted.error());
  return out;
}

std::string kinds(const std::vector<DxfEntityRecord>& entities) {
  std::string out;
  for (const auto& e : entities) out += std::string(out.empty() ? "" : " ") + dxf_type_name(e);
  return out;
}

// The segment kinds of a subpath decide its form: straight segments alone give one polyline, a
// curve without arcs turns the whole outline into one spline, and an arc splits it into one entity
// per segment. An arc with a zero radius counts as a line, which is why the fifth case starts with
// LINE LINE. A lone move gives nothing.
TEST(SvgSubpaths, OutlinesBecomeOnePolylineOrSplineOrOneEntityPerArcSegment) {
  const struct Case {
    std::string_view d, kinds;
  } cases[] = {
      {"M 0 0 L 10 0 L 10 10 Z", "LWPOLYLINE"},
      {"M 0 0 Q 10 10 20 0", "SPLINE"},
      {"M 0 0 L 10 0 C 10 10 0 10 0 0 Z", "SPLINE"},
      {"M 0 0 A 5 5 0 0 1 10 0 A 5 5 0 0 1 0 0 Z", "ARC ARC"},
      {"M 0 0 L 10 0 A 0 5 0 0 1 20 0 A 5 5 0 0 1 30 0 Q 40 5 50 0", "LINE LINE ARC SPLINE"},
      {"M 5 5", ""},
      {"M 0 0 L 1 0 M 5 5 L 6 5 L 6 6 z", "LWPOLYLINE LWPOLYLINE"},
      {"M 0 0 L 10 0 A 5 5 0 0 1 20 0", "LINE ARC"},
  };
  for (const Case& c : cases) {
    auto entities = entities_of(c.d);
    ASSERT_TRUE(entities) << c.d << ": " << entities.error();
    EXPECT_EQ(kinds(*entities), c.kinds) << c.d;
    for (const auto& e : *entities) EXPECT_EQ(e.layer, "S001_CUT");
  }
  // The first failure is the earlier two-arc circle without its Z. Separate ARC entities have no
  // open flag, so the contour would read as closed. The second gives the position counted from 1.
  const struct Failure {
    std::string_view d, error;
  } failures[] = {
      {"M 0 0 A 5 5 0 0 1 10 0 A 5 5 0 0 1 0 0",
       "An explicitly open arc chain has coincident endpoints; DXF output would lose its open-contour status"},
      {"M 0 0 L 1 x", "SVG path: expected a number at character 11"},
  };
  for (const Failure& f : failures) EXPECT_EQ(entities_of(f.d).error(), f.error) << f.d;
}

TEST(SvgSubpaths, PolylineVerticesUnderTheTransformation) {
  // Maps x to 2x + 1 and y to 100 - 2y, so (10, 0) lands at x 21 and (10, 10) at y 80.
  const Affine2D t{2, 0, 0, -2, 1, 100};
  auto closed = entities_of("M 0 0 L 10 0 L 10 10 Z", t);
  const auto& polyline = std::get<DxfLwPolyline>(closed->front().geometry);
  EXPECT_TRUE(polyline.closed);
  ASSERT_EQ(polyline.vertices.size(), 3u);
  EXPECT_EQ(polyline.vertices[1].x, 21);
  EXPECT_EQ(polyline.vertices[2].y, 80);
  // Z sets the closed flag and adds no vertex: there are three with it and three without.
  EXPECT_EQ(std::get<DxfLwPolyline>(entities_of("M 0 0 L 10 0 L 10 10")->front().geometry).vertices.size(), 3u);
  // Returning to the start without Z keeps the repeated point as a fourth vertex and leaves the
  // outline open.
  const auto back = std::get<DxfLwPolyline>(entities_of("M 0 0 L 10 0 L 10 10 L 0 0")->front().geometry);
  EXPECT_FALSE(back.closed);
  EXPECT_EQ(back.vertices.size(), 4u);
}

// Quadratics are raised to cubics, with inner controls two thirds of the way from each end to the
// quadratic's control: from (0, 0) towards (10, 10) gives 20/3. Flag 8 means planar, and 9 adds
// closed.
TEST(SvgSubpaths, SplinesOfQuadraticsAndMixedOutlines) {
  const auto quadratic = std::get<DxfSpline>(entities_of("M 0 0 Q 10 10 20 0")->front().geometry);
  EXPECT_EQ(quadratic.degree, 3);
  EXPECT_EQ(quadratic.flags, 8);
  EXPECT_EQ(quadratic.knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
  const std::vector<Vec2> controls{{0, 0}, {20.0 / 3, 20.0 / 3}, {40.0 / 3, 20.0 / 3}, {20, 0}};
  ASSERT_EQ(quadratic.control_points.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(quadratic.control_points[i].x, controls[i].x, 1e-12);
    EXPECT_NEAR(quadratic.control_points[i].y, controls[i].y, 1e-12);
  }
  // The line becomes a cubic too, with its first inner control at 10/3. The two cubics share a
  // joint, so there are 4 + 3 = 7 controls, and the inner knot is repeated three times.
  const auto mixed = std::get<DxfSpline>(entities_of("M 0 0 L 10 0 C 10 10 0 10 0 0 Z")->front().geometry);
  EXPECT_EQ(mixed.flags, 9);
  EXPECT_EQ(mixed.control_points.size(), 7u);
  EXPECT_EQ(mixed.knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}));
  EXPECT_NEAR(mixed.control_points[1].x, 10.0 / 3, 1e-12);
  // Smooth commands mirror the last control point only right after their own kind.
  const auto smooth = std::get<DxfSpline>(entities_of("M 0 0 C 0 10 10 10 10 0 S 20 -10 20 0")->front().geometry);
  EXPECT_NEAR(smooth.control_points[4].y, -10, 1e-12);
  // After the line there is nothing to mirror, so the first control of S is the current point (12,
  // 0), at index 7.
  const auto plain = std::get<DxfSpline>(entities_of("M 0 0 C 0 10 10 10 10 0 L 12 0 S 20 -10 20 0")->front().geometry);
  EXPECT_NEAR(plain.control_points[7].x, 12, 1e-12);
  EXPECT_NEAR(plain.control_points[7].y, 0, 1e-12);
}

TEST(SvgSubpaths, ArcsStayTrueCirclesArcsAndEllipses) {
  const std::string circle = "M 10 0 A 10 10 0 0 1 -10 0 A 10 10 0 0 1 10 0 Z";
  auto arcs = entities_of(circle, Affine2D{1, 0, 0, -1, 0, 0});
  ASSERT_EQ(kinds(*arcs), "ARC ARC");
  // y flipped: the SVG's clockwise-on-screen arc from (10, 0) to (−10, 0) through (0, 10) runs
  // through (0, −10); the entity runs counter-clockwise from the end's angle to the start's.
  const auto& first = std::get<DxfArc>((*arcs)[0].geometry);
  EXPECT_NEAR(first.radius, 10, 1e-12);
  EXPECT_NEAR(first.start_angle, 180, 1e-9);
  EXPECT_NEAR(first.end_angle, 0, 1e-9);

  // A full ellipse segment: a circle stays a CIRCLE under a uniform scale and becomes a full
  // ELLIPSE under scale(1, 0.99).
  SvgSubpath full{{ArcSegment{0, 2 * std::numbers::pi, {5, 5}, {3, 0}, {0, 3}}}, true};
  // Both conversions append to this vector, so the uniform and the uneven scale can be compared in
  // one list.
  std::vector<DxfEntityRecord> out;
  ASSERT_TRUE(convert_svg_subpath(out, full, Affine2D::scaling(2, 2), "L"));
  ASSERT_TRUE(convert_svg_subpath(out, full, Affine2D::scaling(1, 0.99), "L"));
  ASSERT_EQ(kinds(out), "CIRCLE ELLIPSE");
  EXPECT_EQ(std::get<DxfCircle>(out[0].geometry).radius, 6);
  const auto& ellipse = std::get<DxfEllipse>(out[1].geometry);
  EXPECT_EQ(ellipse.start_param, 0);
  EXPECT_EQ(ellipse.end_param, 2 * std::numbers::pi);
  EXPECT_NEAR(ellipse.ratio, 0.99, 1e-12);
  EXPECT_NEAR(ellipse.major_axis.x, 3, 1e-12);
  // A vertical scale of 1e-12 flattens the ellipse to practically a line, which is refused.
  EXPECT_EQ(convert_svg_subpath(out, full, Affine2D{1, 0, 0, 1e-12, 0, 0}, "L").error(), "Degenerate SVG ellipse");

  // The endpoint-to-centre conversion, with radii too small for the chord scaled up.
  const auto half = std::get<DxfArc>(entities_of("M 0 0 A 1 1 0 0 0 10 0 L 0 0 Z")->at(0).geometry);
  // The chord is 10 long, so a radius of 1 grows to 5 and the centre falls on the chord's middle.
  EXPECT_NEAR(half.radius, 5, 1e-12);
  EXPECT_NEAR(half.center.x, 5, 1e-12);
}

// One move and 249,999 lines make exactly 250,000 commands, the most that pass. The unknown letter
// X beyond that also reports the limit, so the count is checked before the letter.
TEST(SvgSubpaths, CommandLimit) {
  std::string d = "M0 0";
  for (int i = 1; i < 250'000; ++i) d += "L1 1";
  EXPECT_TRUE(parse_svg_path_data(d));
  EXPECT_EQ(parse_svg_path_data(d + "L2 2").error(), "SVG path command limit");
  EXPECT_EQ(parse_svg_path_data(d + "X").error(), "SVG path command limit");
}

}  // namespace
}  // namespace brennholt::exchange
