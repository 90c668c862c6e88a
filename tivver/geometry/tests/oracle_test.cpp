// Property tests against independent libraries on the benchmark outlines, moved by random
// rigid motions and scalings: Boost.Geometry for validity, area, containment and hulls, GEOS
// for offsets, inscribed circles and overlay areas.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>

#include <boost/geometry.hpp>
#include <geos_c.h>
#include <gtest/gtest.h>

#include "bench_polygons.hpp"
#include "log_capture.hpp"
#include "tivver/geometry/convex_hull.hpp"
#include "tivver/geometry/modify_shape.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/geometry/simplify_shape.hpp"
#include "tivver/geometry/strip_heights.hpp"

namespace tivver::geometry {
namespace {

namespace bg = boost::geometry;
using BoostPoint = bg::model::d2::point_xy<double>;
using BoostPolygon = bg::model::polygon<BoostPoint, false, true>;
using BoostLine = bg::model::linestring<BoostPoint>;

// The Boost type is counterclockwise and closed, so the first point is repeated at the end.
// bg::correct then reverses a clockwise ring, which means a wrong direction in the input cannot be
// noticed through this helper.
BoostPolygon boost_polygon(std::span<const Point> points) {
  BoostPolygon polygon;
  for (const Point& p : points) bg::append(polygon.outer(), BoostPoint(p.x, p.y));
  if (!points.empty()) bg::append(polygon.outer(), BoostPoint(points[0].x, points[0].y));
  bg::correct(polygon);
  return polygon;
}

// The outline as a line: distances to it measure to the boundary, not to the area.
BoostLine boundary_of(const BoostPolygon& polygon) {
  return BoostLine(polygon.outer().begin(), polygon.outer().end());
}

// Rounding bound of the single-precision shoelace sum: each term and each addition rounds.
double area_rounding_bound(std::span<const Point> points) {
  double magnitude = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const Point a = points[k];
    const Point b = points[(k + 1) % points.size()];
    // Absolute values are summed, because rounding errors scale with the size of the terms even
    // where the terms cancel.
    magnitude += std::fabs((double{a.x} - b.x) * (double{a.y} + b.y));
  }
  // 0x1p-23 is the spacing of floats at 1. The count of n + 2 allows for the roundings that build
  // up along the sum, and 0.5 matches the halving in the shoelace formula.
  return 0.5 * magnitude * static_cast<double>(points.size() + 2) * 0x1p-23;
}

// Owns a GEOS context and wraps the geometries it creates. Each Geometry keeps the context handle
// for its deleter, so the Geos object must outlive them; the tests declare it first for that
// reason.
class Geos {
 public:
  struct Deleter {
    GEOSContextHandle_t context;
    void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(context, g); }
  };
  using Geometry = std::unique_ptr<GEOSGeometry, Deleter>;

  Geos() : context_(GEOS_init_r()) {}
  ~Geos() { GEOS_finish_r(context_); }
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  // The ring is closed by writing the first point again, hence size + 1 coordinates. The points
  // must not be empty, since the index is taken modulo their number. GEOS takes over the sequence
  // when making the ring, and the ring when making the polygon, so only the polygon is wrapped.
  Geometry polygon(std::span<const Point> points) const {
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context_, static_cast<unsigned>(points.size() + 1), 2);
    for (std::size_t i = 0; i <= points.size(); ++i) {
      const Point p = points[i % points.size()];
      GEOSCoordSeq_setXY_r(context_, sequence, static_cast<unsigned>(i), p.x, p.y);
    }
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(context_, sequence);
    return wrap(GEOSGeom_createPolygon_r(context_, shell, nullptr, 0));
  }

  // Sharp (mitred) joins, as the engine's offset.
  Geometry buffer(const GEOSGeometry* g, double distance) const {
    // A negative distance shrinks the shape. The mitre limit of 1e9 keeps even very sharp corners
    // from being cut off.
    return wrap(GEOSBufferWithStyle_r(context_, g, distance, 8, GEOSBUF_CAP_FLAT,
                                      GEOSBUF_JOIN_MITRE, 1e9));
  }

  // Round joins: every point within the distance.
  Geometry round_buffer(const GEOSGeometry* g, double distance) const {
    // A quarter circle is drawn with 16 segments, so the arcs run slightly inside the true circle.
    return wrap(GEOSBufferWithStyle_r(context_, g, distance, 16, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 1.0));
  }

  Geometry difference(const GEOSGeometry* a, const GEOSGeometry* b) const {
    return wrap(GEOSDifference_r(context_, a, b));
  }

  double area(const GEOSGeometry* g) const {
    double value = 0;
    GEOSArea_r(context_, g, &value);
    return value;
  }

  // Areas of the polygons of a polygon or multi-polygon, each without its holes.
  std::vector<double> exterior_areas(const GEOSGeometry* g) const {
    std::vector<double> areas;
    const int count = GEOSGetNumGeometries_r(context_, g);
    for (int i = 0; i < count; ++i) {
      const GEOSGeometry* part = GEOSGetGeometryN_r(context_, g, i);
      // Skipping empty parts makes a fully consumed shape give an empty list, which the offset
      // test reads as nothing left.
      if (GEOSisEmpty_r(context_, part)) continue;
      // The exterior ring still belongs to its part, while the new polygon takes ownership of what
      // it is given, so the ring has to be cloned.
      GEOSGeometry* ring = GEOSGeom_clone_r(context_, GEOSGetExteriorRing_r(context_, part));
      const Geometry shell = wrap(GEOSGeom_createPolygon_r(context_, ring, nullptr, 0));
      areas.push_back(area(shell.get()));
    }
    return areas;
  }

  double inscribed_radius(const GEOSGeometry* g, double tolerance) const {
    // GEOS returns a line from the centre of the circle to a nearest boundary point, so its length
    // is the radius.
    const Geometry line = wrap(GEOSMaximumInscribedCircle_r(context_, g, tolerance));
    double length = 0;
    GEOSLength_r(context_, line.get(), &length);
    return length;
  }

 private:
  Geometry wrap(GEOSGeometry* g) const { return Geometry(g, Deleter{context_}); }
  GEOSContextHandle_t context_;
};

// The outlines moved by a random rotation, translation and scale, several times each.
std::vector<testing::BenchPolygon> moved_bench_polygons(unsigned copies) {
  std::vector<testing::BenchPolygon> result;
  // A fixed seed, so that a failure can be reproduced under the same polygon name.
  std::mt19937 random(20240611);
  std::uniform_real_distribution<float> angle(-std::numbers::pi_v<float>, std::numbers::pi_v<float>);
  std::uniform_real_distribution<float> shift(-500, 500);
  std::uniform_real_distribution<float> log_scale(-2, 2);
  for (const testing::BenchPolygon& original : testing::load_bench_polygons()) {
    // The unmoved outline goes in first, so 3 copies give 4 polygons for each original.
    result.push_back(original);
    for (unsigned copy = 0; copy < copies; ++copy) {
      const float a = angle(random);
      // Drawn on a log scale, so shrinking and growing are equally likely: factors run from
      // exp(-2) = 0.14 to exp(2) = 7.4.
      const float s = std::exp(log_scale(random));
      const Point t{shift(random), shift(random)};
      testing::BenchPolygon moved{original.name + " copy " + std::to_string(copy), {}};
      for (const Point& p : original.points) {
        // Rotated about the origin, then scaled, then shifted, so the shift is not scaled.
        moved.points.push_back({(p.x * std::cos(a) - p.y * std::sin(a)) * s + t.x,
                                (p.x * std::sin(a) + p.y * std::cos(a)) * s + t.y});
      }
      result.push_back(std::move(moved));
    }
  }
  return result;
}

class OracleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    polygons_ = moved_bench_polygons(3);
    // Without outlines the loops in the tests would have nothing to check, so the tests are
    // reported as skipped rather than passed.
    if (polygons_.empty()) GTEST_SKIP() << "benchmark instances not found";
  }
  std::vector<testing::BenchPolygon> polygons_;
};

// Orientation of c against the line a-b, in double.
double orientation(Point a, Point b, Point c) {
  // Twice the signed area of the triangle a, b, c: positive when c is to the left of a-b. Widening
  // one operand first makes each subtraction happen in double.
  return (double{b.x} - a.x) * (double{c.y} - a.y) - (double{b.y} - a.y) * (double{c.x} - a.x);
}

// Whether two segments either clearly cross or clearly keep apart, so that single and double
// precision must agree about them.
bool clearly_decided(Point a, Point b, Point c, Point d, double eps) {
  const double o1 = orientation(a, b, c);
  const double o2 = orientation(a, b, d);
  const double o3 = orientation(c, d, a);
  const double o4 = orientation(c, d, b);
  // Each endpoint must be clearly off the line through the other segment. The value is an area, so
  // eps is one as well.
  const bool all_clear = std::min({std::fabs(o1), std::fabs(o2), std::fabs(o3), std::fabs(o4)}) > eps;
  if (all_clear) return true;
  // Near-collinear but far apart along the line is decided too.
  const auto span = [](Point p, Point q) { return std::pair(std::min(p.x, q.x), std::max(p.x, q.x)); };
  const auto spany = [](Point p, Point q) { return std::pair(std::min(p.y, q.y), std::max(p.y, q.y)); };
  // The widest gap between the bounding boxes of the two segments along x or y; negative when the
  // boxes overlap in both.
  const double gap = std::max({span(c, d).first - span(a, b).second, span(a, b).first - span(c, d).second,
                               spany(c, d).first - spany(a, b).second, spany(a, b).first - spany(c, d).second});
  // The root turns the area bound back into a length: with eps = 1e-6 * size * size, the gap must
  // exceed 1e-6 of the size.
  return gap > 1e-3 * std::sqrt(eps);
}

// Whether each pair of edges that are not neighbours is clearly decided. The points must not be
// empty, because the bounding rectangle is dereferenced unchecked.
bool robustly_decidable(std::span<const Point> points) {
  const std::size_t n = points.size();
  const Rect box = *bounding_rect(points);
  const double size = std::max(box.width(), box.height());
  // Scales with the square of the size, so the verdict does not depend on the scale of the
  // outline: for a box 100 wide, eps is 0.01.
  const double eps = 1e-6 * size * size;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 2; j < n; ++j) {
      // The first and the last edge share point 0 and count as neighbours.
      if (i == 0 && j == n - 1) continue;
      if (!clearly_decided(points[i], points[(i + 1) % n], points[j], points[(j + 1) % n], eps)) return false;
    }
  }
  return true;
}

TEST_F(OracleTest, ValidityAgreesWithBoost) {
  std::mt19937 random(5);
  std::size_t compared_invalid = 0;
  for (const auto& polygon : polygons_) {
    // The outline as loaded must pass both libraries before changed versions of it are compared.
    const auto built = SimplePolygon::try_new(polygon.points);
    ASSERT_TRUE(built) << polygon.name << ": " << built.error();
    ASSERT_TRUE(bg::is_valid(boost_polygon(polygon.points))) << polygon.name;

    // Moving one vertex somewhere in the box often makes the outline cross itself.
    const Rect box = built->bbox();
    std::uniform_real_distribution<float> x(box.x_min, box.x_max);
    std::uniform_real_distribution<float> y(box.y_min, box.y_max);
    for (int trial = 0; trial < 5; ++trial) {
      std::vector<Point> changed = polygon.points;
      changed[random() % changed.size()] = {x(random), y(random)};
      // Outlines that nearly touch themselves are left out, since the two precisions may rightly
      // disagree on them.
      if (!robustly_decidable(changed)) continue;
      const bool ours = SimplePolygon::try_new(changed).has_value();
      const bool oracle = bg::is_valid(boost_polygon(changed));
      EXPECT_EQ(ours, oracle) << polygon.name << " trial " << trial;
      compared_invalid += oracle ? 0 : 1;
    }
  }
  // Guards against a run that compares hardly any invalid outlines and so would prove little about
  // rejecting them.
  EXPECT_GT(compared_invalid, 100u);
}

TEST_F(OracleTest, AreaAndDiameterAgree) {
  for (const auto& polygon : polygons_) {
    const SimplePolygon ours = *SimplePolygon::try_new(polygon.points);
    const double area = bg::area(boost_polygon(polygon.points));
    // The allowance is computed from the outline's own coordinates, because a small shape far from
    // the origin loses more of its area to rounding than one near it.
    EXPECT_NEAR(ours.area(), area, area_rounding_bound(polygon.points)) << polygon.name;

    double diameter = 0;
    // The farthest pair is found by trying each pair of vertices in double, with no hull involved.
    for (const Point& a : polygon.points) {
      for (const Point& b : polygon.points) {
        diameter = std::max(diameter, std::hypot(double{a.x} - b.x, double{a.y} - b.y));
      }
    }
    EXPECT_NEAR(ours.diameter(), diameter, 1e-6 * diameter) << polygon.name;
  }
}

TEST_F(OracleTest, ContainmentAgreesAwayFromTheBoundary) {
  std::mt19937 random(11);
  std::size_t inside = 0;
  for (const auto& polygon : polygons_) {
    const SimplePolygon ours = *SimplePolygon::try_new(polygon.points);
    const BoostPolygon theirs = boost_polygon(polygon.points);
    const Rect box = ours.bbox();
    // The sampled box is a tenth larger on each side, so points beyond the bounding box are tried
    // too.
    std::uniform_real_distribution<float> x(box.x_min - 0.1f * box.width(), box.x_max + 0.1f * box.width());
    std::uniform_real_distribution<float> y(box.y_min - 0.1f * box.height(), box.y_max + 0.1f * box.height());
    for (int trial = 0; trial < 60; ++trial) {
      const Point p{x(random), y(random)};
      const BoostPoint q(p.x, p.y);
      // Near the boundary the tolerant comparisons of one library and the exact ones of the other
      // can differ, so points closer than 1e-4 of the diameter are passed over. The distance goes
      // to the outline as a line, as a point inside the polygon would have distance 0 to the area.
      if (bg::distance(q, boundary_of(theirs)) < 1e-4 * ours.diameter()) continue;
      const bool expected = bg::within(q, theirs);
      EXPECT_EQ(ours.contains_point(p), expected) << polygon.name << " at " << p.x << "," << p.y;
      inside += expected ? 1 : 0;
    }
  }
  // More than 10 of the 60 trials per polygon, on average, must fall inside, so that both answers
  // are exercised.
  EXPECT_GT(inside, polygons_.size() * 10);
}

TEST_F(OracleTest, HullAgrees) {
  for (const auto& polygon : polygons_) {
    const std::vector<Point> hull = convex_hull(polygon.points);
    for (const Point& p : hull) {
      // Hull vertices must be exact input points, so an equality search without tolerance is
      // enough.
      EXPECT_NE(std::find(polygon.points.begin(), polygon.points.end(), p), polygon.points.end());
    }
    BoostPolygon theirs;
    bg::convex_hull(boost_polygon(polygon.points), theirs);
    const double area = bg::area(theirs);
    // Areas are compared rather than vertex lists, which could differ in their start or in
    // collinear points.
    EXPECT_NEAR(bg::area(boost_polygon(hull)), area, 1e-6 * area)
        << polygon.name << ": " << points_debug_text(polygon.points) << " gives "
        << points_debug_text(hull);
    // Needed separately, because boost_polygon turns a clockwise hull round before its area is
    // measured.
    EXPECT_GT(oriented_area(hull), 0.0f) << polygon.name;
  }
}

TEST_F(OracleTest, PoleIsInsideAndNearTheLargestInscribedCircle) {
  const Geos geos;
  for (const auto& polygon : polygons_) {
    const SimplePolygon ours = *SimplePolygon::try_new(polygon.points);
    const BoostPolygon theirs = boost_polygon(polygon.points);
    const Circle pole = ours.poi();
    const BoostPoint centre(pole.center.x, pole.center.y);
    ASSERT_TRUE(bg::within(centre, theirs)) << polygon.name;
    // The true clearance of the reported centre. It checks the radius on its own, apart from
    // whether a larger circle exists.
    const double boundary = bg::distance(centre, boundary_of(theirs));
    EXPECT_NEAR(pole.radius, boundary, 1e-4 * ours.diameter()) << polygon.name;

    // The search visits every depth-10 cell that could beat it, so it misses the optimum by
    // at most half the diagonal of such a cell.
    const Rect square = square_around(ours.bbox());
    // Ten halvings divide each side by 1024. A square 1024 wide has cells 1 wide at the last
    // depth, with a half diagonal of 0.71.
    const double cell_half_diagonal = square.width() / 1024.0 * std::numbers::sqrt2 / 2;
    // GEOS searches to a tolerance of its own, 1e-3 of the diameter here; the slack of 2e-3 below
    // leaves room for it.
    const double optimum = geos.inscribed_radius(geos.polygon(polygon.points).get(), 1e-3 * ours.diameter());
    EXPECT_GE(pole.radius, optimum - cell_half_diagonal - 2e-3 * ours.diameter()) << polygon.name;
  }
}

TEST_F(OracleTest, OffsetAreasAgreeWithGeos) {
  const Geos geos;
  testing::LogCapture quiet;
  for (const auto& polygon : polygons_) {
    const SimplePolygon shape = *SimplePolygon::try_new(polygon.points);
    const auto input = geos.polygon(shape.points());
    // The sign picks the mode. modify_shape gets a positive distance together with a mode, while
    // GEOS gets the signed distance.
    for (const float fraction : {0.01f, 0.05f, -0.02f, -0.1f}) {
      const float distance = std::fabs(fraction) * shape.diameter();
      const ShapeModifyMode mode = fraction > 0 ? ShapeModifyMode::inflate : ShapeModifyMode::deflate;
      const auto ours = modify_shape(shape, {.simplify_tolerance = {}, .offset = distance, .narrow_concavity_cutoff_limit = {}},
                                     {}, mode);
      const std::vector<double> expected = geos.exterior_areas(geos.buffer(input.get(), fraction > 0 ? distance : -distance).get());
      // When GEOS has nothing left, modify_shape must fail with its own message instead of
      // returning a sliver.
      if (expected.empty()) {
        ASSERT_FALSE(ours) << polygon.name;
        EXPECT_EQ(ours.error(), "Offset resulted in an empty polygon");
        continue;
      }
      ASSERT_TRUE(ours) << polygon.name << " by " << fraction << ": " << ours.error();
      // Our outline is rounded to single precision: each vertex moves by up to an ulp of the
      // largest coordinate, which changes the area by up to perimeter x ulp.
      const Rect box = ours->bbox();
      const double ulp = std::max({std::fabs(box.x_min), std::fabs(box.x_max), std::fabs(box.y_min),
                                   std::fabs(box.y_max)}) * 0x1p-23;
      // Three allowances are added: one relative to the area, one for vertices moved by rounding
      // along the outline, and one for the float area sum itself. The perimeter is overestimated
      // as twice that of the bounding box.
      const double tolerance = 1e-5 * ours->area() + 4 * (box.width() + box.height()) * ulp +
                               area_rounding_bound(ours->points());
      // Shrinking can split the shape, and modify_shape keeps one part whose place in the GEOS
      // order is unknown, so a match with one of the parts is enough.
      const bool matches_a_part = std::any_of(expected.begin(), expected.end(), [&](double area) {
        return std::fabs(ours->area() - area) <= tolerance;
      });
      EXPECT_TRUE(matches_a_part) << polygon.name << " by " << fraction << ": " << ours->area()
                                  << " vs " << expected.front();
    }
  }
}

// Inflation may only add area and deflation may only remove it. The total area alone cannot show
// this, since a gain in one place could hide a loss in another, so the differences are measured by
// overlay.
TEST_F(OracleTest, SimplificationStaysOnItsSide) {
  const Geos geos;
  testing::LogCapture quiet;
  for (const auto& polygon : polygons_) {
    const SimplePolygon shape = *SimplePolygon::try_new(polygon.points);
    const auto input = geos.polygon(shape.points());
    for (const float tolerance : {0.01f, 0.1f}) {
      const SimplePolygon grown = simplify_shape(shape, ShapeModifyMode::inflate, tolerance);
      const SimplePolygon shrunk = simplify_shape(shape, ShapeModifyMode::deflate, tolerance);
      // Relative growth: an area going from 100 to 105 gives 0.05. The extra 1e-5 covers float
      // rounding in the two areas.
      EXPECT_LE(grown.area() / shape.area() - 1, tolerance + 1e-5f) << polygon.name;
      EXPECT_LE(1 - shrunk.area() / shape.area(), tolerance + 1e-5f) << polygon.name;
      EXPECT_TRUE(bg::is_valid(boost_polygon(grown.points()))) << polygon.name;
      EXPECT_TRUE(bg::is_valid(boost_polygon(shrunk.points()))) << polygon.name;
      // The part of the original that the grown shape fails to cover; the next line measures what
      // the shrunk shape has outside the original.
      const double lost = geos.area(geos.difference(input.get(), geos.polygon(grown.points()).get()).get());
      const double added = geos.area(geos.difference(geos.polygon(shrunk.points()).get(), input.get()).get());
      EXPECT_LE(lost, 1e-5 * shape.area()) << polygon.name << " inflate " << tolerance;
      EXPECT_LE(added, 1e-5 * shape.area()) << polygon.name << " deflate " << tolerance;
    }
  }
}

// Runs simplification, offset and notch closing together, where a fault in how one step feeds the
// next would appear even if each works alone.
TEST_F(OracleTest, ModifiedItemsCoverTheirOutline) {
  const Geos geos;
  testing::LogCapture quiet;
  const ShapeModifyConfig item_config{.simplify_tolerance = 0.001f,
                                      .offset = 0.5f,
                                      .narrow_concavity_cutoff_limit = NarrowConcavityCutoff{0.05f, 0.01f}};
  for (const auto& polygon : polygons_) {
    const SimplePolygon shape = *SimplePolygon::try_new(polygon.points);
    const auto modified = modify_shape(shape, item_config, {}, ShapeModifyMode::inflate);
    ASSERT_TRUE(modified) << polygon.name << ": " << modified.error();
    EXPECT_TRUE(bg::is_valid(boost_polygon(modified->points()))) << polygon.name;
    // With an offset outwards the outline should lie well within the result, so the bound only
    // leaves room for overlay rounding.
    const double lost = geos.area(
        geos.difference(geos.polygon(shape.points()).get(), geos.polygon(modified->points()).get()).get());
    EXPECT_LE(lost, 1e-5 * shape.area()) << polygon.name;
  }
}

// Turning freely, an item is checked against the strip under 16 rotations. Under each, its
// internal shape spans no more height than its outline grown round by the offset, and it
// still covers that grown outline, so that the separation holds.
TEST_F(OracleTest, ItemsTakeAcrossTheStripOnlyTheRoomTheirOutlineNeeds) {
  const Geos geos;
  testing::LogCapture quiet;
  std::vector<float> angles;
  for (int k = 0; k < 16; ++k) angles.push_back(static_cast<float>(k) * std::numbers::pi_v<float> / 8.0f);
  for (const auto& polygon : polygons_) {
    const SimplePolygon shape = *SimplePolygon::try_new(polygon.points);
    // Tied to the diameter, because the outlines differ widely in scale and a fixed offset would
    // dwarf the small ones.
    const float offset = 0.01f * shape.diameter();
    const ShapeModifyConfig config{.simplify_tolerance = 0.001f,
                                   .offset = offset,
                                   .narrow_concavity_cutoff_limit = NarrowConcavityCutoff{0.05f, 0.01f}};
    const auto modified = modify_shape(shape, config, {}, ShapeModifyMode::inflate, {}, angles);
    ASSERT_TRUE(modified) << polygon.name << ": " << modified.error();
    EXPECT_TRUE(bg::is_valid(boost_polygon(modified->points()))) << polygon.name;
    // Each vertex of the single-precision outline may lie an ulp inside.
    const Rect box = modified->bbox();
    // Spacing of floats at the largest coordinate, rounded up: for a coordinate of 500 this is
    // about 0.00006.
    const float ulp = std::max({std::fabs(box.x_min), std::fabs(box.x_max), std::fabs(box.y_min), std::fabs(box.y_max)}) * 0x1p-23f;
    double perimeter = 0;
    // A vertex moved inwards by one ulp uncovers a strip along its edges, so the allowed loss
    // grows with the perimeter.
    for (const Edge& edge : modified->edges()) perimeter += std::hypot(double{edge.end.x} - edge.start.x, double{edge.end.y} - edge.start.y);
    // Compared with the round buffer, not the sharp one. Tips may be cut back to save height, but
    // each point within the offset of the outline must remain covered.
    const double lost = geos.area(geos.difference(geos.round_buffer(geos.polygon(shape.points()).get(), offset).get(),
                                                  geos.polygon(modified->points()).get())
                                      .get());
    EXPECT_LE(lost, 1e-5 * shape.area() + 2 * perimeter * ulp) << polygon.name;
    for (const float angle : angles) {
      const Rect needed = rotated_bbox(shape.points(), angle);
      const Rect taken = rotated_bbox(modified->points(), angle);
      // The height a round buffer needs at this angle is the outline's own height plus the offset
      // at both ends; 8 ulps cover rounding in the shape and in its rotation.
      EXPECT_LE(taken.y_max, needed.y_max + offset + 8 * ulp) << polygon.name << " at " << angle;
      EXPECT_GE(taken.y_min, needed.y_min - offset - 8 * ulp) << polygon.name << " at " << angle;
    }
  }
}

}  // namespace
}  // namespace tivver::geometry
