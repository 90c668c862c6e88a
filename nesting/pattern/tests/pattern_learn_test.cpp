#include "nesting/pattern/pattern_learn.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "nesting/pattern/tests/pattern_fixtures.hpp"

namespace brennholt::pattern {
namespace {

using testing::Bitmap;
using testing::filled;

PatternMask mask_of(const Bitmap& b, std::int32_t r, const StopFlag& stop) {
  auto mask = build_pattern_mask(b.cells, b.w, b.h, r, stop);
  EXPECT_TRUE(mask) << mask.error();
  return std::move(*mask);
}

// The collision walk written out step by step: the rows that meet the frame in turn from the
// one that meets the frame row of the last collision (the nearest one above it when none
// does), wrapping round, then the rows beyond the frame. A step for each row, one for the
// comparison of its extent with the dilated row's, then one walk along the dilated row that
// takes the part runs in turn, a step for every dilated run passed or compared; the poll
// follows each row step.
struct LiteralWalk {
  bool collides = false;
  std::uint64_t work = 0;
  std::int32_t collision_row = 0;
};

LiteralWalk literal_walk(const PatternMask& mask, const RunRows& rows, std::int32_t dx, std::int32_t dy) {
  LiteralWalk walk{false, mask.work, mask.collision_row};
  std::vector<std::int64_t> inside, outside;
  for (std::int64_t y = 0; y < static_cast<std::int64_t>(rows.row_count()); ++y) {
    const std::int64_t frame_y = y + dy + mask.r;
    (frame_y >= 0 && frame_y < mask.dh ? inside : outside).push_back(y);
  }
  std::size_t from = 0;
  while (from + 1 < inside.size() && inside[from] + dy + mask.r < mask.collision_row) ++from;
  std::rotate(inside.begin(), inside.begin() + static_cast<std::ptrdiff_t>(from), inside.end());
  for (std::size_t k = 0; k < inside.size() + outside.size(); ++k) {
    const bool beyond = k >= inside.size();
    const std::int64_t y = beyond ? outside[k - inside.size()] : inside[k];
    ++walk.work;
    if (walk.work % 4096 == 0 && (mask.stop->load() || walk.work > kPairSearchWorkLimit)) {
      walk.collides = true;
      return walk;
    }
    if (beyond) continue;
    const std::int64_t frame_y = y + dy + mask.r;
    const auto zones = mask.dilated_runs.row(static_cast<std::size_t>(frame_y));
    const auto runs = rows.row(static_cast<std::size_t>(y));
    if (runs.empty() || zones.empty()) continue;
    ++walk.work;
    if (runs.front().start + dx > zones.back().end - mask.r || runs.back().end + dx < zones.front().start - mask.r)
      continue;
    std::size_t next = 0;
    for (const Run& run : runs)
      for (; next < zones.size(); ++next) {
        ++walk.work;
        if (zones[next].end - mask.r >= run.start + dx) {
          if (zones[next].start - mask.r <= run.end + dx) {
            walk.collides = true;
            walk.collision_row = static_cast<std::int32_t>(frame_y);
            return walk;
          }
          break;
        }
      }
  }
  return walk;
}

// Some material pixel of the raster at (dx, dy) lies on a gap-zone pixel, tested pixel by pixel.
bool touches_zone_pixelwise(const PatternMask& mask, const Bitmap& other, std::int32_t dx, std::int32_t dy) {
  for (std::int32_t y = 0; y < other.h; ++y)
    for (std::int32_t x = 0; x < other.w; ++x) {
      const std::int64_t fx = x + dx + mask.r, fy = y + dy + mask.r;
      if (other.cells[static_cast<std::size_t>(y * other.w + x)] && fx >= 0 && fx < mask.dw && fy >= 0 &&
          fy < mask.dh && mask.dilated[static_cast<std::size_t>(fy * mask.dw + fx)])
        return true;
    }
  return false;
}

TEST(PatternMask, FullRectangleCollidesUpToItsWidthPlusTheGap) {
  const StopFlag running{false};
  struct Case {
    std::int32_t w, h, r;
  };
  for (const Case c : {Case{5, 3, 0}, Case{5, 3, 2}, Case{1, 1, 3}, Case{12, 7, 5}}) {
    PatternMask mask = mask_of(filled(c.w, c.h), c.r, running);
    EXPECT_TRUE(pattern_collides_at(mask, c.w - 1 + c.r, 0)) << c.w << " " << c.r;
    EXPECT_FALSE(pattern_collides_at(mask, c.w + c.r, 0)) << c.w << " " << c.r;
    EXPECT_TRUE(pattern_collides_at(mask, 0, -(c.h - 1 + c.r)));
    EXPECT_FALSE(pattern_collides_at(mask, 0, c.h + c.r));
    EXPECT_TRUE(pattern_collides_at(mask, 0, 0));
    // The disk leaves the corners: diagonal copies may come closer than along an axis.
    if (c.r >= 2) {
      EXPECT_FALSE(pattern_collides_at(mask, c.w - 1 + c.r, c.h - 1 + c.r));
    }
  }
}

TEST(PatternMask, BoundaryPixelsAndContact) {
  const StopFlag running{false};
  struct Case {
    Bitmap bitmap;
    std::size_t boundary;
  };
  const Case cases[] = {{filled(3, 3), 8}, {filled(1, 1), 1}, {filled(7, 1), 7}, {filled(4, 4), 12},
                        {filled(3, 3, 0), 0}};
  for (const Case& c : cases) {
    PatternMask mask = mask_of(c.bitmap, 1, running);
    EXPECT_EQ(mask.boundary.size(), c.boundary);
    EXPECT_EQ(pattern_contact_at(mask, 1000, 0), 0.0);
  }
  PatternMask square = mask_of(filled(3, 3), 0, running);
  EXPECT_EQ(mask_of(filled(3, 3), 0, running).boundary.at(3), (PixelPoint{0, 1}));
  EXPECT_DOUBLE_EQ(pattern_contact_at(square, 3, 0), 3.0 / 8.0);  // the left column touches
  EXPECT_EQ(pattern_contact_at(mask_of(filled(3, 3, 0), 0, running), 0, 0), 0.0);
  auto along = pattern_points_contact_at(square, std::vector<PixelPoint>{{0, 0}, {0, 1}, {2, 2}}, 3, 0);
  ASSERT_TRUE(along) << along.error();
  EXPECT_DOUBLE_EQ(*along, 2.0 / 3.0);
  EXPECT_EQ(*pattern_points_contact_at(square, {}, 3, 0), 0.0);
  EXPECT_FALSE(pattern_overlap_at(square, RunRows{}, 0, 0));
}

TEST(PatternMask, LatticeChecks) {
  const StopFlag running{false};
  PatternMask mask = mask_of(filled(4, 4), 1, running);
  EXPECT_FALSE(lattice_is_clear(mask, {5, 0}, {5, 0}, 1, 1));  // i = 1, j = -1 is the origin
  EXPECT_TRUE(lattice_is_clear(mask, {1, 0}, {0, 1}, 0, 0));
  EXPECT_TRUE(lattice_is_clear(mask, {1, 0}, {0, 1}, -1, 3));
  EXPECT_TRUE(lattice_is_clear(mask, {5, 0}, {0, 5}, 3, 3));
  EXPECT_FALSE(lattice_is_clear(mask, {5, 0}, {0, 4}, 3, 3));
  EXPECT_TRUE(lattice_is_clear(mask, {5, 0}, {2, 5}, 3, 3));
}

// The run walk counts, answers, polls and starts its rows exactly like the walk written out
// step by step.
TEST(PatternMask, WalkMatchesTheLiteralWalkStepForStep) {
  const StopFlag running{false};
  std::mt19937 random(4711);
  for (int n = 0; n < 60; ++n) {
    const Bitmap part = testing::random_bitmap(random, 24);
    const Bitmap other = testing::random_bitmap(random, 24);
    const std::int32_t r = std::uniform_int_distribution<std::int32_t>(0, 4)(random);
    PatternMask mask = mask_of(part, r, running);
    const RunRows other_rows = pattern_mask_to_runs(other.cells, other.w, other.h);
    std::uniform_int_distribution<std::int32_t> offset(-40, 40);
    for (int t = 0; t < 200; ++t) {
      const std::int32_t dx = offset(random), dy = offset(random);
      // Near the budget the polls end some walks early; far from it none do.
      mask.work = t % 2 ? kPairSearchWorkLimit - std::uniform_int_distribution<std::uint64_t>(0, 9000)(random)
                        : std::uniform_int_distribution<std::uint64_t>(0, 100000)(random);
      const LiteralWalk expected = literal_walk(mask, other_rows, dx, dy);
      const bool answer = pattern_overlap_at(mask, other_rows, dx, dy);
      EXPECT_EQ(answer, expected.collides);
      EXPECT_EQ(mask.work, expected.work);
      EXPECT_EQ(mask.collision_row, expected.collision_row);
      // Whatever row the walk starts at, the answer is the pixel-by-pixel one.
      if (t % 2 == 0) {
        EXPECT_EQ(answer, touches_zone_pixelwise(mask, other, dx, dy));
      }
    }
  }
}

// A comb of 100 one-pixel teeth per row, shifted by one column into its own gaps: each row
// costs its row step, the extent comparison and, for each tooth, the tooth passed and the
// next one compared. The budget counts the steps made, not a walk from the left end for
// every tooth. Shifted wholly beside itself, a row costs two steps.
TEST(PatternMask, ACombRowCostsAStepPerRunNotPerRunPair) {
  const StopFlag running{false};
  Bitmap comb = filled(200, 10, 0);
  for (std::size_t i = 0; i < comb.cells.size(); i += 2) comb.cells[i] = 1;
  PatternMask mask = mask_of(comb, 0, running);
  const std::uint64_t before = mask.work;
  EXPECT_FALSE(pattern_collides_at(mask, 1, 0));
  EXPECT_EQ(mask.work - before, 10u * (1 + 1 + 2 * 99 + 1));
  const std::uint64_t beside = mask.work;
  EXPECT_FALSE(pattern_collides_at(mask, 200, 0));
  EXPECT_EQ(mask.work - beside, 10u * 2);
}

// A tall bar with a foot: copies side by side meet only in the foot, the last row. The first
// test walks every row down to it; the next neighbouring offset starts at the foot and finds
// its collision in the first row it walks. A clear offset still walks every row.
TEST(PatternMask, ACollisionIsSoughtFirstInTheRowOfTheLastOne) {
  const StopFlag running{false};
  Bitmap foot = filled(20, 1000, 0);
  for (std::int32_t y = 0; y < foot.h; ++y) foot.cells[static_cast<std::size_t>(y * foot.w)] = 1;
  for (std::int32_t x = 0; x < foot.w; ++x) foot.cells[static_cast<std::size_t>(999 * foot.w + x)] = 1;
  PatternMask mask = mask_of(foot, 0, running);
  std::uint64_t before = mask.work;
  EXPECT_TRUE(pattern_collides_at(mask, 5, 0));
  EXPECT_EQ(mask.work - before, 999u * 2 + 3);  // every bar row beside the zone, then the foot
  EXPECT_EQ(mask.collision_row, 999);
  before = mask.work;
  EXPECT_TRUE(pattern_collides_at(mask, 7, 0));
  EXPECT_EQ(mask.work - before, 3u);
  before = mask.work;
  EXPECT_FALSE(pattern_collides_at(mask, 20, 0));
  EXPECT_EQ(mask.work - before, 1000u * 2);
}

// A row of offsets answered in one pass gives every offset the answer of its own test, and
// remembers it; a pass that meets the spent budget answers nothing.
TEST(PatternMask, ARowOfOffsetsAnswersAsItsTestsDo) {
  const StopFlag running{false};
  std::mt19937 random(815);
  for (int n = 0; n < 40; ++n) {
    const Bitmap part = testing::random_bitmap(random, 24);
    const std::int32_t r = std::uniform_int_distribution<std::int32_t>(0, 4)(random);
    PatternMask along = mask_of(part, r, running);
    PatternMask single = mask_of(part, r, running);
    const std::int32_t step = std::uniform_int_distribution<std::int32_t>(1, 3)(random);
    const std::int32_t first = std::uniform_int_distribution<std::int32_t>(-40, 10)(random);
    for (std::int32_t dy = -32; dy <= 32; dy += 3) {
      const auto line = pattern_collisions_along(along, dy, first, step, 30);
      ASSERT_TRUE(line);
      ASSERT_EQ(line->size(), 30u);
      for (std::int32_t k = 0; k < 30; ++k) {
        const std::int32_t dx = first + k * step;
        EXPECT_EQ((*line)[static_cast<std::size_t>(k)] != 0, pattern_collides_at(single, dx, dy)) << dx << " " << dy;
        EXPECT_EQ(along.memo.find(dx, dy), std::optional<bool>((*line)[static_cast<std::size_t>(k)] != 0));
      }
    }
  }
  PatternMask spent = mask_of(filled(6, 6), 1, running);
  EXPECT_TRUE(pattern_collisions_along(spent, 0, -3, 2, 0)->empty());
  spent.work = 122'071 * kWorkPollPeriod - 1;
  EXPECT_FALSE(pattern_collisions_along(spent, 0, -3, 2, 5));
  EXPECT_EQ(check_pair_search_budget(spent).error(), kPairSearchWorkExceeded);
  EXPECT_EQ(spent.memo.size(), 0u);
}

TEST(PatternMask, FullMemoKeepsAnswering) {
  const StopFlag running{false};
  PatternMask mask = mask_of(filled(2, 1), 0, running);
  for (std::int32_t i = 0; mask.memo.size() < detail::OffsetMemo::kMaxEntries; ++i)
    EXPECT_FALSE(pattern_collides_at(mask, 10 + i % 4000, 10 + i / 4000));
  EXPECT_TRUE(pattern_collides_at(mask, 1, 0));
  EXPECT_TRUE(pattern_collides_at(mask, 1, 0));
  EXPECT_FALSE(pattern_collides_at(mask, 2, 0));
  EXPECT_EQ(mask.memo.size(), detail::OffsetMemo::kMaxEntries);
}

TEST(PatternMask, StopEndsATestAndTheNextBudgetCheck) {
  StopFlag stop{false};
  PatternMask mask = mask_of(filled(6, 6), 1, stop);
  // The next row step lands on a multiple of 4096 that is also above the budget.
  mask.work = 122'071 * kWorkPollPeriod - 1;
  ASSERT_GT(mask.work + 1, kPairSearchWorkLimit);
  stop = true;
  EXPECT_TRUE(pattern_collides_at(mask, 40, 0));
  EXPECT_EQ(mask.memo.size(), 0u);
  EXPECT_EQ(check_pair_search_budget(mask).error(), kPatternStopped);
  EXPECT_EQ(pattern_points_contact_at(mask, mask.boundary, 0, 0).error(), kPatternStopped);
  stop = false;
  EXPECT_EQ(check_pair_search_budget(mask).error(), kPairSearchWorkExceeded);
  EXPECT_EQ(pattern_points_contact_at(mask, mask.boundary, 0, 0).error(), kPairSearchWorkExceeded);
  stop = true;
  EXPECT_EQ(build_pattern_mask(filled(2, 2).cells, 2, 2, 0, stop).error(), kPatternStopped);
}

TEST(PatternMask, LargeDilationFailsBeforeAnyTest) {
  const StopFlag running{false};
  const Bitmap big = filled(2048, 2048);
  EXPECT_EQ(build_pattern_mask(big.cells, big.w, big.h, 256, running).error(), kDilationWorkExceeded);
  auto small = build_pattern_mask(filled(64, 64).cells, 64, 64, 32, running);
  ASSERT_TRUE(small);
  EXPECT_GT(small->work, 0u);  // the dilation's fills start the budget
}

TEST(PatternMask, RunsOfEveryRow) {
  const std::vector<std::uint8_t> bits{0, 1, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 5, 5, 5, 5};
  const RunRows runs = pattern_mask_to_runs(bits, 4, 4);
  EXPECT_EQ(runs, (RunRows{{{1, 2}}, {{0, 0}}, {}, {{0, 3}}}));
}

}  // namespace
}  // namespace brennholt::pattern
