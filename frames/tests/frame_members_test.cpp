/*
 * Checks how four-cornered members are measured: their axis, overall length and the angle of the
 * cut at each end. Items are written as JSON text, read into a request and run, and the answer or
 * error text is compared. Limits and the stop flag are tested through the same path.
 */
#include "frames/frame_members.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

// The items are pasted in as raw JSON, so a test can mix the array and object forms of items and
// points.
std::string members(const std::string& items, bool stopped = false) {
  std::atomic<bool> stop{stopped};
  auto request = testing::read_json<models::frame_members::Request>(R"({"items": )" + items + "}");
  return testing::outcome(run_frame_members(request, stop));
}

TEST(FrameMembers, LengthsAndCutAngles) {
  EXPECT_EQ(members(R"([[[[0, 0], [100, 0], [100, 20], [0, 20]], 20]])"),
            R"([{"profileWidthMm":20.0,"quantity":1,"lengthMm":100.0,"axisLengthMm":100.0,"startCutDeg":0.0,)"
            R"("endCutDeg":0.0,"a":{"x":0.0,"y":10.0},"b":{"x":100.0,"y":10.0},)"
            R"("poly":[{"x":0.0,"y":0.0},{"x":100.0,"y":0.0},{"x":100.0,"y":20.0},{"x":0.0,"y":20.0}]}])");
  // The right edge runs from (100, 0) to (120, 20). Its midpoint (110, 10) ends the axis, the
  // longer side gives 120 mm, and 20 along over 20 across gives 45°. The additional key k is
  // ignored.
  auto mitred = nlohmann::json::parse(members(R"([{"poly": [[0, 0], [100, 0], [120, 20], {"x": 0, "y": 20, "k": 1}],
                                                  "width": 20}])"));
  EXPECT_EQ(mitred[0]["b"], nlohmann::json::parse(R"({"x":110.0,"y":10.0})"));
  EXPECT_DOUBLE_EQ(mitred[0]["lengthMm"].get<double>(), 120);
  EXPECT_DOUBLE_EQ(mitred[0]["endCutDeg"].get<double>(), 45);
  EXPECT_DOUBLE_EQ(mitred[0]["startCutDeg"].get<double>(), 0);
  // The other way round: the edge's first corner lies further along.
  auto reversed = nlohmann::json::parse(members(R"([[[[0, 0], [120, 0], [100, 20], [0, 20]], 20]])"));
  EXPECT_DOUBLE_EQ(reversed[0]["endCutDeg"].get<double>(), -45);
  EXPECT_EQ(members("[]"), "[]");
}

TEST(FrameMembers, Checks) {
  const std::string square = "[[0, 0], [100, 0], [100, 20], [0, 20]]";
  struct Case {
    std::string items;
    std::string expected;
  };
  // In the degenerate case both end edges have their midpoint at (0, 10), which leaves an axis of
  // no length.
  const Case cases[] = {
      {"[[[[0, 0], [100, 0], [100, 20]], 20]]", "Invalid frame member"},
      {"[[" + square + ", 0]]", "Invalid frame member"},
      {"[[" + square + ", -1]]", "Invalid frame member"},
      {"[[" + square + ", 100001]]", "Invalid frame member"},
      {"[[[[0, 0], [1e10, 0], [100, 20], [0, 20]], 20]]", "Invalid frame member"},
      {"[[[[0, 0], [0, 20], [0, 0], [0, 20]], 20]]", "Degenerate frame member"},
  };
  for (const Case& c : cases) EXPECT_EQ(members(c.items), c.expected) << c.items;
  // Every item here is invalid by itself, so getting the limit text shows that the count is
  // checked before the items.
  std::string many = "[";
  for (int i = 0; i < 10'001; ++i) many += (i ? ",[" : "[") + std::string("[], 0]");
  EXPECT_EQ(members(many + "]"), "Frame member limit");
  EXPECT_EQ(members("[]", true), "stopped");
}

}  // namespace
}  // namespace brennholt::frames
