/*
 * Finds connected groups of pixels in a mask and checks their areas, boxes, order and count limit.
 * Small pictures are turned into runs, searched, and flattened into number arrays that can be
 * compared at once. A generated grid of single pixels then meets the limit exactly and passes it
 * by one. The refusals carry the same texts as those of the part masks, apart from the limit on
 * the count.
 */
#include "nesting/raster/mask_components.hpp"

#include <gtest/gtest.h>

#include "nesting/raster/tests/raster_fixtures.hpp"

namespace brennholt::raster {
namespace {

using models::RunRows;
using models::prefill::Component;
using testing::empty_rows;
using testing::rows_of;

const CancelFlag kRunning{false};

std::vector<std::array<std::size_t, 7>> boxes(const std::vector<Component>& components) {
  std::vector<std::array<std::size_t, 7>> out;
  // The order is area, smallest x and y, largest x and y, width, height. The largest values are
  // inclusive, so a single pixel at (1, 1) reads 1, 1, 1, 1, 1, 1, 1.
  for (const Component& c : components) out.push_back({c.area, c.min_x, c.min_y, c.max_x, c.max_y, c.w, c.h});
  return out;
}

std::vector<std::array<std::size_t, 7>> components_of(const std::vector<std::string>& picture, std::size_t min_area) {
  auto found = find_mask_components({picture[0].size(), picture.size(), min_area, rows_of(picture)}, kRunning);
  // The streamed text is evaluated just when the check fails, which matters because error() needs
  // a result without a value.
  EXPECT_TRUE(found) << found.error();
  return found ? boxes(*found) : std::vector<std::array<std::size_t, 7>>{};
}

TEST(MaskComponents, FourNeighboursOrderAndFilter) {
  using Boxes = std::vector<std::array<std::size_t, 7>>;
  EXPECT_EQ(components_of({"....", "...."}, 0), Boxes{});
  // Pixels that meet at a corner stay apart. A minimum of 1 keeps components of area 1, so the
  // bound is inclusive.
  EXPECT_EQ(components_of({"#.", ".#"}, 1), (Boxes{{1, 0, 0, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1, 1}}));
  EXPECT_EQ(components_of({"###", "###"}, 0), (Boxes{{6, 0, 0, 2, 1, 3, 2}}));
  // Equal areas keep the order of their first pixels; larger areas come first.
  EXPECT_EQ(components_of({"..#.##", "#.#...", "#....."}, 0),
            (Boxes{{2, 2, 0, 2, 1, 1, 2}, {2, 4, 0, 5, 0, 2, 1}, {2, 0, 1, 0, 2, 1, 2}}));
  // The right-hand shape has 3 + 1 + 3 = 7 pixels and comes first, though the left one starts
  // earlier. The minimum of 3 below drops the left one with its 2.
  EXPECT_EQ(components_of({"#.###", "#...#", "..###"}, 0), (Boxes{{7, 2, 0, 4, 2, 3, 3}, {2, 0, 0, 0, 1, 1, 2}}));
  EXPECT_EQ(components_of({"#.###", "#...#", "..###"}, 3), (Boxes{{7, 2, 0, 4, 2, 3, 3}}));
  // A U shape joined only at its bottom is one component.
  EXPECT_EQ(components_of({"#.#", "#.#", "###"}, 0), (Boxes{{7, 0, 0, 2, 2, 3, 3}}));
}

// `count` single pixels on a grid of every other column and every other row.
RunRows scattered_pixels(std::size_t count, std::size_t w, std::size_t& h) {
  RunRows rows;
  const std::size_t per_row = w / 2;
  // Rounds the rows of pixels up and doubles them for the empty rows between. At width 1000 a row
  // holds 500, so 1001 pixels need 3 filled rows and h = 6. The width must be at least 2, or the
  // division is by zero.
  h = 2 * ((count + per_row - 1) / per_row);
  std::size_t placed = 0;
  for (std::size_t y = 0; y < h; ++y) {
    rows.begin_row();
    // Odd rows skip this loop but have been begun, so they exist as empty rows. The gaps leave no
    // two pixels side by side, and each is a component of its own.
    for (std::size_t x = 0; y % 2 == 0 && x < per_row && placed < count; ++x, ++placed) {
      models::Run& run = rows.add_run();
      run.start = run.end = static_cast<std::int32_t>(2 * x);
    }
  }
  return rows;
}

TEST(MaskComponents, CountLimitCountsOnlyReportedComponents) {
  std::size_t h = 0;
  const RunRows exactly = scattered_pixels(kMaxMaskComponents, 1000, h);
  auto kept = find_mask_components({1000, h, 1, exactly}, kRunning);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), kMaxMaskComponents);

  // This call overwrites h, so it has to come after the search that used the old height.
  const RunRows one_more = scattered_pixels(kMaxMaskComponents + 1, 1000, h);
  auto refused = find_mask_components({1000, h, 1, one_more}, kRunning);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Component count limit");
  // With a minimum of 2 no single pixel is reported, so the same mask that was just refused now
  // gives an empty list.
  auto filtered = find_mask_components({1000, h, 2, one_more}, kRunning);
  ASSERT_TRUE(filtered);
  EXPECT_TRUE(filtered->empty());
}

TEST(MaskComponents, RefusesWhatTheRasterCheckRefuses) {
  const CancelFlag raised{true};
  // Four columns end at 3, so an end of 4 is refused. The others have a row too few, 50,010,000
  // cells, and a raised stop flag.
  EXPECT_EQ(find_mask_components({4, 1, 0, RunRows{{{0, 4}}}}, kRunning).error(), "Invalid raster preparation runs");
  EXPECT_EQ(find_mask_components({4, 2, 0, empty_rows(1)}, kRunning).error(), "Invalid raster preparation dimensions");
  EXPECT_EQ(find_mask_components({10000, 5001, 0, empty_rows(5001)}, kRunning).error(),
            "Raster preparation cell limit");
  EXPECT_EQ(find_mask_components({4, 1, 0, empty_rows(1)}, raised).error(), "RARO DODI stopped");
}

}  // namespace
}  // namespace brennholt::raster
