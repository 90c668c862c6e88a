/*
 * Checks how raw bitmaps become rows of runs, what makes such rows invalid, and whether two placed
 * copies come too close. Preparation has to run before the variants are checked or compared, since
 * it replaces the raw raster with solid and widened rows. The comparison of copies is held against
 * a plain search over all pairs of pixels on random shapes. A budget object counts the steps of
 * the comparison, and one test pins that count.
 */
#include "nesting/pattern/pattern_raster_variants.hpp"

#include <gtest/gtest.h>

#include <random>

#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern {
namespace {

using testing::Bitmap;

// Makes a 4 × 4 variant from finished rows with no raw raster, so the rows reach the checks just
// as the test wrote them.
Variant plain_variant(RunRows solid, RunRows dilated = {}) {
  Variant v;
  v.w = v.h = 4;
  v.solid = std::move(solid);
  v.dilated = std::move(dilated);
  return v;
}

// Prepares first and checks second, and answers the first error or "ok". An error in the
// preparation hides whatever the check would have found.
std::string check(std::vector<Variant> variants) {
  const StopFlag running{false};
  PatternRasterBudget budget(running);
  if (auto prepared = prepare_pattern_rasters(variants, running); !prepared) return prepared.error();
  auto checked = check_pattern_variants(variants, budget);
  return checked ? std::string("ok") : checked.error();
}

TEST(PatternRasterVariants, PreparationAndChecks) {
  Variant raw = testing::raw_variant(testing::filled(3, 2), 2.5);
  EXPECT_EQ(check({raw}), kInvalidRawRaster);
  raw.pad = 257;
  EXPECT_EQ(check({raw}), kInvalidRawRaster);
  Variant unprepared = plain_variant({{{0, 1}}});
  // A pad that is not a whole number is refused only along with a raw raster. With finished rows
  // the same 2.5 passes.
  unprepared.pad = 2.5;
  EXPECT_EQ(check({unprepared}), "ok");
  // Both ends belong to a run, so {0, 3} and {3, 5} share column 3 and are refused. {0, 3} and {4,
  // 5} meet without sharing a column and pass, although column 5 lies outside the width of 4.
  EXPECT_EQ(check({plain_variant({{{0, 3}, {3, 5}}})}), kInvalidRasterRuns);
  EXPECT_EQ(check({plain_variant({{{0, 3}, {4, 5}}})}), "ok");
  EXPECT_EQ(check({plain_variant({{{2, 1}}})}), kInvalidRasterRuns);
  EXPECT_EQ(check({plain_variant({{{-1, 1}}})}), kInvalidRasterRuns);
  EXPECT_EQ(check({plain_variant({}, {{{0, 32768}}})}), "ok");  // not compared with the width
  EXPECT_EQ(check({plain_variant({}, {{{0, 32769}}})}), kInvalidRasterRuns);
  EXPECT_EQ(check({plain_variant({})}), "ok");
  Variant wide = plain_variant({});
  wide.w = 0;
  EXPECT_EQ(check({wide}), kInvalidRaster);
  Variant bad_raw = testing::raw_variant(testing::filled(3, 2), 1);
  bad_raw.raw_raster->h = 3;  // two rows for a height of 3
  EXPECT_EQ(check({bad_raw}), "Invalid raster preparation dimensions");

  // A raw raster replaces the rows sent with it; holes are kept.
  Bitmap ring = testing::filled(3, 3);
  ring.at(1, 1) = 0;
  std::vector<Variant> variants = {testing::raw_variant(ring, 1)};
  // A wrong row is planted here, so the check of the solid rows below fails if preparation keeps
  // what was sent.
  variants[0].solid = {{{0, 0}}};
  const StopFlag running{false};
  ASSERT_TRUE(prepare_pattern_rasters(variants, running));
  EXPECT_FALSE(variants[0].raw_raster.has_value());
  EXPECT_EQ(variants[0].solid, (RunRows{{{0, 2}}, {{0, 0}, {2, 2}}, {{0, 2}}}));
  // A pad of 1 adds a row above and below, 3 + 2 = 5. The top row is reached only from straight
  // below, so columns 0 to 2 become 1 to 3 in the widened box; its corners are √2 away and stay
  // empty.
  EXPECT_EQ(variants[0].dilated.row_count(), 5u);
  EXPECT_EQ(variants[0].dilated.row(0)[0], (models::Run{1, 3}));

  StopFlag stop{true};
  std::vector<Variant> any = {plain_variant({})};
  EXPECT_EQ(prepare_pattern_rasters(any, stop).error(), kPatternStopped);
  // Halves go up, towards positive infinity, so -2.5 becomes -2 where std::round would give -3.
  // NaN and values too large for the integer get fixed answers, because casting them directly is
  // undefined.
  EXPECT_EQ(saturated_round(2.5), 3);
  EXPECT_EQ(saturated_round(-2.5), -2);
  EXPECT_EQ(saturated_round(NAN), 0);
  EXPECT_EQ(saturated_round(1e300), INT64_MAX);
}

// The pair test on runs answers what comparing pixels with their distances answers.
TEST(PatternRasterVariants, PairTestMatchesPixelDistances) {
  const StopFlag running{false};
  std::mt19937 random(5);
  // The gap runs through 0 to 3, so touching shapes and wider distances are both tried. The
  // generator has a fixed seed.
  for (int n = 0; n < 40; ++n) {
    const Bitmap a = testing::random_bitmap(random, 10), b = testing::random_bitmap(random, 10);
    const std::int32_t gap = n % 4;
    std::vector<Variant> variants = {testing::raw_variant(a, gap), testing::raw_variant(b, gap)};
    variants[1].x = 1;  // the solid origin one column into the box
    ASSERT_TRUE(prepare_pattern_rasters(variants, running));
    PatternRasterBudget budget(running);
    std::uniform_real_distribution<double> place(-14, 14);
    for (int t = 0; t < 60; ++t) {
      const Item moving{0, 0, place(random), place(random), 0, 0, {}, 0};
      const Item other{0, 0, place(random), place(random), 0, 0, {}, 1};
      const double shift = t % 3;
      // Solid origins as the test rounds them: b's pixels relative to a's.
      const double ax = moving.cx - shift - a.w / 2.0, ay = moving.cy - a.h / 2.0;
      const double bx = other.cx - b.w / 2.0 + 1, by = other.cy - b.h / 2.0;
      // The gap is whole, so taking it off again leaves the offset in whole pixels. With both
      // parts 4 wide, centres at 5 and 10 and a shift of 1, ax is 2, bx is 9 and dx is 7.
      const auto dx = saturated_round(bx - ax + gap) - gap, dy = saturated_round(by - ay + gap) - gap;
      bool close = false;
      for (std::int32_t y = 0; y < b.h && !close; ++y)
        for (std::int32_t x = 0; x < b.w && !close; ++x) {
          if (!b.cells[static_cast<std::size_t>(y * b.w + x)]) continue;
          for (std::int32_t v = 0; v < a.h && !close; ++v)
            for (std::int32_t u = 0; u < a.w && !close; ++u) {
              if (!a.cells[static_cast<std::size_t>(v * a.w + u)]) continue;
              const std::int64_t ex = x + dx - u, ey = y + dy - v;
              // Squares keep the comparison exact in integers, and a distance equal to the gap
              // still collides. With gap 2 an offset of (2, 0) gives 4 <= 4 and collides, while
              // (2, 1) gives 5 and is clear.
              close = ex * ex + ey * ey <= static_cast<std::int64_t>(gap) * gap;
            }
        }
      EXPECT_EQ(pattern_pair_collides(moving, other, shift, variants, budget).value(), close);
    }
  }
  // Rows wholly below the moving copy's zone: clear, one step per row.
  std::vector<Variant> two = {testing::raw_variant(testing::filled(2, 2), 0), testing::raw_variant(testing::filled(2, 3), 0)};
  ASSERT_TRUE(prepare_pattern_rasters(two, running));
  PatternRasterBudget budget(running);
  EXPECT_FALSE(pattern_pair_collides({0, 0, 0, 0, 0, 0, {}, 0}, {0, 0, 0, 10, 0, 0, {}, 1}, 0, two, budget).value());
  // The 3 is the row count of the other part, not the 2 of the moving one. The exact sum also
  // fixes that a clear row costs no more than its one step.
  EXPECT_EQ(budget.steps, 1u + 3u);
}

}  // namespace
}  // namespace brennholt::pattern
