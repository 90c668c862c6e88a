/*
 * Counts how many placed parts cover each pixel of a host frame and checks the result as JSON
 * text, one list per row of start, inclusive end and count. A helper turns either the rows or the
 * error into one string, so a table can hold both kinds of outcome. The remaining checks build
 * requests just large enough to meet the limits on placements, cells and runs.
 */
#include "nesting/raster/host_occupancy.hpp"

#include <gtest/gtest.h>

#include "nesting/raster/tests/raster_fixtures.hpp"

namespace brennholt::raster {
namespace {

using models::RunRows;
using models::host_occupancy::Placement;
using models::host_occupancy::Request;

const CancelFlag kRunning{false};

std::string text_of(const Request& request, const CancelFlag& stop = kRunning) {
  auto rows = measure_host_occupancy(request, stop);
  return rows ? models::host_occupancy::write_occupancy(*rows) : rows.error();
}

// Takes the size from the picture, so it agrees with the runs. The picture needs at least one row,
// as at(0) throws on an empty one.
Placement placed(std::int32_t x, std::int32_t y, const std::vector<std::string>& picture) {
  return {x, y, picture.at(0).size(), picture.size(), testing::rows_of(picture)};
}

TEST(HostOccupancy, CountsClipsAndRefusals) {
  struct Case {
    const char* name;
    Request request;
    std::string expected;
  };
  // Two bars over columns 0 to 3 and 2 to 5 overlap in 2 to 3, which gives counts 1, 2, 1. In the
  // clipped case, a 3 × 2 part at (-2, -1) keeps just pixel (0, 0).
  const Case cases[] = {
      {"no placements", {4, 2, {}}, "[[],[]]"},
      {"counts 1, 2, 1", {8, 1, {placed(0, 0, {"####"}), placed(2, 0, {"####"})}}, "[[[0,1,1],[2,3,2],[4,5,1]]]"},
      {"clipped left, top and right",
       {4, 2, {placed(-2, -1, {"###", "###"}), placed(3, 1, {"###"})}},
       "[[[0,0,1]],[[3,3,1]]]"},
      {"wholly outside", {4, 2, {placed(10, 10, {"#"})}}, "[[],[]]"},
      {"touching runs", {6, 1, {{0, 0, 6, 1, RunRows{{{0, 2}, {3, 4}}}}}}, "[[[0,4,1]]]"},
      {"a start equal to the previous end",
       {6, 1, {{0, 0, 6, 1, RunRows{{{0, 2}, {2, 4}}}}}},
       "Invalid occupancy runs"},
      {"runs checked although outside", {4, 2, {{50, 50, 2, 1, RunRows{{{0, 2}}}}}}, "Invalid occupancy runs"},
      {"height unlike the rows", {4, 2, {{0, 0, 2, 2, RunRows{{{0, 1}}}}}}, "Invalid occupancy part dimensions"},
      {"zero width", {4, 2, {{0, 0, 0, 1, RunRows{{}}}}}, "Invalid occupancy part dimensions"},
      {"frame of 32769", {32769, 1, {}}, "Invalid host occupancy dimensions"},
      {"frame above 50,000,000", {10'000, 5001, {}}, "Invalid host occupancy dimensions"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(c.request), c.expected) << c.name;

  Request many{4, 4, std::vector<Placement>(10'001, placed(0, 0, {"#"}))};
  EXPECT_EQ(text_of(many), "Invalid host occupancy dimensions");
  // One fewer makes 10,000, which is accepted; all lie on the same pixel, so its count is 10,000.
  many.placements.pop_back();
  EXPECT_EQ(text_of(many), "[[[0,0,10000]],[],[],[]]");
  Request cells{4, 4, std::vector<Placement>(2, {0, 0, 5000, 5001, RunRows{}})};
  // The rows carry no runs but must number 5001 to match the height. Each part has 25,005,000
  // cells, the two together 50,010,000, and they count in full though the frame is 4 × 4.
  for (auto& p : cells.placements)
    for (int y = 0; y < 5001; ++y) p.source.begin_row();
  EXPECT_EQ(text_of(cells), "Occupancy part cell limit");
  EXPECT_EQ(text_of({4, 2, {}}, CancelFlag{true}), "stopped");
}

TEST(HostOccupancy, RunLimits) {
  // Every other pixel of 2001 rows 2000 wide: 2,001,000 runs read.
  RunRows comb;
  for (int y = 0; y < 2001; ++y) {
    comb.begin_row();
    // A gap after each pixel keeps the runs from joining, so a row has 1000 of them. They count
    // even where they lie outside the 4 × 4 frame.
    for (int x = 0; x < 2000; x += 2) comb.add_run() = {x, x};
  }
  EXPECT_EQ(text_of({4, 4, {{0, 0, 2000, 2001, comb}}}), "Occupancy run limit");
  // Under a full bar the comb makes counts 2, 1, 2, 1, …: 2000 triples per row from 1001 runs.
  RunRows rows_1001, bar;
  for (int y = 0; y < 1001; ++y) {
    rows_1001.begin_row();
    for (int x = 0; x < 2000; x += 2) rows_1001.add_run() = {x, x};
    bar.begin_row();
    bar.add_run() = {0, 1999};
  }
  // The parts hold 1001 × 1001 = 1,002,001 runs, about half of the count refused above, so the
  // output limit is what stops this. The frame is as large as the parts, as clipping would shrink
  // the output.
  EXPECT_EQ(text_of({2000, 1001, {{0, 0, 2000, 1001, rows_1001}, {0, 0, 2000, 1001, bar}}}),
            "Occupancy output run limit");
}

}  // namespace
}  // namespace brennholt::raster
