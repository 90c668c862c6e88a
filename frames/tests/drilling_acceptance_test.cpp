/*
 * Drives `run_frame_accept` from JSON text to answer text, so the tests pin the exact keys,
 * numbers and error messages. `member` writes one segment, `request` wraps segments and the
 * trailing parameters around a fixed letter, and `accept` reads the result and runs it with a stop
 * flag that stays false.
 */
#include "frames/drilling_acceptance.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using models::frame_accept::Request;

std::string accept(const std::string& json) {
  std::atomic<bool> stop{false};
  return testing::outcome(run_frame_accept(testing::read_json<Request>(json), stop));
}

// A letter 0..200 × 0..100; members along y 50, `width` 20.
std::string request(const std::string& segments, const std::string& rest = ", 20, 4, 2, 3, 0.94, true]") {
  // `rest` must close the outer array itself, which lets a test change or leave out trailing
  // parameters.
  return R"([[)" + segments + R"(], [[[0, 0], [200, 0], [200, 100], [0, 100]]])" + rest;
}
// A centre line from x0 to x1 followed by its rectangle, 10 to either side of `y`.
std::string member(double x0, double x1, double y = 50) {
  auto p = [](double x, double yy) { return "[" + std::to_string(x) + ", " + std::to_string(yy) + "]"; };
  return "[" + p(x0, y) + ", " + p(x1, y) + ", [" + p(x0, y - 10) + ", " + p(x1, y - 10) + ", " + p(x1, y + 10) +
         ", " + p(x0, y + 10) + "]]";
}

// Member 150..250 has 50 of its 100 mm inside the letter, so 0.5 falls short of 0.94. In the
// narrow-profile case the threshold is 0, yet `coveredFraction` is still missing: it takes a
// drillable member as well as the trailing true.
TEST(DrillingAcceptance, HiddenDrillableAndCovered) {
  EXPECT_EQ(accept(request(member(20, 100))), R"([{"hiddenFraction":1.0,"drillable":true,"coveredFraction":1.0}])");
  // Half outside: not hidden enough for the drilling search or the coverage.
  EXPECT_EQ(accept(request(member(150, 250))), R"([{"hiddenFraction":0.5,"drillable":false}])");
  // Without the exact coverage the key is left out.
  EXPECT_EQ(accept(request(member(20, 100), ", 20, 4, 2, 3, 0.94]")), R"([{"hiddenFraction":1.0,"drillable":true}])");
  // Hidden, but a profile too narrow for the hole.
  EXPECT_EQ(accept(request(member(20, 100), ", 4, 4, 2, 3, 0, true]")), R"([{"hiddenFraction":1.0,"drillable":false}])");
  EXPECT_EQ(accept(request("")), "[]");
}

TEST(DrillingAcceptance, Checks) {
  const std::string invalid = "Invalid frame acceptance input";
  EXPECT_EQ(accept(request(member(0.1, 0.2))), invalid);  // 0.1 mm long
  // 0.1001 mm is just long enough; only the opening of the answer is compared, as the measured
  // values don't matter here.
  EXPECT_EQ(accept(request(member(0.1, 0.2001))).substr(0, 2), "[{");
  EXPECT_EQ(accept(request(member(20, 100), ", 20, 4, 2, 3, 1.01]")), invalid);
  EXPECT_EQ(accept(request(member(20, 100), ", 0, 4, 2, 3, 0.5]")), invalid);
  EXPECT_EQ(accept(R"([[], [], 20, 4, 2, 3, 0.94])"), invalid);
  // A ring of two points is refused even with no segments to measure.
  EXPECT_EQ(accept(R"([[], [[[0, 0], [1, 1]]], 20, 4, 2, 3, 0.94])"), invalid);
  std::atomic<bool> stop{true};
  EXPECT_EQ(run_frame_accept(Request{}, stop).error(), "stopped");
}

}  // namespace
}  // namespace brennholt::frames
