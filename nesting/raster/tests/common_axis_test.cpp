/*
 * Checks `choose_common_axis`, which picks the next angles to probe by mode and ranks the records
 * already measured, and the axis orders it goes with. Table cases compare the exact probe lists,
 * including their order. Further tests cover the ranking, the limits on input and the geometry of
 * axes, where angles half a turn apart are the same.
 */
#include "nesting/raster/common_axis.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "nesting/raster/search_orders.hpp"

namespace brennholt::raster {
namespace {

using models::common_axis::Mode;
using models::common_axis::Record;
using models::common_axis::Request;

const CancelFlag kRunning{false};

// Includes `to` when the sum hits it exactly, as it does with the whole numbers used here:
// steps(0, 175, 5) gives 36 values.
std::vector<double> steps(double from, double to, double step) {
  std::vector<double> values;
  for (double v = from; v <= to; v += step) values.push_back(v);
  return values;
}

TEST(CommonAxis, ProbesByMode) {
  struct Case {
    const char* name;
    Request request;
    std::vector<double> probes;
  };
  const std::vector<double> fives = steps(0, 175, 5);
  const std::vector<double> table = {0, 30, 60, 90, 120, 150};
  // Fine probes go outwards from the narrowest record in steps of 5 up to 20, the lower side
  // first: 25, 35, 20, 40. Continuous probes cover 4 degrees either side in steps of 1 and wrap at
  // 180, so 178.5 + 2 becomes 0.5. In the case around 10, the probe 11 is missing because the
  // record at 11.2 is only 0.2 away, while 12 stays at a distance of 0.8.
  const Case cases[] = {
      {"three axes", {Mode::coarse, {0, 45, 90}, {}, {}}, {0, 45, 90}},
      {"every 5 degrees", {Mode::coarse, fives, {}, {}}, table},
      {"no table angle: every second", {Mode::coarse, steps(1, 12, 1), {}, {}}, {1, 3, 5, 7, 9, 11}},
      {"210 is the axis 30", {Mode::coarse, {0, 210, 60, 90, 7, 8, 9}, {}, {}}, {0, 30, 60, 90}},
      {"fine around 30", {Mode::fine, fives, table, {{30, 10, std::nullopt}}}, {25, 35, 20, 40, 15, 45, 10, 50}},
      {"fine without records", {Mode::fine, fives, table, {}}, {}},
      {"continuous around 178.5",
       {Mode::continuous, fives, table, {{178.5, 10, std::nullopt}, {90, 20, std::nullopt}}},
       {174.5, 175.5, 176.5, 177.5, 179.5, 0.5, 1.5, 2.5}},
      {"continuous skips probed axes",
       {Mode::continuous, {}, {}, {{10, 1, 0.5}, {11.2, 2, 0.5}}},
       {6, 7, 8, 9, 12, 13, 14}},
      {"continuous without records", {Mode::continuous, fives, table, {}}, {}},
      {"winner", {Mode::winner, fives, table, {{30, 10, std::nullopt}}}, {}},
  };
  for (const Case& c : cases) {
    auto plan = choose_common_axis(c.request, kRunning);
    ASSERT_TRUE(plan) << c.name;
    EXPECT_EQ(plan->probes, c.probes) << c.name;
    // Six angles do not call for a fine stage, seven do; the case with 210 has exactly seven.
    EXPECT_EQ(plan->needs_fine, c.request.all.size() > 6) << c.name;
  }
}

TEST(CommonAxis, OrderAndRefusals) {
  // Width rules over density: the record of width 9 wins without any density, then 0.7 precedes
  // 0.5 among the two of width 10.
  auto plan = choose_common_axis({Mode::winner, {}, {}, {{1, 10, 0.5}, {2, 10, 0.7}, {3, 9, std::nullopt}}}, kRunning);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->order, (std::vector<std::size_t>{2, 1, 0}));
  EXPECT_TRUE(choose_common_axis({Mode::winner, {}, {}, {}}, kRunning)->order.empty());

  // One past each size limit, then a non-finite number in each field. A missing density is
  // allowed, an infinite one is not.
  const Request refused[] = {
      {Mode::coarse, std::vector<double>(721, 0.0), {}, {}},
      {Mode::coarse, {}, std::vector<double>(721, 0.0), {}},
      {Mode::coarse, {}, {}, std::vector<Record>(10'001)},
      {Mode::coarse, {INFINITY}, {}, {}},
      {Mode::coarse, {}, {NAN}, {}},
      {Mode::coarse, {}, {}, {{0, NAN, std::nullopt}}},
      {Mode::coarse, {}, {}, {{0, 1, INFINITY}}},
  };
  for (const Request& request : refused)
    EXPECT_EQ(choose_common_axis(request, kRunning).error(), "Invalid common axis request");
  // The limits themselves, 720 angles and 10,000 records, are still accepted.
  EXPECT_TRUE(
      choose_common_axis({Mode::coarse, std::vector<double>(720, 0.0), {}, std::vector<Record>(10'000)}, kRunning));
  const CancelFlag stopped{true};
  EXPECT_EQ(choose_common_axis({Mode::coarse, {}, {}, {}}, stopped).error(), "stopped");
}

TEST(AxisOrders, DistanceRecordAndAngleOrders) {
  EXPECT_EQ(axis_distance(190, 10), 0);
  EXPECT_EQ(axis_distance(-350, 10), 0);
  EXPECT_EQ(axis_distance(100, 10), 90);
  EXPECT_EQ(axis_distance(5, 10), 5);
  // Distances to 10 are 90, 90, 5 and 0. The tie between 100 and 280 shows that the sort is
  // stable.
  std::vector<double> angles = {100, 280, 5, 190};
  axis_angle_order(angles, 10);
  EXPECT_EQ(angles, (std::vector<double>{190, 5, 100, 280}));
  // Equal widths leave the choice to density, with the absent one last.
  const Record records[] = {{0, 4, 0.5}, {0, 4, std::nullopt}, {0, 4, 0.7}};
  EXPECT_EQ(axis_record_order(records), (std::vector<std::size_t>{2, 0, 1}));
}

}  // namespace
}  // namespace brennholt::raster
