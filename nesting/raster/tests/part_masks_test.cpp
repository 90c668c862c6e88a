/*
 * Builds the rasters of a part for a given gap radius and checks them: the grown part, the part
 * with its enclosed holes filled, and the holes left inside the grown part. Small pictures with
 * rings, a fork and touching runs show how holes shrink, vanish or appear as the radius changes.
 * The last test makes sure that errors from the preparation step come through with their text
 * unchanged.
 */
#include "nesting/raster/part_masks.hpp"

#include <gtest/gtest.h>

#include "nesting/raster/tests/raster_fixtures.hpp"

namespace brennholt::raster {
namespace {

using models::RunRows;
using testing::empty_rows;
using testing::picture_of;
using testing::rows_of;

const CancelFlag kRunning{false};

// A square ring `side` wide with walls `wall` thick.
std::vector<std::string> ring(std::size_t side, std::size_t wall) {
  std::vector<std::string> picture;
  for (std::size_t y = 0; y < side; ++y) {
    std::string line(side, '#');
    // Rows inside the top and bottom walls lose their middle; the others stay full. The wall must
    // not exceed the side, because the unsigned difference would wrap round to a huge number.
    if (y >= wall && y < side - wall)
      for (std::size_t x = wall; x < side - wall; ++x) line[x] = '.';
    picture.push_back(line);
  }
  return picture;
}

TEST(PartMasks, RingWiderThanTheDiskLeavesItsInnerSquareShrunkAndShifted) {
  const std::int32_t r = 2;
  auto masks = build_part_masks({12, 12, r, rows_of(ring(12, 2))}, kRunning);
  ASSERT_TRUE(masks) << masks.error();
  EXPECT_EQ(masks->dw, 16u);
  EXPECT_EQ(masks->dh, 16u);
  // Inner square: columns and rows 2..9; shrunk by r and shifted by r: 4..7 + 2 = 6..9.
  std::vector<std::string> holes(16, std::string(16, '.'));
  for (std::size_t y = 6; y <= 9; ++y) holes[y].replace(6, 4, "####");
  EXPECT_EQ(picture_of(masks->hole_runs, 16), holes);
  EXPECT_EQ(masks->hole_pixels, 16u);
  // Solid runs use the 12 × 12 frame of the source, without the shift by r, while the holes above
  // use the grown 16 × 16 frame.
  EXPECT_EQ(picture_of(masks->solid_runs, 12), std::vector<std::string>(12, std::string(12, '#')));
}

TEST(PartMasks, RingNarrowerThanTheDiskKeepsNoHole) {
  // The inner square spans 2 to 5; taking 2 off each side leaves 4 to 3, which is empty. The grown
  // frame is 8 + 2 × 2 = 12 wide.
  auto masks = build_part_masks({8, 8, 2, rows_of(ring(8, 2))}, kRunning);  // inner 4 < 2r + 1
  ASSERT_TRUE(masks);
  EXPECT_EQ(masks->hole_pixels, 0u);
  EXPECT_EQ(picture_of(masks->hole_runs, 12), std::vector<std::string>(12, std::string(12, '.')));
}

TEST(PartMasks, GapClosedByTheDiskBecomesAHole) {
  // Two arms three pixels apart: the gap disk of radius 2 closes the mouth, not the inside.
  const std::vector<std::string> fork = {"###########", "#.........#", "#.........#", "#.........#",
                                         "#.........#", "#.........#", "####...####"};
  auto masks = build_part_masks({11, 7, 2, rows_of(fork)}, kRunning);
  ASSERT_TRUE(masks);
  // The mouth spans columns 4 to 6. The walls at 3 and 7 each grow by 2 and meet at column 5,
  // while the middle of the 9 × 5 inside stays more than 2 away from them.
  EXPECT_GT(masks->hole_pixels, 0u);
  // Filling works on the source and not on the grown raster, so a space that just the gap closes
  // off stays open in the solid part.
  EXPECT_EQ(picture_of(masks->solid_runs, 11), fork);  // the part itself has no enclosed hole
}

TEST(PartMasks, RadiusZeroNormalisesAndFills) {
  const RunRows source{{{0, 1}, {2, 3}}, {{0, 0}, {3, 3}}, {{0, 3}}};
  auto masks = build_part_masks({4, 3, 0, source}, kRunning);
  ASSERT_TRUE(masks);
  EXPECT_EQ(masks->dw, 4u);
  EXPECT_EQ(masks->dh, 3u);
  // The touching runs 0 to 1 and 2 to 3 become one. Columns 1 and 2 of the middle row stay open
  // here, are filled in the solid runs and make up the 2 hole pixels.
  EXPECT_EQ(masks->dilated_runs, (RunRows{{{0, 3}}, {{0, 0}, {3, 3}}, {{0, 3}}}));
  EXPECT_EQ(masks->solid_runs, (RunRows{{{0, 3}}, {{0, 3}}, {{0, 3}}}));
  EXPECT_EQ(masks->hole_runs, (RunRows{{}, {{1, 2}}, {}}));
  EXPECT_EQ(masks->hole_pixels, 2u);
}

TEST(PartMasks, EmptySourceGivesEmptyRasters) {
  auto masks = build_part_masks({5, 3, 1, empty_rows(3)}, kRunning);
  ASSERT_TRUE(masks);
  // A radius of 1 adds a row above and below, so 3 rows become 5. Empty rows are kept, as the row
  // count has to match the height.
  EXPECT_EQ(masks->dilated_runs, empty_rows(5));
  EXPECT_EQ(masks->hole_runs, empty_rows(5));
  EXPECT_EQ(masks->solid_runs, empty_rows(3));
  EXPECT_EQ(masks->hole_pixels, 0u);
}

TEST(PartMasks, PassesPreparationErrorsOn) {
  RunRows wide;
  // The run fills the full 32768 columns and is valid in itself; growing by 1 on both sides gives
  // 32770, which is too wide.
  wide.add_row(std::vector<models::Run>{{0, 32767}});
  const CancelFlag raised{true};
  struct Case {
    const char* name;
    models::PartMasksRequest request;
    // Held by reference, so the flags are declared before the table and outlive it.
    const CancelFlag& stop;
    std::string expected;
  };
  const Case cases[] = {
      {"grown width past 32768", {32768, 1, 1, wide}, kRunning, "Invalid raster preparation dimensions"},
      {"radius 257", {4, 1, 257, empty_rows(1)}, kRunning, "Invalid raster preparation dimensions"},
      {"negative radius", {4, 1, -1, empty_rows(1)}, kRunning, "Invalid raster preparation dimensions"},
      {"one row too many", {4, 1, 0, empty_rows(2)}, kRunning, "Invalid raster preparation dimensions"},
      {"run past the width", {4, 1, 0, RunRows{{{2, 4}}}}, kRunning, "Invalid raster preparation runs"},
      {"overlapping runs", {4, 1, 0, RunRows{{{0, 2}, {1, 3}}}}, kRunning, "Invalid raster preparation runs"},
      {"stopped", {4, 1, 0, empty_rows(1)}, raised, "RARO DODI stopped"},
  };
  for (const Case& c : cases) {
    auto masks = build_part_masks(c.request, c.stop);
    // The test ends here if masks were built after all, since the next line reads an error that
    // would not exist.
    ASSERT_FALSE(masks) << c.name;
    EXPECT_EQ(masks.error(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace brennholt::raster
