#include "frames/rail_candidates.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using models::frame_rails::CandidatePart;
using testing::box;
using testing::json_of;

CandidatePart part_of(Rings polys) {
  double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
  for (const Point& p : polys[0]) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  return {{x0, y0, x1 - x0, y1 - y0}, std::move(polys)};
}

Line straight(std::vector<Point> points, bool start_end = false, bool end_end = false) {
  Line line{points, {}, start_end, end_end, false};
  for (std::size_t i = 0; i + 1 < points.size(); ++i) line.segments.push_back({"L", {points[i], points[i + 1]}});
  return line;
}

// Ø4, edge 2, step 100, profile 40 (band ±17), frame edge 3, minimum 10.
CandidateRequest settings(double profile = 40) { return {{}, {}, 4, 2, 100, profile, 3, 10}; }

Row candidates(const CandidateGroup& group, double y, const CandidateRequest& request = settings()) {
  testing::TestBudget t;
  return generate_frame_candidates(group, index_group_parts(group), {y, -1000, 1000}, request, t.budget).value();
}

TEST(RailCandidates, AStrokeAcrossTheAxisIsValidOnlyWhereEveryCopyHoldsIt) {
  const CandidatePart letter = part_of({box(0, 0, 30, 200)});
  const CandidateGroup group{letter, {letter}, {straight({{15, 0}, {15, 200}})}};
  EXPECT_EQ(json_of(candidates(group, 100)), R"({"points":[{"x":15.0,"y":100.0,"terminal":true}],"extra":[]})");
  // A copy whose counter lies where the crossing maps to: no point for the group there.
  CandidateGroup with_copy = group;
  with_copy.parts.push_back(part_of({box(100, 0, 130, 200), box(105, 60, 125, 140)}));
  EXPECT_EQ(json_of(candidates(with_copy, 100)), R"({"points":[],"extra":[]})");
  // A profile too narrow for the hole: an empty row.
  EXPECT_EQ(json_of(candidates(group, 100, settings(5))), R"({"points":[],"extra":[]})");
}

TEST(RailCandidates, AStrokeAlongTheAxisIsFilled) {
  const CandidatePart bar = part_of({box(0, 80, 300, 120)});
  const CandidateGroup group{bar, {bar}, {straight({{0, 100}, {300, 100}})}};
  const Row row = candidates(group, 100);
  // Valid from 6 to 294 (4.1 mm from the ends): ends anchored, the rest about `step` apart.
  EXPECT_EQ(json_of(row.points), R"([{"x":6.0,"y":100.0,"anchor":true,"terminal":true},)"
                                 R"({"x":150.0,"y":100.0,"anchor":false,"terminal":false},)"
                                 R"({"x":294.0,"y":100.0,"anchor":true,"terminal":true}])");
  ASSERT_EQ(row.extra.size(), 29u);  // 28 at the minimum spacing, and the middle
  EXPECT_EQ(json_of(row.extra.back()), R"({"x":150.0,"y":100.0,"terminal":false})");
  EXPECT_NEAR(row.extra[1].x - row.extra[0].x, 288.0 / 29, 1e-9);
}

TEST(RailCandidates, FreeEndsAnchorTheNearestCrossingOrThemselves) {
  // The stroke ends 3 mm past the axis (profile 20: band ±7); extended to the outline first.
  const CandidatePart letter = part_of({box(0, 0, 30, 110)});
  const CandidateGroup group{letter, {letter}, {straight({{15, 0}, {15, 103}}, false, true)}};
  EXPECT_EQ(json_of(candidates(group, 100, settings(20)).points),
            R"([{"x":15.0,"y":100.0,"anchor":true,"freeEnd":true,"terminal":true}])");
  // A stroke that dips into the band without reaching the axis (Ø1, no edges: band ±9.4):
  // its point nearest the axis is an off-axis candidate, and its free end anchors itself.
  const CandidatePart low = part_of({box(0, 0, 30, 97)});
  const CandidateGroup dipping{low, {low}, {straight({{15, 10}, {15, 95}}, false, true)}};
  EXPECT_EQ(json_of(candidates(dipping, 100, {{}, {}, 1, 0, 100, 20, 0, 10}).points),
            R"([{"x":15.0,"y":96.0,"offAxis":true,"terminal":true},)"
            R"({"x":15.0,"y":95.0,"anchor":true,"endDistance":0.0,"freeEnd":true,"terminal":true}])");
}

TEST(RailCandidates, CloseCandidatesMerge) {
  testing::TestBudget t;
  auto merged = merge_close_candidates(testing::points(R"([{"x": 0, "y": 0, "terminal": true},
      {"x": 0.04, "y": 0, "anchor": true, "endDistance": 2}, {"x": 0.06, "y": 0}, {"x": 0.1, "y": 0, "freeEnd": true}])"),
                                       t.budget)
                    .value();
  EXPECT_EQ(json_of(merged), R"([{"x":0.0,"y":0.0,"anchor":true,"terminal":true},{"x":0.06,"y":0.0,"freeEnd":true}])");
}

TEST(RailCandidates, AxisCrossingsAndSpans) {
  testing::TestBudget t;
  // A vertex on the axis, shared by two edges: two crossings (merged later into one).
  auto vertex = rail_axis_crossings(straight({{0, 90}, {5, 100}, {10, 90}}), 100, 0.4, t.budget).value();
  EXPECT_EQ(vertex.points.size(), 2u);
  // An "L" segment along the axis is a span; its polyline edges are not crossings.
  auto along = rail_axis_crossings(straight({{0, 100.2}, {50, 99.9}, {60, 99.9}}), 100, 0.4, t.budget).value();
  EXPECT_TRUE(along.points.empty());
  ASSERT_EQ(along.spans.size(), 1u);
  EXPECT_EQ(along.spans[0].x0, 0);
  EXPECT_EQ(along.spans[0].x1, 60);
}

}  // namespace
}  // namespace brennholt::frames
