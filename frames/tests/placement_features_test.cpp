/*
 * Checks placement feature detection in two forms: from a JSON request of items, and directly from
 * centrelines, letter outlines and frame bars. For the JSON form, plan_of turns points into a
 * measured plan, the tests splice plans and curves into a request, and plan parses and runs it.
 * The string it returns is either the result JSON or the error text, so success and refusal are
 * compared alike. Corner and hit positions in the results are arc lengths along a plan, not
 * coordinates.
 */
#include "frames/placement_features.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using models::frame_rails::RawRequest;

std::string plan(const std::string& json) {
  // A fresh budget for each call, so the steps one request spends don't count against the next.
  testing::TestBudget t;
  return testing::outcome(plan_placement_features(testing::read_json<RawRequest>(json), t.budget));
}

// A plan along the polyline given, its arc lengths measured.
std::string plan_of(const std::vector<std::pair<double, double>>& points, bool looped = false) {
  // For (0, 0), (10, 0), (10, 10) the distances are 0, 10, 20 and the total 20. std::to_string
  // keeps six decimals, so irrational lengths reach the request slightly rounded.
  std::string pts, ls;
  double arc = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) arc += std::hypot(points[i].first - points[i - 1].first, points[i].second - points[i - 1].second);
    pts += (i ? "," : "") + ("[" + std::to_string(points[i].first) + "," + std::to_string(points[i].second) + "]");
    ls += (i ? "," : "") + std::to_string(arc);
  }
  // A looped plan differs only in its flag: the edge from the last point back to the first is not
  // measured.
  return "[[" + pts + "],[" + ls + "]," + std::to_string(arc) + "," + (looped ? "true" : "false") + ",0," +
         std::to_string(arc) + "]";
}

const std::string kCurve = R"([[[0, 0], [10, 0]], [{"kind": "L", "p": [[0, 0], [10, 0]]}], false, false, false])";

TEST(PlacementFeatures, CornersBendsAndJunctionsPerItem) {
  const std::string ell = plan_of({{0, 0}, {10, 0}, {10, 10}});
  const std::string across = plan_of({{5, -5}, {5, 5}});
  // The bend at (10, 0) lies 10 along the first plan; the second is straight and has no corner.
  // They meet at (5, 0), which is 5 along both, since the second starts at y -5. With the flag
  // true, each plan needs its own curve.
  EXPECT_EQ(plan(R"({"items": [[[)" + ell + "," + across + "], [" + kCurve + "," + kCurve + "], true]]}"),
            R"([{"corners":[[10.0],[]],"curved":[[],[]],"nodes":[{"q":{"x":5.0,"y":0.0},)"
            R"("hits":[{"index":1,"pos":5.0},{"index":0,"pos":5.0}]}]}])");
  // Without features: the nodes, and one empty list per plan.
  EXPECT_EQ(plan(R"({"items": [[[)" + ell + "," + across + R"(], [], false]]})"),
            R"([{"corners":[[],[]],"curved":[[],[]],"nodes":[{"q":{"x":5.0,"y":0.0},)"
            R"("hits":[{"index":1,"pos":5.0},{"index":0,"pos":5.0}]}]}])");
  EXPECT_EQ(plan(R"({"items": []})"), "[]");
}

TEST(PlacementFeatures, Checks) {
  const std::string ell = plan_of({{0, 0}, {10, 0}, {10, 10}});
  const std::string item = "[[" + ell + "], [], false]";
  struct Case {
    std::string request;
    std::string expected;
  };
  // The closing bracket is left off here; the first case adds it.
  std::string many = "[";
  for (int i = 0; i < 10'001; ++i) many += (i ? "," : "") + std::string("[[], [], false]");
  // Near misses show which check answers: a total of 10.000001 against a last distance of 10 is a
  // plan error, while distances of 10.00001 that match their total but not the 10 long edge are a
  // distance error.
  const Case cases[] = {
      {R"({"items": )" + many + "]}", "Placement feature item limit"},
      {R"({"items": [[[)" + ell + "], [" + kCurve + "], false]]}", "Invalid placement feature item"},
      {R"({"items": [[[)" + ell + "], [], true]]}", "Invalid placement feature item"},
      {R"({"items": [[[[[[0, 0], [10, 0]], [0, 10], 10.000001, false, 0, 10]], [], false]]})",
       "Invalid placement feature plan"},
      {R"({"items": [[[[[[0, 0], [10, 0]], [0, 10], 10, false, 0, 1e16]], [], false]]})",
       "Invalid placement feature plan"},
      {R"({"items": [[[[[], [], 0, false, 0, 0]], [], false]]})", "Invalid placement feature plan"},
      {R"({"items": [[[[[[0, 0], [10, 0]], [0, 10.00001], 10.00001, false, 0, 10]], [], false]]})",
       "Invalid placement path distances"},
      {R"({"items": [[[[[[0, 0], [1e10, 0]], [0, 1e10], 1e10, false, 0, 10]], [], false]]})",
       "Invalid placement path distances"},
      {R"({"items": [[[)" + ell + R"(], [[[], [], false, false, false]], true]]})", "Invalid placement curve points"},
      {R"({"items": [[[)" + ell + R"(], [[[[0, 0]], [{"kind": "L", "p": [[0, 0], [1, 0], [2, 0]]}], false, false, false]], true]]})",
       "Invalid placement curve segment"},
      {R"({"items": [[[)" + ell + R"(], [[[[0, 0]], [{"kind": "A", "p": [[0, 0], [1, 0]]}], false, false, false]], true]]})",
       "Invalid placement curve segment"},
      // A bad later item is found before any detection.
      {R"({"items": [)" + item + R"(, [[[[[0, 0]], [1], 1, false, 0, 0]], [], false]]})", "Invalid placement feature plan"},
  };
  // The request is cut to 200 characters because the one with 10,001 items is about 160 kB.
  for (const Case& c : cases) EXPECT_EQ(plan(c.request), c.expected) << c.request.substr(0, 200);
}

TEST(PlacementFeatures, MembersModeFeaturesOnLetterAndBar) {
  // A letter H's centrelines: two stems and a bar; the frame's bar runs along y 100.
  using models::frame_rails::Line;
  // The bar's centreline ends on the stems at (15, 100) and (105, 100), the two points expected.
  // The stems' own ends, at y 0 and 200, lie outside the frame bar, which spans y 80 to 120.
  std::vector<Line> lines{{{{15, 0}, {15, 200}}, {}, true, true, false},
                          {{{105, 0}, {105, 200}}, {}, true, true, false},
                          {{{15, 100}, {105, 100}}, {}, false, false, false}};
  const models::Polylines letter{{{0, 0}, {30, 0}, {30, 85}, {90, 85}, {90, 0}, {120, 0}, {120, 200}, {90, 200},
                                  {90, 115}, {30, 115}, {30, 200}, {0, 200}}};
  const models::Polylines bars{testing::box(-20, 80, 140, 120)};
  testing::TestBudget t;
  auto features = collect_placement_features(lines, letter, bars, {4, 2, 3}, t.budget).value();
  EXPECT_EQ(testing::json_of(features), R"([{"x":15.0,"y":100.0,"anchor":true,"junction":true,"terminal":true},)"
                                        R"({"x":105.0,"y":100.0,"anchor":true,"junction":true,"terminal":true}])");
  // Off the bars: nothing.
  EXPECT_TRUE(collect_placement_features(lines, letter, {testing::box(-20, 0, 140, 20)}, {4, 2, 3}, t.budget)->empty());
}

}  // namespace
}  // namespace brennholt::frames
