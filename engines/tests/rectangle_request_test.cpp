/*
 * Checks how a validated job becomes the engine's instance: equal parts are grouped into item
 * types with copies, the gap is added to items and bins, and the objective name is translated.
 * Each job first goes through prepared_of(), since the request writer takes the validated form,
 * and the tests then compare the JSON and the groups that lead back to the parts.
 */
#include "engines/rectangle_request.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engines/tests/rectangle_fixtures.hpp"

namespace brennholt::engines::rectangle {
namespace {

using namespace testing;

// Stays false throughout, so validation here is not cut short.
std::atomic<bool> not_stopped{false};

Prepared prepared_of(const Job& job) {
  auto prepared = validate_rectangle_job(job, not_stopped);
  EXPECT_TRUE(prepared) << prepared.error();
  return *prepared;
}

TEST(RectangleRequest, IdenticalRectanglesBecomeOneItemTypeWithCopies) {
  Job job = boxes(10, 100, 50);
  auto request = write_rectangle_request(prepared_of(job), "bin-packing");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->instance["item_types"],
            nlohmann::json::parse(R"([{"x":10000,"y":5000,"copies":10,"oriented":true}])"));
  ASSERT_EQ(request->groups.size(), 1u);
  // The group lists the parts behind one item type, in job order, so that copies placed by the
  // engine can be traced back to parts.
  EXPECT_EQ(request->groups[0].parts, (std::deque<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // Parts turned by 45° may only take the 45° orientation (fixed); two axis-aligned parts
  // may take 0° and 90° (rotatable) and form a second type behind the first part's.
  job.allowed_angles = {0, 90, 45};
  const double r = std::sqrt(0.5);
  for (std::size_t i = 0; i < job.parts.size(); ++i) {
    if (i == 3 || i == 7) continue;
    // Turned by 45°, a part has the angle −45, and only a quarter turn brings it to an allowed
    // angle: −45 + 90 = 45. That swaps its sides to 5000 × 10000 and leaves one orientation. The
    // contour takes the same matrix, or it would lie outside the turned rectangle.
    job.parts[i].matrix = {r, r, -r, r, 500, 500};
    job.parts[i].contours[0].matrix = job.parts[i].matrix;
  }
  auto mixed = write_rectangle_request(prepared_of(job), "bin-packing");
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->instance["item_types"],
            nlohmann::json::parse(R"([{"x":5000,"y":10000,"copies":8,"oriented":true},)"
                                  R"({"x":10000,"y":5000,"copies":2,"oriented":false}])"));
  ASSERT_EQ(mixed->groups.size(), 2u);
  EXPECT_EQ(mixed->groups[1].parts, (std::deque<std::size_t>{3, 7}));
}

TEST(RectangleRequest, TheKeyIsTheFirstVariantAsItIs) {
  // The two parts are the same rectangle up to a quarter turn. Sides are not sorted before
  // grouping, so they stay two item types.
  Job job = job_of({part_of(0, box(0, 0, 50, 100)), part_of(1, box(0, 0, 100, 50))});
  auto request = write_rectangle_request(prepared_of(job), "bin-packing");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->instance["item_types"],
            nlohmann::json::parse(R"([{"x":5000,"y":10000,"copies":1,"oriented":true},)"
                                  R"({"x":10000,"y":5000,"copies":1,"oriented":true}])"));
}

TEST(RectangleRequest, TheGapIsAddedToEveryItemAndOnceToTheBin) {
  Job job = boxes(3, 100, 50);
  job.margin = 10;
  job.gap = 2;
  job.continuous = true;
  auto request = write_rectangle_request(prepared_of(job), "bin-packing-with-leftovers-x");
  ASSERT_TRUE(request);
  // The sheet loses both margins and gains one gap: 3000 − 20 + 2 = 2982 mm, so 298200, and 1500 −
  // 20 + 2 = 1482 mm. Each item carries its own gap, and the extra one in the bin makes up for the
  // last item in a row, which needs none at the edge. The suffix "-x" moves into leftover_mode.
  EXPECT_EQ(request->instance, nlohmann::json::parse(R"({
    "objective": "bin-packing-with-leftovers", "leftover_mode": "x",
    "bin_types": [{"x": 298200, "y": 148200, "copies": 3}],
    "item_types": [{"x": 10200, "y": 5200, "copies": 3, "oriented": false}]})"));
  EXPECT_EQ(rectangle_engine_input(request->instance, 5),
            R"({"instance":)" + request->instance.dump() + R"(,"seconds":5.0})");
}

TEST(RectangleRequest, ObjectivesAndTheAreaLimit) {
  const Prepared prepared = prepared_of(boxes(1, 100, 50));
  struct Case {
    std::string objective;
    std::string expected;
  };
  const Case cases[] = {{"bin-packing", "bin-packing"},
                        {"bin-packing-with-leftovers", "bin-packing-with-leftovers"},
                        {"Bin-Packing", "Invalid rectangle objective"},
                        {"", "Invalid rectangle objective"},
                        {"knapsack", "Invalid rectangle objective"}};
  for (const Case& c : cases) {
    auto request = write_rectangle_request(prepared, c.objective);
    EXPECT_EQ(request ? request->instance["objective"].get<std::string>() : request.error(), c.expected);
    if (request) {
      EXPECT_FALSE(request->instance.contains("leftover_mode"));
    }
  }

  // Edits the validated request directly to reach the limit. A bin with its gap is 2e8 × 2e8 =
  // 4e16, and there is one bin copy per item: 300 give 1.2e19, above the largest signed 64-bit
  // value of about 9.2e18, while 200 give 8e18 and pass.
  Prepared huge = prepared;
  huge.request.gw = huge.request.gh = 100'000'000;
  huge.request.gap_px = 100'000'000;
  huge.request.items.resize(300, huge.request.items[0]);
  EXPECT_EQ(write_rectangle_request(huge, "bin-packing"), std::unexpected(std::string("Rectangle area limit")));
  huge.request.items.resize(200);
  EXPECT_TRUE(write_rectangle_request(huge, "bin-packing"));
}

}  // namespace
}  // namespace brennholt::engines::rectangle
