/*
 * Checks the preparation of a part raster step by step: which input is refused and with which
 * message, how holes are filled, and how the disk grows the runs. Small cases are written as text
 * pictures or literal runs and compared with exact results. Run ends are inclusive throughout, and
 * a dilated raster is r pixels larger on each side than its source, so its columns and rows are
 * shifted by r.
 */
#include "nesting/raster/raster_prepare.hpp"

#include <gtest/gtest.h>

#include "nesting/raster/tests/raster_fixtures.hpp"

namespace brennholt::raster {
namespace {

using testing::empty_rows;
using testing::normal_form;
using testing::picture_of;
using testing::rows_of;

// Stays down for all tests but the one about stopping, which raises a flag of its own.
const CancelFlag kRunning{false};

// Folds a result into one string, so that a table can hold accepted and refused cases side by
// side.
std::string outcome(const std::expected<PreparedRaster, std::string>& prepared) {
  return prepared ? "ok" : prepared.error();
}

TEST(RasterPrepare, RefusesBadDimensionsCellsRunsAndWork) {
  RunRows wide_row;
  // Ends are inclusive, so 32767 is the last column of a row 32768 wide.
  wide_row.add_row(std::vector<models::Run>{{0, 32767}});
  RunRows many_runs;  // 1000 rows of 250 runs: 250,000 runs × 513 disk rows > 100,000,000
  for (int y = 0; y < 1000; ++y) {
    many_runs.begin_row();
    for (int i = 0; i < 250; ++i) {
      models::Run& run = many_runs.add_run();
      // One-pixel runs four columns apart: the last starts at 996, inside the width of 1000, so
      // the runs themselves are valid and only the work limit can refuse them.
      run.start = run.end = 4 * i;
    }
  }
  struct Case {
    const char* name;
    std::uint64_t w, h;
    std::int64_t radius;
    RunRows rows;
    std::string expected;
  };
  // Most cases sit right at a limit or one step past it. 10000 × 5000 is 50,000,000 cells and
  // passes, while radius 1 grows it to 10002 × 5002 = 50,030,004 and is refused. Runs {0, 4} and
  // {5, 9} merely touch and are accepted; {0, 5} and {5, 9} share column 5 and are not. The last
  // case grows to only 1512 × 1512 cells, so it passes the cell limit and reaches the work limit.
  const Case cases[] = {
      {"widest row", 32768, 1, 0, wide_row, "ok"},
      {"too wide", 32769, 1, 0, empty_rows(1), "Invalid raster preparation dimensions"},
      {"zero high", 4, 0, 0, empty_rows(0), "Invalid raster preparation dimensions"},
      {"largest radius", 4, 4, 256, empty_rows(4), "ok"},
      {"radius 257", 4, 4, 257, empty_rows(4), "Invalid raster preparation dimensions"},
      {"negative radius", 4, 4, -1, empty_rows(4), "Invalid raster preparation dimensions"},
      {"one row too many", 4, 2, 0, empty_rows(3), "Invalid raster preparation dimensions"},
      {"exactly the cell limit", 10000, 5000, 0, empty_rows(5000), "ok"},
      {"grown past the cell limit", 10000, 5000, 1, empty_rows(5000), "Raster preparation cell limit"},
      {"touching runs", 10, 1, 0, RunRows{{{0, 4}, {5, 9}}}, "ok"},
      {"overlapping runs", 10, 1, 0, RunRows{{{0, 5}, {5, 9}}}, "Invalid raster preparation runs"},
      {"end at the width", 10, 1, 0, RunRows{{{0, 10}}}, "Invalid raster preparation runs"},
      {"negative start", 10, 1, 0, RunRows{{{-1, 3}}}, "Invalid raster preparation runs"},
      {"reversed run", 10, 1, 0, RunRows{{{5, 3}}}, "Invalid raster preparation runs"},
      {"out of order", 10, 1, 0, RunRows{{{5, 6}, {0, 1}}}, "Invalid raster preparation runs"},
      {"dilation work", 1000, 1000, 256, many_runs, "Raster preparation work limit"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(prepare_part_raster(c.w, c.h, c.radius, c.rows, true, kRunning)), c.expected) << c.name;
}

// The request is wrong in its size, its radius and its row count, yet the answer is the stop text:
// the flag has to be looked at before any validation.
TEST(RasterPrepare, StopsBeforeAnythingElse) {
  const CancelFlag raised{true};
  EXPECT_EQ(outcome(prepare_part_raster(0, 0, -5, empty_rows(3), false, raised)), "RARO DODI stopped");
  EXPECT_EQ(bitmap_to_runs(std::vector<std::uint8_t>(4, 1), 2, 2, raised).error(), "RARO DODI stopped");
}

// With holes kept, the base comes back exactly as given, touching runs included. The dilated rows
// are rebuilt even at radius 0, and there the two runs become {0, 9}.
TEST(RasterPrepare, RadiusZeroJoinsTouchingRunsAndKeepsTheBase) {
  const RunRows rows{{{0, 4}, {5, 9}}};
  auto prepared = prepare_part_raster(10, 1, 0, rows, true, kRunning);
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->base, rows);
  EXPECT_EQ(prepared->dilated, (RunRows{{{0, 9}}}));
}

// The 1 × 1 source grows to 5 × 5 with its pixel at (2, 2). The half widths 0, 1, 2, 1, 0 around
// column 2 give the runs below.
TEST(RasterPrepare, OnePixelGrowsIntoTheDisk) {
  auto prepared = prepare_part_raster(1, 1, 2, RunRows{{{0, 0}}}, false, kRunning);
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->dilated, (RunRows{{{2, 2}}, {{1, 3}}, {{0, 4}}, {{1, 3}}, {{2, 2}}}));
  EXPECT_EQ(disk_half_widths(1), (std::vector<std::int32_t>{0, 1, 0}));  // a plus, not a square
}

// The gap disk holds exactly the offsets nearer than r + 1, within the rows and the reach of
// the plain disk, and the plain disk lies inside it.
TEST(RasterPrepare, TheGapDiskHoldsEveryOffsetNearerThanTheNextPixel) {
  // Entry dy + r holds the half width k of row dy. The first two bounds make k the largest integer
  // with k² + dy² < (r + 1)². For r = 3 and dy = 3 that is 2, since 4 + 9 = 13 is below 16 and 9 +
  // 9 = 18 is not.
  for (std::int32_t r = 0; r <= 12; ++r) {
    const std::vector<std::int32_t> gap = disk_half_widths(r, GrowthDisk::gap);
    const std::vector<std::int32_t> plain = disk_half_widths(r);
    // An assertion rather than an expectation, because the loop below indexes both lists with the
    // same position.
    ASSERT_EQ(gap.size(), plain.size());
    EXPECT_EQ(gap[static_cast<std::size_t>(r)], r) << r;
    for (std::int32_t dy = -r; dy <= r; ++dy) {
      const std::int32_t k = gap[static_cast<std::size_t>(dy + r)];
      EXPECT_LT(k * k + dy * dy, (r + 1) * (r + 1)) << r << ", " << dy;
      EXPECT_GE((k + 1) * (k + 1) + dy * dy, (r + 1) * (r + 1)) << r << ", " << dy;
      EXPECT_GE(k, plain[static_cast<std::size_t>(dy + r)]) << r << ", " << dy;
    }
  }
  // Radius 3: the plain disk leaves out (±3, ±1) and (±2, ±3), the gap disk only the corners
  // (±3, ±3), 18 from the centre against 16.
  auto prepared = prepare_part_raster(1, 1, 3, RunRows{{{0, 0}}}, false, kRunning, GrowthDisk::gap);
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->dilated, (RunRows{{{1, 5}}, {{0, 6}}, {{0, 6}}, {{0, 6}}, {{0, 6}}, {{0, 6}}, {{1, 5}}}));
}

TEST(RasterPrepare, FillsOnlyHolesThatCannotReachTheBorder) {
  struct Case {
    const char* name;
    std::vector<std::string> source;
    std::vector<std::string> filled;
  };
  // The radius is 0, so no empty margin surrounds the picture and its own edge counts as the
  // outside. Empty pixels that reach the last row or column therefore stay empty, and in a picture
  // one row or one column thick nothing can be filled.
  const Case cases[] = {
      {"ring", {"#####", "#...#", "#...#", "#####"}, {"#####", "#####", "#####", "#####"}},
      {"open to the last column", {"#####", "#....", "#####"}, {"#####", "#....", "#####"}},
      {"open to the last row", {"#.#", "#.#", "#.#"}, {"#.#", "#.#", "#.#"}},
      {"open only at a corner", {"###..", "#.#..", "###..", "....."}, {"###..", "###..", "###..", "....."}},
      {"diagonal neck inside a ring",
       {"#######", "#..#..#", "#..#..#", "###.###", "#.....#", "#######"},
       {"#######", "#######", "#######", "#######", "#######", "#######"}},
      {"one row high", {"#.#.#"}, {"#.#.#"}},
      {"one column wide", {"#", ".", "#"}, {"#", ".", "#"}},
      {"nothing", {"....", "...."}, {"....", "...."}},
  };
  for (const Case& c : cases) {
    // The width is taken from the first line, so a picture needs at least one line and all its
    // lines must be equally long.
    const std::size_t w = c.source[0].size();
    auto prepared = prepare_part_raster(w, c.source.size(), 0, rows_of(c.source), false, kRunning);
    ASSERT_TRUE(prepared) << c.name;
    EXPECT_EQ(picture_of(prepared->base, w), c.filled) << c.name;
    // Filling must also merge the runs on both sides of a hole; a picture alone would not show a
    // row split into touching runs.
    EXPECT_TRUE(normal_form(prepared->base)) << c.name;
    // The same source with holes kept must come back unchanged, which ties the difference to the
    // flag.
    auto kept = prepare_part_raster(w, c.source.size(), 0, rows_of(c.source), true, kRunning);
    EXPECT_EQ(picture_of(kept->base, w), c.source) << c.name;
  }
}

// Any value but 0 is material, as the 7 shows. The ten bytes are two rows of five, and the run in
// the last column of the second row must be closed by the end of the row.
TEST(RasterPrepare, BitmapRunsAreMaximal) {
  const std::vector<std::uint8_t> bitmap = {1, 1, 0, 7, 0, 0, 0, 0, 0, 1};
  auto rows = bitmap_to_runs(bitmap, 5, 2, kRunning);
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, (RunRows{{{0, 1}, {3, 3}}, {{4, 4}}}));
}

}  // namespace
}  // namespace brennholt::raster
