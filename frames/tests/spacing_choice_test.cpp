/*
 * Runs whole spacing requests from JSON to the answer's text, so that checks, choice and written
 * form are tested together. An item gives the required count, its rows, its seeds and an optional
 * distribution, and its chosen points come back as one list in the answer. The two spacings are
 * the minimum and the recommended one, shared by all items.
 */
#include "frames/spacing_choice.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using models::frame_rails::Choose;
using testing::outcome;

std::string choose(const std::string& json) {
  testing::TestBudget t;
  std::uint64_t count = 0;
  return outcome(run_spacing_choice(testing::read_json<Choose>(json), t.budget, count));
}

TEST(SpacingChoice, ChecksComeBeforeAnyChoice) {
  struct Case {
    std::string request;
    std::string expected;
  };
  const std::string row = R"({"points": [{"x": 0, "y": 0}, {"x": 50, "y": 0}], "extra": []})";
  // The first spacing may be 0.2 but not 0.19, and the second may not be below the first. A bad
  // flag in the second item refuses the whole request, although the first is valid. A null
  // distribution counts as none. In the last case three points are required but two exist, so two
  // come back, unmarked.
  const Case cases[] = {
      {R"({"items": [], "spacing": [0.2, 0.2]})", "[]"},
      {R"({"items": [], "spacing": [0.19, 1]})", "Invalid frame choices"},
      {R"({"items": [], "spacing": [2, 1.9]})", "Invalid frame choices"},
      {R"({"items": [], "spacing": [2, 100001]})", "Invalid frame choices"},
      {R"({"items": [[10001, [], []]], "spacing": [1, 1]})", "Invalid frame choices"},
      {R"({"items": [[0, [], []]], "spacing": [1, 1]})", "[[]]"},
      {R"({"items": [[2, [)" + row + R"(], []], [2, [], [{"x": 0, "y": 0, "junction": "x"}]]], "spacing": [1, 1]})",
       "Invalid frame rail flags"},
      {R"({"items": [[2, [)" + row + R"(], [], null]], "spacing": [1, 1]})",
       R"([[{"x":0.0,"y":0.0},{"x":50.0,"y":0.0}]])"},
      // The seed at 25 keeps the points 40 apart out; the top-up takes them back, marked.
      {R"({"items": [[3, [)" + row + R"(], [{"x": 25, "y": 0}]]], "spacing": [1, 40]})",
       R"([[{"x":0.0,"y":0.0,"minFill":true},{"x":25.0,"y":0.0},{"x":50.0,"y":0.0,"minFill":true}]])"},
      {R"({"items": [[3, [)" + row + R"(], [], null]], "spacing": [1, 40]})",
       R"([[{"x":0.0,"y":0.0},{"x":50.0,"y":0.0}]])"},
  };
  for (const Case& c : cases) EXPECT_EQ(choose(c.request), c.expected) << c.request;
}

TEST(SpacingChoice, ADistributionRespacesTheChosenPoints) {
  std::string run;
  // The run has a point every 2 units from 0 to 200, along the same y as the row's points.
  for (int x = 0; x <= 200; x += 2) run += (run.empty() ? "" : ",") + ("{\"x\":" + std::to_string(x) + ",\"y\":100}");
  const std::string distribution = R"({"rails": [{"y": 100, "runs": [[)" + run +
                                   R"(]], "poly": [[0, 80], [200, 80], [200, 120], [0, 120]]}],
      "polys": [[[0, 0], [200, 0], [200, 200], [0, 200]]], "diameterMm": 0.5, "edgeMm": 0, "stepMm": 25,
      "profileMm": 40, "frameEdgeMm": 0, "minSupportMm": 0})";
  const std::string row = R"({"points": [{"x": 100, "y": 100}, {"x": 150, "y": 100}, {"x": 125, "y": 100, "terminal": true}], "extra": []})";
  // The three points already lie 25 apart, equal to stepMm, so no x changes. The middle one still
  // comes back marked, with its terminal key set to false instead of removed, while the outer two
  // gain no keys.
  EXPECT_EQ(choose(R"({"items": [[0, [)" + row + "], [], " + distribution + R"(]], "spacing": [1, 1]})"),
            R"([[{"x":100.0,"y":100.0},{"x":125.0,"y":100.0,"railDistributed":true,"terminal":false},)"
            R"({"x":150.0,"y":100.0}]])");
}

}  // namespace
}  // namespace brennholt::frames
