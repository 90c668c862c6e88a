/*
 * Checks how rails, side posts, braces and overhangs are turned into bars, connection axes and one
 * united outline. Requests are a set of defaults with some fields replaced, and the answer is
 * parsed back into JSON so that single keys can be compared. Failures come back as an object with
 * an error key, which lets one table hold both accepted and refused requests.
 */
#include "frames/frame_shape.hpp"

#include <gtest/gtest.h>

#include "frames/frame_geometry.hpp"
#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using models::frame_rails::GeometryRequest;

// The shape request around `fields`, which may replace the defaults.
std::string shape(const std::string& fields = "") {
  // With rows at 0 and 100 and width 20, the rails cover y from -10 to 10 and from 90 to 110, so
  // their inner faces lie at 10 and 90.
  nlohmann::json request = {{"action", "shape"},     {"bounds", {0, 0, 200, 60}}, {"rows", {0, 100}},
                            {"width", 20},           {"extension", 0},             {"braces", nlohmann::json::array()},
                            {"overhangs", nlohmann::json::array()}, {"sides", nlohmann::json::object()}};
  // Replacement is by whole top-level key: new bounds or sides must be given complete, as nothing
  // is merged inside them.
  if (!fields.empty()) request.update(nlohmann::json::parse(fields));
  return request.dump();
}

// The answer as JSON, or {"error": text}.
nlohmann::json geometry(const std::string& request) {
  testing::TestBudget t;
  auto answer = build_frame_geometry(testing::read_json<GeometryRequest>(request), t.budget);
  if (!answer) return {{"error", answer.error()}};
  return nlohmann::json::parse(*answer);
}

// An answer without an error key reads as "ok", the word the table of checks uses for accepted
// requests.
std::string error_of(const std::string& request) { return geometry(request).value("error", "ok"); }

TEST(FrameShape, RailsPostsAndTheirUnion) {
  auto frame = geometry(shape());
  ASSERT_FALSE(frame.contains("error")) << frame;
  EXPECT_EQ(frame["connectionIds"], nlohmann::json({"side-left", "side-right"}));
  // Two rails come first, then the two posts. The left post's bar fills only the space between the
  // inner faces, y 10 to 90, while its connection runs from rail axis to rail axis, 0 to 100.
  ASSERT_EQ(frame["bars"].size(), 4u);
  EXPECT_EQ(frame["bars"][2], nlohmann::json::parse(R"([{"x":0.0,"y":10.0},{"x":20.0,"y":10.0},)"
                                                    R"({"x":20.0,"y":90.0},{"x":0.0,"y":90.0}])"));
  EXPECT_EQ(frame["connections"][0], nlohmann::json::parse(R"([{"x":10.0,"y":0.0},{"x":10.0,"y":100.0}])"));
  EXPECT_EQ(frame["railEnds"], nlohmann::json::parse(R"([{"left":0.0,"right":200.0},{"left":0.0,"right":200.0}])"));
  // A closed frame: its outline first, the window as a hole.
  ASSERT_EQ(frame["polys"].size(), 2u);
  // Half the width is added beyond each outer row: 0 - 10 = -10 at the top, and 100 + 20 = 120 in
  // height.
  EXPECT_EQ(frame["bounds"], nlohmann::json::parse(R"({"x":0.0,"y":-10.0,"width":200.0,"height":120.0})"));
  EXPECT_EQ(frame["polys"][1].size(), 4u);
  EXPECT_EQ(frame["rows"], nlohmann::json({0.0, 100.0}));
  EXPECT_EQ(frame["sides"], nlohmann::json::object());

  auto open = geometry(shape(R"({"sides": {"left": false, "right": false, "note": 1}})"));
  EXPECT_TRUE(open["connections"].empty());
  EXPECT_EQ(open["bars"].size(), 2u);
  EXPECT_EQ(open["polys"].size(), 2u);  // two separate rails
  EXPECT_EQ(open["sides"]["note"], 1);
  // Only a literal false leaves a post out; 0 and null keep it.
  EXPECT_EQ(geometry(shape(R"({"sides": {"left": 0, "right": null}})"))["connections"].size(), 2u);
}

TEST(FrameShape, BracesAndOverhangsTravelWithTheirKeys) {
  // A null id is accepted and travels through to connectionIds, whereas a brace with no id key at
  // all is an error in the checks below.
  auto frame = geometry(shape(R"({"sides": {"left": false}, "braces": [{"topX": 50, "bottomX": 150, "id": null,
      "structural": true}], "overhangs": [{"poly": [[60, -40], {"x": 80, "y": -40, "z": 3}, [80, -10], [60, -10]],
      "owner": 4}]})"));
  ASSERT_FALSE(frame.contains("error")) << frame;
  EXPECT_EQ(frame["connectionIds"], nlohmann::json::parse(R"(["side-right", null])"));
  // Two rails, the right post and the brace, then one overhang. The order matters: the brace is
  // read from index 3 below.
  ASSERT_EQ(frame["bars"].size(), 2u + 2 + 1);
  // The slanted brace ends in horizontal edges on the inner faces, 2s wide.
  const auto& brace = frame["bars"][3];
  EXPECT_DOUBLE_EQ(brace[0]["y"].get<double>(), 10);
  // The brace moves 100 sideways over a height of 100, so its horizontal edge is wider than the
  // profile: 2 * 141.42 * 10 / 100 is about 28.28 instead of 20.
  EXPECT_NEAR(brace[1]["x"].get<double>() - brace[0]["x"].get<double>(), 2 * std::hypot(100.0, 100.0) * 10 / 100, 1e-9);
  EXPECT_EQ(frame["braces"][0]["structural"], true);
  EXPECT_EQ(frame["overhangs"][0]["owner"], 4);
}

TEST(FrameShape, Checks) {
  struct Case {
    std::string fields;
    std::string expected;
  };
  nlohmann::json hundred = nlohmann::json::array(), hundred_one;
  // One hundred braces are accepted and one more is refused. They all stand at the same x, so
  // coinciding braces are allowed.
  for (int i = 0; i < 100; ++i) hundred.push_back({{"topX", 100}, {"bottomX", 100}, {"id", i}});
  hundred_one = hundred;
  hundred_one.push_back(hundred[0]);
  nlohmann::json overhangs = nlohmann::json::array();
  // Each overhang is a proper triangle, so it is the count of 501 that gets the request refused.
  for (int i = 0; i < 501; ++i) overhangs.push_back({{"poly", {{0, 0}, {1, 0}, {1, 1}}}});
  // Many rows sit on either side of a limit. Width is accepted at 1 and 200 and refused at 0.999
  // and 200.001. Rails must be about twice the width long: at width 20, an end at 39.9999995 still
  // passes as 40. A single pair of ends for two rows gets the same text as a rail that is too
  // short.
  const Case cases[] = {
      {R"({"width": 1, "bounds": [0, 0, 10, 10], "extension": 0})", "ok"},
      {R"({"width": 200, "bounds": [0, 0, 400, 10], "rows": [0, 300]})", "ok"},
      {R"({"width": 0.999})", "Invalid frame geometry request"},
      {R"({"width": 200.001})", "Invalid frame geometry request"},
      {R"({"rows": [100, 100]})", "Invalid frame geometry request"},
      {R"({"rows": [100, 0]})", "Invalid frame geometry request"},
      {R"({"sides": []})", "Invalid frame geometry request"},
      {R"({"bounds": [0, 0, -1, 10]})", "Invalid frame geometry request"},
      {R"({"bounds": [0, 0, 30, 10], "extension": 4.9})", std::string(kRailTooShortText)},
      {R"({"bounds": [0, 0, 30, 10], "extension": -100})", std::string(kRailTooShortText)},
      {R"({"ends": [[0, 100]]})", std::string(kRailTooShortText)},
      {R"({"ends": [[0, 100], [0, 39.9999995]]})", "ok"},
      {R"({"braces": [{"topX": "5", "bottomX": 5, "id": "b"}]})", "Invalid frame geometry metadata"},
      {R"({"braces": [{"bottomX": 5, "id": "b"}]})", "Invalid frame geometry metadata"},
      {R"({"braces": [[5, 5]]})", "Invalid frame geometry metadata"},
      {R"({"braces": [{"topX": 2000000000, "bottomX": 5, "id": "b"}]})", "Invalid frame geometry coordinate"},
      {R"({"braces": [{"topX": 5, "bottomX": 5}]})", "Missing frame brace ID"},
      {R"({"braces": )" + hundred.dump() + "}", "ok"},
      {R"({"braces": )" + hundred_one.dump() + "}", "Invalid frame geometry request"},
      {R"({"overhangs": )" + overhangs.dump() + "}", "Invalid frame geometry request"},
      {R"({"overhangs": [{"points": []}]})", "Missing support polygon"},
      {R"({"overhangs": [{"poly": [[1, 2, 3], [0, 0], [1, 1]]}]})", "Invalid support polygon"},
      {R"({"overhangs": [{"poly": [{"x": 1}, [0, 0], [1, 1]]}]})", "Invalid support polygon"},
      {R"({"overhangs": [{"poly": [[1, 2], [0, 0]]}]})", "Invalid frame boolean polygon"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(shape(c.fields)), c.expected) << c.fields;
  // A cancelled job answers at the action's first step.
  testing::TestBudget t;
  // The request is otherwise valid, so the stop flag alone causes the error.
  t.stop = true;
  EXPECT_EQ(build_frame_geometry(testing::read_json<GeometryRequest>(shape()), t.budget).error(), "stopped");
}

}  // namespace
}  // namespace brennholt::frames
