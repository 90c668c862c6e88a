/*
 * Tests modify_shape on small outlines whose results can be worked out by hand: pose, offset,
 * simplification and closing of narrow notches, first alone and then together. The helpers build
 * validated polygons and compare corners regardless of the starting vertex, while LogCapture lets
 * the tests read which steps ran and in what order. One test adds rotation angles and checks the
 * height taken across the strip, and the last calls buffer_polygon directly with non-finite input.
 */
#include "tivver/geometry/modify_shape.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "log_capture.hpp"
#include "tivver/geometry/polygon_buffer.hpp"
#include "tivver/geometry/strip_heights.hpp"

namespace tivver::geometry {
namespace {

using testing::LogCapture;

SimplePolygon polygon(std::vector<Point> points) {
  // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
  auto built = SimplePolygon::try_new(std::move(points));
  EXPECT_TRUE(built) << built.error();
  return std::move(*built);
}

std::vector<Point> sorted(std::vector<Point> points) {
  // Ordering by x and then y gives equal lists for equal corner sets wherever the outline starts.
  // It also hides the direction of the outline, so it suits only checks of corner positions.
  std::sort(points.begin(), points.end(),
            [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  return points;
}

ShapeModifyConfig offset_only(float distance) {
  return ShapeModifyConfig{.simplify_tolerance = {}, .offset = distance, .narrow_concavity_cutoff_limit = {}};
}

// A 10 x 10 square with a slot 2 wide and 8 deep cut from the top, leaving an area of 100 - 16 =
// 84.
const std::vector<Point> kUShape{{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 2}, {4, 2}, {4, 10}, {0, 10}};

TEST(ModifyShape, PoseOnlyWithoutOptions) {
  SimplePolygon square = polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  // Set beforehand so that the test can show the moved shape does not carry it over.
  square.set_surrogate(SPSurrogate{});
  const auto moved = modify_shape(square, {}, DTransformation::create(0, {-1, -1}), ShapeModifyMode::inflate);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->points(), (std::vector<Point>{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}));
  EXPECT_FALSE(moved->has_surrogate());
}

TEST(ModifyShape, ZeroOffsetSkipsBuffering) {
  // Buffering would drop the collinear midpoint; an offset of exactly 0 leaves it.
  const std::vector<Point> with_midpoint{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}};
  const auto result = modify_shape(polygon(with_midpoint), offset_only(0.0f), {}, ShapeModifyMode::inflate);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->points(), with_midpoint);
}

TEST(ModifyShape, RectangleDeflatedIsShrunkOnEverySide) {
  const auto result = modify_shape(polygon({{0, 0}, {100, 0}, {100, 50}, {0, 50}}), offset_only(2.5f),
                                   {}, ShapeModifyMode::deflate);
  ASSERT_TRUE(result);
  // 2.5 comes off each side, so 100 x 50 becomes 95 x 45.
  EXPECT_EQ(sorted(result->points()),
            sorted({{2.5f, 2.5f}, {97.5f, 2.5f}, {97.5f, 47.5f}, {2.5f, 47.5f}}));
}

TEST(ModifyShape, InflateKeepsCornersSharp) {
  const auto square = modify_shape(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), offset_only(1.0f),
                                   {}, ShapeModifyMode::inflate);
  ASSERT_TRUE(square);
  EXPECT_EQ(sorted(square->points()), sorted({{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}));

  // A sharp offset of a triangle is the triangle scaled about its incentre.
  const auto triangle = modify_shape(polygon({{0, 0}, {10, 0}, {0, 10}}), offset_only(1.0f), {},
                                     ShapeModifyMode::inflate);
  ASSERT_TRUE(triangle);
  // The inradius of a right triangle is half of both legs minus the hypotenuse: (20 - 14.142) / 2
  // = 2.929. Moving the sides out by 1 scales the triangle by 3.929 / 2.929 = 1.341, and its area
  // from 50 to about 89.97.
  const float inradius = (10 + 10 - std::sqrt(200.0f)) / 2;
  const float scale = (inradius + 1) / inradius;
  EXPECT_EQ(triangle->vertex_count(), 3u);
  EXPECT_NEAR(triangle->area(), 50 * scale * scale, 1e-3f);

  // A 5-degree spike keeps its tip: the miter reaches 1 / sin(2.5 deg) = 22.9 offsets out.
  const float tan5 = std::tan(5.0f * 3.14159265f / 180.0f);
  const auto spike = modify_shape(polygon({{0, 0}, {100, 0}, {0, 100 * tan5}}), offset_only(1.0f), {},
                                  ShapeModifyMode::inflate);
  ASSERT_TRUE(spike);
  EXPECT_EQ(spike->vertex_count(), 3u);
  // The tip moves along the bisector, which is 2.5 degrees off the x axis, so x grows by 22.93 *
  // cos(2.5 deg) = 22.90, to about 122.90.
  EXPECT_NEAR(spike->bbox().x_max, 100 + 1 / std::sin(2.5f * 3.14159265f / 180.0f) * std::cos(2.5f * 3.14159265f / 180.0f), 1e-2f);
}

TEST(ModifyShape, SplitByDeflationKeepsTheFirstAndWarns) {
  // Two 4 x 4 squares joined by a neck 0.4 wide; shrinking by 0.5 cuts the neck.
  const SimplePolygon dumbbell = polygon({{0, 0}, {4, 0}, {4, 1.8f}, {6, 1.8f}, {6, 0}, {10, 0},
                                          {10, 4}, {6, 4}, {6, 2.2f}, {4, 2.2f}, {4, 4}, {0, 4}});
  LogCapture log;
  const auto result = modify_shape(dumbbell, offset_only(0.5f), {}, ShapeModifyMode::deflate);
  ASSERT_TRUE(result);
  EXPECT_EQ(log.text(), "warning Offset resulted in multiple polygons, taking the first one.\n");
  EXPECT_EQ(result->vertex_count(), 4u);
  // One square is left, with 0.5 off each side: 3 x 3 = 9.
  EXPECT_NEAR(result->area(), 9.0f, 1e-4f);
}

TEST(ModifyShape, OffsetThatLeavesNothingIsAnError) {
  // The square is only 0.5 deep from side to centre, so 0.6 uses it up.
  const auto result = modify_shape(polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), offset_only(0.6f), {},
                                   ShapeModifyMode::deflate);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Offset resulted in an empty polygon");
}

TEST(ModifyShape, ClosesTheSlotOfAUShape) {
  // Mouth 2 wide (diameter 14.14: ratio 0.15 gives 2.12); chain area 8 of 84 (ratio 0.1 gives 8.4).
  const ShapeModifyConfig config{.simplify_tolerance = 0.05f,
                                 .offset = {},
                                 .narrow_concavity_cutoff_limit = NarrowConcavityCutoff{0.15f, 0.1f}};
  LogCapture log;
  const auto result = modify_shape(polygon(kUShape), config, {}, ShapeModifyMode::inflate);
  ASSERT_TRUE(result);
  // The first simplification finds nothing, since filling either inner corner of the slot adds 8
  // of 84, or 9.5%, against a tolerance of 5%. The bridge from (6, 10) to (4, 10) then removes the
  // two bottom vertices of the slot, 8 to 6. Its ends now lie on the straight top side, and the
  // second simplification drops them at no area cost, 6 to 4.
  EXPECT_EQ(result->points(), (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  EXPECT_EQ(log.text(),
            "info [PS] no simplification possible within area change constraints\n"
            "info [PS] [EXPERIMENTAL] closed 1 concavities closer than 15.000% of diameter and "
            "less than 10.000% of area, reducing vertices from 8 to 6\n"
            "info [PS] simplified from 6 to 4 edges with 0.000% area difference\n");
}

TEST(ModifyShape, AStopLeavesTheSlotOpen) {
  const ShapeModifyConfig config{.simplify_tolerance = 0.05f,
                                 .offset = {},
                                 .narrow_concavity_cutoff_limit = NarrowConcavityCutoff{0.15f, 0.1f}};
  LogCapture quiet;
  int polls = 0;
  // Counts the polls and returns false each time, since the incremented count is not below zero.
  const StopCheck never = [&polls] { return ++polls < 0; };
  ASSERT_EQ(modify_shape(polygon(kUShape), config, {}, ShapeModifyMode::inflate, never)->vertex_count(), 4u);
  // Simplification, the bridge search and the second simplification each poll.
  EXPECT_GE(polls, 3);
  const StopCheck at_once = [] { return true; };
  // A stop is not an error: the call still returns a polygon, here with its 8 vertices.
  const auto stopped = modify_shape(polygon(kUShape), config, {}, ShapeModifyMode::inflate, at_once);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->vertex_count(), kUShape.size());
}

TEST(ModifyShape, CutoffNeedsSimplificationAndLeavesConvexContainers) {
  // Limits of the full diameter and the full area, so that size cannot be the reason why the slot
  // stays open.
  const NarrowConcavityCutoff generous{1.0f, 1.0f};
  const auto no_tolerance = modify_shape(
      polygon(kUShape),
      ShapeModifyConfig{.simplify_tolerance = {}, .offset = {}, .narrow_concavity_cutoff_limit = generous},
      {}, ShapeModifyMode::inflate);
  ASSERT_TRUE(no_tolerance);
  EXPECT_EQ(no_tolerance->points(), kUShape);

  const std::vector<Point> container{{0, 0}, {30, 0}, {30, 10}, {0, 10}};
  LogCapture log;
  const auto deflated = modify_shape(
      polygon(container),
      ShapeModifyConfig{.simplify_tolerance = 0.01f, .offset = {}, .narrow_concavity_cutoff_limit = generous},
      {}, ShapeModifyMode::deflate);
  ASSERT_TRUE(deflated);
  EXPECT_EQ(deflated->points(), container);
  // The message about closed concavities carries this word, so its absence shows that no notch was
  // closed.
  EXPECT_EQ(log.text().find("EXPERIMENTAL"), std::string::npos);
}

// The diameter is that of the circle through the vertices, and phase turns the polygon by a
// fraction of one step: 0.25 with 64 sides is a quarter of 5.625 degrees. Angles are computed in
// double and rounded once, on storing.
std::vector<Point> regular_polygon(int sides, double diameter, double phase) {
  std::vector<Point> points;
  for (int i = 0; i < sides; ++i) {
    const double angle = 2 * std::numbers::pi * (i + phase) / sides;
    points.push_back({static_cast<float>(diameter / 2 * std::cos(angle)), static_cast<float>(diameter / 2 * std::sin(angle))});
  }
  return points;
}

// Across the strip an item takes its outline's height and the offset on either side, under
// every rotation it is checked at: simplification and the offset's sharp corners (a diamond's
// tip reaches 4.1 offsets out, each tooth of a comb 3.5) must not add to it. Shapes that
// ignored the strip reached 0.03 to 3.1 further.
TEST(ModifyShape, AnItemTakesAcrossTheStripOnlyTheRoomItNeeds) {
  const float pi = std::numbers::pi_v<float>;
  std::vector<float> free_turns;
  // Sixteen turns of 22.5 degrees, a full circle.
  for (int k = 0; k < 16; ++k) free_turns.push_back(static_cast<float>(k) * pi / 8.0f);
  struct Case {
    std::string label;
    std::vector<Point> outline;
    float offset;
    std::vector<float> angles;
  };
  const std::vector<Point> comb{{0, 0}, {30, 0}, {30, 20}, {27, 30}, {24, 20}, {18, 20}, {15, 30}, {12, 20}, {6, 20}, {3, 30}, {0, 20}};
  const Case cases[] = {
      {"64-gon of 99.99 upright and turned", regular_polygon(64, 99.99, 0.3), 0.0f, {0.0f, pi}},
      {"2,000-gon of 99.99", regular_polygon(2000, 99.99, 0.25), 0.0f, {0.0f, pi}},
      {"64-gon with an offset, turning freely", regular_polygon(64, 95.99, 0.25), 1.0f, free_turns},
      {"diamond", {{5, 0}, {10, 20}, {5, 40}, {0, 20}}, 1.0f, {0.0f}},
      {"comb with three teeth", comb, 1.0f, {0.0f, pi / 2}},
      {"comb turning freely", comb, 1.0f, free_turns},
  };
  LogCapture quiet;
  for (const Case& c : cases) {
    const SimplePolygon outline = polygon(c.outline);
    const ShapeModifyConfig config{.simplify_tolerance = 0.001f,
                                   .offset = c.offset,
                                   .narrow_concavity_cutoff_limit = NarrowConcavityCutoff{0.01f, 0.01f}};
    // The angles passed here are the ones checked below; the limit on height is tested for no
    // others.
    const auto shape = modify_shape(outline, config, {}, ShapeModifyMode::inflate, {}, c.angles);
    ASSERT_TRUE(shape) << c.label << ": " << shape.error();
    for (const float angle : c.angles) {
      // Measured on the original outline, so each simplification or sharp corner that adds height
      // shows up. The upright diamond spans y from 0 to 40 and may take -1 to 41 with its offset
      // of 1, although an uncut sharp tip would reach 44.1.
      const Rect needed = rotated_bbox(outline.points(), angle);
      const Rect taken = rotated_bbox(shape->points(), angle);
      EXPECT_LE(taken.y_max, needed.y_max + c.offset + 1e-5f) << c.label << " at " << angle;
      EXPECT_GE(taken.y_min, needed.y_min - c.offset - 1e-5f) << c.label << " at " << angle;
    }
    if (c.offset > 0.0f) {
      // Cutting tips back to save height must not cut into the outline itself.
      for (const Point& p : c.outline) EXPECT_TRUE(shape->contains_point(p)) << c.label;
    }
  }
}

TEST(PolygonBuffer, RefusesNonFiniteInput) {
  const std::vector<DPoint> ring{{0, 0}, {1, 0}, {1, 1}};
  EXPECT_FALSE(buffer_polygon(ring, std::nan("")));
  EXPECT_FALSE(buffer_polygon(std::vector<DPoint>{{0, 0}, {HUGE_VAL, 0}, {1, 1}}, 1.0));
  // The same ring with a finite distance succeeds, so the refusals above come from the non-finite
  // values.
  const auto grown = buffer_polygon(ring, 0.5);
  ASSERT_TRUE(grown);
  EXPECT_EQ(grown->size(), 1u);
}

}  // namespace
}  // namespace tivver::geometry
