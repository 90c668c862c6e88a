/*
 * Checks `prepare_container_raster`, which shrinks the allowed area of a container by a radius and
 * answers the allowed runs, the blocked runs and the count of allowed cells. Expected results are
 * drawn as pictures, from which the test derives the complement and the count itself. Further
 * tests cover the joining of touching runs and the refusals for limits, malformed runs and
 * excessive work.
 */
#include "nesting/raster/container_prepare.hpp"

#include <gtest/gtest.h>

#include "nesting/raster/tests/raster_fixtures.hpp"

namespace brennholt::raster {
namespace {

using models::RunRows;
using testing::picture_of;
using testing::rows_of;

std::vector<std::string> full(std::size_t w, std::size_t h) { return std::vector<std::string>(h, std::string(w, '#')); }

TEST(ContainerPrepare, ErodesWithTheBorderForbidden) {
  struct Case {
    const char* name;
    std::vector<std::string> allowed;
    std::int32_t radius;
    std::vector<std::string> expected;
  };
  // Cells outside the raster count as forbidden. With radius 3 a 10 × 8 area therefore loses three
  // cells on each side and keeps columns 3 to 6 of rows 3 and 4, while a height of 6 leaves
  // nothing. The single forbidden cell at column 6, row 5 grows by radius 2 into a disc: five
  // cells wide in its own row, three in the rows next to it and one in the rows two away.
  const Case cases[] = {
      {"radius 0 joins and keeps", {"##.#", "####"}, 0, {"##.#", "####"}},
      {"all allowed, radius 3",
       full(10, 8),
       3,
       {"..........", "..........", "..........", "...####...", "...####...", "..........", "..........",
        ".........."}},
      {"2r equal to the smaller side", full(10, 6), 3, std::vector<std::string>(6, std::string(10, '.'))},
      {"radius 32768", full(4, 4), 32768, std::vector<std::string>(4, std::string(4, '.'))},
      {"one forbidden cell",
       {"#############", "#############", "#############", "#############", "#############", "######.######",
        "#############", "#############", "#############", "#############", "#############"},
       2,
       {".............", ".............", "..#########..", "..####.####..", "..###...###..", "..##.....##..",
        "..###...###..", "..####.####..", "..#########..", ".............", "............."}},
  };
  for (const Case& c : cases) {
    const std::size_t w = c.allowed[0].size(), h = c.allowed.size();
    auto raster = prepare_container_raster({w, h, c.radius, rows_of(c.allowed)});
    ASSERT_TRUE(raster) << c.name << ": " << raster.error();
    EXPECT_EQ(picture_of(raster->allowed_runs, w), c.expected) << c.name;
    std::uint64_t count = 0;
    for (std::size_t y = 0; y < h; ++y) {
      std::string complement = c.expected[y];
      // Swaps allowed and forbidden: each cell must be in exactly one of the two run sets, so the
      // blocked picture is the expected one inverted.
      for (char& cell : complement) cell = cell == '#' ? '.' : '#';
      EXPECT_EQ(picture_of(raster->blocked_runs, w)[y], complement) << c.name << " row " << y;
      count += static_cast<std::uint64_t>(std::count(c.expected[y].begin(), c.expected[y].end(), '#'));
    }
    EXPECT_EQ(raster->allowed_count, count) << c.name;
    EXPECT_TRUE(testing::normal_form(raster->allowed_runs) && testing::normal_form(raster->blocked_runs)) << c.name;
  }
}

TEST(ContainerPrepare, TouchingRunsAreJoinedInTheOutput) {
  // Runs 0..2 and 3..4 share no cell but leave no gap, so they are valid input and must come out
  // as 0..4. Run ends are inclusive, which leaves column 5 alone as blocked in a width of 6.
  auto raster = prepare_container_raster({6, 1, 0, RunRows{{{0, 2}, {3, 4}}}});
  ASSERT_TRUE(raster);
  EXPECT_EQ(raster->allowed_runs, (RunRows{{{0, 4}}}));
  EXPECT_EQ(raster->blocked_runs, (RunRows{{{5, 5}}}));
  // The row helper answers the complement within the given width: columns 5 to 7 of 8, with no
  // empty run where the two inputs touch.
  EXPECT_EQ(container_row_runs(std::vector<models::Run>{{0, 2}, {3, 4}}, 8), (std::vector<models::Run>{{5, 7}}));
}

// Every other cell allowed in each of `h` rows of width `w`.
RunRows striped(std::size_t w, std::size_t h, std::size_t period) {
  // Single-cell runs at columns 0, `period`, 2 × `period` and so on. Period 25 in a width of 2000
  // gives 80 runs a row; period 2 in a width of 20000 gives 10,000.
  RunRows rows;
  for (std::size_t y = 0; y < h; ++y) {
    rows.begin_row();
    for (std::size_t x = 0; x < w; x += period) {
      models::Run& run = rows.add_run();
      run.start = run.end = static_cast<std::int32_t>(x);
    }
  }
  return rows;
}

TEST(ContainerPrepare, RefusesLimitsRunsAndWork) {
  struct Case {
    const char* name;
    models::ContainerPrepareRequest request;
    std::string expected;
  };
  // The first five break the limits, by radius, side, cell count (10000 × 5001 = 50,010,000) or a
  // row count that differs from the height. Runs that share column 2 are refused, unlike the
  // touching ones above, and so is an end at 6 when the last column is 5. The two striped requests
  // are well formed but too costly: one grows 160,000 separate cells by radius 700, the other
  // would put out 8.5 million allowed runs without any growth.
  const Case cases[] = {
      {"radius 32769", {4, 4, 32769, rows_of(full(4, 4))}, "Invalid container raster limits"},
      {"negative radius", {4, 4, -1, rows_of(full(4, 4))}, "Invalid container raster limits"},
      {"too wide", {32769, 1, 0, RunRows{{}}}, "Invalid container raster limits"},
      {"too many cells", {10000, 5001, 0, testing::empty_rows(5001)}, "Invalid container raster limits"},
      {"row count", {4, 4, 0, rows_of(full(4, 3))}, "Invalid container raster limits"},
      {"start at the previous end", {6, 1, 0, RunRows{{{0, 2}, {2, 4}}}}, "Invalid container raster runs"},
      {"end at the width", {6, 1, 0, RunRows{{{0, 6}}}}, "Invalid container raster runs"},
      {"disk growth work", {2000, 2000, 700, striped(2000, 2000, 25)}, "Container raster work limit"},
      {"output runs", {20000, 850, 0, striped(20000, 850, 2)}, "Container output run limit"},
  };
  for (const Case& c : cases) {
    auto raster = prepare_container_raster(c.request);
    // A request that unexpectedly succeeds has no error to compare, so the test ends here and
    // names the case.
    ASSERT_FALSE(raster) << c.name;
    EXPECT_EQ(raster.error(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace brennholt::raster
