/*
 * Checks the tests a request's rail points must pass, and how the extra keys of a point are read
 * and written back. JSON text becomes points through the shared reader, then goes to the check,
 * which answers with an error text or nothing. The running count belongs to the caller, so one
 * request can spread its points over several calls.
 */
#include "frames/rail_points.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using testing::points;

std::string check(std::string_view json) {
  std::uint64_t count = 0;
  auto checked = check_rail_points(points(json), count);
  return checked ? "ok" : checked.error();
}

// The limit counts keys beyond x and y: 32 of them pass, the 33rd is refused.
std::string with_keys(int count) {
  std::string json = R"([{"x": 1, "y": 2)";
  for (int i = 0; i < count; ++i) json += ", \"k" + std::to_string(i) + "\": " + std::to_string(i);
  return json + "}]";
}

TEST(RailPoints, CheckTexts) {
  struct Case {
    std::string json;
    std::string expected;
  };
  // A point with both a null anchor and a distance of -1 gets the flags text, so flags are tested
  // before the distance.
  const Case cases[] = {
      {R"([{"x": 1, "y": 2, "terminal": false, "endDistance": 0}])", "ok"},
      {R"([{"x": 1, "y": 2, "terminal": "true"}])", "Invalid frame rail flags"},
      {R"([{"x": 1, "y": 2, "railDistributed": 1}])", "Invalid frame rail flags"},
      {R"([{"x": 1, "y": 2, "endDistance": -0.5}])", "Invalid frame end distance"},
      {R"([{"x": 1, "y": 2, "endDistance": "3"}])", "Invalid frame end distance"},
      {R"([{"x": 1, "y": 2, "anchor": null, "endDistance": -1}])", "Invalid frame rail flags"},
      {R"([{"x": 1000000001, "y": 2}])", "Invalid frame rail points"},
      {with_keys(32), "ok"},
      {with_keys(33), "Invalid frame rail points"},
  };
  for (const Case& c : cases) EXPECT_EQ(check(c.json), c.expected) << c.json;
}

TEST(RailPoints, TheCountCoversTheWholeRequest) {
  // Two calls bring the count to exactly 200,000, which still passes; one more point is refused.
  FlaggedPoints many(100'000, FlaggedPoint{1, 2, {}});
  std::uint64_t count = 0;
  EXPECT_TRUE(check_rail_points(many, count));
  EXPECT_TRUE(check_rail_points(many, count));
  EXPECT_EQ(count, 200'000u);
  EXPECT_EQ(check_rail_points(points(R"([{"x": 0, "y": 0}])"), count).error(), "Invalid frame rail points");
}

TEST(RailPoints, KeysAreTestedOnlyAsTrueAndWrittenBackInByteOrder) {
  auto p = points(R"([{"y": 2, "zeta": [1, {"b": 2}], "freeEnd": true, "anchor": false, "x": 1,
                      "axisPositionMm": 4.5, "endDistance": 3}])");
  // An anchor that is present but false counts as no flag, yet it is still written back.
  EXPECT_TRUE(is_free_end(p[0]));
  EXPECT_FALSE(has_flag(p[0], kAnchor));
  EXPECT_FALSE(is_fixed_anchor(p[0]));
  EXPECT_EQ(end_distance(p[0]), 3);
  EXPECT_EQ(testing::json_of(p),
            R"([{"x":1.0,"y":2.0,"anchor":false,"axisPositionMm":4.5,"endDistance":3,"freeEnd":true,)"
            R"("zeta":[1,{"b":2}]}])");
  EXPECT_TRUE(has_only_pin_keys(points(R"([{"x": 1, "y": 2, "offAxis": true, "axisPositionMm": 3}])")[0]));
  EXPECT_FALSE(has_only_pin_keys(p[0]));
  EXPECT_TRUE(all_free_ends({}));
}

}  // namespace
}  // namespace brennholt::frames
